// Fuzz target of the renderer's file readers: text ".x" meshes, BMP and PPM images. The first
// byte chooses the reader; a successful mesh is also drawn once, a successful image is
// turned into a texture.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/surface.h"
#include "renderer/renderer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  uint8_t kind = data[0] % 3;
  const uint8_t* d = data + 1;
  size_t n = size - 1;
  if (kind == 0) {
    renderer::MeshPtr mesh = renderer::Mesh::create();
    if (!mesh->load_x(reinterpret_cast<const char*>(d), n, nullptr)) return 0;
    mesh->generate_normals(1.0f);
    static std::vector<uint16_t> pixels(64 * 48);
    core::Surface s;
    s.pixels = pixels.data();
    s.width = 64, s.height = 48, s.pitch = 64;
    renderer::Device device(s);
    renderer::FramePtr root = renderer::Frame::create();
    renderer::FramePtr camera = renderer::Frame::create(root.get());
    camera->set_position(root.get(), {0, 0, -10});
    renderer::FramePtr obj = renderer::Frame::create(root.get());
    obj->add_visual(mesh);
    renderer::ViewportPtr vp = renderer::Viewport::create(device, camera, 0, 0, 64, 48);
    vp->clear(renderer::Viewport::kClearTarget | renderer::Viewport::kClearDepth);
    vp->render(*root);
    renderer::PickList hits;
    vp->pick(32, 24, hits);
    return 0;
  }
  formats::Image im;
  bool ok = kind == 1 ? formats::decode_bmp(d, n, im, nullptr) : formats::decode_ppm(d, n, im, nullptr);
  if (ok && static_cast<size_t>(im.width) * im.height <= (1u << 20)) {
    renderer::TexturePtr t = renderer::Texture::create(im);
    t->set_decal_transparency(true);
  }
  return 0;
}
