// The render scale's pictures in the platform: a large area scaled down into the back buffer,
// and the presented frame composed of large pixels and back-buffer pixels repeated.
#include <gtest/gtest.h>

#include "platform/display.h"
#include "platform/platform.h"

namespace {

uint32_t large_pixel(int x, int y) { return uint32_t((x * 7) & 255) << 16 | uint32_t((y * 5) & 255) << 8 | uint32_t((x + y) & 255); }

// Splits the rows into three ranges, run one after the other.
void in_three(int rows, int64_t, platform::RowBody body, const void* ctx) {
  body(ctx, 0, rows / 3);
  body(ctx, rows / 3, rows * 2 / 3);
  body(ctx, rows * 2 / 3, rows);
}

// At scale n the area's back-buffer pixels are the n x n averages (rounded to 5-6-5); the
// frame shown has the large pixels there, except where the overlay drew over the back buffer
// afterwards, and the back buffer's pixel repeated n x n outside it (an area of whole rows
// too). The same with the rows split between several runs.
TEST(RenderScale, AreaScaledDownAndFrameComposed) {
  for (int n : {2, 3, 4})
  for (platform::RowRunner runner : {platform::RowRunner{nullptr}, &in_three}) {
    platform::Options o;
    o.headless = true;
    ASSERT_TRUE(platform::open(o));
    platform::set_row_runner(runner);
    platform::set_render_scale(n);
    core::Surface32& large = platform::large_buffer();
    ASSERT_EQ(large.width, 640 * n);
    for (int y = 0; y < large.height; ++y)
      for (int x = 0; x < large.width; ++x) large.row(y)[x] = large_pixel(x, y);
    platform::Surface& back = platform::back_buffer();
    back.row(200)[300] = 0x07E0;
    platform::keep_large_area(10, 20, 101, 50);  // an odd width: columns past the groups of four
    for (int y = 20; y < 70; y += 7)
      for (int x = 10; x < 111; x += 5) {
        uint32_t want = 0;
        for (int c = 0; c < 3; ++c) {
          const int shift = 16 - 8 * c;
          int sum = 0;
          for (int k = 0; k < n * n; ++k) sum += large_pixel(n * x + k % n, n * y + k / n) >> shift & 255;
          want |= uint32_t((sum + n * n / 2) / (n * n)) << shift;
        }
        ASSERT_EQ(back.row(y)[x], core::rgb565_of(want)) << x << "," << y << " scale " << n;
      }
    EXPECT_EQ(back.row(70)[10], 0);  // below the area: untouched
    EXPECT_EQ(back.row(20)[111], 0);  // right of it
    back.row(25)[15] = 0xF800;  // the overlay draws over the area
    platform::keep_large_area(0, 300, 640, 10);  // whole rows
    platform::display_flip();
    const core::Surface32& shown = platform::presented_frame();
    ASSERT_EQ(shown.width, 640 * n);
    for (int y = 0; y < 480; ++y)
      for (int x = 0; x < 640; ++x) {
        const bool area = (x >= 10 && x < 111 && y >= 20 && y < 70 && !(x == 15 && y == 25)) || (y >= 300 && y < 310);
        for (int k = 0; k < n * n; ++k) {
          const int lx = n * x + k % n, ly = n * y + k / n;
          const uint32_t want = area ? large_pixel(lx, ly) : core::rgb_of_565(back.row(y)[x]);
          ASSERT_EQ(shown.row(ly)[lx], want) << x << "," << y << " runner " << (runner != nullptr) << " scale " << n;
        }
      }
    EXPECT_EQ(shown.row(200 * n)[300 * n], core::rgb_of_565(0x07E0));
    // The next frame without a kept area shows the back buffer alone.
    platform::display_flip();
    EXPECT_EQ(platform::presented_frame().row(20 * n)[15 * n], core::rgb_of_565(back.row(20)[15]));
    platform::set_render_scale(1);
    platform::set_row_runner(nullptr);
    platform::close();
  }
}

}  // namespace
