// Inside the software renderer: the primitive records passed from the geometry stage to the
// rasterizer, the per-render drawing state and the renderer that owns the reusable buffers
// and worker threads.
#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

#include "renderer/renderer.h"

namespace renderer {

// Pixel-stage switches of one primitive.
enum : uint32_t {
  kPixTexture = 1,
  kPixLinear = 2,       // bilinear texel filtering
  kPixAlphaTest = 4,    // texture has transparent texels
  kPixFog = 8,
  kPixBlend = 16,       // face alpha below 255
  kPixSpecular = 32,
  kPixZTest = 64,
  kPixVariantBits = 127,
  kPixZWrite = 128,
  kPixAffine = 256,     // texture coordinates interpolated without perspective
};

enum class PrimKind : uint8_t { triangle, line, point };

// One primitive in screen space. Attribute planes: a(px, py) = a + dx·(px − ox) + dy·(py − oy)
// at pixel centres (px, py) = (i + 0.5, j + 0.5).
struct Prim {
  PrimKind kind;
  uint8_t alpha;      // 255 opaque
  uint16_t pad;
  uint32_t flags;
  int32_t fx[3], fy[3];  // vertices in 1/16 pixel, sorted by y (triangles)
  int row0, row1;        // rows covered: row0 <= j < row1
  float ox, oy;
  float iw[3];           // 1/z: value, d/dx, d/dy
  float uw[3], vw[3];    // u/z, v/z (or u, v when affine), in texels
  float r[3], g[3], b[3];     // diffuse colour 0..255
  float sr[3], sg[3], sb[3];  // specular colour 0..255
  const Texture* texture;
  float lx[2], ly[2];    // line end points (pixels), points use lx[0], ly[0]
};

// State shared by every primitive of one render call.
struct DrawState {
  uint16_t* colour = nullptr;    // 5-6-5 target
  uint32_t* colour32 = nullptr;  // or the 32-bit one (deep)
  bool deep = false;
  int pitch = 0;
  float* depth = nullptr;
  int depth_pitch = 0;
  int clip_x0 = 0, clip_y0 = 0, clip_x1 = 0, clip_y1 = 0;  // scissor, exclusive ends
  bool dither = false;
  bool wide = false;     // 8-wide spans (the processor has AVX2)
  bool stipple = false;  // screen-door translucency instead of blending
  float fog_start = 0, fog_end = 1;
  float fog_scale = 256;  // 256 / (end − start)
  int fog_r = 0, fog_g = 0, fog_b = 0;
};

// Counters of one band or thread.
struct RasterCounters {
  uint64_t pixels = 0;
};

void raster_prim(const DrawState& st, const Prim& p, int band0, int band1, RasterCounters& c);

// A vertex on its way through clipping: camera-space position and attributes.
struct ClipVertex {
  Vec3 p;
  float u, v;
  float r, g, b;
  float sr, sg, sb;
};

struct LightRec {
  LightType type;
  Vec3 colour;
  Vec3 pos, dir;  // camera space; dir is the direction the light travels
  float range, cos_umbra, cos_penumbra;
  float att0, att1, att2;
};

class Renderer {
 public:
  explicit Renderer(Device& device);
  ~Renderer();
  void set_threads(int n);
  void render(const Viewport& vp, Frame& scene);
  RenderStats take_stats();
  // Runs fn(worker) on workers 0 .. n − 1 (worker 0 is the caller; only those are woken) and
  // waits for them. The job is passed as a plain function and context pointer: nothing is
  // allocated per job.
  template <class Fn>
  void run_job(int n, const Fn& fn) {
    run_job_raw(n, [](const void* c, int w) { (*static_cast<const Fn*>(c))(w); }, &fn);
  }
  void run_job_raw(int n, void (*fn)(const void*, int), const void* ctx);
  int threads() const { return threads_; }
  // Threads worth waking for `work` units when each thread should get at least `per_thread`.
  int threads_for(int64_t work, int64_t per_thread) const;

 private:
  struct Instance {
    const Mesh* mesh;
    const Texture* decal;
    Matrix world;
    Color override_colour;
    bool use_override;
    bool zbuffer;
  };
  void collect(Frame& f, const Matrix& parent, bool draw_lights_only, Color colour, bool override,
               bool zbuffer, int depth);
  void add_light(const Light& l, const Matrix& world);
  // Where the geometry stage of one thread puts its primitives.
  struct GeomOut {
    std::vector<ClipVertex> poly;
    std::vector<Prim> own_prims;
    std::vector<float> own_keys;
  };
  struct Segment {
    int source;  // index into geom_
    uint32_t begin, end;
  };
  void draw_mesh(const Instance& in, GeomOut& out, int face0, int face1, const Matrix& m);
  void draw_decal(const Instance& in, GeomOut& out);
  void emit_polygon(GeomOut& out, const ClipVertex* v, int n, uint32_t flags, uint8_t alpha,
                    const Texture* tex, PrimKind kind, float sort_z);

  void light_vertex(Vec3 p, Vec3 n, Vec3 base, float alpha, const Material* m, Vec3 obj_centre,
                    ClipVertex& out) const;
  void rasterize();

  Device& device_;
  DrawState state_;
  // Per render call.
  std::vector<Instance> instances_;
  std::vector<LightRec> lights_;
  std::vector<Segment> segments_;
  std::vector<size_t> segment_starts_;
  std::vector<const Prim*> prim_ptr_;  // every primitive of the render call, in order
  std::vector<float> sort_keys_;
  uint32_t fog_flag_ = 0;
  std::vector<uint32_t> order_, order_tmp_, keys_;
  std::vector<Vec3> cam_pos_;
  std::vector<GeomOut> geom_;  // one per thread
  Matrix view_;
  float scale_ = 1, screen_scale_ = 1, cx_ = 0, cy_ = 0, front_ = 1, back_ = 100;  // screen_scale_: at render scale 1
  float guard_x0_ = 0, guard_x1_ = 0, guard_y0_ = 0, guard_y1_ = 0;
  bool view_specular_ = false;
  int sort_mode_ = kSortNone;
  RenderStats stats_;

  // Bands and workers. Each worker sleeps on its own wake counter, so a job wakes only the
  // threads it uses; the caller sleeps on the count of workers still busy.
  std::vector<std::vector<uint32_t>> bins_;
  int band_count_ = 0, band_rows_ = 16;
  int threads_ = 1;
  struct Worker {
    std::atomic<uint32_t> wake{0};
    std::thread thread;
  };
  std::unique_ptr<Worker[]> workers_;
  std::atomic<int> job_pending_{0};
  std::atomic<bool> quit_{false};
  std::atomic<int> next_band_{0};
  std::atomic<uint64_t> job_pixels_{0};
  void (*job_fn_)(const void*, int) = nullptr;
  const void* job_ctx_ = nullptr;
  void worker_main(int index);
  void stop_workers();
  void run_bands();
};

}  // namespace renderer
