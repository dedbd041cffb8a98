// "panels.pcx": the 128-pixel-wide sheet of tool graphics, in the built-in palette. Rows 0-3
// hold the 4 x 4 border tiles of windows, buttons and fields (whose row-0 pixels double as the
// toolkit's colours), rows 4-25 the title-bar image, rows 26-39 the two corner icons and rows
// 40-55 the mouse pointer. The style is a light bevelled one with a blue frame.
#include <cstring>

#include "assets/bitmap8.h"
#include "assets/generators.h"
#include "formats/palette.h"

namespace assets {
namespace {

int c(int r, int g, int b) { return formats::nearest_entry(r, g, b); }

struct Theme {
  int frame = c(16, 80, 144);       // window outline, title bar, browser title line
  int back = c(208, 208, 208);      // window background
  int white = 255;
  int light = c(240, 240, 240);
  int shadow = c(144, 144, 144);
  int dark = c(80, 80, 80);
  int ink = c(16, 16, 16);          // message text, button labels, input text
  int face = c(176, 208, 240);      // button face
  int face_light = c(208, 240, 240);
  int face_dark = c(80, 144, 208);
  int gloss = c(80, 144, 208);
  int gloss2 = c(16, 112, 208);
  int navy = c(16, 16, 80);
};

// Ring colours of a bevelled 4-pixel border, from the outer ring in: [ring][0] for the top and
// left sides, [ring][1] for the bottom and right sides.
using Rings = int[4][2];

// One 4 x 4 border tile. (ox, oy): which sides face outward (-1 left/top, +1 right/bottom,
// 0 none).
void tile(Bitmap8& s, int col, int ox, int oy, const Rings& rings) {
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) {
      const int dx = ox < 0 ? x : ox > 0 ? 3 - x : 4;  // distance to the outer side
      const int dy = oy < 0 ? y : oy > 0 ? 3 - y : 4;
      int ring, side;
      if (dx < dy || (dx == dy && ((ox < 0) != (oy > 0)))) {
        ring = dx;
        side = ox > 0;
      } else {
        ring = dy;
        side = oy > 0;
      }
      s.at(col + x, y) = uint8_t(ring > 3 ? rings[3][0] : rings[ring][side]);
    }
}

// The nine tiles of one style at columns base .. base + 35 (face tile at base + 16).
void style(Bitmap8& s, int base, const Rings& rings) {
  tile(s, base + 0, -1, -1, rings);
  tile(s, base + 4, 0, -1, rings);
  tile(s, base + 8, 1, -1, rings);
  tile(s, base + 12, -1, 0, rings);
  tile(s, base + 16, 0, 0, rings);
  tile(s, base + 20, 1, 0, rings);
  tile(s, base + 24, -1, 1, rings);
  tile(s, base + 28, 0, 1, rings);
  tile(s, base + 32, 1, 1, rings);
}

void title_image(Bitmap8& s, const Theme& t) {
  static const int kBayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
  for (int y = 0; y < 22; ++y)
    for (int x = 0; x < 128; ++x) {
      int v = y < 2 ? t.gloss : t.gloss2;
      // The gloss fades out over the right half into the plain fill colour (index 0 shows it).
      if (y < 8 && x >= 64 && (x - 64) / 4 > kBayer[y & 3][x & 3]) v = 0;
      if (y >= 8) v = 0;
      s.at(x, 4 + y) = uint8_t(v);
    }
  // Emblem at the left end: a small bevelled diamond.
  for (int y = 0; y < 13; ++y)
    for (int x = 0; x < 13; ++x) {
      const int d = std::abs(x - 6) + std::abs(y - 6);
      if (d > 6) continue;
      const int v = d == 6 ? t.navy : (x + y < 12 ? t.white : t.face_dark);
      s.at(6 + x, 4 + 4 + y) = uint8_t(d < 3 ? t.face : v);
    }
}

// A 15 x 14 box of the title bar: bevelled face with a bar (minimise) or a cross (close).
void box(Bitmap8& s, int x0, int y0, bool cross, const Theme& t) {
  s.fill(x0, y0, x0 + 14, y0 + 13, t.back);
  for (int i = 0; i < 15; ++i) {
    s.set(x0 + i, y0, t.white);
    s.set(x0 + i, y0 + 13, t.ink);
  }
  for (int i = 0; i < 14; ++i) {
    s.set(x0, y0 + i, t.white);
    s.set(x0 + 14, y0 + i, t.ink);
  }
  for (int i = 1; i < 14; ++i) s.set(x0 + i, y0 + 12, t.shadow);
  for (int i = 1; i < 13; ++i) s.set(x0 + 13, y0 + i, t.shadow);
  if (cross) {
    for (int i = 0; i < 7; ++i) {
      s.set(x0 + 4 + i, y0 + 3 + i, t.ink);
      s.set(x0 + 5 + i, y0 + 3 + i, t.ink);
      s.set(x0 + 10 - i, y0 + 3 + i, t.ink);
      s.set(x0 + 11 - i, y0 + 3 + i, t.ink);
    }
  } else {
    s.fill(x0 + 4, y0 + 8, x0 + 10, y0 + 9, t.ink);
  }
}

void pointer(Bitmap8& s) {
  static const char* kArrow[16] = {
      "X...............", "XX..............", "XoX.............", "XooX............",
      "XoooX...........", "XooooX..........", "XoooooX.........", "XooooooX........",
      "XoooooooX.......", "XooooooooX......", "XoooooXXXXX.....", "XooXooX.........",
      "XoX.XooX........", "XX..XooX........", "X....XooX.......", ".....XXX........"};
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      const char ch = kArrow[y][x];
      s.at(x, 40 + y) = uint8_t(ch == 'X' ? 1 : ch == 'o' ? 255 : 0);
    }
}

}  // namespace

Bitmap8 make_panels() {
  const Theme t;
  Bitmap8 s(128, 56, 0);
  std::memcpy(s.palette, formats::builtin_palette(), 768);
  s.fill(0, 0, 127, 3, t.back);
  const Rings window = {{t.frame, t.frame}, {t.white, t.dark}, {t.light, t.shadow},
                        {t.back, t.back}};
  const Rings button = {{t.shadow, t.white}, {t.ink, t.ink}, {t.face_light, t.face_dark},
                        {t.face, t.face}};
  const Rings field = {{t.shadow, t.white}, {t.ink, t.light}, {t.white, t.white},
                       {t.white, t.white}};
  style(s, 0, window);
  style(s, 36, button);
  style(s, 72, field);
  s.at(0, 0) = uint8_t(t.back);  // window background colour
  s.at(37, 0) = uint8_t(t.ink);  // button labels and carets
  title_image(s, t);
  // Corner icons: minimise and close boxes; the second icon has no close box.
  s.fill(0, 26, 67, 39, t.frame);
  box(s, 0, 26, false, t);
  box(s, 18, 26, true, t);
  box(s, 34, 26, false, t);
  pointer(s);
  return s;
}

bool generate_panels(const std::filesystem::path& base) {
  const Bitmap8 s = make_panels();
  return s.write(base / "data" / "panels.pcx") && s.write(base / "data" / "panels2.pcx");
}

}  // namespace assets
