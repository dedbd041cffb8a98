// The user's base folder: made from a build's defaults, refreshed from a newer build without
// touching what the user changed, made or removed.
#include "core/user_base.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "core/config.h"
#include "tests/support/scratch.h"

namespace fs = std::filesystem;

namespace {

using Files = std::map<std::string, std::string>;  // path -> content

class UserBase : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = testing_support::scratch_folder("zuvel-userbase-");
    user_ = (dir_ / "home/zuvel/").string();
    core::config().base = user_;
  }
  void TearDown() override { core::config().base.clear(); }

  // A build's base folder "build<n>" holding files, the folder "cameras/" and its list.
  std::string build(int n, const Files& files) {
    const fs::path b = dir_ / ("build" + std::to_string(n));
    std::vector<std::string> paths = {"cameras/", "data/", "sprites/"};
    fs::create_directories(b / "cameras");
    for (const auto& [path, content] : files) {
      write(b / path, content);
      paths.push_back(path);
    }
    std::string error;
    EXPECT_TRUE(core::write_shipped_list(b.string(), paths, error)) << error;
    return b.string() + "/";
  }
  std::vector<std::string> refresh(const std::string& shipped) {
    std::vector<std::string> notes;
    std::string error;
    EXPECT_TRUE(core::refresh_user_base(shipped, user_, notes, error)) << error;
    return notes;
  }
  static void write(const fs::path& p, const std::string& content) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << content;
  }
  std::string read(const std::string& rel) const {
    std::ifstream f(user_ + rel, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
  }
  bool has(const std::string& rel) const { return fs::exists(user_ + rel); }

  fs::path dir_;
  std::string user_;
};

const Files kFirst = {{"data/sinus.bin", "table 1"},
                      {"sprites/default_.pcx", "sprite 1"},
                      {"sprites/flag.pcx", "flag 1"},
                      {"projects/demo/demo.prj", "demo 1"}};

TEST_F(UserBase, FirstUseMakesTheFolderFromTheBuiltDefaults) {
  const std::string shipped = build(1, kFirst);
  const std::vector<std::string> notes = refresh(shipped);
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_EQ(notes[0], "made the user base folder " + user_ + " from the built defaults " + shipped);
  for (const auto& [path, content] : kFirst) EXPECT_EQ(read(path), content) << path;
  EXPECT_TRUE(fs::is_directory(user_ + "cameras"));  // an empty shipped folder too
  EXPECT_EQ(read(core::kShippedList), [&] {
    std::ifstream f(shipped + core::kShippedList, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
  }());
  // Up to date: nothing more is done or said.
  EXPECT_TRUE(refresh(shipped).empty());
}

TEST_F(UserBase, ANewerBuildReplacesOnlyTheFilesTheUserLeftAsShipped) {
  refresh(build(1, kFirst));
  write(user_ + "sprites/flag.pcx", "my flag");              // changed
  write(user_ + "sprites/mine.pcx", "my sprite");            // made, the build ships no such file
  write(user_ + "projects/demo/extra.prj", "my project");    // made, the next build ships one
  Files second = kFirst;
  second["data/sinus.bin"] = "table 2";
  second["sprites/default_.pcx"] = "sprite 2";
  second["sprites/flag.pcx"] = "flag 2";
  second["projects/demo/extra.prj"] = "extra 2";
  second["data/atan.bin"] = "atan 2";                        // new in this build
  const std::vector<std::string> notes = refresh(build(2, second));

  EXPECT_EQ(read("data/sinus.bin"), "table 2");
  EXPECT_EQ(read("sprites/default_.pcx"), "sprite 2");
  EXPECT_EQ(read("data/atan.bin"), "atan 2");
  EXPECT_EQ(read("projects/demo/demo.prj"), "demo 1");  // the same in both builds
  EXPECT_EQ(read("sprites/flag.pcx"), "my flag");
  EXPECT_EQ(read("sprites/mine.pcx"), "my sprite");
  EXPECT_EQ(read("projects/demo/extra.prj"), "my project");
  ASSERT_EQ(notes.size(), 3u);
  EXPECT_NE(notes[0].find(": 3 files updated"), std::string::npos) << notes[0];
  EXPECT_EQ(notes[1], "kept " + user_ + "projects/demo/extra.prj: your own file (this build ships one of that name)");
  EXPECT_EQ(notes[2], "kept " + user_ + "sprites/flag.pcx: you changed it (this build ships another)");
  // Said once: the next start finds the folder up to date.
  EXPECT_TRUE(refresh(build(2, second)).empty());

  // A file the user changed stays theirs in later builds; one they put back as it was shipped
  // is the build's again.
  write(user_ + "projects/demo/extra.prj", "extra 2");
  second["sprites/flag.pcx"] = "flag 3";
  second["projects/demo/extra.prj"] = "extra 3";
  refresh(build(3, second));
  EXPECT_EQ(read("sprites/flag.pcx"), "my flag");
  EXPECT_EQ(read("projects/demo/extra.prj"), "extra 3");
}

TEST_F(UserBase, AShippedFileTheUserRemovedStaysRemovedButTheEnginesOwnComeBack) {
  const std::string first = build(1, kFirst);
  refresh(first);
  fs::remove(user_ + "sprites/flag.pcx");
  fs::remove(user_ + "data/sinus.bin");
  fs::remove(user_ + "cameras");
  refresh(first);
  EXPECT_EQ(read("data/sinus.bin"), "table 1");
  EXPECT_FALSE(has("sprites/flag.pcx"));
  EXPECT_FALSE(has("cameras"));

  Files second = kFirst;
  second["sprites/flag.pcx"] = "flag 2";
  const std::vector<std::string> notes = refresh(build(2, second));
  EXPECT_FALSE(has("sprites/flag.pcx"));
  EXPECT_FALSE(has("cameras"));
  ASSERT_EQ(notes.size(), 2u);
  EXPECT_EQ(notes[1], user_ + "sprites/flag.pcx: you removed it; it stays removed");
}

TEST_F(UserBase, AFolderThatWasNeverRefreshedKeepsWhatIsThere) {
  // A folder made by hand before: its differing files are the user's, its missing ones come;
  // a file where a shipped folder would be stays, and so does what is beside it.
  write(user_ + "sprites/flag.pcx", "my flag");
  write(user_ + "projects", "my notes");
  const std::vector<std::string> notes = refresh(build(1, kFirst));
  EXPECT_EQ(read("sprites/flag.pcx"), "my flag");
  EXPECT_EQ(read("sprites/default_.pcx"), "sprite 1");
  EXPECT_EQ(read("projects"), "my notes");
  ASSERT_EQ(notes.size(), 3u);
  EXPECT_EQ(notes[1], "kept " + user_ + "projects: your own file (this build ships a folder there)");
  EXPECT_EQ(notes[2], "kept " + user_ + "sprites/flag.pcx: your own file (this build ships one of that name)");
}

TEST_F(UserBase, FailuresAreNamed) {
  std::vector<std::string> notes;
  std::string error;
  fs::create_directories(dir_ / "nolist/data");
  EXPECT_FALSE(core::refresh_user_base((dir_ / "nolist/").string(), user_, notes, error));
  EXPECT_NE(error.find("have no data/shipped.lst"), std::string::npos) << error;
  EXPECT_FALSE(has("data"));

  write(dir_ / "file", "x");  // the user folder cannot be made below a file
  error.clear();
  EXPECT_FALSE(core::refresh_user_base(build(1, kFirst), (dir_ / "file/zuvel/").string(), notes, error));
  EXPECT_NE(error.find("cannot make the user base folder"), std::string::npos) << error;
}

TEST(UserBaseFolder, FollowsXdgDataHomeElseHome) {
  const std::string xdg = std::getenv("XDG_DATA_HOME");
  const char* home = std::getenv("HOME");
  const std::string saved_home = home ? home : "";
  struct Case {
    const char* xdg;
    const char* home;
    const char* expected;
  };
  const Case cases[] = {
      {"/data/home", "/home/u", "/data/home/zuvel/"},
      {"/data/home/", "/home/u", "/data/home/zuvel/"},
      {"relative/data", "/home/u", "/home/u/.local/share/zuvel/"},
      {nullptr, "/home/u/", "/home/u/.local/share/zuvel/"},
  };
  for (const Case& c : cases) {
    if (c.xdg) setenv("XDG_DATA_HOME", c.xdg, 1);
    else unsetenv("XDG_DATA_HOME");
    setenv("HOME", c.home, 1);
    EXPECT_EQ(core::user_base_folder(), c.expected) << (c.xdg ? c.xdg : "(unset)");
  }
  setenv("XDG_DATA_HOME", xdg.c_str(), 1);
  if (home) setenv("HOME", saved_home.c_str(), 1);
  else unsetenv("HOME");
}

}  // namespace
