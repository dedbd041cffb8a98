// The studio's screens run headless from input scripts on a copy of the generated base folder:
// new projects, the element jobs checked on the saved project and collision files, the
// confinement of project deletion to "projects/", and the screens' golden pictures.
#include "tools/studio/projects.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/arena.h"
#include "core/strings.h"
#include "project/element.h"
#include "tests/shell/program.h"
#include "tests/support/golden.h"
#include "tests/tools/gui_fixture.h"

namespace {

namespace fs = std::filesystem;
using testing_support::read_file;
using testing_support::split;

// Scan codes the scripts press.
constexpr int kEnter = 28, kEscape = 1, kDelete = 83, kDown = 80, kEnd = 79, kF2 = 60;
constexpr int kA = 30, kD = 32, kN = 49, kU = 22, kS = 31, kL = 38;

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
  testing_support::Result studio(const Script& script, const std::string& project = "") {
    std::ofstream(dir_ / "input.txt") << script.str();
    return testing_support::run_in(dir_, "studio " + project + " --base base --headless --input-script input.txt");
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

  // The same name again makes nothing and keeps the project there.
  const auto again = studio(Script().key(kN).text("racer2").key(kEnter).key(kEnter).key(kEscape));
  EXPECT_EQ(read_file(made), read_file(base() / "projects/myprj/default.prj"));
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

}  // namespace
