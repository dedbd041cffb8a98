// The user's base folder as the engine program makes and chooses it: made on first use from
// the build's base folder, refreshed without touching the user's files, safe when engines start
// together, and set aside by --base and by a current folder that holds data/.
#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/user_base.h"
#include "tests/shell/program.h"

namespace fs = std::filesystem;

namespace {

using testing_support::Result;
using testing_support::read_file;

class UserFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = testing_support::scratch_folder("zuvel-userdir-");
    user_ = fs::path(std::getenv("XDG_DATA_HOME")) / "zuvel";
  }
  // A quick sub-command that needs a base folder, run from a folder without data/.
  Result engine(const std::string& options = "--verbose") {
    return testing_support::run_shell("(cd '" + dir_.string() + "' && '" ZUVEL_PROGRAM "' " + options +
                                      " brain functions >/dev/null)");
  }
  // Every file the build ships, byte for byte the same in the user folder.
  void expect_as_shipped() {
    const std::string list = read_file(fs::path(ZUVEL_TEST_BASE) / core::kShippedList);
    ASSERT_FALSE(list.empty());
    EXPECT_EQ(read_file(user_ / core::kShippedList), list);
    int files = 0;
    for (const std::string& line : testing_support::split(list, "\r\n")) {
      const size_t blank = line.rfind(' ');
      if (line.empty() || line[0] == ';' || line.back() == '/' || blank == std::string::npos) continue;
      const std::string path = line.substr(blank + 1);
      ASSERT_EQ(read_file(user_ / path), read_file(fs::path(ZUVEL_TEST_BASE) / path)) << path;
      ++files;
    }
    EXPECT_GT(files, 100);
  }
  fs::path dir_, user_;
};

TEST_F(UserFolder, FirstUseMakesItFromTheBuildAndVerboseSaysWhichIsUsed) {
  const Result first = engine();
  ASSERT_EQ(first.status, 0) << first.output;
  expect_as_shipped();
  EXPECT_TRUE(fs::is_directory(user_ / "cameras"));
  EXPECT_NE(first.output.find("zuvel: made the user base folder " + user_.string() + "/ from the built defaults"),
            std::string::npos) << first.output;
  EXPECT_NE(first.output.find("zuvel: base folder " + user_.string() + "/ (the user's)\n"), std::string::npos)
      << first.output;
  // Later starts find it up to date and say only which folder they use.
  const Result again = engine();
  EXPECT_EQ(again.output, "zuvel: base folder " + user_.string() + "/ (the user's)\n");
  // Without --verbose nothing is said.
  fs::remove_all(user_);
  EXPECT_EQ(engine("").output, "");
  expect_as_shipped();
}

TEST_F(UserFolder, ANewerBuildRefreshesWhatTheUserLeftAsShippedAndKeepsTheRest) {
  ASSERT_EQ(engine().status, 0);
  // As if an older build had shipped another default brain and the user never touched it; the
  // default sprite the user painted over, and a project of their own.
  const std::string older = "var old\r\n";
  std::string list = read_file(user_ / core::kShippedList);
  const std::string brain = " brains/default_.brn\r\n";
  const size_t end = list.find(brain);
  ASSERT_NE(end, std::string::npos);
  const size_t start = list.rfind("\r\n", end) + 2;
  char entry[64];
  std::snprintf(entry, sizeof entry, "%zu %016" PRIx64, older.size(), core::content_hash(older));
  list.replace(start, end - start, entry);
  std::FILE* f = std::fopen((user_ / core::kShippedList).c_str(), "wb");
  std::fwrite(list.data(), 1, list.size(), f);
  std::fclose(f);
  for (const auto& [path, content] : {std::pair<std::string, std::string>{"brains/default_.brn", older},
                                      {"sprites/default_.pcx", "my sprite"},
                                      {"projects/mine/mine.prj", "my project"}}) {
    fs::create_directories((user_ / path).parent_path());
    f = std::fopen((user_ / path).c_str(), "wb");
    std::fwrite(content.data(), 1, content.size(), f);
    std::fclose(f);
  }

  const Result r = engine();
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(read_file(user_ / "brains/default_.brn"), read_file(fs::path(ZUVEL_TEST_BASE) / "brains/default_.brn"));
  EXPECT_EQ(read_file(user_ / "sprites/default_.pcx"), "my sprite");
  EXPECT_EQ(read_file(user_ / "projects/mine/mine.prj"), "my project");
  EXPECT_NE(r.output.find(": 1 file updated\n"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("zuvel: kept " + user_.string() + "/sprites/default_.pcx: you changed it"),
            std::string::npos) << r.output;
  EXPECT_EQ(r.output.find("mine.prj"), std::string::npos) << r.output;
}

TEST_F(UserFolder, EnginesStartingAtOnceMakeOneWholeFolder) {
  const std::string together = "(cd '" + dir_.string() + "' && status=0 && pids='' && for k in 1 2 3 4 5 6; do '"
                               ZUVEL_PROGRAM "' brain functions >/dev/null & pids=\"$pids $!\"; done; "
                               "for p in $pids; do wait $p || status=1; done; exit $status)";
  const Result r = testing_support::run_shell(together);
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(r.output, "");
  expect_as_shipped();
  // No half-made file of any of them is left behind.
  for (const auto& e : fs::recursive_directory_iterator(user_)) {
    const std::string name = e.path().filename().string();
    EXPECT_NE(name.rfind(".zuvel-save-", 0), 0u) << e.path();
  }
}

TEST_F(UserFolder, TheBaseOptionAndAFolderHoldingDataComeFirst) {
  const Result given = engine("--verbose --base '" ZUVEL_TEST_BASE "'");
  ASSERT_EQ(given.status, 0) << given.output;
  EXPECT_EQ(given.output, "zuvel: base folder " ZUVEL_TEST_BASE " (--base)\n");
  fs::create_directories(dir_ / "data");
  const Result here = engine();
  EXPECT_EQ(here.output, "zuvel: base folder " + dir_.string() + "/ (the current folder)\n");
  EXPECT_FALSE(fs::exists(user_));
}

TEST_F(UserFolder, AHomeWhereNothingCanBeMadeIsNamed) {
  std::fclose(std::fopen((dir_ / "file").c_str(), "wb"));
  const std::string home = (dir_ / "file").string();
  const Result r = testing_support::run_shell("(cd '" + dir_.string() + "' && env -u XDG_DATA_HOME HOME='" + home +
                                              "' '" ZUVEL_PROGRAM "' brain functions >/dev/null)");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.output.find("zuvel: no user base folder " + home + "/.local/share/zuvel/: cannot make"),
            std::string::npos) << r.output;
  EXPECT_NE(r.output.find("--base DIR"), std::string::npos) << r.output;
}

}  // namespace
