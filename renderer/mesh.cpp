// Mesh building: faces, vertices, normals, bounding boxes, merging, and texture wraps.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "renderer/renderer.h"

namespace renderer {

// Builds and edits meshes held as index tables: a face is a run of consecutive corners, and each
// corner points at a position, optionally at a normal, and carries its own texture coordinates.
// Textures, materials and chrome wraps are 16-bit indexes into per-mesh lists, with -1 for none.
// Adding faces, meshes or frames appends to these tables, so the indexes held by earlier faces
// stay valid. Normal generation rewrites the normal table from face geometry. Wraps turn positions
// into texture coordinates, or just record themselves for chrome, whose coordinates come from
// normals at draw time.
void Face::set_texture_coordinates(int corner, float tu, float tv) {
  if (corner < 0 || corner >= static_cast<int>(vertices.size())) return;
  u[corner] = tu, v[corner] = tv;
}

MeshPtr Mesh::create() { return std::make_shared<Mesh>(); }

// Both counts are additional to what the mesh holds. Corners grow with vertices because add_face()
// appends one of each per polygon corner.
void Mesh::reserve(int vertices, int faces) {
  if (vertices > 0) positions_.reserve(positions_.size() + vertices), corners_.reserve(corners_.size() + vertices);
  if (faces > 0) faces_.reserve(faces_.size() + faces);
}

// Finds the texture by pointer or appends it, so faces sharing a texture share one entry. A null
// texture, or a new one when the list has reached the 16-bit limit, gives -1 and the face is
// untextured.
int16_t Mesh::texture_index(TexturePtr t) {
  if (!t) return -1;
  for (size_t i = 0; i < textures_.size(); ++i)
    if (textures_[i] == t) return static_cast<int16_t>(i);
  if (textures_.size() >= 32767) return -1;
  textures_.push_back(std::move(t));
  return static_cast<int16_t>(textures_.size() - 1);
}

// Same scheme as texture_index(): one entry per distinct pointer, -1 for null or a full list.
int16_t Mesh::material_index(MaterialPtr m) {
  if (!m) return -1;
  for (size_t i = 0; i < materials_.size(); ++i)
    if (materials_[i] == m) return static_cast<int16_t>(i);
  if (materials_.size() >= 32767) return -1;
  materials_.push_back(std::move(m));
  return static_cast<int16_t>(materials_.size() - 1);
}

// Gives the face its own copies of its vertices, even where neighbours touch; generate_normals()
// can still smooth across them because it compares positions, not indexes. The corner count has to
// fit the 16-bit field, otherwise -1 is returned and nothing is added.
int Mesh::add_face(const Face& face) {
  int n = static_cast<int>(face.vertices.size());
  if (n < 3 || n > 65535) return -1;
  FaceRec f;
  f.first = static_cast<uint32_t>(corners_.size());
  f.count = static_cast<uint16_t>(n);
  f.color = face.color;
  f.texture = texture_index(face.texture);
  f.material = material_index(face.material);
  f.wrap_u = face.wrap_u, f.wrap_v = face.wrap_v;
  for (int i = 0; i < n; ++i) {
    // The corner takes the index its position is about to get, so it must be pushed before the
    // position.
    corners_.push_back({static_cast<uint32_t>(positions_.size()), kNoNormal, face.u[i], face.v[i]});
    positions_.push_back(face.vertices[i]);
  }
  faces_.push_back(f);
  apply_topology(static_cast<int>(faces_.size()) - 1);
  return static_cast<int>(faces_.size()) - 1;
}

// Shares existing vertices instead of copying them. All indexes are checked before anything is
// appended, so a rejected face leaves the mesh unchanged.
int Mesh::add_face_indexed(const int* indexes, int count, Color color) {
  if (count < 3 || count > 65535) return -1;
  for (int i = 0; i < count; ++i)
    if (indexes[i] < 0 || indexes[i] >= vertex_count()) return -1;
  FaceRec f;
  f.first = static_cast<uint32_t>(corners_.size());
  f.count = static_cast<uint16_t>(count);
  f.color = color;
  for (int i = 0; i < count; ++i) corners_.push_back({static_cast<uint32_t>(indexes[i]), kNoNormal, 0, 0});
  faces_.push_back(f);
  return static_cast<int>(faces_.size()) - 1;
}

// Moves corners by whole turns so that each lies within half a turn of corner 0 along a wrapped
// axis. With u of 0.9 and 0.1 the difference is -0.8, which rounds to -1, and the second corner
// becomes 1.1: the face spans 0.2 across the seam instead of 0.8 backwards.
void Mesh::apply_topology(int face) {
  FaceRec& f = faces_[face];
  if (!f.wrap_u && !f.wrap_v) return;
  Corner* c = &corners_[f.first];
  for (int i = 1; i < f.count; ++i) {
    if (f.wrap_u) c[i].u -= std::round(c[i].u - c[0].u);
    if (f.wrap_v) c[i].v -= std::round(c[i].v - c[0].v);
  }
}

void Mesh::add_mesh(const Mesh& o, const Matrix& m) {
  // Sizes before the append are the offsets for the copied indexes, so they must be read before
  // any table grows.
  uint32_t vbase = static_cast<uint32_t>(positions_.size());
  uint32_t nbase = static_cast<uint32_t>(normals_.size());
  uint32_t cbase = static_cast<uint32_t>(corners_.size());
  Matrix nm = normal_matrix(m);
  for (Vec3 p : o.positions_) positions_.push_back(m.apply(p));
  for (Vec3 n : o.normals_) normals_.push_back(normalize(nm.rotate(n)));
  for (Corner c : o.corners_) {
    c.vertex += vbase;
    if (c.normal != kNoNormal) c.normal += nbase;
    corners_.push_back(c);
  }
  // Texture and material indexes are looked up again because the two meshes number their lists
  // independently; chrome entries are simply copied over.
  for (FaceRec f : o.faces_) {
    f.first += cbase;
    f.texture = f.texture >= 0 ? texture_index(o.textures_[f.texture]) : -1;
    f.material = f.material >= 0 ? material_index(o.materials_[f.material]) : -1;
    if (f.chrome >= 0) {
      chrome_.push_back(o.chrome_[f.chrome]);
      f.chrome = static_cast<int16_t>(chrome_.size() - 1);
    }
    faces_.push_back(f);
  }
  if (o.perspective_) perspective_ = true;
}

// Depth-first walk that accumulates the child transforms; the depth limit bounds the recursion.
static void add_frame_rec(Mesh& mesh, const Frame& frame, const Matrix& m, int depth) {
  if (depth > 256) return;
  for (const MeshPtr& v : frame.meshes()) mesh.add_mesh(*v, m);
  for (const FramePtr& c : frame.children()) add_frame_rec(mesh, *c, m * c->local(), depth + 1);
}

void Mesh::add_frame(const Frame& frame) {
  // The merged mesh takes the quality of the first visual.
  if (faces_.empty() && !frame.meshes().empty()) quality_ = frame.meshes()[0]->quality_;
  // Starts from the identity, so the frame's own local transform is not applied: the result is in
  // that frame's coordinates.
  add_frame_rec(*this, frame, Matrix{}, 0);
}

int Mesh::add_vertex(Vec3 p) {
  positions_.push_back(p);
  return static_cast<int>(positions_.size()) - 1;
}

void Mesh::set_vertex(int i, Vec3 p) {
  if (i >= 0 && i < vertex_count()) positions_[i] = p;
}

// Sums the cross products of the triangle fan around corner 0. Each is proportional to its
// triangle's area, so large parts dominate and a slightly bent polygon gets an average direction.
Vec3 Mesh::face_normal(int face) const {
  const FaceRec& f = faces_[face];
  const Corner* c = &corners_[f.first];
  Vec3 p0 = positions_[c[0].vertex], n;
  for (int i = 1; i + 1 < f.count; ++i)
    n += cross(positions_[c[i].vertex] - p0, positions_[c[i + 1].vertex] - p0);
  return normalize(n);
}

Vec3 Mesh::corner_normal(int face, int corner) const {
  const Corner& c = corners_[faces_[face].first + corner];
  return c.normal == kNoNormal ? face_normal(face) : normals_[c.normal];
}

// Appends a new normal rather than overwriting the old one, which other corners may refer to.
void Mesh::set_corner_normal(int face, int corner, Vec3 n) {
  Corner& c = corners_[faces_[face].first + corner];
  c.normal = static_cast<uint32_t>(normals_.size());
  normals_.push_back(normalize(n));
}

void Mesh::corner_texture_coordinates(int face, int corner, float& u, float& v) const {
  const Corner& c = corners_[faces_[face].first + corner];
  u = c.u, v = c.v;
}

void Mesh::set_face_texture(int face, TexturePtr t) { faces_[face].texture = texture_index(std::move(t)); }
Texture* Mesh::face_texture(int face) const {
  int i = faces_[face].texture;
  return i >= 0 ? textures_[i].get() : nullptr;
}
void Mesh::set_face_material(int face, MaterialPtr m) { faces_[face].material = material_index(std::move(m)); }
// With wrapping on, the stored value may end up whole turns away from the one passed in, and
// changing corner 0 can shift all the others.
void Mesh::set_face_texture_coordinates(int face, int corner, float u, float v) {
  FaceRec& f = faces_[face];
  if (corner < 0 || corner >= f.count) return;
  corners_[f.first + corner].u = u;
  corners_[f.first + corner].v = v;
  apply_topology(face);
}
void Mesh::set_face_texture_topology(int face, bool wu, bool wv) {
  faces_[face].wrap_u = wu, faces_[face].wrap_v = wv;
  apply_topology(face);
}

void Mesh::set_color(Color c) {
  for (FaceRec& f : faces_) f.color = c;
}
// One lookup serves all faces; a null texture clears them to -1.
void Mesh::set_texture(TexturePtr t) {
  int16_t i = texture_index(std::move(t));
  for (FaceRec& f : faces_) f.texture = i;
}
void Mesh::set_material(MaterialPtr m) {
  int16_t i = material_index(std::move(m));
  for (FaceRec& f : faces_) f.material = i;
}

void Mesh::scale(float sx, float sy, float sz) {
  for (Vec3& p : positions_) p = {p.x * sx, p.y * sy, p.z * sz};
  // Normals transform by the inverse scale.
  auto inv = [](float s) { return s != 0 ? 1.0f / s : 0.0f; };
  // A zero factor has no inverse, so that component becomes 0. Example: (0.707, 0.707, 0) with sx
  // = 2 gives (0.354, 0.707, 0), normalized to about (0.447, 0.894, 0).
  for (Vec3& n : normals_) n = normalize(Vec3{n.x * inv(sx), n.y * inv(sy), n.z * inv(sz)});
}

// Covers every stored position, including those no face uses. An empty mesh gives a default box.
Box Mesh::box() const {
  if (positions_.empty()) return {};
  Box b{positions_[0], positions_[0]};
  for (Vec3 p : positions_) {
    b.min = {std::min(b.min.x, p.x), std::min(b.min.y, p.y), std::min(b.min.z, p.z)};
    b.max = {std::max(b.max.x, p.x), std::max(b.max.y, p.y), std::max(b.max.z, p.z)};
  }
  return b;
}

// Replaces all normals. Each corner averages the normals of the faces meeting at its position
// whose direction is within the crease angle of its own face, so two corners at one point can
// differ across a hard edge.
void Mesh::generate_normals(float crease_angle) {
  size_t nf = faces_.size();
  std::vector<Vec3> fn(nf);
  for (size_t f = 0; f < nf; ++f) fn[f] = face_normal(static_cast<int>(f));
  // Corners grouped by position.
  std::vector<uint32_t> order(corners_.size());
  std::vector<uint32_t> face_of(corners_.size());
  for (size_t f = 0; f < nf; ++f)
    for (int i = 0; i < faces_[f].count; ++i) face_of[faces_[f].first + i] = static_cast<uint32_t>(f);
  for (size_t i = 0; i < order.size(); ++i) order[i] = static_cast<uint32_t>(i);
  auto key = [&](uint32_t c) { return positions_[corners_[c].vertex]; };
  // Any strict order on the coordinates will do: it only has to bring equal positions next to each
  // other for the grouping below.
  std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
    Vec3 p = key(a), q = key(b);
    if (p.x != q.x) return p.x < q.x;
    if (p.y != q.y) return p.y < q.y;
    return p.z < q.z;
  });
  normals_.assign(corners_.size(), Vec3{});
  // The angle is clamped to 0..pi, where the cosine only falls. The small slack lets coplanar
  // faces pass at angle 0 despite rounding. At 60 degrees the limit is about 0.5: a 45 degree fold
  // (0.707) is smoothed, a right angle (0) stays hard.
  float limit = std::cos(std::clamp(crease_angle, 0.0f, 3.14159265f)) - 1e-5f;
  for (size_t g = 0; g < order.size();) {
    size_t e = g + 1;
    while (e < order.size() && key(order[e]) == key(order[g])) ++e;
    // The pairwise comparison is quadratic in the group size, so the cap bounds it at 512 x 512
    // tests per point.
    bool smooth = e - g <= 512;  // huge fans keep face normals
    for (size_t i = g; i < e; ++i) {
      Vec3 own = fn[face_of[order[i]]], n;
      if (smooth) {
        for (size_t j = g; j < e; ++j) {
          Vec3 other = fn[face_of[order[j]]];
          if (dot(own, other) >= limit) n += other;
        }
      }
      n = normalize(n);
      // Opposite or degenerate normals can cancel to zero; the corner then keeps its face normal.
      normals_[order[i]] = (n == Vec3{}) ? own : n;
    }
    g = e;
  }
  // Normals were written at their corner's index, so the mapping is one to one.
  for (size_t i = 0; i < corners_.size(); ++i) corners_[i].normal = static_cast<uint32_t>(i);
}

// ---------------------------------------------------------------------------------------------
// Wraps

struct WrapAxes {
  Vec3 x, y, z;
};

// Builds perpendicular axes: z along the wrap direction, y the part of up at right angles to it, x
// from their cross product.
static WrapAxes wrap_axes(const Wrap& w) {
  WrapAxes a;
  a.z = normalize(w.direction);
  if (a.z == Vec3{}) a.z = {0, 0, 1};
  a.y = normalize(w.up - a.z * dot(w.up, a.z));
  // Up is zero or parallel to z: project the world y axis instead, or x when z is already close to
  // y.
  if (a.y == Vec3{}) a.y = normalize(std::fabs(a.z.y) < 0.9f ? Vec3{0, 1, 0} - a.z * a.z.y : Vec3{1, 0, 0} - a.z * a.z.x);
  a.x = cross(a.y, a.z);
  return a;
}

// Raw (a, b) before scale and origin.
static void wrap_raw(const Wrap& w, const WrapAxes& ax, Vec3 p, float& a, float& b) {
  Vec3 q = p - w.origin;
  float qx = dot(q, ax.x), qy = dot(q, ax.y), qz = dot(q, ax.z);
  switch (w.type) {
    case WrapType::flat:
      a = qx, b = qy;
      return;
    case WrapType::cylinder:
    case WrapType::sphere: {
      // Angle around z in turns, measured from y towards x. It is undefined on the axis itself,
      // where 0 is used.
      a = (qx == 0 && qy == 0) ? 0.0f : std::atan2(qx, qy) / (2 * std::numbers::pi_v<float>);
      // Brings the range to 0..1: qx = -1, qy = 0 gives -0.25, so 0.75.
      if (a < 0) a += 1;
      if (w.type == WrapType::cylinder) {
        b = qz;
      } else {
        float l = std::sqrt(qx * qx + qy * qy + qz * qz);
        // Polar angle, 0 at +z and 1 at -z. The clamp keeps a rounding excess over 1 from turning
        // acos into NaN.
        b = l > 0 ? std::acos(std::clamp(qz / l, -1.0f, 1.0f)) / std::numbers::pi_v<float> : 0.0f;
      }
      return;
    }
    case WrapType::chrome:
      a = 0.5f, b = 0.5f;
      return;
  }
}

void Wrap::map(Vec3 p, float& u, float& v) const {
  float a, b;
  wrap_raw(*this, wrap_axes(*this), p, a, b);
  u = a * u_scale - u_origin;
  v = b * v_scale - v_origin;
}

void Wrap::apply(Mesh& mesh, int face) const {
  if (face < 0 || face >= mesh.face_count()) return;
  Mesh::FaceRec& f = mesh.faces_[face];
  // Chrome leaves the stored coordinates alone and keeps a copy of the wrap for the face; the
  // renderer derives coordinates from the normals. A full list leaves the face as it was.
  if (type == WrapType::chrome) {
    if (mesh.chrome_.size() >= 32767) return;
    mesh.chrome_.push_back(*this);
    f.chrome = static_cast<int16_t>(mesh.chrome_.size() - 1);
    return;
  }
  // Drops an earlier chrome wrap, which would otherwise override the coordinates written below.
  f.chrome = -1;
  WrapAxes ax = wrap_axes(*this);
  float a0 = 0;
  for (int i = 0; i < f.count; ++i) {
    Mesh::Corner& c = mesh.corners_[f.first + i];
    float a, b;
    wrap_raw(*this, ax, mesh.positions_[c.vertex], a, b);
    // The angle jumps from 1 to 0 at the seam. A first corner at 0.95 and a next one at 0.05
    // differ by -0.9, so the latter becomes 1.05. Flat coordinates are not periodic and stay as
    // they are.
    if (type != WrapType::flat) {
      if (i == 0) a0 = a;
      else a -= std::round(a - a0);  // stay within half a turn of the first corner
    }
    c.u = a * u_scale - u_origin;
    c.v = b * v_scale - v_origin;
  }
}

void Wrap::apply(Mesh& mesh) const {
  if (type == WrapType::chrome) {
    mesh.chrome_.push_back(*this);
    int16_t i = static_cast<int16_t>(mesh.chrome_.size() - 1);
    for (auto& f : mesh.faces_) f.chrome = i;
    return;
  }
  for (int f = 0; f < mesh.face_count(); ++f) apply(mesh, f);
}

}  // namespace renderer
