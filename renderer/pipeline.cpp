// The geometry stage: scene traversal, vertex transformation and lighting, culling, clipping
// against the near and far planes and a guard band, projection, triangle setup, face sorting;
// and the device, viewports and ray picking built on it.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <immintrin.h>

#include "renderer/internal.h"

namespace renderer {

// Turns a frame hierarchy into screen-space primitives and rasterizes them in bands. A render call
// fixes the target, clip rectangle and view, flattens the frames into instances and camera-space
// lights, then transforms, culls, lights, clips and sets up each face. Geometry threads append to
// their own lists, and segments record the order in which these are joined, so it matches a
// single-threaded run. Primitive pointers are taken only once the lists have stopped growing.
// Sorting and banding follow, with each band drawn by one thread. The view must be set before
// lights are collected.
int prim_first_row(int fy);

namespace {

// Polygons that overhang the viewport by less than this are left whole for the scissor to cut,
// which keeps polygon clipping rare. render() multiplies it by the render scale.
constexpr float kGuard = 2048.0f;  // pixels beyond the viewport before geometric clipping

// A projected vertex: iw is 1/z, while u and v are not yet divided by z; the triangle set-up does
// that where needed.
struct ScreenVertex {
  float x, y, iw;
  float u, v;
  float r, g, b, sr, sg, sb;
};

// Maps a float to an integer with the same order. Setting the sign bit puts positives above
// negatives, and inverting negatives reverses their magnitude order: -1 gives 0x407FFFFF, 1 gives
// 0xBF800000, 2 gives 0xC0000000.
uint32_t sortable(float f) {
  uint32_t u;
  std::memcpy(&u, &f, 4);
  return (u & 0x80000000u) ? ~u : (u | 0x80000000u);
}

// Drops the alpha byte; callers take it from the top 8 bits themselves.
Vec3 rgb_of(Color c) {
  return {(c >> 16 & 255) / 255.0f, (c >> 8 & 255) / 255.0f, (c & 255) / 255.0f};
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Renderer: set-up and threads

Renderer::Renderer(Device& device) : device_(device) { set_threads(1); }

Renderer::~Renderer() { stop_workers(); }

// Ends and joins all workers, and clears the quit flag for a later set_threads(). It relies on
// threads_ still being the count the workers were started with.
void Renderer::stop_workers() {
  if (!workers_) return;
  // Must precede the wake-ups, as a worker looks at the flag only after its counter has changed.
  quit_.store(true);
  for (int i = 1; i < threads_; ++i) {
    workers_[i].wake.fetch_add(1, std::memory_order_release);
    workers_[i].wake.notify_one();
  }
  for (int i = 1; i < threads_; ++i) workers_[i].thread.join();
  workers_.reset();
  quit_.store(false);
}

void Renderer::set_threads(int n) {
  n = std::clamp(n, 1, 64);
  // The old workers have to be gone before threads_ and geom_ change, since both describe the
  // running set.
  stop_workers();
  threads_ = n;
  geom_.resize(n);
  if (n == 1) return;
  workers_ = std::make_unique<Worker[]>(n);
  // Worker 0 is the calling thread, so slot 0 never gets a thread.
  for (int i = 1; i < n; ++i) workers_[i].thread = std::thread([this, i] { worker_main(i); });
}

// Whole shares of work, kept within 1..threads_: 5000 units at 1024 each justify 4 threads, 500
// units still give 1.
int Renderer::threads_for(int64_t work, int64_t per_thread) const {
  return static_cast<int>(std::clamp<int64_t>(work / std::max<int64_t>(per_thread, 1), 1, threads_));
}

// Hands the job to workers 1 .. n - 1, runs share 0 here and returns when all are done. Because it
// blocks, ctx may live on the caller's stack. Only one job can be in flight, as the job fields are
// shared.
void Renderer::run_job_raw(int n, void (*fn)(const void*, int), const void* ctx) {
  n = std::min(n, threads_);
  if (n <= 1) return fn(ctx, 0);
  job_fn_ = fn;
  job_ctx_ = ctx;
  // Relaxed is enough: the release increments of the wake counters below publish this count
  // together with the job function and context.
  job_pending_.store(n - 1, std::memory_order_relaxed);
  for (int i = 1; i < n; ++i) {
    workers_[i].wake.fetch_add(1, std::memory_order_release);
    workers_[i].wake.notify_one();
  }
  fn(ctx, 0);
  // The count may be seen at several values on its way down, so the wait repeats until it is 0.
  // The acquire load makes the workers' results visible to the caller.
  for (int left; (left = job_pending_.load(std::memory_order_acquire)) != 0;) job_pending_.wait(left, std::memory_order_acquire);
}

void Renderer::worker_main(int index) {
  Worker& me = workers_[index];
  // Counters start at 0, so a job posted before this thread gets here is not missed: the wait
  // returns at once because the counter already differs.
  uint32_t seen = 0;
  for (;;) {
    me.wake.wait(seen, std::memory_order_acquire);
    seen = me.wake.load(std::memory_order_acquire);
    if (quit_.load()) return;
    job_fn_(job_ctx_, index);
    // Only the worker that takes the count from 1 to 0 wakes the caller.
    if (job_pending_.fetch_sub(1, std::memory_order_acq_rel) == 1) job_pending_.notify_one();
  }
}

// Takes bands from a shared counter until none are left, so a thread with cheap bands simply draws
// more of them. No two threads get the same band, and therefore none write the same rows.
void Renderer::run_bands() {
  RasterCounters cnt;
  int nb = band_count_;
  for (;;) {
    int b = next_band_.fetch_add(1, std::memory_order_relaxed);
    if (b >= nb) break;
    // The last band may be shorter than the others and is cut at the clip rectangle.
    int y0 = state_.clip_y0 + b * band_rows_, y1 = std::min(y0 + band_rows_, state_.clip_y1);
    for (uint32_t i : bins_[b]) raster_prim(state_, *prim_ptr_[i], y0, y1, cnt);
  }
  // Pixels are counted locally and added once, to keep threads from contending on the shared
  // total.
  job_pixels_.fetch_add(cnt.pixels, std::memory_order_relaxed);
}

// Reading resets the counters, so each call reports the work since the previous one.
RenderStats Renderer::take_stats() {
  RenderStats s = stats_;
  stats_ = {};
  return s;
}

// ---------------------------------------------------------------------------------------------
// Traversal

void Renderer::add_light(const Light& l, const Matrix& world) {
  LightRec r;
  r.type = l.type();
  r.colour = l.color_rgb();
  // Lights go to camera space once, so the per-vertex lighting needs no further transforms.
  Matrix m = view_ * world;
  r.pos = m.t;
  r.dir = normalize(m.rotate({0, 0, 1}));
  r.range = l.range();
  // The outer cone is never narrower than the inner one, so cos_penumbra <= cos_umbra holds below.
  // Capping the full angles keeps the halves under pi, where the cosine falls steadily.
  float umbra = std::max(l.umbra(), 0.0f), pen = std::max(l.penumbra(), umbra);
  r.cos_umbra = std::cos(std::min(umbra, 6.2831f) * 0.5f);
  r.cos_penumbra = std::cos(std::min(pen, 6.2831f) * 0.5f);
  r.att0 = l.constant_attenuation(), r.att1 = l.linear_attenuation(), r.att2 = l.quadratic_attenuation();
  lights_.push_back(r);
}

// Walks the hierarchy depth first, appending lights and, unless lights_only is set, drawable
// instances. Colour, override and z-buffer settings are passed by value: a frame's choice reaches
// its descendants but not its siblings.
void Renderer::collect(Frame& f, const Matrix& parent, bool lights_only, Color colour,
                       bool override, bool zbuffer, int depth) {
  // A frame without the draw flag hides its whole subtree, lights included.
  if (!(f.traversal_ & kTraversalDraw) || depth > 512) return;
  Matrix world = parent * f.local();
  // A mode other than these two leaves the inherited override in force.
  if (f.material_mode_ == kMaterialFromFrame) colour = f.colour_, override = true;
  else if (f.material_mode_ == kMaterialFromMesh) override = false;
  if (f.zbuffer_mode_ == kZbufferEnable) zbuffer = true;
  else if (f.zbuffer_mode_ == kZbufferDisable) zbuffer = false;
  for (const LightPtr& l : f.lights_) add_light(*l, world);
  if (!lights_only) {
    for (const MeshPtr& m : f.meshes_) instances_.push_back({m.get(), nullptr, world, colour, override, zbuffer});
    for (const TexturePtr& t : f.decals_) instances_.push_back({nullptr, t.get(), world, colour, override, zbuffer});
  }
  for (const FramePtr& c : f.children_) collect(*c, world, lights_only, colour, override, zbuffer, depth + 1);
}

void Renderer::render(const Viewport& vp, Frame& scene) {
  const core::Surface& s16 = device_.target();
  const core::Surface32& s32 = device_.target32();
  state_.deep = device_.deep_target();
  // Without a target or camera nothing is drawn, and the statistics stay as they were.
  if (!(state_.deep ? static_cast<const void*>(s32.pixels) : s16.pixels) || !vp.camera()) return;
  // Exactly one of the two colour pointers is set, in step with state_.deep.
  state_.colour = state_.deep ? nullptr : s16.pixels;
  state_.colour32 = state_.deep ? s32.pixels : nullptr;
  state_.pitch = state_.deep ? s32.pitch : s16.pitch;
  state_.depth = device_.depth_buffer();
  const int width = device_.target_width(), height = device_.target_height();
  state_.depth_pitch = width;
  // At render scale n the viewport's rectangle covers n x n target pixels per screen pixel.
  const int n = device_.render_scale();
  state_.clip_x0 = std::max(vp.x() * n, 0);
  state_.clip_y0 = std::max(vp.y() * n, 0);
  state_.clip_x1 = std::min((vp.x() + vp.width()) * n, width);
  state_.clip_y1 = std::min((vp.y() + vp.height()) * n, height);
  if (state_.clip_x0 >= state_.clip_x1 || state_.clip_y0 >= state_.clip_y1) return;
  state_.dither = device_.dither() && !state_.deep;
  state_.wide = device_.wide_spans();
  state_.stipple = !(device_.render_mode() & 1);
  view_specular_ = device_.render_mode() & 16;

  Frame* root = scene.scene();
  bool fog = root->fog_on_;
  state_.fog_start = root->fog_start_;
  // Keeps the divisor of fog_scale above zero when the fog distances are equal or reversed.
  // Distances 10 and 74 give a scale of 4 per unit of depth.
  state_.fog_end = std::max(root->fog_end_, root->fog_start_ + 1e-6f);
  state_.fog_scale = 256.0f / (state_.fog_end - state_.fog_start);
  state_.fog_r = root->fog_colour_ >> 16 & 255;
  state_.fog_g = root->fog_colour_ >> 8 & 255;
  state_.fog_b = root->fog_colour_ & 255;
  sort_mode_ = scene.sort_mode_ != kSortFromParent ? scene.sort_mode_ : root->sort_mode_;

  view_ = vp.view();
  screen_scale_ = vp.scale();
  // scale_ projects to target pixels, screen_scale_ to screen pixels; decals need the latter for
  // their size.
  scale_ = screen_scale_ * n;
  cx_ = (vp.x() + vp.width() * 0.5f) * n;
  cy_ = (vp.y() + vp.height() * 0.5f) * n;
  front_ = vp.front();
  back_ = vp.back();
  const float guard = kGuard * n;
  guard_x0_ = state_.clip_x0 - guard, guard_x1_ = state_.clip_x1 + guard;
  guard_y0_ = state_.clip_y0 - guard, guard_y1_ = state_.clip_y1 + guard;

  instances_.clear();
  lights_.clear();
  // Rendering a subtree still applies the transforms of the frames above it.
  Matrix start = scene.parent() ? scene.parent()->world() : Matrix{};
  collect(scene, start, false, 0xFFFFFFFF, false, true, 0);
  Frame* camera_root = vp.camera()->scene();
  // A camera in another hierarchy brings that hierarchy's lights, but none of its meshes.
  if (camera_root != root) collect(*camera_root, Matrix{}, true, 0xFFFFFFFF, false, true, 0);

  // Each thread's geometry goes to its own list; segments record the drawing order.
  fog_flag_ = fog ? uint32_t{kPixFog} : 0u;
  segments_.clear();
  // Clearing keeps the capacity, so later renders seldom allocate.
  for (GeomOut& g : geom_) g.own_prims.clear(), g.own_keys.clear();
  // Records what one source list gained since begin; empty runs are left out.
  auto segment = [&](int w, size_t begin) {
    size_t end = geom_[w].own_prims.size();
    if (end > begin) segments_.push_back({w, static_cast<uint32_t>(begin), static_cast<uint32_t>(end)});
  };
  std::vector<size_t>& before = segment_starts_;
  before.resize(geom_.size());
  for (const Instance& in : instances_) {
    if (!in.mesh) {
      size_t b0 = geom_[0].own_prims.size();
      draw_decal(in, geom_[0]);
      segment(0, b0);
      continue;
    }
    const Mesh& mesh = *in.mesh;
    Matrix m = view_ * in.world;
    int nf = static_cast<int>(mesh.faces_.size());
    int nv = static_cast<int>(mesh.positions_.size());
    // Scratch positions of the current mesh only, overwritten by the next one.
    cam_pos_.resize(nv);
    // Large meshes: vertices, then faces, split over the threads (1024 faces or more each);
    // each thread's primitives follow the previous thread's, keeping the mesh's face order.
    const int t = nf >= 2048 ? threads_for(nf, 1024) : 1;
    if (t > 1) {
      // All positions must be ready before faces are drawn, since a face may use any vertex;
      // run_job() returns only then. The 64-bit products avoid overflow, and the shares meet
      // without gaps: 10 vertices on 4 threads split at 0, 2, 5, 7, 10.
      run_job(t, [&](int w) {
        int v0 = static_cast<int>(static_cast<int64_t>(nv) * w / t), v1 = static_cast<int>(static_cast<int64_t>(nv) * (w + 1) / t);
        for (int i = v0; i < v1; ++i) cam_pos_[i] = m.apply(mesh.positions_[i]);
      });
      // The list sizes have to be noted before the job, because the threads then append to them.
      for (int w = 0; w < t; ++w) before[w] = geom_[w].own_prims.size();
      run_job(t, [&](int w) {
        draw_mesh(in, geom_[w], static_cast<int>(static_cast<int64_t>(nf) * w / t),
                  static_cast<int>(static_cast<int64_t>(nf) * (w + 1) / t), m);
      });
      for (int w = 0; w < t; ++w) segment(w, before[w]);
    } else {
      for (int i = 0; i < nv; ++i) cam_pos_[i] = m.apply(mesh.positions_[i]);
      size_t b0 = geom_[0].own_prims.size();
      draw_mesh(in, geom_[0], 0, nf, m);
      segment(0, b0);
    }
  }
  prim_ptr_.clear();
  sort_keys_.clear();
  for (const Segment& sg : segments_) {
    const GeomOut& g = geom_[sg.source];
    // These pointers would dangle if own_prims grew again, so they are taken after the last mesh.
    // Keys are appended in the same order, which keeps index i of both lists on one primitive.
    for (uint32_t i = sg.begin; i < sg.end; ++i) prim_ptr_.push_back(&g.own_prims[i]);
    sort_keys_.insert(sort_keys_.end(), g.own_keys.begin() + sg.begin, g.own_keys.begin() + sg.end);
  }
  rasterize();
}

// ---------------------------------------------------------------------------------------------
// Lighting

void Renderer::light_vertex(Vec3 p, Vec3 n, Vec3 base, float alpha, const Material* m,
                            Vec3 centre, ClipVertex& out) const {
  Vec3 diffuse, shine;
  float power = m ? m->power() : 0;
  // The camera sits at the origin, so -p points from the vertex to it. Without view-dependent
  // highlights one fixed direction serves all vertices.
  Vec3 view_dir = view_specular_ ? normalize(-p) : Vec3{0, 0, -1};
  for (const LightRec& l : lights_) {
    if (l.type == LightType::ambient) {
      diffuse += l.colour;
      continue;
    }
    Vec3 L;
    float k = 1;
    if (l.type == LightType::directional) {
      L = -l.dir;
    } else {
      // A parallel point light uses the object's centre for every vertex, giving the whole object
      // one direction, distance and attenuation.
      Vec3 lv = l.pos - (l.type == LightType::parallel_point ? centre : p);
      float d = length(lv);
      if (d > l.range) continue;
      L = d > 0 ? lv * (1 / d) : Vec3{0, 0, -1};
      // Factors 1, 0.5 and 0 at distance 2 give 2, so half the light arrives. A sum that is not
      // positive leaves the light unattenuated.
      float a = l.att0 + l.att1 * d + l.att2 * d * d;
      if (a > 0) k = 1 / a;
      if (l.type == LightType::spot) {
        float c = dot(-L, l.dir);
        if (c < l.cos_penumbra) continue;
        // Between the cones the light fades linearly in the cosine: with limits 0.9 and 0.8, a
        // cosine of 0.85 gives half. The lower bound on the divisor covers equal cones.
        if (c < l.cos_umbra) k *= (c - l.cos_penumbra) / std::max(l.cos_umbra - l.cos_penumbra, 1e-6f);
      }
    }
    float ndl = dot(n, L);
    // A surface facing away gets no highlight from this light either.
    if (ndl <= 0) continue;
    diffuse += l.colour * (ndl * k);
    if (power > 0) {
      // The highlight follows the angle between the normal and the half-way vector of light and
      // view.
      float nh = dot(n, normalize(L + view_dir));
      if (nh > 0) shine += l.colour * (std::pow(nh, power) * k);
    }
  }
  Vec3 em = m ? m->emissive() : Vec3{};
  // Emission is added after the base colour is applied, so it shows even without any light.
  Vec3 c = mul(base, diffuse) + em;
  // Colours of a file may be far outside 0..1 (or not numbers): the rasterizer's fixed-point
  // gradients need 0..255.
  auto channel = [](float v) { return (v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f) * 255.0f; };
  out.r = channel(c.x);
  out.g = channel(c.y);
  out.b = channel(c.z);
  if (power > 0) {
    Vec3 sc = mul(shine, m->specular());
    out.sr = channel(sc.x);
    out.sg = channel(sc.y);
    out.sb = channel(sc.z);
  } else {
    out.sr = out.sg = out.sb = 0;
  }
  (void)alpha;
}

// ---------------------------------------------------------------------------------------------
// Meshes and decals

void Renderer::draw_mesh(const Instance& in, GeomOut& out, int face0, int face1, const Matrix& m) {
  // Draws faces face0 .. face1 - 1 from cam_pos_, which must already hold the mesh's transformed
  // vertices. Several threads may run this on one mesh: they only read the shared data and each
  // writes to its own out.
  const Mesh& mesh = *in.mesh;
  // A negative determinant means the transform mirrors the mesh, which reverses the winding and
  // hence the sign of the computed face normal.
  bool mirrored = dot(m.c[0], cross(m.c[1], m.c[2])) < 0;
  Matrix nm = normal_matrix(m);
  Vec3 centre = m.t;

  int q = mesh.quality_;
  int fill = q & kFillMask;
  bool lit = q & kLightOn;
  bool gouraud = (q & kShadeMask) != kShadeFlat;
  bool linear = device_.texture_quality() == 1;
  std::vector<ClipVertex>& poly = out.poly;

  for (int fi = face0; fi < face1; ++fi) {
    const Mesh::FaceRec& f = mesh.faces_[fi];
    const Mesh::Corner* c = &mesh.corners_[f.first];
    int n = f.count;
    Vec3 p0 = cam_pos_[c[0].vertex];
    Vec3 fn;
    float zmin = p0.z, zmax = p0.z, zsum = 0;
    for (int i = 0; i < n; ++i) {
      float z = cam_pos_[c[i].vertex].z;
      zmin = std::min(zmin, z), zmax = std::max(zmax, z), zsum += z;
      // Sums the fan's cross products, as Mesh::face_normal() does, but from camera-space
      // positions.
      if (i >= 1 && i + 1 < n) fn += cross(cam_pos_[c[i].vertex] - p0, cam_pos_[c[i + 1].vertex] - p0);
    }
    if (mirrored) fn = -fn;
    // With the camera at the origin, p0 is also the viewing direction to the face, so no
    // projection is needed for this test.
    if (dot(fn, p0) >= 0) continue;  // back side, or seen edge-on
    // Only faces wholly beyond one depth plane go here; those crossing it are cut in
    // emit_polygon().
    if (zmax < front_ || zmin > back_) continue;

    Color colour = in.use_override ? in.override_colour : f.color;
    uint8_t alpha = static_cast<uint8_t>(colour >> 24);
    if (alpha == 0) continue;
    Vec3 base = rgb_of(colour);
    const Texture* tex = f.texture >= 0 ? mesh.textures_[f.texture].get() : nullptr;
    const Material* mat = f.material >= 0 ? mesh.materials_[f.material].get() : nullptr;
    const Wrap* chrome = f.chrome >= 0 ? &mesh.chrome_[f.chrome] : nullptr;
    Vec3 face_n = normalize(fn);

    poly.resize(n);
    ClipVertex flat_light;
    if (lit && !gouraud) {
      Vec3 mid;
      for (int i = 0; i < n; ++i) mid += cam_pos_[c[i].vertex];
      // Flat shading lights the mean of the corners once and copies the result to each of them.
      light_vertex(mid * (1.0f / n), face_n, base, alpha, mat, centre, flat_light);
    }
    bool has_spec = false;
    for (int i = 0; i < n; ++i) {
      ClipVertex& v = poly[i];
      v.p = cam_pos_[c[i].vertex];
      v.u = c[i].u, v.v = c[i].v;
      Vec3 cn;
      if ((lit && gouraud) || chrome) {
        cn = c[i].normal != Mesh::kNoNormal ? normalize(nm.rotate(mesh.normals_[c[i].normal])) : face_n;
        if (mirrored && c[i].normal == Mesh::kNoNormal) cn = face_n;
      }
      if (chrome) {
        // Chrome coordinates come from the camera-space normal, so they slide as the object turns.
        // At scale 1 and origin 0, a normal facing the camera gives (0.5, 0.5) and one pointing
        // straight up gives v = 0.
        v.u = (0.5f + cn.x * 0.5f) * chrome->u_scale - chrome->u_origin;
        v.v = (0.5f - cn.y * 0.5f) * chrome->v_scale - chrome->v_origin;
      }
      if (!lit) {
        v.r = base.x * 255.0f, v.g = base.y * 255.0f, v.b = base.z * 255.0f;
        v.sr = v.sg = v.sb = 0;
      } else if (gouraud) {
        light_vertex(v.p, cn, base, alpha, mat, centre, v);
      } else {
        v.r = flat_light.r, v.g = flat_light.g, v.b = flat_light.b;
        v.sr = flat_light.sr, v.sg = flat_light.sg, v.sb = flat_light.sb;
      }
      // One lit corner is enough to need the specular planes for the whole face.
      has_spec |= v.sr > 0 || v.sg > 0 || v.sb > 0;
    }
    if (tex) {
      // Keep coordinates small: whole turns of the texture change nothing.
      float du = std::floor(poly[0].u), dv = std::floor(poly[0].v);
      // The offset comes from corner 0 alone, so that the face is shifted and not distorted: u of
      // 7.25 and 8.5 become 0.25 and 1.5. The clamp bounds extreme input.
      for (int i = 0; i < n; ++i) {
        poly[i].u = std::clamp(poly[i].u - du, -1e5f, 1e5f);
        poly[i].v = std::clamp(poly[i].v - dv, -1e5f, 1e5f);
      }
    }
    uint32_t flags = 0;
    if (tex) {
      flags |= kPixTexture;
      if (linear) flags |= kPixLinear;
      if (tex->has_transparent_texels()) flags |= kPixAlphaTest;
      if (!mesh.perspective_) flags |= kPixAffine;
    }
    if (alpha < 255) flags |= kPixBlend;
    if (has_spec) flags |= kPixSpecular;
    // Translucent faces are tested against depth but do not write it, so they do not hide what is
    // drawn behind them later.
    if (in.zbuffer) flags |= kPixZTest | (alpha == 255 ? uint32_t{kPixZWrite} : 0u);
    // The mean corner depth is the sort key of everything this face produces.
    float sort_z = zsum / n;
    if (fill == kFillSolid) {
      emit_polygon(out, poly.data(), n, flags, alpha, tex, PrimKind::triangle, sort_z);
    } else if (fill == kFillWireframe) {
      for (int i = 0; i < n; ++i) {
        ClipVertex seg[2] = {poly[i], poly[(i + 1) % n]};
        // Edges and points keep only the depth flags: they are drawn opaque and untextured, in the
        // lit vertex colours.
        emit_polygon(out, seg, 2, flags & (kPixZTest | kPixZWrite), 255, nullptr, PrimKind::line, sort_z);
      }
    } else {
      for (int i = 0; i < n; ++i)
        emit_polygon(out, &poly[i], 1, flags & (kPixZTest | kPixZWrite), 255, nullptr, PrimKind::point, sort_z);
    }
  }
}

// Draws a texture as a rectangle parallel to the screen at the frame's position. It ignores the
// frame's rotation, and the depth test on p.z accepts or drops it as a whole.
void Renderer::draw_decal(const Instance& in, GeomOut& out) {
  const Texture& t = *in.decal;
  Vec3 p = (view_ * in.world).t;
  if (p.z < front_ || p.z > back_) return;
  float w = t.decal_width(), h = t.decal_height();
  // Sizes in screen pixels, whatever the render scale.
  if (!t.decal_scale()) w *= p.z / screen_scale_, h *= p.z / screen_scale_;
  const Image& im = const_cast<Texture&>(t).image();
  // The origin is a fraction of the image, so it stays on the same picture spot at any drawn size.
  float fx = im.width > 0 ? static_cast<float>(t.decal_origin_x()) / im.width : 0;
  float fy = im.height > 0 ? static_cast<float>(t.decal_origin_y()) / im.height : 0;
  // Camera y points up while image rows run down, hence the plus sign here and the minus for the
  // corners below.
  float left = p.x - fx * w, top = p.y + fy * h;
  Color colour = in.use_override ? in.override_colour : 0xFFFFFFFF;
  Vec3 base = rgb_of(colour) * 255.0f;
  uint8_t alpha = static_cast<uint8_t>(colour >> 24);
  if (alpha == 0) return;
  ClipVertex q[4];
  const float corner[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  for (int i = 0; i < 4; ++i) {
    q[i].p = {left + corner[i][0] * w, top - corner[i][1] * h, p.z};
    q[i].u = corner[i][0], q[i].v = corner[i][1];
    q[i].r = base.x, q[i].g = base.y, q[i].b = base.z;
    q[i].sr = q[i].sg = q[i].sb = 0;
  }
  // All four corners share one depth, so affine interpolation is exact here.
  uint32_t flags = kPixTexture | kPixAffine;
  if (device_.texture_quality() == 1) flags |= kPixLinear;
  if (t.has_transparent_texels()) flags |= kPixAlphaTest;
  if (alpha < 255) flags |= kPixBlend;
  if (in.zbuffer) flags |= kPixZTest | (alpha == 255 ? uint32_t{kPixZWrite} : 0u);
  emit_polygon(out, q, 4, flags, alpha, &t, PrimKind::triangle, p.z);
}

// ---------------------------------------------------------------------------------------------
// Clipping and set-up

namespace {

// Signed distances to the clip planes (inside >= 0): near, far, left, right, top, bottom.
struct Planes {
  // The guard edges are in target pixels and s is the projection scale, so dist() can test
  // camera-space points directly.
  float front, back, s, cx, cy, gx0, gx1, gy0, gy1;
  // The side tests are the projected inequalities multiplied by z: cx + s * x / z >= gx0 becomes s
  // * x + (cx - gx0) * z >= 0. That avoids a division for points at or behind the camera. Plane
  // numbers match the outcode bits in emit_polygon().
  float dist(int k, Vec3 p) const {
    switch (k) {
      case 0: return p.z - front;
      case 1: return back - p.z;
      case 2: return s * p.x + (cx - gx0) * p.z;
      case 3: return (gx1 - cx) * p.z - s * p.x;
      case 4: return (cy - gy0) * p.z - s * p.y;
      default: return s * p.y + (gy1 - cy) * p.z;
    }
  }
};

// Works on camera-space vertices before projection, where the attributes vary linearly along an
// edge.
ClipVertex lerp(const ClipVertex& a, const ClipVertex& b, float t) {
  ClipVertex r;
  r.p = a.p + (b.p - a.p) * t;
  r.u = a.u + (b.u - a.u) * t, r.v = a.v + (b.v - a.v) * t;
  r.r = a.r + (b.r - a.r) * t, r.g = a.g + (b.g - a.g) * t, r.b = a.b + (b.b - a.b) * t;
  r.sr = a.sr + (b.sr - a.sr) * t, r.sg = a.sg + (b.sg - a.sg) * t, r.sb = a.sb + (b.sb - a.sb) * t;
  return r;
}

// Per thread, because draw_mesh() runs on several threads at once.
thread_local std::vector<ClipVertex> clip_a, clip_b;  // reused between faces

}  // namespace

// Clips a polygon, line or point, projects it and appends the resulting primitives, each with
// sort_z as its key. A polygon of n corners after clipping yields at most n - 2 triangles.
void Renderer::emit_polygon(GeomOut& out, const ClipVertex* v, int n, uint32_t flags,
                            uint8_t alpha, const Texture* tex, PrimKind kind, float sort_z) {
  flags |= fog_flag_;
  Planes pl{front_, back_, scale_, cx_, cy_, guard_x0_, guard_x1_, guard_y0_, guard_y1_};
  int all_out = 0x3F, any_out = 0;
  for (int i = 0; i < n; ++i) {
    Vec3 p = v[i].p;
    float sx = scale_ * p.x, sy = scale_ * p.y;
    int code = (p.z < front_) | (p.z > back_) << 1 | (sx + (cx_ - guard_x0_) * p.z < 0) << 2 |
               ((guard_x1_ - cx_) * p.z - sx < 0) << 3 | ((cy_ - guard_y0_) * p.z - sy < 0) << 4 |
               (sy + (guard_y1_ - cy_) * p.z < 0) << 5;
    all_out &= code, any_out |= code;
  }
  // A bit common to all vertices means they lie outside the same plane, so nothing can be visible.
  if (all_out) return;
  const ClipVertex* poly = v;
  if (any_out) {
    clip_a.assign(v, v + n);
    for (int k = 0; k < 6 && !clip_a.empty(); ++k) {
      // Clipping creates no points outside the original shape, so a plane that no input vertex
      // crossed needs no pass.
      if (!(any_out & (1 << k))) continue;
      clip_b.clear();
      int m = static_cast<int>(clip_a.size());
      bool closed = kind == PrimKind::triangle;
      // Keeps inside vertices and adds a point wherever an edge changes side, which preserves the
      // winding.
      for (int i = 0; i < m; ++i) {
        const ClipVertex& a = clip_a[i];
        float da = pl.dist(k, a.p);
        if (da >= 0) clip_b.push_back(a);
        // A line has no closing edge; following one would add the crossing point a second time.
        if (!closed && i + 1 == m) break;
        const ClipVertex& b = clip_a[(i + 1) % m];
        float db = pl.dist(k, b.p);
        // The signs differ, so the divisor is not zero. Distances 3 and -1 put the crossing at
        // 0.75 of the way from a to b.
        if ((da >= 0) != (db >= 0)) clip_b.push_back(lerp(a, b, da / (da - db)));
      }
      std::swap(clip_a, clip_b);
    }
    n = static_cast<int>(clip_a.size());
    if (n == 0) return;
    poly = clip_a.data();
  }
  ScreenVertex sv[3];
  auto project = [&](const ClipVertex& c, ScreenVertex& s) {
    // The lower bound keeps the division finite even with a front plane at or near 0.
    float iz = 1.0f / std::max(c.p.z, 1e-6f);
    s.x = cx_ + scale_ * c.p.x * iz;
    s.y = cy_ - scale_ * c.p.y * iz;
    s.iw = iz;
    s.u = c.u, s.v = c.v;
    s.r = c.r, s.g = c.g, s.b = c.b, s.sr = c.sr, s.sg = c.sg, s.sb = c.sb;
  };
  // Infinite coordinates fail this test as well, and the limit keeps the later conversion to 1/16
  // pixel within 32 bits.
  auto finite = [](const ScreenVertex& a) { return std::fabs(a.x) < 1e6f && std::fabs(a.y) < 1e6f; };
  if (kind == PrimKind::point) {
    project(poly[0], sv[0]);
    if (!finite(sv[0])) return;
    Prim pr{};
    pr.kind = PrimKind::point;
    pr.alpha = 255;
    pr.flags = flags;
    pr.lx[0] = sv[0].x, pr.ly[0] = sv[0].y;
    pr.iw[0] = sv[0].iw;
    pr.r[0] = sv[0].r, pr.g[0] = sv[0].g, pr.b[0] = sv[0].b;
    pr.row0 = static_cast<int>(std::floor(sv[0].y));
    pr.row1 = pr.row0 + 1;
    out.own_prims.push_back(pr);
    out.own_keys.push_back(sort_z);
    return;
  }
  if (kind == PrimKind::line) {
    if (n < 2) return;
    project(poly[0], sv[0]);
    project(poly[n - 1], sv[1]);
    if (!finite(sv[0]) || !finite(sv[1])) return;
    Prim pr{};
    pr.kind = PrimKind::line;
    pr.alpha = 255;
    pr.flags = flags;
    pr.lx[0] = sv[0].x, pr.ly[0] = sv[0].y, pr.lx[1] = sv[1].x, pr.ly[1] = sv[1].y;
    pr.iw[0] = sv[0].iw, pr.iw[1] = sv[1].iw;
    // A line has one colour, the mean of its ends.
    pr.r[0] = (sv[0].r + sv[1].r) * 0.5f, pr.g[0] = (sv[0].g + sv[1].g) * 0.5f, pr.b[0] = (sv[0].b + sv[1].b) * 0.5f;
    // One spare row on each side: ends at y 3.2 and 5.7 give rows 2 up to, but not including, 7.
    pr.row0 = static_cast<int>(std::floor(std::min(sv[0].y, sv[1].y))) - 1;
    pr.row1 = static_cast<int>(std::floor(std::max(sv[0].y, sv[1].y))) + 2;
    out.own_prims.push_back(pr);
    out.own_keys.push_back(sort_z);
    return;
  }
  // Fans the polygon around its first vertex: sv[0] stays, sv[1] is the previous vertex and sv[2]
  // the new one.
  project(poly[0], sv[0]);
  project(poly[1], sv[1]);
  for (int i = 2; i < n; ++i) {
    project(poly[i], sv[2]);
    // Set-up of triangle (sv[0], sv[1], sv[2]).
    Prim pr;
    pr.kind = PrimKind::triangle;
    pr.alpha = alpha;
    pr.pad = 0;
    pr.flags = flags;
    pr.texture = tex;
    int order[3] = {0, 1, 2};
    int fx[3], fy[3];
    // Inside the guard band every coordinate is far below the limit; NaN fails the test.
    bool ok = finite(sv[0]) && finite(sv[1]) && finite(sv[2]);
    for (int k = 0; k < 3; ++k) {
      fx[k] = ok ? _mm_cvtss_si32(_mm_set_ss(sv[k].x * 16.0f)) : 0;  // nearest, as lrint
      fy[k] = ok ? _mm_cvtss_si32(_mm_set_ss(sv[k].y * 16.0f)) : 0;
    }
    if (!ok) {
      // The fan must advance even when a triangle is dropped, or the next one would use the wrong
      // edge.
      sv[1] = sv[2];
      continue;
    }
    // Twice the signed area in 1/256 square pixels; 64 bits are needed for the products. A zero
    // area after snapping covers nothing. Either sign is accepted, as back faces were removed
    // earlier.
    int64_t area = static_cast<int64_t>(fx[1] - fx[0]) * (fy[2] - fy[0]) -
                   static_cast<int64_t>(fx[2] - fx[0]) * (fy[1] - fy[0]);
    if (area != 0) {
      auto before = [&](int a, int b) { return fy[a] < fy[b] || (fy[a] == fy[b] && fx[a] < fx[b]); };
      // Three compare-and-swap steps sort by y, then x. Only the edge vertices are reordered; the
      // attribute planes do not depend on vertex order.
      if (before(order[1], order[0])) std::swap(order[0], order[1]);
      if (before(order[2], order[1])) std::swap(order[1], order[2]);
      if (before(order[1], order[0])) std::swap(order[0], order[1]);
      for (int k = 0; k < 3; ++k) pr.fx[k] = fx[order[k]], pr.fy[k] = fy[order[k]];
      // Both ends use the same rounding function, so triangles that meet at a vertex height
      // neither share a row nor leave one out.
      pr.row0 = std::max(prim_first_row(pr.fy[0]), state_.clip_y0);
      pr.row1 = std::min(prim_first_row(pr.fy[2]), state_.clip_y1);
      // The shift rounds down for negative values too: -5 sixteenths gives column -1.
      int xmin = std::min({fx[0], fx[1], fx[2]}) >> 4, xmax = (std::max({fx[0], fx[1], fx[2]}) >> 4) + 1;
      if (pr.row0 < pr.row1 && xmax >= state_.clip_x0 && xmin < state_.clip_x1) {
        // The planes are built from the snapped positions, so the attributes agree with the edges
        // actually drawn.
        float x0 = fx[0] / 16.0f, y0 = fy[0] / 16.0f;
        float ax = fx[1] / 16.0f - x0, ay = fy[1] / 16.0f - y0;
        float bx = fx[2] / 16.0f - x0, by = fy[2] / 16.0f - y0;
        float inv = 1.0f / (ax * by - bx * ay);
        pr.ox = x0, pr.oy = y0;
        // Solves for the plane through three values. With edges (10, 0) and (0, 10) and values 0,
        // 100 and 50 the slopes are 10 per pixel in x and 5 in y.
        auto plane = [&](float* out, float a0, float a1, float a2) {
          float da = a1 - a0, db = a2 - a0;
          out[0] = a0;
          out[1] = (da * by - db * ay) * inv;
          out[2] = (db * ax - da * bx) * inv;
        };
        plane(pr.iw, sv[0].iw, sv[1].iw, sv[2].iw);
        if (flags & kPixTexture) {
          float tw = static_cast<float>(tex->texel_width()), th = static_cast<float>(tex->texel_height());
          if (flags & kPixAffine) {
            plane(pr.uw, sv[0].u * tw, sv[1].u * tw, sv[2].u * tw);
            plane(pr.vw, sv[0].v * th, sv[1].v * th, sv[2].v * th);
          } else {
            // u/z and v/z are linear on the screen while u and v are not, so the planes hold the
            // divided values, to be recovered through the 1/z plane.
            plane(pr.uw, sv[0].u * sv[0].iw * tw, sv[1].u * sv[1].iw * tw, sv[2].u * sv[2].iw * tw);
            plane(pr.vw, sv[0].v * sv[0].iw * th, sv[1].v * sv[1].iw * th, sv[2].v * sv[2].iw * th);
          }
        }
        plane(pr.r, sv[0].r, sv[1].r, sv[2].r);
        plane(pr.g, sv[0].g, sv[1].g, sv[2].g);
        plane(pr.b, sv[0].b, sv[1].b, sv[2].b);
        // Without this flag the specular planes stay unset, as do the texture planes without
        // kPixTexture.
        if (flags & kPixSpecular) {
          plane(pr.sr, sv[0].sr, sv[1].sr, sv[2].sr);
          plane(pr.sg, sv[0].sg, sv[1].sg, sv[2].sg);
          plane(pr.sb, sv[0].sb, sv[1].sb, sv[2].sb);
        }
        out.own_prims.push_back(pr);
        out.own_keys.push_back(sort_z);
      }
    }
    sv[1] = sv[2];
  }
}

// Puts the primitives in drawing order, estimates the work to pick a thread count, then draws
// directly or through bands.
void Renderer::rasterize() {
  size_t n = prim_ptr_.size();
  // Lines and points are counted here too.
  stats_.triangles += n;
  if (n == 0) return;
  const uint32_t* order = nullptr;
  if (sort_mode_ == kSortFrontToBack || sort_mode_ == kSortBackToFront) {
    // Stable least-significant-digit radix sort on the depth keys.
    bool desc = sort_mode_ == kSortBackToFront;
    order_.resize(n), order_tmp_.resize(n);
    std::vector<uint32_t>& keys = keys_;
    keys.resize(n);
    for (size_t i = 0; i < n; ++i) {
      uint32_t k = sortable(sort_keys_[i]);
      // Inverting the keys, rather than reversing the result, keeps equal depths in their original
      // order in both directions.
      keys[i] = desc ? ~k : k;
      order_[i] = static_cast<uint32_t>(i);
    }
    for (int pass = 0; pass < 4; ++pass) {
      int shift = pass * 8;
      // Counts are stored one slot up, so that after the running sum count[b] is the first output
      // position of digit b.
      uint32_t count[257] = {};
      for (size_t i = 0; i < n; ++i) ++count[(keys[order_[i]] >> shift & 255) + 1];
      // Such a pass would change nothing. It is skipped before the swap, so order_ holds the
      // current order at all times.
      if (count[1 + (keys[order_[0]] >> shift & 255)] == n) continue;  // all equal in this digit
      for (int b = 0; b < 256; ++b) count[b + 1] += count[b];
      for (size_t i = 0; i < n; ++i) order_tmp_[count[keys[order_[i]] >> shift & 255]++] = order_[i];
      std::swap(order_, order_tmp_);
    }
    order = order_.data();
  }
  // The work: pixels covered, and a set-up cost per primitive (per band it touches). A thread
  // is worth waking for about 24 K pixels of it (a few tenths of a millisecond: small pictures
  // stay on few threads, so more threads never cost time); bands are sized so that each thread
  // gets about four, for balance, with at least 8 rows each.
  const int rows = state_.clip_y1 - state_.clip_y0, cols = state_.clip_x1 - state_.clip_x0;
  int t = 1;
  if (threads_ > 1) {
    int64_t work = 0;
    for (size_t k = 0; k < n; ++k) {
      const Prim& p = *prim_ptr_[k];
      if (p.kind != PrimKind::triangle) {
        work += 64 + 2 * (p.row1 - p.row0);
        continue;
      }
      const int64_t area2 = static_cast<int64_t>(p.fx[1] - p.fx[0]) * (p.fy[2] - p.fy[0]) -
                            static_cast<int64_t>(p.fx[2] - p.fx[0]) * (p.fy[1] - p.fy[0]);
      // Dividing by 512 turns twice the area in 1/256 pixels into pixels: a right triangle with
      // 10-pixel legs gives 25600 / 512 = 50.
      work += 64 + (area2 < 0 ? -area2 : area2) / 512;
    }
    // No more threads than there are 8-row bands: 20 rows allow at most 3.
    t = std::min(threads_for(work, 24576), (rows + 7) / 8);
  }
  // A band's colour and depth rows (about 32 K pixels) stay in the core's own cache while its
  // primitives are drawn; a picture larger than the cache is drawn band by band on one thread
  // too.
  const int cache_rows = std::clamp(32768 / std::max(cols, 1), 8, 64);
  // A small picture on one thread skips the bins and draws each primitive over the full height.
  if (t <= 1 && static_cast<int64_t>(rows) * cols <= 512 * 1024) {
    RasterCounters cnt;
    for (size_t i = 0; i < n; ++i)
      raster_prim(state_, *prim_ptr_[order ? order[i] : i], state_.clip_y0, state_.clip_y1, cnt);
    stats_.pixels += cnt.pixels;
    return;
  }
  // Example: 1080 rows of 1920 pixels on 8 threads ask for 34 rows per band, but the cache limit
  // is 17. That makes 64 bands, the last with 9 rows.
  band_rows_ = std::clamp((rows + 4 * t - 1) / (4 * t), 8, cache_rows);
  int nb = (rows + band_rows_ - 1) / band_rows_;
  // The bins only grow, so their buffers are reused; band_count_ tells how many are in use.
  if (static_cast<int>(bins_.size()) < nb) bins_.resize(nb);
  for (int b = 0; b < nb; ++b) bins_[b].clear();
  // Filling the bins in drawing order is what preserves that order within each band, whichever
  // thread draws it.
  for (size_t k = 0; k < n; ++k) {
    uint32_t i = order ? order[k] : static_cast<uint32_t>(k);
    const Prim& p = *prim_ptr_[i];
    int r0 = std::max(p.row0, state_.clip_y0), r1 = std::min(p.row1, state_.clip_y1);
    if (r0 >= r1) continue;
    // The end row is exclusive, so the last band comes from r1 - 1. With 16-row bands, rows 10 to
    // 39 fall into bands 0, 1 and 2.
    int b0 = (r0 - state_.clip_y0) / band_rows_, b1 = (r1 - 1 - state_.clip_y0) / band_rows_;
    for (int b = b0; b <= b1; ++b) bins_[b].push_back(i);
  }
  band_count_ = nb;
  // The counters must be reset before the job starts, since the threads begin taking bands at
  // once.
  next_band_.store(0);
  job_pixels_.store(0);
  // With t = 1 this runs all the bands on the calling thread.
  run_job(t, [this](int) { run_bands(); });
  stats_.pixels += job_pixels_.load();
}

}  // namespace renderer
