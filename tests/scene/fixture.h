// Shared set-up of the scene bridge tests: the generated base folder, a fixture folder for
// hand-made model files, element lines built in code, the aspect and state passes with the
// scene build, and golden pictures of the back buffer.
#pragma once
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/arena.h"
#include "core/math.h"
#include "core/strings.h"
#include "platform/display.h"
#include "project/aspect3d.h"
#include "scene/bridge.h"
#include "scene/bridge_functions.h"
#include "formats/file3ds.h"
#include "formats/palette.h"
#include "scene/visual.h"
#include "project/element.h"
#include "project/objects.h"
#include "project/project_file.h"
#include "shell/install.h"
#include "tests/support/golden.h"
#include "tests/support/png_io.h"
#include "core/config.h"
#include "tests/support/scratch.h"

namespace scene_test {

namespace fs = std::filesystem;
namespace word = project::word;
namespace flag = project::flag;

// Writes bytes to a file.
inline void write_bytes(const std::string& path, const void* data, size_t size) {
  fs::create_directories(fs::path(path).parent_path());
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr) << path;
  std::fwrite(data, 1, size, f);
  std::fclose(f);
}
template <class Bytes>
void write_bytes(const std::string& path, const Bytes& b) {
  write_bytes(path, b.data(), b.size());
}

inline formats::Triangle tri(core::Vec3 a, core::Vec3 b, core::Vec3 c) { return formats::Triangle{{a, b, c}}; }

// A unit quad facing -z (toward a camera in front of it), as two triangles.
inline formats::TriangleList quad_facing_camera(float half) {
  return {tri({-half, half, 0}, {half, half, 0}, {half, -half, 0}),
          tri({-half, half, 0}, {half, -half, 0}, {-half, -half, 0})};
}

// A box with its front sides outward.
inline formats::TriangleList box_model(float hx, float hy, float hz) {
  formats::TriangleList t;
  for (int axis = 0; axis < 3; ++axis)
    for (int sign = -1; sign <= 1; sign += 2) {
      const float h[3] = {hx, hy, hz};
      core::Vec3 c[4];
      for (int k = 0; k < 4; ++k) {
        float p[3];
        p[axis] = float(sign) * h[axis];
        p[(axis + 1) % 3] = (k == 1 || k == 2) ? h[(axis + 1) % 3] : -h[(axis + 1) % 3];
        p[(axis + 2) % 3] = k >= 2 ? h[(axis + 2) % 3] : -h[(axis + 2) % 3];
        c[k] = {p[0], p[1], p[2]};
      }
      for (auto [a, b, d] : {std::array<int, 3>{0, 1, 2}, std::array<int, 3>{0, 2, 3}}) {
        formats::Triangle x = tri(c[a], c[b], c[d]);
        const core::Vec3 n = core::cross(x.v[1] - x.v[0], x.v[2] - x.v[0]);
        if (core::dot(n, x.v[0] + x.v[1] + x.v[2]) < 0) std::swap(x.v[1], x.v[2]);
        t.push_back(x);
      }
    }
  return t;
}

// A BMP of w x h pixels from a function of (x, y) giving 0xRRGGBB.
template <class F>
std::vector<uint8_t> bmp(int w, int h, F colour) {
  std::vector<uint32_t> px(size_t(w) * size_t(h));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) px[size_t(y) * size_t(w) + size_t(x)] = colour(x, y);
  return project::encode_bmp24(w, h, px.data());
}

// A part line of a visual file: frame number and fields 2..31 as given in `fields` (field
// number -> text); the others take the default part line's values.
inline std::string part_line(int frame, const std::vector<std::pair<int, std::string>>& fields) {
  std::vector<std::string> f(32);
  std::string def(scene::kDefaultPartLine.substr(1));
  size_t at = 0;
  for (int n = 2; n <= 31; ++n) {
    const size_t bar = def.find('|', at);
    f[size_t(n)] = def.substr(at, bar == std::string::npos ? std::string::npos : bar - at);
    at = bar == std::string::npos ? def.size() : bar + 1;
  }
  f[1] = std::to_string(frame);
  for (const auto& [n, text] : fields) f[size_t(n)] = text;
  std::string line = f[1];
  for (int n = 2; n <= 31; ++n) line += "|" + f[size_t(n)];
  return line + "\r\n";
}

class SceneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(arena::init());
    ASSERT_TRUE(core::strings_init());
    ASSERT_EQ(core::load_math_tables(ZUVEL_TEST_BASE "data/"), nullptr);
    dir_ = testing_support::scratch_base("zuvel-scene-").string() + "/";
    core::config().base = dir_;  // the fixtures' files lie in the base folder
    core::config().data = std::string(ZUVEL_TEST_BASE) + "data/";
    core::config().quality = core::kDefaultQuality & ~scene::quality::background_3d;
    formats::set_screen_format(11);
    shell::install_subsystems();
    scene::install();
    scene::release_scene();
    project::elements() = project::ElementList{};
    project::Project& p = project::current_project();
    p.view = project::ViewSettings{};
    p.view.clipping = 200;
    p.view.closeness = 100;
    p.view.fog_start = 10 * 512;
    p.view.fog_end = 100 * 512;
    p.view.background_colour = 0x203040;
    p.view.hood_top = 0;
    p.view.hood_bottom = 479;
    core::assign(p.background_image, "");
    p.repetitions = 1;
  }
  void TearDown() override { scene::release_scene(); }

  std::string path(const std::string& rel) const { return dir_ + rel; }

  // Adds an element of this type (on) with aspect path and the given fields.
  int add(int type, const std::string& aspect, std::initializer_list<std::pair<int, std::string>> fields = {}) {
    const int i = project::elements().last + 1;
    project::elements().last = i;
    core::assign(project::element_line(i), "");
    project::line_field_set(i, project::field::name, "e" + std::to_string(i));
    project::line_field_set(i, project::field::aspect, aspect);
    project::line_field_set(i, project::field::type, std::to_string(type));
    project::line_field_set(i, project::field::options, "1");
    project::line_field_set(i, project::field::frames, "0/0");
    for (const auto& [f, text] : fields) project::line_field_set(i, f, text);
    return i;
  }
  // A camera at (x, y, z) m looking along +z, viewport x1/y1/x2/y2, field of view 7.
  int add_camera(float x, float y, float z, const std::string& viewport = "0/0/639/479") {
    return add(project::kCamera, core::config().base + "cameras/default_.03d",
               {{project::field::position_x, num(x)}, {project::field::position_y, num(y)},
                {project::field::position_z, num(z)},
                {project::field::type_settings, viewport + "/0/20&40/7"}});
  }
  int add_light(const std::string& setting) { return add(project::kLight, "", {{project::field::type_settings, setting}}); }
  static std::string num(float v) {
    char b[32];
    std::snprintf(b, sizeof b, "%.3f", v);
    return b;
  }

  // The aspect pass and the state pass with their follow-up steps (the scene build among them).
  void prepare() {
    project::load_aspects({});
    project::init_states({});
  }
  uint32_t* st(int i) { return arena::state_of(i); }
  int32_t value(int i) { return int32_t(arena::element_value(i)); }
  int object_of(int i) { return project::object_number(st(i)[word::current_aspect]); }

  platform::Surface& draw() {
    platform::Surface& back = platform::back_buffer();
    platform::surface_clear(back);
    scene::render_tick(false);
    return back;
  }

  // Compares the back buffer with tests/scene/golden/NAME.png; the picture is also
  // written into the scratch folder. ZUVEL_UPDATE_GOLDEN=1 rewrites the golden file.
  void expect_golden(const std::string& name) {
    const platform::Surface& s = platform::back_buffer();
    const std::string out = path(name + ".png");
    ASSERT_TRUE(write_png_rgb565(out, s.pixels, s.width, s.height, s.pitch));
    const std::string golden = std::string(ZUVEL_SOURCE_DIR) + "tests/scene/golden/" + name + ".png";
    const char* update = std::getenv("ZUVEL_UPDATE_GOLDEN");
    if (update && *update == '1') {
      ASSERT_TRUE(write_png_rgb565(golden, s.pixels, s.width, s.height, s.pitch));
      return;
    }
    Picture want;
    ASSERT_TRUE(read_png(golden, want)) << "missing golden picture " << golden << " (actual: " << out << ")";
    const Picture got = from_rgb565(s.pixels, s.width, s.height, s.pitch);
    ASSERT_EQ(want.width, got.width);
    ASSERT_EQ(want.height, got.height);
    EXPECT_EQ(test_support::picture_difference(got.rgb, want.rgb), "") << name << " (actual: " << out << ")";
  }

  // Screen pixel at (x, y) as 0xRRGGBB.
  static uint32_t rgb_at(int x, int y) { return formats::widen(platform::back_buffer().row(y)[x]) & 0xFFFFFF; }

  std::string dir_;
};

}  // namespace scene_test
