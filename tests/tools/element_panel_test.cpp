// Run mode 4 end to end: `zuvel run-mode 4 PROJECT --element K` on a copy of the default
// project, headless through input scripts: the name typed with '|', Page Down wrapping to the
// first element, test-play and back, the sound page's answers, and a damaged mask.
#include <gtest/gtest.h>

#include <filesystem>
#include <initializer_list>
#include <fstream>
#include <string>
#include <vector>

#include "platform/display.h"
#include "tests/shell/program.h"
#include "tests/support/golden.h"
#include "tests/tools/gui_fixture.h"
#include "tools/element_panel/element_panel.h"

namespace fs = std::filesystem;

namespace {

using testing_support::read_file;
using testing_support::split;

// Script lines pressing a key (scan code) at pump p, optionally with Ctrl held.
std::string key(int p, int scan, bool ctrl = false) {
  std::string s;
  if (ctrl) s += std::to_string(p) + " key 29 down\n";
  s += gui_test::key_at(p + 1, scan);
  if (ctrl) s += std::to_string(p + 3) + " key 29 up\n";
  return s;
}
std::string backspaces(int p, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += gui_test::key_at(p + 2 * i, 14);
  return s;
}

constexpr int kStart = 100;  // the panel is up by this pump
constexpr int kCrate = 4, kLast = 4;

class ElementPanel : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = testing_support::scratch_folder("zuvel-element-panel-");
    fs::copy(ZUVEL_TEST_BASE, dir_ / "base", fs::copy_options::recursive);
    project_ = dir_ / "base/projects/myprj/default.prj";
    original_ = read_file(project_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  testing_support::Result run(const std::string& script, int element = kCrate) {
    std::ofstream(dir_ / "input.txt") << script;
    return testing_support::run_in(dir_, "run-mode 4 base/projects/myprj/default.prj --element " +
                                             std::to_string(element) +
                                             " --base base --headless --input-script input.txt");
  }
  std::vector<std::string> element_lines() const {
    std::vector<std::string> lines = split(read_file(project_), "\r\n");
    const int count = std::stoi(lines.at(1));
    return {lines.begin() + 2, lines.begin() + 2 + count};
  }
  // Rewrites fields (index from 1 -> value) of element k in the project file.
  void change(int k, std::initializer_list<std::pair<int, const char*>> fields) {
    std::vector<std::string> lines = split(original_, "\r\n");
    std::vector<std::string> f = split(lines.at(size_t(2 + k)), "|");
    for (const auto& [n, v] : fields) f.at(size_t(n - 1)) = v;
    std::string line = f[0];
    for (size_t i = 1; i < f.size(); ++i) line += "|" + f[i];
    lines.at(size_t(2 + k)) = line;
    std::string text = lines[0];
    for (size_t i = 1; i < lines.size(); ++i) text += "\r\n" + lines[i];
    std::ofstream(project_, std::ios::binary) << text;
  }
  std::string field(int k, int n) const { return split(element_lines().at(size_t(k)), "|").at(size_t(n - 1)); }
  std::string compare(const std::string& name) const {
    return test_support::compare_screenshot((dir_ / (name + ".png")).string(), name, "tests/tools/golden/");
  }

  fs::path dir_, project_;
  std::string original_;
};

TEST_F(ElementPanel, ShowsTheElementOnTheForm) {
  const testing_support::Result r = run(std::to_string(kStart) + " screenshot panel_crate.png\n" + key(kStart + 5, 1));
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(compare("panel_crate"), "");
}

TEST_F(ElementPanel, ANameTypedWithBarsLosesThemAllAndTheOtherFieldsStay) {
  std::string script = backspaces(kStart, 5) + std::to_string(kStart + 20) + " text a|b|c\n" +
                       key(kStart + 40, 1);
  const testing_support::Result r = run(script);
  ASSERT_EQ(r.status, 0) << r.output;
  const std::vector<std::string> lines = element_lines();
  ASSERT_EQ(lines.size(), 5u);
  const std::vector<std::string> before = split(original_, "\r\n");
  for (int k = 0; k < 5; ++k) {
    EXPECT_EQ(split(lines[size_t(k)], "|").size(), split(before.at(size_t(2 + k)), "|").size()) << k;
    if (k != kCrate) EXPECT_EQ(lines[size_t(k)], before.at(size_t(2 + k))) << k;
  }
  EXPECT_EQ(field(kCrate, 1), "abc");
  EXPECT_EQ(field(kCrate, 2), "./3dshapes/default_.a3d");
  EXPECT_EQ(field(kCrate, 6), "0.5");
}

TEST_F(ElementPanel, PageDownOnTheLastElementShowsTheFirst) {
  std::string script = key(kStart, 81) + std::to_string(kStart + 10) + " screenshot panel_camera.png\n" +
                       std::to_string(kStart + 12) + " text X\n" + key(kStart + 20, 1);
  const testing_support::Result r = run(script, kLast);
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(field(0, 1), "CameraX");
  EXPECT_EQ(field(kLast, 1), "Crate");
  EXPECT_EQ(compare("panel_camera"), "");
}

TEST_F(ElementPanel, PageUpOnTheFirstElementShowsTheLastAndDownMovesToTheNextField) {
  // Down from the name reaches position X of the crate.
  std::string script = key(kStart, 73) + key(kStart + 10, 80) + std::to_string(kStart + 20) + " text 7\n" +
                       key(kStart + 30, 72) + key(kStart + 40, 72) + std::to_string(kStart + 50) + " text 9\n" +
                       key(kStart + 60, 1);
  const testing_support::Result r = run(script, 0);
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(field(kLast, 5), "07");
  // Up twice from position X: the name, then around the table to the radius.
  EXPECT_EQ(field(kLast, 32), "09");
}

TEST_F(ElementPanel, TestPlayThenEscapeComesBackToThePanel) {
  std::string script = key(kStart, 57, true) + key(kStart + 60, 1) +
                       std::to_string(kStart + 200) + " screenshot panel_after_play.png\n" +
                       std::to_string(kStart + 202) + " text Z\n" + key(kStart + 220, 1);
  const testing_support::Result r = run(script);
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(field(kCrate, 1), "CrateZ");
  EXPECT_EQ(compare("panel_after_play"), "");
}

TEST_F(ElementPanel, CtrlEEditsTheBrainAndComesBackToThePanel) {
  // Ctrl+E: the text editor on the crate's brain; a line typed there, Esc saves it; back in
  // the panel a letter goes into the name.
  std::string script = key(kStart, 18, true) + std::to_string(kStart + 40) + " text ;hello\n" +
                       key(kStart + 50, 28) + key(kStart + 60, 1) + std::to_string(kStart + 120) +
                       " text Q\n" + key(kStart + 130, 1);
  const testing_support::Result r = run(script);
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(field(kCrate, 1), "CrateQ");
  EXPECT_NE(read_file(project_).find(";hello\r\n; Default brain"), std::string::npos);
}

TEST_F(ElementPanel, SoundAnswersAreNumbersClampedToTheirRanges) {
  // Sound Params is the second page button; four answers, each replacing the shown value.
  std::string script = gui_test::click_at(kStart, 238, 455);
  int p = kStart + 20;
  for (const char* answer : {"99999999", "-300", "abc", "12", "7"}) {
    script += backspaces(p, 10) + std::to_string(p + 22) + " text " + answer + "\n" + key(p + 30, 28);
    p += 50;
  }
  script += key(p + 20, 1);
  const testing_support::Result r = run(script);
  ASSERT_EQ(r.status, 0) << r.output;
  // Rate, attenuation, distance ("abc" asked again, then 12), loop play clamped to 1.
  EXPECT_EQ(field(kCrate, 39), "65535/12/50/1/-100");
}

// Answers typed into the input dialogs from pump p on, each replacing the value shown, then
// Enter.
std::string answers(int& p, std::initializer_list<const char*> list) {
  std::string script;
  for (const char* answer : list) {
    script += backspaces(p, 16) + std::to_string(p + 34) + " text " + answer + "\n" + key(p + 44, 28);
    p += 60;
  }
  return script;
}

TEST_F(ElementPanel, TheCameraAspectAsksTheFieldOfViewUntilItIsSixToNine) {
  // The Aspect button of the camera (element 0): no browser, then "Field Of View (6-9)".
  std::string script = gui_test::click_at(kStart, 297, 71);
  int p = kStart + 20;
  script += answers(p, {"5", "x", "7"});
  script += key(p + 20, 1);
  const testing_support::Result r = run(script, 0);
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(field(0, 2), "./cameras/default_.03d");
  EXPECT_EQ(field(0, 37), "0/0/639/479/0/20&40/7");
}

TEST_F(ElementPanel, LightAnswersAreParsedAndLimited) {
  // The sun (element 1): type, colour (asked again until r-g-b), intensity.
  std::string script = gui_test::click_at(kStart, 297, 71);
  int p = kStart + 20;
  script += answers(p, {"9", "red", "300-7-0", "5000"});
  script += key(p + 20, 1);
  const testing_support::Result r = run(script, 1);
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(field(1, 37), "4/255-7-0/1023");
  EXPECT_EQ(field(1, 2), "");
}

TEST_F(ElementPanel, EscapeInAQuestionKeepsTheOldValue) {
  std::string script = gui_test::click_at(kStart, 297, 71) + key(kStart + 30, 1) + key(kStart + 60, 1);
  const testing_support::Result r = run(script, 0);
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(field(0, 37), "0/0/639/479/0/20&40/8");
}

// Element 3 (the floor) made a FLAT-SHAPE or BOUNDARY with this aspect and option bits; the
// Aspect button then opens the thumbnail browser on the aspect's folder, whose first cell is
// at (120, 140), and the question after it is answered with Enter (YES) or Delete (NO).
struct AspectCase {
  const char* type;
  const char* aspect;
  int answer_scan;
  int aspect_field;
  const char* field_value;
  const char* stored_aspect;
  int curpaths_line;  // where the choice is remembered
  const char* remembered;
};

TEST_F(ElementPanel, AQuestionFollowsTheChosenAspect) {
  const AspectCase cases[] = {
      // NO to auto-translucency sets bit 2 of field 33 only.
      {"2", "./images/default_.pcx", 83, 33, "7", "./images/anykey_.pcx", 9, "/images/anykey_.pcx"},
      // YES to flipping: field 34 is 0, the aspect is the .m3d built from the .3ds.
      {"12", "./3dsfiles/default_.3ds", 28, 34, "0", "./3dsfiles/default_.m3d", 5, "/3dsfiles/default_.3ds"},
  };
  for (const AspectCase& c : cases) {
    change(3, {{2, c.aspect}, {33, "3"}, {34, "1"}, {36, c.type}});  // bits 0, 1; not flipped
    std::string script = gui_test::click_at(kStart, 297, 71) + gui_test::click_at(kStart + 40, 120, 140) +
                         key(kStart + 80, c.answer_scan) + key(kStart + 120, 1);
    const testing_support::Result r = run(script, 3);
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(field(3, c.aspect_field), c.field_value) << c.type;
    EXPECT_EQ(field(3, 2), c.stored_aspect) << c.type;
    EXPECT_EQ(field(3, 36), c.type);
    const std::string line = split(read_file(dir_ / "base/data/curpaths.ini"), "\r\n").at(size_t(c.curpaths_line - 1));
    EXPECT_TRUE(line.ends_with(c.remembered)) << line;
  }
}

TEST_F(ElementPanel, AnElementWithoutItsAspectFileStartsAtTheRememberedAspect) {
  // Line 9 of data/curpaths.ini, the flat shapes' last choice, names images/demo/: its first
  // cell is conifer.pcx.
  std::ofstream paths(dir_ / "base/data/curpaths.ini", std::ios::binary);
  for (const char* line : {"3dshapes/default_.a3d", "bckgrnds/default_.g3d", "brains/default_.brn",
                           "sprites/default_.pcx", "3dsfiles/default_.3ds", "elements/myele/default_.ele",
                           "sprites/default_.pcx", "frames/default_.pcx", "images/demo/logo.pcx"})
    paths << (dir_ / "base" / line).string() << "\r\n";
  paths.close();
  change(3, {{2, "./nowhere/missing.pcx"}, {36, "2"}});
  std::string script = gui_test::click_at(kStart, 297, 71) + gui_test::click_at(kStart + 40, 120, 140) +
                       key(kStart + 80, 28) + key(kStart + 120, 1);
  const testing_support::Result r = run(script, 3);
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(field(3, 2), "./images/demo/conifer.pcx");
}

TEST_F(ElementPanel, CounterPropertiesAskDigitsMantissaAndSign) {
  change(3, {{36, "8"}, {37, "100/0/0"}});
  // Counter Properties is the fourth page button; digits 12 is asked again.
  std::string script = gui_test::click_at(kStart, 542, 455);
  int p = kStart + 20;
  script += answers(p, {"12", "4", "2"});
  script += key(p, 83) + key(p + 40, 1);
  const testing_support::Result r = run(script, 3);
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(field(3, 37), "1000/100/1");
}

TEST_F(ElementPanel, DisplayAreaIsSetOverTheFrameImages) {
  // Element 2 made a frame: its image is the backdrop. The camera's Display Area button, a
  // click near the top-left corner (rounded down to the 8-pixel grid), Esc, Esc.
  change(2, {{2, "./frames/default_.pcx"}, {36, "6"}});
  const std::string script = gui_test::click_at(kStart, 542, 455) + gui_test::click_at(kStart + 50, 100, 60) +
                             std::to_string(kStart + 80) + " screenshot panel_display_area.png\n" +
                             key(kStart + 90, 1) + key(kStart + 140, 1);
  const testing_support::Result r = run(script, 0);
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(field(0, 37), "96/56/639/479/0/20&40/8");
  EXPECT_EQ(compare("panel_display_area"), "");
}

TEST_F(ElementPanel, ADamagedMaskIsReportedAndTheProjectKept) {
  std::ofstream(dir_ / "base/data/mask.pcx", std::ios::binary) << "not a picture";
  const testing_support::Result r = run(std::to_string(kStart) + " text abc\n" + key(kStart + 10, 1));
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_NE(r.output.find("data/mask.pcx is missing or damaged"), std::string::npos) << r.output;
  EXPECT_EQ(field(kCrate, 1), "Crate");
}

// The generated mask gives the slots the panel expects, in line order.
TEST(ElementPanelMask, ScanFindsRectanglesAndFrames) {
  std::vector<unsigned char> px(640 * 480, 0);
  auto fill = [&](int x1, int y1, int x2, int y2, int v) {
    for (int y = y1; y <= y2; ++y)
      for (int x = x1; x <= x2; ++x) px[size_t(y) * 640 + x] = uint8_t(v);
  };
  fill(10, 10, 40, 20, 218);   // a field
  fill(60, 11, 61, 30, 32);    // a button, two pixels wide, starting a row lower
  fill(0, 0, 0, 0, 7);         // a one-pixel frame on row 0: at least 2 x 2
  fill(100, 5, 120, 5, 248);   // a frame's top row and its right column
  fill(120, 5, 120, 40, 248);
  const std::vector<tools::MaskRect> r = tools::scan_mask(px.data());
  ASSERT_EQ(r.size(), 4u);
  EXPECT_EQ(r[0].kind, 7);
  EXPECT_EQ(r[0].x2, 1);
  EXPECT_EQ(r[1].kind, 248);
  EXPECT_EQ(r[1].x2, 120);
  EXPECT_EQ(r[1].y2, 40);
  EXPECT_EQ(r[2].kind, 218);
  EXPECT_EQ(r[2].x2, 40);
  EXPECT_EQ(r[2].y2, 20);
  EXPECT_EQ(r[3].kind, 32);
  EXPECT_EQ(r[3].x1, 60);
  EXPECT_EQ(r[3].x2, 61);
  EXPECT_EQ(r[3].y2, 30);
}

}  // namespace
