// Run mode 3 end to end: `zuvel run-mode 3 PROJECT` on a copy of the default project, headless
// through input scripts: leaving untouched keeps the project, undo after moving two elements,
// the no-camera message, the flat views as pictures and the sprite picked under the pointer;
// and the write-back conversions as one table.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/shell/program.h"
#include "tests/support/golden.h"
#include "tests/tools/tool_run.h"
#include "tools/virtual_editor/virtual_editor.h"

namespace fs = std::filesystem;
using tools::vedit::Quantity;

namespace {

using testing_support::read_file;
using testing_support::split;

TEST(VirtualEditorValues, WordsAreWrittenBackInTheUnitsOfTheirFields) {
  struct Case {
    Quantity q;
    int32_t word;
    bool plain;
    const char* text;
  };
  const Case cases[] = {
      {Quantity::position, 768000, false, "1.500"},
      {Quantity::position, -511, false, "-0.001"},  // the shift rounds toward minus infinity
      {Quantity::position, 511, false, "0.000"},
      {Quantity::rotation, 46080, false, "90.000"},
      {Quantity::rotation, -46080, false, "-90.000"},
      {Quantity::velocity, 17067, false, "1.000"},
      {Quantity::velocity, 2147483647, false, "125826.662"},  // 64-bit product
      {Quantity::spin, 1024, false, "10.000"},
      {Quantity::spin, 2147483647, false, "20971519.990"},
      {Quantity::scale, 1500, false, "1.500"},
      {Quantity::count, 42, false, "42"},
      {Quantity::position, 320, true, "320"},  // a sprite's screen place
      {Quantity::scale, 1000, true, "1000"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(tools::vedit::value_text(c.q, c.word, c.plain), c.text) << c.word;
  // 30 and 40 m/s in steps of 1024: sqrt(30^2 + 40^2) = 50, shifted back, as a velocity.
  EXPECT_EQ(tools::vedit::speed_text(30 << 10, 40 << 10, 0, false), "2.999");
  EXPECT_EQ(tools::vedit::speed_text(-(3 << 10), 0, 4 << 10, true), "5120");
}

class VirtualEditor : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = testing_support::scratch_folder("zuvel-virtual-editor-");
    fs::copy(ZUVEL_TEST_BASE, dir_ / "base", fs::copy_options::recursive);
    project_ = dir_ / "base/projects/myprj/default.prj";
  }
  void TearDown() override { fs::remove_all(dir_); }

  testing_support::Result run(const std::string& script) {
    std::ofstream(dir_ / "input.txt") << script;
    return testing_support::run_in(dir_, "run-mode 3 base/projects/myprj/default.prj --element 4"
                                         " --base base --headless --input-script input.txt");
  }
  std::vector<std::string> lines() const { return split(read_file(project_), "\r\n"); }
  // Element k's line without its brain field (the first save stores named brains privately).
  static std::string without_brain(const std::string& line) {
    std::vector<std::string> f = split(line, "|");
    if (f.size() > 3) f[3].clear();
    std::string s;
    for (const std::string& x : f) s += x + "|";
    return s;
  }
  void set_field(int k, int n, const std::string& value) {
    std::vector<std::string> all = lines();
    std::vector<std::string> f = split(all.at(size_t(2 + k)), "|");
    f.at(size_t(n - 1)) = value;
    std::string line;
    for (size_t i = 0; i < f.size(); ++i) line += (i ? "|" : "") + f[i];
    all[size_t(2 + k)] = line;
    std::string text;
    for (size_t i = 0; i < all.size(); ++i) text += (i ? "\r\n" : "") + all[i];
    std::ofstream(project_, std::ios::binary) << text;
  }
  std::string compare(const std::string& name) const {
    return test_support::compare_screenshot((dir_ / (name + ".png")).string(), name, "tests/tools/golden/");
  }

  fs::path dir_, project_;
};

const char kEscape[] = "100 key 1 down\n101 key 1 up\n";

TEST_F(VirtualEditor, OpeningAndLeavingKeepsEveryValueAndTheSecondTimeEveryByte) {
  // Values whose conversions are not each other's inverse.
  set_field(4, 12, "0.3");
  set_field(4, 24, "1");
  set_field(4, 17, "0.5");
  set_field(4, 18, "200");
  const std::vector<std::string> before = lines();
  ASSERT_EQ(run(kEscape).status, 0);
  const std::vector<std::string> after = lines();
  for (int k = 0; k < 5; ++k)
    EXPECT_EQ(without_brain(after.at(size_t(2 + k))), without_brain(before.at(size_t(2 + k))));
  const std::string saved = read_file(project_);
  ASSERT_EQ(run(kEscape).status, 0);
  EXPECT_EQ(read_file(project_), saved);
}

// The editor loads first frames only; the frame counts the demo's sprites hold in field 38
// stay as they were.
TEST_F(VirtualEditor, LeavingKeepsTheFrameCountsOfAnimatedSprites) {
  const fs::path demo = dir_ / "base/projects/demo/demo.prj";
  auto frame_counts = [&] {
    std::vector<std::string> counts;
    for (const std::string& line : split(read_file(demo), "\r\n")) {
      const std::vector<std::string> f = split(line, "|");
      if (f.size() >= 38) counts.push_back(f[37]);
    }
    return counts;
  };
  const std::vector<std::string> before = frame_counts();
  ASSERT_GT(before.size(), 10u);
  EXPECT_NE(std::find_if(before.begin(), before.end(),
                         [](const std::string& c) { return c.size() > 2 && c.substr(c.size() - 2) != "/0" &&
                                                           c.substr(c.size() - 2) != "/1"; }),
            before.end());  // some element has several frames
  std::ofstream(dir_ / "input.txt") << kEscape;
  ASSERT_EQ(testing_support::run_in(dir_, "run-mode 3 base/projects/demo/demo.prj --element 0"
                                          " --base base --headless --input-script input.txt").status, 0);
  EXPECT_EQ(frame_counts(), before);
}

TEST_F(VirtualEditor, CtrlDragMovesElementsAndUndoRestoresThemAll) {
  // Top view: Ctrl-drag the crate, PgDn wraps to the camera, Ctrl-drag it too.
  std::string drag = "100 key 64 down\n101 key 64 up\n110 key 29 down\n111 mouse 320 240\n112 button left down\n";
  drag += "113 mouse 360 200\n114 button left up\n115 key 81 down\n116 key 81 up\n117 button left down\n";
  drag += "118 mouse 300 300\n119 button left up\n120 key 29 up\n";
  const std::vector<std::string> before = lines();
  ASSERT_EQ(run(drag + "130 key 1 down\n131 key 1 up\n").status, 0);
  const std::vector<std::string> moved = lines();
  // 16 mm a pixel: the crate 40 pixels right and up, the camera 60 left and 100 down.
  EXPECT_EQ(split(moved.at(6), "|").at(4), "0.640");
  EXPECT_EQ(split(moved.at(6), "|").at(6), "0.640");
  EXPECT_EQ(split(moved.at(2), "|").at(4), "-0.960");
  EXPECT_EQ(split(moved.at(2), "|").at(6), "-6.600");

  std::ofstream(project_, std::ios::binary) << [&] {
    std::string t;
    for (size_t i = 0; i < before.size(); ++i) t += (i ? "\r\n" : "") + before[i];
    return t;
  }();
  ASSERT_EQ(run(drag + "125 key 22 down\n126 key 22 up\n130 key 1 down\n131 key 1 up\n").status, 0);
  const std::vector<std::string> undone = lines();
  for (int k = 0; k < 5; ++k)
    EXPECT_EQ(without_brain(undone.at(size_t(2 + k))), without_brain(before.at(size_t(2 + k))));
}

TEST_F(VirtualEditor, WithoutACameraThatIsOnTheMessageIsShownAndNothingChanges) {
  ASSERT_EQ(run(kEscape).status, 0);  // the project in its saved form
  set_field(0, 33, "0");
  const std::string saved = read_file(project_);
  const testing_support::Result r = run(kEscape);
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_NE(r.output.find("To virtual edit the project enable"), std::string::npos) << r.output;
  EXPECT_EQ(read_file(project_), saved);
}

TEST_F(VirtualEditor, EveryViewShowsTheMenuBarAndTheFlatViewsTheModelOutlines) {
  // The 3D view with the pointer on the "Reset X position" icon, whose caption shows; then the
  // flat views around the crate.
  std::string script = "100 mouse 146 12\n120 screenshot vedit_3d.png\n130 mouse 600 300\n";
  const char* names[] = {"vedit_top", "vedit_back", "vedit_right"};
  for (int v = 0; v < 3; ++v) {
    const int at = 140 + 40 * v;
    script += std::to_string(at) + " key " + std::to_string(64 + v) + " down\n" + std::to_string(at + 1) +
              " key " + std::to_string(64 + v) + " up\n" + std::to_string(at + 20) + " screenshot " + names[v] +
              ".png\n";
  }
  script += "270 key 1 down\n271 key 1 up\n";
  ASSERT_EQ(run(script).status, 0);
  EXPECT_EQ(compare("vedit_3d"), "");
  for (const char* n : names) EXPECT_EQ(compare(n), "") << n;
}

TEST_F(VirtualEditor, MenuBarIconsResetOneCoordinateMoveTheBarAndLeave) {
  // Reset Y position on the bar at the top; move the bar to the bottom; reset Z rotation there;
  // the exit icon leaves, so the Ctrl-drag after it never happens.
  set_field(4, 5, "1.5");
  set_field(4, 13, "30");
  auto click = [](int at, int x, int y) {
    return std::to_string(at) + " mouse " + std::to_string(x) + " " + std::to_string(y) + "\n" +
           std::to_string(at + 1) + " button left down\n" + std::to_string(at + 2) + " button left up\n";
  };
  std::string script = click(100, 168, 12) + click(110, 322, 12) + click(120, 256, 468) + click(130, 366, 468);
  script += "140 key 29 down\n141 mouse 300 300\n142 button left down\n143 mouse 400 200\n144 button left up\n";
  ASSERT_EQ(run(script).status, 0);
  const std::vector<std::string> f = split(lines().at(6), "|");
  EXPECT_EQ(f.at(4), "1.5");    // x untouched
  EXPECT_EQ(f.at(5), "0.000");  // y reset
  EXPECT_EQ(f.at(6), "0");
  EXPECT_EQ(f.at(10), "0");     // no rotation from the clicks
  EXPECT_EQ(f.at(11), "0");
  EXPECT_EQ(f.at(12), "0.000");  // z rotation reset
}

TEST_F(VirtualEditor, WithVelocityEditingALeftDragSetsTheVelocityVector) {
  // V, then 10 pixels right and 20 up in the 3D view: 1 m/s along x and 2 m/s along z; V again
  // and a further drag turns the crate instead.
  std::string script = "100 key 47 down\n101 key 47 up\n110 mouse 300 300\n111 button left down\n";
  script += "112 mouse 310 280\n113 button left up\n120 key 47 down\n121 key 47 up\n";
  script += "122 button left down\n123 mouse 320 280\n124 button left up\n130 key 1 down\n131 key 1 up\n";
  ASSERT_EQ(run(script).status, 0);
  const std::vector<std::string> f = split(lines().at(6), "|");
  EXPECT_EQ(f.at(16), "1.000");
  EXPECT_EQ(f.at(17), "0");
  EXPECT_EQ(f.at(18), "2.000");
  EXPECT_EQ(f.at(11), "10.000");  // 10 pixels of turn about y, a degree each
}

// The default project with dots at (300, 200) as elements 5, 6, ..., each clipped to `clip`.
void add_dots(const fs::path& project, const std::vector<std::string>& all, const std::vector<const char*>& dots,
              const char* clip) {
  std::string rest;
  for (int f = 8; f <= 32; ++f) rest += "|0";
  rest += std::string("|1|0|0|5|") + clip + "|0/1|4096/2/50/0/0|0||1000|1000|1000|0|0|0|0|0|0";
  std::string text = all[0] + "\r\n" + std::to_string(5 + dots.size()) + "\r\n";
  for (int k = 0; k < 5; ++k) text += all[size_t(2 + k)] + "\r\n";
  for (const char* d : dots)
    text += std::string(d) + "|./sprites/demo/dot_" + d + ".pcx|./sounds/null_.wav|-|300|200|0" + rest + "\r\n";
  for (size_t i = 7; i < all.size(); ++i) text += all[i] + (i + 1 < all.size() ? "\r\n" : "");
  for (size_t k = 0; k < dots.size(); ++k) text += "\r\n@" + std::to_string(5 + k);
  std::ofstream(project, std::ios::binary) << text + "\r\n";
}

TEST_F(VirtualEditor, OfTwoOverlappingSpritesTheHigherIndexIsPicked) {
  // Two dots at the same place, elements 5 and 6; a click on them, then a Ctrl-drag.
  add_dots(project_, lines(), {"red", "blue"}, "0/0/639/479/7x7");
  std::string script = "100 mouse 303 203\n101 button left down\n102 button left up\n110 key 29 down\n";
  script += "111 button left down\n112 mouse 313 213\n113 button left up\n114 key 29 up\n120 key 1 down\n121 key 1 up\n";
  const testing_support::Result r = run(script);
  ASSERT_EQ(r.status, 0) << r.output;
  const std::vector<std::string> saved = lines();
  EXPECT_EQ(split(saved.at(7), "|").at(4), "300");
  EXPECT_EQ(split(saved.at(8), "|").at(4), "310");
  EXPECT_EQ(split(saved.at(8), "|").at(5), "210");
}

TEST_F(VirtualEditor, OnlyUnclippedModePicksASpriteBeyondItsClipRectangle) {
  // The dot's clip rectangle ends at x = 301; the click at x = 304 hits it only after C.
  const std::vector<std::string> all = lines();
  for (const bool unclipped : {false, true}) {
    add_dots(project_, all, {"red"}, "0/0/301/479/7x7");
    std::string script = unclipped ? "90 key 46 down\n91 key 46 up\n" : "";
    script += "100 mouse 304 203\n101 button left down\n102 button left up\n110 key 29 down\n";
    script += "111 button left down\n112 mouse 314 213\n113 button left up\n114 key 29 up\n120 key 1 down\n121 key 1 up\n";
    const testing_support::Result r = run(script);
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(split(lines().at(7), "|").at(4), unclipped ? "310" : "300") << unclipped;
  }
}

}  // namespace

TEST_F(VirtualEditor, TheCrystalMovedAndScaledInTheTopViewPlaysWhereItWasPut) {
  // The gallery's crystal (element 5): 40 pixels right in the top view, a right drag of 20.
  std::string script = "100 key 64 down\n101 key 64 up\n110 key 29 down\n111 mouse 320 240\n";
  script += "112 button left down\n113 mouse 360 240\n114 button left up\n115 key 29 up\n";
  script += "116 button right down\n117 mouse 380 240\n118 button right up\n130 key 1 down\n131 key 1 up\n";
  std::ofstream(dir_ / "input.txt") << script;
  testing_support::Result r = testing_support::run_in(
      dir_, "run-mode 3 base/projects/demo/gallery.prj --element 5 --base base --headless --input-script input.txt");
  ASSERT_EQ(r.status, 0) << r.output;
  r = testing_support::run_in(dir_, "play base/projects/demo/gallery.prj --base base --headless --ticks 3"
                                    " --dump-states states.bin");
  ASSERT_EQ(r.status, 0) << r.output;
  const std::string states = read_file(dir_ / "states.bin");
  auto word = [&](int element, int w) { return tool_run::word_at(states, 8 + size_t(element) * 1024 + size_t(w) * 4); };
  EXPECT_EQ(word(5, 3), 327680);  // 0.640 m
  EXPECT_EQ(word(5, 5), 0);
  EXPECT_EQ(word(5, 31), 1100);   // scale x, y, z
  EXPECT_EQ(word(5, 35), 1100);
}
