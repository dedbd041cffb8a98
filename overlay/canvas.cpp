// The tools' 8-bit canvas in the arena: its row table, the drawing colour, clipped drawing of
// rectangles, lines and pixels, and the highlight frame.
#include "overlay/canvas.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "core/arena.h"

namespace overlay {
namespace {

// The row table over the arena block (laid out once and kept, as the arena is), the drawing
// colour and the highlight frame shown. reset() blanks the canvas and forgets the frame.
struct CanvasState {
  uint8_t* rows[kCanvasHeight] = {};
  bool ready = false;
  int colour = 255;
  bool highlight = false;
  int hx1 = 0, hy1 = 0, hx2 = 0, hy2 = 0;
  void reset() {
    // rows[0] is null before setup(), hence the test. The highlight can simply be forgotten, since
    // blanked pixels need no second XOR.
    if (ready) std::memset(rows[0], 0, size_t(kCanvasWidth) * kCanvasHeight);
    colour = 255;
    highlight = false;
    hx1 = hy1 = hx2 = hy2 = 0;
  }
};
constinit CanvasState g_canvas;

void setup() {
  if (!arena::ready()) arena::init();
  uint8_t* base = arena::block(arena::Block::canvas);
  // Rows lie back to back, the last one at offset 479 * 640 = 306560, so a single memset from
  // rows[0] can blank the canvas.
  for (int y = 0; y < kCanvasHeight; ++y) g_canvas.rows[y] = base + y * kCanvasWidth;
  g_canvas.ready = true;
}

inline void plot(int x, int y, int colour) {
  // As unsigned, a negative coordinate becomes huge and fails the same comparison: -1 turns into
  // 4294967295. Callers must have run canvas() before, as the row table is null until then.
  if (unsigned(x) < unsigned(kCanvasWidth) && unsigned(y) < unsigned(kCanvasHeight))
    g_canvas.rows[y][x] = uint8_t(colour);
}

}  // namespace

uint8_t* canvas() {
  if (!g_canvas.ready) setup();
  return g_canvas.rows[0];
}

uint8_t* canvas_row(int y) {
  if (!g_canvas.ready) setup();
  return g_canvas.rows[y];
}

void canvas_reset() { g_canvas.reset(); }

void set_drawing_colour(int c) { g_canvas.colour = c & 255; }
int drawing_colour() { return g_canvas.colour; }

void canvas_clear() { std::memset(canvas(), 0, size_t(kCanvasWidth) * kCanvasHeight); }

void fill_rect(int x1, int y1, int x2, int y2, int colour) {
  // Called for its side effect: it fills the row table used below.
  canvas();
  x1 = std::max(x1, 0);
  y1 = std::max(y1, 0);
  x2 = std::min(x2, kCanvasWidth - 1);
  y2 = std::min(y2, kCanvasHeight - 1);
  if (x1 > x2 || y1 > y2) return;
  const size_t n = size_t(x2 - x1 + 1);
  if (colour >= 0) {
    for (int y = y1; y <= y2; ++y) std::memset(g_canvas.rows[y] + x1, colour & 255, n);
  } else {
    // The low byte of -colour, so -255 gives 255. Negating in 64 bits avoids overflow for the
    // lowest int.
    const uint8_t mask = uint8_t(-int64_t(colour));
    for (int y = y1; y <= y2; ++y)
      for (size_t i = 0; i < n; ++i) g_canvas.rows[y][x1 + i] ^= mask;
  }
}

void outline_rect(int x1, int y1, int x2, int y2, int colour) {
  // Negative colours do not XOR here: plot() stores the low byte, so -1 writes 255. Corners are
  // drawn twice, which changes nothing.
  draw_line(x1, y1, x2, y1, colour);
  draw_line(x2, y1, x2, y2, colour);
  draw_line(x2, y2, x1, y2, colour);
  draw_line(x1, y2, x1, y1, colour);
}

void draw_line(int x1, int y1, int x2, int y2, int colour) {
  canvas();
  // Keep far-off end points from overflowing the error terms; a line that long is clipped
  // pixel by pixel anyway.
  constexpr int kLimit = 1 << 20;
  x1 = std::clamp(x1, -kLimit, kLimit);
  x2 = std::clamp(x2, -kLimit, kLimit);
  y1 = std::clamp(y1, -kLimit, kLimit);
  y2 = std::clamp(y2, -kLimit, kLimit);
  const int dx = std::abs(x2 - x1), dy = std::abs(y2 - y1);
  const int sx = x1 < x2 ? 1 : -1, sy = y1 < y2 ? 1 : -1;
  int x = x1, y = y1;
  if (dx >= dy) {
    // err starts at half the long side and y steps when it drops below 0. From (0,0) to (4,2) it
    // runs 2, 0, -2 and back to 2, giving (0,0), (1,0), (2,1), (3,1), (4,2).
    int err = dx / 2;
    for (int i = 0; i <= dx; ++i) {
      plot(x, y, colour);
      x += sx;
      err -= dy;
      if (err < 0) {
        y += sy;
        err += dx;
      }
    }
  } else {
    int err = dy / 2;
    for (int i = 0; i <= dy; ++i) {
      plot(x, y, colour);
      y += sy;
      err -= dx;
      if (err < 0) {
        x += sx;
        err += dy;
      }
    }
  }
}

int read_pixel(int x, int y) {
  if (unsigned(x) >= unsigned(kCanvasWidth) || unsigned(y) >= unsigned(kCanvasHeight)) return 0;
  return canvas_row(y)[x];
}

void highlight_on(int x1, int y1, int x2, int y2) {
  // The old frame has to be undone while hx1 to hy2 still hold its corners.
  if (g_canvas.highlight) highlight_off();
  g_canvas.hx1 = x1;
  g_canvas.hy1 = y1;
  g_canvas.hx2 = x2;
  g_canvas.hy2 = y2;
  fill_rect(x1, y1, x2, y2, -255);
  g_canvas.highlight = true;
}

void highlight_off() {
  if (!g_canvas.highlight) return;
  // XOR with 255 twice restores a pixel: 10 becomes 245, then 10 again. This needs the same
  // corners as the first fill.
  fill_rect(g_canvas.hx1, g_canvas.hy1, g_canvas.hx2, g_canvas.hy2, -255);
  g_canvas.highlight = false;
}

bool highlight_shown() { return g_canvas.highlight; }

void draw_image_scaled(const uint8_t* pixels, int width, int height, int x1, int y1, int x2,
                       int y2) {
  if (!pixels || width < 1 || height < 1 || x2 < x1 || y2 < y1) return;
  canvas();
  const int64_t w = int64_t(x2) - x1 + 1, h = int64_t(y2) - y1 + 1;
  // Source pixels per canvas pixel, times 65536. An image 320 wide drawn 640 wide gives 32768, so
  // column 3 reads source column 98304 >> 16 = 1.
  const int64_t step_x = (int64_t(width) << 16) / w;
  const int64_t step_y = (int64_t(height) << 16) / h;
  // Clipping narrows the loops alone; source positions still count from x1 and y1, so an image
  // partly off the canvas is cut, not shifted or squeezed.
  const int cx1 = std::max(x1, 0), cx2 = std::min(x2, kCanvasWidth - 1);
  const int cy1 = std::max(y1, 0), cy2 = std::min(y2, kCanvasHeight - 1);
  for (int y = cy1; y <= cy2; ++y) {
    const int64_t sy = std::min<int64_t>(((y - y1) * step_y) >> 16, height - 1);
    const uint8_t* src = pixels + sy * width;
    for (int x = cx1; x <= cx2; ++x) {
      const int64_t sx = std::min<int64_t>(((x - x1) * step_x) >> 16, width - 1);
      g_canvas.rows[y][x] = src[sx];
    }
  }
}

}  // namespace overlay
