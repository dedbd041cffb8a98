// A small world for the ground, collision and track tests: element lines written in code, the
// real aspect and state passes (the engine's loaders and follow-up steps), and files made in a
// temporary folder (boundary maps, ground shapes, 3DS sources, track files).
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "core/arena.h"
#include "core/math.h"
#include "core/strings.h"
#include "project/aspect3d.h"
#include "scene/bridge.h"
#include "formats/palette.h"
#include "project/element.h"
#include "project/objects.h"
#include "project/project_file.h"
#include "shell/install.h"
#include "simulation/boundary_map.h"
#include "core/config.h"
#include "tests/support/scratch.h"

namespace sim_test {

namespace fs = std::filesystem;
namespace w = project::word;
namespace flag = project::flag;

inline void write_file(const std::string& path, const void* data, size_t size) {
  fs::create_directories(fs::path(path).parent_path());
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr) << path;
  if (size) std::fwrite(data, 1, size, f);
  std::fclose(f);
}
template <class Bytes>
void write_file(const std::string& path, const Bytes& b) {
  write_file(path, b.data(), b.size());
}

// A flat horizontal square of two triangles from -h to +h at height y (coarse units).
inline std::vector<sim::MapTriangle> square(int32_t h, int32_t y) {
  return {{-h, y, -h, -h, y, h, h, y, -h}, {h, y, h, h, y, -h, -h, y, h}};
}

class World : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(arena::init());
    ASSERT_TRUE(core::strings_init());
    ASSERT_EQ(core::load_math_tables(ZUVEL_TEST_BASE "data/"), nullptr);
    dir_ = testing_support::scratch_base("zuvel-sim-").string() + "/";
    core::config().base = dir_;  // the fixtures' models lie in the base folder
    core::config().data = std::string(ZUVEL_TEST_BASE) + "data/";
    core::config().standalone = false;
    formats::set_screen_format(11);
    shell::install_subsystems();
    scene::release_scene();
    project::elements() = project::ElementList{};
    std::memset(project::collision_map(), 0, 65536);
  }
  void TearDown() override { scene::release_scene(); }

  std::string path(const std::string& name) const { return dir_ + name; }

  // Appends an element (on) of this type with its aspect path and extra fields.
  int add(int type, const std::string& aspect, std::initializer_list<std::pair<int, std::string>> fields = {}) {
    const int i = project::elements().last + 1;
    project::elements().last = i;
    core::assign(project::element_line(i), "");
    project::line_field_set(i, project::field::name, "e" + std::to_string(i));
    project::line_field_set(i, project::field::aspect, aspect);
    project::line_field_set(i, project::field::type, std::to_string(type));
    project::line_field_set(i, project::field::options, "1");
    project::line_field_set(i, project::field::frames, "0/0");
    project::line_field_set(i, project::field::id, "1");
    for (const auto& [f, text] : fields) project::line_field_set(i, f, text);
    return i;
  }
  int add_camera() { return add(project::kCamera, std::string(ZUVEL_TEST_BASE) + "cameras/default_.03d"); }
  int add_boundary(const std::string& map) { return add(project::kBoundary, map); }

  // The aspect pass and the state pass with every follow-up step.
  void prepare() {
    project::load_aspects({});
    project::init_states({});
  }

  static uint32_t e(int i) { return arena::element_value(i); }
  static uint32_t* st(int i) { return arena::state_of(i); }
  static int32_t word(int i, int n) { return int32_t(st(i)[n]); }
  static void set(int i, int n, int32_t v) { st(i)[n] = uint32_t(v); }
  static void set3(int i, int first, int32_t x, int32_t y, int32_t z) {
    set(i, first, x);
    set(i, first + 1, y);
    set(i, first + 2, z);
  }

  std::string write_map(const std::string& name, const std::vector<sim::MapTriangle>& triangles) {
    const std::string p = path(name);
    write_file(p, sim::encode_map(triangles, 0));
    return p;
  }

  // A ground shape: n x n cells of size s (coarse units, vertex scale 256) at heights y(x) along
  // x only, each cell one plain-colour quad coloured colour(row, col) in the order the grid
  // lookup numbers cells (row 0 at +z).
  template <class Height, class Colour>
  std::string write_ground(const std::string& name, int n, int32_t s, Height y, Colour colour) {
    int32_t header[16] = {};
    header[project::shape_word::tile] = 1;
    header[project::shape_word::vertex_scale] = 256;
    header[project::shape_word::shape_flags] = int32_t(project::kGroundShape);
    std::vector<project::ShapeFace> faces;
    const int32_t half = n * s / 2;
    for (int row = 0; row < n; ++row)
      for (int col = 0; col < n; ++col) {
        project::ShapeFace f{};
        f.flags = project::face_flag::plain | project::face_flag::quad | (colour(row, col) << 16);
        const int32_t x0 = -half + col * s, z0 = -half + row * s;
        const int32_t v[3][3] = {{x0, y(x0), z0}, {x0, y(x0), z0 + s}, {x0 + s, y(x0 + s), z0}};
        std::memcpy(f.v, v, sizeof v);
        faces.push_back(f);
      }
    const std::string p = path(name);
    write_file(p, project::encode_shape(header, faces, {}));
    return p;
  }

  std::string dir_;
};

}  // namespace sim_test
