// The brain parameter editor, driven by input scripts: editing values page by page, the
// number shown following the entry, Reset, the element picker, applying to a group, the
// characters the list cannot hold, and the information page.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "core/config.h"
#include "project/element.h"
#include "project/project_file.h"
#include "tests/shell/program.h"
#include "tests/tools/gui_fixture.h"
#include "tests/tools/gui_golden.h"
#include "tools/brain_params/brain_params.h"

namespace {

namespace fs = std::filesystem;
namespace field = project::field;
using gui_test::click_at;
using gui_test::key_at;
using tools::scan::kBackspace;
using tools::scan::kEnd;
using tools::scan::kEscape;
using tools::scan::kPageDown;
using tools::scan::kPageUp;

// The value box, the Reset and Apply buttons of the page.
constexpr int kValueX = 320, kValueY = 330, kResetX = 320, kResetY = 392, kApplyX = 320, kApplyY = 424;

class BrainParams : public gui_test::GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    dir_ = testing_support::scratch_folder("zuvel-params-");
    project::element_lines_clear();
    project::elements().last = -1;
  }
  void TearDown() override {
    project::element_lines_clear();
    project::elements().last = -1;
    GuiTest::TearDown();
    fs::remove_all(dir_);
  }
  std::string brain(const std::string& name, const std::string& text) {
    const std::string path = (dir_ / name).string();
    std::ofstream(path, std::ios::binary) << testing_support::crlf(text);
    return path;
  }
  // Appends an element line: fields 1, 4, 35, 40, 49 and 50 as given, the rest zero.
  int element(const std::string& name, const std::string& brain_path, const std::string& list,
              const std::string& signature = "7", const std::string& group = "0",
              const std::string& group_mode = "0") {
    std::vector<std::string> f(51, "0");
    f[field::name] = name;
    f[field::brain] = brain_path;
    f[field::parameters] = list;
    f[field::type] = "1";
    f[field::header_signature] = signature;
    f[field::parameter_group] = group;
    f[field::parameter_group_mode] = group_mode;
    std::string line = f[1];
    for (int i = 2; i <= 50; ++i) line += "|" + f[size_t(i)];
    const int i = ++project::elements().last;
    core::assign(project::element_line(i), line);
    return i;
  }
  static std::string field_of(int e, int n) { return std::string(project::line_field(e, n)); }
  fs::path dir_;
};

const char* const kCrate =
    "; Turns and bobs.\n"
    "userspi turn = 6\n"
    "; Turning speed.\n"
    "usermet bob = 0.25\n"
    "; How far it rises.\n"
    "var base_y\n"
    "spin_update(element)\n";

TEST_F(BrainParams, GoldenTwoValuesEditedPageByPage) {
  const int e = element("Crate (box)", brain("crate.brn", kCrate), "3/6/6/1020/3/0.25/1016/7//1012");
  // turn: End, Backspace, "9"; Page Down to bob: four Backspaces, "1.5" ('/' dropped).
  ASSERT_TRUE(open(click_at(40, kValueX, kValueY) + key_at(50, kEnd) + key_at(60, kBackspace) +
                   "70 text 9\n" + key_at(80, kPageDown) + key_at(100, kBackspace) +
                   key_at(110, kBackspace) + key_at(120, kBackspace) + key_at(130, kBackspace) +
                   "140 text 1/.5\n" + "160 mouse 500 200\n"));
  tools::edit_brain_parameters(e);
  EXPECT_EQ(field_of(e, field::parameters), "3/6/9/1020/3/1.5/1016/7//1012");
  EXPECT_EQ(field_of(e, field::parameter_entry), "1");
  EXPECT_EQ(field_of(e, field::parameter_number), "1");
  EXPECT_EQ(gui_test::compare_golden("brain_params", platform::front_buffer()), "");

  // Reopened on bob; Page Down wraps over the variable to turn, numbered 1, then Escape.
  ASSERT_TRUE(open(key_at(40, kPageDown) + key_at(60, kEscape)));
  tools::edit_brain_parameters(e);
  EXPECT_EQ(field_of(e, field::parameter_entry), "0");
  EXPECT_EQ(field_of(e, field::parameter_number), "0");
  // Page Up from turn wraps backwards to bob.
  ASSERT_TRUE(open(key_at(40, kPageUp) + key_at(60, kEscape)));
  tools::edit_brain_parameters(e);
  EXPECT_EQ(field_of(e, field::parameter_entry), "1");
  EXPECT_EQ(field_of(e, field::parameter_number), "1");
}

TEST_F(BrainParams, PositionFromTheEntryShownAndClamped) {
  const int e = element("Crate", brain("crate.brn", kCrate), "3/6/6/1020/3/0.25/1016/7//1012");
  // A stored entry beyond the list is clamped to the last entry (the variable), which moves on
  // to the first parameter; Reset answered NO keeps everything, and the number stays.
  project::line_field_set(e, field::parameter_entry, "99");
  project::line_field_set(e, field::parameter_number, "5");
  ASSERT_TRUE(open(click_at(40, kResetX, kResetY) + key_at(60, tools::scan::kDelete) +
                   key_at(90, kEscape)));
  tools::edit_brain_parameters(e);
  EXPECT_EQ(field_of(e, field::parameters), "3/6/6/1020/3/0.25/1016/7//1012");
  EXPECT_EQ(field_of(e, field::parameter_entry), "0");
  EXPECT_EQ(field_of(e, field::parameter_number), "0");
}

TEST_F(BrainParams, ResetAnsweredYesRestoresTheDeclaredValues) {
  const int e = element("Crate", brain("crate.brn", kCrate), "3/6/1/1020/3/7/1016/7/x/1012");
  ASSERT_TRUE(open(key_at(40, kPageDown) + click_at(60, kResetX, kResetY) +
                   key_at(80, tools::scan::kEnter) + key_at(110, kEscape)));
  tools::edit_brain_parameters(e);
  EXPECT_EQ(field_of(e, field::parameters), "3/6/6/1020/3/0.25/1016/7//1012");
  EXPECT_EQ(field_of(e, field::parameter_entry), "1");
  EXPECT_EQ(field_of(e, field::parameter_number), "1");
}

TEST_F(BrainParams, ElementPickerPicksOnlyInsideTheGrid) {
  const std::string b = brain("follow.brn", "userele target = 2\n; The element followed.\n");
  const int e = element("Follower", b, "1/1/2/1020");
  for (int i = 1; i < 70; ++i) element("E" + std::to_string(i), "-", "0");
  // Beside the grid and above it nothing is picked; column 1, row 3 of page 0 is 22.
  ASSERT_TRUE(open(click_at(40, kValueX, kValueY) + click_at(70, 637, 100) + click_at(90, 100, 10) +
                   click_at(110, 300, 24 + 3 * 24 + 12) + key_at(140, kEscape)));
  tools::edit_brain_parameters(e);
  EXPECT_EQ(field_of(e, field::parameters), "1/1/22/1020");
  // Escape in the picker keeps the value; the right button shows page 1, where (100, 36)
  // is 57.
  ASSERT_TRUE(open(click_at(40, kValueX, kValueY) + key_at(70, kEscape) + key_at(100, kEscape)));
  tools::edit_brain_parameters(e);
  EXPECT_EQ(field_of(e, field::parameters), "1/1/22/1020");
  ASSERT_TRUE(open(click_at(20, 300, 300, "right") + "40 mouse 500 300\n"));
  EXPECT_EQ(tools::element_picker(60), -1);
  EXPECT_EQ(gui_test::compare_golden("element_picker", platform::front_buffer()), "");
  ASSERT_TRUE(open(click_at(40, kValueX, kValueY) + click_at(70, 300, 300, "right") +
                   click_at(90, 100, 36) + key_at(120, kEscape)));
  tools::edit_brain_parameters(e);
  EXPECT_EQ(field_of(e, field::parameters), "1/1/57/1020");
}

TEST_F(BrainParams, ApplyReachesTheGroupWithTheSameHeaderOnly) {
  const std::string b = brain("crate.brn", kCrate);
  const std::string list = "3/6/6/1020/3/0.25/1016/7//1012";
  const int e = element("A", b, list, "7", "g", "2");
  const int same = element("B", b, list, "7", "g", "2");
  const int other_header = element("C", b, list, "8", "g", "2");
  const int other_group = element("D", b, list, "7", "h", "2");
  ASSERT_TRUE(open(click_at(40, kValueX, kValueY) + key_at(50, kBackspace) + "60 text 4\n" +
                   click_at(80, kApplyX, kApplyY) + key_at(110, kEscape)));
  tools::edit_brain_parameters(e);
  const std::string changed = "3/6/4/1020/3/0.25/1016/7//1012";
  EXPECT_EQ(field_of(e, field::parameters), changed);
  EXPECT_EQ(field_of(same, field::parameters), changed);
  EXPECT_EQ(field_of(other_header, field::parameters), list);
  EXPECT_EQ(field_of(other_group, field::parameters), list);

  // Group "0" is no group: Apply leaves every other element alone.
  const int z1 = element("Z1", b, list, "7", "0", "1");
  const int z2 = element("Z2", b, list, "7", "0", "1");
  ASSERT_TRUE(open(click_at(40, 200, kValueY) + key_at(50, kBackspace) + "60 text 5\n" +
                   click_at(80, kApplyX, kApplyY) + key_at(110, kEscape)));
  tools::edit_brain_parameters(z1);
  EXPECT_EQ(field_of(z1, field::parameters), "3/6/5/1020/3/0.25/1016/7//1012");
  EXPECT_EQ(field_of(z2, field::parameters), list);
}

TEST_F(BrainParams, TypingStopsAtTheRoomOfTheLine) {
  const int e = element("Crate", brain("crate.brn", kCrate), "3/6/6/1020/3/0.25/1016/7//1012");
  const int room = core::kMaxLength - project::element_line(e).len;
  // Characters that would split the list or the line are never inserted; beyond the room
  // nothing more is typed.
  ASSERT_TRUE(open(click_at(40, kValueX, kValueY) + "50 text a|b&c/d\n" + key_at(60, kEscape)));
  tools::edit_brain_parameters(e);
  EXPECT_EQ(project::parameter_entry(project::line_field(e, field::parameters), 0).value, "6abcd");
  EXPECT_EQ(room, core::kMaxLength - int(project::element_line(e).len) + 4);
  // Fill the line up to two characters short, then type five.
  std::string name = "Crate";
  name += std::string(size_t(room - 4 - 2), 'n');
  project::line_field_set(e, field::name, name);
  ASSERT_TRUE(open(click_at(40, kValueX, kValueY) + "50 text 12345\n" + "70 mouse 300 200\n"));
  tools::edit_brain_parameters(e);
  EXPECT_EQ(int(project::element_line(e).len), core::kMaxLength);
  EXPECT_EQ(project::parameter_entry(project::line_field(e, field::parameters), 0).value, "6abcd12");
}

TEST_F(BrainParams, GoldenInformationPageAndMissingBrain) {
  const int e = element("Blinker", brain("blink.brn",
                                         "; Blinks the element on and off.\n; Every second.\n"
                                         "var t\nvar u\n"),
                        "2/7//1020/7//1016");
  ASSERT_TRUE(open("40 mouse 300 300\n"));
  tools::edit_brain_parameters(e);
  EXPECT_EQ(gui_test::compare_golden("brain_information", platform::front_buffer()), "");
  EXPECT_EQ(field_of(e, field::parameter_entry), "0");
  // No brain file: nothing shown, nothing changed.
  const int none = element("None", (dir_ / "missing.brn").string(), "1/2/5/1020");
  ASSERT_TRUE(open(key_at(40, kPageDown)));
  tools::edit_brain_parameters(none);
  EXPECT_EQ(field_of(none, field::parameters), "1/2/5/1020");
}

TEST_F(BrainParams, DescriptionStopsAtTheFirstLineWithoutCommentAndAtTheCap) {
  const std::string b = brain("d.brn", ";  First line ; not this\n;second\n;\n; never\n");
  EXPECT_EQ(tools::brain_description(b, 5000), "First line second");
  const std::string cut = tools::brain_description(b, overlay::text_width("First line "));
  EXPECT_EQ(cut, "First line...");
  EXPECT_EQ(tools::brain_description((dir_ / "none.brn").string(), 5000), "");
}

}  // namespace

namespace {

// Line `n` (from 0) of a text file.
std::string file_line(const fs::path& path, int n) {
  std::ifstream in(path, std::ios::binary);
  std::string line;
  for (int i = 0; i <= n && std::getline(in, line); ++i) {}
  return line;
}

TEST(BrainParamsRunMode, RunMode5EditsTheElementAndSavesTheProject) {
  const fs::path dir = testing_support::scratch_folder("zuvel-mode5-");
  fs::copy(ZUVEL_TEST_BASE, dir / "base", fs::copy_options::recursive);
  const fs::path prj = dir / "base/projects/myprj/default.prj";
  // An element index beyond the last is the last element, the crate: turn becomes 12, then
  // Page Down and bob 1.5.
  std::ofstream(dir / "script.txt")
      << "1 button left up\n" << click_at(100, kValueX, kValueY) << key_at(110, kBackspace)
      << "120 text 12\n" << key_at(130, kPageDown) << key_at(150, kEnd)
      << key_at(160, kBackspace) << key_at(170, kBackspace) << key_at(180, kBackspace)
      << key_at(190, kBackspace) << "200 text 1.5\n" << key_at(220, kEscape);
  const testing_support::Result r = testing_support::run_in(
      dir, "run-mode 5 base/projects/myprj/default.prj --element 99 --base base --headless "
           "--input-script script.txt");
  EXPECT_EQ(r.status, 0) << r.output;
  const std::string crate = file_line(prj, 6);
  ASSERT_EQ(crate.substr(0, 6), "Crate|") << crate;
  EXPECT_EQ(crate.back(), '\r');
  const std::string line = crate.substr(0, crate.size() - 1);
  EXPECT_EQ(std::string(project::field_view(line, field::parameters)), "3/6/12/1020/3/1.5/1016/7//1012");
  EXPECT_EQ(std::string(project::field_view(line, field::parameter_entry)), "1");
  EXPECT_EQ(std::string(project::field_view(line, field::parameter_number)), "1");
  fs::remove_all(dir);
}

}  // namespace
