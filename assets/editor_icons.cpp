// "data/mini02.pcx": the virtual editor's menu-bar icons, one row of 20 x 20 cells in the
// built-in palette, in the order of the editor's menu-bar commands: 3D view, top, back and
// right view, previous and next element, reset x/y/z position, reset x/y/z rotation, restore
// scaling, undo, move the menu bar, minimise, exit, sprite mode. Colour 0 is transparent.
#include <algorithm>
#include <cstring>
#include <string>

#include "assets/bitmap8.h"
#include "assets/generators.h"
#include "formats/palette.h"

namespace assets {
namespace {

constexpr int kCell = 20, kIcons = 18;

int c(int r, int g, int b) { return formats::nearest_entry(r, g, b); }

// A bevelled button face filling the cell at x0.
void face(Bitmap8& b, int x0) {
  const int light = c(240, 240, 240), shadow = c(112, 112, 112), body = c(196, 212, 232);
  b.fill(x0, 0, x0 + kCell - 1, kCell - 1, body);
  b.line(x0, 0, x0 + kCell - 1, 0, light);
  b.line(x0, 0, x0, kCell - 1, light);
  b.line(x0, kCell - 1, x0 + kCell - 1, kCell - 1, shadow);
  b.line(x0 + kCell - 1, 0, x0 + kCell - 1, kCell - 1, shadow);
}

// A short label centred in the cell, its coverage thresholded to one ink colour.
bool label(Bitmap8& b, int x0, const std::string& text, int ink, int size = 12) {
  const TextCoverage t = render_text(kSansBold, size, text);
  if (!t.ok()) return false;
  const int ox = x0 + (kCell - t.width) / 2, oy = (kCell - t.height) / 2;
  for (int y = 0; y < t.height; ++y)
    for (int x = 0; x < t.width; ++x)
      if (t.get(x, y) >= 100) b.set(ox + x, oy + y, ink);
  return true;
}

// A wireframe square seen from one side, with the eye's axis letter.
void flat_view(Bitmap8& b, int x0, const char* letter, int ink) {
  const int frame = c(16, 80, 144);
  b.fill(x0 + 3, 3, x0 + 16, 16, c(240, 248, 255));
  for (int i = 3; i <= 16; ++i) {
    b.set(x0 + i, 3, frame), b.set(x0 + i, 16, frame);
    b.set(x0 + 3, i, frame), b.set(x0 + 16, i, frame);
  }
  label(b, x0, letter, ink, 11);
}

bool generate(const std::filesystem::path& base) {
  Bitmap8 b(kCell * kIcons, kCell);
  std::memcpy(b.palette, formats::builtin_palette(), 768);
  const int ink = c(16, 16, 48), blue = c(16, 64, 160), red = c(176, 24, 24), green = c(16, 120, 32);
  for (int i = 0; i < kIcons; ++i) face(b, i * kCell);
  // 3D view: a small cube in perspective.
  {
    const int x = 0;
    b.fill(x + 4, 7, x + 12, 15, c(240, 248, 255));
    for (int i = 0; i <= 8; ++i) {
      b.set(x + 4 + i, 7, blue), b.set(x + 4 + i, 15, blue);
      b.set(x + 4, 7 + i, blue), b.set(x + 12, 7 + i, blue);
      b.set(x + 8 + i, 3, blue), b.set(x + 16, 3 + i, blue);
    }
    b.line(x + 4, 7, x + 8, 3, blue);
    b.line(x + 12, 7, x + 16, 3, blue);
    b.line(x + 12, 15, x + 16, 11, blue);
  }
  flat_view(b, 1 * kCell, "T", ink);
  flat_view(b, 2 * kCell, "B", ink);
  flat_view(b, 3 * kCell, "R", ink);
  // Previous and next element: solid triangles.
  for (int i = 0; i < 6; ++i) {
    b.line(4 * kCell + 6 + i, 10 - i, 4 * kCell + 6 + i, 10 + i, green);
    b.line(5 * kCell + 13 - i, 10 - i, 5 * kCell + 13 - i, 10 + i, green);
  }
  const char* axes[3] = {"X", "Y", "Z"};
  for (int a = 0; a < 3; ++a) {
    if (!label(b, (6 + a) * kCell, axes[a], blue)) return false;
    label(b, (9 + a) * kCell, std::string(axes[a]) + "\xB0", red, 11);
  }
  label(b, 12 * kCell, "S", ink);
  label(b, 13 * kCell, "U", ink);
  // Move the menu bar: a double arrow up and down.
  {
    const int x = 14 * kCell + 9;
    b.line(x, 3, x, 16, ink);
    b.line(x + 1, 3, x + 1, 16, ink);
    for (int i = 0; i < 4; ++i) {
      b.line(x - i, 3 + i, x + 1 + i, 3 + i, ink);
      b.line(x - i, 16 - i, x + 1 + i, 16 - i, ink);
    }
  }
  // Minimise: a bar at the bottom.
  b.fill(15 * kCell + 5, 13, 15 * kCell + 14, 15, ink);
  // Exit: a red cross.
  for (int i = 0; i < 10; ++i) {
    const int x = 16 * kCell + 5 + i;
    b.fill(x, 5 + i, x + 1, 5 + i, red);
    b.fill(x, 14 - i, x + 1, 14 - i, red);
  }
  // Sprite mode: a dot inside a dashed clip rectangle.
  {
    const int x = 17 * kCell;
    for (int i = 3; i <= 16; i += 2) {
      b.set(x + i, 3, ink), b.set(x + i, 16, ink);
      b.set(x + 3, i, ink), b.set(x + 16, i, ink);
    }
    b.fill(x + 8, 8, x + 11, 11, red);
  }
  return b.write(base / "data" / "mini02.pcx");
}

}  // namespace

bool generate_editor_icons(const std::filesystem::path& base) { return generate(base); }

}  // namespace assets
