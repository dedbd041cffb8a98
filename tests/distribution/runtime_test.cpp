// Rules of the stand-alone runtime that need no game: names taken from a packed game stay in
// its folder; the per-user folder of a game.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "core/arena.h"
#include "core/strings.h"
#include "distribution/program_stamp.h"
#include "distribution/runtime.h"
#include "shell/session.h"
#include "tests/shell/program.h"
#include "core/config.h"

namespace {

namespace fs = std::filesystem;

// The arena is set up before the strings. The base is only a name here: the path checks compare
// text and need no such folder on disk.
class Runtime : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(arena::init());
    ASSERT_TRUE(core::strings_init());
    core::config().base = "/games/race/";
  }
  void TearDown() override { core::config().base = ZUVEL_TEST_BASE; }
};

TEST_F(Runtime, NamesFromAPackedGameStayInItsFolder) {
  EXPECT_EQ(dist::inside_game("./5973328D.dat"), "/games/race/5973328D.dat");
  EXPECT_EQ(dist::inside_game("/games/race/wait_1.pcx"), "/games/race/wait_1.pcx");
  // Refused are steps to the parent, subfolders, other absolute paths, backslashes, an empty name
  // and a bare name without "./". "/games/racer/" shares the letters of "/games/race" but not its
  // closing slash, so a prefix test must include that slash.
  for (const char* bad : {"./../secret.dat", "./sub/x.dat", "/etc/passwd", "..\\x.dat", "./..", "./",
                          "/games/racer/x.dat", "x.dat"})
    EXPECT_EQ(dist::inside_game(bad), "") << bad;
}

TEST_F(Runtime, EachGameHasItsOwnPerUserFolder) {
  const fs::path dir = testing_support::scratch_folder("zuvel-cache-");
  // Points the per-user cache at the scratch folder, so nothing is written to the real one of
  // whoever runs the test.
  setenv("XDG_CACHE_HOME", dir.c_str(), 1);
  const std::string a = dist::game_scratch_folder("/games/race/");
  const std::string b = dist::game_scratch_folder("/games/other/");
  unsetenv("XDG_CACHE_HOME");
  EXPECT_NE(a, b);
  // rfind with position 0 can match only at the very start, which makes this a "begins with" test.
  EXPECT_EQ(a.rfind((dir / "zuvel/games/").string(), 0), 0u) << a;
  EXPECT_TRUE(fs::is_directory(a));
  fs::remove_all(dir);
}

// The program file of this test carries the stamp as the engine's does.
TEST_F(Runtime, TheProgramStampTakesTheTitleCutAt32AndTheLockOut) {
  std::string bytes;
  {
    std::ifstream in("/proc/self/exe", std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
  }
  ASSERT_FALSE(bytes.empty());
  EXPECT_FALSE(dist::program_locked());
  EXPECT_EQ(dist::program_title(), "Zuvel 3.0");
  // Nine characters and 23 spaces fill the 32-byte title field. The search needs the spaces too,
  // since the bare title also occurs as a literal in this program.
  const std::string padded = "Zuvel 3.0" + std::string(23, ' ');
  const size_t at = bytes.find(padded);
  ASSERT_NE(at, std::string::npos);
  const std::string title = "The Forty Character Title Of A Long Game";
  // Only the copy in memory is changed, not the running program file. Of the 40 characters, the
  // first 32 are kept: "The Forty Character Title Of A L".
  ASSERT_TRUE(dist::stamp_program(bytes, title));
  EXPECT_EQ(bytes.substr(at, 32), title.substr(0, 32));
  EXPECT_EQ(bytes[at + 32], 1);  // the lock-out byte follows the title
  EXPECT_EQ(bytes.find(padded), std::string::npos);
  std::string other = "no stamp in here";
  EXPECT_FALSE(dist::stamp_program(other, "x"));
}

}  // namespace
