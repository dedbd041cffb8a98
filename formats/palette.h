// The fixed 256-colour palette of the engine, its nearest-entry rule, the 16-bit screen pixel
// format (5-5-5 or 5-6-5) and the colour tables built from 768-byte RGB palettes.
#pragma once
#include <cstdint>

namespace formats {

constexpr int kPaletteBytes = 768;

// The built-in palette: 0 black, 1 (8, 8, 8), 254 (248, 248, 248), 255 white, and a colour
// cube in 2..253 (entry 2 + 36 R + 6 G + B).
const uint8_t* builtin_palette();

// Nearest built-in entry of a colour.
int nearest_entry(int r, int g, int b);

// Screen pixel layout, read from the display at start-up: red at bit 10 means 5-5-5, red at
// bit 11 means 5-6-5.
struct ScreenFormat {
  int red_pos = 11, green_pos = 5, blue_pos = 0;
  int red_div = 8, green_div = 4, blue_div = 8;
  bool is565() const { return red_pos == 11; }
};
void set_screen_format(int red_pos);
const ScreenFormat& screen_format();

uint16_t pixel16(int r, int g, int b);
// A screen pixel widened to 0xAARRGGBB with alpha 0xFF.
uint32_t widen(uint16_t pixel);
// 50 % blend, each channel (source + destination) >> 1 in the current layout.
uint16_t blend50(uint16_t src, uint16_t dst);

// Screen table: 256 screen pixels of a palette.
void build_screen_table(const uint8_t* palette, uint16_t* out);
// The screen table of the built-in palette (rebuilt by set_screen_format).
const uint16_t* builtin_screen_table();
// Renderer palette: 256 x (red, green, blue, flags 0).
void build_renderer_palette(const uint8_t* palette, uint8_t* out);
// Decal table: 256 x 0xAARRGGBB, masked with 0xF8F8F8F8. With translucency refused the alpha is
// 255 for every colour but black (0); otherwise min(255, (r + g + b) * 45000 >> 16).
void build_decal_table(const uint8_t* palette, bool refuse_auto_translucency, uint32_t* out);

}  // namespace formats
