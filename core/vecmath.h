// Vector, quaternion and affine-matrix helpers of the software renderer.
// Coordinates are left-handed: x right, y up, z forward (away from a camera).
#pragma once
#include <cmath>

namespace core {

struct Vec3 {
  float x = 0, y = 0, z = 0;
  constexpr Vec3() = default;
  constexpr Vec3(float ax, float ay, float az) : x(ax), y(ay), z(az) {}
  Vec3 operator+(Vec3 b) const { return {x + b.x, y + b.y, z + b.z}; }
  Vec3 operator-(Vec3 b) const { return {x - b.x, y - b.y, z - b.z}; }
  Vec3 operator-() const { return {-x, -y, -z}; }
  Vec3 operator*(float s) const { return {x * s, y * s, z * s}; }
  Vec3& operator+=(Vec3 b) { x += b.x; y += b.y; z += b.z; return *this; }
  Vec3& operator-=(Vec3 b) { x -= b.x; y -= b.y; z -= b.z; return *this; }
  Vec3& operator*=(float s) { x *= s; y *= s; z *= s; return *this; }
  bool operator==(const Vec3&) const = default;
};

inline float dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Vec3 cross(Vec3 a, Vec3 b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline float length(Vec3 a) { return std::sqrt(dot(a, a)); }
inline Vec3 mul(Vec3 a, Vec3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
// Unit vector along a; the zero vector stays zero.
inline Vec3 normalize(Vec3 a) {
  float l = length(a);
  return l > 1e-30f ? a * (1.0f / l) : Vec3{};
}

// Rotation quaternion: s is the scalar part, v the vector part.
struct Quat {
  float s = 1;
  Vec3 v;
};

// Rotation by theta radians about axis (which need not be unit length).
inline Quat quat_from_rotation(Vec3 axis, float theta) {
  Vec3 n = normalize(axis);
  return {std::cos(theta * 0.5f), n * std::sin(theta * 0.5f)};
}
// Hamilton product a·b: rotating by the result is rotating by b, then by a.
inline Quat quat_multiply(Quat a, Quat b) {
  return {a.s * b.s - dot(a.v, b.v), b.v * a.s + a.v * b.s + cross(a.v, b.v)};
}
inline Quat quat_normalize(Quat q) {
  float l = std::sqrt(q.s * q.s + dot(q.v, q.v));
  if (l < 1e-30f) return {};
  return {q.s / l, q.v * (1.0f / l)};
}
// Spherical interpolation along the shorter arc.
Quat quat_slerp(Quat a, Quat b, float t);

// Affine transform p' = m * p + t with a general 3x3 part (columns are the images of the axes).
struct Matrix {
  Vec3 c[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};  // columns: x, y, z axes
  Vec3 t;                                          // translation

  Vec3 apply(Vec3 p) const { return c[0] * p.x + c[1] * p.y + c[2] * p.z + t; }
  Vec3 rotate(Vec3 d) const { return c[0] * d.x + c[1] * d.y + c[2] * d.z; }
};

// a ∘ b: apply b first, then a.
inline Matrix operator*(const Matrix& a, const Matrix& b) {
  Matrix r;
  for (int i = 0; i < 3; ++i) r.c[i] = a.rotate(b.c[i]);
  r.t = a.apply(b.t);
  return r;
}
Matrix inverse(const Matrix& m);
// Transpose of the inverse of the 3x3 part (transforms normals); translation zero.
Matrix normal_matrix(const Matrix& m);
Matrix matrix_from_quat(Quat q);
Quat quat_from_matrix(const Matrix& m);  // m's 3x3 part must be a rotation

}  // namespace core
