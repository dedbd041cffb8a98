// Start-up and dispatch, run as the engine program on scratch base folders.
#include <fcntl.h>
#include <png.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "tests/shell/program.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

using testing_support::Result;
using testing_support::run_in;

// Each test gets a scratch folder holding just data/ with the four math tables. The engine is
// started in that folder and takes it as its base folder, so runmode.ini, quality.dat and temp/
// are looked for directly under dir_. TearDown removes it with all the engine left there.
class Startup : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = testing_support::scratch_folder("zuvel-startup-");
    fs::create_directories(dir_ / "data");
    for (const char* table : {"sinus.bin", "sinusbig.bin", "atan.bin", "random.bin"})
      fs::copy_file(fs::path(ZUVEL_TEST_BASE) / "data" / table, dir_ / "data" / table);
  }
  void TearDown() override { fs::remove_all(dir_); }
  // Replaces the whole file and adds nothing, so callers spell out CR LF themselves. The folder in
  // name must already exist, since a stream does not make one.
  void write(const std::string& name, const std::string& text) {
    std::ofstream(dir_ / name, std::ios::binary) << text;
  }
  fs::path dir_;
};

TEST_F(Startup, EveryRunModeStartsAndExitsCleanlyOnAnEmptyFolder) {
  for (int mode = 0; mode <= 14; ++mode) {
    // The first line names the project and is empty here; the second is the run mode.
    write("runmode.ini", "\r\n" + std::to_string(mode) + "\r\n0\r\n0\r\n0\r\n");
    const Result r = run_in(dir_, "--headless");
    EXPECT_EQ(r.status, 0) << "mode " << mode << ": " << r.output;
    EXPECT_TRUE(fs::exists(dir_ / "quality.dat")) << mode;
  }
}

TEST_F(Startup, MissingMathTableIsNamedAndStopsTheStart) {
  write("runmode.ini", "\r\n14\r\n");
  // The start must fail at the tables, before the quality settings are written: status 1, the
  // missing file named, and no quality.dat.
  fs::remove(dir_ / "data" / "atan.bin");
  const Result r = run_in(dir_, "--headless");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.output.find("atan.bin"), std::string::npos) << r.output;
  EXPECT_FALSE(fs::exists(dir_ / "quality.dat"));
}

TEST_F(Startup, WithoutRunmodeIniOrAGameItOpensTheStudio) {
  // Headless without input the studio leaves at once; it runs no job, so no quality.dat.
  const Result r = run_in(dir_, "--headless");
  // Opening the studio is not an error, so the status is 0 and nothing is printed. The lock file
  // under temp/ is the sign that the studio was reached.
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(r.output, "");
  EXPECT_TRUE(fs::exists(dir_ / "temp/studio.lock"));
  EXPECT_FALSE(fs::exists(dir_ / "quality.dat"));
}

TEST_F(Startup, RunModeFourteenDoesNothing) {
  write("runmode.ini", "\r\n14\r\n");
  const Result r = run_in(dir_, "--headless");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.output, "");
}

TEST_F(Startup, QualityWordStartsAt0x30FAndIsKept) {
  write("runmode.ini", "\r\n14\r\n");
  run_in(dir_, "--headless");
  std::ifstream in(dir_ / "quality.dat", std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), {});
  // 0x30F as four bytes, lowest first. The length 4 is given because the literal holds zero bytes,
  // at which the string would otherwise end.
  EXPECT_EQ(bytes, std::string("\x0F\x03\x00\x00", 4));
  // 0x80001234 differs from the starting value in low and high bytes alike, so a start that reset
  // or trimmed the word would show.
  write("quality.dat", std::string("\x34\x12\x00\x80", 4));
  run_in(dir_, "--headless");
  std::ifstream again(dir_ / "quality.dat", std::ios::binary);
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(again)), {}), std::string("\x34\x12\x00\x80", 4));
}

TEST_F(Startup, QualityThatCannotBeKeptIsNamed) {
  write("runmode.ini", "\r\n14\r\n");
  // The entry inside keeps the folder from being replaced by a plain rename or removed as an empty
  // one. Settings that cannot be kept bring a message but still exit status 0.
  fs::create_directories(dir_ / "quality.dat" / "x");  // a folder in the file's place
  const Result r = run_in(dir_, "--headless");
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.output.find("cannot keep the quality settings"), std::string::npos) << r.output;
}

// Every tool screen and the studio, on the full base with its demo project, given an input
// script without a single event: each must see that no input can come and leave in order.
TEST_F(Startup, EveryToolEndsOnAnEmptyInputScript) {
  // Works on a copy because the runs write into their base folder. The shared test base stays as
  // it is for other tests.
  const fs::path base = dir_ / "full";
  fs::copy(ZUVEL_TEST_BASE, base, fs::copy_options::recursive);
  fs::remove(base / "quality.dat");
  // A stream opened and dropped at once leaves an empty file, the script without events.
  std::ofstream(base / "empty.script");
  // Starts at 2 because mode 1 is the play run, not a tool. The last value, 14, does not reach
  // runmode.ini here; it stands for the studio pass.
  for (int mode = 2; mode <= 14; ++mode) {
    const bool studio = mode == 14;  // past the tools: no runmode.ini, the studio
    if (studio) fs::remove(base / "runmode.ini");
    else std::ofstream(base / "runmode.ini", std::ios::binary)
             << "projects/demo/demo.prj\r\n" << mode << "\r\n1\r\n0\r\n0\r\n";
    // timeout exits with 124 when the run is still waiting after a minute.
    const Result r = testing_support::run_shell("cd '" + base.string() + "' && timeout 60 '" ZUVEL_PROGRAM
                                                "' --headless --input-script empty.script");
    EXPECT_EQ(r.status, 0) << (studio ? "studio" : "mode " + std::to_string(mode)) << ": " << r.output;
  }
}

TEST_F(Startup, PlayRunWritesTheRunMarker) {
  // Mode 1 is the play run. The marker's text is compared with its line end, so CR LF is part of
  // what must be written.
  write("runmode.ini", "\r\n1\r\n");
  run_in(dir_, "--headless");
  std::ifstream in(dir_ / "temp" / "wasok.dat", std::ios::binary);
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), {}), "wasok\r\n");
}

TEST_F(Startup, SecondCopyInTheSameBaseFolderLeavesSilently) {
  fs::create_directories(dir_ / "temp");
  // The test plays the first engine by holding the lock itself. An flock belongs to the opened
  // file, so the engine's own open of the same path collides with it even though the test started
  // that engine.
  const int fd = open((dir_ / "temp" / "engine.lock").c_str(), O_RDWR | O_CREAT, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0);
  write("runmode.ini", "\r\n2\r\n");
  const Result r = run_in(dir_, "--headless");
  // Closing the descriptor gives up the lock, so it must come after the run. The missing
  // quality.dat below shows that the second copy left before doing the job of mode 2.
  close(fd);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.output, "");
  EXPECT_FALSE(fs::exists(dir_ / "quality.dat"));
}

TEST_F(Startup, ScreenshotOfAClearedBufferIsBlack640x480) {
  write("runmode.ini", "\r\n14\r\n");
  const fs::path shot = dir_ / "shot.png";
  // Mode 14 does nothing, so the picture saved is the buffer as it was cleared.
  ASSERT_EQ(run_in(dir_, "--headless --screenshot '" + shot.string() + "'").status, 0);
  png_image image{};
  // libpng's simplified interface checks the version, so it has to be set before the first call.
  image.version = PNG_IMAGE_VERSION;
  ASSERT_TRUE(png_image_begin_read_from_file(&image, shot.c_str()));
  EXPECT_EQ(image.width, 640u);
  EXPECT_EQ(image.height, 480u);
  // The format must be chosen after the header is read and before the size is taken:
  // PNG_IMAGE_SIZE uses it, here 640 * 480 * 3 = 921600 bytes.
  image.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
  ASSERT_TRUE(png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr));
  // ASSERT stops at the first wrong byte; EXPECT could print hundreds of thousands of failures.
  for (uint8_t v : pixels) ASSERT_EQ(v, 0);
}

TEST_F(Startup, CommandLineErrorsAreReported) {
  struct Case {
    const char* args;
    int status;
    const char* says;
  };
  // Status 2 marks a command line the engine does not accept, 0 a request for help or the version.
  // The help texts are matched by a fragment, so their other wording may change without breaking
  // the test.
  const Case cases[] = {
      {"no-such-command", 2, "unknown sub-command"},
      {"--ticks", 2, "needs a value"},
      {"--window=0", 2, "scale"},
      {"--brain-backend fast", 2, "native or interp"},
      {"--help", 0, "run-mode N"},
      {"--version", 0, "Zuvel 3.0"},
      {"help", 0, "run-mode N"},
      {"help check", 0, "usage: zuvel check PROJECT.prj"},
      {"help brain", 0, "usage: zuvel brain functions [NAME]"},
      {"help nothing", 2, "no sub-command 'nothing'"},
  };
  for (const Case& c : cases) {
    const Result r = run_in(dir_, c.args);
    EXPECT_EQ(r.status, c.status) << c.args;
    EXPECT_NE(r.output.find(c.says), std::string::npos) << c.args << ": " << r.output;
  }
}

// --window without a display says so rather than running headless.
TEST_F(Startup, WindowWithoutADisplayIsRefused) {
  // Both display variables are taken out, and SDL_VIDEODRIVER too, since it could select a driver
  // that needs no display and hide the refusal.
  const Result r = testing_support::run_shell("cd '" + dir_.string() +
                                              "' && env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER '" ZUVEL_PROGRAM
                                              "' --window=2 demo");
  EXPECT_EQ(r.status, 2) << r.output;
  EXPECT_NE(r.output.find("--window needs a display"), std::string::npos) << r.output;
}

TEST_F(Startup, RunModeSubCommandUsesTheGivenBaseFolder) {
  fs::create_directories(dir_ / "base");
  // The tables move away from the current folder, so the run can succeed only by using --base. The
  // option is given as a relative path, while the message must show it in full with a closing
  // slash.
  fs::rename(dir_ / "data", dir_ / "base" / "data");
  write("empty.prj", ";empty\r\n0\r\n|1|\r\n");
  const Result r = run_in(dir_, "run-mode 1 empty.prj --headless --verbose --base base");
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_NE(r.output.find("base folder " + (dir_ / "base").string() + "/"), std::string::npos)
      << r.output;
  EXPECT_TRUE(fs::exists(dir_ / "base" / "quality.dat"));
  EXPECT_TRUE(fs::exists(dir_ / "base" / "temp" / "wasok.dat"));
}

// A camera element running `brain`, in a project file.
std::string one_camera_project(const std::string& brain) {
  // The line starts with five fields and the loop adds 27 zeros for fields 6 to 32, so the text
  // appended after it begins at field 33. The "-" in field 4 makes the element take its brain from
  // section @0 of the file, where the brain argument goes; callers end that text with CR LF.
  std::string line = "E0|./cameras/default_.03d|./sounds/null_.wav|-|0";
  for (int f = 6; f <= 32; ++f) line += "|0";
  line += "|1|0||0|0/0/639/479/0/20&40/7|1|4096/2/50/0/0|0||1|1|1|0|0|0|0|0|0";
  return ";test\r\n1\r\n" + line + "\r\n|1|\r\n@0\r\n" + brain;
}

TEST_F(Startup, FailingSubCommandsSayWhyAndExitNonZero) {
  write("good.prj", one_camera_project("var a\r\na = a + 1\r\n"));
  // Differs from good.prj in calling a function that does not exist, so it can be opened but not
  // compiled.
  write("bad.prj", one_camera_project("var a\r\na = nosuchfn(3)\r\n"));
  fs::create_directories(dir_ / "projects" / "demo");
  // The demo sub-command names no project, so the one it plays is put in its place here.
  fs::copy_file(dir_ / "good.prj", dir_ / "projects" / "demo" / "demo.prj");
  write("projects/demo/lap.txt", "");
  struct Case {
    const char* args;
    bool locked;  // another engine holds the base folder
    int status;
    const char* says;
  };
  const Case cases[] = {
      {"play nothere.prj", false, 1, "cannot open the project"},
      {"run-mode 1 nothere.prj", false, 1, "cannot open the project"},
      {"play bad.prj --ticks 3", false, 1, "did not all compile"},
      {"play good.prj --ticks 3 --screenshot /nonexistent/shot.png", false, 1, "cannot write the screenshot"},
      {"play good.prj --ticks 3 --dump-states /nonexistent/dump.bin", false, 1, "cannot write the state dump"},
      {"play good.prj --ticks 3", true, 1, "another engine is running"},
      {"demo --ticks 3", true, 1, "another engine is running"},
      {"run-mode abc", false, 2, "not 'abc'"},
      {"run-mode 14", false, 2, "no run mode 14"},
      {"run-mode 1 good.prj --element", false, 2, "usage"},
      {"play good.prj --tick 3", false, 2, "unknown option '--tick'"},
      {"--nosuch", false, 2, "unknown option '--nosuch'"},
      {"brain run good.prj --pending", false, 2, "unknown option '--pending'"},
  };
  for (const Case& c : cases) {
    int fd = -1;
    if (c.locked) {
      fs::create_directories(dir_ / "temp");
      // Close-on-exec keeps the descriptor out of the engine started below; the test alone holds
      // the lock, and closing it after the run frees the folder for the next case.
      fd = open((dir_ / "temp" / "engine.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
      ASSERT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0);
    }
    fs::remove(dir_ / "zuvel-demo.png");
    const Result r = run_in(dir_, std::string(c.args) + " --base . --headless");
    if (fd >= 0) close(fd);
    EXPECT_EQ(r.status, c.status) << c.args << ": " << r.output;
    EXPECT_NE(r.output.find(c.says), std::string::npos) << c.args << ": " << r.output;
    // The tables are in place, so a message about them would mean that the run failed for another
    // reason than the one under test.
    EXPECT_EQ(r.output.find("sinus.bin"), std::string::npos) << c.args << ": " << r.output;
    // The demo's closing line must not appear on a failed run. The demo at the end does print it,
    // which shows that this search looks for the right words.
    EXPECT_EQ(r.output.find("done; look at"), std::string::npos) << c.args << ": " << r.output;
  }
  // The same plays succeed once nothing stands in their way.
  EXPECT_EQ(run_in(dir_, "play good.prj --ticks 3 --base . --headless").status, 0);
  // The same demo that was refused under the lock, now with the lock free and a picture to save.
  const Result demo = run_in(dir_, "demo --ticks 3 --base . --headless --screenshot shot.png");
  EXPECT_EQ(demo.status, 0) << demo.output;
  EXPECT_NE(demo.output.find("done; look at"), std::string::npos) << demo.output;
  EXPECT_TRUE(fs::exists(dir_ / "shot.png"));
}

}  // namespace

namespace {

TEST_F(Startup, EveryRunModeOpensARealWindowUnderXvfbAndExits) {
  // xvfb-run is an outside tool that may not be installed; without it the test is skipped, not
  // failed.
  if (std::system("command -v xvfb-run >/dev/null 2>&1") != 0) GTEST_SKIP() << "no xvfb-run";
  // Enter answers a message box the job may show; a play run ends when the script is used up.
  write("input.txt", "40 key 28 down\n41 key 28 up\n");
  for (int mode = 0; mode <= 14; ++mode) {
    write("runmode.ini", "\r\n" + std::to_string(mode) + "\r\n");
    // -a lets xvfb-run pick a free display number, so test runs side by side do not clash.
    // SDL_VIDEODRIVER is removed so that a driver set for other tests cannot keep the window off
    // the virtual screen. A run that hangs is ended after 60 seconds with status 124 and fails the
    // check below.
    const Result r = testing_support::run_shell(
        "cd '" + dir_.string() +
        "' && env -u SDL_VIDEODRIVER timeout 60 xvfb-run -a -s '-screen 0 1024x768x24' '" ZUVEL_PROGRAM
        "' --window=1 --verbose --input-script input.txt");
    EXPECT_EQ(r.status, 0) << "mode " << mode << ": " << r.output;
    EXPECT_NE(r.output.find("base folder"), std::string::npos) << r.output;
  }
  EXPECT_TRUE(fs::exists(dir_ / "quality.dat"));
}

}  // namespace
