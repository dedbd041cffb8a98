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
