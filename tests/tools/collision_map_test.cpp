// Run mode 2 end to end on a copy of the default project (camera, two lights, floor, crate:
// cells of 128 x 96), headless through input scripts: clicks step a pair's channel and the
// saved collision file holds it mirrored; pairs with a light stay unchanged; the grid's
// geometry for counts whose cells leave margins.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/display.h"
#include "tests/shell/program.h"
#include "tests/support/golden.h"
#include "tests/tools/gui_fixture.h"
#include "tests/tools/tool_run.h"
#include "tools/collision_map/collision_map.h"

namespace fs = std::filesystem;
using gui_test::click_at;
using gui_test::key_at;

namespace {

using CollisionMap = tool_run::ToolRun;

TEST_F(CollisionMap, GoldenClicksStepTheFloorCratePairMirrored) {
  const std::string before = col();
  ASSERT_GE(before.size(), 65536u);
  // Floor (3) / Crate (4): left, left, right; then a left click on Camera / Sun (a light).
  const testing_support::Result r =
      run(2, click_at(20, 570, 330) + click_at(30, 570, 330) + click_at(40, 570, 330, "right") +
          click_at(50, 200, 40) + "60 mouse 570 330\n62 screenshot colmap.png\n" + key_at(70, 1));
  ASSERT_EQ(r.status, 0) << r.output;
  const std::string after = col();
  ASSERT_EQ(after.size(), before.size());
  EXPECT_EQ(after[3 * 256 + 4], 1);
  EXPECT_EQ(after[4 * 256 + 3], 1);
  EXPECT_EQ(after[0 * 256 + 1], before[0 * 256 + 1]);
  EXPECT_EQ(after[1 * 256 + 0], before[1 * 256 + 0]);
  EXPECT_EQ(compare("colmap"), "");
}

TEST_F(CollisionMap, RightClickOnChannelZeroWrapsToElevenAndTwelveLeftClicksReturn) {
  std::string script = click_at(20, 570, 330, "right");
  ASSERT_EQ(run(2, script + key_at(30, 1)).status, 0);
  EXPECT_EQ(col()[3 * 256 + 4], 11);
  EXPECT_EQ(col()[4 * 256 + 3], 11);
  script.clear();
  for (int i = 0; i < 13; ++i) script += click_at(20 + 10 * i, 570, 330);
  ASSERT_EQ(run(2, script + key_at(200, 1)).status, 0);
  EXPECT_EQ(col()[3 * 256 + 4], 0);  // 11 + 13 wraps over 0..11 to 0
}

TEST_F(CollisionMap, HoverTextsAndTracingLinesWithoutClicks) {
  // Hover the light pair, trace from a row header, Space swaps the lines; nothing changes.
  const std::string before = col();
  const testing_support::Result r =
      run(2, "20 mouse 200 40\n24 screenshot colmap_hover.png\n" + click_at(30, 60, 200) +
          key_at(40, 57) + "50 mouse 600 470\n52 key 42 down\n56 key 42 up\n" + key_at(60, 1));
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(col().substr(0, 65024), before.substr(0, 65024));
  EXPECT_EQ(compare("colmap_hover"), "") ;
}

TEST(CrossMapGeometry, MarginsAreOutsideTheGrid) {
  // n = 7: cells 91 x 68, margins of 1 and 2 pixels.
  const tools::CrossMap g(7);
  EXPECT_EQ(g.w, 91);
  EXPECT_EQ(g.h, 68);
  EXPECT_EQ(g.left, 1);
  EXPECT_EQ(g.top, 2);
  int r = -1, c = -1;
  EXPECT_FALSE(g.cell_at(0, 100, r, c));
  EXPECT_FALSE(g.cell_at(100, 1, r, c));
  EXPECT_FALSE(g.cell_at(639, 100, r, c));
  EXPECT_FALSE(g.cell_at(100, 478, r, c));
  ASSERT_TRUE(g.cell_at(1, 2, r, c));
  EXPECT_EQ(r, 0);
  EXPECT_EQ(c, 0);
  ASSERT_TRUE(g.cell_at(637, 477, r, c));
  EXPECT_EQ(r, 6);
  EXPECT_EQ(c, 6);
  EXPECT_FALSE(tools::CrossMap(0).cell_at(0, 0, r, c));
  // n = 256: 2 x 1 cells.
  const tools::CrossMap big(256);
  ASSERT_TRUE(big.cell_at(575, 367, r, c));
  EXPECT_FALSE(big.cell_at(576, 367, r, c));
  EXPECT_EQ(c, 255);
  EXPECT_EQ(r, 255);
}

}  // namespace
