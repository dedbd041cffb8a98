// Motion and physics functions on element states.
#include "simulation/motion.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "brain/executor.h"
#include "core/arena.h"
#include "project/element.h"

namespace sim {

namespace w = project::word;
namespace flag = project::flag;

namespace {

// Dropping the fraction makes a quarter turn, 46080, come out as 1.570820 rad, just past pi / 2.
// tan_512 there gives about -21.8 million instead of leaving the 32-bit range.
constexpr double kAngleDivisor = 29335.0;  // integer part of 184320 / 2 pi

// Widening before the negation lets INT32_MIN become 2147483648, which has no 32-bit form.
int64_t abs64(int32_t v) { return v < 0 ? -int64_t(v) : int64_t(v); }

// The processor's conversion of a double to a 32-bit integer in round-to-nearest mode: ties to
// even, and the "integer indefinite" 0x80000000 for values that do not fit.
int32_t fpu_round(double v) {
  const double r = std::nearbyint(v);
  // The test is written as a negated "in range" because NaN fails both comparisons and so also
  // lands here. It must come before the cast, which is undefined for values that do not fit.
  if (!(r >= -2147483648.0 && r <= 2147483647.0)) return INT32_MIN;
  return int32_t(r);
}

// Scales words first to last, both included. The division truncates toward zero, so damping really
// ends at 0: -1 * 500 / 512 is 0, where a shift by 9 would hold at -1. The product wraps at 32
// bits, so with k = 500 words beyond about 4.29 million no longer scale cleanly.
void scale_words(uint32_t* s, int first, int last, int32_t k) {
  for (int i = first; i <= last; ++i) set_word(s, i, core::wrap_mul(word(s, i), k) / 512);
}

// Quadratic drag on the words listed, in order; the halving rule ends the call.
void drag_words(uint32_t e, const int* words, int count, int32_t k) {
  uint32_t* s = element_state(e);
  if (!s) return;
  for (int i = 0; i < count; ++i) {
    const int32_t v = word(s, words[i]);
    // The square is taken in steps of 4096 units. For v = 409600 and k = 4096, q is 100, d is
    // 10000 * 4096 / 8192 + 10 = 5010, and the word drops to 404590.
    const int64_t q = v >> 12;
    const int64_t square = q * q;
    if (square >= (int64_t(1) << 32)) {
      // Reached at a speed of about 2^28, where the square no longer fits 32 bits. All listed
      // words are halved, including earlier ones this call has already reduced.
      for (int j = 0; j < count; ++j) set_word(s, words[j], word(s, words[j]) >> 1);
      return;
    }
    // The 10 keeps slow components losing speed when the square term is 0: v = 3000 gives q = 0
    // and becomes 2990.
    const int32_t d = int32_t(int64_t(uint32_t(square)) * k / 8192 + 10);
    set_word(s, words[i], v >= 0 ? core::wrap_sub(v, d) : core::wrap_add(v, d));
  }
}

// Byte-table sine and cosine of the heading: row d column 1, row d + 90 column 255.
void heading_bytes(const uint32_t* s, int32_t& sine, int32_t& cosine) {
  // A full turn is 184320 units, 512 to the degree, so the shift leaves whole degrees and finer
  // heading changes have no effect on thrust_xz and speed_xz_set.
  const int d = core::normalise(word(s, w::rotation_y)) >> 9;
  sine = core::sinus_sin(d);
  cosine = core::sinus_cos(d);
}

core::Vec3i forward(const uint32_t* s, int32_t amount) {
  return core::local_to_world({0, 0, amount}, word(s, w::rotation_x), word(s, w::rotation_y),
                        word(s, w::rotation_z));
}

// Heading from a to b by their positions. The same state on both sides gives 0 without asking the
// geometry code for a direction between equal points.
int32_t heading_between(const uint32_t* a, const uint32_t* b) {
  if (a == b) return 0;
  return core::heading_toward(word3(a, w::position_x), word3(b, w::position_x));
}

int32_t pitch_between(const uint32_t* a, const uint32_t* b) {
  if (a == b) return 0;
  return core::pitch_toward(word3(a, w::position_x), word3(b, w::position_x));
}

// Pushes a spin word by k toward the target angle a, whatever the size of the gap. The rotation
// itself changes when spin_update runs, and without damping the element swings past the target.
void attract_spin(uint32_t e, int rotation_word, int spin_word, int32_t a, int32_t k) {
  uint32_t* s = element_state(e);
  if (!s) return;
  int32_t d = core::normalise(word(s, rotation_word)) - core::normalise(a);
  // A gap of more than half a turn is shorter the other way round, so its sign is flipped. At 350
  // degrees (179200) with target 10 degrees (5120), d is 174080, becomes -174080, and the spin
  // gets +k, up through 360.
  if (d > core::kHalfTurn || d < -core::kHalfTurn) d = -d;
  if (d < 0) add_word(s, spin_word, k);
  else add_word(s, spin_word, core::wrap_neg(k));
}

// velocity += delta * k / m per component, m the largest |delta| of the components used.
void pull(uint32_t* s, const core::Vec3i& delta, bool x, bool y, bool z, int32_t k) {
  // Dividing by the largest component gives that axis the full k and the others their share,
  // independent of distance. A delta of (1000, -500, 0) with k = 200 adds (200, -100, 0).
  int64_t m = 0;
  if (x) m = std::max(m, abs64(delta.x));
  if (y) m = std::max(m, abs64(delta.y));
  if (z) m = std::max(m, abs64(delta.z));
  // Coincident positions have no direction, and going on would divide by zero.
  if (m == 0) return;
  if (x) add_word(s, w::velocity_x, int32_t(int64_t(delta.x) * k / m));
  if (y) add_word(s, w::velocity_y, int32_t(int64_t(delta.y) * k / m));
  if (z) add_word(s, w::velocity_z, int32_t(int64_t(delta.z) * k / m));
}

core::Vec3i difference(const uint32_t* from, const uint32_t* to) {
  return {core::wrap_sub(word(to, w::position_x), word(from, w::position_x)),
          core::wrap_sub(word(to, w::position_y), word(from, w::position_y)),
          core::wrap_sub(word(to, w::position_z), word(from, w::position_z))};
}

// Steps back by four times the velocity and then reverses it, to bring the element clear of what
// it hit. Position 10000 with velocity 300 becomes 8800 with velocity -300. The position must use
// the old velocity, hence the saved v.
void rebound(uint32_t e, int position_word, int velocity_word) {
  uint32_t* s = element_state(e);
  if (!s) return;
  const int32_t v = word(s, velocity_word);
  add_word(s, position_word, core::wrap_neg(core::wrap_mul(4, v)));
  set_word(s, velocity_word, core::wrap_neg(v));
}

void copy_words(const uint32_t* from, uint32_t* to, int first, int last) {
  for (int i = first; i <= last; ++i) to[i] = from[i];
}

}  // namespace

// ---- Element access -------------------------------------------------------------------------

uint32_t* element_state(uint32_t element) { return arena::element_state(element); }

core::Vec3i word3(const uint32_t* s, int first) { return {word(s, first), word(s, first + 1), word(s, first + 2)}; }

void set_word3(uint32_t* s, int first, const core::Vec3i& v) {
  set_word(s, first, v.x);
  set_word(s, first + 1, v.y);
  set_word(s, first + 2, v.z);
}

bool is_on(const uint32_t* s) { return (s[w::flags] & flag::on) != 0; }

const uint8_t* current_aspect(const uint32_t* s) {
  constexpr uint32_t kObjectBytes = 64;
  const uint8_t* first = arena::block(arena::Block::aspect_objects);
  // The subtraction is unsigned, so an address below the block wraps to a huge offset and fails
  // the size test. The remainder test then rejects addresses that point into the middle of an
  // object.
  const uint32_t offset = s[w::current_aspect] - arena::address32(first);
  if (offset >= arena::block_size(arena::Block::aspect_objects) || offset % kObjectBytes != 0)
    return nullptr;
  return first + offset;
}

int aspect_kind(const uint32_t* s) {
  const uint8_t* a = current_aspect(s);
  if (!a) return -1;
  // The first four bytes are put together low byte first, so the result depends neither on
  // alignment nor on the byte order of the machine.
  return project::aspect_kind(uint32_t(a[0]) | uint32_t(a[1]) << 8 | uint32_t(a[2]) << 16 |
                              uint32_t(a[3]) << 24);
}

uint32_t tick_count() { return uint32_t(brain::tick_counter()); }

// ---- Integration ------------------------------------------------------------------------------

void velocity_update(uint32_t e) {
  uint32_t* s = element_state(e);
  if (!s) return;
  // The sum is done on unsigned words, so a position that runs over 32 bits wraps instead of being
  // undefined signed overflow.
  for (int i = 0; i < 3; ++i) s[w::position_x + i] += s[w::velocity_x + i];
}

void spin_update(uint32_t e) {
  uint32_t* s = element_state(e);
  if (!s) return;
  for (int i = 0; i < 3; ++i) s[w::rotation_x + i] += s[w::spin_x + i];
}

void gravity(uint32_t e, int32_t gx, int32_t gy, int32_t gz) {
  uint32_t* s = element_state(e);
  if (!s) return;
  add_word(s, w::velocity_x, gx);
  add_word(s, w::velocity_y, gy);
  add_word(s, w::velocity_z, gz);
}

// ---- Damping ----------------------------------------------------------------------------------

void friction(uint32_t e, int32_t k) {
  // k = 512 keeps the velocity and smaller values damp it: 1000 with k = 480 becomes 937. The call
  // covers the run of words from velocity_x to velocity_z.
  if (uint32_t* s = element_state(e)) scale_words(s, w::velocity_x, w::velocity_z, k);
}
void friction_xz(uint32_t e, int32_t k) {
  if (uint32_t* s = element_state(e)) {
    // Two one-word calls, because velocity_y lies between these words and must keep its value.
    scale_words(s, w::velocity_x, w::velocity_x, k);
    scale_words(s, w::velocity_z, w::velocity_z, k);
  }
}
void friction_y(uint32_t e, int32_t k) {
  if (uint32_t* s = element_state(e)) scale_words(s, w::velocity_y, w::velocity_y, k);
}
void friction_xr(uint32_t e, int32_t k) {
  if (uint32_t* s = element_state(e)) scale_words(s, w::spin_x, w::spin_x, k);
}
void friction_yr(uint32_t e, int32_t k) {
  if (uint32_t* s = element_state(e)) scale_words(s, w::spin_y, w::spin_y, k);
}
void friction_zr(uint32_t e, int32_t k) {
  if (uint32_t* s = element_state(e)) scale_words(s, w::spin_z, w::spin_z, k);
}

void drag(uint32_t e, int32_t k) {
  static constexpr int kWords[] = {w::velocity_x, w::velocity_y, w::velocity_z};
  drag_words(e, kWords, 3, k);
}
void drag_xz(uint32_t e, int32_t k) {
  static constexpr int kWords[] = {w::velocity_x, w::velocity_z};
  drag_words(e, kWords, 2, k);
}
void drag_y(uint32_t e, int32_t k) {
  static constexpr int kWords[] = {w::velocity_y};
  drag_words(e, kWords, 1, k);
}

// ---- Propulsion and speed ------------------------------------------------------------------------

void thrust(uint32_t e, int32_t amount) {
  uint32_t* s = element_state(e);
  if (!s) return;
  const core::Vec3i v = forward(s, amount);
  add_word(s, w::velocity_x, v.x);
  add_word(s, w::velocity_y, v.y);
  add_word(s, w::velocity_z, v.z);
}

// Replaces all three components, so a fall built up by gravity is lost; thrust adds to the
// velocity instead.
void speed_set(uint32_t e, int32_t amount) {
  uint32_t* s = element_state(e);
  if (!s) return;
  set_word3(s, w::velocity_x, forward(s, amount));
}

void thrust_xz(uint32_t e, int32_t amount) {
  uint32_t* s = element_state(e);
  if (!s) return;
  int32_t sine, cosine;
  heading_bytes(s, sine, cosine);
  add_word(s, w::velocity_x, core::wrap_mul(sine, amount) >> 7);
  add_word(s, w::velocity_z, core::wrap_mul(cosine, amount) >> 7);
}

void speed_xz_set(uint32_t e, int32_t amount) {
  uint32_t* s = element_state(e);
  if (!s) return;
  int32_t sine, cosine;
  heading_bytes(s, sine, cosine);
  // The 64-bit product keeps large amounts intact, where the product in thrust_xz wraps at 32
  // bits.
  set_word(s, w::velocity_x, int32_t((int64_t(sine) * amount) >> 7));
  set_word(s, w::velocity_z, int32_t((int64_t(cosine) * amount) >> 7));
}

// Scales x and z by the same factor, so the direction stays and velocity_y is untouched. With
// velocity (30720, 40960) and m = 25600, the coarse speed is 100 and the limit 50, which gives
// (15360, 20480).
void speed_xz_limit(uint32_t e, int32_t m) {
  uint32_t* s = element_state(e);
  if (!s) return;
  const int32_t vx = word(s, w::velocity_x), vz = word(s, w::velocity_z);
  // The sum of the absolute components is at least the true length, so slow elements leave here
  // without a square root.
  if (abs64(vx) + abs64(vz) <= m) return;
  const int32_t limit = m >> 9;
  // An m below 512 becomes a limit of 0 and leaves the velocity as it is. Past this line and the
  // next test, v is above 0 and can be a divisor.
  if (limit <= 0) return;
  const int32_t v = velocity_xz(e);
  if (v <= limit) return;
  set_word(s, w::velocity_x, int32_t(int64_t(limit) * vx / v));
  set_word(s, w::velocity_z, int32_t(int64_t(limit) * vz / v));
}

// ---- Measures -------------------------------------------------------------------------------------

int32_t velocity(uint32_t e) {
  const uint32_t* s = element_state(e);
  if (!s) return 0;
  return core::length3(core::coarse(word(s, w::velocity_x)), core::coarse(word(s, w::velocity_y)),
                 core::coarse(word(s, w::velocity_z)));
}

int32_t velocity_xz(uint32_t e) {
  const uint32_t* s = element_state(e);
  if (!s) return 0;
  return core::length2(core::coarse(word(s, w::velocity_x)), core::coarse(word(s, w::velocity_z)));
}

// The length is measured in coarse units and scaled back, so the result moves in steps of 512.
int32_t speed(uint32_t e) { return core::wrap_mul(velocity(e), 512); }
int32_t speed_xz(uint32_t e) { return core::wrap_mul(velocity_xz(e), 512); }

int32_t speed_lz(uint32_t e) {
  const uint32_t* s = element_state(e);
  if (!s) return 0;
  return core::world_to_local(word3(s, w::velocity_x), word(s, w::rotation_x), word(s, w::rotation_y),
                        word(s, w::rotation_z))
      .z;
}

// The result is in position units but in steps of 512. A 0 can mean the same place or a value that
// is no element, and the caller cannot tell which.
int32_t distance(uint32_t e, uint32_t t) {
  const uint32_t *a = element_state(e), *b = element_state(t);
  if (!a || !b) return 0;
  const core::Vec3i d = difference(a, b);
  return core::wrap_mul(core::length3(core::coarse(d.x), core::coarse(d.y), core::coarse(d.z)), 512);
}

int32_t distance_xz(uint32_t e, uint32_t t) {
  const uint32_t *a = element_state(e), *b = element_state(t);
  if (!a || !b) return 0;
  return core::wrap_mul(core::horizontal_distance(word(a, w::position_x), word(a, w::position_z),
                                      word(b, w::position_x), word(b, w::position_z)),
                  512);
}

int32_t direction_xz(uint32_t e, uint32_t t) {
  const uint32_t *a = element_state(e), *b = element_state(t);
  if (!a || !b) return 0;
  return heading_between(a, b);
}

int32_t angle(int32_t p, int32_t q) { return core::quadrant_angle(p, int64_t(q) * 1024); }

// The bounds are included and must come in ascending order; with x1 above x2 the answer is 0 for
// any position.
int32_t inside_area_xz(uint32_t e, int32_t x1, int32_t x2, int32_t z1, int32_t z2) {
  const uint32_t* s = element_state(e);
  if (!s) return 0;
  const int32_t x = word(s, w::position_x), z = word(s, w::position_z);
  return x1 <= x && x <= x2 && z1 <= z && z <= z2 ? -1 : 0;
}

// Looks along a segment of length range from the viewer's position O to a point P ahead of it. The
// target is seen when the line passes through a sphere around it and it lies no farther than the
// segment's length from both O and P. Both elements must be on.
int32_t sight(uint32_t e, uint32_t t, int32_t range, int32_t factor) {
  const uint32_t *viewer = element_state(e), *target = element_state(t);
  if (!viewer || !target || !is_on(viewer) || !is_on(target)) return -1;
  int32_t rx = word(viewer, w::rotation_x), ry = word(viewer, w::rotation_y),
          rz = word(viewer, w::rotation_z);
  // child_rot keeps an element's own turn apart from the rotation copied from its parent, so the
  // true view direction is the sum of the two.
  if (viewer[w::flags] & flag::child_offset_valid) {
    rx = core::wrap_add(rx, word(viewer, w::child_rotation_x));
    ry = core::wrap_add(ry, word(viewer, w::child_rotation_y));
    rz = core::wrap_add(rz, word(viewer, w::child_rotation_z));
  }
  const core::Vec3i o = {core::coarse(word(viewer, w::position_x)), core::coarse(word(viewer, w::position_y)),
                  core::coarse(word(viewer, w::position_z))};
  const core::Vec3i a = core::local_to_world({0, 0, core::coarse(range)}, rx, ry, rz);  // P - O
  const core::Vec3i q = {core::coarse(word(target, w::position_x)), core::coarse(word(target, w::position_y)),
                  core::coarse(word(target, w::position_z))};
  // A factor of 128 uses the radius word as it is; 256 doubles the sphere and makes the target
  // easier to see.
  const double r = double(core::wrap_mul(word(target, w::radius), factor) >> 7);
  const double ax = a.x, ay = a.y, az = a.z;
  const double bx = double(q.x) - o.x, by = double(q.y) - o.y, bz = double(q.z) - o.z;
  const double cx = bx - ax, cy = by - ay, cz = bz - az;
  const double aa = ax * ax + ay * ay + az * az, bb = bx * bx + by * by + bz * bz;
  const double la = std::nearbyint(std::sqrt(aa));
  if (std::nearbyint(std::sqrt(bb)) > la) return -1;
  const double ab = ax * bx + ay * by + az * bz;
  // The squared distance from target to line is bb - ab * ab / aa; multiplying through by aa
  // avoids a division by zero. With a = (0, 0, 100), b = (3, 0, 50) and r = 5, this is 25000000 -
  // 24840000, not negative, so the line hits.
  if (float(ab * ab - (bb - r * r) * aa) < 0.0f) return -1;
  // The line also extends behind the viewer, and this test rejects targets there. One at (0, 0,
  // -50) with a = (0, 0, 100) passes the first two tests but is 150 from P.
  if (std::nearbyint(std::sqrt(cx * cx + cy * cy + cz * cz)) > la) return -1;
  return 1;
}

// ---- Steering and orientation ---------------------------------------------------------------

int32_t steer(uint32_t e, int32_t a, int32_t grip) {
  uint32_t* s = element_state(e);
  if (!s) return 0;
  // 85 / 256 is about a third: a = 3072 gives a wheel angle of 1020.
  const int32_t b = core::wrap_mul(a, 85) >> 8;  // wheel angle
  const int32_t h = core::normalise(word(s, w::rotation_y));
  const int32_t wheels = core::normalise(core::wrap_add(h + core::kQuarterTurn, b));  // from the +x axis
  const int32_t vx = word(s, w::velocity_x), vz = word(s, w::velocity_z);
  int32_t along_x = vx, along_z = vz, across_x = 0, across_z = 0;
  if (wheels != 0) {
    int32_t u = vx, side = vz;
    // Turning by the opposite angle lines the wheel direction up with one axis, which leaves the
    // two parts in u and side. Each is then turned back to world axes on its own.
    core::rotate_step(u, side, core::kFullTurn - wheels);
    along_x = u;
    along_z = 0;
    core::rotate_step(along_x, along_z, wheels);
    across_z = side;
    core::rotate_step(across_x, across_z, wheels);
  }
  set_word(s, w::velocity_x, along_x);
  set_word(s, w::velocity_z, along_z);
  int32_t v = core::length2(core::coarse(along_x), core::coarse(along_z));
  // The turn grows with speed, so a standing element does not rotate. A wheel angle of 1020 at
  // coarse speed 50 gives 49 units per call.
  const int32_t turn = core::wrap_mul(b, v) >> 10;
  int32_t side = vx, ahead = vz;
  // Uses vx and vz as read before the velocity was overwritten, turned into the element's own
  // frame, so the sign of ahead tells forward from reverse. In reverse the same wheel angle turns
  // the heading the other way.
  core::rotate_step(side, ahead, core::normalise(core::wrap_neg(h)));
  int32_t heading;
  if (ahead < 0) {  // reversing
    heading = core::wrap_sub(h, turn);
    v = -v;
  } else {
    heading = core::wrap_add(h, turn);
  }
  set_word(s, w::rotation_y, core::normalise(heading));
  add_word(s, w::velocity_x, core::wrap_mul(across_x, grip) >> 9);
  add_word(s, w::velocity_z, core::wrap_mul(across_z, grip) >> 9);
  return core::wrap_mul(v, 512);
}

int32_t steer_angle_to(uint32_t e, uint32_t t, int32_t m) {
  const uint32_t *a = element_state(e), *b = element_state(t);
  if (!a || !b || !is_on(a) || !is_on(b)) return 0;
  // Gives the signed short way round: heading 5120 seen from rotation 179200 is -174080,
  // normalised to 10240, a right-signed 20 degrees. With m = 8192 the result is 8192.
  int32_t d = core::normalise(core::wrap_sub(heading_between(a, b), word(a, w::rotation_y)));
  if (d > core::kHalfTurn) d -= core::kFullTurn;
  return core::clamp(d, core::wrap_neg(m), m);
}

void track(uint32_t e, uint32_t t) {
  uint32_t* a = element_state(e);
  const uint32_t* b = element_state(t);
  if (!a || !b) return;
  set_word(a, w::rotation_x, pitch_between(a, b));
  set_word(a, w::rotation_y, heading_between(a, b));
}

void track_yr(uint32_t e, uint32_t t) {
  uint32_t* a = element_state(e);
  const uint32_t* b = element_state(t);
  if (!a || !b) return;
  set_word(a, w::rotation_y, heading_between(a, b));
}

// Closes 1 / 2^n of the remaining angle per call, so n = 0 snaps to the target and n = 3 takes an
// eighth. Rotations are normalised first because the previous call's sum may have left the range.
// The mask keeps the shift count valid, so n = 32 acts as 0.
void track_smooth(uint32_t e, uint32_t t, int32_t n) {
  uint32_t* a = element_state(e);
  const uint32_t* b = element_state(t);
  if (!a || !b) return;
  set_word(a, w::rotation_x, core::normalise(word(a, w::rotation_x)));
  set_word(a, w::rotation_y, core::normalise(word(a, w::rotation_y)));
  add_word(a, w::rotation_x, core::angle_difference(pitch_between(a, b), word(a, w::rotation_x)) >> (n & 31));
  add_word(a, w::rotation_y, core::angle_difference(heading_between(a, b), word(a, w::rotation_y)) >> (n & 31));
}

void track_yr_smooth(uint32_t e, uint32_t t, int32_t n) {
  uint32_t* a = element_state(e);
  const uint32_t* b = element_state(t);
  if (!a || !b) return;
  set_word(a, w::rotation_y, core::normalise(word(a, w::rotation_y)));
  add_word(a, w::rotation_y, core::angle_difference(heading_between(a, b), word(a, w::rotation_y)) >> (n & 31));
}

void attract_xr(uint32_t e, int32_t a, int32_t k) { attract_spin(e, w::rotation_x, w::spin_x, a, k); }
void attract_yr(uint32_t e, int32_t a, int32_t k) { attract_spin(e, w::rotation_y, w::spin_y, a, k); }
void attract_zr(uint32_t e, int32_t a, int32_t k) { attract_spin(e, w::rotation_z, w::spin_z, a, k); }

// Turns e to face its direction of motion by placing the shared scratch element one velocity step
// ahead and tracking it. This overwrites the scratch position, which attract_point also uses, so
// nothing there survives the call. dx and dy are offsets added after the tracking.
void orient_straight(uint32_t e, int32_t dx, int32_t dy) {
  uint32_t* s = element_state(e);
  uint32_t* point = element_state(arena::scratch_value());
  if (!s || !point || s == point) return;
  for (int i = 0; i < 3; ++i)
    set_word(point, w::position_x + i, core::wrap_add(word(s, w::position_x + i), word(s, w::velocity_x + i)));
  track(e, arena::scratch_value());
  add_word(s, w::rotation_x, dx);
  add_word(s, w::rotation_y, dy);
}

// With k = 0 this snaps like orient_straight. Otherwise that call serves to compute the target
// angles, the old rotation is put back, and the spin is pushed toward the target and damped by f.
// The element then turns through spin_update.
void orient_forward(uint32_t e, int32_t dx, int32_t dy, int32_t k, int32_t f) {
  uint32_t* s = element_state(e);
  if (!s) return;
  const int32_t rx = word(s, w::rotation_x), ry = word(s, w::rotation_y);
  orient_straight(e, dx, dy);
  if (k == 0) return;
  const int32_t target_rx = word(s, w::rotation_x), target_ry = word(s, w::rotation_y);
  set_word(s, w::rotation_x, rx);
  set_word(s, w::rotation_y, ry);
  attract_xr(e, target_rx, k);
  attract_yr(e, target_ry, k);
  friction_xr(e, f);
  friction_yr(e, f);
}

// ---- Attraction and following -----------------------------------------------------------------

void attract(uint32_t e, uint32_t t, int32_t k) {
  uint32_t* a = element_state(e);
  const uint32_t* b = element_state(t);
  if (!a || !b) return;
  pull(a, difference(a, b), true, true, true, k);
}

void attract_xz(uint32_t e, uint32_t t, int32_t k) {
  uint32_t* a = element_state(e);
  const uint32_t* b = element_state(t);
  if (!a || !b) return;
  pull(a, difference(a, b), true, false, true, k);
}

void attract_y(uint32_t e, uint32_t t, int32_t k) {
  uint32_t* a = element_state(e);
  const uint32_t* b = element_state(t);
  if (!a || !b) return;
  pull(a, difference(a, b), false, true, false, k);
}

void attract_point(uint32_t e, int32_t x, int32_t y, int32_t z, int32_t k) {
  uint32_t* point = element_state(arena::scratch_value());
  // When e is the scratch element itself, writing the point would move e, so nothing is done.
  if (!point || element_state(e) == point) return;
  set_word3(point, w::position_x, {x, y, z});
  attract(e, arena::scratch_value(), k);
}

// Moves the position directly and leaves the velocity alone. The goal is dy above t and dz along
// its heading, so a negative dz trails behind.
void follow(uint32_t e, uint32_t t, int32_t dy, int32_t dz, int32_t k) {
  uint32_t* a = element_state(e);
  const uint32_t* b = element_state(t);
  if (!a || !b) return;
  int32_t ox = 0, oz = dz;
  core::rotate_step(ox, oz, core::normalise(word(b, w::rotation_y)));
  const core::Vec3i target = {core::wrap_add(word(b, w::position_x), ox), core::wrap_add(word(b, w::position_y), dy),
                       core::wrap_add(word(b, w::position_z), oz)};
  // The factor 4 and the coarse step of 512 together make the share k / 128 of the gap per call. A
  // gap of 51200 with k = 16 moves 100 * 64 = 6400, an eighth.
  const int32_t gain = core::wrap_mul(k, 4);
  add_word(a, w::position_x, core::wrap_mul(core::coarse(core::wrap_sub(target.x, word(a, w::position_x))), gain));
  add_word(a, w::position_y, core::wrap_mul(core::coarse(core::wrap_sub(target.y, word(a, w::position_y))), gain));
  add_word(a, w::position_z, core::wrap_mul(core::coarse(core::wrap_sub(target.z, word(a, w::position_z))), gain));
}

// ---- Lift, rebound and attachment -------------------------------------------------------------

int32_t lift(uint32_t e, int32_t k, int32_t m) {
  uint32_t* s = element_state(e);
  if (!s) return 0;
  const int32_t rx = word(s, w::rotation_x), ry = word(s, w::rotation_y), rz = word(s, w::rotation_z);
  core::Vec3i v = core::world_to_local(word3(s, w::velocity_x), rx, ry, rz);
  const int32_t flow = core::length2(core::coarse(v.x), core::coarse(v.z));
  if (flow == 0) return 0;
  int32_t alpha = 0;  // angle of the flow; positive when moving upward in the own frame
  if (v.y != 0) {
    // The shift brings the vertical speed to the coarse units of flow, so the ratio below compares
    // like with like.
    const int32_t t = core::wrap_neg(v.y) >> 9;
    int64_t ratio = abs64(t) * 1024 / flow;
    if (ratio > INT32_MAX) ratio = INT32_MAX;
    alpha = core::atan_index(int32_t(ratio)) * 64;
    if (t >= 0) alpha = -alpha;
  }
  // With m = 7680 (15 degrees), an alpha of 10240 is 2560 over and is folded back to 5120; from
  // 15360 on there is no lift.
  if (alpha > m) {  // stall: lift falls back to zero at twice the stall angle
    const int32_t over = core::wrap_sub(alpha, m);
    if (over >= m) return 0;
    alpha = core::wrap_sub(m, over);
  } else if (alpha < core::wrap_neg(m)) {
    const int32_t over = core::wrap_add(alpha, m);
    if (over <= core::wrap_neg(m)) return 0;
    alpha = core::wrap_sub(core::wrap_neg(m), over);
  }
  // The minus sign makes lift oppose the vertical motion. For alpha = 5120, flow = 100 and k = 8
  // this is -(80 * 100 * 8 >> 9) = -125.
  const int32_t l = core::wrap_neg(core::wrap_mul(core::wrap_mul(alpha >> 6, flow), k) >> 9);
  core::Vec3i lv = {0, l, 0};
  core::rotate_x(lv, core::normalise(alpha));
  // Doubling v.z equals its coarse value times 1024, the scale that angle() uses for its second
  // argument.
  core::rotate_y(lv, core::normalise(core::quadrant_angle(core::coarse(v.x), int64_t(v.z) * 2)));
  v = {core::wrap_add(v.x, lv.x), core::wrap_add(v.y, lv.y), core::wrap_add(v.z, lv.z)};
  set_word3(s, w::velocity_x, core::local_to_world(v, rx, ry, rz));
  return l;
}

void rebound_x(uint32_t e) { rebound(e, w::position_x, w::velocity_x); }
void rebound_y(uint32_t e) { rebound(e, w::position_y, w::velocity_y); }
void rebound_z(uint32_t e) { rebound(e, w::position_z, w::velocity_z); }

// The offset is given in the parent's frame and turns with it. Call this after the parent has
// moved and turned in a tick, or the child trails one step behind.
void child_pos(uint32_t e, uint32_t parent, int32_t ox, int32_t oy, int32_t oz) {
  uint32_t* c = element_state(e);
  const uint32_t* p = element_state(parent);
  if (!c || !p) return;
  const core::Vec3i o = core::local_to_world({ox, oy, oz}, word(p, w::rotation_x), word(p, w::rotation_y),
                                word(p, w::rotation_z));
  set_word3(c, w::position_x, {core::wrap_add(word(p, w::position_x), o.x), core::wrap_add(word(p, w::position_y), o.y),
                          core::wrap_add(word(p, w::position_z), o.z)});
}

// The parent's rotation goes into the rotation words and the offset into separate words, marked
// valid by the flag; sight and join read them through that flag.
void child_rot(uint32_t e, uint32_t parent, int32_t ox, int32_t oy, int32_t oz) {
  uint32_t* c = element_state(e);
  const uint32_t* p = element_state(parent);
  if (!c || !p) return;
  copy_words(p, c, w::rotation_x, w::rotation_z);
  set_word3(c, w::child_rotation_x, {ox, oy, oz});
  c[w::flags] |= flag::child_offset_valid;
}

// Copies from e to t, not the reverse. The first copy takes the whole run of words from position_x
// to spin_z, so it depends on their order in project::word.
void join(uint32_t e, uint32_t t) {
  const uint32_t* from = element_state(e);
  uint32_t* to = element_state(t);
  if (!from || !to) return;
  copy_words(from, to, w::position_x, w::spin_z);
  // Without a valid offset, or when e shows an aspect of kind 0, t keeps its own child rotation
  // and flag.
  if ((from[w::flags] & flag::child_offset_valid) && aspect_kind(from) != 0) {
    copy_words(from, to, w::child_rotation_x, w::child_rotation_z);
    to[w::flags] |= flag::child_offset_valid;
  }
}

void join_pos(uint32_t e, uint32_t t) {
  const uint32_t* from = element_state(e);
  uint32_t* to = element_state(t);
  if (!from || !to) return;
  copy_words(from, to, w::position_x, w::position_z);
  copy_words(from, to, w::velocity_x, w::velocity_z);
}

// ---- Utilities ----------------------------------------------------------------------------------

int32_t interpolate(int32_t x, int32_t x1, int32_t x2, int32_t y1, int32_t y2) {
  const int32_t span = core::wrap_sub(x2, x1);
  if (span == 0) return 0;
  const int64_t part = int64_t(core::wrap_sub(x, x1)) * core::wrap_sub(y2, y1) / span;
  return core::wrap_add(y1, int32_t(part));
}

// A cosine wave between -a and a that starts at a for phase 0. rate is the angle per tick, so 512
// is one degree and a full wave takes 360 ticks.
int32_t oscillate(int32_t a, int32_t rate, int32_t phase) {
  const int32_t at = core::wrap_add(core::wrap_mul(rate, int32_t(tick_count())), phase);
  return core::wrap_mul(a, cos_512(at)) >> 9;
}

int32_t every_tics(int32_t n, int32_t until) {
  const uint32_t tick = tick_count();
  // The mask test needs n to be a power of two: 8 fires on ticks 0, 8, 16, while 6 would fire on
  // 0, 2, 8, 10. until is excluded and compared unsigned, so -1 means practically no end.
  return tick < uint32_t(until) && (tick & uint32_t(core::wrap_sub(n, 1))) == 0 ? -1 : 0;
}

int32_t factor_512(int32_t a, int32_t b) {
  const int32_t r = core::wrap_mul(a, b) >> 9;
  // The shift rounds down, so a small negative product would stay at -1 and not die out: -3 * 100
  // >> 9 is -1 and is returned as 0.
  return r == -1 ? 0 : r;
}

// ---- Floating-point angle functions ---------------------------------------------------------------

int32_t sin_512(int32_t a) { return fpu_round(std::sin(core::normalise(a) / kAngleDivisor) * 512.0); }
int32_t cos_512(int32_t a) { return fpu_round(std::cos(core::normalise(a) / kAngleDivisor) * 512.0); }
int32_t tan_512(int32_t a) { return fpu_round(std::tan(core::normalise(a) / kAngleDivisor) * 512.0); }
// The argument counts 512 as 1.0, and the result is an angle between minus and plus a quarter
// turn, not normalised. 512 gives 23040, which is 45 degrees.
int32_t atan_512(int32_t x) { return fpu_round(std::atan(x / 512.0) * kAngleDivisor); }
int32_t sqrt_512(int32_t x) {
  if (x < 0) return INT32_MIN;
  return fpu_round(std::sqrt(double(x)) * 512.0);
}

}  // namespace sim
