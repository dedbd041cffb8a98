// Rules of the stand-alone runtime that need no game: names taken from a packed game stay in
// its folder; the per-user folder of a game.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "core/arena.h"
#include "core/strings.h"
#include "distribution/runtime.h"
#include "shell/session.h"
#include "tests/shell/program.h"
#include "core/config.h"

namespace {

namespace fs = std::filesystem;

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
  for (const char* bad : {"./../secret.dat", "./sub/x.dat", "/etc/passwd", "..\\x.dat", "./..", "./",
                          "/games/racer/x.dat", "x.dat"})
    EXPECT_EQ(dist::inside_game(bad), "") << bad;
}

TEST_F(Runtime, EachGameHasItsOwnPerUserFolder) {
  const fs::path dir = testing_support::scratch_folder("zuvel-cache-");
  setenv("XDG_CACHE_HOME", dir.c_str(), 1);
  const std::string a = dist::game_scratch_folder("/games/race/");
  const std::string b = dist::game_scratch_folder("/games/other/");
  unsetenv("XDG_CACHE_HOME");
  EXPECT_NE(a, b);
  EXPECT_EQ(a.rfind((dir / "zuvel/games/").string(), 0), 0u) << a;
  EXPECT_TRUE(fs::is_directory(a));
  fs::remove_all(dir);
}

}  // namespace
