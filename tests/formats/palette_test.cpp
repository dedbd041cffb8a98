// The built-in palette, the nearest-entry rule, the 16-bit pixel formats and colour tables.
#include <gtest/gtest.h>

#include "formats/palette.h"

namespace {

using namespace formats;

TEST(OverlayPalette, FixedEntriesAndCube) {
  const uint8_t* p = builtin_palette();
  auto rgb = [&](int i) { return std::vector<int>{p[3 * i], p[3 * i + 1], p[3 * i + 2]}; };
  EXPECT_EQ(rgb(0), (std::vector<int>{0, 0, 0}));
  EXPECT_EQ(rgb(1), (std::vector<int>{8, 8, 8}));
  EXPECT_EQ(rgb(254), (std::vector<int>{248, 248, 248}));
  EXPECT_EQ(rgb(255), (std::vector<int>{255, 255, 255}));
  EXPECT_EQ(rgb(2), (std::vector<int>{16, 16, 16}));
  EXPECT_EQ(rgb(253), (std::vector<int>{240, 240, 240}));                 // R 6, G 5, B 5
  EXPECT_EQ(rgb(2 + 36 * 3 + 6 * 1 + 4), (std::vector<int>{144, 80, 208}));  // R 3, G 1, B 4
}

TEST(OverlayPalette, NearestEntryRule) {
  struct Case {
    int r, g, b, entry;
  } cases[] = {
      {0, 0, 0, 0},        {10, 10, 3, 0},       {10, 10, 4, 1},  // s = 23 / 24 near black
      {15, 16, 16, 1},     {16, 16, 16, 2},      // r reaches 16: the cube
      {0, 40, 0, 2 + 6 * 0}, {255, 0, 0, 2 + 36 * 6},
      {240, 255, 255, 2 + 36 * 6 + 6 * 5 + 5},   // r <= 240 still the cube
      {248, 248, 248, 254}, {245, 245, 254, 254}, // s = 744 < 745
      {255, 245, 245, 255}, {255, 255, 255, 255}, // s = 745 and up
      {241, 240, 240, 254},                       // every cube bound passed, s = 721
      {241, 239, 240, 2 + 36 * 6 + 6 * 5 + 5},    // r + g = 480: still the cube
  };
  for (const Case& c : cases) {
    EXPECT_EQ(nearest_entry(c.r, c.g, c.b), c.entry) << c.r << "," << c.g << "," << c.b;
  }
  // Every built-in cube colour maps onto itself.
  const uint8_t* p = builtin_palette();
  for (int i = 0; i < 256; ++i)
    EXPECT_EQ(nearest_entry(p[3 * i], p[3 * i + 1], p[3 * i + 2]), i) << i;
}

TEST(OverlayPalette, PixelFormatsBothWays) {
  set_screen_format(11);  // 5-6-5
  EXPECT_TRUE(screen_format().is565());
  EXPECT_EQ(pixel16(255, 255, 255), 0xFFFF);
  EXPECT_EQ(pixel16(8, 4, 8), (1 << 11) | (1 << 5) | 1);
  EXPECT_EQ(widen(0xFFFF), 0xFFF8FCF8u);
  EXPECT_EQ(widen(pixel16(200, 100, 50)), 0xFFC86430u);
  set_screen_format(10);  // 5-5-5
  EXPECT_FALSE(screen_format().is565());
  EXPECT_EQ(pixel16(255, 255, 255), 0x7FFF);
  EXPECT_EQ(pixel16(8, 8, 8), (1 << 10) | (1 << 5) | 1);
  EXPECT_EQ(widen(0x7FFF), 0xFFF8F8F8u);
  EXPECT_EQ(builtin_screen_table()[255], 0x7FFF);
  set_screen_format(11);
  EXPECT_EQ(builtin_screen_table()[255], 0xFFFF);
}

TEST(OverlayPalette, HalfBlendPerChannel) {
  for (int red_pos : {11, 10}) {
    set_screen_format(red_pos);
    const uint16_t a = pixel16(248, 0, 96), b = pixel16(0, 248, 40);
    const uint32_t wa = widen(a), wb = widen(b), wm = widen(blend50(a, b));
    for (int shift : {16, 8, 0}) {
      const int ca = wa >> shift & 255, cb = wb >> shift & 255, cm = wm >> shift & 255;
      // (source + destination) >> 1 in the channel's own bits.
      const int unit = (red_pos == 11 && shift == 8) ? 4 : 8;
      EXPECT_EQ(cm / unit, (ca / unit + cb / unit) / 2) << red_pos << " " << shift;
    }
    EXPECT_EQ(blend50(0xFFFF & (red_pos == 11 ? 0xFFFF : 0x7FFF), 0), red_pos == 11 ? 0x7BEF : 0x3DEF);
  }
  set_screen_format(11);
}

TEST(OverlayPalette, DecalAlphaAndMask) {
  uint8_t pal[768] = {};
  pal[3] = 255, pal[4] = 255, pal[5] = 255;  // 1 white
  pal[6] = 30, pal[7] = 20, pal[8] = 10;     // 2 dark
  uint32_t t[256];
  build_decal_table(pal, true, t);  // translucency refused: opaque unless black
  EXPECT_EQ(t[0], 0u);
  EXPECT_EQ(t[1], 0xF8F8F8F8u);
  EXPECT_EQ(t[2] >> 24, 0xF8u);
  build_decal_table(pal, false, t);  // auto: darker is more transparent
  EXPECT_EQ(t[1], 0xF8F8F8F8u);      // min(255, 765 * 45000 >> 16) = 255
  EXPECT_EQ(t[2], (uint32_t((60 * 45000) >> 16) << 24 | 30u << 16 | 20u << 8 | 10u) & 0xF8F8F8F8u);
  uint8_t renderer[1024];
  build_renderer_palette(pal, renderer);
  EXPECT_EQ(renderer[8], 30);
  EXPECT_EQ(renderer[11], 0);
}

}  // namespace
