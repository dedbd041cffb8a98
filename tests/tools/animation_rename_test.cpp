// Animation rename: every frame moves with rename(2); the same name, also in another case,
// keeps the files; a clash in the middle stops there and says why.
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/shell/program.h"
#include "tests/tools/gui_fixture.h"
#include "tools/settings/animation_rename.h"

namespace fs = std::filesystem;

namespace {

// Runs tools::rename_animation on small frame files in a scratch folder, then checks the returned
// count, the reason text and what is left on disk. Each frame holds its own short text, so reading
// a name tells which source file ended up there. SetUp makes the folder, make and path address
// files in it, and TearDown removes it.
class AnimationRename : public gui_test::GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    dir_ = testing_support::scratch_folder("zuvel-rename-");
  }
  void TearDown() override {
    GuiTest::TearDown();
    fs::remove_all(dir_);
  }
  // The temporary stream closes at the end of the statement, so the text is written out before a
  // rename runs.
  void make(const std::string& name, const std::string& text) { std::ofstream(dir_ / name) << text; }
  // A file that cannot be opened reads as "", so a match with non-empty text also proves that the
  // file exists.
  std::string read(const std::string& name) {
    std::ifstream f(dir_ / name);
    return std::string(std::istreambuf_iterator<char>(f), {});
  }
  std::string path(const std::string& name) { return (dir_ / name).string(); }
  fs::path dir_;
};

TEST_F(AnimationRename, EveryFrameMovesToTheNewName) {
  make("walk.pcx", "1");
  make("walk.002", "2");
  make("walk.003", "3");
  make("walk.005", "5");  // after a gap: not part of the animation
  std::string why;
  // walk.pcx counts as frame 1; 002 and 003 follow, 004 is missing, so the result is 3.
  EXPECT_EQ(tools::rename_animation(path("walk.pcx"), "run", &why), 3);
  EXPECT_EQ(why, "");
  EXPECT_EQ(read("run.pcx"), "1");
  EXPECT_EQ(read("run.002"), "2");
  EXPECT_EQ(read("run.003"), "3");
  EXPECT_FALSE(fs::exists(dir_ / "walk.pcx"));
  EXPECT_FALSE(fs::exists(dir_ / "walk.003"));
  EXPECT_TRUE(fs::exists(dir_ / "walk.005"));
}

TEST_F(AnimationRename, TheSameNameInAnyCaseKeepsTheFiles) {
  make("walk.pcx", "1");
  make("walk.002", "2");
  for (const char* name : {"walk", "WALK", "Walk"}) {
    std::string why;
    EXPECT_EQ(tools::rename_animation(path("walk.pcx"), name, &why), 0) << name;
    EXPECT_NE(why, "") << name;
    EXPECT_EQ(read("walk.pcx"), "1") << name;
    EXPECT_EQ(read("walk.002"), "2") << name;
  }
}

TEST_F(AnimationRename, AFailedRenameStopsAndKeepsTheRest) {
  make("walk.pcx", "1");
  make("walk.002", "2");
  make("walk.003", "3");
  fs::create_directory(dir_ / "run.002");  // a folder in the way of the second frame
  make("run.002/keep", "k");
  std::string why;
  // Only walk.pcx moved before the clash, hence 1; that move is not undone, and walk.003 is left
  // untried.
  EXPECT_EQ(tools::rename_animation(path("walk.pcx"), "run", &why), 1);
  EXPECT_NE(why.find("could not be renamed"), std::string::npos) << why;
  EXPECT_EQ(read("run.pcx"), "1");
  EXPECT_EQ(read("walk.002"), "2");
  EXPECT_EQ(read("walk.003"), "3");
  EXPECT_EQ(read("run.002/keep"), "k");
}

TEST_F(AnimationRename, LinksAreMovedAndReplacedNeverFollowed) {
  const fs::path outside = testing_support::scratch_folder("zuvel-outside-");
  std::ofstream(outside / "victim") << "v";
  std::ofstream(outside / "frame") << "2";
  make("walk.pcx", "1");
  fs::create_symlink(outside / "frame", dir_ / "walk.002");  // a frame that is a link
  fs::create_symlink(outside / "victim", dir_ / "run.pcx");  // a link in the new name's place
  std::string why;
  EXPECT_EQ(tools::rename_animation(path("walk.pcx"), "run", &why), 2) << why;
  // read() follows links, so the text alone could not show that the link itself was replaced by
  // the frame.
  EXPECT_FALSE(fs::is_symlink(dir_ / "run.pcx"));
  EXPECT_EQ(read("run.pcx"), "1");
  EXPECT_TRUE(fs::is_symlink(dir_ / "run.002"));
  EXPECT_EQ(testing_support::read_file(outside / "victim"), "v");
  EXPECT_EQ(testing_support::read_file(outside / "frame"), "2");
  // TearDown removes only dir_, so this second folder is removed here.
  fs::remove_all(outside);
}

TEST_F(AnimationRename, AMissingAnimationRenamesNothing) {
  std::string why;
  EXPECT_EQ(tools::rename_animation(path("none.pcx"), "run", &why), 0);
  EXPECT_NE(why, "");
}

}  // namespace
