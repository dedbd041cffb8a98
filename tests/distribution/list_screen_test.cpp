// The list screen of the self-executable editor: its page drawn as a golden picture, the hit
// test of its columns and help line, and the list rules (toggle, default entry, files).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "distribution/list_screen.h"
#include "distribution/multi_list.h"
#include "overlay/overlay_present.h"
#include "tests/shell/program.h"
#include "tests/support/golden.h"
#include "tests/tools/gui_fixture.h"
#include "core/config.h"

namespace {

namespace fs = std::filesystem;

class ListScreen : public gui_test::GuiTest {};

// The page number counts from 0, so page 1 is the second page. With twenty entries to a page it
// shows entries 20 to 39: entry 21 is row 1, and the hovered row 3 is entry 23.
TEST_F(ListScreen, PageTwoWithTheHelpOfTheProjectColumn) {
  dist::MultiList list;
  dist::list_reset(list);
  dist::list_field_set(list, 21, dist::entry_field::project, ZUVEL_TEST_BASE "projects/demo/demo.prj");
  dist::list_field_set(list, 22, dist::entry_field::complete, ZUVEL_TEST_BASE "images/default_.pcx");
  dist::list_toggle(list, 21);
  dist::list_toggle(list, 23);
  dist::ListHit hover;
  hover.column = dist::ListColumn::project;
  hover.row = 3;
  dist::draw_list_screen(list, 1, hover, "My Game");
  // 640 * 480 pixels of two bytes are 614400 bytes, so the buffer is static to keep it off the
  // stack.
  static uint16_t pixels[640 * 480];
  platform::Surface s{pixels};
  overlay::canvas_to_surface(s);
  EXPECT_EQ(test_support::compare_golden("list_page", s, "tests/distribution/golden/"), "");
}

TEST_F(ListScreen, ColumnsAndHelpLines) {
  using dist::ListColumn;
  namespace l = dist::layout;
  // Five pixels into the row with index 2, the third one down, so each probe below that uses y
  // should report row 2.
  const int y = l::kFirstRow + 2 * l::kRowPitch + 5;
  EXPECT_EQ(dist::list_hit(l::kLoadingX1 + 1, y).column, ListColumn::loading);
  EXPECT_EQ(dist::list_hit(l::kLoadingX1 + 1, y).row, 2);
  EXPECT_EQ(dist::list_hit(l::kBoxX1 + 3, y).column, ListColumn::box);
  EXPECT_EQ(dist::list_hit(300, 30).column, ListColumn::menu);
  EXPECT_EQ(dist::list_hit(300, 5).column, ListColumn::none);
  // The entry number at the left of a row is not a target of its own.
  EXPECT_EQ(dist::list_hit(l::kNumberX, y).column, ListColumn::none);
  dist::ListHit project{ListColumn::project, 0};
  EXPECT_EQ(dist::list_help(0, project), "Select the project to compile as entry point");
  // Page 2, row 0 is entry 2 * 20 + 0 = 40, hence "040". Only entry 0 is described as the entry
  // point.
  EXPECT_EQ(dist::list_help(2, project), "Select the project to compile as sub-project 040");
  EXPECT_EQ(dist::list_help(0, {ListColumn::complete, 1}),
            "Select image to use as 'load complete' message (default_ = skip)");
  // The folder and extension are dropped and the rest is cut to eight characters.
  EXPECT_EQ(dist::shown_name("/x/images/longpicturename.pcx"), "longpict");
}

TEST_F(ListScreen, ListFilesKeepTheBaseFolderAsDotSlash) {
  const fs::path dir = testing_support::scratch_folder("zuvel-list-");
  // The base ends in a slash because file names are appended to it directly. The setting is global
  // and is put back at the end of the test.
  core::config().base = dir.string() + "/";
  dist::MultiList list;
  dist::list_load(list, (dir / "none.mlv").string());  // a missing file: the default list
  EXPECT_TRUE(dist::list_entry_on(list, 0));
  EXPECT_FALSE(dist::list_entry_on(list, 1));
  EXPECT_EQ(list.entries[1], dist::default_entry());
  // Loading left only entry 0 on. Turning 1 on and then 0 off makes 1 the last entry that is on.
  dist::list_toggle(list, 1);
  dist::list_toggle(list, 0);
  EXPECT_EQ(dist::list_last_on(list), 1);
  ASSERT_TRUE(dist::list_save(list, (dir / "a.mlv").string()));
  std::ifstream in(dir / "a.mlv", std::ios::binary);
  std::string first;
  std::getline(in, first);
  // getline removes only the LF, so the '\r' left over proves that lines end in CR LF. The final 0
  // is the state of entry 0, switched off above.
  EXPECT_EQ(first, "./images/wait_.pcx|./images/anykey_.pcx|./projects/myprj/default_.prj|0\r");
  // Read back with lone LF line ends and '\' separators too.
  std::ofstream(dir / "b.mlv", std::ios::binary) << ".\\images\\x.pcx|||1\n|||0\n";
  dist::list_load(list, (dir / "b.mlv").string());
  // Fields count from 1 in the order of the line. The leading ".\" has become the base folder.
  EXPECT_EQ(dist::list_field(list, 0, 1), dir.string() + "/images/x.pcx");
  EXPECT_TRUE(dist::list_entry_on(list, 0));
  // Entry 1 was on before this load, so the file's 0 must replace the old state.
  EXPECT_FALSE(dist::list_entry_on(list, 1));
  EXPECT_FALSE(dist::list_entry_on(list, 2));
  core::config().base = ZUVEL_TEST_BASE;
  fs::remove_all(dir);
}

}  // namespace
