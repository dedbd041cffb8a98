// The brain text editor driven by input scripts, headless: what it writes back, the grid's
// editing keys, selection, cut/copy/paste through the clipboard, search, indent all, undo and
// redo, the limits of its buffers, and its picture.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "project/settings.h"
#include "tests/shell/program.h"
#include "tests/support/golden.h"
#include "tests/tools/gui_fixture.h"
#include "tools/brain_editor/text_editor.h"

namespace fs = std::filesystem;

namespace {

using testing_support::crlf;

// Keys of a script, one every few pumps from pump 5 on.
class Keys {
 public:
  Keys& type(const std::string& text) {
    for (char c : text) {
      line(c == ' ' ? std::string("char space 57") : std::string("char ") + c);
      at_ += 2;
    }
    return *this;
  }
  Keys& key(int scan) { return press(scan, 0); }
  Keys& shift(int scan) { return press(scan, 42); }
  Keys& ctrl(int scan) { return press(scan, 29); }
  Keys& alt(int scan) { return press(scan, 56); }
  Keys& keys(int scan, int times) {
    for (int i = 0; i < times; ++i) key(scan);
    return *this;
  }
  Keys& mouse(int x, int y) {
    line("mouse " + std::to_string(x) + " " + std::to_string(y));
    ++at_;
    return *this;
  }
  Keys& click(int x, int y) {
    line("mouse " + std::to_string(x) + " " + std::to_string(y));
    line("button left down", 1);
    line("button left up", 2);
    at_ += 4;
    return *this;
  }
  // Left button down at (x1, y1), moved to (x2, y2), let go.
  Keys& drag(int x1, int y1, int x2, int y2) {
    line("mouse " + std::to_string(x1) + " " + std::to_string(y1));
    line("button left down", 1);
    line("mouse " + std::to_string(x2) + " " + std::to_string(y2), 4);
    line("button left up", 8);
    at_ += 10;
    return *this;
  }
  Keys& screenshot(const std::string& file) {
    line("screenshot " + file, 2);
    at_ += 4;
    return *this;
  }
  std::string script() const { return out_; }

 private:
  Keys& press(int scan, int modifier) {
    if (modifier) line("key " + std::to_string(modifier) + " down");
    line("key " + std::to_string(scan) + " down", 1);
    line("key " + std::to_string(scan) + " up", 2);
    if (modifier) line("key " + std::to_string(modifier) + " up", 3);
    at_ += 5;
    return *this;
  }
  void line(const std::string& text, int later = 0) {
    out_ += std::to_string(at_ + later) + " " + text + "\n";
  }
  int at_ = 5;
  std::string out_;
};

constexpr int kEnter = 28, kBackspace = 14, kDelete = 83, kHome = 71, kEnd = 79, kTab = 15;
constexpr int kLeft = 75, kRight = 77, kUp = 72, kDown = 80, kEsc = 1, kF2 = 60, kF3 = 61, kF4 = 62;
constexpr int kX = 45, kC = 46, kV = 47, kD = 32, kA = 30, kU = 22, kR = 19, kH = 35;

std::string read_file(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

// The text as the editor writes it: the lines, each ended CR LF, and empty lines up to 40 (or
// up to `total` when edits added lines to the empty ones).
std::string written(const std::vector<std::string>& lines, size_t total = 40) {
  std::string out;
  for (const std::string& l : lines) out += l + "\r\n";
  for (size_t n = lines.size(); n < total; ++n) out += "\r\n";
  return out;
}

class TextEditorTest : public gui_test::GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    dir_ = testing_support::scratch_folder("zuvel-editor-");
    file_ = dir_ / "brain.brn";
    for (int32_t& v : project::tool_settings().editor_view) v = 0;
    tools::reset_editor_memory();
  }
  void TearDown() override {
    GuiTest::TearDown();
    fs::remove_all(dir_);
  }

  // Edits `text` (written as the file first) with the keys; returns the editor's result and
  // leaves the file as the editor wrote it.
  int edit(const std::string& text, const Keys& keys) {
    std::ofstream(file_, std::ios::binary) << text;
    EXPECT_TRUE(open(keys.script()));
    return tools::edit_text_file(file_.string());
  }
  std::string file() const { return read_file(file_); }

  fs::path dir_, file_;
};

TEST_F(TextEditorTest, ThreeLinesComeBackAsFortyCrLfLinesInNormalForm) {
  // Trailing blanks go, a tab becomes three blanks, characters above 'z' and control
  // characters are dropped, and lone LF line ends count as line ends.
  EXPECT_EQ(edit("var x = 1   \n\tx = x + 1\r\n{~}y = 2\x01", Keys().key(kEsc)), tools::kEditorEscape);
  EXPECT_EQ(file(), written({"var x = 1", "   x = x + 1", "y = 2"}));
  // A missing file opens as an empty text and is written as 40 empty lines.
  fs::remove(file_);
  EXPECT_TRUE(open(Keys().key(kEsc).script()));
  tools::edit_text_file(file_.string());
  EXPECT_EQ(file(), written({}));
}

TEST_F(TextEditorTest, EachExitKeyGivesItsResultAndWritesTheText) {
  struct Case {
    Keys keys;
    int result;
  } cases[] = {
      {Keys().key(kF2), tools::kEditorSaveAs},
      {Keys().key(59), tools::kEditorLoad},
      {Keys().ctrl(kH), tools::kEditorReopen},
      {Keys(), tools::kEditorEscape},  // no input can come: left as by Esc
  };
  for (Case& c : cases) {
    EXPECT_EQ(edit("a  \r\n", c.keys), c.result);
    EXPECT_EQ(file(), written({"a"}));
  }
}

TEST_F(TextEditorTest, TypingFillsShortLinesAndStopsAtColumn79) {
  // Cursor to column 10 of a two-character line: the typed character lands there.
  Keys k;
  k.keys(kRight, 10).type("X").key(kDown).key(kHome).type(std::string(85, 'z'));
  EXPECT_EQ(edit("ab\r\n", k.key(kEsc)), tools::kEditorEscape);
  EXPECT_EQ(file(), written({"ab        X", std::string(79, 'z')}));
}

TEST_F(TextEditorTest, EnterBackspaceDeleteAndTab) {
  Keys k;
  k.type("if a").key(kEnter).key(kTab).type("b").key(kEnter)  // "if a" / "  b" / ""
      .key(kUp).key(kUp).key(kEnd).key(kDelete)               // Delete at a line end: nothing
      .key(kDown).key(kHome).key(kBackspace)                  // joins "  b" to "if a"
      .key(kHome).key(kUp).key(kBackspace);                   // column 0 of row 0: nothing
  EXPECT_EQ(edit("", k.key(kEsc)), tools::kEditorEscape);
  EXPECT_EQ(file(), written({"if a  b"}, 41));  // two line ends typed, one joined
}

TEST_F(TextEditorTest, ShiftRightSelectsTwoCharactersAndCtrlCCopiesThem) {
  Keys k;
  k.key(kRight).shift(kRight).ctrl(kC).key(kEnd).ctrl(kV);
  EXPECT_EQ(edit("abcd\r\n", k.key(kEsc)), tools::kEditorEscape);
  std::string clip;
  ASSERT_TRUE(platform::clipboard_text(clip));
  EXPECT_EQ(clip, "bc");
  EXPECT_EQ(file(), written({"abcdbc"}));
}

TEST_F(TextEditorTest, CutOfLinesAndUndoLeaveANormalFormFileUnchanged) {
  const std::string text = written({"var a", "var b", "a = b + 1", "b = a"});
  // Shift+Down from column 0 takes the first line with its line end, a second the next line.
  Keys k;
  k.shift(kDown).shift(kDown).ctrl(kX);
  EXPECT_EQ(edit(text, Keys(k).key(kEsc)), tools::kEditorEscape);
  EXPECT_EQ(file(), written({"a = b + 1", "b = a"}));
  // The clipboard has the lines with CR LF (the second one with the blanks that filled it to
  // the selection's end column).
  std::string clip;
  ASSERT_TRUE(platform::clipboard_text(clip));
  EXPECT_EQ(clip.substr(0, 13), "var a\r\nvar b ");
  EXPECT_EQ(clip.substr(clip.size() - 3), " \r\n");

  EXPECT_EQ(edit(text, k.ctrl(kU).key(kEsc)), tools::kEditorEscape);
  EXPECT_EQ(file(), text);
}

TEST_F(TextEditorTest, UndoRingStepsBackAndForth) {
  // One selection deletion: undo gives the opening text, redo the text before the deletion
  // (here the typed "x"), a second redo the text after it.
  const std::string text = written({"abc"});
  Keys base;
  base.key(kEnd).type("x").key(kHome).shift(kRight).key(kDelete);  // deletes "ab"
  EXPECT_EQ(edit(text, Keys(base).key(kEsc)), tools::kEditorEscape);
  EXPECT_EQ(file(), written({"cx"}));
  EXPECT_EQ(edit(text, Keys(base).ctrl(kU).key(kEsc)), tools::kEditorEscape);
  EXPECT_EQ(file(), text);
  EXPECT_EQ(edit(text, Keys(base).ctrl(kU).ctrl(kR).key(kEsc)), tools::kEditorEscape);
  EXPECT_EQ(file(), written({"abcx"}));
  EXPECT_EQ(edit(text, Keys(base).ctrl(kU).ctrl(kR).ctrl(kR).key(kEsc)), tools::kEditorEscape);
  EXPECT_EQ(file(), written({"cx"}));
  // Nothing to undo or redo: nothing changes.
  EXPECT_EQ(edit(text, Keys().ctrl(kR).ctrl(kU).ctrl(kU).key(kEsc)), tools::kEditorEscape);
  EXPECT_EQ(file(), text);
}

TEST_F(TextEditorTest, DeleteLineAndIndentAll) {
  const std::string text = written({"IF a = 1", "   b = 2", "Else", "b = 3", "endif", "  c = 4", "if(x)", "d"});
  Keys k;
  k.key(kDown).key(kDown).key(kDown).key(kDown).key(kDown).key(kDown).key(kDown).alt(kD)  // "d" goes
      .ctrl(kA);
  EXPECT_EQ(edit(text, k.key(kEsc)), tools::kEditorEscape);
  EXPECT_EQ(file(), written({"IF a = 1", "  b = 2", "Else", "  b = 3", "endif", "c = 4", "if(x)"}));
}

TEST_F(TextEditorTest, PasteFromAnotherProgramDropsLineFeedsAndBars) {
  Keys k;
  k.key(kEnd).ctrl(kV);
  std::ofstream(file_, std::ios::binary) << "x =\r\n";
  ASSERT_TRUE(open(k.key(kEsc).script()));
  platform::set_clipboard_text(" 1|2\r\ny = 3\nz = 4");
  EXPECT_EQ(tools::edit_text_file(file_.string()), tools::kEditorEscape);
  EXPECT_EQ(file(), written({"x = 12", "y = 3", "z = 4"}, 42));
}

TEST_F(TextEditorTest, SearchFindsTheStoredTextIgnoringCaseOnlyAfterTheCursor) {
  // "speed" selected on line 2 and stored; F3 finds "SPEED" on line 5 (not the one on line 1),
  // makes it the top line and selects it: Delete removes it.
  std::vector<std::string> lines = {"var speed", "speed = 1", "a = 2", "b = 3", "x = SPEED + 1"};
  lines.resize(60, "n");
  Keys k;
  k.key(kDown).shift(kRight).shift(kRight).shift(kRight).shift(kRight).key(kF4).key(kF3).key(kDelete);
  EXPECT_EQ(edit(written(lines), k.key(kEsc)), tools::kEditorEscape);
  lines[4] = "x =  + 1";
  EXPECT_EQ(file(), written(lines));
  const int32_t* view = project::tool_settings().editor_view;
  EXPECT_EQ(view[0], int32_t(std::string("var speed\rspeed = 1\ra = 2\rb = 3\r").size()));  // top line
  EXPECT_EQ(view[2], 4);  // cursor column
  EXPECT_EQ(view[3], 0);  // cursor row
}

TEST_F(TextEditorTest, MouseClickPlacesTheCursorAndDraggingSelects) {
  // Click at cell (2, 1), then drag from (0, 2) to (3, 3) and cut.
  Keys k;
  k.click(2 * 8 + 3, 1 * 12 + 5).type("Q").drag(1, 2 * 12 + 1, 3 * 8 + 1, 3 * 12 + 1).ctrl(kX);
  EXPECT_EQ(edit(written({"line0", "line1", "line2", "line3", "line4"}), k.key(kEsc)),
            tools::kEditorEscape);
  EXPECT_EQ(file(), written({"line0", "liQne1", "3", "line4"}));
}

TEST_F(TextEditorTest, ViewReopensWhereItWasLeftAndSettingsValuesAreKeptInRange) {
  std::string text;
  int32_t line60 = 0;  // offset of "line60" in memory, where lines end with a lone CR
  for (int i = 0; i < 100; ++i) {
    if (i == 60) line60 = int32_t(text.size()) - i;
    text += "line" + std::to_string(i) + "\r\n";
  }
  // Page Down twice: 39 lines a page would put line 78 on top, but 40 lines stay on the
  // screen, so the top line is line 60 and the cursor on the last row (line 99).
  EXPECT_EQ(edit(text, Keys().key(81).key(81).key(kEsc)), tools::kEditorEscape);
  int32_t* view = project::tool_settings().editor_view;
  EXPECT_EQ(view[0], line60);
  EXPECT_EQ(view[3], 39);
  // Reopening goes on where the cursor was left.
  EXPECT_EQ(edit(text, Keys().type("$").key(kEsc)), tools::kEditorEscape);
  EXPECT_NE(file().find("\r\n$line99\r\n"), std::string::npos);
  // Values from a damaged zuvel.ini are kept within the text and the grid (column 79: a
  // typed character no longer fits).
  view[0] = -77;
  view[1] = 999999;
  view[2] = 5000;
  view[3] = -3;
  EXPECT_EQ(edit("ab\r\n", Keys().type("c").key(kEsc)), tools::kEditorEscape);
  EXPECT_EQ(file(), written({"ab"}));
  EXPECT_EQ(view[0], 0);
  EXPECT_EQ(view[1], 40 + 2);
  EXPECT_EQ(view[2], 79);
  EXPECT_EQ(view[3], 0);
}

TEST_F(TextEditorTest, TextsBeyondTheBuffersAreRefusedAndLeftWhole) {
  // A file whose text would pass 65,520 characters is not opened and not written.
  const std::string big(70000, 'a');
  testing::internal::CaptureStderr();
  EXPECT_EQ(edit(big, Keys().type("b").key(kEsc)), tools::kEditorEscape);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("too large for the text editor"), std::string::npos);
  EXPECT_EQ(file(), big);
  // A full text takes no more characters; it says so and keeps what it has.
  std::string full(65520 - 40, 'a');
  full += "\r";
  full += std::string(39, '\r');
  testing::internal::CaptureStderr();
  EXPECT_EQ(edit(full, Keys().type("b").key(kEnter).key(kEsc)), tools::kEditorEscape);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("cannot grow beyond 65520"), std::string::npos);
  std::string expected = crlf(std::string(65520 - 40, 'a') + "\n" + std::string(39, '\n'));
  EXPECT_EQ(file(), expected);
  // Clipboard text longer than the clip buffer is not pasted.
  std::ofstream(file_, std::ios::binary) << "a\r\n";
  ASSERT_TRUE(open(Keys().ctrl(kV).key(kEsc).script()));
  platform::set_clipboard_text(std::string(70000, 'c'));
  testing::internal::CaptureStderr();
  tools::edit_text_file(file_.string());
  EXPECT_NE(testing::internal::GetCapturedStderr().find("too long to paste"), std::string::npos);
  EXPECT_EQ(file(), written({"a"}));
}

TEST_F(TextEditorTest, PictureShowsCommentsTheLongLineMarkSelectionAndStatusLine) {
  std::string text = "userint speed = 5 ; top speed\r\n; the speed in metres a second\r\n";
  text += "var x\r\nif x > 2\r\n  x = x + speed\r\nendif\r\n";
  text += std::string(90, 'w') + "\r\n";
  const fs::path shot = dir_ / "editor.png";
  Keys k;
  k.mouse(300, 150).key(kDown).key(kDown).key(kRight).shift(kRight).shift(kRight).shift(kDown).screenshot(shot.string());
  EXPECT_EQ(edit(text, k.key(kEsc)), tools::kEditorEscape);
  int w = 0, h = 0;
  std::vector<uint8_t> rgb;
  ASSERT_TRUE(test_support::read_png_rgb(shot.string(), w, h, rgb));
  ASSERT_EQ(w, 640);
  ASSERT_EQ(h, 480);
  std::vector<uint16_t> pixels(size_t(w) * h);
  for (size_t i = 0; i < pixels.size(); ++i)
    pixels[i] = uint16_t((rgb[3 * i] >> 3) << 11 | (rgb[3 * i + 1] >> 2) << 5 | rgb[3 * i + 2] >> 3);
  platform::Surface s{pixels.data()};
  EXPECT_EQ(test_support::compare_golden("text_editor", s, "tests/tools/golden/"), "");
}

}  // namespace
