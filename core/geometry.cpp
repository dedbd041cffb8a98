// Fixed-point geometry on the fine sine and arctangent tables.
#include "core/geometry.h"

#include <array>
#include <cmath>

namespace core {
namespace {

// Builds a square-root table at compile time and, with the sine and arctangent tables, turns
// positions and vectors into rotated vectors, angles and lengths. Position differences use
// wrapping subtraction, then usually a cut to coarse units, before they reach the angle or length
// functions. Heading and vector angles share eighths(), which picks the quadrant and asks
// atan_index() for the base angle. Rotations and angles mean something only after
// load_math_tables() has filled the tables.
constexpr std::array<uint8_t, 256> make_sqrt_table() {
  // round(16 * sqrt(i)) = round(sqrt(256 i)): the r with (2r - 1)^2 <= 1024 i < (2r + 1)^2.
  // 256 i is an integer, so no value lies exactly half-way.
  std::array<uint8_t, 256> t{};
  for (int i = 0; i < 256; ++i) {
    int r = 0;
    while ((2 * r + 1) * (2 * r + 1) <= 1024 * i) ++r;
    t[size_t(i)] = uint8_t(r > 255 ? 255 : r);
  }
  return t;
}
constexpr std::array<uint8_t, 256> kSqrtTable = make_sqrt_table();
static_assert(kSqrtTable[100] == 160 && kSqrtTable[64] == 128 && kSqrtTable[255] == 255);

// The base angle in 1/8 degree and the sign rules shared by the quadrant and vector angles.
int32_t eighths(int32_t p, int64_t q) {
  int32_t base = 720;
  if (p != 0) {
    int64_t ratio = q / p;
    if (ratio < 0) ratio = -ratio;
    // A steeper ratio keeps 720, which is 90 degrees, as p == 0 does; the bound also makes the
    // narrowing to 32 bits exact.
    if (ratio < 512000) base = atan_index(int32_t(ratio));
  }
  if (p < 0 && q < 0) return base + 1440;
  if (q < 0) return 2880 - base;
  if (p < 0) return 1440 - base;
  return base;
}

int32_t round_nearest(double v) { return int32_t(std::nearbyint(v)); }

}  // namespace

void rotate_step(int32_t& u, int32_t& w, int32_t angle) {
  // The shift turns 1/512 degree into 1/8 degree, so i is at most 2879 and the cosine index i +
  // 720 stays within the 3600 entries.
  const int i = normalise(angle) >> 6;
  if (i == 0) return;
  const int32_t* sines = sinusbig_table();
  const int64_t s = sines[i], c = sines[i + 720];
  // Both results need the old pair, so it is copied before u is overwritten.
  const int64_t u0 = u, w0 = w;
  u = int32_t(((c * u0) >> 15) - ((s * w0) >> 15));
  w = int32_t(((s * u0) >> 15) + ((c * w0) >> 15));
}

Vec3i local_to_world(Vec3i v, int32_t rx, int32_t ry, int32_t rz) {
  rotate_x(v, normalise(rx));
  rotate_z(v, normalise(rz));
  rotate_y(v, normalise(ry));
  return v;
}

Vec3i world_to_local(Vec3i v, int32_t rx, int32_t ry, int32_t rz) {
  rotate_y(v, normalise(wrap_neg(ry)));
  rotate_z(v, normalise(wrap_neg(rz)));
  rotate_x(v, normalise(wrap_neg(rx)));
  return v;
}

int32_t quadrant_angle(int32_t p, int64_t q) { return (eighths(p, q) - 720) * 64; }
int32_t vector_angle(int32_t p, int64_t q) { return eighths(p, q) * 64; }

int32_t heading_toward(const Vec3i& a, const Vec3i& b) {
  // Doubling z while x is shifted right by 9 makes q/p the tangent times 1024. With both
  // differences 51200, p = 100 and q = 102400, the ratio is 1024, the base 360 and the heading
  // -23040, or -45 degrees.
  return quadrant_angle(coarse(wrap_sub(b.x, a.x)), int64_t(wrap_sub(b.z, a.z)) * 2);
}

int32_t pitch_toward(const Vec3i& a, const Vec3i& b) {
  const int32_t d = horizontal_distance(a.x, a.z, b.x, b.z);
  if (d == 0) return a.y >= b.y ? kQuarterTurn : -kQuarterTurn;
  const int32_t dy = coarse(wrap_sub(b.y, a.y));
  if (dy == 0) return 0;
  int64_t ratio = (dy < 0 ? -int64_t(dy) : int64_t(dy)) * 1024 / d;
  if (ratio > INT32_MAX) ratio = INT32_MAX;  // beyond the table's last entry either way
  const int32_t angle = atan_index(int32_t(ratio)) * 64;
  return dy > 0 ? -angle : angle;
}

int32_t length2(int32_t a, int32_t b) {
  const double x = a, y = b;
  return round_nearest(std::sqrt(x * x + y * y));
}

int32_t length3(int32_t a, int32_t b, int32_t c) {
  const double x = a, y = b, z = c;
  return round_nearest(std::sqrt(x * x + y * y + z * z));
}

int32_t horizontal_distance(int32_t x1, int32_t z1, int32_t x2, int32_t z2) {
  return length2(coarse(wrap_sub(x2, x1)), coarse(wrap_sub(z2, z1)));
}

const uint8_t* sqrt_table() { return kSqrtTable.data(); }

uint32_t table_sqrt(uint32_t n) {
  if (n == 0) return 0;
  int k = 0;
  // Each factor of 4 in n is a factor of 2 in the root, counted in k. For n = 10000 the loops
  // reach 156 with k = 3; entry 200 shifted right by 1 gives 100.
  while (n < 64) {
    n <<= 2;
    --k;
  }
  while (n > 255) {
    n >>= 2;
    ++k;
  }
  const uint32_t entry = kSqrtTable[n];
  const int shift = k - 4;
  return shift >= 0 ? entry << shift : entry >> -shift;
}


}  // namespace core
