// Shared set-up of the renderer tests: an off-screen surface with a device, a scene root, a
// camera and a viewport, plus small meshes and textures built in code.
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "renderer/renderer.h"
#include "tests/support/golden.h"
#include "tests/support/png_io.h"
#include "tests/support/scratch.h"

namespace scene_test {

using namespace renderer;
using namespace core;

// An 8-bit checker texture: 8 x 8 squares of two palette colours, plus a marker corner.
inline formats::Image checker_image(int size, uint32_t a, uint32_t b) {
  formats::Image im = formats::Image::make(size, size, 8);
  im.palette[1] = a;
  im.palette[2] = b;
  im.palette[3] = 0xFFFF00;
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      uint8_t v = ((x * 8 / size) + (y * 8 / size)) % 2 ? 2 : 1;
      if (x < size / 8 && y < size / 8) v = 3;
      im.pixels[static_cast<size_t>(y) * size + x] = v;
    }
  return im;
}

// A cube of side 2 centred on the origin; faces in the order +z, −z, +x, −x, +y, −y, each
// with texture coordinates over the whole texture, each split into div x div quads.
inline MeshPtr make_cube(TexturePtr tex, Color colour = 0xFFFFFFFF, int div = 1) {
  MeshPtr m = Mesh::create();
  // For each face: its outward axis and two in-plane axes ordered so the corners run
  // clockwise seen from outside.
  const Vec3 n[6] = {{0, 0, 1}, {0, 0, -1}, {1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}};
  for (const Vec3& nn : n) {
    Vec3 up = std::fabs(nn.y) > 0.5f ? Vec3{0, 0, 1} : Vec3{0, 1, 0};
    // Seen from outside (looking along −n) right = up × (−n) in left-handed axes.
    Vec3 right = cross(up, -nn);
    for (int j = 0; j < div; ++j)
      for (int i = 0; i < div; ++i) {
        float a0 = static_cast<float>(i) / div, a1 = static_cast<float>(i + 1) / div;
        float b0 = static_cast<float>(j) / div, b1 = static_cast<float>(j + 1) / div;
        auto at = [&](float a, float b) { return nn - right + right * (2 * a) + up - up * (2 * b); };
        Face f;
        f.add_vertex(at(a0, b0));
        f.add_vertex(at(a1, b0));
        f.add_vertex(at(a1, b1));
        f.add_vertex(at(a0, b1));
        f.set_texture_coordinates(0, a0, b0);
        f.set_texture_coordinates(1, a1, b0);
        f.set_texture_coordinates(2, a1, b1);
        f.set_texture_coordinates(3, a0, b1);
        f.set_color(colour);
        f.set_texture(tex);
        m->add_face(f);
      }
  }
  m->set_perspective(true);
  m->generate_normals(0.5f);
  return m;
}

// A quad in the plane z = 0 facing −z (toward a camera on the −z side).
inline MeshPtr make_quad(float w, float h, Color colour, TexturePtr tex = nullptr) {
  MeshPtr m = Mesh::create();
  Face f;
  f.add_vertex({-w / 2, h / 2, 0});
  f.add_vertex({w / 2, h / 2, 0});
  f.add_vertex({w / 2, -h / 2, 0});
  f.add_vertex({-w / 2, -h / 2, 0});
  f.set_texture_coordinates(0, 0, 0);
  f.set_texture_coordinates(1, 1, 0);
  f.set_texture_coordinates(2, 1, 1);
  f.set_texture_coordinates(3, 0, 1);
  f.set_color(colour);
  f.set_texture(tex);
  m->add_face(f);
  m->set_perspective(true);
  m->generate_normals(0);
  return m;
}

// A UV sphere around the y axis.
inline MeshPtr make_sphere(float radius, int slices, int stacks, Color colour) {
  MeshPtr m = Mesh::create();
  auto point = [&](int i, int j) {
    float th = 2 * 3.14159265f * i / slices, ph = 3.14159265f * j / stacks;
    return Vec3{radius * std::sin(ph) * std::sin(th), radius * std::cos(ph), radius * std::sin(ph) * std::cos(th)};
  };
  for (int j = 0; j < stacks; ++j)
    for (int i = 0; i < slices; ++i) {
      Face f;
      // Clockwise seen from outside (i grows to the viewer's left).
      f.add_vertex(point(i + 1, j));
      f.add_vertex(point(i, j));
      f.add_vertex(point(i, j + 1));
      f.add_vertex(point(i + 1, j + 1));
      if (j == 0) f.vertices.erase(f.vertices.begin()), f.u.pop_back(), f.v.pop_back();
      else if (j == stacks - 1) f.vertices.erase(f.vertices.begin() + 2), f.u.pop_back(), f.v.pop_back();
      f.set_color(colour);
      m->add_face(f);
    }
  m->set_perspective(true);
  m->generate_normals(1.5708f);
  return m;
}

// An open cylinder around the y axis.
inline MeshPtr make_cylinder(float radius, float height, int slices, Color colour) {
  MeshPtr m = Mesh::create();
  for (int i = 0; i < slices; ++i) {
    float a0 = 2 * 3.14159265f * i / slices, a1 = 2 * 3.14159265f * (i + 1) / slices;
    Vec3 p0{radius * std::sin(a0), 0, radius * std::cos(a0)}, p1{radius * std::sin(a1), 0, radius * std::cos(a1)};
    Face f;
    f.add_vertex(p1 + Vec3{0, height / 2, 0});
    f.add_vertex(p0 + Vec3{0, height / 2, 0});
    f.add_vertex(p0 - Vec3{0, height / 2, 0});
    f.add_vertex(p1 - Vec3{0, height / 2, 0});
    f.set_color(colour);
    m->add_face(f);
  }
  m->set_perspective(true);
  m->generate_normals(1.5708f);
  return m;
}

struct RenderRig {
  int width, height;
  std::vector<uint16_t> pixels;    // the 5-6-5 target
  std::vector<uint32_t> pixels32;  // or the 32-bit one (deep)
  core::Surface surface;
  core::Surface32 surface32;
  std::unique_ptr<Device> device;
  FramePtr scene, camera;
  ViewportPtr viewport;

  RenderRig(int w = 256, int h = 192, bool deep = false)
      : width(w), height(h), pixels(deep ? 0 : static_cast<size_t>(w) * h), pixels32(deep ? static_cast<size_t>(w) * h : 0) {
    surface.pixels = pixels.data();
    surface.width = w, surface.height = h, surface.pitch = w;
    device = std::make_unique<Device>(surface);
    if (deep) device->set_target(surface32 = core::Surface32{pixels32.data(), w, h, w});
    device->set_dither(false);
    scene = Frame::create();
    camera = Frame::create(scene.get());
    camera->set_position(scene.get(), {0, 0, -5});
    camera->set_orientation(scene.get(), {0, 0, 1}, {0, 1, 0});
    viewport = Viewport::create(*device, camera, 0, 0, w, h);
    viewport->set_back(100);
    viewport->set_front(0.5f);
    viewport->set_field(0.25f);
  }

  void draw(Frame* root = nullptr) {
    viewport->clear(Viewport::kClearTarget | Viewport::kClearDepth);
    viewport->render(root ? *root : *scene);
  }

  uint16_t at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
  uint32_t at32(int x, int y) const { return pixels32[static_cast<size_t>(y) * width + x]; }
  Picture picture() const {
    if (pixels32.empty()) return from_rgb565(pixels.data(), width, height, width);
    Picture p{width, height, std::vector<uint8_t>(pixels32.size() * 3)};
    for (size_t i = 0; i < pixels32.size(); ++i)
      for (int c = 0; c < 3; ++c) p.rgb[i * 3 + c] = static_cast<uint8_t>(pixels32[i] >> (16 - 8 * c));
    return p;
  }
};

// The running test's scratch folder: its pictures for viewing and the files it makes.
inline std::string picture_dir() { return testing_support::scratch_folder("zuvel-pictures-").string(); }

// Compares the rig's picture with tests/renderer/golden/NAME.png. The picture is always
// written into the scratch folder for viewing; ZUVEL_UPDATE_GOLDEN=1 rewrites the golden file.
inline void expect_golden(const RenderRig& rig, const std::string& name) {
  std::string out = picture_dir() + "/" + name + ".png";
  ASSERT_TRUE(write_png_rgb565(out, rig.pixels.data(), rig.width, rig.height, rig.width));
  std::string golden = std::string(ZUVEL_SOURCE_DIR) + "tests/renderer/golden/" + name + ".png";
  const char* update = std::getenv("ZUVEL_UPDATE_GOLDEN");
  if (update && *update == '1') {
    ASSERT_TRUE(write_png_rgb565(golden, rig.pixels.data(), rig.width, rig.height, rig.width));
    return;
  }
  Picture want;
  ASSERT_TRUE(read_png(golden, want)) << "missing golden picture " << golden << " (actual: " << out << ")";
  const Picture got = rig.picture();
  ASSERT_EQ(want.width, got.width);
  ASSERT_EQ(want.height, got.height);
  EXPECT_EQ(test_support::picture_difference(got.rgb, want.rgb), "") << name << " (actual: " << out << ")";
}

}  // namespace scene_test
