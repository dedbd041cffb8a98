// The device (target surface, depth buffer, options), viewports (projection, clearing,
// rendering) and ray picking.
#include <algorithm>
#include <cmath>

#include "renderer/internal.h"

namespace renderer {

// Holds the drawing target with its depth buffer, maps camera space onto a rectangle of that
// target, and finds what lies under a pixel. A Device has either a 16-bit or a 32-bit surface and
// spreads row work over the renderer's threads. A Viewport derives its projection from front,
// back, field and rectangle, and clear, transform and pick all build on these. Picking turns a
// pixel into a ray from the camera, walks the frame tree with it and returns the hits sorted by
// distance.
Device::Device(const core::Surface& target) : renderer_(std::make_unique<Renderer>(*this)) {
  set_target(target);
  set_wide_spans(true);
}

// Asking for wide spans has no effect on a processor without AVX2.
void Device::set_wide_spans(bool on) { wide_ = on && __builtin_cpu_supports("avx2"); }

Device::~Device() = default;

void Device::set_target(const core::Surface& target) {
  target_ = target;
  // Only one of the two surfaces is live at a time; deep_ tells users such as Viewport::clear
  // which one to take.
  target32_ = {};
  deep_ = false;
  size_depth(target.width, target.height);
}

void Device::set_target(const core::Surface32& target) {
  target32_ = target;
  target_ = core::Surface{nullptr, 0, 0, 0};
  deep_ = true;
  size_depth(target.width, target.height);
}

void Device::size_depth(int width, int height) {
  size_t n = static_cast<size_t>(std::max(width, 0)) * std::max(height, 0);
  // The buffer is zeroed only when the pixel count changes. Going from 640x480 to 480x640 keeps
  // the old depths until a clear with kClearDepth.
  if (depth_.size() != n) depth_.assign(n, 0.0f);
}

void Device::for_rows_raw(int y0, int y1, int64_t pixels, void (*fn)(const void*, int, int), const void* ctx) {
  if (y0 >= y1) return;
  // Plain per-pixel work: a thread is worth waking for every 256 K pixels.
  const int t = std::min(renderer_->threads_for(pixels, 262144), y1 - y0);
  if (t <= 1) return fn(ctx, y0, y1);
  // Each share starts where the previous one ends, so no row is missed or done twice: 10 rows from
  // 0 on 3 threads give 0..3, 3..6 and 6..10, ends excluded. Capping t at the row count keeps
  // shares from being empty.
  renderer_->run_job(t, [&](int w) { fn(ctx, y0 + (y1 - y0) * w / t, y0 + (y1 - y0) * (w + 1) / t); });
}

void Device::set_threads(int n) {
  threads_ = std::clamp(n, 1, 64);
  renderer_->set_threads(threads_);
}

RenderStats Device::update() { return renderer_->take_stats(); }

// ---------------------------------------------------------------------------------------------

ViewportPtr Viewport::create(Device& device, FramePtr camera, int x, int y, int width, int height) {
  auto v = std::make_shared<Viewport>();
  // A bare pointer, so the device must outlive the viewport.
  v->device_ = &device;
  v->camera_ = std::move(camera);
  v->x_ = x, v->y_ = y;
  // A size of at least 1 keeps scale() above zero, and pick and inverse_transform divide by it.
  v->w_ = std::max(width, 1), v->h_ = std::max(height, 1);
  return v;
}

bool Viewport::set_front(float f) {
  // Keeps 0 < front < back; written as negations, the tests also refuse NaN. To move both planes
  // beyond the present back, set the back first.
  if (!(f > 0) || !(f < back_)) return false;
  front_ = f;
  return true;
}
bool Viewport::set_back(float b) {
  if (!(b > front_) || !std::isfinite(b)) return false;
  back_ = b;
  return true;
}
bool Viewport::set_field(float f) {
  if (!(f > 0) || !std::isfinite(f)) return false;
  field_ = f;
  return true;
}

// Pixels per unit of sideways offset at depth 1, taken from the longer side. With front 1, field
// 0.5 and 640x480 this is 640, so a point 0.5 to the side at depth 1 lies 320 pixels from the
// centre, just at the edge.
float Viewport::scale() const { return front_ / field_ * std::max(w_, h_) * 0.5f; }

Matrix Viewport::view() const { return camera_ ? inverse(camera_->world()) : Matrix{}; }

void Viewport::clear(int flags) {
  const int width = device_->target_width(), height = device_->target_height();
  const int n = device_->render_scale();
  // The rectangle is in unscaled pixels while the target is render_scale times larger, so it is
  // scaled first and then cut to the target.
  int x0 = std::max(x_ * n, 0), y0 = std::max(y_ * n, 0);
  int x1 = std::min((x_ + w_) * n, width), y1 = std::min((y_ + h_) * n, height);
  if (x0 >= x1 || y0 >= y1) return;
  const bool deep = device_->deep_target();
  const core::Surface& s = device_->target();
  const core::Surface32& s32 = device_->target32();
  bool target = (flags & kClearTarget) && (deep ? s32.pixels != nullptr : s.pixels != nullptr), depth = flags & kClearDepth;
  Color c = camera_ ? camera_->scene()->scene_background() : 0;
  bool dither = device_->dither();
  float* zb = device_->depth_buffer();
  auto rows = [&](int ya, int yb) {
    for (int y = ya; y < yb; ++y) {
      if (depth) std::fill(zb + static_cast<size_t>(y) * width + x0, zb + static_cast<size_t>(y) * width + x1, 0.0f);
      if (!target) continue;
      if (deep) {
        std::fill(s32.row(y) + x0, s32.row(y) + x1, c & 0xFFFFFF);
        continue;
      }
      // Quantised (and dithered) as the rasterizer does, so that fully fogged faces meet
      // the background without a seam.
      uint16_t px[4];
      // Sampled at the real x and y, so the dither pattern does not shift with the rectangle. Four
      // samples are enough only while the pattern repeats every four columns.
      for (int k = 0; k < 4; ++k) px[k] = pixel565(c, x0 + k, y, dither);
      uint16_t* row = s.row(y) + x0;
      int n = x1 - x0;
      if (px[0] == px[1] && px[1] == px[2] && px[2] == px[3]) {
        std::fill(row, row + n, px[0]);
        continue;
      }
      // The four-pixel pattern, then doubling copies of it.
      int done = std::min(n, 4);
      std::copy(px, px + done, row);
      // For 10 pixels, done goes 4, 8, 10. Every copy starts at a multiple of four, which keeps
      // the pattern in step.
      while (done < n) {
        int k = std::min(done, n - done);
        std::copy(row, row + k, row + done);
        done += k;
      }
    }
  };
  device_->for_rows(y0, y1, static_cast<int64_t>(y1 - y0) * (x1 - x0), rows);
}

void Viewport::render(Frame& scene) { device_->renderer().render(*this, scene); }

Vec4 Viewport::transform(Vec3 world) const {
  Vec3 c = view().apply(world);
  float s = scale(), cx = x_ + w_ * 0.5f, cy = y_ + h_ * 0.5f;
  Vec4 r;
  // The result is homogeneous: dividing by w gives the screen position. z / w is then 0 at the
  // front plane and 1 at the back plane.
  r.w = c.z;
  r.x = cx * c.z + s * c.x;
  r.y = cy * c.z - s * c.y;
  r.z = back_ * (c.z - front_) / (back_ - front_);
  return r;
}

Vec3 Viewport::inverse_transform(Vec4 p) const {
  float w = p.w != 0 ? p.w : 1.0f;
  float sx = p.x / w, sy = p.y / w, zd = p.z / w;
  float s = scale(), cx = x_ + w_ * 0.5f, cy = y_ + h_ * 0.5f;
  // Solves transform's z / w for the depth. With front 1, back 100 and z / w 0.5, den is 0.505 and
  // the depth about 1.98. A den near zero stands for a point at infinity, so a very large depth is
  // used in place of the division.
  float den = 1 - zd * (back_ - front_) / back_;
  float z = std::fabs(den) > 1e-12f ? front_ / den : back_ * 1e6f;
  Vec3 c{(sx - cx) * z / s, (cy - sy) * z / s, z};
  return camera_ ? camera_->world().apply(c) : c;
}

bool Viewport::pick(int x, int y, PickList& out) const {
  out.clear();
  if (!camera_) return false;
  float s = scale(), cx = x_ + w_ * 0.5f, cy = y_ + h_ * 0.5f;
  Matrix cam = camera_->world();
  // The half pixel aims the ray through the pixel's centre. The direction may have any length here
  // because ray_pick normalises it.
  Vec3 dir = cam.rotate({(x + 0.5f - cx) / s, (cy - (y + 0.5f)) / s, 1.0f});
  return camera_->scene()->ray_pick(nullptr, cam.t, dir, out);
}

// ---------------------------------------------------------------------------------------------
// Ray picking

namespace {

struct PickContext {
  Vec3 o, d;  // world ray, d unit length
  PickList* out;
  std::vector<Frame*> path;
};

// Nearest front-side hit of the ray (local coordinates) on the triangle, or a negative value.
float hit_triangle(Vec3 o, Vec3 d, Vec3 a, Vec3 b, Vec3 c, bool mirrored) {
  Vec3 e1 = b - a, e2 = c - a;
  Vec3 n = cross(e1, e2);
  float facing = dot(n, d);
  // A mirroring transform reverses the winding of the vertices, so the sign that marks the front
  // side flips with it.
  if (mirrored ? facing <= 0 : facing >= 0) return -1;  // ray meets the back side
  Vec3 pv = cross(d, e2);
  float det = dot(e1, pv);
  if (std::fabs(det) < 1e-20f) return -1;
  float inv = 1 / det;
  Vec3 tv = o - a;
  float u = dot(tv, pv) * inv;
  if (u < 0 || u > 1) return -1;
  Vec3 qv = cross(tv, e1);
  float v = dot(d, qv) * inv;
  if (v < 0 || u + v > 1) return -1;
  return dot(e2, qv) * inv;
}

void pick_frame(PickContext& ctx, Frame& f, const Matrix& parent, int depth) {
  // A frame without the pick option hides its whole subtree as well. The depth limit bounds the
  // recursion.
  if (!(f.traversal_options() & kTraversalPick) || depth > 512) return;
  Matrix world = parent * f.local();
  ctx.path.push_back(&f);
  if (!f.meshes().empty()) {
    Matrix inv = inverse(world);
    // The local direction must not be normalised: its length carries the scale, so t comes out as
    // world distance. In a frame scaled by 2, d has length 0.5, and a face 10 world units away is
    // 5 local units away, giving t = 10.
    Vec3 o = inv.apply(ctx.o), d = inv.rotate(ctx.d);
    bool mirrored = dot(world.c[0], cross(world.c[1], world.c[2])) < 0;
    for (const MeshPtr& m : f.meshes()) {
      float best = -1;
      int best_face = -1;
      for (int fi = 0; fi < m->face_count(); ++fi) {
        int n = m->face_vertex_count(fi);
        Vec3 a = m->vertex(m->face_vertex(fi, 0));
        // Faces are split into a fan round vertex 0: five vertices give 0-1-2, 0-2-3 and 0-3-4.
        for (int k = 1; k + 1 < n; ++k) {
          float t = hit_triangle(o, d, a, m->vertex(m->face_vertex(fi, k)), m->vertex(m->face_vertex(fi, k + 1)), mirrored);
          // The lower bound drops both the -1 of a miss and hits at the ray's own origin. Only the
          // nearest face of each mesh is reported.
          if (t > 1e-6f && (best < 0 || t < best)) best = t, best_face = fi;
        }
      }
      if (best_face >= 0) {
        PickHit h;
        h.frames = ctx.path;
        h.mesh = m.get();
        h.face = best_face;
        h.distance = best;
        h.position = ctx.o + ctx.d * best;
        ctx.out->push_back(std::move(h));
      }
    }
  }
  for (const TexturePtr& t : f.decals()) {
    // A decal faces the ray's origin: a rectangle across the ray at the frame's origin.
    Vec3 c = world.t;
    float dist = dot(c - ctx.o, ctx.d);
    if (dist <= 0) continue;
    Vec3 q = ctx.o + ctx.d * dist - c;
    Vec3 right = normalize(cross(Vec3{0, 1, 0}, ctx.d));
    // A vertical ray has no cross product with the y axis, so the x axis serves as right.
    if (right == Vec3{}) right = {1, 0, 0};
    Vec3 up = cross(ctx.d, right);
    const Image& im = t->image();
    float fx = im.width > 0 ? static_cast<float>(t->decal_origin_x()) / im.width : 0;
    float fy = im.height > 0 ? static_cast<float>(t->decal_origin_y()) / im.height : 0;
    float a = dot(q, right), b = dot(q, up), w = t->decal_width(), h = t->decal_height();
    // The decal's origin point sits on the frame, and image rows run downwards. With w 2 and fx
    // 0.25, a may run from -0.5 to 1.5; with h 4 and fy 0.25, b may run from -3 to 1.
    if (a < -fx * w || a > (1 - fx) * w || b > fy * h || b < -(1 - fy) * h) continue;
    PickHit hit;
    hit.frames = ctx.path;
    hit.decal = t.get();
    hit.distance = dist;
    hit.position = ctx.o + ctx.d * dist;
    ctx.out->push_back(std::move(hit));
  }
  for (const FramePtr& c : f.children()) pick_frame(ctx, *c, world, depth + 1);
  // Restores the path for the next sibling; hits already hold their own copy.
  ctx.path.pop_back();
}

}  // namespace

bool Frame::ray_pick(const Frame* ref, Vec3 origin, Vec3 direction, PickList& out) {
  out.clear();
  PickContext ctx;
  Matrix r = ref ? ref->world() : Matrix{};
  ctx.o = r.apply(origin);
  ctx.d = normalize(r.rotate(direction));
  if (ctx.d == Vec3{}) return false;
  ctx.out = &out;
  // Starting from the parent's world matrix lets a pick begin at a frame in the middle of the
  // tree. The paths in the hits then begin at this frame, not at the root.
  pick_frame(ctx, *this, parent_ ? parent_->world() : Matrix{}, 0);
  // Stable, so hits at equal distance keep the order of the tree walk.
  std::stable_sort(out.begin(), out.end(), [](const PickHit& a, const PickHit& b) { return a.distance < b.distance; });
  return !out.empty();
}

}  // namespace renderer
