// Frames (placement in the hierarchy, relative positions and orientations) and key-frame
// animations.
#include <algorithm>
#include <cmath>

#include "renderer/renderer.h"

namespace renderer {

// Places objects in a tree of frames and moves them by key-frame animation. A parent owns its
// children through shared pointers while a child points back with a bare one, so adding, deleting
// and destroying must keep both sides in step. Each frame stores rotation, scale and position
// relative to its parent, and world() multiplies these up to the root. Calls that take a reference
// frame convert through world space, with a null reference meaning the parent's space. An
// Animation keeps its keys sorted by time, and set_time writes the interpolated values straight
// into its frame.
FramePtr Frame::create(Frame* parent) {
  auto f = std::make_shared<Frame>();
  if (parent) parent->add_child(f);
  return f;
}

Frame::~Frame() {
  // Children held elsewhere outlive this frame and become roots; without this they would point at
  // freed memory.
  for (FramePtr& c : children_) c->parent_ = nullptr;
}

Frame* Frame::scene() {
  Frame* f = this;
  while (f->parent_) f = f->parent_;
  return f;
}

void Frame::add_child(FramePtr child) {
  if (!child || child.get() == this) return;
  // world() and scene() climb until there is no parent, so a cycle would keep them running
  // forever.
  for (Frame* p = parent_; p; p = p->parent_)
    if (p == child.get()) return;  // would make a cycle
  if (child->parent_ == this) return;
  // Must come before the new parent is set, since delete_child clears parent_. The by-value
  // argument keeps the child alive meanwhile.
  if (child->parent_) child->parent_->delete_child(child.get());
  child->parent_ = this;
  children_.push_back(std::move(child));
}

void Frame::delete_child(Frame* child) {
  for (auto it = children_.begin(); it != children_.end(); ++it)
    if (it->get() == child) {
      FramePtr keep = *it;  // the caller may hold the last other reference
      child->parent_ = nullptr;
      children_.erase(it);
      // The erase has invalidated the iterator, so the loop cannot go on; add_child lets a child
      // appear only once.
      return;
    }
}

void Frame::add_visual(MeshPtr m) {
  if (m) meshes_.push_back(std::move(m));
}
void Frame::add_visual(TexturePtr t) {
  if (t) decals_.push_back(std::move(t));
}
void Frame::delete_visual(const Mesh* m) {
  // The same mesh may have been added more than once; all its entries go.
  std::erase_if(meshes_, [m](const MeshPtr& p) { return p.get() == m; });
}
void Frame::delete_visual(const Texture* t) {
  std::erase_if(decals_, [t](const TexturePtr& p) { return p.get() == t; });
}
void Frame::add_light(LightPtr l) {
  if (l) lights_.push_back(std::move(l));
}
void Frame::delete_light(const Light* l) {
  std::erase_if(lights_, [l](const LightPtr& p) { return p.get() == l; });
}

// Scaling whole columns applies the scale along the frame's own axes, before the rotation.
Matrix Frame::local() const {
  Matrix m;
  m.c[0] = rotation_.c[0] * scale_.x;
  m.c[1] = rotation_.c[1] * scale_.y;
  m.c[2] = rotation_.c[2] * scale_.z;
  m.t = position_;
  return m;
}

// Splits a matrix into rotation, per-axis scale and position (Gram-Schmidt on the columns).
void Frame::set_local(const Matrix& m) {
  position_ = m.t;
  Vec3 x = m.c[0], y = m.c[1], z = m.c[2];
  float sx = length(x);
  x = sx > 0 ? x * (1 / sx) : Vec3{1, 0, 0};
  // Removing the part of y along x discards any shear, so local() gives back the same matrix only
  // when the columns were perpendicular.
  y = y - x * dot(x, y);
  float sy = length(y);
  y = sy > 0 ? y * (1 / sy) : normalize(cross(Vec3{0, 0, 1}, x));
  Vec3 zz = cross(x, y);
  // The rotation built here is right-handed, so mirroring ends up as a negative z scale: columns
  // x, y, -z give the scale 1, 1, -1.
  float sz = dot(z, zz);
  rotation_.c[0] = x, rotation_.c[1] = y, rotation_.c[2] = zz;
  scale_ = {sx, sy, sz};
}

Matrix Frame::world() const {
  Matrix m = local();
  // The parent's matrix goes on the left, so points pass through the innermost frame first.
  // Nothing is cached: each call costs one product per ancestor.
  for (const Frame* p = parent_; p; p = p->parent_) m = p->local() * m;
  return m;
}

Matrix Frame::ref_to_parent(const Frame* ref) const {
  // Positions and directions are stored in the parent's space, so for a null reference or the
  // parent itself the identity is enough.
  if (!ref || ref == parent_) return {};
  Matrix r = ref->world();
  return parent_ ? inverse(parent_->world()) * r : r;
}

Vec3 Frame::position(const Frame* ref) const {
  if (!ref || ref == parent_) return position_;
  Vec3 w = parent_ ? parent_->world().apply(position_) : position_;
  return inverse(ref->world()).apply(w);
}

void Frame::set_position(const Frame* ref, Vec3 p) { position_ = ref_to_parent(ref).apply(p); }

static Matrix basis(Vec3 dir, Vec3 up) {
  Vec3 z = normalize(dir);
  if (z == Vec3{}) z = {0, 0, 1};
  // dir is kept exactly and up only as far as it is perpendicular to it. If the two are parallel,
  // the next line picks a substitute axis: dir (0,0,1) with up (0,0,5) gives y = (0,1,0). The 0.9
  // test avoids an axis that nearly coincides with dir.
  Vec3 y = normalize(up - z * dot(up, z));
  if (y == Vec3{}) y = normalize(std::fabs(z.y) < 0.9f ? Vec3{0, 1, 0} - z * z.y : Vec3{1, 0, 0} - z * z.x);
  Matrix m;
  m.c[0] = cross(y, z), m.c[1] = y, m.c[2] = z;
  return m;
}

void Frame::set_orientation(const Frame* ref, Vec3 dir, Vec3 up) {
  Matrix m = ref_to_parent(ref);
  rotation_ = basis(m.rotate(dir), m.rotate(up));
  // Any earlier scale is lost here, so set_scale has to follow this call. set_quaternion leaves
  // the scale alone.
  scale_ = {1, 1, 1};
}

void Frame::orientation(const Frame* ref, Vec3& dir, Vec3& up) const {
  Matrix r = rotation_;
  if (ref && ref != parent_) {
    Matrix to_parent = ref_to_parent(ref);
    r = inverse(to_parent) * r;
  }
  dir = normalize(r.c[2]);
  up = normalize(r.c[1]);
}

void Frame::set_quaternion(const Frame* ref, Quat q) {
  Matrix r = matrix_from_quat(q);
  if (ref && ref != parent_) {
    Matrix m = ref_to_parent(ref);
    // Turning the two axes and rebuilding the basis keeps the scale of the reference frame out of
    // rotation_.
    r = basis(m.rotate(r.c[2]), m.rotate(r.c[1]));
  }
  r.t = {};
  rotation_ = r;
}

Quat Frame::quaternion(const Frame* ref) const {
  Vec3 dir, up;
  orientation(ref, dir, up);
  return quat_from_matrix(basis(dir, up));
}

void Frame::set_scale(Vec3 s) { scale_ = s; }

void Frame::set_scene_fog_params(float start, float end, float density) {
  // Fog is stored at the root, so a call on any frame of the tree sets it for the whole scene.
  Frame* r = scene();
  r->fog_start_ = start;
  r->fog_end_ = end;
}

// ---------------------------------------------------------------------------------------------
// Animations

AnimationPtr Animation::create() { return std::make_shared<Animation>(); }

template <class K, class T>
static void insert_key(std::vector<K>& keys, float time, T value) {
  // A key goes behind those of equal time, so two keys at one time keep the order in which they
  // were added and form a jump.
  auto it = std::upper_bound(keys.begin(), keys.end(), time,
                             [](float t, const K& k) { return t < k.time; });
  keys.insert(it, K{time, value});
}

void Animation::add_rotate_key(float time, Quat q) { insert_key(rotations_, time, quat_normalize(q)); }
void Animation::add_scale_key(float time, Vec3 s) { insert_key(scales_, time, s); }
void Animation::add_position_key(float time, Vec3 p) { insert_key(positions_, time, p); }

void Animation::delete_key(float time) {
  // Times are compared exactly, so the same float that was used to add the key is needed. The key
  // goes from all three lists.
  std::erase_if(rotations_, [time](const auto& k) { return k.time == time; });
  std::erase_if(scales_, [time](const auto& k) { return k.time == time; });
  std::erase_if(positions_, [time](const auto& k) { return k.time == time; });
}

float Animation::wrap_time(float t, float t0, float t1) const {
  if (!(t1 > t0)) return t0;
  if (options_ & kClosed) {
    float period = t1 - t0;
    // fmod keeps the sign of its argument, hence the correction: over keys 0..10, time 23 becomes
    // 3 and -3 becomes 7. The end time itself wraps to the start.
    float r = std::fmod(t - t0, period);
    if (r < 0) r += period;
    return t0 + r;
  }
  return std::clamp(t, t0, t1);
}

// Segment k (keys k and k + 1) that holds time t, and the fraction within it.
template <class K>
static int find_segment(const std::vector<K>& keys, float t, float& s) {
  int n = static_cast<int>(keys.size());
  auto it = std::upper_bound(keys.begin(), keys.end(), t, [](float v, const K& k) { return v < k.time; });
  int k = static_cast<int>(it - keys.begin()) - 1;
  // Needs at least two keys. At the last key the clamp steps back one segment: with keys at 0, 10
  // and 20, time 20 gives k = 1 and s = 1.
  k = std::clamp(k, 0, n - 2);
  float dt = keys[k + 1].time - keys[k].time;
  // Two keys at the same time leave no length to divide by, so the later one is taken.
  s = dt > 0 ? std::clamp((t - keys[k].time) / dt, 0.0f, 1.0f) : 1.0f;
  return k;
}

bool Animation::position_at(float time, Vec3& out) const {
  int n = static_cast<int>(positions_.size());
  if (n == 0) return false;
  if (n == 1) return out = positions_[0].value, true;
  float t0 = positions_[0].time, t1 = positions_[n - 1].time;
  float t = wrap_time(time, t0, t1);
  float s;
  int k = find_segment(positions_, t, s);
  Vec3 p1 = positions_[k].value, p2 = positions_[k + 1].value;
  if (!(options_ & kSplinePosition)) return out = p1 + (p2 - p1) * s, true;
  bool closed = options_ & kClosed;
  float period = t1 - t0;
  // Neighbour key i (may lie outside 0..n−1): closed animations continue round the loop,
  // open ones repeat their end keys.
  auto key = [&](int i, float& kt) -> Vec3 {
    if (closed && n >= 3) {
      // The last key of a loop is taken as the same point as the first, so the neighbour across
      // the seam is one key further in. With keys at 0, 10, 20 and 30, index -1 is the key at 20
      // moved to -10, and index 4 the key at 10 moved to 40.
      if (i < 0) return kt = positions_[n - 2].time - period, positions_[n - 2].value;
      if (i >= n) return kt = positions_[1].time + period, positions_[1].value;
    }
    i = std::clamp(i, 0, n - 1);
    kt = positions_[i].time;
    return positions_[i].value;
  };
  auto tangent = [&](int i) {
    float ta, tb;
    Vec3 a = key(i - 1, ta), b = key(i + 1, tb);
    // The slope runs between the two neighbours of the key. At the end of an open path one
    // neighbour is the key itself, which leaves a one-sided slope.
    return tb > ta ? (b - a) * (1.0f / (tb - ta)) : Vec3{};
  };
  float dt = positions_[k + 1].time - positions_[k].time;
  // Slopes are per unit of time while s runs from 0 to 1, so they are multiplied by the segment's
  // length.
  Vec3 m1 = tangent(k) * dt, m2 = tangent(k + 1) * dt;
  float s2 = s * s, s3 = s2 * s;
  // Cubic Hermite blend: s = 0 gives exactly p1 and s = 1 exactly p2, so the path passes through
  // its keys.
  out = p1 * (2 * s3 - 3 * s2 + 1) + m1 * (s3 - 2 * s2 + s) + p2 * (-2 * s3 + 3 * s2) + m2 * (s3 - s2);
  return true;
}

bool Animation::rotation_at(float time, Quat& out) const {
  int n = static_cast<int>(rotations_.size());
  if (n == 0) return false;
  if (n == 1) return out = rotations_[0].value, true;
  float t = wrap_time(time, rotations_[0].time, rotations_[n - 1].time);
  float s;
  int k = find_segment(rotations_, t, s);
  out = quat_slerp(rotations_[k].value, rotations_[k + 1].value, s);
  return true;
}

bool Animation::scale_at(float time, Vec3& out) const {
  int n = static_cast<int>(scales_.size());
  if (n == 0) return false;
  if (n == 1) return out = scales_[0].value, true;
  float t = wrap_time(time, scales_[0].time, scales_[n - 1].time);
  float s;
  int k = find_segment(scales_, t, s);
  out = scales_[k].value + (scales_[k + 1].value - scales_[k].value) * s;
  return true;
}

void Animation::set_time(float time) {
  // The animation does not keep its frame alive; once the frame is gone the call does nothing.
  FramePtr f = frame_.lock();
  if (!f) return;
  if (options_ & kPosition) {
    Vec3 p;
    // A list without keys leaves the frame's present value, so an animation with only position
    // keys does not disturb rotation or scale.
    if (position_at(time, p)) f->position_ = p;
  }
  if (options_ & kScaleAndRotation) {
    Quat q;
    Vec3 s;
    if (rotation_at(time, q)) f->rotation_ = matrix_from_quat(q);
    if (scale_at(time, s)) f->scale_ = s;
  }
}

}  // namespace renderer
