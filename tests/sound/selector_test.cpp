// The element panel's sound selector: a chosen file replaces field 3, a cancel leaves the line
// and says so.
#include "sound/selector.h"

#include <gtest/gtest.h>

#include "sound_fixture.h"

namespace {

// Runs select_sound against a fake file browser and message box. Both write their arguments into
// these globals, and the browser returns g_answer, so a test sets the answer first and then
// compares the recorded calls and the element line. The globals keep their values between tests,
// so each test sets or clears what it depends on.
std::string g_start, g_pattern, g_answer, g_message;

std::string browser(std::string_view start, std::string_view pattern) {
  g_start = start;
  g_pattern = pattern;
  return g_answer;
}
int box(std::string_view text, std::string_view b1, std::string_view b2) {
  g_message = std::string(text) + "/" + std::string(b1) + "/" + std::string(b2);
  return 1;
}

class Selector : public sound_test::SoundTest {};

TEST_F(Selector, ChosenFileReplacesTheSoundPath) {
  add("/base/sounds/null_.wav", "4096/2/50/0/0");
  const int e = add("/base/sounds/old.wav", "2048/3/50/1/-5");
  const sound::SelectorServices services{browser, box};
  g_answer = "/base/sounds/hum_.wav";
  g_message.clear();
  EXPECT_TRUE(sound::select_sound(e, services));
  EXPECT_EQ(g_start, "/base/sounds/old.wav");
  EXPECT_EQ(g_pattern, "*.wav");
  EXPECT_EQ(project::line_field(e, project::field::sound), "/base/sounds/hum_.wav");
  EXPECT_EQ(project::line_field(e, project::field::sound_settings), "2048/3/50/1/-5");
  // The first element is there to show that only the chosen element's line is rewritten.
  EXPECT_EQ(project::line_field(0, project::field::sound), "/base/sounds/null_.wav");
  EXPECT_TRUE(g_message.empty());
}

TEST_F(Selector, CancelKeepsTheLineAndShowsFileNotFound) {
  const int e = add("/base/sounds/old.wav");
  // Copied into a string, since a view would follow the line if it were changed.
  const std::string before(project::element_line(e).view());
  // No characters in the answer is how the browser reports a cancel.
  g_answer.clear();
  EXPECT_FALSE(sound::select_sound(e, {browser, box}));
  EXPECT_EQ(project::element_line(e).view(), before);
  EXPECT_EQ(g_message, "File not found/ok/ok");
  // An index past the last element, a negative one and missing services are all refused.
  EXPECT_FALSE(sound::select_sound(e + 1, {browser, box}));
  EXPECT_FALSE(sound::select_sound(-1, {browser, box}));
  EXPECT_FALSE(sound::select_sound(e, {}));
}

}  // namespace
