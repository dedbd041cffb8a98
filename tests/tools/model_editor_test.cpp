// Run mode 7 end to end, headless through input scripts: a two-part visual "a.v3d" (the first
// in the browser) is chosen, edited and saved as visuals/myvisual/a.v3d with Esc and Enter.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/tools/gui_fixture.h"
#include "tests/tools/tool_run.h"
#include "tools/model_editor/model_editor.h"

namespace fs = std::filesystem;
using gui_test::click_at;
using gui_test::key_at;

namespace {

// Frame 1: two parts (colour only, then six views); frame 2: one part.
const std::string kPart = "|./images/default_.bmp|./visuals/default_.3ds|";
const std::string kVisual =
    "1" + kPart + "0|3|0|0|0|0|0|0|25000|1|2|3|4|5|6|7|8|9|10|11|12|10|20|30|0|1|./visuals/default_.3ds|0\r\n"
    "1" + kPart + "1|2|1|1|0|0|1|1|30000|0|0|0|0|0|0|0|0|0|0|0|0|40|50|60|0|3|./visuals/default_.3ds|0\r\n"
    "2" + kPart + "2|1|0|0|0|0|0|0|20000|0|0|0|0|0|0|0|0|0|0|0|0|70|80|90|0|5|./visuals/default_.3ds|0\r\n";

std::vector<std::vector<std::string>> parse(const std::string& text) {
  std::vector<std::vector<std::string>> out;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find("\r\n", at);
    if (end == std::string::npos) end = text.size();
    std::vector<std::string> f;
    std::string line = text.substr(at, end - at), cur;
    for (char c : line) {
      if (c == '|') f.push_back(cur), cur.clear();
      else cur += c;
    }
    f.push_back(cur);
    if (!line.empty()) out.push_back(f);
    at = end + 2;
  }
  return out;
}

class ModelEditor : public tool_run::ToolRun {
 protected:
  void SetUp() override {
    ToolRun::SetUp();
    base_ = dir_ / "base";
    std::ofstream(base_ / "visuals/a.v3d", std::ios::binary) << kVisual;
    fs::create_directories(base_ / "visuals/myvisual");
  }
  // Chooses a.v3d, runs `edits` (pump counts from 100), Esc, then `save` (the name asked from about pump 450).
  testing_support::Result edit(const std::string& edits, const std::string& save = "") {
    return run(7, click_at(20, 120, 140) + edits + key_at(380, 1) +
                      (save.empty() ? key_at(480, tools::scan::kEnter) : save));
  }
  std::vector<std::vector<std::string>> saved() const {
    return parse(testing_support::read_file(base_ / "visuals/myvisual/a.v3d"));
  }
  fs::path base_;
};

// Pixel y of property row r.
int row_y(int r) { return 292 + 11 * r + 5; }

TEST_F(ModelEditor, TwoClicksOnTextureModeGiveModeTwo) {
  const testing_support::Result r =
      edit(click_at(100, 150, row_y(9)) + click_at(110, 150, row_y(9)) +
           "130 mouse 600 300\n135 screenshot model_editor.png\n");
  ASSERT_EQ(r.status, 0) << r.output;
  const auto v = saved();
  ASSERT_EQ(v.size(), 3u);
  EXPECT_EQ(v[0][3], "2");
  EXPECT_EQ(v[1], parse(kVisual)[1]);
  EXPECT_EQ(v[2], parse(kVisual)[2]);
  EXPECT_EQ(compare("model_editor"), "");
}

TEST_F(ModelEditor, RightClickOnFrameRowAtFrameOneShowsTheLastFrame) {
  // On frame 2 a click on TEXTURE MODE changes the third line.
  ASSERT_EQ(edit(click_at(100, 150, row_y(2), "right") + click_at(110, 150, row_y(9)) +
                 "130 mouse 600 300\n135 screenshot model_editor_frame.png\n").status, 0);
  const auto v = saved();
  ASSERT_EQ(v.size(), 3u);
  EXPECT_EQ(v[0][3], "0");
  EXPECT_EQ(v[2][3], "3");
  EXPECT_EQ(compare("model_editor_frame"), "");
}

TEST_F(ModelEditor, PasteOnColourRowTakesFieldsTwentyFiveToTwentyEight) {
  // Copy part 2, go to part 1, paste with the pointer on the COLOR row.
  ASSERT_EQ(edit(click_at(100, 150, row_y(3)) + "104 mouse 600 300\n" + key_at(106, 46) +
                 click_at(110, 150, row_y(3), "right") +
                 "130 mouse 150 " + std::to_string(row_y(16)) + "\n" + key_at(132, 47)).status, 0);
  const auto v = saved();
  const auto was = parse(kVisual);
  ASSERT_EQ(v.size(), 3u);
  for (size_t n = 1; n <= 31; ++n) {
    const bool pasted = n >= 25 && n <= 28;
    EXPECT_EQ(v[0][n - 1], pasted ? was[1][n - 1] : was[0][n - 1]) << "field " << n;
  }
}

TEST_F(ModelEditor, GoldenColourOnlyClickTakesTheColourShownUnderThePointer) {
  // Part 1 (colour only) shows the four-colour picture; a click on its bottom-right quarter.
  tool_run::write_quarters_bmp(base_ / "images/quarters.bmp");
  std::string visual = kVisual;
  visual.replace(visual.find("default_.bmp"), 12, "quarters.bmp");
  std::ofstream(base_ / "visuals/a.v3d", std::ios::binary | std::ios::trunc) << visual;
  ASSERT_EQ(edit(click_at(100, 400, 200) + "130 mouse 600 300\n135 screenshot model_editor_colour.png\n").status, 0);
  const auto v = saved();
  const auto was = parse(visual);
  ASSERT_EQ(v.size(), 3u);
  const uint32_t c = tool_run::screen_quarter(3);
  const std::string rgb[3] = {std::to_string(c >> 16), std::to_string(c >> 8 & 255), std::to_string(c & 255)};
  for (size_t n = 1; n <= 31; ++n)
    EXPECT_EQ(v[0][n - 1], n >= 25 && n <= 27 ? rgb[n - 25] : was[0][n - 1]) << "field " << n;
  EXPECT_EQ(v[1], was[1]);
  EXPECT_EQ(v[2], was[2]);
  EXPECT_EQ(compare("model_editor_colour"), "");
}

TEST_F(ModelEditor, DeleteOnAOnePartFrameChangesNothingAndAddCopiesThePart) {
  // Frame 2 (one part): the part menu's DELETE (F2) leaves it; then ADD (F1) on it.
  ASSERT_EQ(edit(click_at(100, 150, row_y(2)) + click_at(110, 350, row_y(3)) + key_at(130, 60) +
                 click_at(160, 350, row_y(3)) + key_at(180, 59)).status, 0);
  const auto v = saved();
  const auto was = parse(kVisual);
  ASSERT_EQ(v.size(), 4u);
  EXPECT_EQ(v[2], was[2]);
  EXPECT_EQ(v[3], was[2]);
}

TEST_F(ModelEditor, EmptyNameWritesNoFile) {
  ASSERT_EQ(edit(click_at(100, 150, row_y(9)), key_at(450, tools::scan::kBackspace) +
                                                   key_at(480, tools::scan::kEnter)).status, 0);
  EXPECT_TRUE(fs::is_empty(base_ / "visuals/myvisual"));
}

TEST_F(ModelEditor, NoPositiveFrameEditsOneDefaultPart) {
  std::ofstream(base_ / "visuals/a.v3d", std::ios::binary | std::ios::trunc)
      << "0" << kPart << "1|3|0|0|0|0|0|0|25000|0|0|0|0|0|0|0|0|0|0|0|0|1|2|3|0|1||0\r\n";
  ASSERT_EQ(edit(click_at(100, 150, row_y(2)) + click_at(110, 150, row_y(9))).status, 0);
  const auto v = saved();
  ASSERT_EQ(v.size(), 2u);
  EXPECT_EQ(v[0][0], "1");
  EXPECT_EQ(v[0][3], "2");  // the default part (texture mode 1), one step on
  EXPECT_EQ(v[1][0], "0");
}

TEST_F(ModelEditor, FailedCopyIsReportedAndTheWorkingCopyKept) {
  // A folder in the target's place: a message names the target and the working copy (its text
  // holds the scratch folder, so no golden picture), nothing is saved.
  fs::create_directories(base_ / "visuals/myvisual/a.v3d/x");
  const testing_support::Result r =
      edit(click_at(100, 150, row_y(9)), key_at(480, tools::scan::kEnter) +
                                             key_at(530, tools::scan::kEnter));
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_TRUE(fs::is_directory(base_ / "visuals/myvisual/a.v3d"));
  const auto v = parse(testing_support::read_file(base_ / "data/temp.tmp"));
  ASSERT_EQ(v.size(), 3u);
  EXPECT_EQ(v[0][3], "1");
}

TEST_F(ModelEditor, FrameListLeftAsItIsKeepsTheVisual) {
  ASSERT_EQ(edit(click_at(100, 350, row_y(2)) + "180 screenshot model_frame_list.png\n" + key_at(200, 1)).status, 0);
  EXPECT_EQ(testing_support::read_file(base_ / "data/temp2.tmp").substr(0, 6), "1\r\n2\r\n");
  EXPECT_EQ(saved(), parse(kVisual));
  EXPECT_EQ(compare("model_frame_list"), "");
}

TEST(RearrangeFrames, ListLinesPickFramesAndUnknownFramesGetTheDefaultPart) {
  const std::vector<std::string> lines = {"1|a", "1|b", "2|c"};
  const std::vector<std::string> out = tools::rearrange_frames(lines, {"2", "", "1", "7"});
  ASSERT_EQ(out.size(), 4u);
  EXPECT_EQ(out[0].substr(0, 3), "1|c");
  EXPECT_EQ(out[1].substr(0, 3), "2|a");
  EXPECT_EQ(out[2].substr(0, 3), "2|b");
  EXPECT_EQ(out[3].substr(0, 24), "3|./images/default_.bmp|");
  EXPECT_TRUE(tools::rearrange_frames(lines, {"", " "}).empty());
}

}  // namespace
