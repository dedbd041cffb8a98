// Handlers of the element state, globals, arithmetic and angle families.
#include "simulation/state_functions.h"

#include <algorithm>

#include "project/brainfile.h"
#include "brain/functions.h"
#include "core/arena.h"
#include "core/math.h"
#include "project/element.h"
#include "simulation/motion.h"

namespace sim {

namespace w = project::word;
using core::wrap_add;
using core::wrap_mul;
using core::wrap_neg;
using core::wrap_sub;

namespace {

// The globals range of globals_save( and globals_load(, and the hooks installed by the network
// and the scene (reset() keeps those).
struct StateFunctions {
  GlobalsRange io_range;
  GlobalsSetHook globals_set_hook = nullptr;
  ModelVertexWalk vertex_walk = nullptr;
  void reset() { io_range = GlobalsRange{}; }
};
constinit StateFunctions g_state;

// Works as a modulo because the number of globals is a power of two: index 2049 becomes 1 and -1
// becomes 2047.
constexpr int kGlobalMask = project::kGlobalCount - 1;
constexpr int kPocketLast = arena::kStateBytes - 1 - project::kPocketByte;  // 843

// Shared bounds check of the pocket handlers. The offset counts bytes, not words, and s must not
// be null, which the callers test first.
uint8_t* pocket_byte(uint32_t* s, int32_t n) {
  if (n < 0 || n > kPocketLast) return nullptr;
  return reinterpret_cast<uint8_t*>(s) + project::kPocketByte + n;
}

// Common body of the plain getters. A missing element reads as 0, so handlers that need to tell it
// apart from a real 0, such as fn_type and fn_bottom, resolve the element themselves.
int32_t word_of(const brain::CallRegs& r, int n) {
  const uint32_t* s = brain::element_arg(r.eax);
  return s ? word(s, n) : 0;
}
void add_to_word(const brain::CallRegs& r, int n) {
  if (uint32_t* s = brain::element_arg(r.eax)) add_word(s, n, r.ebx);
}
void set_from_ebx(const brain::CallRegs& r, int n) {
  if (uint32_t* s = brain::element_arg(r.eax)) set_word(s, n, r.ebx);
}
// Three words of EAX's element into EBX's element.
void copy_vector(const brain::CallRegs& r, int first) {
  const uint32_t* from = brain::element_arg(r.eax);
  uint32_t* to = brain::element_arg(r.ebx);
  if (!from || !to) return;
  for (int i = 0; i < 3; ++i) to[first + i] = from[first + i];
}

int32_t random_between(int32_t a, int32_t b) {
  // core::random_range gives a whenever a >= b, so without the swap reversed bounds would always
  // return the same number. Bounds 9 and 3 draw from 3 to 9.
  if (a > b) std::swap(a, b);
  return core::random_range(a, b);  // a when a = b
}

// Context handed through the vertex walk: the lowest height so far, the scales and two rotations.
// The rotation about y is left out because turning about the vertical axis does not change a
// height.
struct Lowest {
  int32_t y;
  int32_t sx, sy, sz, rx, rz;
};

// Scales one vertex, rotates it and keeps its height if it is the lowest yet. Scales are in
// thousandths, so a coordinate of 500 at scale 1500 becomes 750; the product is taken in 64 bits
// because it can exceed int32.
void visit_vertex(void* context, int32_t x, int32_t y, int32_t z) {
  Lowest& l = *static_cast<Lowest*>(context);
  x = int32_t(int64_t(x) * l.sx / 1000);
  y = int32_t(int64_t(y) * l.sy / 1000);
  z = int32_t(int64_t(z) * l.sz / 1000);
  // The order matters: the y left by the x rotation goes into the z rotation, and only the y after
  // both is compared.
  core::rotate_step(y, z, l.rx);
  core::rotate_step(x, y, l.rz);
  l.y = std::min(l.y, y);
}

}  // namespace

// ---- Seams --------------------------------------------------------------------------------------

const GlobalsRange& globals_io_range() { return g_state.io_range; }
void set_globals_io_range(int first, int last) {
  // Each bound is masked by itself and the two are not put in order, so first may end up above
  // last. A bound of 2050 is stored as 2.
  g_state.io_range.first = first & kGlobalMask;
  g_state.io_range.last = last & kGlobalMask;
}
void set_globals_set_hook(GlobalsSetHook hook) { g_state.globals_set_hook = hook; }
void set_model_vertex_walk(ModelVertexWalk walk) { g_state.vertex_walk = walk; }

// Gathers indexes in ascending order, which decides ties in fn_nearest_element. Returns 0 when e
// is no element, and also when the last index is negative, since the loop then never runs.
int element_candidates(uint32_t e, int32_t mask, int out[256]) {
  const uint32_t* self = arena::element_state(e);
  if (!self) return 0;
  int n = 0;
  // Capped at the size of the element table, so a larger last index cannot lead the loop past it.
  const int last = std::min(project::elements().last, arena::kElementCount - 1);
  for (int i = 0; i <= last; ++i) {
    const uint32_t* s = arena::state_of(i);
    // The element itself is recognised by the address of its state. An id of 0 shares no bit with
    // any mask and is never a candidate.
    if (s == self || !is_on(s) || (s[w::id] & uint32_t(mask)) == 0) continue;
    out[n++] = i;
  }
  return n;
}

}  // namespace sim

// The handlers of the function table (brain::fn_<handler>).
namespace brain {

using namespace sim;

// ---- Brain variables and raw words --------------------------------------------------------------

int32_t fn_local(const CallRegs& r) {
  const uint32_t* s = element_arg(r.eax);
  // The unsigned cast rejects negative numbers with the same comparison: -1 becomes 4294967295.
  if (!s || uint32_t(r.ebx) >= 128) return 0;
  return sim::word(s, project::local_word(r.ebx));
}
int32_t fn_local_set(const CallRegs& r) {
  uint32_t* s = element_arg(r.eax);
  if (s && uint32_t(r.ebx) < 128) sim::set_word(s, project::local_word(r.ebx), r.ecx);
  return 0;
}
int32_t fn_register(const CallRegs& r) {
  const uint32_t* s = element_arg(r.eax);
  if (!s || uint32_t(r.ebx) > uint32_t(w::last)) return 0;
  return sim::word(s, r.ebx);
}
// Can write any word of the record, including flags, the current aspect and the track position.
// Code that reads those words therefore has to check them, as position() in the track code does.
int32_t fn_register_set(const CallRegs& r) {
  uint32_t* s = element_arg(r.eax);
  if (s && uint32_t(r.ebx) <= uint32_t(w::last)) sim::set_word(s, r.ebx, r.ecx);
  return 0;
}

// ---- Globals ------------------------------------------------------------------------------------

int32_t fn_global(const CallRegs& r) {
  // Reading tests the index and gives 0 outside the table; it does not wrap it with the mask.
  return uint32_t(r.eax) < uint32_t(project::kGlobalCount) ? project::globals()[r.eax] : 0;
}
int32_t fn_global_add(const CallRegs& r) {
  // The mask wraps the index into the table, so 2048 addresses global 0.
  int32_t& g = project::globals()[r.eax & kGlobalMask];
  g = wrap_add(g, r.ebx);
  return 0;
}
int32_t fn_global_set(const CallRegs& r) {
  project::globals()[r.eax & kGlobalMask] = r.ebx;
  // Runs after the store, because the hook may put an older value back over the one just written.
  // Only this handler calls it; fn_global_add and fn_globals_sort do not.
  if (g_state.globals_set_hook) g_state.globals_set_hook();
  return 0;
}
int32_t fn_globals_io_set(const CallRegs& r) {
  set_globals_io_range(r.eax, r.ebx);
  return 0;
}
// Sorts ascending with both ends included, hence the + 1 on the end pointer: 3 and 5 sort three
// globals. Reversed or out-of-range bounds leave everything untouched.
int32_t fn_globals_sort(const CallRegs& r) {
  const int32_t first = r.eax, last = r.ebx;
  if (first < 0 || first > last || last >= project::kGlobalCount) return 0;
  std::sort(project::globals() + first, project::globals() + last + 1);
  return 0;
}

// ---- The four vectors ---------------------------------------------------------------------------

#define ZUVEL_VECTOR_AXIS(vec, axis, word)                                  \
  int32_t fn_##vec##_##axis##_add(const CallRegs& r) {                      \
    add_to_word(r, word);                                                      \
    return 0;                                                               \
  }                                                                         \
  int32_t fn_##vec##_##axis##_set(const CallRegs& r) {                      \
    set_from_ebx(r, word);                                                      \
    return 0;                                                               \
  }
// Relies on x, y and z being three consecutive words, and makes an adder and a setter for each.
#define ZUVEL_VECTOR(vec, first)                                            \
  ZUVEL_VECTOR_AXIS(vec, x, first)                                          \
  ZUVEL_VECTOR_AXIS(vec, y, first + 1)                                      \
  ZUVEL_VECTOR_AXIS(vec, z, first + 2)

// These four lines define 24 handlers, with names such as fn_position_x_add and fn_spin_z_set that
// appear nowhere else in this file as whole words. The getters are written out below because
// rotations need an extra step.
ZUVEL_VECTOR(position, w::position_x)
ZUVEL_VECTOR(rotation, w::rotation_x)
ZUVEL_VECTOR(velocity, w::velocity_x)
ZUVEL_VECTOR(spin, w::spin_x)
#undef ZUVEL_VECTOR
#undef ZUVEL_VECTOR_AXIS

int32_t fn_position_x(const CallRegs& r) { return word_of(r, w::position_x); }
int32_t fn_position_y(const CallRegs& r) { return word_of(r, w::position_y); }
int32_t fn_position_z(const CallRegs& r) { return word_of(r, w::position_z); }
int32_t fn_velocity_x(const CallRegs& r) { return word_of(r, w::velocity_x); }
int32_t fn_velocity_y(const CallRegs& r) { return word_of(r, w::velocity_y); }
int32_t fn_velocity_z(const CallRegs& r) { return word_of(r, w::velocity_z); }
int32_t fn_spin_x(const CallRegs& r) { return word_of(r, w::spin_x); }
int32_t fn_spin_y(const CallRegs& r) { return word_of(r, w::spin_y); }
int32_t fn_spin_z(const CallRegs& r) { return word_of(r, w::spin_z); }
// Rotations read normalised; the word itself is left as it is.
int32_t fn_rotation_x(const CallRegs& r) { return core::normalise(word_of(r, w::rotation_x)); }
int32_t fn_rotation_y(const CallRegs& r) { return core::normalise(word_of(r, w::rotation_y)); }
int32_t fn_rotation_z(const CallRegs& r) { return core::normalise(word_of(r, w::rotation_z)); }

int32_t fn_position_copy(const CallRegs& r) {
  copy_vector(r, w::position_x);
  return 0;
}
int32_t fn_velocity_copy(const CallRegs& r) {
  copy_vector(r, w::velocity_x);
  return 0;
}
int32_t fn_spin_copy(const CallRegs& r) {
  copy_vector(r, w::spin_x);
  return 0;
}
// Copies the rotation; a child offset valid in this tick is added on top.
int32_t fn_rotation_copy(const CallRegs& r) {
  const uint32_t* from = element_arg(r.eax);
  uint32_t* to = element_arg(r.ebx);
  if (!from || !to) return 0;
  // The flag and the offset both come from the source element; the target's own child offset plays
  // no part.
  const bool offset = (from[w::flags] & project::flag::child_offset_valid) != 0;
  const uint32_t ox = from[w::child_rotation_x], oy = from[w::child_rotation_y],
                 oz = from[w::child_rotation_z];
  for (int i = 0; i < 3; ++i) to[w::rotation_x + i] = from[w::rotation_x + i];
  if (offset) {
    // The sum is stored as it comes, wrapping in 32 bits and possibly beyond a full turn;
    // fn_rotation_x and its siblings normalise it on reading.
    to[w::rotation_x] += ox;
    to[w::rotation_y] += oy;
    to[w::rotation_z] += oz;
  }
  return 0;
}

// Draws x between EBX and ECX and z between EDX and ESI, independently of each other; y keeps its
// value.
int32_t fn_random_position_xz(const CallRegs& r) {
  uint32_t* s = element_arg(r.eax);
  if (!s) return 0;
  sim::set_word(s, w::position_x, core::random_range(r.ebx, r.ecx));  // a when a >= b, no swapping
  sim::set_word(s, w::position_z, core::random_range(r.edx, r.esi));
  return 0;
}

// ---- Credits, pocket, signals, flags --------------------------------------------------------------

int32_t fn_credits(const CallRegs& r) { return word_of(r, w::credits); }
int32_t fn_credits_add(const CallRegs& r) {
  add_to_word(r, w::credits);
  return 0;
}
int32_t fn_credits_set(const CallRegs& r) {
  set_from_ebx(r, w::credits);
  return 0;
}

int32_t fn_pocket(const CallRegs& r) {
  uint32_t* s = element_arg(r.eax);
  const uint8_t* b = s ? pocket_byte(s, r.ebx) : nullptr;
  // The byte is unsigned, so a pocket reads as 0 to 255 and never negative.
  return b ? *b : 0;
}
int32_t fn_pocket_add(const CallRegs& r) {
  uint32_t* s = element_arg(r.eax);
  // Wraps within the byte: 250 plus 10 gives 4, and adding -1 to 0 gives 255.
  if (uint8_t* b = s ? pocket_byte(s, r.ebx) : nullptr) *b = uint8_t(*b + uint32_t(r.ecx));
  return 0;
}
int32_t fn_pocket_set(const CallRegs& r) {
  uint32_t* s = element_arg(r.eax);
  // Keeps the low 8 bits, so 300 is stored as 44.
  if (uint8_t* b = s ? pocket_byte(s, r.ebx) : nullptr) *b = uint8_t(r.ecx);
  return 0;
}

// The reset functions AND with mask XOR 0x0FFFFFFF: among bits 28-31 they clear the bits the
// mask does not have.
constexpr uint32_t kResetFlip = 0x0FFFFFFFu;

int32_t fn_signal(const CallRegs& r) {
  const uint32_t* s = element_arg(r.eax);
  // Returns the matching bits themselves, not -1: signals 6 with mask 4 gives 4. With several bits
  // in the mask, a nonzero result means at least one is set.
  return s ? int32_t(s[w::signals] & uint32_t(r.ebx)) : 0;
}
int32_t fn_signal_set(const CallRegs& r) {
  if (uint32_t* s = element_arg(r.eax)) s[w::signals] |= uint32_t(r.ebx);
  return 0;
}
int32_t fn_signal_reset(const CallRegs& r) {
  // Mask 0x00000003 becomes 0x0FFFFFFC and clears bits 0 and 1 along with 28 to 31. Mask
  // 0x10000003 becomes 0x1FFFFFFC, which clears bits 0 and 1 but keeps bit 28.
  if (uint32_t* s = element_arg(r.eax)) s[w::signals] &= uint32_t(r.ebx) ^ kResetFlip;
  return 0;
}
int32_t fn_state(const CallRegs& r) {
  const uint32_t* s = element_arg(r.eax);
  return s ? int32_t(s[w::flags] & uint32_t(r.ebx)) : 0;
}
int32_t fn_state_set(const CallRegs& r) {
  if (uint32_t* s = element_arg(r.eax)) s[w::flags] |= uint32_t(r.ebx);
  return 0;
}
int32_t fn_state_reset(const CallRegs& r) {
  if (uint32_t* s = element_arg(r.eax)) s[w::flags] &= uint32_t(r.ebx) ^ kResetFlip;
  return 0;
}

// ---- Identity and queries -----------------------------------------------------------------------

int32_t fn_element_id(const CallRegs& r) { return word_of(r, w::id); }
int32_t fn_element_id_set(const CallRegs& r) {
  set_from_ebx(r, w::id);
  return 0;
}
// Pure address arithmetic: handlers that receive the result check it.
int32_t fn_element_index(const CallRegs& r) { return wrap_add(r.eax, wrap_mul(r.ebx, arena::kStateBytes)); }
int32_t fn_first_element(const CallRegs&) { return int32_t(arena::element_value(0)); }
int32_t fn_last_element(const CallRegs&) {
  const int last = project::elements().last;
  if (last < 0 || last >= arena::kElementCount) return 0;  // no project loaded
  return int32_t(arena::element_value(last));
}

// Measures every candidate and keeps the smallest distance. The comparison is strict, so of two
// equally near elements the one with the lower index wins; without candidates the result is 0.
int32_t fn_nearest_element(const CallRegs& r) {
  int candidates[256];
  const int n = element_candidates(uint32_t(r.eax), r.ebx, candidates);
  // -1 marks that nothing is chosen yet, which lets the first candidate in whatever its distance.
  int best = -1;
  int32_t best_distance = 0;
  for (int i = 0; i < n; ++i) {
    const int32_t d = sim::distance(uint32_t(r.eax), arena::element_value(candidates[i]));
    if (best < 0 || d < best_distance) {
      best = candidates[i];
      best_distance = d;
    }
  }
  return best < 0 ? 0 : int32_t(arena::element_value(best));
}

int32_t fn_random_element(const CallRegs& r) {
  int candidates[256];
  const int n = element_candidates(uint32_t(r.eax), kRandomElementMask, candidates);
  // Must come before the draw: random_between(1, 0) would swap its bounds and could return 0,
  // which would index candidates[-1].
  if (n == 0) return 0;
  const int k = random_between(1, n);
  return int32_t(arena::element_value(candidates[k - 1]));
}

int32_t fn_timer(const CallRegs& r) { return word_of(r, w::timer); }
int32_t fn_timer_set(const CallRegs& r) {
  set_from_ebx(r, w::timer);
  return 0;
}
// The radius word is kept in coarse units and is scaled up for brains: a word of 3 reads as 1536.
int32_t fn_radius(const CallRegs& r) { return wrap_mul(word_of(r, w::radius), 512); }
int32_t fn_radius_max(const CallRegs& r) { return wrap_mul(word_of(r, w::radius_max), 512); }

// |word 14 + n| * 512 for n = 1..6 (box maxima x, y, z, minima x, y, z); 0 for other n.
int32_t fn_dimension_abs(const CallRegs& r) {
  const uint32_t* s = element_arg(r.eax);
  if (!s || r.ebx < 1 || r.ebx > 6) return 0;
  // spin_z is the word just before the box, so n = 1 reads the x maximum. A minimum of -20 comes
  // out as 10240.
  const int32_t v = sim::word(s, w::spin_z + r.ebx);
  return wrap_mul(v < 0 ? wrap_neg(v) : v, 512);
}

int32_t fn_type(const CallRegs& r) {
  const uint32_t* s = element_arg(r.eax);
  return s ? sim::aspect_kind(s) : -1;
}

// Finds the lowest point of the model after scale and rotation by sending every vertex through
// visit_vertex. The element's position is not added, so the result is relative to its origin and
// usually negative.
int32_t fn_bottom(const CallRegs& r) {
  constexpr int32_t kNoModel = 2147483647;
  const uint32_t* s = element_arg(r.eax);
  if (!s || !g_state.vertex_walk) return kNoModel;
  const int kind = sim::aspect_kind(s);
  if (kind != 1 && kind != 9) return kNoModel;  // .a3d, .v3d
  // Starting at INT32_MAX makes the first vertex replace it. Rotations are normalised here because
  // the stored words may lie outside one turn.
  Lowest l{INT32_MAX, sim::word(s, w::scale_x), sim::word(s, w::scale_y), sim::word(s, w::scale_z),
           core::normalise(sim::word(s, w::rotation_x)), core::normalise(sim::word(s, w::rotation_z))};
  if (g_state.vertex_walk(sim::current_aspect(s), visit_vertex, &l) <= 0) return kNoModel;
  return wrap_mul(l.y, 512);
}

// ---- Arithmetic and angles ------------------------------------------------------------------------

int32_t fn_sum(const CallRegs& r) { return wrap_add(r.eax, r.ebx); }
int32_t fn_subtract(const CallRegs& r) { return wrap_sub(r.eax, r.ebx); }
int32_t fn_multiply(const CallRegs& r) { return wrap_mul(r.eax, r.ebx); }
// Truncating; 2147483647 for a zero divisor; -2147483648 / -1 stays -2147483648 (as the
// compiled division does).
int32_t fn_divide(const CallRegs& r) {
  if (r.ebx == 0) return 2147483647;
  // Handled apart because -2147483648 / -1 overflows, which is undefined in C++ and traps on x86.
  if (r.ebx == -1) return wrap_neg(r.eax);
  return r.eax / r.ebx;
}
// -2147483648 has no positive counterpart in 32 bits and comes back unchanged.
int32_t fn_absolute_value(const CallRegs& r) { return r.eax < 0 ? wrap_neg(r.eax) : r.eax; }
// Both bounds count as inside. They are not swapped, so EBX above ECX gives 0 for every value.
int32_t fn_between(const CallRegs& r) { return r.ebx <= r.eax && r.eax <= r.ecx ? -1 : 0; }
int32_t fn_limit(const CallRegs& r) { return core::clamp(r.eax, r.ebx, r.ecx); }
int32_t fn_wrap(const CallRegs& r) { return core::wrap_range(r.eax, r.ebx, r.ecx); }
int32_t fn_random(const CallRegs& r) { return random_between(r.eax, r.ebx); }
int32_t fn_sin_512(const CallRegs& r) { return sim::sin_512(r.eax); }
int32_t fn_cos_512(const CallRegs& r) { return sim::cos_512(r.eax); }
int32_t fn_tan_512(const CallRegs& r) { return sim::tan_512(r.eax); }
int32_t fn_atan_512(const CallRegs& r) { return sim::atan_512(r.eax); }
int32_t fn_sqrt_512(const CallRegs& r) { return sim::sqrt_512(r.eax); }

}  // namespace brain
