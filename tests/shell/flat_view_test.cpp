#include "shell/flat_view.h"

#include <gtest/gtest.h>

#include "core/arena.h"
#include "core/strings.h"
#include "overlay/canvas.h"
#include "project/element.h"
#include "project/objects.h"

namespace {

TEST(FlatView, PointsFollowTheAxesOfEachMode) {
  const int32_t centre[3] = {0, 0, 0};
  const int32_t p[3] = {512000, 1024000, -512000};  // 1 m right, 2 m up, 1 m back
  struct Case {
    int mode, x, y;
  };
  // zoom 16384 maps 1/1000 m to one pixel
  const Case cases[] = {{1, 320 + 1000, 240 + 1000}, {2, 320 + 1000, 240 - 2000}, {3, 320 - 1000, 240 - 2000}};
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
  EXPECT_EQ(overlay::read_pixel(320, 248), 0);
  EXPECT_EQ(overlay::read_pixel(329, 240), 32);   // the shape's diagonal cross
  EXPECT_EQ(overlay::read_pixel(280, 240), 218);  // another camera
  EXPECT_EQ(overlay::read_pixel(272, 240), 218);
  EXPECT_EQ(overlay::read_pixel(288, 240), 0);
}

}  // namespace
