// `zuvel inspect` and `zuvel project resave` run as the program itself.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/scratch.h"

namespace {

namespace fs = std::filesystem;
// Ends in a slash, so a bare file name can be appended. ZUVEL_SOURCE_DIR is joined without a
// separator and must bring its own.
const std::string kFixtures = std::string(ZUVEL_SOURCE_DIR) + "tests/project/fixtures/";

// Binary mode keeps CR LF as it is, which the byte-for-byte comparisons need. A file that cannot
// be opened reads as "", so an output that was not written shows up as a mismatch with a non-empty
// fixture.
std::string slurp(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

// Runs the program; returns its exit status and standard output.
int run(const std::string& args, std::string* out = nullptr) {
  // args reaches the shell unquoted: it splits at blanks, so a path given here must not hold any.
  // Standard error is dropped, which leaves out with nothing but what the command prints as its
  // result.
  const std::string cmd = std::string(ZUVEL_PROGRAM) + " --headless " + args + " 2>/dev/null";
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return -1;
  char buf[4096];
  size_t n;
  std::string text;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) text.append(buf, n);
  // The pipe has been read to its end by now, so the program was never cut off while still
  // writing. pclose then waits for it and yields the wait status that is decoded below.
  const int status = pclose(p);
  if (out) *out = text;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Gives a test its own base folder with empty brains/ and data/ and copies of two fixture
// projects. base_ is a string ending in a slash, so paths are built by plain concatenation, and
// saved projects land beside the copies instead of among the fixtures.
class ProjectCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    base_ = testing_support::scratch_folder("zuvel-commands-").string() + "/";
    fs::create_directories(base_ + "brains");
    fs::create_directories(base_ + "data");
    fs::create_directories(base_ + "projects");
    for (const char* f : {"two_cars.prj", "messy.prj"})
      fs::copy_file(kFixtures + f, base_ + "projects/" + f);
  }
  std::string base_;
};

TEST_F(ProjectCommands, Resave) {
  ASSERT_EQ(run("--base " + base_ + " project resave " + base_ + "projects/two_cars.prj " + base_ +
                "projects/out.prj"),
            0);
  // The fixture is already in the form the program writes, so a resave must reproduce it byte for
  // byte. The collision file gets the project's stem: out.prj comes with out.col.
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
  // The messy input may change on its first save, so it is compared with a separate fixture
  // holding the expected result.
  EXPECT_EQ(slurp(base_ + "projects/messy_out.prj"), slurp(kFixtures + "messy_resaved.prj"));

  // A project that cannot be read must leave no output file behind. Naming one path where two are
  // needed is a usage error with its own status, 2.
  EXPECT_NE(run("--base " + base_ + " project resave " + base_ + "projects/none.prj " + base_ + "x.prj"), 0);
  EXPECT_FALSE(fs::exists(base_ + "x.prj"));
  EXPECT_EQ(run("--base " + base_ + " project resave one"), 2);
}

TEST_F(ProjectCommands, Inspect) {
  std::string out;
  ASSERT_EQ(run("--base " + base_ + " inspect " + base_ + "projects/two_cars.prj", &out), 0);
  // One tab-separated line per element, starting with its number. The paths are expected with the
  // base folder in front, so the text has to be built from base_ at run time.
  const std::string want =
      "description: Two cars on a track\n"
      "elements: 3\n"
      "0\tCamera\tCAMERA-type element\t" + base_ + "cameras/default_.03d\t" + base_ + "sounds/null_.wav\t-\n"
      "1\tRed car (player)\t3D-SHAPE-type element\t" + base_ + "3dshapes/car.a3d\t" + base_ + "sounds/engine.wav\t-\n"
      "2\tScore\tCOUNTER-type element\t" + base_ + "counters/digits.pcx\t" + base_ + "sounds/null_.wav\t-\n";
  EXPECT_EQ(out, want);
  EXPECT_TRUE(fs::is_empty(base_ + "brains"));  // inspecting writes nothing
  // Neither of these files exists. The .prj name gives 1 and the unknown ending gives 2, so
  // callers can tell an unreadable project from a wrong argument.
  EXPECT_EQ(run("--base " + base_ + " inspect " + base_ + "projects/none.prj"), 1);
  EXPECT_EQ(run("--base " + base_ + " inspect " + base_ + "projects/two_cars.xyz"), 2);
}

// Engines working in one base folder at the same time never take each other's private brain
// names: eight resaves of eight projects at once, three times, each keep their own brains.
TEST_F(ProjectCommands, ConcurrentResavesKeepTheirOwnBrains) {
  // The camera line of the fixture (its brain "-": a section of the project file).
  std::string line = slurp(kFixtures + "two_cars.prj");
  // The inner find ends the description line and the outer one the element count, so the text now
  // starts at element 0. The next statement cuts it at the CR, leaving one element line without
  // its line end.
  line = line.substr(line.find('\n', line.find('\n') + 1) + 1);
  line = line.substr(0, line.find('\r'));
  constexpr int kProjects = 8, kElements = 6;
  for (int k = 0; k < kProjects; ++k) {
    // Project k gets six copies of the element line and sections @0 to @5 that set mark to 1000 *
    // (k + 1) + e: 1000 to 1005 for project 0, 8000 to 8005 for project 7. The ranges do not
    // overlap and all numbers have four digits, so finding one in an output names the project it
    // came from.
    std::string p = ";project " + std::to_string(k) + "\r\n" + std::to_string(kElements) + "\r\n";
    for (int e = 0; e < kElements; ++e) p += line + "\r\n";
    p += "|1|\r\n";
    for (int e = 0; e < kElements; ++e)
      p += "@" + std::to_string(e) + "\r\nvar mark\r\nmark = " + std::to_string(1000 * (k + 1) + e) + "\r\n";
    std::ofstream(base_ + "projects/p" + std::to_string(k) + ".prj", std::ios::binary) << p;
  }
  for (int round = 0; round < 3; ++round) {
    // The & starts the eight engines side by side. The list 0 to 7 is written out and must follow
    // kProjects. A wait without operands returns 0 whatever its jobs returned, so the marks
    // searched for below are what judges the resaves.
    std::string cmd = "cd '" + base_ + "' && for k in 0 1 2 3 4 5 6 7; do '" ZUVEL_PROGRAM
                      "' --headless --base . project resave projects/p$k.prj projects/out$k.prj "
                      ">/dev/null 2>&1 & done; wait";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    for (int k = 0; k < kProjects; ++k) {
      const std::string out = slurp(base_ + "projects/out" + std::to_string(k) + ".prj");
      // An output must hold its own six marks and none of the 42 belonging to the other projects.
      for (int j = 0; j < kProjects; ++j)
        for (int e = 0; e < kElements; ++e)
          EXPECT_EQ(out.find("mark = " + std::to_string(1000 * (j + 1) + e)) != std::string::npos, j == k)
              << "round " << round << ": project " << k << " and brain " << j << "/" << e;
    }
  }
}

// A brain section larger than the compiler takes is not copied: the element's private brain is
// left empty and the user told which element it was.
TEST_F(ProjectCommands, HugeInlineBrainsAreLeftEmpty) {
  std::string line = slurp(kFixtures + "two_cars.prj");
  line = line.substr(line.find('\n', line.find('\n') + 1) + 1);
  line = line.substr(0, line.find('\r'));
  // 2 + 1021 + 2 = 1025 bytes with the line end. 64 MB divided by that is 65472, and the loop's <=
  // writes one line more: 65473 lines or 67109825 bytes, 961 past the limit.
  const std::string comment = "; " + std::string(1021, 'x') + "\r\n";
  std::ofstream p(base_ + "projects/huge.prj", std::ios::binary);
  p << ";huge\r\n2\r\n" << line << "\r\n" << line << "\r\n|1|\r\n@0\r\n";
  for (int64_t n = 0; n <= (int64_t(64) << 20) / int64_t(comment.size()); ++n) p << comment;
  // A small brain after the huge one shows that reading picks up again at the next section.
  p << "@1\r\nvar small\r\n";
  // Flushes the stream; the engine started below must find the whole file.
  p.close();
  const std::string cmd = "cd '" + base_ + "' && '" ZUVEL_PROGRAM "' --headless --base . project resave "
                          "projects/huge.prj projects/out.prj > err.txt 2>&1";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  EXPECT_NE(slurp(base_ + "err.txt").find("The brain of element 0 'Camera' is larger than a brain may be "
                                          "(64 MB): it was left empty"),
            std::string::npos)
      << slurp(base_ + "err.txt");
  const std::string out = slurp(base_ + "projects/out.prj");
  // Far below 64 MB, so the huge text cannot have been carried into the saved project.
  EXPECT_LT(out.size(), 10000u);
  EXPECT_NE(out.find("@1\r\nvar small\r\n"), std::string::npos);
}

// A brain path outside the base folder (or a link in it that leads out) reads as a missing
// brain: the file's text reaches neither the private copy nor the saved project.
TEST_F(ProjectCommands, BrainsOutsideTheBaseFolderAreMissing) {
  // Dropping the slash of base_ before adding the suffix makes this a neighbour of the base
  // folder, not a file in it.
  const std::string secret = base_.substr(0, base_.size() - 1) + "-secret.txt";
  std::ofstream(secret, std::ios::binary) << "password=hunter2\r\n";
  fs::create_symlink(secret, base_ + "brains/link.brn");
  std::string line = slurp(kFixtures + "two_cars.prj");
  line = line.substr(line.find('\n', line.find('\n') + 1) + 1);
  line = line.substr(0, line.find('\r'));
  // sn is the start of the third field and br that of the fourth, the brain. In "E0|a|s|-|0" br
  // points at the "-"; the two lines below put another path there and keep the rest from the next
  // bar on.
  const size_t sn = line.find('|', line.find('|') + 1) + 1, br = line.find('|', sn) + 1;
  const std::string first = line.substr(0, br) + secret + line.substr(line.find('|', br));
  const std::string second = line.substr(0, br) + "./brains/link.brn" + line.substr(line.find('|', br));
  std::ofstream(base_ + "projects/p.prj", std::ios::binary)
      << ";secret\r\n2\r\n" << first << "\r\n" << second << "\r\n|1|\r\n@0\r\n@1\r\n";
  const std::string cmd = "cd '" + base_ + "' && '" ZUVEL_PROGRAM "' --headless --base . project resave "
                          "projects/p.prj projects/out.prj > err.txt 2>&1";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  EXPECT_EQ(slurp(base_ + "projects/out.prj").find("hunter2"), std::string::npos);
  for (const auto& e : fs::directory_iterator(base_ + "brains")) {
    // Reading the link would follow it to the outside file and find the text there, which says
    // nothing about a copy.
    if (fs::is_symlink(e.path())) continue;
    EXPECT_EQ(slurp(e.path().string()).find("hunter2"), std::string::npos) << e.path();
  }
  EXPECT_NE(slurp(base_ + "err.txt").find("The brain " + secret + " lies outside the base folder"),
            std::string::npos)
      << slurp(base_ + "err.txt");
  // It lies beside the base folder, so removing that folder would not take it along.
  fs::remove(secret);
}

}  // namespace
