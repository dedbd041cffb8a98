// The canvas and its drawing operations, the panels sheet, and presenting the canvas with the
// mouse pointer, over the back buffer, and full screen.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "platform/display.h"
#include "overlay/canvas.h"
#include "overlay/font.h"
#include "overlay/image.h"
#include "overlay/overlay_present.h"
#include "formats/palette.h"
#include "tests/overlay/overlay_golden.h"

namespace {

using namespace overlay;

class OverlayCanvas : public ::testing::Test {
 protected:
  void SetUp() override {
    overlay_test::use_test_base();
    canvas_clear();
    highlight_off();
    ASSERT_TRUE(load_panels());
    select_font(kFontNormal);
  }
};

TEST_F(OverlayCanvas, FillsClipAndXor) {
  fill_rect(-10, -10, 3, 2, 7);
  EXPECT_EQ(read_pixel(0, 0), 7);
  EXPECT_EQ(read_pixel(3, 2), 7);  // inclusive
  EXPECT_EQ(read_pixel(4, 2), 0);
  fill_rect(2, 2, 5, 5, -0x0F);  // negative: XOR with 15
  EXPECT_EQ(read_pixel(2, 2), 7 ^ 15);
  EXPECT_EQ(read_pixel(5, 5), 15);
  fill_rect(630, 470, 9999, 9999, 1);
  EXPECT_EQ(read_pixel(639, 479), 1);
  EXPECT_EQ(read_pixel(640, 479), 0);  // outside reads 0
  fill_rect(10, 10, 5, 5, 3);          // empty
  EXPECT_EQ(read_pixel(7, 7), 0);
}

TEST_F(OverlayCanvas, LinesIncludeBothEnds) {
  struct Case {
    int x1, y1, x2, y2, count;
  } cases[] = {{10, 10, 20, 14, 11}, {20, 14, 10, 10, 11}, {5, 5, 5, 30, 26}, {30, 40, 27, 50, 11},
               {100, 100, 100, 100, 1}};
  for (const Case& c : cases) {
    canvas_clear();
    draw_line(c.x1, c.y1, c.x2, c.y2, 9);
    int n = 0;
    for (int y = 0; y < 120; ++y)
      for (int x = 0; x < 120; ++x) n += read_pixel(x, y) == 9;
    EXPECT_EQ(n, c.count);
    EXPECT_EQ(read_pixel(c.x1, c.y1), 9);
    EXPECT_EQ(read_pixel(c.x2, c.y2), 9);
  }
  draw_line(-5000000, 3, 5000000, 3, 4);  // far-off ends stay clipped
  EXPECT_EQ(read_pixel(639, 3), 4);
}

TEST_F(OverlayCanvas, HighlightTwiceRestores) {
  fill_rect(0, 0, 50, 50, 33);
  highlight_on(10, 10, 20, 20);
  EXPECT_EQ(read_pixel(10, 10), 33 ^ 255);
  highlight_on(15, 15, 30, 30);  // moving it removes the old one
  EXPECT_EQ(read_pixel(10, 10), 33);
  EXPECT_EQ(read_pixel(30, 30), 33 ^ 255);
  highlight_off();
  highlight_off();
  EXPECT_EQ(read_pixel(30, 30), 33);
  EXPECT_FALSE(highlight_shown());
}

TEST_F(OverlayCanvas, ImageScaledNearestPixel) {
  const uint8_t image[4] = {1, 2, 3, 4};  // 2 x 2
  draw_image_scaled(image, 2, 2, 100, 100, 103, 105);
  EXPECT_EQ(read_pixel(100, 100), 1);
  EXPECT_EQ(read_pixel(101, 102), 1);
  EXPECT_EQ(read_pixel(102, 100), 2);
  EXPECT_EQ(read_pixel(103, 105), 4);
  EXPECT_EQ(read_pixel(104, 105), 0);
  draw_image_scaled(image, 2, 2, 630, 470, 700, 500);  // clipped at the canvas edge
  EXPECT_EQ(read_pixel(639, 479), 1);
}

TEST_F(OverlayCanvas, GoldenEveryDrawingOperation) {
  fill_rect(0, 0, 639, 479, 2 + 36 * 0 + 6 * 1 + 2);  // dark blue ground
  fill_rect(20, 20, 200, 120, 210);
  outline_rect(20, 20, 200, 120, 255);
  fill_rect(60, 40, 260, 160, -255);  // XOR across the edge of the grey one
  for (int i = 0; i < 16; ++i) {
    const double a = i * 3.14159265 / 8;
    draw_line(420, 110, 420 + int(90 * std::cos(a)), 110 + int(90 * std::sin(a)), 2 + 36 * 6 + 6 * (i % 6));
  }
  formats::PcxImage picture;
  read_image_remapped(std::string(ZUVEL_TEST_BASE) + kDefaultImage, picture);
  draw_image_scaled(picture.pixels.data(), picture.width, picture.height, 20, 200, 219, 339);
  draw_image_scaled(picture.pixels.data(), picture.width, picture.height, 240, 200, 279, 239);
  fill_rect(300, 200, 619, 339, 131);
  highlight_on(320, 220, 599, 319);
  highlight_on(330, 230, 589, 309);  // moved: only this one stays
  set_drawing_colour(255);
  draw_text_centred("fill, outline, XOR, lines, scaled images, highlight", 320, 380);
  fill_rect(600, 440, 700, 540, 255);  // clipped at the corner
  overlay_test::OwnSurface out;
  canvas_to_surface(out.surface);
  EXPECT_EQ(overlay_test::compare_golden("canvas", out.surface), "");
}

// Draws a window the way the toolkit builds one from the sheet: border tiles every 4 pixels,
// face tile inside, title bar fill, title image and corner icon; then a button and a field.
void tiles(int base, int x1, int y1, int x2, int y2) {
  auto put = [&](int col, int x, int y) {
    for (int r = 0; r < 4; ++r)
      for (int c = 0; c < 4; ++c) canvas_row(y + r)[x + c] = uint8_t(panels_pixel(col + c, r));
  };
  for (int y = y1; y <= y2; y += 4)
    for (int x = x1; x <= x2; x += 4) {
      const int cx = x == x1 ? 0 : x + 4 > x2 ? 2 : 1, cy = y == y1 ? 0 : y + 4 > y2 ? 2 : 1;
      static const int kCols[3][3] = {{0, 4, 8}, {12, 16, 20}, {24, 28, 32}};
      put(base + kCols[cy][cx], x, y);
    }
}

TEST_F(OverlayCanvas, GoldenPanelsSheet) {
  EXPECT_EQ(panels_height(), 56);
  // The toolkit's colours sit in row 0 (and row 3 for the title bar fill).
  const int window = panels_pixel(0, 0), text = panels_pixel(49, 0), label = panels_pixel(37, 0);
  const int face = panels_pixel(52, 0), field = panels_pixel(88, 0), title = panels_pixel(28, 3);
  EXPECT_NE(window, text);
  EXPECT_NE(face, label);
  EXPECT_NE(panels_pixel(86, 0), panels_pixel(85, 0));
  EXPECT_NE(title, 0);
  EXPECT_EQ(panels_pixel(0, 40), 1);  // pointer tip
  EXPECT_EQ(panels_pixel(15, 55), 0); // transparent corner of the pointer block
  fill_rect(0, 0, 639, 479, 0);
  for (int y = 0; y < 56; ++y)  // the sheet itself, three times as large
    for (int x = 0; x < 128; ++x) fill_rect(8 + 3 * x, 8 + 3 * y, 10 + 3 * x, 10 + 3 * y, panels_pixel(x, y));
  tiles(0, 200, 200, 599, 439);
  fill_rect(204, 204, 595, 225, title);
  for (int y = 0; y < 22; ++y)
    for (int x = 0; x < 128; ++x)
      if (const int p = panels_pixel(x, 4 + y)) canvas_row(204 + y)[204 + x] = uint8_t(p);
  for (int y = 0; y < 14; ++y)
    for (int x = 0; x < 34; ++x) canvas_row(208 + y)[558 + x] = uint8_t(panels_pixel(x, 26 + y));
  set_drawing_colour(255);
  draw_text_centred("Window title", 400, 214);
  set_drawing_colour(text);
  draw_text_centred("A message in the window's text colour.", 400, 270);
  set_drawing_colour(panels_pixel(23, 0));
  draw_text_centred("Title line of a browser", 400, 250);
  tiles(36, 240, 380, 351, 407);
  set_drawing_colour(label);
  draw_text_centred(" OK ", 296, 394);
  tiles(36, 448, 380, 559, 407);
  draw_text_centred(" CANCEL ", 504, 394);
  tiles(72, 240, 310, 559, 335);
  fill_rect(244, 314, 555, 331, panels_pixel(86, 0));
  set_drawing_colour(panels_pixel(85, 0));
  pen_set(248, 316);
  draw_text("Editable field text");
  overlay_test::OwnSurface out;
  canvas_to_surface(out.surface);
  for (int y = 0; y < 16; ++y)  // the pointer at (300, 300), as presenting draws it
    for (int x = 0; x < 16; ++x)
      if (const int p = panels_pixel(x, 40 + y)) out.surface.row(300 + y)[300 + x] = formats::builtin_screen_table()[p];
  EXPECT_EQ(overlay_test::compare_golden("panels", out.surface), "");
}

TEST_F(OverlayCanvas, PresentingKeepsCanvasAndBackBuffer) {
  platform::Surface& back = platform::back_buffer();
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x) back.row(y)[x] = uint16_t(x + y);
  fill_rect(0, 0, 639, 479, 131);
  present_canvas_at(630, 470);  // pointer cut at both canvas edges
  const platform::Surface& front = platform::front_buffer();
  const uint16_t* table = formats::builtin_screen_table();
  EXPECT_EQ(front.row(470)[630], table[1]);    // pointer tip
  EXPECT_EQ(front.row(470)[632], table[131]);  // transparent pointer pixel
  EXPECT_EQ(front.row(0)[0], table[131]);
  EXPECT_EQ(read_pixel(630, 470), 131);  // the canvas is unchanged afterwards
  EXPECT_EQ(back.row(5)[7], 12);         // so is the back buffer
  suppress_pointer_once();
  present_canvas_at(630, 470);
  EXPECT_EQ(front.row(470)[630], table[131]);
  present_canvas_at(630, 470);
  EXPECT_EQ(front.row(470)[630], table[1]);
  clear_screen();
  EXPECT_EQ(front.row(100)[100], 0);
  EXPECT_EQ(back.row(5)[7], 12);
  // Only the canvas's non-zero pixels go over a surface.
  canvas_clear();
  fill_rect(5, 5, 5, 5, 255);
  fill_rect(9, 5, 9, 5, 2);
  overlay_canvas(back);
  EXPECT_EQ(back.row(5)[5], table[255]);
  EXPECT_EQ(back.row(5)[6], 11);
  EXPECT_EQ(back.row(5)[9], table[2]);
  // A full-screen picture through its own palette, the rest black.
  formats::PcxImage picture;
  formats::read_pcx(std::string(ZUVEL_TEST_BASE) + kDefaultImage, picture);
  present_image(picture);
  const uint8_t* rgb = picture.palette + 3 * picture.pixels[0];
  EXPECT_EQ(front.row(0)[0], formats::pixel16(rgb[0], rgb[1], rgb[2]));
  EXPECT_EQ(front.row(200)[200], 0);
}

}  // namespace
