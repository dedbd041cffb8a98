/*
 * Queues pairs of character and scan code, then takes them out again and compares both halves.
 * Taking a key also sets the scan code reported as the last one. The queue is shared by the whole
 * program, so each test starts by clearing it.
 */
#include "input/typed_keys.h"

#include <gtest/gtest.h>

#include "core/strings.h"

namespace {

struct Taken {
  std::string text;
  int scan;
};

// The key must be taken first: the scan code read afterwards belongs to that key.
Taken take() {
  const std::string text = input::next_typed_key().str();
  return {text, input::last_scan_code()};
}

class TypedKeys : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(core::strings_init());
    input::reset_typed_keys();
  }
};

TEST_F(TypedKeys, EntriesKeepCharacterAndScanCode) {
  struct Case {
    uint8_t ch, scan;
    const char* text;
    int expect_scan;
  };
  const Case cases[] = {
      {'a', 30, "a", 30},
      {0, 72, "", 72},        // a key without a character
      {'7', 71, "7", 8},      // keypad 7 reads as the top-row 7
      {'0', 82, "0", 11},     // keypad 0
      {'1', 79, "1", 2},
      {'9', 73, "9", 10},
      {13, 28, "\r", 28},
  };
  for (const Case& c : cases) {
    input::queue_typed_key(c.ch, c.scan);
    const Taken t = take();
    EXPECT_EQ(t.text, c.text) << int(c.ch);
    EXPECT_EQ(t.scan, c.expect_scan) << int(c.ch);
  }
}

TEST_F(TypedKeys, EmptyQueueGivesEmptyTextAndScanCodeZero) {
  input::queue_typed_key('x', 45);
  take();
  // The 45 of the key before must not linger.
  const Taken t = take();
  EXPECT_EQ(t.text, "");
  EXPECT_EQ(t.scan, 0);
}

TEST_F(TypedKeys, SixteenUnreadEntriesReadAsEmpty) {
  for (int i = 0; i < 15; ++i) input::queue_typed_key('a' + i, 0);
  EXPECT_EQ(take().text, "a");  // fifteen fit
  input::reset_typed_keys();
  // One entry past the limit makes the whole queue count as empty, not just the extra key.
  for (int i = 0; i < 16; ++i) input::queue_typed_key('a' + i, 0);
  EXPECT_FALSE(input::typed_key_waiting());
  EXPECT_EQ(take().scan, 0);
}

}  // namespace
