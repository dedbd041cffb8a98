// Fonts and text: loading and refusing font files, widths in the three modes, the pen rules,
// glyphs that do not fit, and golden pictures of both generated fonts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/files.h"
#include "overlay/canvas.h"
#include "overlay/font.h"
#include "overlay/overlay_present.h"
#include "tests/overlay/overlay_golden.h"

namespace {

using namespace overlay;
using Bytes = std::vector<uint8_t>;

// A font file: every glyph of the given width is a solid block `height` rows high; glyphs sit
// side by side in the bitmap.
Bytes make_font(int mode, int height, int width_of_a, int width_of_b, int space, int adv = 0) {
  const int row_bytes = 8;
  Bytes f(size_t(fnt::kBitmap) + size_t(height) * row_bytes, 0);
  auto put16 = [&](int at, int v) { f[size_t(at)] = uint8_t(v), f[size_t(at) + 1] = uint8_t(v >> 8); };
  f[fnt::kWidthMode] = uint8_t(mode);
  f[fnt::kWidths + 'A'] = uint8_t(width_of_a);
  f[fnt::kWidths + 'B'] = uint8_t(width_of_b);
  put16(fnt::kPositions + 2 * 'A', 0);
  put16(fnt::kPositions + 2 * 'B', width_of_a);
  put16(fnt::kHeight, height);
  put16(fnt::kRowBytes, row_bytes);
  put16(fnt::kSpacing, 9);  // overridden at load
  put16(fnt::kSpaceWidth, space);
  for (int c : {'A', 'B'}) {
    f[size_t(fnt::kAdvance1 + 4 * c)] = uint8_t(adv);
    f[size_t(fnt::kAdvance2 + 4 * c)] = uint8_t(adv);
  }
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width_of_a + width_of_b; ++x)
      f[size_t(fnt::kBitmap + y * row_bytes + x / 8)] |= uint8_t(0x80 >> (x % 8));
  return f;
}

class OverlayText : public ::testing::Test {
 protected:
  void SetUp() override {
    overlay_test::use_test_base();
    ASSERT_TRUE(load_font_file(kFontNormal));
    ASSERT_TRUE(load_font_file(kFontSmall));
    select_font(kFontNormal);
    canvas_clear();
    set_drawing_colour(255);
  }
  void TearDown() override {
    load_font_file(kFontNormal);
    load_font_file(kFontSmall);
    select_font(kFontNormal);
  }
  void use(const Bytes& f, int slot = kFontNormal) {
    ASSERT_TRUE(load_font(slot, f.data(), f.size()));
    select_font(slot);
  }
  int lit_in_row(int y) {
    int n = 0;
    for (int x = 0; x < kCanvasWidth; ++x) n += read_pixel(x, y) != 0;
    return n;
  }
};

TEST_F(OverlayText, GeneratedFontsAndTheirLoadSettings) {
  select_font(kFontNormal);
  EXPECT_EQ(font_metrics().mode, fnt::kModeProportional);
  EXPECT_EQ(font_metrics().line_gap, 1);
  EXPECT_EQ(font_metrics().spacing, 2);
  EXPECT_GE(font_metrics().height, 11);
  EXPECT_LE(font_metrics().height, 14);
  EXPECT_LT(text_width("iiii"), text_width("WWWW"));
  EXPECT_GT(glyph_width(248), 0);  // the degree sign
  select_font(kFontSmall);
  EXPECT_EQ(font_metrics().mode, fnt::kModeFixed);
  EXPECT_EQ(font_metrics().line_gap, 2);
  EXPECT_EQ(font_metrics().spacing, 0);
  EXPECT_EQ(font_metrics().height, 8);
  EXPECT_EQ(text_width("Hello, world"), 96);
}

TEST_F(OverlayText, WidthRulesOfTheThreeModes) {
  use(make_font(0, 5, 3, 6, 4));
  EXPECT_EQ(text_width("AB A"), (3 + 2) + (6 + 2) + 4 + (3 + 2));  // spacing 2 after load
  use(make_font(7, 5, 3, 6, 4, 10));  // advance tables: 10 + 10 + spacing per glyph
  EXPECT_EQ(text_width("AB A"), 22 + 22 + 4 + 22);
  use(make_font(255, 5, 3, 6, 4), kFontSmall);
  EXPECT_EQ(text_width("AB A"), 32);
}

TEST_F(OverlayText, PenMovesByTheRules) {
  use(make_font(0, 5, 3, 6, 4));  // line gap 1: half of it is 0
  pen_set(10, 20);
  draw_text("A B");
  EXPECT_EQ(pen_x(), 10 + 5 + 4 + 8);
  EXPECT_EQ(pen_y(), 20);
  EXPECT_EQ(read_pixel(10, 20), 255);
  EXPECT_EQ(read_pixel(12, 24), 255);
  EXPECT_EQ(read_pixel(13, 20), 0);  // spacing stays empty
  draw_text("A\r\nB");
  EXPECT_EQ(pen_x(), 8);
  EXPECT_EQ(pen_y(), 20 + 1 + 5);
  EXPECT_EQ(read_pixel(0, 26), 255);
  use(make_font(255, 8, 8, 8, 8), kFontSmall);  // line gap 2: the pen drops 1 first
  pen_set(0, 100);
  draw_text("A");
  EXPECT_EQ(pen_y(), 101);
  EXPECT_EQ(read_pixel(0, 100), 0);
  EXPECT_EQ(read_pixel(0, 101), 255);
  EXPECT_EQ(pen_x(), 8);
}

TEST_F(OverlayText, GlyphThatWouldCrossTheRightEdgeIsSkipped) {
  use(make_font(0, 5, 3, 6, 4));
  pen_set(634, 0);  // B (6) would reach x = 640: x + width must stay below 640
  draw_text("BA");
  EXPECT_EQ(read_pixel(634, 0), 255);  // A drawn where B did not fit
  EXPECT_EQ(read_pixel(637, 0), 0);
  EXPECT_EQ(pen_x(), 634 + 5);
  EXPECT_EQ(draw_glyph(0, 480 - 5, 'A'), 0);  // bottom edge: y + height < 480
  EXPECT_EQ(draw_glyph(-1, 0, 'A'), 0);
  EXPECT_EQ(draw_glyph(0, 480 - 6, 'A'), 5);
}

TEST_F(OverlayText, ShortOrBrokenFontFilesAreRefused) {
  Bytes f = make_font(0, 5, 3, 6, 4);
  std::string error;
  const int before = font_metrics().height;
  EXPECT_FALSE(load_font(kFontNormal, f.data(), f.size() - 1, &error));
  EXPECT_EQ(error, "font file shorter than its header says");
  EXPECT_FALSE(load_font(kFontNormal, f.data(), 100, &error));
  f[fnt::kHeight] = 0;
  EXPECT_FALSE(load_font(kFontNormal, f.data(), f.size(), &error));
  EXPECT_EQ(font_metrics().height, before);  // the slot keeps its font
  // Glyph positions past the bitmap's rows draw nothing beyond them.
  f = make_font(0, 5, 3, 6, 4);
  f[fnt::kPositions + 2 * 'A'] = 0xF0, f[fnt::kPositions + 2 * 'A' + 1] = 0xFF;
  use(f);
  EXPECT_EQ(draw_glyph(0, 0, 'A'), 5);
  EXPECT_EQ(lit_in_row(0), 0);
}

TEST_F(OverlayText, PrintWithoutWriteFileDrawsOnTheCanvas) {
  use(make_font(0, 5, 3, 6, 4));
  core::unselect_write();
  core::set_text_cursor(100, 40);
  core::print("A B");  // the cursor first drops by half the glyph height
  EXPECT_EQ(core::text_cursor_y(), 42);
  EXPECT_EQ(read_pixel(100, 42), 255);
  EXPECT_EQ(read_pixel(100 + 5 + 4, 46), 255);
  EXPECT_EQ(core::text_cursor_x(), 100 + 5 + 4 + 8);
}

TEST_F(OverlayText, CentredParagraphAndBanner) {
  use(make_font(0, 5, 3, 6, 4));
  draw_text_centred("AB", 100, 50);  // width 13: starts at 100 - 6, rows from 50 - 2
  EXPECT_EQ(read_pixel(94, 48), 255);
  EXPECT_EQ(read_pixel(93, 48), 0);
  canvas_clear();
  // Box 20 wide: "AB A" (22) does not fit, "A B" (17) does: two lines of 6 rows, the block
  // centred on row 20.
  draw_paragraph("AB A B", 0, 0, 20, 40);
  EXPECT_EQ(lit_in_row(13), 0);
  EXPECT_EQ(lit_in_row(14), 3 + 6);
  EXPECT_EQ(lit_in_row(19), 0);
  EXPECT_EQ(lit_in_row(20), 3 + 6);
  EXPECT_EQ(lit_in_row(25), 0);
  canvas_clear();
  draw_banner("AB", "", 100);
  EXPECT_EQ(read_pixel(320 - 9, 123), 131);   // filled inside
  EXPECT_EQ(read_pixel(320 - 10, 123), 130);  // (13 + 8) / 2 = 10 to either side
  EXPECT_EQ(read_pixel(320 + 10, 115), 130);  // 8 rows above and below the text's row
  EXPECT_EQ(read_pixel(320 - 10, 131), 130);
  EXPECT_EQ(read_pixel(320 - 11, 123), 0);
  EXPECT_EQ(lit_in_row(146), 0);  // no second line
}

TEST_F(OverlayText, GoldenTextInBothFonts) {
  load_panels();
  set_drawing_colour(255);
  select_font(kFontNormal);
  pen_set(8, 8);
  draw_text("font.fnt: The quick brown fox jumps over the lazy dog. 0123456789");
  pen_set(8, 26);
  draw_text("ABCDEFGHIJKLMNOPQRSTUVWXYZ abcdefghijklmnopqrstuvwxyz !\"#$%&'()*+,-./:;<=>?@[\\]^_{|}~");
  pen_set(8, 44);
  set_drawing_colour(2 + 36 * 6 + 6 * 4);  // yellow
  draw_text(std::string("Reset X rotation to 0") + char(248) + "  \x81\x82\x84\x94\x99\x9a \xe1\xe6\xf1\xfd");
  set_drawing_colour(255);
  draw_text_centred("Centred on (320, 90)", 320, 90);
  draw_paragraph("A paragraph is broken at the blanks when the next word would make the line wider "
                 "than its box, then the block is centred vertically in the box.",
                 40, 110, 300, 200);
  outline_rect(40, 110, 300, 200, 131);
  draw_banner("Display area 640 x 480", "Press Enter to keep it", 200);
  select_font(kFontSmall);
  pen_set(8, 300);
  draw_text("font8.fnt: The quick brown fox jumps over the lazy dog. 0123456789\r\n");
  draw_text("ABCDEFGHIJKLMNOPQRSTUVWXYZ abcdefghijklmnopqrstuvwxyz !\"#$%&'()*+,-./:;<=>?@[\\]^_{|}~\r\n");
  draw_text(std::string("if x > 10 then y = 3") + char(248) + "  \xb3\xc4\xda\xbf\xc0\xd9\xdb\xb0\xb1\xb2 \x81\x82\x84\r\n");
  for (int row = 0; row < 4; ++row) {
    std::string s;
    for (int c = 0; c < 64; ++c) s += char(row * 64 + c < 32 ? '.' : row * 64 + c);
    draw_text(s + "\r\n");
  }
  overlay_test::OwnSurface out;
  canvas_to_surface(out.surface);
  EXPECT_EQ(overlay_test::compare_golden("text", out.surface), "");
}

}  // namespace
