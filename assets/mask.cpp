// "data/mask.pcx": the layout of the element panel. Each rectangle in one of four palette
// indexes is part of the form, in scan order (rows from the top, each from the left): 218 a
// field, 32 a button, 7 and 248 labelled group frames. Frames are drawn as their top row and
// side columns only, so the fields inside them start rectangles of their own. The value
// fields of one row begin one pixel lower for each later field of the line order, which keeps
// the slot numbers in element-line order (value X, Y, Z, then the spreads X, Y, Z).
#include <cstring>

#include "assets/bitmap8.h"
#include "assets/generators.h"
#include "formats/palette.h"

namespace assets {
namespace {

constexpr int kField = 218, kButton = 32, kValueFrame = 7, kGroupFrame = 248;

void frame(Bitmap8& m, int x1, int y1, int x2, int y2, int kind) {
  m.fill(x1, y1, x2, y1, kind);
  m.fill(x1, y1, x1, y2, kind);
  m.fill(x2, y1, x2, y2, kind);
}

}  // namespace

bool generate_mask(const std::filesystem::path& base) {
  Bitmap8 m(640, 480, 0);
  std::memcpy(m.palette, formats::builtin_palette(), 768);
  // Name, Aspect, Sound and Brain: slot 0 the name field, slots 1-3 the buttons.
  const int gx[4][2] = {{16, 228}, {236, 360}, {368, 492}, {500, 620}};
  for (int i = 0; i < 4; ++i) {
    frame(m, gx[i][0], 36, gx[i][1], 88, kGroupFrame);
    m.fill(gx[i][0] + 8, 60, gx[i][1] - 8, 83, i == 0 ? kField : kButton);
  }
  // Position, rotation, velocity and spin: a value and a spread field in each of the twelve
  // frames, the "+/-" hint between them at x = 98 + 204 column, y = 134 + 70 row.
  for (int row = 0; row < 4; ++row)
    for (int col = 0; col < 3; ++col) {
      const int x = 16 + 204 * col, y = 108 + 70 * row;
      frame(m, x, y, x + 192, y + 58, kValueFrame);
      m.fill(x + 8, y + 24 + col, x + 76, y + 47, kField);
      m.fill(x + 108, y + 27 + col, x + 184, y + 47, kField);
    }
  // Credits (value and spread), Element ID, Radius.
  const int y = 388;
  frame(m, 16, y, 208, y + 46, kValueFrame);
  m.fill(24, y + 20, 92, y + 41, kField);
  m.fill(124, y + 21, 200, y + 41, kField);
  for (int col = 1; col < 3; ++col) {
    const int x = 16 + 204 * col;
    frame(m, x, y, x + 192, y + 46, kValueFrame);
    m.fill(x + 8, y + 21 + col, x + 184, y + 41, kField);
  }
  // The four page buttons, slots 32-35.
  for (int i = 0; i < 4; ++i) m.fill(16 + 152 * i, 444, 156 + 152 * i, 467, kButton);
  return m.write(base / "data" / "mask.pcx");
}

}  // namespace assets
