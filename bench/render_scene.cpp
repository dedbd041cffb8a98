// Renderer benchmark: loads a scene written by bench/make-scene.py (N triangles, eight values
// per corner: x y z u v nx ny nz) into one mesh under one frame and draws it repeatedly into a
// RGB565 surface of 640 x 480 (or --size W x H, the same view; --bits 32: the 32-bit target of
// the render scale), clearing colour and depth each frame.
//
//   render-scene SCENE.txt TEXTURE.ppm [FRAMES] [--threads N] [--size WxH] [--bits 16|32]
//                [--translucent] [--scalar]
// (--scalar: pixel spans one pixel at a time instead of 8 wide)
//
// Prints: triangles=N fps=F Mtri/s=T Mpix/s=P threads=K
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "platform/display.h"
#include "core/files.h"
#include "renderer/renderer.h"

using namespace renderer;
using namespace core;

// Heap allocations are counted to show that drawing a frame allocates nothing.
static std::atomic<uint64_t> g_allocations{0};
void* operator new(size_t n) {
  ++g_allocations;
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }

namespace {

bool load_scene(const char* path, Mesh& mesh, bool translucent, int& count) {
  FILE* f = std::fopen(path, "r");
  if (!f) return false;
  if (std::fscanf(f, "%d", &count) != 1 || count < 0) return std::fclose(f), false;
  mesh.reserve(count * 3, count);
  for (int t = 0; t < count; ++t) {
    float v[24];
    for (float& x : v)
      if (std::fscanf(f, "%f", &x) != 1) return std::fclose(f), false;
    // The file gives each corner a normal; the face is turned so that its front side (the
    // one drawn) lies on the side of that normal.
    Vec3 p[3], n[3];
    float uv[3][2];
    for (int k = 0; k < 3; ++k) {
      const float* c = v + 8 * k;
      p[k] = {c[0], c[1], c[2]};
      uv[k][0] = c[3], uv[k][1] = c[4];
      n[k] = {c[5], c[6], c[7]};
    }
    int order[3] = {0, 1, 2};
    if (dot(cross(p[1] - p[0], p[2] - p[0]), n[0]) < 0) order[1] = 2, order[2] = 1;
    Face face;
    for (int k = 0; k < 3; ++k) {
      face.add_vertex(p[order[k]]);
      face.set_texture_coordinates(k, uv[order[k]][0], uv[order[k]][1]);
    }
    face.set_color(translucent ? 0x80FFFFFF : 0xFFFFFFFF);
    int fi = mesh.add_face(face);
    for (int k = 0; k < 3; ++k) mesh.set_corner_normal(fi, k, n[order[k]]);
  }
  std::fclose(f);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: render-scene SCENE.txt TEXTURE.ppm [FRAMES] [--threads N] [--size WxH] [--bits 16|32] [--translucent] [--scalar]\n");
    return 2;
  }
  int frames = 100, threads = 1, width = 640, height = 480, bits = 16;
  bool translucent = false, wide = true;
  for (int i = 3; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--threads") && i + 1 < argc) threads = std::atoi(argv[++i]);
    else if (!std::strcmp(argv[i], "--size") && i + 1 < argc) {
      if (std::sscanf(argv[++i], "%dx%d", &width, &height) != 2 || width < 1 || height < 1 || width > 8192 || height > 8192) {
        std::fprintf(stderr, "render-scene: --size wants WxH (1 to 8192 each)\n");
        return 2;
      }
    }
    else if (!std::strcmp(argv[i], "--bits") && i + 1 < argc) {
      bits = std::atoi(argv[++i]);
      if (bits != 16 && bits != 32) {
        std::fprintf(stderr, "render-scene: --bits wants 16 or 32\n");
        return 2;
      }
    }
    else if (!std::strcmp(argv[i], "--translucent")) translucent = true;
    else if (!std::strcmp(argv[i], "--scalar")) wide = false;
    else frames = std::atoi(argv[i]);
  }
  if (frames < 1) frames = 1;

  core::ReadAnywhere anywhere;  // the scene and texture are files named on the command line
  std::string error;
  TexturePtr tex = Texture::load(argv[2], &error);
  if (!tex) {
    std::fprintf(stderr, "render-scene: %s: %s\n", argv[2], error.c_str());
    return 1;
  }
  MeshPtr mesh = Mesh::create();
  int count = 0;
  if (!load_scene(argv[1], *mesh, translucent, count)) {
    std::fprintf(stderr, "render-scene: cannot read scene %s\n", argv[1]);
    return 1;
  }
  mesh->set_texture(tex);
  mesh->set_quality(kQualityGouraud);
  mesh->set_perspective(true);

  std::vector<uint16_t> pixels(bits == 16 ? static_cast<size_t>(width) * height : 0);
  std::vector<uint32_t> pixels32(bits == 32 ? static_cast<size_t>(width) * height : 0);
  platform::Surface surface;
  surface.pixels = pixels.data();
  surface.width = surface.pitch = width;
  surface.height = height;
  const core::Surface32 surface32{pixels32.data(), width, height, width};
  Device device(surface);
  if (bits == 32) device.set_target(surface32);
  device.set_threads(threads);
  device.set_texture_quality(0);
  device.set_dither(false);
  device.set_render_mode(1);
  device.set_wide_spans(wide);

  // Camera at the origin looking down −z; window 1.0 x 0.75 at distance 1.
  FramePtr root = Frame::create();
  root->set_scene_background_rgb(0.5f, 0.5f, 0.6f);
  root->set_scene_fog_color(color_rgb(0.5f, 0.5f, 0.6f));
  root->set_scene_fog_mode(0);
  root->set_scene_fog_params(10, 45, 0);
  root->set_scene_fog_enable(true);
  if (translucent) root->set_sort_mode(kSortBackToFront);
  FramePtr object = Frame::create(root.get());
  object->add_visual(mesh);
  FramePtr light = Frame::create(root.get());
  light->set_orientation(root.get(), {-1, -1, -1}, {0, 1, 0});  // shines from (1, 1, 1)
  light->add_light(Light::create(LightType::directional, 1, 1, 1));
  FramePtr camera = Frame::create(root.get());
  camera->set_orientation(root.get(), {0, 0, -1}, {0, 1, 0});
  ViewportPtr vp = Viewport::create(device, camera, 0, 0, width, height);
  vp->set_back(100);
  vp->set_front(1);
  vp->set_field(0.5f);

  auto frame = [&] {
    vp->clear(Viewport::kClearTarget | Viewport::kClearDepth);
    vp->render(*root);
    return device.update();
  };
  frame();  // warm-up: buffers reach their size
  frame();
  uint64_t allocations_before = g_allocations.load();
  RenderStats total;
  auto t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < frames; ++i) {
    RenderStats s = frame();
    total.pixels += s.pixels;
    total.triangles += s.triangles;
  }
  double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  uint64_t allocations = g_allocations.load() - allocations_before;
  if (allocations) std::fprintf(stderr, "render-scene: %llu heap allocations while drawing\n", static_cast<unsigned long long>(allocations));
  double fps = frames / secs;
  if (const char* png = std::getenv("RENDER_SCENE_PNG"))
    bits == 32 ? platform::write_png(png, surface32) : platform::write_png(png, surface);
  std::printf("triangles=%d size=%dx%d bits=%d fps=%.1f Mtri/s=%.2f Mpix/s=%.1f threads=%d\n", count, width, height,
              bits, fps, count * fps / 1e6, total.pixels / secs / 1e6, device.threads());
  return 0;
}
