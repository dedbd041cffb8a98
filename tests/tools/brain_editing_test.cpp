// Run mode 13 end to end: `zuvel run-mode 13 PROJECT --element K` on a copy of the default
// project, headless through input scripts: the brain written back, the element's fields 35,
// 40, 45 and 46 after the header check, save-as with its overwrite question, the external
// editor, and the element index limited to the project's elements.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/arena.h"
#include "core/strings.h"
#include "platform/display.h"
#include "project/brainfile.h"
#include "tests/shell/program.h"
#include "tests/support/golden.h"
#include "tests/tools/gui_fixture.h"
#include "project/element.h"
#include "tools/brain_editor/brain_editing.h"

namespace fs = std::filesystem;

namespace {

using testing_support::read_file;
using testing_support::split;

constexpr int kCrate = 4;  // the element of the default project with a brain

class BrainEditing : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = testing_support::scratch_folder("zuvel-brain-editing-");
    fs::copy(ZUVEL_TEST_BASE, dir_ / "base", fs::copy_options::recursive);
    project_ = dir_ / "base/projects/myprj/default.prj";
  }
  void TearDown() override { fs::remove_all(dir_); }

  testing_support::Result run(const std::string& script, int element = kCrate) {
    std::ofstream(dir_ / "input.txt") << script;
    return testing_support::run_in(dir_, "run-mode 13 base/projects/myprj/default.prj --element " +
                                             std::to_string(element) +
                                             " --base base --headless --input-script input.txt");
  }
  // Field n (from 1) of element k's line in the saved project.
  std::string field(int k, int n) const {
    const std::vector<std::string> lines = split(read_file(project_), "\r\n");
    return split(lines.at(size_t(2 + k)), "|").at(size_t(n - 1));
  }
  // The brain the saved project holds for element k (its section after "@k").
  std::string section(int k) const {
    const std::string text = read_file(project_);
    const std::string marker = "\r\n@" + std::to_string(k) + "\r\n";
    const size_t from = text.find(marker);
    if (from == std::string::npos) return "";
    const size_t start = from + marker.size();
    const size_t end = text.find("\r\n@", start);
    return text.substr(start, end == std::string::npos ? std::string::npos : end + 2 - start);
  }
  // A screenshot the script wrote, as a surface, compared with its golden picture.
  std::string compare(const std::string& name) const {
    return test_support::compare_screenshot((dir_ / (name + ".png")).string(), name, "tests/tools/golden/");
  }

  fs::path dir_, project_;
};

TEST_F(BrainEditing, TypingADeclarationAndLeavingResetsTheElementsParameters) {
  // The crate's parameter editor position is somewhere on its pages.
  std::string prj = read_file(project_);
  const std::string before = "|66859748||1|1|1|0|0|";
  ASSERT_NE(prj.find(before), std::string::npos);
  prj.replace(prj.find(before), before.size(), "|66859748||1|1|1|2|1|");
  std::ofstream(project_, std::ios::binary) << prj;

  // A new first line, then Esc.
  std::string script = "100 text userint\n120 char space 57\n121 text laps=3\n140 key 28 down\n141 key 28 up\n";
  script += "150 key 1 down\n151 key 1 up\n";
  const testing_support::Result r = run(script);
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_NE(r.output.find("To cofigure again the element, enter the Info panel for it"), std::string::npos)
      << r.output;

  const std::string brain = section(kCrate);
  EXPECT_EQ(brain.rfind("userint laps=3\r\n; Default brain: turns the element", 0), 0u) << brain;
  EXPECT_GE(split(brain, "\r\n").size(), 41u);  // 40 lines at least, each ended CR LF
  EXPECT_EQ(brain.find('\r', 0) + 1, brain.find('\n'));
  EXPECT_EQ(field(kCrate, 35), "4/2/3/1020/6/6/1016/3/0.25/1012/7//1008");
  ASSERT_TRUE(arena::init() && core::strings_init());
  const fs::path copy = dir_ / "brain.brn";
  std::ofstream(copy, std::ios::binary) << brain;
  EXPECT_EQ(field(kCrate, 40), std::to_string(int32_t(project::header_signature(copy.string()).signature)));
  EXPECT_NE(field(kCrate, 40), "66859748");
  EXPECT_EQ(field(kCrate, 45), "0");
  EXPECT_EQ(field(kCrate, 46), "0");
}

TEST_F(BrainEditing, ThreeLineBrainThenEscapeIsWrittenWithFortyLines) {
  // Element 1 (the sun) gets a brain of three lines in the project file, one of them ended by
  // a lone LF.
  std::string prj = read_file(project_);
  prj.replace(prj.find("\r\n@1\r\n") + 6, 0, "; one\r\n; two\n; three\r\n");
  std::ofstream(project_, std::ios::binary) << prj;
  const testing_support::Result r = run("100 key 1 down\n101 key 1 up\n", 1);
  ASSERT_EQ(r.status, 0) << r.output;
  std::string expected = "; one\r\n; two\r\n; three\r\n";
  for (int i = 3; i < 40; ++i) expected += "\r\n";
  EXPECT_EQ(section(1), expected);
  EXPECT_EQ(field(1, 35), "0");  // no declarations; no message either
  EXPECT_EQ(r.output.find("cofigure"), std::string::npos) << r.output;
}

TEST_F(BrainEditing, SaveAsAsksBeforeOverwritingALibraryBrain) {
  const fs::path target = dir_ / "base/brains/mybrain2.brn";
  std::ofstream(target, std::ios::binary) << "old\r\n";
  // F2, "my brain.2", Enter: the name exists, ABORT (Delete); F2 again, the default name,
  // Enter, CONTINUE (Enter); Esc.
  std::string script = "100 key 60 down\n101 key 60 up\n";
  script += "150 text my\n153 char space 57\n154 text brain.2\n170 screenshot brain_save_as.png\n";
  script += "175 key 28 down\n176 key 28 up\n220 screenshot brain_overwrite.png\n225 key 83 down\n226 key 83 up\n";
  script += "280 key 60 down\n281 key 60 up\n330 key 28 down\n331 key 28 up\n";
  script += "380 key 28 down\n381 key 28 up\n430 key 1 down\n431 key 1 up\n";
  const testing_support::Result r = run(script);
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(read_file(target), section(kCrate));
  EXPECT_EQ(read_file(target).rfind("; Default brain", 0), 0u);
  EXPECT_EQ(compare("brain_save_as"), "");
  EXPECT_EQ(compare("brain_overwrite"), "");
  // The element keeps its own brain.
  EXPECT_EQ(field(kCrate, 4), "-");
}

TEST_F(BrainEditing, LoadGivesTheElementAnotherBrainThroughTheBrowser) {
  // F1, CONTINUE; in the brain browser (brains/: default_.brn, null_.brn) the second cell;
  // the brain without parameters shows the parameter editor's information page (Esc);
  // the editor opens on the new brain (Esc).
  // ABORT keeps the brain.
  const testing_support::Result kept = run("100 key 59 down\n101 key 59 up\n150 key 83 down\n151 key 83 up\n"
                                           "200 key 1 down\n201 key 1 up\n");
  ASSERT_EQ(kept.status, 0) << kept.output;
  EXPECT_EQ(section(kCrate).rfind("; Default brain", 0), 0u) << section(kCrate);
  std::string script = "100 key 59 down\n101 key 59 up\n140 screenshot brain_load.png\n";
  script += "150 key 28 down\n151 key 28 up\n200 screenshot brain_browser.png\n220 mouse 320 140\n221 button left down\n222 button left up\n";
  script += "310 key 1 down\n311 key 1 up\n410 key 1 down\n411 key 1 up\n";
  const testing_support::Result r = run(script);
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(compare("brain_load"), "");
  EXPECT_EQ(compare("brain_browser"), "");
  EXPECT_EQ(section(kCrate).rfind("; No brain: the element keeps the place", 0), 0u) << section(kCrate);
  EXPECT_EQ(field(kCrate, 35), "0");
  EXPECT_EQ(field(kCrate, 40), "0");
  EXPECT_EQ(r.output.find("cofigure"), std::string::npos) << r.output;
}

TEST_F(BrainEditing, ExternalEditorRunsWithTheBrainPathAndTheHeaderCheckFollows) {
  const fs::path editor = dir_ / "base/my editor.sh";  // a blank in its path is no separator
  std::ofstream(editor) << "#!/bin/sh\nprintf 'var added\\r\\n' >> \"$1\"\necho \"$#\" > \"$1.args\"\n";
  fs::permissions(editor, fs::perms::owner_all);
  std::string paths;
  for (int n = 1; n <= 13; ++n) paths += "\r\n";
  paths += editor.string() + "\r\n";
  std::ofstream(dir_ / "base/data/curpaths.ini", std::ios::binary) << paths;
  const testing_support::Result r = run("");
  ASSERT_EQ(r.status, 0) << r.output;
  const std::string brain = section(kCrate);
  EXPECT_NE(brain.find("var added\r\n"), std::string::npos) << brain;
  EXPECT_EQ(field(kCrate, 35), "4/6/6/1020/3/0.25/1016/7//1012/7//1008");
  EXPECT_NE(r.output.find("cofigure"), std::string::npos) << r.output;
  // One argument: the brain's path.
  bool found = false;
  for (const auto& e : fs::directory_iterator(dir_ / "base/brains"))
    if (e.path().extension() == ".args") found = read_file(e.path()) == "1\n";
  EXPECT_TRUE(found);
}

TEST_F(BrainEditing, ANewcomerWritesABrainSetsItsParameterAndSeesTheElementMove) {
  // Mode 13: the crate's brain selected whole (Shift+Down, 20 lines) and replaced by two typed
  // lines.
  std::string script = "100 key 42 down\n";
  int p = 102;
  for (int i = 0; i < 20; ++i, p += 2) script += std::to_string(p) + " key 80 down\n" + std::to_string(p + 1) + " key 80 up\n";
  script += std::to_string(p) + " key 42 up\n" + std::to_string(p + 2) + " key 83 down\n" + std::to_string(p + 3) + " key 83 up\n";
  script += "160 text usermet\n170 char space 57\n171 text step=1\n180 key 28 down\n181 key 28 up\n";
  script += "190 text position_x_add(element,step)\n240 key 1 down\n241 key 1 up\n";
  testing_support::Result r = run(script);
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(section(kCrate).rfind("usermet step=1\r\nposition_x_add(element,step)\r\n\r\n", 0), 0u) << section(kCrate);
  EXPECT_EQ(field(kCrate, 35), "1/3/1/1020");
  // Mode 5: the step becomes 2 metres.
  std::ofstream(dir_ / "input.txt") << "100 mouse 320 330\n101 button left down\n102 button left up\n"
                                       "110 key 14 down\n111 key 14 up\n120 char 2\n130 key 1 down\n131 key 1 up\n";
  r = testing_support::run_in(dir_, "run-mode 5 base/projects/myprj/default.prj --element 4 --base base "
                                    "--headless --input-script input.txt");
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(field(kCrate, 35), "1/3/2/1020");
  // Play: the crate moves 2 metres (1,024,000 position units) a tick along x.
  r = testing_support::run_in(dir_, "play base/projects/myprj/default.prj --base base --headless --fast "
                                    "--ticks 10 --dump-states states.bin");
  ASSERT_EQ(r.status, 0) << r.output;
  const std::string states = read_file(dir_ / "states.bin");
  ASSERT_GE(states.size(), size_t(8 + 5 * 1024));
  int32_t x = 0;
  std::memcpy(&x, states.data() + 8 + kCrate * 1024 + 3 * 4, 4);
  EXPECT_GT(x, 0);
  EXPECT_EQ(x % 1024000, 0) << x;
}

TEST_F(BrainEditing, AnElementIndexBeyondTheLastEditsTheLastElement) {
  const testing_support::Result r = run("100 text var\n110 char space 57\n111 text late\n120 key 28 down\n"
                                        "121 key 28 up\n130 key 1 down\n131 key 1 up\n", 99);
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(section(kCrate).rfind("var late\r\n; Default brain", 0), 0u) << section(kCrate);
}

}  // namespace

// The procedure in the engine itself, for an element the element panel made without a brain.
namespace {

class BrainEditingInEngine : public gui_test::GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    dir_ = testing_support::scratch_folder("zuvel-brain-element-");
    fs::create_directories(dir_ / "brains");
    std::ofstream(dir_ / "brains/null_.brn", std::ios::binary) << "; nothing\r\n";
    kept_base_ = core::config().base;
    core::config().base = dir_.string() + "/";
    project::element_lines_clear();
    project::elements().last = -1;
  }
  void TearDown() override {
    project::element_lines_clear();
    project::elements().last = -1;
    core::config().base = kept_base_;
    GuiTest::TearDown();
    fs::remove_all(dir_);
  }
  fs::path dir_;
  std::string kept_base_;
};

TEST_F(BrainEditingInEngine, AnElementWithoutABrainGetsAPrivateOneNeverAFileNamedDash) {
  ASSERT_EQ(project::element_insert("Box||./sounds/null_.wav|-|0", 0), 1);
  ASSERT_TRUE(open(""));  // no input: the editor is left at once, as by Esc
  tools::edit_brain(0);
  const std::string brain(project::line_field(0, project::field::brain));
  EXPECT_EQ(brain.rfind("./brains/", 0), 0u) << brain;
  EXPECT_EQ(brain.substr(brain.size() - 4), ".bra");
  EXPECT_FALSE(fs::exists(dir_ / "-"));
  std::string expected = "; nothing\r\n";
  for (int i = 1; i < 40; ++i) expected += "\r\n";
  EXPECT_EQ(read_file(dir_ / brain.substr(2)), expected);
  EXPECT_EQ(std::string(project::line_field(0, project::field::parameters)), "0");
  // An index that names no element does nothing.
  tools::edit_brain(1);
  tools::edit_brain(-1);
}

}  // namespace
