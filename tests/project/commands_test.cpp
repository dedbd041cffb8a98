// `zuvel inspect` and `zuvel project resave` run as the program itself.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;
// Runs the program through a shell against a temporary base folder and checks exit codes, printed
// text and the files it leaves. Each test gets fresh copies of the fixture projects from SetUp, so
// saving never touches the originals, and results are compared byte for byte with the fixtures.
const std::string kFixtures = std::string(ZUVEL_SOURCE_DIR) + "tests/project/fixtures/";

std::string slurp(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

// Runs the program; returns its exit status and standard output.
int run(const std::string& args, std::string* out = nullptr) {
  // The arguments go to the shell unquoted, and error output is dropped so that only standard
  // output reaches the comparison.
  const std::string cmd = std::string(ZUVEL_PROGRAM) + " --headless " + args + " 2>/dev/null";
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return -1;
  char buf[4096];
  size_t n;
  std::string text;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) text.append(buf, n);
  // The pipe is read to its end first, so a child with much output cannot block while pclose waits
  // for it.
  const int status = pclose(p);
  if (out) *out = text;
  // A child ended by a signal has no exit code and gives -1, like a failed popen.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class ProjectCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the X characters in place, so this must be a writable array and not a
    // pointer to a literal.
    char tmpl[] = "/tmp/zuvel-commands-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    // The closing slash matters, since file names are appended directly.
    base_ = std::string(tmpl) + "/";
    fs::create_directories(base_ + "brains");
    fs::create_directories(base_ + "data");
    fs::create_directories(base_ + "projects");
    for (const char* f : {"two_cars.prj", "messy.prj"})
      fs::copy_file(kFixtures + f, base_ + "projects/" + f);
  }
  void TearDown() override { fs::remove_all(base_); }
  std::string base_;
};

TEST_F(ProjectCommands, Resave) {
  ASSERT_EQ(run("--base " + base_ + " project resave " + base_ + "projects/two_cars.prj " + base_ +
                "projects/out.prj"),
            0);
  EXPECT_EQ(slurp(base_ + "projects/out.prj"), slurp(kFixtures + "two_cars.prj"));
  EXPECT_EQ(fs::file_size(base_ + "projects/out.col"), 65536u);
  // Round trip of the saved project, collision file included.
  ASSERT_EQ(run("--base " + base_ + " project resave " + base_ + "projects/out.prj " + base_ +
                "projects/again.prj"),
            0);
  EXPECT_EQ(slurp(base_ + "projects/again.prj"), slurp(base_ + "projects/out.prj"));
  EXPECT_EQ(slurp(base_ + "projects/again.col"), slurp(base_ + "projects/out.col"));

  ASSERT_EQ(run("--base " + base_ + " project resave " + base_ + "projects/messy.prj " + base_ +
                "projects/messy_out.prj"),
            0);
  // Untidy input is not kept as it was: it must come out as the separate resaved fixture.
  EXPECT_EQ(slurp(base_ + "projects/messy_out.prj"), slurp(kFixtures + "messy_resaved.prj"));

  EXPECT_NE(run("--base " + base_ + " project resave " + base_ + "projects/none.prj " + base_ + "x.prj"), 0);
  EXPECT_FALSE(fs::exists(base_ + "x.prj"));
  // A missing argument gives 2, not the code of a failed load.
  EXPECT_EQ(run("--base " + base_ + " project resave one"), 2);
}

TEST_F(ProjectCommands, Inspect) {
  std::string out;
  ASSERT_EQ(run("--base " + base_ + " inspect " + base_ + "projects/two_cars.prj", &out), 0);
  // The expected paths contain this run's temporary folder, so the text has to be built at run
  // time.
  const std::string want =
      "description: Two cars on a track\n"
      "elements: 3\n"
      "0\tCamera\tCAMERA-type element\t" + base_ + "cameras/default_.03d\t" + base_ + "sounds/null_.wav\t-\n"
      "1\tRed car (player)\t3D-SHAPE-type element\t" + base_ + "3dshapes/car.a3d\t" + base_ + "sounds/engine.wav\t-\n"
      "2\tScore\tCOUNTER-type element\t" + base_ + "counters/digits.pcx\t" + base_ + "sounds/null_.wav\t-\n";
  EXPECT_EQ(out, want);
  EXPECT_TRUE(fs::is_empty(base_ + "brains"));  // inspecting writes nothing
  EXPECT_EQ(run("--base " + base_ + " inspect " + base_ + "projects/none.prj"), 1);
  // This file does not exist either, yet the code is 2 and not 1: the unknown extension decides
  // before the missing file does.
  EXPECT_EQ(run("--base " + base_ + " inspect " + base_ + "projects/two_cars.xyz"), 2);
}

}  // namespace
