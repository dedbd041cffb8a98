// Engine settings, visibility settings and the scan-code finder: run modes 11, 12 and 10 on a
// copy of the default project, headless through input scripts, and the menu captions of the
// quality word.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/display.h"
#include "tests/shell/program.h"
#include "tests/support/golden.h"
#include "tests/tools/gui_fixture.h"
#include "tests/tools/tool_run.h"
#include "project/settings.h"
#include "tools/settings/settings_tools.h"

namespace fs = std::filesystem;
using gui_test::key_at;

namespace {

using tool_run::word_at;
using SettingsTools = tool_run::ToolRun;

TEST(EngineSettingsMenu, CaptionsAndChoicesFollowTheQualityBits) {
  EXPECT_EQ(tools::engine_settings_menu(0x30F),
            "HARDWARE DEVICE|NORMAL DISPLAY|TEXTURE FILTERING: YES|FOG EFFECT: NO|DITHERING: NO|"
            "ADVANCED SPECULARITY: NO|HIGH QUALITY TEXTURES: NO|3D BACKGROUND: YES|"
            "SOUND QUALITY: NORMAL|SOUND MIXING QUALITY: LOW");
  EXPECT_EQ(tools::engine_settings_choose(0x30F, 2), 0x30Bu);
  // Item 1 cycles 0, 1, 2 (3 counts as past the end); 9 and 10 wrap 3 to 0.
  EXPECT_EQ(tools::engine_settings_choose(0x0, 1), 0x1u);
  EXPECT_EQ(tools::engine_settings_choose(0x2, 1), 0x0u);
  EXPECT_EQ(tools::engine_settings_choose(0x3, 1), 0x0u);
  EXPECT_EQ(tools::engine_settings_choose(0x600, 9), 0x0u);
  EXPECT_EQ(tools::engine_settings_choose(0x1800, 10), 0x0u);
  EXPECT_EQ(tools::engine_settings_choose(0x0, 10), 0x800u);
}

TEST_F(SettingsTools, GoldenEngineSettingsF2ThenEscape) {
  const testing_support::Result r =
      run(11, key_at(20, 60) + "40 screenshot engine_settings.png\n" + key_at(50, 1));
  ASSERT_EQ(r.status, 0) << r.output;
  const std::string q = tool_run::read_file(dir_ / "base/quality.dat");
  ASSERT_EQ(q.size(), 4u);
  EXPECT_EQ(word_at(q, 0), 0x30B);
  EXPECT_EQ(word_at(col(), 65052), 0x30B);
  EXPECT_EQ(compare("engine_settings"), "");
}

TEST(EngineSettingsMenu, RenderScaleItemStepsThroughTheChoices) {
  const struct {
    const char* kept;
    const char* caption;
    const char* next;
  } cases[] = {
      {"", "RENDER SCALE: 1", "2"},  // none kept
      {"1", "RENDER SCALE: 1", "2"},
      {"3", "RENDER SCALE: 3", "4"},
      {"4", "RENDER SCALE: 4", "auto"},
      {"auto", "RENDER SCALE: AUTO", "1"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(tools::render_scale_caption(c.kept), c.caption) << c.kept;
    EXPECT_EQ(tools::next_render_scale(c.kept), c.next) << c.kept;
  }
}

// The render-scale item, the menu's last, clicked: the next choice is kept in
// data/zuvel-render.ini; the quality word and zuvel.ini stay as they were.
class RenderScaleItem : public SettingsTools {
 protected:
  static std::string click_item(int pump) { return gui_test::click_at(pump, 320, 345); }
  fs::path kept() const { return dir_ / "base/data/zuvel-render.ini"; }
};

TEST_F(RenderScaleItem, GoldenEachClickKeepsTheNextChoice) {
  // zuvel.ini as the tool leaves it without the item clicked.
  ASSERT_EQ(run(11, key_at(20, 1)).status, 0);
  const std::string ini = tool_run::read_file(dir_ / "base/data/zuvel.ini");
  const struct {
    const char* before;  // nullptr: no file
    int clicks;
    const char* after;
  } cases[] = {
      {nullptr, 4, "auto\r\n"},  // 2, 3, 4, auto; the menu shown after the last
      {"auto \n", 1, "1\r\n"},   // a lone LF and a trailing blank read too
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.after);
    if (c.before) std::ofstream(kept(), std::ios::binary | std::ios::trunc) << c.before;
    std::string script;
    for (int i = 0; i < c.clicks; ++i) script += click_item(20 + 20 * i);
    if (c.clicks == 4) script += "95 screenshot render_scale_auto.png\n";
    const testing_support::Result r = run(11, script + key_at(100, 1));
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(tool_run::read_file(kept()), c.after);
    EXPECT_EQ(tool_run::read_file(dir_ / "base/data/zuvel.ini"), ini);
    EXPECT_EQ(word_at(tool_run::read_file(dir_ / "base/quality.dat"), 0), 0x30F);
  }
  EXPECT_EQ(compare("render_scale_auto"), "");
}

TEST_F(RenderScaleItem, GoldenAFailedWriteIsShown) {
  fs::create_directories(kept() / "x");  // a folder in the file's place
  const testing_support::Result r =
      run(11, click_item(20) + "35 screenshot render_scale_failed.png\n" + key_at(40, 28) + key_at(60, 1));
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_TRUE(fs::is_directory(kept() / "x"));
  EXPECT_EQ(compare("render_scale_failed"), "");
}

TEST_F(SettingsTools, FogStartAndEndStoredTimes512InMetres) {
  // F2, clear the field, "5&10", Enter; Escape leaves the menu.
  std::string script = key_at(20, 60);
  for (int i = 0; i < 12; ++i) script += key_at(40 + 2 * i, 14);
  script += "80 text 5&10\n" + key_at(100, 28) + key_at(130, 1);
  ASSERT_EQ(run(12, script).status, 0);
  EXPECT_EQ(word_at(col(), 65024), 5);
  EXPECT_EQ(word_at(col(), 65028), 10);

  // "10&5" is asked again; the second answer "20&30" is stored.
  script = key_at(20, 60);
  for (int i = 0; i < 12; ++i) script += key_at(40 + 2 * i, 14);
  script += "80 text 10&5\n" + key_at(100, 28) + "110 screenshot visibility_fog_again.png\n";
  for (int i = 0; i < 12; ++i) script += key_at(120 + 2 * i, 14);
  script += "160 text 20&30\n" + key_at(180, 28) + key_at(210, 1);
  ASSERT_EQ(run(12, script).status, 0);
  EXPECT_EQ(word_at(col(), 65024), 20);
  EXPECT_EQ(word_at(col(), 65028), 30);
  EXPECT_EQ(compare("visibility_fog_again"), "");
}

// The fog colour picker on a project whose background image is the four-colour picture and
// whose background colour, 0x123457, has no exact 16-bit form.
class FogColour : public SettingsTools {
 protected:
  // The settings words (offset 65,024 on) that differ from the file as the test set it up, and
  // whether the collision map itself changed. The quality word, which the dispatcher stores on
  // every save, is left out.
  std::string changes() const {
    const std::string c = col();
    if (c.size() != col_.size()) return "size " + std::to_string(c.size());
    std::string out = c.compare(0, 65024, col_, 0, 65024) ? "map " : "";
    for (size_t at = 65024; at + 4 <= c.size(); at += 4)
      if (at != 65052 && c.compare(at, 4, col_, at, 4)) out += std::to_string(at) + " ";
    return out;
  }
  void SetUp() override {
    SettingsTools::SetUp();
    tool_run::write_quarters_bmp(dir_ / "base/bckgrnds/quarters.bmp");
    const fs::path prj = dir_ / "base/projects/myprj/default.prj";
    std::string text = tool_run::read_file(prj);
    const size_t line = text.find("\r\n|1|\r\n");
    ASSERT_NE(line, std::string::npos);
    text.insert(line + 2, "./bckgrnds/quarters.bmp");
    std::ofstream(prj, std::ios::binary | std::ios::trunc) << text;
    std::string c = col();
    const int32_t old_colour = 0x123457;
    std::memcpy(c.data() + 65032, &old_colour, 4);
    std::ofstream(dir_ / "base/projects/myprj/default.col", std::ios::binary | std::ios::trunc) << c;
    col_ = col();
  }
  std::string col_;
};

TEST_F(FogColour, GoldenPickWhileTheButtonIsDownSetsTheColourAlone) {
  // F3 opens the picker; a click on the top-left quarter, then one on the bottom-right one: the
  // last pixel picked is the colour Escape keeps.
  const testing_support::Result r =
      run(12, key_at(20, 61) + gui_test::click_at(40, 240, 60) + gui_test::click_at(50, 400, 200) +
                  "60 mouse 600 200\n65 screenshot fog_colour_picker.png\n" + key_at(70, 1) + key_at(90, 1));
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(changes(), "65032 ");
  EXPECT_EQ(word_at(col(), 65032), int32_t(tool_run::screen_quarter(3)));
  EXPECT_EQ(compare("fog_colour_picker"), "");
}

TEST_F(FogColour, NothingPickedKeepsTheOldColourExactly) {
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"Escape at once", key_at(20, 61) + key_at(40, 1) + key_at(60, 1)},
      {"no more input", key_at(20, 61)},
  };
  for (const auto& [name, script] : cases) {
    SCOPED_TRACE(name);
    ASSERT_EQ(run(12, script).status, 0);
    EXPECT_EQ(changes(), "");
  }
}

TEST_F(SettingsTools, ClippingAndClosenessClamped) {
  std::string script = key_at(20, 59);
  for (int i = 0; i < 12; ++i) script += key_at(40 + 2 * i, 14);
  script += "80 text 1500&500\n" + key_at(100, 28) + key_at(130, 1);
  ASSERT_EQ(run(12, script).status, 0);
  EXPECT_EQ(word_at(col(), 65036), 1500);
  EXPECT_EQ(word_at(col(), 65056), 100);
}

TEST_F(SettingsTools, GoldenScanCodeFinderShowsTheKeyPressed) {
  const testing_support::Result r =
      run(10, key_at(20, 30) + "30 screenshot scan_code.png\n" + key_at(40, 1));
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(compare("scan_code"), "");
}

}  // namespace

namespace {

TEST(VisibilityRules, RepetitionsArePowersOfTwoUpTo1024) {
  for (int64_t r : {1, 2, 4, 8, 1024}) EXPECT_TRUE(tools::repetitions_valid(r)) << r;
  for (int64_t r : {int64_t(0), int64_t(3), int64_t(-2), int64_t(2048), int64_t(-2147483648LL)})
    EXPECT_FALSE(tools::repetitions_valid(r)) << r;
}

TEST(VisibilityRules, HoodClickMovesTheNearerEdge) {
  struct Case {
    int top, bottom, row, new_top, new_bottom;
  } cases[] = {
      {100, 300, 150, 150, 300},  // nearer the top
      {100, 300, 250, 100, 250},  // nearer the bottom
      {100, 300, 200, 200, 300},  // a tie moves the top
      {100, 110, 400, 100, 400},
      {100, 300, -50, 0, 300},    // kept on the screen
      {470, 475, 900, 470, 479},
  };
  for (const Case& c : cases) {
    int top = c.top, bottom = c.bottom;
    tools::hood_band_click(top, bottom, c.row);
    EXPECT_EQ(top, c.new_top) << c.row;
    EXPECT_EQ(bottom, c.new_bottom) << c.row;
  }
  // With both edges on one row a click below moves the top edge, which stops 7 rows beyond.
  int top = 200, bottom = 200;
  tools::hood_band_click(top, bottom, 250);
  EXPECT_EQ(top, 207);
  EXPECT_EQ(bottom, 200);
}

TEST_F(SettingsTools, GoldenHoodTypeAndBandStoredOnEscape) {
  // F5 opens the hood; F2 twice: type 2; a click at row 99 moves the top edge to 100.
  const testing_support::Result r =
      run(12, key_at(20, 63) + key_at(40, 60) + key_at(50, 60) + gui_test::click_at(60, 320, 99) +
                  "70 screenshot visibility_hood.png\n" + key_at(80, 1) + key_at(100, 1));
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(word_at(col(), 65048), 2);
  EXPECT_EQ(word_at(col(), 65040), 100);
  EXPECT_EQ(word_at(col(), 65044), 479);
  EXPECT_EQ(compare("visibility_hood"), "");
}

class SaveTrack : public gui_test::GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    dir_ = testing_support::scratch_folder("zuvel-track-");
    fs::create_directories(dir_ / "data");
    fs::create_directories(dir_ / "tracks");
    saved_base_ = core::config().base;
    core::config().base = dir_.string() + "/";
    core::assign(project::track_path(), (dir_ / "tracks/lap_one.i3d").string());
  }
  void TearDown() override {
    core::config().base = saved_base_;
    GuiTest::TearDown();
    fs::remove_all(dir_);
  }
  fs::path dir_;
  std::string saved_base_;
};

TEST_F(SaveTrack, CopiedUnderTheShortNameWhichIsRemembered) {
  std::ofstream(dir_ / "data/currtrck.i3d") << "track";
  ASSERT_TRUE(open(""));
  tools::save_recorded_track();  // no input: the default name "lap_one" becomes "lapone"
  EXPECT_EQ(tool_run::read_file(dir_ / "tracks/lapone.i3d"), "track");
  EXPECT_EQ(std::string(project::track_path().view()), (dir_ / "tracks/lapone.i3d").string());
}

TEST_F(SaveTrack, NothingRecordedKeepsTheRememberedPath) {
  ASSERT_TRUE(open(""));
  tools::save_recorded_track();
  EXPECT_EQ(std::string(project::track_path().view()), (dir_ / "tracks/lap_one.i3d").string());
  EXPECT_FALSE(fs::exists(dir_ / "tracks/lapone.i3d"));
}

}  // namespace

namespace {

TEST(DisplayArea, ClicksMoveTheNearerCornerOnTheGrid) {
  struct Case {
    int x, y, left, top, right, bottom;
  } cases[] = {
      {20, 21, 16, 16, 639, 479},    // near the top-left: rounded down to 8
      {600, 401, 0, 0, 599, 399},    // near the bottom-right: grid line minus 1
      {320, 240, 320, 240, 639, 479},  // a tie moves the top-left corner
      {2000, -50, 0, 0, 639, 0},     // beyond the screen: the bottom edge stops at the top one
  };
  for (const Case& c : cases) {
    int l = 0, t = 0, r = 639, b = 479;
    if (c.x == 320) r = 640, b = 480;  // equal distances from both corners
    tools::display_area_click(l, t, r, b, c.x, c.y);
    EXPECT_EQ(l, c.left) << c.x;
    EXPECT_EQ(t, c.top) << c.x;
    EXPECT_EQ(r, std::min(c.right, 639)) << c.x;
    EXPECT_EQ(b, std::min(c.bottom, 479)) << c.x;
  }
}

class DisplayAreaScreen : public gui_test::GuiTest {};

TEST_F(DisplayAreaScreen, CornerClickedThenEscape) {
  ASSERT_TRUE(open(gui_test::click_at(20, 101, 61) + key_at(40, 1)));
  int l = 0, t = 0, r = 639, b = 479;
  tools::display_area_tool(l, t, r, b);
  EXPECT_EQ(l, 96);
  EXPECT_EQ(t, 56);
  EXPECT_EQ(r, 639);
  EXPECT_EQ(b, 479);
}

}  // namespace

namespace {

class SettingsMenu : public gui_test::GuiTest {};

TEST_F(SettingsMenu, F3AndF4ToggleTheTwoOptions) {
  project::ToolSettings& t = project::tool_settings();
  const project::ToolSettings saved = t;
  t.middle_of_limits = 0;
  t.reset_globals = 1;
  ASSERT_TRUE(open(key_at(20, 61) + key_at(40, 62) + key_at(60, 61) + key_at(80, 1)));
  tools::run_settings_menu();
  EXPECT_EQ(t.middle_of_limits, 0);  // toggled twice
  EXPECT_EQ(t.reset_globals, 0);
  t = saved;
}

}  // namespace
