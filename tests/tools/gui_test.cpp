// The toolkit's button table, windows, message wrapping, notices and the modal message box,
// and the hooks through which the engine's own messages reach it.
#include <sys/wait.h>

#include <climits>
#include <cstdio>

#include "brain/compiler.h"
#include "project/project_file.h"
#include "shell/play_steps.h"
#include "tests/tools/gui_fixture.h"
#include "tests/tools/gui_golden.h"
#include "platform/messages.h"

namespace {

using gui_test::click_at;
using gui_test::GuiTest;
using gui_test::key_at;

std::string repeat(const std::string& word, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += (i ? " " : "") + word;
  return s;
}

// ---- Wrapping -------------------------------------------------------------------------------

TEST_F(GuiTest, WrappingBreaksBefore560PixelsAndAfterEveryBar) {
  // Ten M's are 90 pixels and a blank 3: six such words make 555 pixels, a seventh 648.
  const std::string W = "MMMMMMMMMM";
  ASSERT_EQ(overlay::text_width(W), 90);
  ASSERT_EQ(overlay::text_width(" "), 3);
  struct Case {
    std::string text, wrapped;
  } cases[] = {
      {"a  b   c ", "a b c"},
      {"one|two three", "one|two three"},
      {repeat(W, 7), repeat(W, 6) + "|" + W},
      {repeat(W, 13), repeat(W, 6) + "|" + repeat(W, 6) + "|" + W},
      // After a word holding '|' the count starts from the piece behind the bar.
      {repeat(W, 5) + " MM|" + W + " " + repeat(W, 6),
       repeat(W, 5) + " MM|" + repeat(W, 6) + "|" + W},
      // A word wider than a line keeps a line of its own.
      {"x " + std::string(70, 'M') + " y", "x|" + std::string(70, 'M') + "|y"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(tools::wrap_message(c.text), c.wrapped) << c.text;

  // Many short words of different widths: no line above 560, no word lost.
  std::string text;
  for (int i = 0; i < 120; ++i) text += std::string(size_t(1 + i % 9), char('a' + i % 26)) + " ";
  const std::string wrapped = tools::wrap_message(text);
  std::string rejoined;
  for (std::string_view l : tools::split_lines(wrapped)) {
    EXPECT_LE(overlay::text_width(l), tools::kWrapWidth);
    rejoined += std::string(rejoined.empty() ? "" : " ") + std::string(l);
  }
  EXPECT_EQ(rejoined + " ", text);
  EXPECT_GT(tools::split_lines(wrapped).size(), 3u);
}

// ---- Button table, windows ------------------------------------------------------------------

TEST_F(GuiTest, ButtonTableHoldsFiftySlotsInOrder) {
  for (int i = 0; i < tools::kButtonSlots; ++i)
    EXPECT_EQ(tools::add_button(10 * i, 20, 10 * i + 8, 30, tools::kButtonStyle), i);
  EXPECT_EQ(tools::add_button(0, 100, 50, 120, tools::kButtonStyle), -1);  // full: drawn only
  EXPECT_EQ(tools::button_count(), tools::kButtonSlots);
  tools::button_label(" OK ", -1);
  tools::button_label(" OK ", tools::kButtonSlots);
  tools::clear_buttons();
  EXPECT_EQ(tools::button_count(), 0);
  EXPECT_EQ(tools::button_slot(0).x1, -1);

  // The field style is bit 15 of x1; rectangles are kept on the screen.
  EXPECT_EQ(tools::add_button(100, 40, 200, 60, tools::kFieldStyle), 0);
  EXPECT_EQ(tools::add_button(-50, -9, 9000, 700, tools::kButtonStyle), 1);
  EXPECT_EQ(uint16_t(tools::button_slot(0).x1), 0x8000 | 100);
  EXPECT_TRUE(tools::button_is_field(0));
  EXPECT_FALSE(tools::button_is_field(1));
  int x1, y1, x2, y2;
  ASSERT_TRUE(tools::button_rect(1, x1, y1, x2, y2));
  EXPECT_EQ(x1, 0);
  EXPECT_EQ(y1, 0);
  EXPECT_EQ(x2, 639);
  EXPECT_EQ(y2, 479);
  EXPECT_FALSE(tools::button_rect(2, x1, y1, x2, y2));
}

TEST_F(GuiTest, HoveredButtonCloseBoxAndDisplayOff) {
  // Window corners (40, 40) and (596, 300): close box 579..593 x 46..60, minimise box 18
  // pixels to its left.
  std::string script = "2 mouse 150 150\n4 mouse 590 50\n6 mouse 570 50\n8 mouse 5 5\n";
  ASSERT_TRUE(open(script));
  tools::draw_window(41, 40, 599, 300, true);
  EXPECT_EQ(tools::title_bar().close_x1, 579);
  EXPECT_EQ(tools::title_bar().close_x2, 593);
  EXPECT_EQ(tools::title_bar().close_y1, 46);
  EXPECT_EQ(tools::title_bar().close_y2, 60);
  EXPECT_EQ(tools::title_bar().minimise_x1, 561);
  EXPECT_EQ(tools::title_bar().minimise_x2, 575);
  tools::add_button(100, 100, 200, 200, tools::kButtonStyle);
  tools::add_button(140, 140, 300, 300, tools::kButtonStyle);  // overlapping: slot 0 wins
  int seen[5];
  for (int& s : seen) {
    tools::pump();
    tools::pump();
    s = tools::hovered_button();
  }
  EXPECT_EQ(seen[0], 0);
  EXPECT_EQ(seen[1], tools::kCloseBox);
  EXPECT_EQ(seen[2], -1);  // the minimise box, not clicked
  EXPECT_EQ(seen[3], -1);
  // A window without a close box has no live close box.
  tools::draw_window(40, 40, 599, 300, false);
  platform::set_mouse(590, 50);
  tools::pump();
  EXPECT_EQ(tools::hovered_button(), -1);
  // Display off: no button.
  platform::set_mouse(150, 150);
  tools::pump();
  EXPECT_EQ(tools::hovered_button(), 0);
  platform::set_display_active(false);
  EXPECT_EQ(tools::hovered_button(), -1);
  platform::set_display_active(true);
}

TEST_F(GuiTest, MinimiseClickHeadlessAnswersNoButton) {
  ASSERT_TRUE(open("2 mouse 570 50\n3 button left down\n6 button left up\n"));
  tools::draw_window(40, 40, 599, 300, true);
  tools::pump();
  tools::pump();
  tools::pump();
  EXPECT_EQ(tools::hovered_button(), -1);  // waits for the release; no window to hide
  EXPECT_EQ(input::state().mouse_buttons, 0u);
}

TEST_F(GuiTest, WindowCornersRoundDownAndTitleBarComesFromTheSheet) {
  tools::draw_window(42, 41, 301, 203, true);
  // Border tiles from (40, 40); the last tiles start at (300, 200).
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) {
      EXPECT_EQ(overlay::read_pixel(40 + c, 40 + r), overlay::panels_pixel(c, r));
      EXPECT_EQ(overlay::read_pixel(300 + c, 200 + r), overlay::panels_pixel(32 + c, r));
    }
  EXPECT_EQ(overlay::read_pixel(39, 40), 0);
  EXPECT_EQ(overlay::read_pixel(304, 204), 0);
  EXPECT_EQ(overlay::read_pixel(200, 100), tools::colour(tools::Colour::window));
  // Title bar fill right of the image, rows 44..65; the icon's close box at 283..297.
  EXPECT_EQ(overlay::read_pixel(250, 44), tools::colour(tools::Colour::title_fill));
  EXPECT_EQ(overlay::read_pixel(250, 65), tools::colour(tools::Colour::title_fill));
  EXPECT_EQ(overlay::read_pixel(250, 66), tools::colour(tools::Colour::window));
  EXPECT_EQ(overlay::read_pixel(283 + 7, 46 + 5), overlay::panels_pixel(18 + 7, 26 + 5));
  // Degenerate and far-off rectangles draw without harm.
  tools::draw_window(600, 470, -5000, 100000, true);
  tools::draw_panel(5, 5, 5, 5);
  tools::draw_button_frame(INT_MIN, INT_MIN, INT_MAX, INT_MAX, tools::kFieldStyle);
}

// What one screen leaves behind (buttons, a window's close box, a notice's hidden pointer, a
// field's cursor, a held button, the kept picture) is gone after reset.
TEST_F(GuiTest, ResetLeavesNothingForTheNextScreen) {
  ASSERT_TRUE(open("2 mouse 590 50\n3 button left down\n"));
  tools::pump();
  tools::pump();
  tools::pump();
  tools::draw_window(41, 40, 599, 300, true);
  tools::add_button(10, 10, 90, 30, tools::kButtonStyle);
  const int slot = tools::add_button(100, 200, 300, 221, tools::kFieldStyle);
  tools::text_field("abc", tools::Key{0, tools::scan::kHome}, slot);
  platform::back_buffer().row(7)[5] = 0x1234;
  tools::present_picture();
  ASSERT_EQ(tools::picture_pixel(5, 7), 0x1234);
  tools::show_notice("Loading data, please wait...");
  ASSERT_EQ(tools::hovered_button(), tools::kCloseBox);
  ASSERT_TRUE(tools::pointer_hidden());

  tools::reset();
  EXPECT_EQ(tools::button_count(), 0);
  EXPECT_FALSE(tools::title_bar().window);
  EXPECT_EQ(tools::hovered_button(), -1);
  EXPECT_FALSE(tools::pointer_hidden());
  EXPECT_EQ(tools::picture_pixel(5, 7), 0);
  EXPECT_EQ(tools::read_pass().pressed, 0u);  // the held button is no press
  tools::add_button(10, 10, 90, 30, tools::kButtonStyle);
  ASSERT_EQ(tools::add_button(100, 200, 300, 221, tools::kFieldStyle), slot);
  EXPECT_EQ(tools::text_field("abc", tools::Key{'d', 32}, slot), "abcd");  // the cursor at the end
}

// ---- Notices --------------------------------------------------------------------------------

TEST_F(GuiTest, NoticePanelsAndRemoval) {
  const char* text = "Loading data, please wait...";
  const int tw = overlay::text_width(text);
  EXPECT_EQ(tools::message_box(text, "", ""), 0);
  EXPECT_TRUE(tools::pointer_hidden());
  // One line: a panel one and a half times the text wide and 150 high, centred.
  int x1 = 640, x2 = 0, y1 = 480, y2 = 0;
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x)
      if (overlay::read_pixel(x, y)) x1 = std::min(x1, x), x2 = std::max(x2, x), y1 = std::min(y1, y), y2 = std::max(y2, y);
  EXPECT_NEAR(x2 - x1, tw * 3 / 2, 8);
  EXPECT_NEAR(y2 - y1, 150, 4);
  EXPECT_NEAR((x1 + x2) / 2, 320, 4);
  EXPECT_NE(front(320, 240), 0);  // on the screen, without the pointer
  EXPECT_EQ(gui_test::compare_golden("notice", platform::front_buffer()), "");
  EXPECT_EQ(tools::message_box("", "", ""), 0);
  EXPECT_FALSE(tools::pointer_hidden());
  EXPECT_TRUE(canvas_blank());
  EXPECT_EQ(front(320, 240), 0);

  // Lines: as wide as the widest line + 32.
  tools::show_notice("Saving|the project and the settings, please wait");
  const int wide = overlay::text_width("the project and the settings, please wait");
  int left = 640, right = 0;
  for (int x = 0; x < 640; ++x)
    if (overlay::read_pixel(x, 240)) left = std::min(left, x), right = std::max(right, x);
  EXPECT_NEAR(right - left, wide + 32, 8);
  tools::remove_notice();
  // A text wider than the screen stays on it.
  tools::show_notice(repeat("overlong", 200));
  tools::show_notice(repeat("a|", 300));
  tools::remove_notice();
}

TEST_F(GuiTest, InstalledHooksShowNoticesOfTheRunLoopAndTheLoader) {
  tools::install_gui();
  shell::play_steps::show_notice("Compiling brains, please wait...");
  EXPECT_TRUE(tools::pointer_hidden());
  EXPECT_NE(front(320, 240), 0);
  shell::play_steps::remove_notice();
  EXPECT_EQ(front(320, 240), 0);
  EXPECT_FALSE(tools::pointer_hidden());
  platform::set_message_handler(nullptr);
  brain::set_error_reporter(nullptr);
  project::set_notice(nullptr);
}

// ---- Message box ----------------------------------------------------------------------------

TEST_F(GuiTest, MessageBoxGeometry) {
  const int L = overlay::font_metrics().line_gap + overlay::font_metrics().height, m = L + 6;
  struct Case {
    const char* text;
    const char* l1;
    const char* l2;
  } cases[] = {
      {"Save the changes?", " YES ", " NO "},
      {"A|three|line message", " OK ", ""},
      {"Short", " CONTINUE WITH THE NEXT ", " ABORT EVERYTHING NOW "},
  };
  for (const Case& c : cases) {
    overlay::canvas_clear();
    const tools::MessageLayout lay = tools::draw_message_box(c.text, c.l1, c.l2);
    int widest = 0, n = 0;
    for (std::string_view l : tools::split_lines(c.text)) widest = std::max(widest, overlay::text_width(l)), ++n;
    const int b1 = overlay::text_width(c.l1) & ~3, b2 = overlay::text_width(c.l2) & ~3;
    int w = (widest & ~3) + 4;
    do w += 4; while (w <= b1 + 4 + b2 + 68);
    const int W = w + 32, left = ((640 - W) / 4) * 2, top = ((480 - m * (n + 4)) / 4) * 2;
    EXPECT_EQ(lay.lines, n) << c.text;
    EXPECT_EQ(lay.width, W) << c.text;
    EXPECT_EQ(lay.left, left) << c.text;
    EXPECT_EQ(lay.top, top) << c.text;
    int x1, y1, x2, y2;
    ASSERT_TRUE(tools::button_rect(lay.button1, x1, y1, x2, y2));
    EXPECT_EQ(lay.button1, 0);
    EXPECT_EQ(x1, left + 12);
    EXPECT_EQ(x2, left + b1 + 28);
    EXPECT_EQ(y1, top + m * (n + 2));
    EXPECT_EQ(y2, top + m * (n + 3));
    if (*c.l2) {
      ASSERT_TRUE(tools::button_rect(lay.button2, x1, y1, x2, y2));
      EXPECT_EQ(lay.button2, 1);
      EXPECT_EQ(x1, left + w - b2);
      EXPECT_EQ(x2, left + w + 16);
    } else {
      EXPECT_EQ(lay.button2, -1);
      EXPECT_EQ(tools::button_count(), 1);
    }
    // The window's top-left tile sits at the rounded corner (left, top - 16).
    EXPECT_EQ(overlay::read_pixel(left & ~3, (top - 16) & ~3), overlay::panels_pixel(0, 0));
  }
  // Labels wider than the message make the box wider than its text.
  const int narrow = tools::draw_message_box("Short", " OK ", " NO ").width;
  const int wide = tools::draw_message_box("Short", " CONTINUE WITH THE NEXT ", " ABORT EVERYTHING NOW ").width;
  EXPECT_GT(wide, narrow);
  EXPECT_GT(wide, overlay::text_width("Short") + 200);
}

TEST_F(GuiTest, MessageBoxBadInputStaysOnTheScreen) {
  // A word wider than the screen, and more lines than the screen holds.
  tools::MessageLayout lay = tools::draw_message_box(std::string(200, 'W'), " OK ", " NO ");
  EXPECT_GE(lay.left, 0);
  EXPECT_LE(lay.left + lay.width, 640);
  lay = tools::draw_message_box(repeat("line|", 400), " OK ", "");
  EXPECT_GE(lay.top - 16, 0);
  EXPECT_LE(lay.bottom + 3, 479);
  EXPECT_LT(lay.lines, 400);
}

TEST_F(GuiTest, MessageBoxAnswersByKey) {
  struct Case {
    std::vector<int> keys;
    const char* l2;
    int answer;
  } cases[] = {
      {{tools::scan::kEnter}, " NO ", 1},
      {{tools::scan::kDelete}, " NO ", 2},
      {{tools::scan::kEscape, 'x', tools::scan::kDelete}, " NO ", 2},  // others do nothing
      {{tools::scan::kDelete, tools::scan::kEnter}, "", 1},            // one button: no 2
      {{}, " NO ", 1},  // nothing can answer any more: the first button
  };
  for (const Case& c : cases) {
    input::reset_typed_keys();
    for (int k : c.keys) input::queue_typed_key(0, uint8_t(k));
    overlay::fill_rect(0, 0, 639, 479, 77);
    EXPECT_EQ(tools::message_box("Overwrite the file?", " YES ", c.l2), c.answer);
    EXPECT_TRUE(canvas_blank());  // canvas and screen cleared
    EXPECT_EQ(front(320, 240), 0);
  }
}

TEST_F(GuiTest, MessageBoxAnswersByClickThroughTheScript) {
  const tools::MessageLayout lay = tools::draw_message_box("Overwrite the file?", " YES ", " NO ");
  int b1x1, b1y1, b1x2, b1y2, b2x1, b2y1, b2x2, b2y2;
  ASSERT_TRUE(tools::button_rect(lay.button1, b1x1, b1y1, b1x2, b1y2));
  ASSERT_TRUE(tools::button_rect(lay.button2, b2x1, b2y1, b2x2, b2y2));
  const int cy = (b1y1 + b1y2) / 2;
  struct Case {
    std::string script;
    int answer;
  } cases[] = {
      {click_at(5, (b2x1 + b2x2) / 2, cy), 2},
      {click_at(5, (b1x1 + b1x2) / 2, cy), 1},
      {click_at(5, 10, 10) + click_at(10, (b2x1 + b2x2) / 2, cy, "right"), 2},  // outside first
      {key_at(5, tools::scan::kDelete), 2},
      {key_at(5, tools::scan::kEnter), 1},
      // A press held from before the box does not count.
      {"1 mouse " + std::to_string((b2x1 + b2x2) / 2) + " " + std::to_string(cy) +
           "\n1 button left down\n9 button left up\n" + key_at(12, tools::scan::kEnter), 1},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(open(c.script));
    tools::pump();
    EXPECT_EQ(tools::message_box("Overwrite the file?", " YES ", " NO "), c.answer) << c.script;
    EXPECT_EQ(input::state().mouse_buttons, 0u);
  }
}

TEST_F(GuiTest, GoldenMessageBox) {
  overlay::canvas_clear();
  tools::draw_message_box(
      "'Car' brain ERROR!|speed = speed + accel * (5)|Unknown variable 'accel': the brain "
      "uses a name that was never declared, so the compiler cannot give it a place in "
      "the element's variables",
      " OK ", " ABORT ");
  static uint16_t pixels[640 * 480];
  platform::Surface s{pixels};
  overlay::canvas_to_surface(s);
  EXPECT_EQ(gui_test::compare_golden("message_box", s), "");
}

// ---- The engine's messages ------------------------------------------------------------------

TEST_F(GuiTest, EngineMessagesHeadlessGoToStandardError) {
  tools::install_gui();
  input::queue_typed_key(0, tools::scan::kDelete);  // never read: no box is shown
  testing::internal::CaptureStderr();
  EXPECT_EQ(platform::message("When compiled, exit to end screen", " OK "), 1);
  EXPECT_EQ(tools::engine_message("Keep it?| yes or no", {" YES ", " NO "}), 1);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("When compiled, exit to end screen"), std::string::npos);
  EXPECT_NE(err.find("Keep it?\n yes or no"), std::string::npos);
  EXPECT_TRUE(input::typed_key_waiting());
  platform::set_message_handler(nullptr);
  brain::set_error_reporter(nullptr);
  project::set_notice(nullptr);
}

TEST_F(GuiTest, EngineMessagesWithADisplayAreModalBoxes) {
  if (!open(key_at(30, tools::scan::kDelete) + key_at(40, tools::scan::kEnter), false))
    GTEST_SKIP() << "no SDL display here: " << platform::display_last_error();
  ASSERT_FALSE(platform::display_headless());
  tools::install_gui();
  testing::internal::CaptureStderr();
  // The compile-error box has only OK: Delete does nothing, Enter answers.
  EXPECT_EQ(tools::engine_message("'Car' brain ERROR!|x = spedd (5)|Unknown variable", {" OK "}), 1);
  EXPECT_GE(platform::pump_count(), 40u);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  ASSERT_TRUE(open(key_at(30, tools::scan::kDelete), false));
  EXPECT_EQ(tools::engine_message("Keep it?", {" YES ", " NO "}), 2);
  platform::set_message_handler(nullptr);
  brain::set_error_reporter(nullptr);
  project::set_notice(nullptr);
}

}  // namespace
