// The default 3D resources: the default shape (a textured crate), the default visual with its
// ball model and texture image, the fallback 3DS model, the default camera, the placeholder 3D
// background image, and the ten hood meshes of the five 3D background types.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "assets/generators.h"
#include "project/aspect3d.h"
#include "formats/file3ds.h"
#include "formats/palette.h"
#include "scene/visual.h"

namespace assets {
namespace {

using project::ShapeFace;
using formats::Triangle;
using formats::TriangleList;
using core::Vec3;

constexpr double kPi = 3.14159265358979323846;

template <class Bytes>
bool write(const std::filesystem::path& path, const Bytes& bytes) {
  return write_file(path, bytes.data(), bytes.size());
}

// Orders a triangle so that its front side faces away from (outward) or toward (inward) a
// centre point: the engine's front side is the one the cross product of its edges points to.
Triangle facing(Vec3 a, Vec3 b, Vec3 c, Vec3 centre, bool outward) {
  const Vec3 n = core::cross(b - a, c - a);
  const Vec3 mid = (a + b + c) * (1.0f / 3.0f) - centre;
  if ((core::dot(n, mid) > 0) != outward) std::swap(b, c);
  return Triangle{{a, b, c}};
}

// ---- The default shape: a 1 m crate, each side its own tile ----------------------------------

constexpr int kTile = 64;

uint8_t entry(int r, int g, int b) { return uint8_t(formats::nearest_entry(r, g, b)); }

std::vector<uint8_t> crate_texture(int tiles) {
  const int rows = ((tiles + 3) / 4) * kTile;
  std::vector<uint8_t> t(size_t(256) * size_t(rows), 0);
  static const int kColours[6][3] = {{200, 120, 60}, {170, 100, 50}, {210, 140, 70},
                                     {160, 90, 40},  {220, 160, 90}, {140, 80, 40}};
  for (int k = 0; k < tiles; ++k) {
    const int x0 = (k % 4) * kTile, y0 = (k / 4) * kTile;
    const int* c = kColours[k % 6];
    for (int y = 0; y < kTile; ++y)
      for (int x = 0; x < kTile; ++x) {
        const bool border = x < 5 || y < 5 || x >= kTile - 5 || y >= kTile - 5;
        const bool brace = std::abs(x - y) < 4 || std::abs(x + y - (kTile - 1)) < 4;
        const int grain = ((y * 7 + (x >> 3) * 13) % 11) - 5;
        int r = c[0] + grain * 3, g = c[1] + grain * 2, b = c[2] + grain;
        if (border || brace) r = r * 3 / 5, g = g * 3 / 5, b = b * 3 / 5;
        if (border && (x + y) % 16 < 2) r = g = b = 60;  // nails
        t[size_t(y0 + y) * 256 + size_t(x0 + x)] = entry(r, g, b);
      }
  }
  return t;
}

std::vector<uint8_t> default_shape() {
  // For each side: the top-left corner (vertex 0) and the corners to its right (1) and below
  // it (2), as seen from outside; vertex 3 completes the quad.
  static const int kSides[6][3][3] = {
      {{-500, 500, -500}, {500, 500, -500}, {-500, -500, -500}},  // front (-z)
      {{500, 500, 500}, {-500, 500, 500}, {500, -500, 500}},      // back (+z)
      {{500, 500, -500}, {500, 500, 500}, {500, -500, -500}},     // right (+x)
      {{-500, 500, 500}, {-500, 500, -500}, {-500, -500, 500}},   // left (-x)
      {{-500, 500, 500}, {500, 500, 500}, {-500, 500, -500}},     // top (+y)
      {{-500, -500, -500}, {500, -500, -500}, {-500, -500, 500}}, // bottom (-y)
  };
  std::vector<ShapeFace> faces;
  for (int k = 0; k < 6; ++k) {
    ShapeFace f{};
    f.flags = project::face_flag::quad;
    f.texture = (k / 4) * kTile * 256 + (k % 4) * kTile;
    for (int c = 0; c < 3; ++c) std::memcpy(f.v[c], kSides[k][c], sizeof f.v[c]);
    for (int a = 0; a < 3; ++a) f.v[3][a] = f.v[1][a] + f.v[2][a] - f.v[0][a];
    faces.push_back(f);
  }
  int32_t header[16] = {};
  header[project::shape_word::texture_flag] = 0;
  header[project::shape_word::tile] = kTile;
  header[project::shape_word::vertex_scale] = 256;
  std::vector<uint8_t> texture = crate_texture(6);
  texture.resize(project::shape_texture_bytes(faces, kTile), 0);
  return project::encode_shape(header, faces, texture);
}

// ---- Models -----------------------------------------------------------------------------------

// A ball of radius r: rings of quads between the poles.
TriangleList ball(float r, int around, int rings) {
  TriangleList t;
  auto point = [&](int i, int j) {
    const double th = 2 * kPi * i / around, ph = kPi * j / rings;
    return Vec3(float(r * std::sin(ph) * std::sin(th)), float(r * std::cos(ph)), float(r * std::sin(ph) * std::cos(th)));
  };
  for (int j = 0; j < rings; ++j)
    for (int i = 0; i < around; ++i) {
      const Vec3 a = point(i, j), b = point(i + 1, j), c = point(i + 1, j + 1), d = point(i, j + 1);
      if (j > 0) t.push_back(facing(a, b, c, {}, true));
      if (j < rings - 1) t.push_back(facing(a, c, d, {}, true));
    }
  return t;
}

TriangleList box(float half) {
  TriangleList t;
  for (int axis = 0; axis < 3; ++axis)
    for (int sign = -1; sign <= 1; sign += 2) {
      Vec3 c[4];
      for (int k = 0; k < 4; ++k) {
        float p[3];
        p[axis] = sign * half;
        p[(axis + 1) % 3] = (k == 1 || k == 2) ? half : -half;
        p[(axis + 2) % 3] = k >= 2 ? half : -half;
        c[k] = {p[0], p[1], p[2]};
      }
      t.push_back(facing(c[0], c[1], c[2], {}, true));
      t.push_back(facing(c[0], c[2], c[3], {}, true));
    }
  return t;
}

// ---- Images -----------------------------------------------------------------------------------

// The default texture of visuals: bright checks under a frame, so that the six views and wraps
// read clearly on a model.
std::vector<uint8_t> default_image() {
  constexpr int n = 128;
  std::vector<uint32_t> px(n * n);
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      const bool check = ((x / 16) + (y / 16)) & 1;
      const int hue = (x / 32 + 2 * (y / 32)) % 4;
      static const uint32_t kHues[4] = {0xE04030, 0x30A0E0, 0xE0C030, 0x40C060};
      uint32_t c = check ? kHues[hue] : 0xF0F0F0;
      if (x < 4 || y < 4 || x >= n - 4 || y >= n - 4) c = 0x202020;
      px[size_t(y * n + x)] = c;
    }
  return project::encode_bmp24(n, n, px.data());
}

// The placeholder 3D background: a 64 x 64 24-bit image, exactly 12342 bytes.
std::vector<uint8_t> placeholder_background() {
  constexpr int n = 64;
  std::vector<uint32_t> px(n * n);
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      const uint32_t v = uint32_t(96 + y);
      px[size_t(y * n + x)] = v << 16 | v << 8 | (v + 40);
    }
  return project::encode_bmp24(n, n, px.data());
}

// ---- Hood meshes --------------------------------------------------------------------------------

// The profile of a hood type: radius and height of its rings from bottom to top.
struct Profile {
  std::vector<float> radius, height;
};

// Every hood point lies within the unit sphere, so that the hood scaled to just inside the
// clipping distance is never cut by the back plane.
Profile hood_profile(int type) {
  Profile p;
  auto add = [&](double r, double h) { p.radius.push_back(float(r)), p.height.push_back(float(h)); };
  auto arc = [&](double from, double to, double flatten, int steps) {
    for (int k = 0; k <= steps; ++k) {
      const double a = from + (to - from) * k / steps;
      add(std::cos(a), flatten * std::sin(a));
    }
  };
  switch (type) {
    case 0:  // cylinder band, 45 degrees above and below the horizon
      for (int k = 0; k <= 4; ++k) add(0.7, -0.7 + 0.35 * k);
      break;
    case 1:  // narrow tall band
      for (int k = 0; k <= 6; ++k) add(0.5, -0.85 + 0.85 / 3 * k);
      break;
    case 2:  // round dome over a skirt that leans in down to 60 degrees below the horizon
      add(0.5, -0.866);
      arc(0, kPi / 2, 1.0, 8);
      break;
    case 3:  // low dome: a flattened cap over the same skirt
      add(0.5, -0.866);
      arc(0, kPi / 2, 0.5, 8);
      break;
    default:  // the whole sphere
      arc(-kPi / 2, kPi / 2, 1.0, 12);
      break;
  }
  return p;
}

// Half a hood: the front half (z >= 0) or the back half, faces toward the camera at the centre.
std::string hood_mesh(int type, bool back) {
  const Profile p = hood_profile(type);
  constexpr int kSteps = 16;  // around one half
  std::vector<float> xyz;
  std::vector<int> tris;
  const size_t rows = p.radius.size();
  for (size_t j = 0; j < rows; ++j)
    for (int i = 0; i <= kSteps; ++i) {
      const double th = (back ? kPi / 2 : -kPi / 2) + kPi * i / kSteps;  // from the +z side's edge
      xyz.push_back(float(p.radius[j] * std::sin(th)));
      xyz.push_back(p.height[j]);
      xyz.push_back(float(p.radius[j] * std::cos(th)));
    }
  auto vertex = [&](size_t j, int i) { return int(j * (kSteps + 1) + size_t(i)); };
  auto at = [&](int v) { return Vec3(xyz[size_t(3 * v)], xyz[size_t(3 * v + 1)], xyz[size_t(3 * v + 2)]); };
  auto add = [&](int a, int b, int c) {
    const Vec3 va = at(a), vb = at(b), vc = at(c);
    if (core::length(core::cross(vb - va, vc - va)) < 1e-9f) return;  // a pole
    const Triangle t = facing(va, vb, vc, {}, false);
    tris.push_back(a);
    if (t.v[1] == vb) tris.push_back(b), tris.push_back(c);
    else tris.push_back(c), tris.push_back(b);
  };
  for (size_t j = 0; j + 1 < rows; ++j)
    for (int i = 0; i < kSteps; ++i) {
      add(vertex(j, i), vertex(j, i + 1), vertex(j + 1, i + 1));
      add(vertex(j, i), vertex(j + 1, i + 1), vertex(j + 1, i));
    }
  const std::string name = "hood" + std::to_string(type) + (back ? "b" : "a");
  return project::encode_x_mesh(name, xyz, tris);
}

}  // namespace

bool generate_scene_assets(const std::filesystem::path& base) {
  bool ok = write(base / "3dshapes/default_.a3d", default_shape());
  // The default visual: a ball wearing the default image in six views.
  const std::string line = "1" + std::string(scene::kDefaultPartLine) + "\r\n";
  ok = ok && write(base / "visuals/default_.v3d", line);
  ok = ok && write(base / "visuals/default_.3ds", formats::encode_3ds(ball(0.5f, 16, 10), "ball"));
  ok = ok && write(base / "3dsfiles/default_.3ds", formats::encode_3ds(box(0.5f), "box"));
  // The whole screen, field-of-view exponent 7.
  int32_t record[project::kCameraRecordWords] = {0, 0, 640, 639, 320, 480, 479, 240, 639, 479};
  record[project::camera_field::number] = 0;
  record[project::camera_field::field_divisor] = -128;
  record[project::camera_field::fov] = 7;
  record[project::camera_field::centre_x] = 320;
  record[project::camera_field::centre_y] = 240;
  record[project::camera_field::pair_a] = 20;
  record[project::camera_field::pair_b] = 40;
  ok = ok && write(base / "cameras/default_.03d", project::encode_camera(record));
  ok = ok && write(base / "images/default_.bmp", default_image());
  ok = ok && write(base / "bckgrnds/bkgr000_.bmp", placeholder_background());
  for (int type = 0; type < 5; ++type)
    for (bool back : {false, true}) {
      const std::string name = "hood" + std::to_string(type) + (back ? "b.x" : "a.x");
      ok = ok && write(base / "data" / name, hood_mesh(type, back));
    }
  return ok;
}

}  // namespace assets
