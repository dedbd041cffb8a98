// `zuvel play` on hand-written projects: brains move and count, the run ends by exit, Esc or
// --ticks, and the dumped states and state hashes show what the brains computed.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "tests/shell/program.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace {

using testing_support::crlf;

// A camera line with the given name; fields 5..7 hold the position in metres.
std::string camera_line(const std::string& name, const std::string& x = "0") {
  std::string line = name + "|./cameras/default_.03d|./sounds/null_.wav|-|" + x;
  for (int f = 6; f <= 32; ++f) line += "|0";
  line += "|1|0||0|0/0/639/479/0/20&40/7|1|4096/2/50/0/0|0||1|1|1|0|0|0|0|0|0";
  return line;
}

using testing_support::Result;

class Play : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = testing_support::scratch_folder("zuvel-play-");
    fs::copy(ZUVEL_TEST_BASE, dir_ / "base", fs::copy_options::recursive);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Writes a project of camera elements, element i running brains[i]; with CR LF line ends
  // unless `lf` asks for the lone LF of Linux editors.
  void project(const std::vector<std::string>& brains, const std::string& name = "test.prj", bool lf = false) {
    std::ostringstream p;
    p << ";test project\n" << brains.size() << "\n";
    for (size_t i = 0; i < brains.size(); ++i) p << camera_line("E" + std::to_string(i), std::to_string(i)) << "\n";
    p << "|1|\n";
    for (size_t i = 0; i < brains.size(); ++i) p << "@" << i << "\n" << brains[i];
    std::ofstream(dir_ / name, std::ios::binary) << (lf ? p.str() : crlf(p.str()));
  }
  Result play(const std::string& options) {
    return testing_support::run_in(dir_, "play test.prj --base base --headless " + options);
  }
  std::string read(const std::string& name) {
    std::ifstream in(dir_ / name, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
  }
  // Word w of element e's state, or global g, from a state dump.
  static int32_t state_word(const std::string& dump, int e, int w) {
    int32_t v;
    std::memcpy(&v, dump.data() + 8 + e * 1024 + w * 4, 4);
    return v;
  }
  static int32_t global(const std::string& dump, int g) {
    int32_t v;
    std::memcpy(&v, dump.data() + 8 + 262144 + g * 4, 4);
    return v;
  }
  static int32_t variable(const std::string& dump, int e, int k) { return state_word(dump, e, 255 - k); }
  fs::path dir_;
};

TEST_F(Play, BrainsCountMoveAndExit) {
  project({
      "var n\nn = n + 1\nglobal_set(5, n)\nif n = 40\nexit(-2)\nendif\n",
      "var steps\nsteps = steps + 1\nposition_x_add(element, 512)\nif steps = 10\noff(element#1)\nendif\n",
      "var k\nk = k + 1\n",
  });
  const Result r = play("--fast --ticks 1000 --dump-states dump.bin");
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_NE(r.output.find("When compiled, exit to end screen"), std::string::npos) << r.output;
  const std::string dump = read("dump.bin");
  ASSERT_EQ(dump.size(), 8u + 262144 + 8192);
  // Element 0 ran 40 passes (4 warm-up and 36 ticks); element 1 moved 40 steps of 1/1000 m.
  EXPECT_EQ(variable(dump, 0, 0), 40);
  EXPECT_EQ(global(dump, 5), 40);
  EXPECT_EQ(variable(dump, 1, 0), 40);
  EXPECT_EQ(state_word(dump, 1, 3), 1 * 512000 + 40 * 512);
  // Element 1 switched element 2 off in its tenth pass, before element 2's turn in that pass.
  EXPECT_EQ(variable(dump, 2, 0), 9);
  EXPECT_EQ(state_word(dump, 2, 22) & 1, 0);
  // States after the last element started as copies of it (its run counter went on since).
  EXPECT_EQ(state_word(dump, 3, 3), 2 * 512000);
  EXPECT_EQ(state_word(dump, 255, 3), 2 * 512000);
  EXPECT_EQ(read("base/temp/wasok.dat"), "wasok\r\n");
}

// A brain that never ends cannot freeze a play: its pass is stopped at the bound, its element
// switched off, the user told which brain it was, and the other brains play on to the end.
// The bound is wall-clock time: a second, generous beside the other brains' microseconds even
// on a loaded machine.
TEST_F(Play, EndlessBrainsAreStoppedAndThePlayGoesOn) {
  for (const char* runaway : {"var n\ntop:\nn = n + 1\ngoto top\n",
                              "var n\nn = n + 1\nexecute(element)\nexecute(element)\nflash(3)\n"}) {
    project({"var k\nk = k + 1\n", runaway, "var k\nk = k + 1\n"});
    for (const char* backend : {"native", "interp"}) {
      const Result r = play(std::string("--fast --ticks 5 --brain-time-limit 1 --dump-states dump.bin "
                                        "--brain-backend ") + backend);
      ASSERT_EQ(r.status, 0) << r.output;
      EXPECT_NE(r.output.find("The brain of element 1 'E1' ran too long and was stopped"),
                std::string::npos) << backend << ": " << r.output;
      const std::string dump = read("dump.bin");
      ASSERT_EQ(dump.size(), 8u + 262144 + 8192);
      EXPECT_EQ(state_word(dump, 1, 22) & 1, 0) << backend;
      EXPECT_EQ(variable(dump, 0, 0), 9) << backend;  // four warm-up passes and five ticks
      EXPECT_EQ(variable(dump, 2, 0), 9) << backend;
    }
  }
}

// A headless play starts no program a brain names unless --allow-run is given; run_task(
// programs still running when the engine ends are listed.
TEST_F(Play, ProgramsStartOnlyWhenAllowed) {
  project({"var n\nn = n + 1\nif n = 1\nrun(\"touch made\")\nrun_task(\"sleep 1\")\nendif\n"});
  Result r = play("--fast --ticks 2");
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_NE(r.output.find("the project wants to start the program \"touch made\": refused"), std::string::npos)
      << r.output;
  EXPECT_FALSE(fs::exists(dir_ / "made") || fs::exists(dir_ / "base" / "made"));
  r = play("--fast --ticks 2 --allow-run");
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_TRUE(fs::exists(dir_ / "made") || fs::exists(dir_ / "base" / "made")) << r.output;
  EXPECT_NE(r.output.find("still running"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find(": sleep 1"), std::string::npos) << r.output;
}

// A named pipe, /dev/zero or a sparse 20 GB file as an element's aspect, sound or brain neither
// hangs nor exhausts a play: each counts as missing (a clip a brain names is refused the same
// way, by the compiler's test that the file exists). /dev/zero lies outside the base folder.
TEST_F(Play, PipesDevicesAndHugeFilesAreNotRead) {
  const std::string fifo = (dir_ / "base" / "pipe").string(), huge = (dir_ / "base" / "huge").string();
  ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
  { std::ofstream(huge, std::ios::binary); }
  std::filesystem::resize_file(std::filesystem::path(huge), std::uintmax_t(20) << 30);
  std::ostringstream p;
  const std::string bad[] = {fifo, "/dev/zero", huge};
  p << ";bad files\n4\n" << camera_line("Player") << "\n";
  for (const std::string& b : bad) {
    std::string line = camera_line("E");
    // name|aspect|sound|brain|...
    const size_t a = line.find('|') + 1, sn = line.find('|', a) + 1, br = line.find('|', sn) + 1,
                 end = line.find('|', br);
    line = line.substr(0, a) + b + "|" + b + "|" + b + line.substr(end);
    p << line << "\n";
  }
  p << "|1|\n@0\nvar n\nn = n + 1\n@1\n@2\n@3\n";
  std::ofstream(dir_ / "test.prj", std::ios::binary) << crlf(p.str());
  const Result r = testing_support::run_shell("cd '" + dir_.string() + "' && timeout 60 '" ZUVEL_PROGRAM
                                              "' play test.prj --base base --headless --fast --ticks 3 "
                                              "--dump-states dump.bin");
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(variable(read("dump.bin"), 0, 0), 7) << r.output;  // four warm-up passes and three ticks
  EXPECT_NE(r.output.find("The file " + fifo + " is not a plain file: it was not read"), std::string::npos)
      << r.output;
  EXPECT_NE(r.output.find("The file /dev/zero lies outside the base folder: it was not read"), std::string::npos)
      << r.output;
}

TEST_F(Play, ExitDuringWarmUpEndsAfterOneMorePass) {
  project({"var n\nn = n + 1\nexit(3)\n"});
  const Result r = play("--fast --dump-states dump.bin --state-hashes hashes.txt");
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_NE(r.output.find("When compiled, exit to sub-project 3"), std::string::npos) << r.output;
  EXPECT_EQ(variable(read("dump.bin"), 0, 0), 5);  // four warm-up passes and one tick
  std::istringstream hashes(read("hashes.txt"));
  int lines = 0, tick = -1;
  for (std::string line; std::getline(hashes, line); ++lines) tick = std::stoi(line);
  EXPECT_EQ(lines, 5);
  EXPECT_EQ(tick, 5);
}

TEST_F(Play, EscEndsTheRunAtTheEndOfItsTick) {
  project({"var n\nn = n + 1\n"});
  // Pumps 1 to 61 go to start-up and the three input flushes before the run; the tick loop's
  // pumps follow, one per tick, so Esc at pump 80 is taken by tick 19.
  std::ofstream(dir_ / "input.txt") << "80 key 1 down\n90 key 1 up\n";
  const Result r = play("--fast --input-script input.txt --dump-states dump.bin");
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(variable(read("dump.bin"), 0, 0), 4 + 19);
}

TEST_F(Play, TicksOptionAndSameHashesOnBothBrainBackends) {
  project({"var n\nvar r\nn = n + 3\nr = random(1, 1000)\nglobal_set(n, r)\n",
           "var a\na = a + position_x(element) / 1000\n"});
  ASSERT_EQ(play("--fast --ticks 50 --state-hashes native.txt --brain-backend native").status, 0);
  ASSERT_EQ(play("--fast --ticks 50 --state-hashes interp.txt --brain-backend interp").status, 0);
  const std::string native = read("native.txt"), interp = read("interp.txt");
  EXPECT_EQ(std::count(native.begin(), native.end(), '\n'), 54);
  EXPECT_EQ(native, interp);
  ASSERT_EQ(play("--fast --ticks 50 --state-hashes again.txt").status, 0);
  EXPECT_EQ(read("again.txt"), native);
  // A hash file that cannot be written is said, and the run fails.
  const Result r = play("--fast --ticks 5 --state-hashes missing/hashes.txt");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.output.find("zuvel: cannot write the state hashes"), std::string::npos) << r.output;
}

TEST_F(Play, HeadlessRunWithoutInputOrTickLimitEndsAfterItsFirstTick) {
  project({"var n\nn = n + 1\n"});
  ASSERT_EQ(play("--dump-states dump.bin").status, 0);
  EXPECT_EQ(variable(read("dump.bin"), 0, 0), 5);
}

// A project and a brain file written with lone LF line ends play exactly as their CR LF twins:
// a brain that starts with a comment line still moves its element.
TEST_F(Play, LinuxLineEndsPlayAsWritten) {
  const std::string mover = "; moves right, then stops\nvar n\nn = n + 1\nif n < 20\nposition_x_add(element, 512)\nendif\n";
  std::ofstream(dir_ / "base/brains/mover.brn", std::ios::binary) << mover;
  std::ofstream(dir_ / "base/brains/mover_crlf.brn", std::ios::binary) << crlf(mover);
  project({mover, ""}, "lf.prj", true);
  project({mover, ""}, "crlf.prj");
  // Element 1 runs the brain file named in its line.
  for (const auto& [name, brain] : {std::pair{"lf.prj", "mover.brn"}, std::pair{"crlf.prj", "mover_crlf.brn"}}) {
    std::string text = read(name);
    const size_t at = text.find("E1|./cameras/default_.03d|./sounds/null_.wav|-|");
    ASSERT_NE(at, std::string::npos);
    text.replace(text.find("|-|", at), 3, std::string("|./brains/") + brain + "|");
    std::ofstream(dir_ / name, std::ios::binary) << text;
  }
  std::string dumps[2];
  for (int k = 0; k < 2; ++k) {
    const Result r = testing_support::run_in(
        dir_, std::string("play ") + (k == 0 ? "lf.prj" : "crlf.prj") + " --base base --headless --fast --ticks 30 --dump-states dump.bin");
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(r.output.find("ERROR"), std::string::npos) << r.output;
    dumps[k] = read("dump.bin");
  }
  ASSERT_EQ(dumps[0].size(), 8u + 262144 + 8192);
  EXPECT_EQ(state_word(dumps[0], 0, 3), 19 * 512);  // element 0 at x = 0 moved 19 steps
  EXPECT_EQ(state_word(dumps[0], 1, 3), 512000 + 19 * 512);
  EXPECT_EQ(variable(dumps[0], 1, 0), 34);
  for (int e = 0; e < 2; ++e)
    for (int w = 0; w < 256; ++w)
      EXPECT_EQ(state_word(dumps[0], e, w), state_word(dumps[1], e, w)) << "element " << e << " word " << w;
  EXPECT_TRUE(dumps[0] == dumps[1]);
}

// Every play copies each brain into brains/ as a private copy; the play saves nothing, so the
// copies go when it ends, whichever way it ends.
TEST_F(Play, BrainsFolderIsUnchangedAfterAPlay) {
  std::ofstream(dir_ / "base/brains/mover.brn", std::ios::binary) << crlf("var n\nn = n + 1\n");
  auto listing = [&] {
    std::vector<std::string> names;
    for (const auto& e : fs::recursive_directory_iterator(dir_ / "base/brains"))
      names.push_back(e.path().lexically_relative(dir_ / "base").string());
    std::sort(names.begin(), names.end());
    return names;
  };
  std::ofstream(dir_ / "input.txt") << "70 key 1 down\n80 key 1 up\n";
  const struct {
    std::vector<std::string> brains;
    const char* options;
  } runs[] = {
      {{"var n\nn = n + 1\n", "var k\n"}, "--fast --ticks 5"},                  // tick limit
      {{"exit(-2)\n", ""}, "--fast"},                                           // a brain's exit
      {{"var n\nn = n + 1\n"}, "--fast --input-script input.txt"},             // Esc
      {{"positon_x_add(element, 1)\n", "if 1\n"}, "--fast --ticks 3"},        // brains that do not compile
      {{"var n\n"}, ""},                                                        // headless, no input
  };
  const std::vector<std::string> before = listing();
  for (const auto& run : runs) {
    project(run.brains);
    std::string text = read("test.prj");  // one element runs a library brain, the rest their sections
    text.replace(text.find("|-|"), 3, "|./brains/mover.brn|");
    std::ofstream(dir_ / "test.prj", std::ios::binary) << text;
    const Result r = play(run.options);
    EXPECT_EQ(listing(), before) << run.options << "\n" << r.output;
  }
  // A tool, which saves the project, keeps the copies its load made.
  const Result r = testing_support::run_in(dir_, "run-mode 5 test.prj --base base --headless");
  const std::vector<std::string> after = listing();
  ASSERT_GT(after.size(), before.size()) << r.output;
  for (const std::string& name : after)
    EXPECT_TRUE(name.ends_with(".bra") || std::find(before.begin(), before.end(), name) != before.end()) << name;
}

TEST_F(Play, CollisionMapIsRestoredAfterTheRun) {
  project({"var n\nn = n + 1\n", ""});
  std::string map(65536, '\0');
  map[0 * 256 + 1] = 3;
  std::ofstream(dir_ / "test.col", std::ios::binary) << map;
  ASSERT_EQ(play("--fast --ticks 5").status, 0);
  EXPECT_EQ(read("test.col").substr(0, 65024), map.substr(0, 65024));
}

TEST_F(Play, BrainRunComputesTheSameAnglesAndComponentsAsAPlay) {
  // Heading toward +x and a thrust at 60 degrees go through the arctangent and sine tables.
  const std::string brain =
      "var a\nvar b\nvar c\nposition_x_set(element + 1024, 900000)\n"
      "a = direction_xz(element, element + 1024)\nvelocity_x_set(element, 0)\n"
      "velocity_z_set(element, 0)\nrotation_y_set(element, 30720)\nthrust_xz(element, 1000)\n"
      "b = velocity_x(element)\nc = velocity_z(element)\n";
  project({brain, ""});
  ASSERT_EQ(play("--fast --ticks 1 --dump-states dump.bin").status, 0);
  const std::string dump = read("dump.bin");
  const int32_t played[3] = {variable(dump, 0, 0), variable(dump, 0, 1), variable(dump, 0, 2)};
  EXPECT_EQ(played[0], -46080);
  EXPECT_NEAR(played[1], 866, 10);
  EXPECT_NEAR(played[2], 500, 10);

  std::ofstream(dir_ / "angles.brn", std::ios::binary) << crlf(brain);
  const Result r = testing_support::run_in(dir_, "brain run angles.brn --base base --headless");
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(r.output, "a=" + std::to_string(played[0]) + "\nb=" + std::to_string(played[1]) +
                          "\nc=" + std::to_string(played[2]) + "\n");
}

}  // namespace
