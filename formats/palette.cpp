// The built-in palette and its nearest-colour rule, the 16-bit screen format and its pixel
// conversions, and the screen, renderer and decal tables built from a palette.
#include "formats/palette.h"

#include <algorithm>

namespace formats {
namespace {

struct Builtin {
  uint8_t rgb[kPaletteBytes];
  constexpr Builtin() : rgb() {
    constexpr uint8_t reds[7] = {16, 48, 80, 144, 176, 208, 240};
    constexpr uint8_t levels[6] = {16, 80, 112, 144, 208, 240};
    for (int r = 0; r < 7; ++r)
      for (int g = 0; g < 6; ++g)
        for (int b = 0; b < 6; ++b) {
          const int i = 2 + 36 * r + 6 * g + b;
          rgb[3 * i] = reds[r];
          rgb[3 * i + 1] = levels[g];
          rgb[3 * i + 2] = levels[b];
        }
    for (int c = 0; c < 3; ++c) {
      rgb[3 + c] = 8;
      rgb[3 * 254 + c] = 248;
      rgb[3 * 255 + c] = 255;
    }
  }
};
constexpr Builtin kBuiltin;

// The screen format in force and the built-in palette's screen table, built on first use.
struct PaletteState {
  ScreenFormat format;
  uint16_t builtin_table[256] = {};
  bool table_ready = false;
  void reset() { *this = PaletteState{}; }
};
constinit PaletteState g_palette;

void rebuild_builtin_table() {
  build_screen_table(kBuiltin.rgb, g_palette.builtin_table);
  g_palette.table_ready = true;
}

}  // namespace

const uint8_t* builtin_palette() { return kBuiltin.rgb; }

int nearest_entry(int r, int g, int b) {
  const int s = r + g + b;
  if (r < 16 && r + g < 32 && s < 48) return s > 23 ? 1 : 0;
  if (r <= 240 || r + g <= 480 || s <= 720)
    return 2 + 36 * ((r * 1792) >> 16) + 6 * ((g * 1536) >> 16) + ((b * 1536) >> 16);
  return s < 745 ? 254 : 255;
}

void set_screen_format(int red_pos) {
  if (red_pos == 10)
    g_palette.format = ScreenFormat{10, 5, 0, 8, 8, 8};
  else
    g_palette.format = ScreenFormat{11, 5, 0, 8, 4, 8};
  rebuild_builtin_table();
}

const ScreenFormat& screen_format() { return g_palette.format; }

uint16_t pixel16(int r, int g, int b) {
  const ScreenFormat& f = g_palette.format;
  return uint16_t((r / f.red_div) << f.red_pos | (g / f.green_div) << f.green_pos |
                  (b / f.blue_div) << f.blue_pos);
}

uint32_t widen(uint16_t p) {
  uint32_t r, g, b;
  if (g_palette.format.is565()) {
    r = (p >> 11 & 31) * 8;
    g = (p >> 5 & 63) * 4;
  } else {
    r = (p >> 10 & 31) * 8;
    g = (p >> 5 & 31) * 8;
  }
  b = (p & 31) * 8;
  return 0xFF000000u | r << 16 | g << 8 | b;
}

uint16_t blend50(uint16_t src, uint16_t dst) {
  // floor((s + d) / 2) per channel: the common bits plus half the differing ones, with each
  // channel's lowest bit kept out of the shift so it cannot spill into the channel below.
  const uint16_t low_clear = g_palette.format.is565() ? 0xF7DE : 0x7BDE;
  return uint16_t((src & dst) + (((src ^ dst) & low_clear) >> 1));
}

void build_screen_table(const uint8_t* palette, uint16_t* out) {
  for (int i = 0; i < 256; ++i)
    out[i] = pixel16(palette[3 * i], palette[3 * i + 1], palette[3 * i + 2]);
}

const uint16_t* builtin_screen_table() {
  if (!g_palette.table_ready) rebuild_builtin_table();
  return g_palette.builtin_table;
}

void build_renderer_palette(const uint8_t* palette, uint8_t* out) {
  for (int i = 0; i < 256; ++i) {
    out[4 * i] = palette[3 * i];
    out[4 * i + 1] = palette[3 * i + 1];
    out[4 * i + 2] = palette[3 * i + 2];
    out[4 * i + 3] = 0;
  }
}

void build_decal_table(const uint8_t* palette, bool refuse_auto_translucency, uint32_t* out) {
  for (int i = 0; i < 256; ++i) {
    const uint32_t r = palette[3 * i], g = palette[3 * i + 1], b = palette[3 * i + 2];
    uint32_t alpha;
    if (refuse_auto_translucency)
      alpha = (r | g | b) ? 255 : 0;
    else
      alpha = std::min<uint32_t>(255, ((r + g + b) * 45000) >> 16);
    out[i] = (alpha << 24 | r << 16 | g << 8 | b) & 0xF8F8F8F8u;
  }
}

}  // namespace formats
