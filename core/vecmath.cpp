// Matrix and quaternion operations of the renderer.
#include "core/vecmath.h"

namespace core {

// Blends quaternions, converts them to and from rotation matrices, and inverts affine matrices.
// Matrices are stored by column, so inverse and normal_matrix have to spread each row over the
// three columns. Quaternions are normalized on the way in or out, so slight drift in their length
// does not scale the result.
Quat quat_slerp(Quat a, Quat b, float t) {
  float d = a.s * b.s + dot(a.v, b.v);
  // q and -q are the same rotation; flipping b selects the shorter arc.
  if (d < 0) d = -d, b = {-b.s, -b.v};
  float ka, kb;
  // For nearly equal inputs sn would be close to zero, so the weights become linear.
  if (d > 0.9995f) {
    ka = 1 - t, kb = t;
  } else {
    float angle = std::acos(d);
    float sn = std::sin(angle);
    ka = std::sin((1 - t) * angle) / sn;
    kb = std::sin(t * angle) / sn;
  }
  return quat_normalize({a.s * ka + b.s * kb, a.v * ka + b.v * kb});
}

Matrix inverse(const Matrix& m) {
  // Rows of the inverse are the cross products of the columns over the determinant.
  Vec3 r0 = cross(m.c[1], m.c[2]), r1 = cross(m.c[2], m.c[0]), r2 = cross(m.c[0], m.c[1]);
  float det = dot(m.c[0], r0);
  // A singular matrix gives an all-zero inverse instead of infinities.
  float k = std::fabs(det) > 1e-30f ? 1.0f / det : 0.0f;
  r0 *= k, r1 *= k, r2 *= k;
  Matrix inv;
  inv.c[0] = {r0.x, r1.x, r2.x};
  inv.c[1] = {r0.y, r1.y, r2.y};
  inv.c[2] = {r0.z, r1.z, r2.z};
  // Needs the finished columns above: p = inv * (p' - t), so the new translation is -inv * t.
  inv.t = -inv.rotate(m.t);
  return inv;
}

Matrix normal_matrix(const Matrix& m) {
  Matrix inv = inverse(m);
  Matrix r;
  r.c[0] = {inv.c[0].x, inv.c[1].x, inv.c[2].x};
  r.c[1] = {inv.c[0].y, inv.c[1].y, inv.c[2].y};
  r.c[2] = {inv.c[0].z, inv.c[1].z, inv.c[2].z};
  r.t = {};
  return r;
}

Matrix matrix_from_quat(Quat q) {
  q = quat_normalize(q);
  float w = q.s, x = q.v.x, y = q.v.y, z = q.v.z;
  Matrix m;
  m.c[0] = {1 - 2 * (y * y + z * z), 2 * (x * y + w * z), 2 * (x * z - w * y)};
  m.c[1] = {2 * (x * y - w * z), 1 - 2 * (x * x + z * z), 2 * (y * z + w * x)};
  m.c[2] = {2 * (x * z + w * y), 2 * (y * z - w * x), 1 - 2 * (x * x + y * y)};
  return m;
}

Quat quat_from_matrix(const Matrix& m) {
  // Element (row i, column j) is m.c[j][i].
  float m00 = m.c[0].x, m11 = m.c[1].y, m22 = m.c[2].z;
  float m01 = m.c[1].x, m10 = m.c[0].y, m02 = m.c[2].x, m20 = m.c[0].z, m12 = m.c[2].y,
        m21 = m.c[1].z;
  float tr = m00 + m11 + m22;
  Quat q;
  // Each branch picks a component far enough from zero to divide by; s is four times it. The
  // identity has tr = 3, so s = 4 and the scalar part is 1.
  if (tr > 0) {
    float s = std::sqrt(tr + 1) * 2;
    q = {0.25f * s, {(m21 - m12) / s, (m02 - m20) / s, (m10 - m01) / s}};
  } else if (m00 > m11 && m00 > m22) {
    float s = std::sqrt(1 + m00 - m11 - m22) * 2;
    q = {(m21 - m12) / s, {0.25f * s, (m01 + m10) / s, (m02 + m20) / s}};
  } else if (m11 > m22) {
    float s = std::sqrt(1 + m11 - m00 - m22) * 2;
    q = {(m02 - m20) / s, {(m01 + m10) / s, 0.25f * s, (m12 + m21) / s}};
  } else {
    float s = std::sqrt(1 + m22 - m00 - m11) * 2;
    q = {(m10 - m01) / s, {(m02 + m20) / s, (m12 + m21) / s, 0.25f * s}};
  }
  return quat_normalize(q);
}

}  // namespace core
