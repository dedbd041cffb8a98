// The platform's reset(): what a run leaves behind goes, the display and its set-up stay.
#include <gtest/gtest.h>

#include <string>

#include "core/files.h"
#include "platform/display.h"
#include "platform/platform.h"
#include "tests/support/scratch.h"

namespace {

int g_runs = 0;
void counting_runner(int rows, int64_t, platform::RowBody body, const void* ctx) {
  ++g_runs;
  body(ctx, 0, rows);
}

bool all_zero(const core::Surface32& s) {
  for (int y = 0; y < s.height; ++y)
    for (int x = 0; x < s.width; ++x)
      if (s.row(y)[x] != 0) return false;
  return true;
}

// Pixels, held input, a script with lines to come and kept large areas are dropped; the backend,
// the render scale and the row runner stay.
TEST(PlatformState, ResetDropsWhatARunLeftAndKeepsTheSetUp) {
  const std::string script = (testing_support::scratch_folder() / "input.txt").string();
  const std::string text = "1000 key 30 down\n";
  ASSERT_TRUE(core::write_whole(script, text.data(), text.size()));
  platform::Options o;
  o.headless = true;
  o.input_script = script;
  ASSERT_TRUE(platform::open(o));
  platform::set_row_runner(&counting_runner);
  platform::set_render_scale(2);
  core::Surface32& large = platform::large_buffer();
  for (int y = 0; y < large.height; ++y)
    for (int x = 0; x < large.width; ++x) large.row(y)[x] = 0x123456;
  platform::keep_large_area(0, 0, 64, 48);
  platform::display_flip();
  platform::back_buffer().row(5)[7] = 0xFFFF;
  platform::set_mouse(10, 20);
  const_cast<platform::InputState&>(platform::input()).key_down[30] = true;
  ASSERT_FALSE(platform::waiting_is_futile());  // the script's line is still to come

  platform::reset();
  EXPECT_EQ(platform::back_buffer().row(5)[7], 0);
  EXPECT_EQ(platform::front_buffer().row(0)[0], 0);
  EXPECT_FALSE(platform::input().key_down[30]);
  EXPECT_EQ(platform::input().mouse_x, 320);
  EXPECT_TRUE(platform::waiting_is_futile());  // headless with no script
  EXPECT_FALSE(platform::input_exhausted());
  EXPECT_EQ(platform::render_scale(), 2);
  EXPECT_EQ(platform::large_buffer().width, 1280);
  EXPECT_TRUE(all_zero(platform::large_buffer()));
  EXPECT_TRUE(all_zero(platform::presented_frame()));
  // Nothing is kept large any more: the next frame is the blank back buffer, drawn through the
  // row runner still installed.
  large.row(0)[0] = 0xFFFFFF;
  const int runs = g_runs;
  platform::display_flip();
  EXPECT_GT(g_runs, runs);
  EXPECT_EQ(platform::presented_frame().row(0)[0], 0u);

  platform::set_render_scale(1);
  platform::set_row_runner(nullptr);
  platform::close();
}

}  // namespace
