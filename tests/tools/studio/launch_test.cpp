// The studio's jobs started as child engines on a copy of the generated base folder: runmode.ini,
// the run marker, children that crash; and the project thumbnail with its cache.
#include "tools/studio/launch.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/arena.h"
#include "core/config.h"
#include "core/strings.h"
#include "tests/shell/program.h"
#include "tests/support/golden.h"

namespace {

namespace fs = std::filesystem;
using tools::studio::JobOutcome;
using tools::studio::run_job;

class Launch : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(arena::init());
    ASSERT_TRUE(core::strings_init());
    saved_ = core::config();
    dir_ = testing_support::scratch_folder("zuvel-launch-");
    base_ = dir_ / "base";
    fs::copy(ZUVEL_TEST_BASE, base_, fs::copy_options::recursive);
    core::config().base = base_.string() + "/";
    core::config().data = base_.string() + "/data/";
    core::config().headless = true;
    tools::studio::ChildOptions o;
    o.program = ZUVEL_PROGRAM;
    tools::studio::set_child_options(o);
    project_ = (base_ / "projects/myprj/default.prj").string();
  }
  void TearDown() override {
    unsetenv("ZUVEL_TEST_PLAY_SIGNAL");
    tools::studio::set_child_options({});
    core::config() = saved_;
  }
  fs::path marker() const { return base_ / "temp/wasok.dat"; }

  core::Config saved_;
  fs::path dir_, base_;
  std::string project_;
};

TEST_F(Launch, RunmodeIniHoldsTheFiveLinesOfTheContract) {
  ASSERT_TRUE(tools::studio::write_runmode_ini("./projects/a/b.prj", 13, 7));
  EXPECT_EQ(testing_support::read_file(base_ / "runmode.ini"), "./projects/a/b.prj\r\n13\r\n7\r\n0\r\n0\r\n");
  // A path with a line end in it would make its second half the run mode.
  for (const char* path : {"a.prj\n4", "a.prj\r"}) {
    EXPECT_FALSE(tools::studio::write_runmode_ini(path, 1, 0));
    const JobOutcome out = run_job(path, 1, 0);
    EXPECT_FALSE(out.started);
    EXPECT_NE(out.message, "");
  }
  EXPECT_EQ(testing_support::read_file(base_ / "runmode.ini"), "./projects/a/b.prj\r\n13\r\n7\r\n0\r\n0\r\n");
}

TEST_F(Launch, PlayEndsFineWithTheRunMarkerAndLeavesNoRunmodeIni) {
  const JobOutcome out = run_job(project_, 1, 0);
  EXPECT_TRUE(out.started);
  EXPECT_FALSE(out.ended_unexpectedly);
  EXPECT_EQ(out.exit_code, 0);
  EXPECT_EQ(out.message, "");
  EXPECT_TRUE(fs::exists(marker()));
  EXPECT_FALSE(fs::exists(base_ / "runmode.ini"));
}

TEST_F(Launch, ChildPlaysTheNamedProjectWithTheOptionsPassedOn) {
  // The child plays the named project: its state dump holds the project's elements.
  tools::studio::ChildOptions o = tools::studio::child_options();
  o.extra = {"--dump-states", (dir_ / "states.txt").string()};
  tools::studio::set_child_options(o);
  const JobOutcome out = run_job(project_, 1, 0);
  EXPECT_EQ(out.message, "");
  EXPECT_TRUE(fs::exists(dir_ / "states.txt"));
  EXPECT_FALSE(testing_support::read_file(dir_ / "states.txt").empty());
}

TEST_F(Launch, PlayKilledBySignalEndedUnexpectedly) {
  for (int sig : {SIGKILL, SIGSEGV}) {
    SCOPED_TRACE(sig);
    std::ofstream(marker()) << "wasok\r\n";  // left by an earlier play
    setenv("ZUVEL_TEST_PLAY_SIGNAL", std::to_string(sig).c_str(), 1);
    const JobOutcome out = run_job(project_, 1, 0);
    EXPECT_TRUE(out.started);
    EXPECT_TRUE(out.ended_unexpectedly);
    EXPECT_NE(out.message.find("The last play ended unexpectedly"), std::string::npos) << out.message;
    EXPECT_NE(out.message.find("signal " + std::to_string(sig)), std::string::npos) << out.message;
  }
}

TEST_F(Launch, PlayThatLeavesNoRunMarkerEndedUnexpectedly) {
  // Another engine holds the base folder: the child leaves at once without playing, and the
  // marker an earlier play left must not count for this one.
  std::ofstream(marker()) << "wasok\r\n";
  const int fd = ::open((base_ / "temp/engine.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0);
  const JobOutcome out = run_job(project_, 1, 0);
  close(fd);
  EXPECT_TRUE(out.started);
  EXPECT_TRUE(out.ended_unexpectedly);
  EXPECT_NE(out.message.find("The last play ended unexpectedly"), std::string::npos) << out.message;
}

TEST_F(Launch, ToolsAndUnknownModesEndWithoutMessage) {
  // A tool is not a play: no marker is asked for. A run mode of no job does nothing.
  for (int mode : {10, 14}) {
    SCOPED_TRACE(mode);
    const JobOutcome out = run_job(project_, mode, 0);
    EXPECT_TRUE(out.started);
    EXPECT_FALSE(out.ended_unexpectedly);
    EXPECT_EQ(out.message, "");
  }
}

TEST_F(Launch, ProgramThatCannotStartIsReported) {
  tools::studio::ChildOptions o;
  o.program = (dir_ / "no-such-engine").string();
  tools::studio::set_child_options(o);
  const JobOutcome out = run_job(project_, 1, 0);
  EXPECT_FALSE(out.started);
  EXPECT_NE(out.message.find("Cannot start the engine program"), std::string::npos) << out.message;
  EXPECT_FALSE(fs::exists(base_ / "runmode.ini"));
}

// ---- Thumbnails ---------------------------------------------------------------------------------

class Thumbnail : public Launch {
 protected:
  bool thumbnail(const std::string& project) {
    pixels_.clear();
    int w = 0, h = 0;
    const bool ok = tools::studio::project_thumbnail(project, pixels_, w, h);
    if (ok) {
      EXPECT_EQ(w, tools::studio::kThumbnailWidth);
      EXPECT_EQ(h, tools::studio::kThumbnailHeight);
      EXPECT_EQ(pixels_.size(), size_t(w) * size_t(h));
    }
    return ok;
  }
  void use_program(const std::string& program) {
    tools::studio::ChildOptions o;
    o.program = program;
    tools::studio::set_child_options(o);
  }
  // A new modification time for the project file, as an edit gives it.
  void touch(const std::string& project, int seconds_later) {
    fs::last_write_time(project, fs::last_write_time(project) + std::chrono::seconds(seconds_later));
  }
  std::string demo() const { return (base_ / "projects/demo/demo.prj").string(); }
  std::vector<uint16_t> pixels_;
};

TEST_F(Thumbnail, IsTheProjectsFirstFrameScaledDown) {
  const fs::path direct = dir_ / "direct.png";
  const auto r = testing_support::run_in(dir_, "play base/projects/demo/demo.prj --base base --headless --fast "
                                               "--ticks 2 --screenshot direct.png --screenshot-scale 1");
  ASSERT_EQ(r.status, 0) << r.output;
  int w = 0, h = 0;
  std::vector<uint8_t> rgb;
  ASSERT_TRUE(test_support::read_png_rgb(direct.string(), w, h, rgb));
  ASSERT_EQ(w, 640);
  ASSERT_EQ(h, 480);
  ASSERT_TRUE(thumbnail(demo()));

  // The direct screenshot averaged over 4 x 4 pixels, against the thumbnail in 8-bit RGB.
  std::vector<uint8_t> want, got;
  for (int y = 0; y < 120; ++y)
    for (int x = 0; x < 160; ++x) {
      for (int c = 0; c < 3; ++c) {
        int sum = 0;
        for (int dy = 0; dy < 4; ++dy)
          for (int dx = 0; dx < 4; ++dx) sum += rgb[((y * 4 + dy) * 640 + x * 4 + dx) * 3 + c];
        want.push_back(uint8_t(sum / 16));
      }
      const uint16_t p = pixels_[size_t(y) * 160 + x];
      got.push_back(uint8_t((p >> 11) * 255 / 31));
      got.push_back(uint8_t(((p >> 5) & 63) * 255 / 63));
      got.push_back(uint8_t((p & 31) * 255 / 31));
    }
  EXPECT_EQ(test_support::picture_difference(got, want), "");
  EXPECT_NE(std::count(pixels_.begin(), pixels_.end(), pixels_[0]), long(pixels_.size())) << "a blank frame";
}

TEST_F(Thumbnail, CacheIsReusedUntilTheProjectChanges) {
  ASSERT_TRUE(thumbnail(demo()));
  const std::vector<uint16_t> first = pixels_;
  ASSERT_TRUE(thumbnail(project_));  // another project in between

  // No engine to draw with: the demo's picture comes from its cache file.
  use_program((dir_ / "no-such-engine").string());
  ASSERT_TRUE(thumbnail(demo()));
  EXPECT_EQ(pixels_, first);

  // A changed project is drawn again; here it cannot be, and that answer is kept too.
  touch(demo(), 10);
  EXPECT_FALSE(thumbnail(demo()));
  use_program(ZUVEL_PROGRAM);
  EXPECT_FALSE(thumbnail(demo()));
  touch(demo(), 20);
  ASSERT_TRUE(thumbnail(demo()));
  EXPECT_EQ(pixels_, first);

  // A cache file cut short is drawn again, and nothing of the drawing is left behind.
  std::vector<fs::path> files;
  for (const auto& e : fs::directory_iterator(base_ / "temp/thumbnails")) files.push_back(e.path());
  ASSERT_EQ(files.size(), 2u);
  for (const fs::path& f : files) fs::resize_file(f, fs::file_size(f) - 1);
  ASSERT_TRUE(thumbnail(project_));
  ASSERT_TRUE(thumbnail(demo()));
  EXPECT_EQ(pixels_, first);
  EXPECT_EQ(fs::file_size(files[0]) + fs::file_size(files[1]) - 2 * 28, 2u * (160 * 120 * 2) + project_.size() + demo().size());
}

TEST_F(Thumbnail, ProjectThatCannotBeDrawnGivesNone) {
  EXPECT_FALSE(thumbnail((base_ / "projects/none.prj").string()));
  EXPECT_FALSE(thumbnail(base_.string()));  // a folder
  // An engine that crashes while it draws: no picture, and the user's run marker stays.
  std::ofstream(marker()) << "wasok\r\n";
  setenv("ZUVEL_TEST_PLAY_SIGNAL", std::to_string(SIGSEGV).c_str(), 1);
  EXPECT_FALSE(thumbnail(project_));
  EXPECT_TRUE(fs::exists(marker()));
}

}  // namespace
