// The file browsers, driven by input scripts: the list browser's rows, folders, parent and
// empty listing; erasing a file with its companions.
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "tests/tools/gui_fixture.h"
#include "tests/tools/gui_golden.h"
#include "core/config.h"
#include "formats/file3ds.h"
#include "project/settings.h"
#include "tools/browsers/browser.h"

namespace {

namespace fs = std::filesystem;
using gui_test::click_at;
using gui_test::GuiTest;
using gui_test::key_at;

class BrowserTest : public GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    dir_ = (fs::temp_directory_path() /
            ("zuvel-browsers-" + std::to_string(getpid()) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name()))
               .string() + "/";
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override {
    GuiTest::TearDown();
    fs::remove_all(dir_);
  }
  void file(const std::string& name, const std::string& text = "x") {
    fs::create_directories(fs::path(dir_ + name).parent_path());
    std::ofstream(dir_ + name, std::ios::binary) << text;
  }
  std::string dir_;
};

// Row r of the list browser: the list starts two text lines below the window's top area.
struct ListGeometry {
  int line, x, y1;
  ListGeometry() {
    const overlay::FontMetrics& m = overlay::font_metrics();
    line = m.height + m.line_gap;
    const int avg = overlay::text_width("Mm0wW") / 5;
    x = (640 - 50 * avg) / 2 + 20 + 60;
    y1 = (480 - 20 * line - 2 * line - 50) / 2 + 34 + 2 * line;
  }
  int row(int r) const { return y1 + r * line + line / 2; }
};

TEST_F(BrowserTest, GoldenListBrowserPicksFilesAndEntersFolders) {
  file("Ship.BRN", "; a ship\r\n");
  file("car.brn", std::string(1234, 'x'));
  file("notes.txt");
  file("Kit/inner.brn");
  const ListGeometry g;
  // Rows: (dir) kit, car.brn, ship.brn. The first click picks ship.brn in lower case.
  ASSERT_TRUE(open(click_at(20, g.x, g.row(2))));
  EXPECT_EQ(tools::list_browser(dir_, "*.brn"), dir_ + "ship.brn");

  // Into the folder, Backspace back up, then car.brn; the picture before the last click.
  ASSERT_TRUE(open(click_at(20, g.x, g.row(0)) + key_at(40, tools::scan::kBackspace) +
                   "60 mouse 300 300\n"));
  {
    // Shown as a relative folder, so the picture does not hold the scratch folder's name.
    const fs::path was = fs::current_path();
    fs::current_path(dir_);
    EXPECT_EQ(tools::list_browser("./", "*.brn"), "");
    fs::current_path(was);
  }
  EXPECT_EQ(gui_test::compare_golden("list_browser", platform::front_buffer()), "");
  ASSERT_TRUE(open(click_at(20, g.x, g.row(0)) + click_at(40, g.x, g.row(0))));
  EXPECT_EQ(tools::list_browser(dir_, "*.brn"), dir_ + "kit/inner.brn");

  // The "(No files found)" row picks nothing; Escape cancels.
  ASSERT_TRUE(open(click_at(20, g.x, g.row(0)) + key_at(40, tools::scan::kEscape)));
  EXPECT_EQ(tools::list_browser(dir_, "*.xyz"), "");
  // Without input the browser ends at once.
  ASSERT_TRUE(open(""));
  EXPECT_EQ(tools::list_browser(dir_, "*.*"), "");
}

TEST_F(BrowserTest, ListBrowserLetterJumpAndPaging) {
  for (int i = 0; i < 30; ++i) file("a" + std::string(1, char('a' + i % 26)) + std::to_string(i) + ".txt");
  file("zebra.txt");
  const ListGeometry g;
  // 'z' jumps to the end of the list; the first row then shows the 12th of 31 entries, and
  // the last row is zebra.txt.
  ASSERT_TRUE(open("40 text z\n" + click_at(50, g.x, g.row(19))));
  EXPECT_EQ(tools::list_browser(dir_, "*.txt"), dir_ + "zebra.txt");
  // A click on the scroll bar below the thumb pages down (by 19, here to the end: the first
  // row shows entry 11, ah7.txt); above the thumb back to the top.
  const int bar_x = g.x - 60 + 50 * (overlay::text_width("Mm0wW") / 5) - 4;
  ASSERT_TRUE(open(click_at(40, bar_x, g.row(19)) + click_at(60, g.x, g.row(0))));
  EXPECT_EQ(tools::list_browser(dir_, "*.txt"), dir_ + "ah7.txt");
  ASSERT_TRUE(open(click_at(40, bar_x, g.row(19)) + click_at(60, bar_x, g.row(0)) +
                   click_at(80, g.x, g.row(0))));
  EXPECT_EQ(tools::list_browser(dir_, "*.txt"), dir_ + "aa0.txt");
}

TEST_F(BrowserTest, EraseTakesCompanionsOnlyOfTheSameName) {
  for (const char* n : {"ship.a3d", "SHIP.002", "ship.003", "ship.999", "ship.txt", "ships.002",
                        "race.prj", "race.col", "race.002"})
    file(n);
  EXPECT_TRUE(tools::erase_with_companions(dir_ + "ship.a3d"));
  for (const char* n : {"ship.a3d", "SHIP.002", "ship.003", "ship.999"}) EXPECT_FALSE(fs::exists(dir_ + n)) << n;
  for (const char* n : {"ship.txt", "ships.002"}) EXPECT_TRUE(fs::exists(dir_ + n)) << n;
  // A project takes its collision file and no numbered files.
  EXPECT_TRUE(tools::erase_with_companions(dir_ + "race.prj"));
  EXPECT_FALSE(fs::exists(dir_ + "race.col"));
  EXPECT_TRUE(fs::exists(dir_ + "race.002"));
  // A numbered name starts from its own number.
  file("anim.005");
  file("anim.004");
  file("anim.006");
  EXPECT_TRUE(tools::erase_with_companions(dir_ + "anim.005"));
  EXPECT_TRUE(fs::exists(dir_ + "anim.004"));
  EXPECT_FALSE(fs::exists(dir_ + "anim.006"));
  // No name, or a name that leaves the folder, erases nothing.
  EXPECT_FALSE(tools::erase_with_companions(dir_));
  EXPECT_FALSE(tools::erase_with_companions(dir_ + ".."));
}

}  // namespace

namespace {

using gui_test::click_at;
using gui_test::key_at;

// Previews write data/crashed.txt while they draw: into a data folder of the test's own, never
// the shared base folder other tests copy at the same time.
class ThumbnailTest : public BrowserTest {
 protected:
  void SetUp() override {
    BrowserTest::SetUp();
    data_ = testing_support::scratch_folder("zuvel-thumbs-").string() + "/data/";
    fs::copy(std::string(ZUVEL_TEST_BASE) + "data", data_, fs::copy_options::recursive);
    core::config().data = data_;
  }
  void TearDown() override {
    core::config().data = std::string(ZUVEL_TEST_BASE) + "data/";
    BrowserTest::TearDown();
  }
  std::string data_;
};

TEST_F(ThumbnailTest, GoldenThumbnailPagePicksAndErases) {
  const std::string base = ZUVEL_TEST_BASE;
  fs::copy_file(base + "images/default_.pcx", dir_ + "alpha.pcx");
  fs::copy_file(base + "images/wait_.pcx", dir_ + "beta.pcx");
  fs::copy_file(base + "images/end_.pcx", dir_ + "gamma.pcx");
  file("beta.002");
  file("beta.003");
  file("notes.txt");
  // A click at (120, 140) is the first cell.
  ASSERT_TRUE(open(click_at(40, 120, 140)));
  EXPECT_EQ(tools::thumbnail_browser(dir_, tools::browse::kImage, "Select image"), dir_ + "alpha.pcx");

  // A right click on the second cell, then Enter: NO!, the file stays. The page is the golden
  // picture (shown from a relative folder).
  {
    const fs::path was = fs::current_path();
    fs::current_path(dir_);
    ASSERT_TRUE(open(click_at(40, 300, 140, "right") + key_at(70, tools::scan::kEnter) +
                     "100 mouse 600 300\n"));
    EXPECT_EQ(tools::thumbnail_browser("./", tools::browse::kImage, "Select image"), "");
    fs::current_path(was);
  }
  EXPECT_EQ(gui_test::compare_golden("thumbnail_browser", platform::front_buffer()), "");
  EXPECT_TRUE(fs::exists(dir_ + "beta.pcx"));
  EXPECT_FALSE(fs::exists(data_ + "crashed.txt"));

  // Then Delete: YES, beta and its frames are gone and gamma moves into the second cell.
  ASSERT_TRUE(open(click_at(40, 300, 140, "right") + key_at(70, tools::scan::kDelete) +
                   click_at(100, 300, 140)));
  EXPECT_EQ(tools::thumbnail_browser(dir_, tools::browse::kImage, "Select image"), dir_ + "gamma.pcx");
  for (const char* n : {"beta.pcx", "beta.002", "beta.003"}) EXPECT_FALSE(fs::exists(dir_ + n)) << n;
  EXPECT_TRUE(fs::exists(dir_ + "notes.txt"));
}

TEST_F(ThumbnailTest, BitmapsListPpmFilesToo) {
  file("a.bmp", "not a picture");
  file("b.ppm", "P6\n2 1\n255\n\xff\x00\x00\x00\x00\xff");
  file("c.pcx");
  // Cells: a.bmp (unreadable: caption only), b.ppm (2x1).
  ASSERT_TRUE(open(click_at(40, 300, 140)));
  EXPECT_EQ(tools::thumbnail_browser(dir_, tools::browse::kBitmap, "Select picture"), dir_ + "b.ppm");
}

TEST_F(ThumbnailTest, GoldenWireframesAndTexts) {
  const std::string base = ZUVEL_TEST_BASE;
  fs::copy_file(base + "3dsfiles/default_.3ds", dir_ + "ball.3ds");
  file("empty.3ds", "");  // unreadable: only its caption
  {
    // 750 faces: "Rendering skipped".
    formats::TriangleList many(750);
    for (size_t i = 0; i < many.size(); ++i)
      many[i].v[1] = {1.0f + float(i), 0, 0}, many[i].v[2] = {0, 0, 1.0f};
    const std::vector<uint8_t> bytes = formats::encode_3ds(many);
    std::ofstream(dir_ + "many.3ds", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  }
  const fs::path was = fs::current_path();
  fs::current_path(dir_);
  ASSERT_TRUE(open("40 mouse 600 300\n"));
  EXPECT_EQ(tools::thumbnail_browser("./", tools::browse::k3ds, "Select model"), "");
  EXPECT_EQ(gui_test::compare_golden("thumbnail_models", platform::front_buffer()), "");
  for (const fs::directory_entry& d : fs::directory_iterator(base + "3dshapes/demo"))
    if (d.path().extension() == ".a3d") fs::copy_file(d.path(), d.path().filename());
  ASSERT_TRUE(open("40 mouse 600 300\n"));
  EXPECT_EQ(tools::thumbnail_browser("./", 1, "Select shape"), "");
  EXPECT_EQ(gui_test::compare_golden("thumbnail_shapes", platform::front_buffer()), "");
  fs::copy_file(base + "brains/default_.brn", "turn.brn");
  file("plain.brn", "var x\r\n");
  ASSERT_TRUE(open("40 mouse 600 300\n"));
  EXPECT_EQ(tools::thumbnail_browser("./", tools::browse::kBrain, "Select brain"), "");
  fs::current_path(was);
  EXPECT_EQ(gui_test::compare_golden("thumbnail_brains", platform::front_buffer()), "");
}

}  // namespace

namespace {

class KitTest : public BrowserTest {
 protected:
  void SetUp() override {
    BrowserTest::SetUp();
    core::config().base = dir_;
    file("projects/racing/descrptn.txt", "Racing games\r\nmore\r\n");
    file("projects/racing/oval.prj", ";Oval track with three cars\r\n3\r\n");
    file("projects/racing/oval.col", "x");
    file("projects/racing/city.prj", ";City race at night\r\n1\r\n");
    file("projects/space/rocks.prj", ";Asteroids\r\n1\r\n");
    project::tool_settings().project_kit = 99;  // out of range: clamped
    project::tool_settings().project_page = -4;
  }
  void TearDown() override {
    core::config().base = ZUVEL_TEST_BASE;
    BrowserTest::TearDown();
  }
  static int line_y(int r) { return 30 + r * 14 + 7; }
};

TEST_F(KitTest, GoldenKitPageLinesKitsAndErase) {
  // The kit is clamped to the last one (space); Down wraps to racing, whose lines are sorted by
  // their descriptions: the city race first.
  ASSERT_TRUE(open(key_at(40, tools::scan::kDown) + "60 mouse 600 300\n"));
  EXPECT_EQ(tools::kit_browser(tools::KitKind::projects), "");
  EXPECT_EQ(gui_test::compare_golden("kit_browser", platform::front_buffer()), "");
  EXPECT_EQ(project::tool_settings().project_kit, 0);
  EXPECT_EQ(project::tool_settings().project_page, 0);
  ASSERT_TRUE(open(click_at(40, 100, line_y(1))));
  EXPECT_EQ(tools::kit_browser(tools::KitKind::projects), dir_ + "projects/racing/oval.prj");
  // Up goes back to space, wrapping.
  ASSERT_TRUE(open(key_at(40, tools::scan::kUp) + click_at(60, 100, line_y(0))));
  EXPECT_EQ(tools::kit_browser(tools::KitKind::projects), dir_ + "projects/space/rocks.prj");
  EXPECT_EQ(project::tool_settings().project_kit, 1);
  // A right click and YES erase the project with its collision file.
  ASSERT_TRUE(open(key_at(40, tools::scan::kDown) + click_at(60, 100, line_y(1), "right") +
                   key_at(90, tools::scan::kDelete) + key_at(120, tools::scan::kEscape)));
  EXPECT_EQ(tools::kit_browser(tools::KitKind::projects), "");
  EXPECT_FALSE(fs::exists(dir_ + "projects/racing/oval.prj"));
  EXPECT_FALSE(fs::exists(dir_ + "projects/racing/oval.col"));
  EXPECT_TRUE(fs::exists(dir_ + "projects/racing/city.prj"));
  // No kits at all: an empty page that Escape leaves.
  ASSERT_TRUE(open(key_at(40, tools::scan::kDown) + key_at(60, tools::scan::kEscape)));
  EXPECT_EQ(tools::kit_browser(tools::KitKind::elements), "");
}

TEST_F(BrowserTest, EraseRemovesLinksAndNeverWhatTheyLeadTo) {
  const std::string outside = testing_support::scratch_folder("zuvel-outside-").string() + "/";
  std::ofstream(outside + "kept.a3d") << "x";
  fs::create_directories(outside + "frames");
  std::ofstream(outside + "frames/kept.002") << "x";
  fs::create_symlink(outside + "kept.a3d", dir_ + "ship.a3d");
  fs::create_directory_symlink(outside + "frames", dir_ + "ship.002");
  EXPECT_TRUE(tools::erase_with_companions(dir_ + "ship.a3d"));
  EXPECT_FALSE(fs::exists(fs::symlink_status(dir_ + "ship.a3d")));
  EXPECT_FALSE(fs::exists(fs::symlink_status(dir_ + "ship.002")));
  EXPECT_TRUE(fs::exists(outside + "kept.a3d"));
  EXPECT_TRUE(fs::exists(outside + "frames/kept.002"));
  fs::remove_all(outside);
}

}  // namespace
