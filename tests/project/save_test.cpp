// Saving what the user made, through the program: a save that cannot be written leaves the old
// project and collision files and says so; a save killed on the way leaves the old file or the
// new one whole.
#include <fcntl.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/shell/program.h"

namespace fs = std::filesystem;

namespace {

using testing_support::crlf;

const std::string kFixtures = std::string(ZUVEL_SOURCE_DIR) + "tests/project/fixtures/";

std::string slurp(const fs::path& path) {
  std::ifstream f(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

void put(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// A camera element line of fields 1..50 (field 4 "-": its brain is in the project file).
std::string camera_line(const std::string& name) {
  std::string line = name + "|./cameras/default_.03d|./sounds/null_.wav|-|0";
  for (int f = 6; f <= 32; ++f) line += "|0";
  return line + "|1|0||0|0/0/639/479/0/20&40/7|1|4096/2/50/0/0|0||1|1|1|0|0|0|0|0|0";
}

// A project of camera elements, element i with brains[i] in its section.
std::string project_text(const std::vector<std::string>& brains) {
  std::ostringstream p;
  p << ";saved\n" << brains.size() << "\n";
  for (size_t i = 0; i < brains.size(); ++i) p << camera_line("E" + std::to_string(i)) << "\n";
  p << "|1|\n";
  for (size_t i = 0; i < brains.size(); ++i) p << "@" << i << "\n" << brains[i];
  return crlf(p.str());
}

// The program started in dir with args and its output thrown away; the caller kills or
// waits for it.
pid_t start(const fs::path& dir, const std::vector<std::string>& args) {
  const pid_t pid = fork();
  if (pid == 0) {
    if (chdir(dir.c_str()) != 0) _exit(127);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    dup2(null, 2);
    std::vector<char*> argv{const_cast<char*>(ZUVEL_PROGRAM)};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(ZUVEL_PROGRAM, argv.data());
    _exit(127);
  }
  return pid;
}

void kill_and_wait(pid_t pid) {
  kill(pid, SIGKILL);
  int status = 0;
  waitpid(pid, &status, 0);
}

class Saving : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = testing_support::scratch_folder("zuvel-save-");
    for (const char* f : {"base/brains", "base/data", "projects"}) fs::create_directories(dir_ / f);
  }
  void TearDown() override {
    if (mounted_) umount2(locked_.c_str(), MNT_DETACH);
    if (!locked_.empty()) fs::permissions(locked_, fs::perms::owner_all, fs::perm_options::add);
    fs::remove_all(dir_);
  }
  testing_support::Result zuvel(const std::string& args) {
    return testing_support::run_in(dir_, "--headless --base base " + args);
  }

  // A folder where no file can be written or grow: a small tmpfs filled up when the test runs
  // as root (permissions do not stop root), else a folder without write permission. files are
  // put there first. False when neither can be had.
  bool locked_folder(const std::vector<std::pair<std::string, std::string>>& files,
                     const fs::path& folder = "locked") {
    locked_ = dir_ / folder;
    fs::create_directories(locked_);
    if (geteuid() == 0) {
      if (mount("tmpfs", locked_.c_str(), "tmpfs", 0, "size=256k") != 0) return false;
      mounted_ = true;
    }
    for (const auto& [name, bytes] : files) put(locked_ / name, bytes);
    if (mounted_) {
      std::ofstream fill(locked_ / "fill", std::ios::binary);
      const std::string block(4096, 'x');
      while (fill.write(block.data(), block.size())) fill.flush();
    } else {
      fs::permissions(locked_, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                      fs::perm_options::remove);
    }
    return true;
  }

  fs::path dir_;
  fs::path locked_;
  bool mounted_ = false;
};

// An element line of exactly length characters: a 3D shape with a sound, field 41 (carried
// unchanged) padded.
std::string long_line(const std::string& name, size_t length) {
  std::string line = name + "|./3dshapes/car.a3d|./sounds/engine.wav|-|0";
  for (int f = 6; f <= 32; ++f) line += "|0";
  line += "|1|1||0|0/1|4096/2/50/0/0|0|";
  const std::string tail = "|1000|1000|1000|0|0|0|0|0|0";
  line += std::string(length - line.size() - tail.size(), 'x');
  return line + tail;
}

TEST_F(Saving, LinesThatFitTheFileComeBackWholeWhateverTheBaseFolder) {
  // A base folder of about 500 characters: each "./" of a line stands for all of it.
  const fs::path base = dir_ / std::string(200, 'b') / std::string(200, 'c') / "base";
  for (const char* f : {"brains", "data"}) fs::create_directories(base / f);
  const std::string lines[] = {long_line("Long", 1012), long_line("Braced", 954), camera_line("Camera")};
  ASSERT_EQ(lines[0].size(), 1012u);
  std::ostringstream p;
  p << ";long lines\n3\n" << lines[0] << "\n" << lines[1] << "\n" << lines[2] << "\n|1|\n"
    << "@0\nvar n\nn = n + 1\n@1\nvar lap\nlap = lap + 1\n@2\n";
  const std::string text = crlf(p.str());
  put(dir_ / "projects/long.prj", text);
  const std::string args = " project resave projects/long.prj projects/out.prj";
  testing_support::Result r = testing_support::run_in(dir_, "--headless --base '" + base.string() + "'" + args);
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(slurp(dir_ / "projects/out.prj"), text);

  // A line already too long in the file is named, and the project is not saved over.
  put(dir_ / "projects/long.prj", crlf(";too long\n1\n" + long_line("Huge", 1100) + "\n|1|\n@0\n"));
  r = zuvel(args);
  EXPECT_NE(r.status, 0);
  EXPECT_NE(r.output.find("projects/long.prj, line 3,"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("longer than 1020 characters"), std::string::npos) << r.output;
  EXPECT_EQ(slurp(dir_ / "projects/out.prj"), text);
  // The engine says it in a message box (printed when headless).
  fs::copy(ZUVEL_TEST_BASE, dir_ / "base", fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  r = zuvel("play projects/long.prj --ticks 2");
  EXPECT_NE(r.output.find("longer than 1020 characters"), std::string::npos) << r.output;
}

TEST_F(Saving, ASaveThatCannotBeWrittenLeavesTheOldFilesAndSaysSo) {
  const std::string old_prj = slurp(kFixtures + "two_cars.prj"), old_col(65536, '\7');
  if (!locked_folder({{"game.prj", old_prj}, {"game.col", old_col}}))
    GTEST_SKIP() << "no small file system can be mounted and permissions do not stop root";
  const auto before = [&] {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(locked_)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }();
  fs::copy_file(kFixtures + "messy.prj", dir_ / "projects/messy.prj");

  const testing_support::Result r = zuvel("project resave projects/messy.prj locked/game.prj");
  EXPECT_NE(r.status, 0) << r.output;
  EXPECT_NE(r.output.find("cannot write the project"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("locked/game.prj"), std::string::npos) << r.output;
  EXPECT_EQ(slurp(locked_ / "game.prj"), old_prj);
  EXPECT_EQ(slurp(locked_ / "game.col"), old_col);
  std::vector<std::string> after;
  for (const auto& e : fs::directory_iterator(locked_)) after.push_back(e.path().filename());
  std::sort(after.begin(), after.end());
  EXPECT_EQ(after, before);  // no temporary file left behind
}

TEST_F(Saving, AResaveWhoseBrainCopiesCannotBeMadeDoesNotSaveOverTheProject) {
  // The brains of the project would be lost: their private copies cannot be written.
  const std::string text = slurp(kFixtures + "two_cars.prj");
  put(dir_ / "projects/game.prj", text);
  fs::remove(dir_ / "base/brains");
  if (!locked_folder({}, "base/brains"))
    GTEST_SKIP() << "no small file system can be mounted and permissions do not stop root";
  const testing_support::Result r = zuvel("project resave projects/game.prj projects/game.prj");
  EXPECT_NE(r.status, 0) << r.output;
  EXPECT_NE(r.output.find("Cannot write the file"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("is not saved"), std::string::npos) << r.output;
  EXPECT_EQ(slurp(dir_ / "projects/game.prj"), text);
}

TEST_F(Saving, AProjectSaveKilledOnTheWayLeavesTheOldOrTheNewFileWhole) {
  // About 5 MB: 64 brains of 2,400 comment lines.
  std::string body = "var n\nn = n + 1\n";
  for (int k = 0; k < 2400; ++k) body += "; line " + std::to_string(k) + " of a long brain comment\n";
  put(dir_ / "projects/big.prj", project_text(std::vector<std::string>(64, body)));
  const std::string old_prj = slurp(kFixtures + "two_cars.prj"), old_col(65536, '\7');
  // Starts a resave into projects/game.prj (old files first) and returns once the save has
  // begun: a new file in the folder (a temporary one) or the project file changed.
  using Clock = std::chrono::steady_clock;
  const auto start_save = [&] {
    for (const auto& e : fs::directory_iterator(dir_ / "projects"))  // what a killed try left
      if (e.path().filename().string()[0] == '.') fs::remove(e.path());
    fs::remove_all(dir_ / "base/brains");
    fs::create_directories(dir_ / "base/brains");
    put(dir_ / "projects/game.prj", old_prj);
    put(dir_ / "projects/game.col", old_col);
    const pid_t pid = start(dir_, {"--headless", "--base", "base", "project", "resave",
                                   "projects/big.prj", "projects/game.prj"});
    const auto begun = [&] {
      std::error_code ec;
      if (fs::file_size(dir_ / "projects/game.prj", ec) != old_prj.size()) return true;
      return std::distance(fs::directory_iterator(dir_ / "projects"), fs::directory_iterator()) > 3;
    };
    for (const auto t = Clock::now(); !begun() && Clock::now() - t < std::chrono::seconds(60);)
      std::this_thread::sleep_for(std::chrono::microseconds(100));
    return pid;
  };
  // The new files, from a save that ran to its end, and how long the save itself took.
  const pid_t whole = start_save();
  const auto t0 = Clock::now();
  int status = 0;
  waitpid(whole, &status, 0);
  const auto took = Clock::now() - t0;
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  const std::string new_prj = slurp(dir_ / "projects/game.prj");
  const std::string new_col = slurp(dir_ / "projects/game.col");
  ASSERT_GT(new_prj.size(), 5'000'000u);

  // Kills spread over the time the save takes, and a little past it.
  constexpr int kTries = 12;
  int old_seen = 0, new_seen = 0;
  for (int k = 0; k < kTries; ++k) {
    const pid_t pid = start_save();
    std::this_thread::sleep_for(took * (k + 0.5) / (kTries - 2));
    kill_and_wait(pid);
    const std::string prj = slurp(dir_ / "projects/game.prj");
    const std::string col = slurp(dir_ / "projects/game.col");
    EXPECT_TRUE(prj == old_prj || prj == new_prj) << "try " << k << ": " << prj.size() << " bytes";
    EXPECT_TRUE(col == old_col || col == new_col) << "try " << k << ": " << col.size() << " bytes";
    (prj == new_prj ? new_seen : old_seen)++;
  }
  // The next save tidies up what the killed ones left, and only that: the temporary file of
  // a process that still runs (this one) stays.
  const pid_t gone = fork();
  if (gone == 0) _exit(0);
  waitpid(gone, nullptr, 0);
  put(dir_ / "projects" / (".zuvel-save-" + std::to_string(gone) + "-1"), "dead");
  const std::string running = ".zuvel-save-" + std::to_string(getpid()) + "-1";
  put(dir_ / "projects" / running, "running");
  ASSERT_EQ(zuvel("project resave projects/big.prj projects/game.prj").status, 0);
  EXPECT_EQ(slurp(dir_ / "projects/game.prj"), new_prj);
  std::vector<std::string> hidden;
  for (const auto& e : fs::directory_iterator(dir_ / "projects"))
    if (e.path().filename().string()[0] == '.') hidden.push_back(e.path().filename());
  EXPECT_EQ(hidden, std::vector<std::string>{running});
  std::printf("killed saves: %d left the old project, %d the new one (a whole save takes %lld ms)\n", old_seen,
              new_seen, static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(took).count()));
}

TEST_F(Saving, ABrainSavingItsGlobalsEveryTickKilledAtRandomLeavesAWholeFile) {
  fs::copy(ZUVEL_TEST_BASE, dir_ / "base", fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  // Every tick all 2048 globals take the tick count and are saved: a whole file is 2048 equal
  // lines.
  std::string brain = "var n\nn = n + 1\n";
  for (int g = 0; g < 2048; ++g) brain += "global_set(" + std::to_string(g) + ", n)\n";
  brain += "globals_io_set(0, 2047)\nglobals_save(\"scores.txt\")\n";
  put(dir_ / "projects/g.prj", project_text({brain}));
  const fs::path file = dir_ / "base/scores.txt";

  std::mt19937 random(15);
  constexpr int kTries = 16;
  for (int k = 0; k < kTries; ++k) {
    fs::remove(file);
    const pid_t pid = start(dir_, {"play", "projects/g.prj", "--base", "base", "--headless", "--fast",
                                   "--ticks", "1000000"});
    for (int wait = 0; wait < 20000 && !fs::exists(file); ++wait)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::this_thread::sleep_for(std::chrono::microseconds(random() % 40000));
    kill_and_wait(pid);
    ASSERT_TRUE(fs::exists(file)) << "try " << k << ": the brain saved nothing";
    std::istringstream lines(slurp(file));
    std::vector<std::string> values;
    for (std::string line; std::getline(lines, line);) values.push_back(line);
    ASSERT_EQ(values.size(), 2048u) << "try " << k;
    EXPECT_EQ(std::count(values.begin(), values.end(), values[0]), 2048) << "try " << k;
    EXPECT_EQ(values[0].back(), '\r') << "try " << k;
  }
}

}  // namespace
