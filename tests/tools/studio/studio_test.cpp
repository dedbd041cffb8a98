// The studio's screens run headless from input scripts on a copy of the generated base folder:
// new projects, the element jobs checked on the saved project and collision files, the
// confinement of project deletion to "projects/", and the screens' golden pictures.
#include "tools/studio/projects.h"
#include "tools/studio/elements.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/arena.h"
#include "core/strings.h"
#include "project/brainfile.h"
#include "project/element.h"
#include "project/project_file.h"
#include "tests/shell/program.h"
#include "tests/support/golden.h"
#include "tests/tools/gui_fixture.h"

namespace {

namespace fs = std::filesystem;
using testing_support::read_file;
using testing_support::split;

// Scan codes the scripts press.
constexpr int kBackspace = 14, kC = 46, kR = 19;
constexpr int kEnter = 28, kEscape = 1, kDelete = 83, kDown = 80, kEnd = 79, kF1 = 59, kF2 = 60;
constexpr int kA = 30, kD = 32, kN = 49, kU = 22, kS = 31, kL = 38, kShift = 42, kHome = 71;

// A script of key presses, one every `step` pumps from pump `at`; text lines type a word.
class Script {
 public:
  explicit Script(int at = 60) : at_(at) {}
  Script& key(int scan, int wait = 45) {
    out_ += std::to_string(at_) + " key " + std::to_string(scan) + " down\n" + std::to_string(at_ + 1) +
            " key " + std::to_string(scan) + " up\n";
    at_ += wait;
    return *this;
  }
  Script& text(const std::string& word) {
    out_ += std::to_string(at_) + " text " + word + "\n";
    at_ += int(word.size()) + 30;
    return *this;
  }
  Script& hold(int scan, bool down) {
    out_ += std::to_string(at_) + " key " + std::to_string(scan) + (down ? " down\n" : " up\n");
    at_ += 5;
    return *this;
  }
  Script& click(int x, int y, int wait = 45) {
    out_ += std::to_string(at_) + " mouse " + std::to_string(x) + " " + std::to_string(y) + "\n" +
            std::to_string(at_ + 1) + " button left down\n" + std::to_string(at_ + 2) + " button left up\n";
    at_ += wait;
    return *this;
  }
  Script& screenshot(const std::string& name) {
    out_ += std::to_string(at_) + " screenshot " + name + ".png\n";
    at_ += 4;
    return *this;
  }
  std::string str() const { return "1 button left up\n1 button right up\n" + out_; }

 private:
  int at_;
  std::string out_;
};

class StudioRun : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = testing_support::scratch_folder("zuvel-studio-");
    fs::copy(ZUVEL_TEST_BASE, dir_ / "base", fs::copy_options::recursive);
  }
  // `zuvel studio [project]` with the script, headless.
  testing_support::Result studio(const Script& script, const std::string& project = "",
                                 const std::string& environment = "") {
    std::ofstream(dir_ / "input.txt") << script.str();
    return testing_support::run_shell("cd '" + dir_.string() + "' && " + environment + " '" ZUVEL_PROGRAM
                                      "' studio " + project + " --base base --headless --input-script input.txt");
  }
  fs::path base() const { return dir_ / "base"; }
  std::string compare(const std::string& name) const {
    return test_support::compare_screenshot((dir_ / (name + ".png")).string(), "studio_" + name,
                                            "tests/tools/golden/");
  }
  fs::path dir_;
};

// Element lines of a saved project file (between the count line and the project line).
std::vector<std::string> element_lines(const std::string& prj) {
  std::vector<std::string> lines = split(prj, "\r\n"), out;
  for (size_t i = 2; i < lines.size(); ++i) {
    if (project::field_view(lines[i], project::field::type).empty()) break;
    out.push_back(lines[i]);
  }
  return out;
}
std::string field(const std::string& line, int n) { return std::string(project::field_view(line, n)); }

TEST_F(StudioRun, NewCopiesTheStartingProjectUnderTheTypedName) {
  const auto r = studio(Script().key(kN).text("Racer-2!").key(kEnter).key(kEscape));
  ASSERT_EQ(r.status, 0) << r.output;
  const fs::path made = base() / "projects/myprj/racer2.prj";
  ASSERT_TRUE(fs::exists(made)) << r.output;
  EXPECT_EQ(read_file(made), read_file(base() / "projects/myprj/default.prj"));
  EXPECT_EQ(read_file(base() / "projects/myprj/racer2.col"), read_file(base() / "projects/myprj/default.col"));
  const auto inspect = testing_support::run_in(dir_, "inspect base/projects/myprj/racer2.prj");
  ASSERT_EQ(inspect.status, 0) << inspect.output;
  EXPECT_NE(inspect.output.find("elements: 5\n"), std::string::npos) << inspect.output;
  size_t cameras = 0;
  for (const std::string& line : split(inspect.output, "\n"))
    if (line.find("\tCAMERA-type element\t") != std::string::npos) ++cameras;
  EXPECT_EQ(cameras, 1u) << inspect.output;

  // The same name again makes nothing and keeps the project there; Esc makes nothing either.
  const auto again = studio(Script().key(kN).text("racer2").key(kEnter).key(kEnter).key(kN).text("other").key(kEscape).key(kEscape));
  EXPECT_EQ(read_file(made), read_file(base() / "projects/myprj/default.prj"));
  EXPECT_FALSE(fs::exists(base() / "projects/myprj/other.prj"));
}

TEST_F(StudioRun, NewWithoutTheStartingProjectMakesTheDefaultCameraProject) {
  fs::remove(base() / "projects/myprj/default.prj");
  fs::remove(base() / "projects/myprj/default.col");
  const auto r = studio(Script().key(kN).text("bare").key(kEnter).key(kEscape));
  ASSERT_EQ(r.status, 0) << r.output;
  const auto inspect = testing_support::run_in(dir_, "inspect base/projects/myprj/bare.prj");
  EXPECT_NE(inspect.output.find("elements: 1\n0\tCamera\tCAMERA-type element\t"), std::string::npos)
      << inspect.output;
  EXPECT_EQ(fs::file_size(base() / "projects/myprj/bare.col"), 65536u);
}

TEST_F(StudioRun, CopyAndRenameTakeTheCollisionFileAlong) {
  const fs::path kit = base() / "projects/myprj";
  // default is the last project listed; its copy becomes the chosen one, which is renamed.
  Script s;
  s.key(kEnd).key(kC).text("copy1").key(kEnter).key(kR);
  for (int i = 0; i < 5; ++i) s.key(kBackspace, 8);
  s.text("moved").key(kEnter).key(kEscape);
  const auto r = studio(s);
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_FALSE(fs::exists(kit / "copy1.prj"));
  EXPECT_FALSE(fs::exists(kit / "copy1.col"));
  EXPECT_EQ(read_file(kit / "moved.prj"), read_file(kit / "default.prj"));
  EXPECT_EQ(read_file(kit / "moved.col"), read_file(kit / "default.col"));
}

TEST_F(StudioRun, AClickOnPlayPlaysTheProject) {
  fs::remove(base() / "temp/wasok.dat");
  const auto r = studio(Script().key(kEnd).key(kEnter).click(83, 382, 80).key(kEscape).key(kEscape));
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(read_file(base() / "temp/wasok.dat"), "wasok\r\n");
  EXPECT_FALSE(fs::exists(base() / "runmode.ini"));
}

// A project of a camera, a target and a chaser whose brain parameter names the target; the
// camera-target pair collides on channel 3, the target-chaser pair on channel 5.
void write_chase_project(const fs::path& prj) {
  ASSERT_TRUE(arena::init());
  ASSERT_TRUE(core::strings_init());
  const std::string line(project::default_camera_line("./").view());
  auto with = [&](const std::string& name, int type, const std::string& params) {
    std::string l = line;
    std::vector<std::string> f = split(l, "|");
    f[0] = name;
    f[34] = params;
    f[35] = std::to_string(type);
    std::string out;
    for (size_t i = 0; i < f.size(); ++i) out += (i ? "|" : "") + f[i];
    return out;
  };
  std::ofstream(prj, std::ios::binary) << testing_support::crlf(
      ";Chase\n3\n" + with("Camera", 0, "0") + "\n" + with("Target", 1, "0") + "\n" +
      with("Chaser", 1, "1/1/1/1020") + "\n|1|\n@0\n@1\n@2\n; chases its target\n");
  std::string col(65536, '\0');
  col[0 * 256 + 1] = 3;
  col[1 * 256 + 2] = 5;
  std::ofstream(fs::path(prj).replace_extension(".col"), std::ios::binary) << col;
}

TEST_F(StudioRun, ElementJobsKeepReferencesAndTheCollisionMapWithTheirElements) {
  const fs::path prj = base() / "projects/myprj/chase.prj";
  write_chase_project(prj);
  // Add a 3D shape after the last element, move it up to index 0, delete the camera.
  Script s;
  s.key(kEnd).key(kA).key(kF2).key(kU).key(kU).key(kU).key(kDown).key(kDelete).key(kDelete).key(kEscape).key(kEscape);
  const auto r = studio(s, "base/projects/myprj/chase.prj");
  ASSERT_EQ(r.status, 0) << r.output;
  const std::vector<std::string> lines = element_lines(read_file(prj));
  ASSERT_EQ(lines.size(), 3u) << read_file(prj);
  EXPECT_EQ(field(lines[0], 1), "Shape");
  EXPECT_EQ(field(lines[0], 36), "1");
  EXPECT_EQ(field(lines[0], 2), "./3dshapes/default_.a3d");
  EXPECT_EQ(field(lines[1], 1), "Target");
  EXPECT_EQ(field(lines[2], 1), "Chaser");
  EXPECT_EQ(field(lines[2], 35), "1/1/1/1020");  // still the target
  const std::string col = read_file(fs::path(prj).replace_extension(".col"));
  ASSERT_EQ(col.size(), 65536u);
  EXPECT_EQ(col[1 * 256 + 2], 5);  // target-chaser
  EXPECT_EQ(col[0 * 256 + 1], 0);  // the new shape and the target
  EXPECT_EQ(col[0 * 256 + 2], 0);
  // The chaser's brain went with it.
  EXPECT_NE(read_file(prj).find("@2\r\n; chases its target\r\n"), std::string::npos) << read_file(prj);
}

TEST_F(StudioRun, SavedSelectionLoadsBackWithItsBrainAndItsReferences) {
  const fs::path prj = base() / "projects/myprj/chase.prj";
  write_chase_project(prj);
  // Target and chaser saved as "pair" and loaded back after the chaser; then the camera
  // duplicated in front of them all.
  Script s;
  s.key(kDown).hold(kShift, true).key(kDown).hold(kShift, false);
  s.key(kS).text("pair").key(kEnter).key(kL, 60).click(100, 38, 60);
  s.key(kHome).key(kD).key(kEscape).key(kEscape);
  const auto r = studio(s, "base/projects/myprj/chase.prj");
  ASSERT_EQ(r.status, 0) << r.output;

  const std::string ele = read_file(base() / "elements/myele/pair.ele");
  ASSERT_EQ(ele.rfind(";Target, Chaser\r\n2\r\n", 0), 0u) << ele;
  const std::vector<std::string> saved = element_lines(ele);
  ASSERT_EQ(saved.size(), 2u);
  EXPECT_EQ(field(saved[1], 35), "1/1/0/1020");  // counted from the file's first element
  EXPECT_NE(ele.find("@1\r\n; chases its target\r\n"), std::string::npos) << ele;

  const std::string text = read_file(prj);
  const std::vector<std::string> lines = element_lines(text);
  ASSERT_EQ(lines.size(), 6u) << text;
  const char* names[] = {"Camera", "Camera", "Target", "Chaser", "Target", "Chaser"};
  for (size_t i = 0; i < 6; ++i) EXPECT_EQ(field(lines[i], 1), names[i]) << i;
  EXPECT_EQ(field(lines[3], 35), "1/1/2/1020");
  EXPECT_EQ(field(lines[5], 35), "1/1/4/1020");
  EXPECT_NE(text.find("@5\r\n; chases its target\r\n"), std::string::npos) << text;
  EXPECT_EQ(read_file(fs::path(prj).replace_extension(".col"))[2 * 256 + 3], 5);
}

TEST_F(StudioRun, PlayThatCrashesIsReportedInTheToolkitsBox) {
  const auto r = studio(Script().key(kF1, 80).screenshot("play_crashed").key(kEnter).key(kEscape).key(kEscape),
                        "base/projects/myprj/default.prj", "ZUVEL_TEST_PLAY_SIGNAL=9");
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(compare("play_crashed"), "");
}

TEST_F(StudioRun, ScreensLookAsTheGoldenPictures) {
  const auto r = studio(Script().screenshot("projects").key(kEnd).key(kEnter).screenshot("elements").key(kEscape).key(kEscape));
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(compare("projects"), "");
  EXPECT_EQ(compare("elements"), "");
}

// A duplicate gets a brain file of its own with the same text, so editing one brain leaves the
// other element's alone.
TEST(StudioElements, DuplicateHasABrainOfItsOwn) {
  ASSERT_TRUE(arena::init());
  ASSERT_TRUE(core::strings_init());
  const core::Config saved = core::config();
  const fs::path base = testing_support::scratch_folder("zuvel-studio-dup-");
  fs::create_directories(base / "brains");
  fs::create_directories(base / "data");
  core::config().base = base.string() + "/";
  core::config().data = base.string() + "/data/";
  write_chase_project(base / "chase.prj");
  project::project_load((base / "chase.prj").string());
  ASSERT_EQ(tools::studio::duplicate_element(2), 3);
  const std::string original(project::line_path(2, project::field::brain).view());
  const std::string copy(project::line_path(3, project::field::brain).view());
  EXPECT_NE(original, copy);
  EXPECT_EQ(read_file(copy), read_file(original));
  EXPECT_EQ(read_file(copy), "; chases its target\r\n");
  EXPECT_EQ(project::line_field(3, project::field::parameters), "1/1/1/1020");
  project::delete_private_copies_made();
  core::config() = saved;
}

// Project deletion on a base folder of its own: a kit, a kit that is a link to a folder outside
// the base folder, and a project file that is a link to a project outside.
class StudioDelete : public gui_test::GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    saved_ = core::config();
    const fs::path dir = testing_support::scratch_folder("zuvel-studio-erase-");
    base_ = dir / "base";
    outside_ = dir / "outside";
    fs::create_directories(base_ / "projects/kit");
    fs::create_directories(outside_);
    for (const fs::path& p : {base_ / "projects/kit/a.prj", base_ / "projects/kit/a.col", outside_ / "victim.prj",
                              outside_ / "victim.col", base_ / "victim.prj"})
      std::ofstream(p) << ";kept\r\n1\r\n";
    fs::create_directory_symlink(outside_, base_ / "projects/link");
    fs::create_symlink(outside_ / "victim.prj", base_ / "projects/kit/alias.prj");
    core::config().base = base_.string() + "/";
  }
  void TearDown() override {
    core::config() = saved_;
    GuiTest::TearDown();
  }
  std::string at(const char* p) const { return base_.string() + "/" + p; }
  core::Config saved_;
  fs::path base_, outside_;
};

TEST_F(StudioDelete, NothingOutsideTheProjectsFolderIsErased) {
  for (const char* p : {"projects/../victim.prj", "projects/kit/../../victim.prj", "projects/link/victim.prj",
                        "projects/kit/../../../outside/victim.prj", "victim.prj"}) {
    SCOPED_TRACE(p);
    EXPECT_FALSE(tools::studio::inside_projects(at(p)));
    open(gui_test::key_at(40, kDelete));  // a YES the refusal never asks for
    EXPECT_FALSE(tools::studio::project_delete(at(p)));
  }
  EXPECT_TRUE(fs::exists(outside_ / "victim.prj"));
  EXPECT_TRUE(fs::exists(outside_ / "victim.col"));
  EXPECT_TRUE(fs::exists(base_ / "victim.prj"));
  // The linked kit is not listed either.
  std::vector<std::string> names;
  for (const auto& info : tools::studio::list_projects()) names.push_back(info.kit + "/" + info.name);
  EXPECT_EQ(names, (std::vector<std::string>{"kit/a", "kit/alias"}));
}

TEST_F(StudioDelete, AsksAndErasesTheProjectWithItsCollisionFile) {
  EXPECT_FALSE(tools::studio::project_delete(at("projects/kit/a.prj")));  // no answer: NO!
  EXPECT_TRUE(fs::exists(base_ / "projects/kit/a.prj"));
  open(gui_test::key_at(40, kDelete));
  EXPECT_TRUE(tools::studio::project_delete(at("projects/kit/a.prj")));
  EXPECT_FALSE(fs::exists(base_ / "projects/kit/a.prj"));
  EXPECT_FALSE(fs::exists(base_ / "projects/kit/a.col"));
  // A project that is a link: the link goes, the file it leads to stays.
  open(gui_test::key_at(40, kDelete));
  EXPECT_TRUE(tools::studio::project_delete(at("projects/kit/alias.prj")));
  EXPECT_FALSE(fs::is_symlink(base_ / "projects/kit/alias.prj"));
  EXPECT_TRUE(fs::exists(outside_ / "victim.prj"));
}

}  // namespace
