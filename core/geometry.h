// Fixed-point geometry shared by the motion functions, the ground, collision and track code:
// the rotation step on the fine sine table, local-to-world and back, the quadrant and vector
// angles on the arctangent table, heading and pitch toward a point, distances in coarse units,
// the table square root and the angle difference. Angles are 1/512 degree (184320 a turn).
#pragma once
#include <cstdint>

#include "core/math.h"

namespace core {

constexpr int32_t kHalfTurn = 92160;     // 180 degrees
constexpr int32_t kQuarterTurn = 46080;  // 90 degrees
constexpr int kCoarseShift = 9;          // position units >> 9 = coarse units (mm)

// A point or direction in position units.
struct Vec3i {
  int32_t x = 0, y = 0, z = 0;
};

// angle_normalise, with the common in-range case inline.
inline int32_t normalise(int32_t a) {
  return uint32_t(a) < uint32_t(kFullTurn) ? a : angle_normalise(a);
}

// Wrapping 32-bit arithmetic (the brain language wraps; signed overflow must not be UB here).
inline int32_t wrap_add(int32_t a, int32_t b) { return int32_t(uint32_t(a) + uint32_t(b)); }
inline int32_t wrap_sub(int32_t a, int32_t b) { return int32_t(uint32_t(a) - uint32_t(b)); }
inline int32_t wrap_mul(int32_t a, int32_t b) { return int32_t(uint32_t(a) * uint32_t(b)); }
inline int32_t wrap_neg(int32_t a) { return int32_t(0u - uint32_t(a)); }
// Shift left in 32 bits (the machine's shl): no UB for negative values.
inline int32_t wrap_shl(int32_t a, int n) { return int32_t(uint32_t(a) << (n & 31)); }
// Coarse units of a position or a difference: arithmetic shift right by 9.
inline int32_t coarse(int32_t v) { return v >> kCoarseShift; }

// Rotation step of the pair (u, w) by angle (folded into one turn first): i = angle >> 6; for
// i = 0 the pair stays; otherwise with s = fine sine i and c = fine sine i + 720,
// u' = (c*u >> 15) - (s*w >> 15), w' = (s*u >> 15) + (c*w >> 15), products in 64 bits.
// About X the pair is (y, z), about Z (x, y), about Y (x, z).
void rotate_step(int32_t& u, int32_t& w, int32_t angle);
inline void rotate_x(Vec3i& v, int32_t a) { rotate_step(v.y, v.z, a); }
inline void rotate_y(Vec3i& v, int32_t a) { rotate_step(v.x, v.z, a); }
inline void rotate_z(Vec3i& v, int32_t a) { rotate_step(v.x, v.y, a); }

// About X by rx, then Z by rz, then Y by ry.
Vec3i local_to_world(Vec3i v, int32_t rx, int32_t ry, int32_t rz);
// About Y by -ry, then Z by -rz, then X by -rx.
Vec3i world_to_local(Vec3i v, int32_t rx, int32_t ry, int32_t rz);

// Base angle (1/8 degree) and sign rules of a divisor p and a component q scaled so that q/p is
// the tangent times 1024. The quadrant angle subtracts 90 degrees (range -46080 .. < 138240);
// the vector angle does not (0 .. 184319, the angle of (p, q) from +p toward +q).
int32_t quadrant_angle(int32_t p, int64_t q);
int32_t vector_angle(int32_t p, int64_t q);

// Heading from position a toward position b: quadrant angle of p = (b.x - a.x) >> 9 and
// q = (b.z - a.z) * 2. Heading 0 faces +z; a point at +x lies at -90 degrees.
int32_t heading_toward(const Vec3i& a, const Vec3i& b);
// Pitch from a toward b; a target above gives a negative pitch; +-90 degrees straight up/down.
int32_t pitch_toward(const Vec3i& a, const Vec3i& b);

// Nearest integer of sqrt(a^2 + b^2) and sqrt(a^2 + b^2 + c^2) (floating point, ties to even).
int32_t length2(int32_t a, int32_t b);
int32_t length3(int32_t a, int32_t b, int32_t c);
// sqrt(((x2-x1)>>9)^2 + ((z2-z1)>>9)^2), coarse units.
int32_t horizontal_distance(int32_t x1, int32_t z1, int32_t x2, int32_t z2);

// Table square root of an unsigned 32-bit value, 8 significant bits.
uint32_t table_sqrt(uint32_t n);
// The 256-byte table: entry i = min(255, round(16 * sqrt(i))).
const uint8_t* sqrt_table();

}  // namespace core
