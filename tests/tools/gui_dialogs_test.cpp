// The input dialog, menus and the in-place text field, driven by input scripts, with golden
// pictures of the screen they leave.
#include "tests/tools/gui_fixture.h"
#include "tests/tools/gui_golden.h"

namespace {

using gui_test::click_at;
using gui_test::GuiTest;
using gui_test::key_at;
namespace scan = tools::scan;

// Geometry of an input dialog of width W with a one-line prompt, as the screen shows it.
struct InputGeometry {
  int left, tx, close_x, close_y, field_y;
  explicit InputGeometry(int W) {
    const int f = (overlay::font_metrics().line_gap + overlay::font_metrics().height) / 2;
    const int base = (480 - 8 * f) / 2;
    left = (640 - W) / 2;
    tx = left + 16;
    close_x = ((left + W) & ~3) - 10;
    close_y = ((base - 2 * f - 16) & ~3) + 13;
    field_y = base + 6 * f;
  }
};

// The input dialog flushes the keyboard first (20 pumps), so its scripts start at pump 30.
TEST_F(GuiTest, InputTypesAndEdits) {
  struct Case {
    std::string initial, script, result;
  } cases[] = {
      {"", "30 text hello\n" + key_at(40, scan::kEnter), "hello"},
      {"abcdef",
       key_at(30, scan::kHome) + key_at(32, scan::kDelete) + key_at(34, scan::kEnd) +
           key_at(36, scan::kBackspace) + key_at(38, scan::kLeft) + key_at(40, scan::kLeft) +
           "42 char X\n" + key_at(44, scan::kRight) + "46 char Y\n" + key_at(48, scan::kF1) +
           key_at(50, scan::kUp) + key_at(52, scan::kEnter),
       "bcXdYe"},
      // Left at the start and Right, Delete at the end do nothing.
      {"ab", key_at(30, scan::kDelete) + key_at(32, scan::kRight) + key_at(34, scan::kHome) +
                 key_at(36, scan::kLeft) + key_at(38, scan::kBackspace) + "40 char 1\n" +
                 key_at(42, scan::kEnter),
       "1ab"},
      // Escape, a right click, a click on the close box and a used-up script all keep the text.
      {"x", "30 text yz\n" + key_at(40, scan::kEscape), "xyz"},
      {"x", "30 text yz\n" + click_at(40, 300, 300, "right"), "xyz"},
      {"x", "30 text yz\n" + click_at(40, InputGeometry(300).close_x, InputGeometry(300).close_y), "xyz"},
      {"x", "30 text yz\n", "xyz"},
      // Keys typed before the dialog are flushed.
      {"", "2 text early\n30 text late\n" + key_at(40, scan::kEnter), "late"},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(open(c.script));
    EXPECT_EQ(tools::input(300, c.initial, "Name of the new element:"), c.result) << c.script;
  }
}

TEST_F(GuiTest, InputClickMovesTheCursor) {
  const InputGeometry g(300);
  const int x = g.tx + overlay::text_width("abc");  // "abc" fits left of the pointer, "abcd" not
  ASSERT_TRUE(open(click_at(30, x, g.field_y) + "35 char Z\n" +
                   click_at(40, g.left + 300 - 20, g.field_y) + "45 char Q\n" +  // beyond the text
                   click_at(50, g.left + 5, g.field_y) + "55 char R\n" +  // left of the text area
                   key_at(60, scan::kEnter)));
  EXPECT_EQ(tools::input(300, "abcdef", "Rename:"), "abcZdefQR");
}

TEST_F(GuiTest, InputFieldFullLeavesTheTextUnchanged) {
  const int W = 200;
  const int full = W - overlay::text_width("Mm0wW") / 5 - 32;
  std::string at_limit;
  while (overlay::text_width(at_limit) < full) at_limit += 'M';
  const std::string below = at_limit.substr(0, at_limit.size() - 1);
  ASSERT_TRUE(open("30 text xy\n" + key_at(40, scan::kEnter)));
  EXPECT_EQ(tools::input(W, at_limit, "Name:"), at_limit);
  // Just below the limit one more character goes in, and then the field is full.
  ASSERT_TRUE(open("30 text xy\n" + key_at(40, scan::kEnter)));
  EXPECT_EQ(tools::input(W, below, "Name:"), below + "x");
  // Width and text beyond every limit.
  ASSERT_TRUE(open("30 text z\n" + key_at(40, scan::kEnter)));
  EXPECT_EQ(tools::input(100000, std::string(3000, 'i'), std::string(3000, 'p')).size(), 1020u);
  ASSERT_TRUE(open(key_at(30, scan::kEnter)));
  EXPECT_EQ(tools::input(-5, "", ""), "");
}

TEST_F(GuiTest, GoldenInputDialog) {
  ASSERT_TRUE(open("25 mouse 420 300\n30 text my_track\n" + key_at(40, scan::kLeft) +
                   key_at(42, scan::kLeft) + key_at(50, scan::kEnter)));
  EXPECT_EQ(tools::input(300, "", "Save the recorded track as a new track element. Name of the new element:"),
            "my_track");
  EXPECT_EQ(gui_test::compare_golden("input_dialog", platform::front_buffer()), "");
}

// ---- Menu -----------------------------------------------------------------------------------

int item_centre_y(int item) {
  int x1, y1, x2, y2;
  return tools::button_rect(item - 1, x1, y1, x2, y2) ? (y1 + y2) / 2 : -1;
}

TEST_F(GuiTest, MenuAnswersByClickFunctionKeyOrEscape) {
  const char* items = "New element|Open project...|Save project";
  ASSERT_TRUE(open(key_at(5, scan::kEscape)));
  EXPECT_EQ(tools::menu(items), 0);
  EXPECT_EQ(tools::button_count(), 3);
  const int y3 = item_centre_y(3);
  int x1, y1, x2, y2;
  ASSERT_TRUE(tools::button_rect(0, x1, y1, x2, y2));
  EXPECT_EQ(x1, 70);
  EXPECT_EQ(x2, 570);
  EXPECT_EQ(y2 - y1, overlay::font_metrics().height + 8);
  int next_x1, next_y1, next_x2, next_y2;
  ASSERT_TRUE(tools::button_rect(1, next_x1, next_y1, next_x2, next_y2));
  EXPECT_EQ(next_y1 - y1, overlay::font_metrics().height + 9);

  struct Case {
    std::string script;
    int answer;
  } cases[] = {
      {key_at(5, scan::kF1 + 1), 2},
      {click_at(5, 300, y3), 3},
      {click_at(5, 300, y3, "right") + key_at(10, scan::kF1 + 8) + key_at(12, scan::kEnter) +
           key_at(14, scan::kEscape), 0},  // right click, F9 beyond the items, Enter: nothing
      {click_at(5, 20, 20), 0},  // outside the items, then the script ends: as Escape
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(open(c.script));
    EXPECT_EQ(tools::menu(items), c.answer) << c.script;
  }
  ASSERT_TRUE(open(key_at(5, scan::kF1)));
  EXPECT_EQ(tools::menu(""), 0);  // an empty menu answers at once, the key stays unread
  EXPECT_EQ(tools::menu("Only"), 1);
  ASSERT_TRUE(open(key_at(5, scan::kF1 + 1)));
  EXPECT_EQ(tools::menu("a||b"), 2);  // an empty caption is an item too
}

TEST_F(GuiTest, MenuWithMoreItemsThanTheScreenHolds) {
  std::string items;
  for (int i = 1; i <= 60; ++i) items += (i > 1 ? "|Item " : "Item ") + std::to_string(i);
  const int capacity = tools::menu_capacity();
  ASSERT_GE(capacity, 10);
  ASSERT_TRUE(open(key_at(5, scan::kF10)));
  EXPECT_EQ(tools::menu(items), 10);
  EXPECT_EQ(tools::button_count(), capacity);
  int x1, y1, x2, y2;
  ASSERT_TRUE(tools::button_rect(capacity - 1, x1, y1, x2, y2));
  EXPECT_LE(y2 + 3, 479);
  EXPECT_GE(tools::title_bar().close_y1, 0);
  const int y_last = (y1 + y2) / 2;
  ASSERT_TRUE(open(click_at(5, 100, y_last)));
  EXPECT_EQ(tools::menu(items), capacity);
  ASSERT_TRUE(open(key_at(5, scan::kF1)));
  EXPECT_EQ(tools::menu(std::string(2000, 'W')), 1);  // a caption wider than its button
}

TEST_F(GuiTest, GoldenMenu) {
  ASSERT_TRUE(open("3 mouse 430 244\n" + key_at(8, scan::kF1 + 3)));
  EXPECT_EQ(tools::menu("New element|Open project...|Save project|Rename animation|Exit"), 4);
  EXPECT_EQ(gui_test::compare_golden("menu", platform::front_buffer()), "");
}

// ---- In-place text field --------------------------------------------------------------------

TEST_F(GuiTest, TextFieldEditsInPlace) {
  tools::clear_buttons();
  tools::add_button(10, 10, 90, 30, tools::kButtonStyle);
  const int slot = tools::add_button(100, 200, 300, 221, tools::kFieldStyle);
  auto key = [](int ch, int sc) { return tools::Key{ch, sc}; };
  std::string t = tools::text_field("abc", key('d', 32), slot);  // a new field: cursor at the end
  EXPECT_EQ(t, "abcd");
  t = tools::text_field(t, key(0, scan::kLeft), slot);
  t = tools::text_field(t, key('X', 45), slot);
  EXPECT_EQ(t, "abcXd");
  EXPECT_EQ(tools::field_cursor(), 4);
  t = tools::text_field(t, key(8, scan::kBackspace), slot);
  t = tools::text_field(t, key(0, scan::kDelete), slot);
  EXPECT_EQ(t, "abc");
  t = tools::text_field(t, key(0, scan::kHome), slot);
  t = tools::text_field(t, key('Z', 44), slot);
  EXPECT_EQ(t, "Zabc");
  // Keys that are never inserted, whatever character they carry.
  for (const tools::Key& k : {key(13, scan::kEnter), key(27, scan::kEscape), key(0, scan::kF1),
                              key(0, scan::kF10), key('8', scan::kUp), key('2', scan::kDown),
                              key('9', scan::kPageUp), key('3', scan::kPageDown), key(9, 15),
                              key(0, 0)})
    t = tools::text_field(t, k, slot);
  EXPECT_EQ(t, "Zabc");
  // The caret is a line on the inside's bottom row under the character after the cursor.
  EXPECT_EQ(overlay::read_pixel(108 + overlay::text_width("Z"), 219), tools::colour(tools::Colour::label));
  // A full field takes no more.
  std::string full;
  for (int i = 0; i < 100; ++i) full = tools::text_field(full, key('W', 17), slot);
  EXPECT_LE(108 + overlay::text_width(full), 299);
  EXPECT_LT(full.size(), 100u);
  EXPECT_EQ(tools::text_field(full, key('W', 17), slot), full);
  // Not a slot of the table: the text comes back unchanged.
  EXPECT_EQ(tools::text_field("abc", key('d', 32), 7), "abc");
  EXPECT_EQ(tools::text_field("abc", key('d', 32), -1), "abc");
}

TEST_F(GuiTest, TextFieldClickPlacesTheCursor) {
  const int slot = tools::add_button(100, 200, 300, 221, tools::kFieldStyle);
  ASSERT_TRUE(open("2 mouse " + std::to_string(108 + overlay::text_width("ab") + 1) + " 210\n3 button left down\n"
                   "4 button left up\n"));
  for (int i = 0; i < 3; ++i) tools::pump();
  const std::string t = tools::text_field("abcdef", tools::Key{'-', 12}, slot);
  EXPECT_EQ(t, "ab-cdef");
  tools::pump();
}

}  // namespace
