// Element state, globals and arithmetic functions of the brain language: the getters, adders,
// setters and copies of the four vectors, brain variables and raw words, credits, pocket bytes,
// signals and flags, identity and element queries, the globals, the integer arithmetic and the
// 512-unit angle functions. The handlers (brain::fn_<name>) are rows of the function table;
// what is declared here is what other parts of the engine and the tests use.
//
// Arguments that are no element: getters return 0, setters do nothing. Exceptions, chosen
// because 0 is a real answer there: `type` gives -1 ("anything else") and `bottom` gives
// 2147483647 ("no model"). Out-of-range numbers: `register`/`register_set` outside 0..255,
// `pocket*` outside 0..843 (byte 180 + n must lie in the record) and `global` outside 0..2047
// read 0 and write nothing.
#pragma once
#include <cstdint>

namespace sim {

// `random_element` takes one argument; the channel mask it applies is all bits, so it picks
// among the other elements that are on and have any id bit set (an id of 0 is never picked).
constexpr int32_t kRandomElementMask = -1;

// The globals input/output range of globals_save( and globals_load( (set by globals_io_set).
struct GlobalsRange {
  int first = 0, last = 0;
};
const GlobalsRange& globals_io_range();
void set_globals_io_range(int first, int last);  // each taken AND 2047

// Called after every `global_set`: in a network session after the warm-up, the network layer
// puts the globals other machines own back to their last received values. Installed by the
// network layer; nothing happens until it is.
using GlobalsSetHook = void (*)();
void set_globals_set_hook(GlobalsSetHook hook);

// The vertices of a model aspect (.a3d or .v3d), in coarse units, for `bottom`. The loader of
// those aspects installs the walk; it calls visit once per vertex and returns the count. Until
// one is installed (or for a model without vertices) `bottom` gives 2147483647.
using VertexVisitor = void (*)(void* context, int32_t x, int32_t y, int32_t z);
using ModelVertexWalk = int (*)(const uint8_t* aspect, VertexVisitor visit, void* context);
void set_model_vertex_walk(ModelVertexWalk walk);

// The candidates of nearest_element and random_element: elements other than e that are on and
// whose id shares a bit with mask. Fills out[] (element indexes, index order), returns count.
int element_candidates(uint32_t e, int32_t mask, int out[256]);

}  // namespace sim
