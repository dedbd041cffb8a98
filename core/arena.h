// The one memory arena: every fixed block of the engine, reserved once at start-up below
// 2 GiB so that an element value (the address of an element state) fits in 32 bits.
// Each block is declared once in ZUVEL_ARENA_BLOCKS; addresses are handed out by arena::init.
#pragma once
#include <cstddef>
#include <cstdint>

namespace arena {

// name, bytes, purpose. Order is the start-up order; every block starts on a page boundary.
#define ZUVEL_ARENA_BLOCKS(X)                                                                      \
  X(canvas, 311296, "8-bit 640 x 480 canvas of the tools")                                         \
  X(string_pool, 983040 + 4096, "960 string slots of 1024 bytes, used from the top down")          \
  X(project_pool, 3145728, "project data pool: aspect data, maps, pair table, file names")         \
  X(state_guard_low, 262144, "unmapped room below the element states")                             \
  X(element_states, 262144, "256 element states of 1024 bytes")                                    \
  X(scratch_state, 4096, "scratch element record used by tools and the compiler's editor mode")    \
  X(state_guard_high, 262144, "unmapped room above the element states")                            \
  X(aspect_objects, 262144, "4096 aspect objects of 64 bytes")                                     \
  X(collision_map, 65536, "256 x 256 collision channels")                                          \
  X(globals, 737280, "global variables block; the first 8192 bytes are the 2048 globals")          \
  X(sinus, 115200, "sinus.bin: 450 rows of 256 signed bytes")                                      \
  X(sinusbig, 14400, "sinusbig.bin: 3600 sines in 1/8 degree steps")                               \
  X(atan, 2880, "atan.bin: 720 tangents in 1/8 degree steps")                                      \
  X(panels, 16384, "panel image panels.pcx")                                                       \
  X(random, 2000, "random.bin")                                                                    \
  X(project_file, 737280, "project file buffer")                                                   \
  X(track_recording, 524288, "track recording")                                                    \
  X(temporaries, 4096, "1024 temporaries of the brain code")                                       \
  X(brain_stubs, 65536, "handler call stubs reached from brain code")                              \
  X(brain_memory, 524288, "compiled brains, then the label table")                                 \
  X(text_editor, 655872, "brain text editor: text, 8 undo slots, clip buffer, search text")

enum class Block : int {
#define ZUVEL_ARENA_ENUM(name, bytes, purpose) name,
  ZUVEL_ARENA_BLOCKS(ZUVEL_ARENA_ENUM)
#undef ZUVEL_ARENA_ENUM
      count
};

struct BlockInfo {
  const char* name;
  size_t bytes;
  const char* purpose;
};

inline constexpr BlockInfo kBlocks[] = {
#define ZUVEL_ARENA_INFO(name, bytes, purpose) {#name, bytes, purpose},
    ZUVEL_ARENA_BLOCKS(ZUVEL_ARENA_INFO)
#undef ZUVEL_ARENA_INFO
};
static_assert(sizeof(kBlocks) / sizeof(kBlocks[0]) == size_t(Block::count));

constexpr int kElementCount = 256;
constexpr int kStateBytes = 1024;

// Reserves the arena (once; later calls do nothing). Returns false when no memory below
// 2 GiB could be had. Guard pages surround the arena and the element states.
bool init();
bool ready();

// Start of a block; its size is kBlocks[b].bytes.
uint8_t* block(Block b);
inline size_t block_size(Block b) { return kBlocks[int(b)].bytes; }
template <class T>
T* block_as(Block b) { return reinterpret_cast<T*>(block(b)); }

// True when p lies inside the arena's reserved span.
bool contains(const void* p, size_t bytes = 1);

// Element values: the 32-bit address of an element state.
uint32_t element_value(int index);
// The state an element value names, or nullptr ("not an element") for any value that is not
// exactly the address of one of the 256 states or the scratch record.
uint32_t* element_state(uint32_t value);
// Index 0..255 of an element value, -1 for the scratch record or a non-element.
int element_index(uint32_t value);
inline uint32_t* state_of(int index) {
  return reinterpret_cast<uint32_t*>(block(Block::element_states) + size_t(index) * kStateBytes);
}
uint32_t scratch_value();

// Brain memory protection: writable while compiling, executable while running, never both.
void brain_memory_writable();
void brain_memory_executable();

// 32-bit address of a pointer inside the arena.
inline uint32_t address32(const void* p) { return uint32_t(reinterpret_cast<uintptr_t>(p)); }
inline void* pointer(uint32_t a) { return reinterpret_cast<void*>(uintptr_t(a)); }

}  // namespace arena
