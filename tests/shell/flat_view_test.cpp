#include "shell/flat_view.h"

#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <vector>

#include "core/arena.h"
#include "core/config.h"
#include "core/math.h"
#include "core/strings.h"
#include "formats/palette.h"
#include "overlay/canvas.h"
#include "overlay/overlay_present.h"
#include "project/aspect3d.h"
#include "project/element.h"
#include "project/objects.h"
#include "tests/overlay/overlay_golden.h"
#include "tests/shell/program.h"
#include "tests/support/golden.h"

namespace {

TEST(FlatView, PointsFollowTheAxesOfEachMode) {
  const int32_t centre[3] = {0, 0, 0};
  const int32_t p[3] = {512000, 1024000, -512000};  // 1 m right, 2 m up, 1 m back
  struct Case {
    int mode, x, y;
  };
  // zoom 16384 maps 1/1000 m to one pixel
  const Case cases[] = {{1, 320 + 1000, 240 + 1000}, {2, 320 + 1000, 240 - 2000}, {3, 320 - 1000, 240 - 2000}};
  // Mode 1 looks down, so 1 m back lies 1000 pixels below the centre. Modes 2 and 3 have height
  // going up the screen.
  for (const Case& c : cases) {
    int x, y;
    shell::flat_view_point(c.mode, p, centre, 16384, x, y);
    EXPECT_EQ(x, c.x) << c.mode;
    EXPECT_EQ(y, c.y) << c.mode;
  }
  int x, y;
  const int32_t far[3] = {INT32_MAX, 0, 0};
  shell::flat_view_point(1, far, centre, INT32_MAX, x, y);  // the product saturates
  EXPECT_EQ(x, 320 + (INT32_MAX >> 14));
}

TEST(FlatView, MarksCurrentAndOtherElements) {
  ASSERT_TRUE(core::strings_init());
  project::elements() = project::ElementList{};
  project::elements().last = 2;
  project::elements().current = 0;
  project::object(0)[0] = project::type_tag(".03d");
  project::object(1)[0] = project::type_tag(".a3d");
  // 1000 * 163 / 16384 is 9.9 and gives 9; -4000 * 163 / 16384 is -39.8 and gives -40, so
  // fractions round downwards.
  const int32_t xs[3] = {0, 512000, -2048000};  // 0, +9 and -40 pixels at zoom 163
  for (int i = 0; i < 3; ++i) {
    uint32_t* st = arena::state_of(i);
    std::fill_n(st, 256, 0u);
    st[project::word::flags] = project::flag::on;
    st[project::word::position_x] = uint32_t(xs[i]);
    st[project::word::current_aspect] = project::object_address(i == 1 ? 1 : 0);
  }
  shell::draw_flat_view(1, 163);
  EXPECT_EQ(overlay::read_pixel(320, 240), 255);  // the current camera, upright cross
  EXPECT_EQ(overlay::read_pixel(312, 240), 255);
  EXPECT_EQ(overlay::read_pixel(320, 247), 255);
  // The arms are uneven: 8 pixels to the left, but only 7 down.
  EXPECT_EQ(overlay::read_pixel(320, 248), 0);
  EXPECT_EQ(overlay::read_pixel(329, 240), 32);   // the shape's diagonal cross
  EXPECT_EQ(overlay::read_pixel(280, 240), 218);  // another camera
  EXPECT_EQ(overlay::read_pixel(272, 240), 218);
  EXPECT_EQ(overlay::read_pixel(288, 240), 0);
}

// A box 2 m long (x), 1 m high, 0.6 m deep (z) around its centre, as six quads; a roof ridge
// on top as two triangles, so the outline shows both face kinds and which way the box is turned.
std::vector<project::ShapeFace> box_faces() {
  std::vector<project::ShapeFace> faces;
  auto quad = [&](std::array<int32_t, 9> v) {
    project::ShapeFace f{};
    f.flags = project::face_flag::quad | project::face_flag::plain | 200 << 16;
    for (int c = 0; c < 3; ++c)
      for (int a = 0; a < 3; ++a) f.v[c][a] = v[size_t(3 * c + a)];
    faces.push_back(f);
  };
  auto triangle = [&](std::array<int32_t, 9> v) {
    quad(v);
    faces.back().flags &= ~project::face_flag::quad;
  };
  const int32_t X = 1000, Y = 500, Z = 300;
  quad({-X, -Y, -Z, X, -Y, -Z, -X, Y, -Z});  // front
  quad({-X, -Y, Z, X, -Y, Z, -X, Y, Z});     // back
  quad({-X, -Y, -Z, -X, -Y, Z, -X, Y, -Z});  // left
  quad({X, -Y, -Z, X, -Y, Z, X, Y, -Z});     // right
  quad({-X, Y, -Z, X, Y, -Z, -X, Y, Z});     // top
  quad({-X, -Y, -Z, X, -Y, -Z, -X, -Y, Z});  // bottom
  triangle({-X, Y, -Z, -X, Y, Z, -X, 2 * Y, 0});  // ridge ends
  triangle({X, Y, -Z, X, Y, Z, X, 2 * Y, 0});
  return faces;
}

// View modes 1-3 draw shapes as the outline of their faces: scaled, turned and placed by the
// element; the current element in colour 255, the others in 131, each with its centre cross.
TEST(FlatView, ShapesShowTheOutlinesOfTheirFaces) {
  ASSERT_TRUE(core::strings_init());
  overlay_test::use_test_base();
  ASSERT_EQ(core::load_math_tables(core::config().data), nullptr);  // the turns use the sine table
  const std::filesystem::path dir = testing_support::scratch_base("zuvel-flat-view-");
  core::config().base = dir.string() + "/";  // the shape comes from the base folder
  const std::string file = (dir / "box.a3d").string();
  int32_t header[16] = {};
  header[project::shape_word::tile] = 8;
  header[project::shape_word::vertex_scale] = 256;
  const std::vector<uint8_t> bytes = project::encode_shape(header, box_faces(), {});
  std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                              std::streamsize(bytes.size()));
  project::pool_reset();
  ASSERT_TRUE(project::load_shape(file, 1, 1));

  project::elements() = project::ElementList{};
  project::elements().last = 2;
  project::elements().current = 1;
  project::object(0)[0] = project::kTagCamera;
  struct Placed {
    int32_t x, y, z, rotation_y, rotation_z, scale_x;
    uint32_t object;
  } placed[3] = {{0, 0, -1536000, 0, 0, 1000, 0},                                 // a camera
                 {512000, 256000, 0, 30 * 512, 0, 1000, 1},                        // the box
                 {-768000, 0, 512000, 0, 20 * 512, 1500, 1}};                     // a longer one
  for (int i = 0; i < 3; ++i) {
    uint32_t* st = arena::state_of(i);
    std::fill_n(st, 256, 0u);
    st[project::word::flags] = project::flag::on;
    st[project::word::position_x] = uint32_t(placed[i].x);
    st[project::word::position_y] = uint32_t(placed[i].y);
    st[project::word::position_z] = uint32_t(placed[i].z);
    st[project::word::rotation_y] = uint32_t(placed[i].rotation_y);
    st[project::word::rotation_z] = uint32_t(placed[i].rotation_z);
    st[project::word::scale_x] = uint32_t(placed[i].scale_x);
    st[project::word::scale_y] = st[project::word::scale_z] = 1000;
    st[project::word::current_aspect] = project::object_address(int(placed[i].object));
  }
  for (int mode = 1; mode <= 3; ++mode) {
    shell::draw_flat_view(mode, 1049);  // 1 m is 64 pixels
    overlay_test::OwnSurface out;
    overlay::canvas_to_surface(out.surface);
    const std::string name = "view" + std::to_string(mode);
    EXPECT_EQ(test_support::compare_golden(name, out.surface, "tests/shell/golden/flat_"), "");
  }
  // The current box's outline is there in its colour, not only its centre cross.
  int outline = 0;
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x) outline += overlay::read_pixel(x, y) == 255;
  EXPECT_GT(outline, 200);
}

}  // namespace
