// The panels sheet, the back-buffer save and restore, and the presenting of the canvas, the
// mouse pointer and full-screen pictures.
#include "overlay/overlay_present.h"

#include <algorithm>
#include <cstring>

#include "core/arena.h"
#include "overlay/canvas.h"
#include "overlay/font.h"
#include "overlay/image.h"
#include "overlay/overlay_env.h"
#include "formats/palette.h"

namespace overlay {
namespace {

// The rows of the panels sheet loaded, whether the next canvas shown goes without the pointer,
// and the back buffer's picture while the screen shows something else. reset() keeps the sheet
// (it stays loaded in the arena).
struct PresentState {
  // Rows really filled by the last sheet, at most kPanelsRows; panels_pixel tests against the full
  // block instead, where the rows below hold 0.
  int panels_height = 0;
  bool skip_pointer = false;
  // One static copy of the screen, 640 * 480 * 2 = 614400 bytes, which would be large for the
  // stack. There is no room for a second picture, so saves cannot be nested.
  uint16_t saved_back[platform::kScreenWidth * platform::kScreenHeight] = {};
  void reset() { skip_pointer = false; }
};
constinit PresentState g_present;

// Rows are copied one by one through row(y), so nothing here depends on how the surface spaces its
// rows in memory.
void save_back() {
  platform::Surface& b = platform::back_buffer();
  for (int y = 0; y < platform::kScreenHeight; ++y)
    std::memcpy(g_present.saved_back + y * platform::kScreenWidth, b.row(y),
                platform::kScreenWidth * sizeof(uint16_t));
}

void restore_back() {
  platform::Surface& b = platform::back_buffer();
  for (int y = 0; y < platform::kScreenHeight; ++y)
    std::memcpy(b.row(y), g_present.saved_back + y * platform::kScreenWidth,
                platform::kScreenWidth * sizeof(uint16_t));
}

// Shows what fill() draws into the back buffer on the screen, then gives the back buffer its
// picture back. Nothing is shown while the display is off.
template <class Fill>
void show_on_screen(Fill fill) {
  // Leaving before the save keeps both the back buffer and the saved copy unchanged when the
  // display cannot be restored.
  if (platform::display_lost() && !platform::display_restore()) return;
  // The order matters: the flip shows whatever the back buffer holds, so the old picture may
  // return only after it. fill must not call show_on_screen itself, since the inner save would
  // overwrite the outer picture.
  save_back();
  fill(platform::back_buffer());
  platform::display_flip();
  restore_back();
}

}  // namespace

void start_overlay() {
  const platform::PixelFormat f = platform::pixel_format();
  formats::set_screen_format(f.green_bits == 6 ? 11 : 10);
  // The result is ignored, so start-up goes on when the sheet cannot be read.
  load_panels();
  select_font(kFontNormal);
  install_aspect_loaders();
  canvas_clear();
}

void set_panels(const formats::PcxImage& image) {
  if (!arena::ready() && !arena::init()) return;
  uint8_t* sheet = panels();
  // Clearing first gives the padding and removes the previous sheet. A 100 x 200 image leaves
  // columns 100 to 127 at 0 and loses its rows from 128 on.
  std::memset(sheet, 0, size_t(kPanelsWidth) * kPanelsRows);
  g_present.panels_height = std::min(image.height, kPanelsRows);
  const int w = std::min(image.width, kPanelsWidth);
  // Source rows are image.width apart and sheet rows kPanelsWidth apart, so each row is copied on
  // its own.
  for (int y = 0; y < g_present.panels_height; ++y)
    std::memcpy(sheet + y * kPanelsWidth, image.pixels.data() + size_t(y) * image.width,
                size_t(w));
}

bool load_panels() {
  formats::PcxImage image;
  formats::read_pcx(data_folder() + "panels.pcx", image);
  formats::remap_to_builtin(image);
  set_panels(image);
  return image.valid;
}

uint8_t* panels() {
  if (!arena::ready()) arena::init();
  return arena::block(arena::Block::panels);
}

int panels_height() { return g_present.panels_height; }

int panels_pixel(int x, int y) {
  // The unsigned casts catch negative coordinates with the same test: -1 becomes a huge value and
  // gives 0.
  if (unsigned(x) >= unsigned(kPanelsWidth) || unsigned(y) >= unsigned(kPanelsRows)) return 0;
  return panels()[y * kPanelsWidth + x];
}

void canvas_to_surface(platform::Surface& s) {
  const uint16_t* table = formats::builtin_screen_table();
  const int h = std::min(s.height, kCanvasHeight), w = std::min(s.width, kCanvasWidth);
  for (int y = 0; y < h; ++y) {
    const uint8_t* src = canvas_row(y);
    uint16_t* dst = s.row(y);
    for (int x = 0; x < w; ++x) dst[x] = table[src[x]];
  }
}

void present_reset() { g_present.reset(); }

void suppress_pointer_once() { g_present.skip_pointer = true; }

void draw_pointer(platform::Surface& s, int px, int py) {
  if (px < 0 || py < 0) return;
  const uint16_t* table = formats::builtin_screen_table();
  // The part of the pointer still on the canvas: at px = 630 on a surface 640 wide, 10 columns
  // remain. Past the edge the difference is negative and the clamp makes it 0, so nothing is
  // drawn.
  const int w = std::clamp(std::min(s.width, kCanvasWidth) - px, 0, kPointerSize);
  const int h = std::clamp(std::min(s.height, kCanvasHeight) - py, 0, kPointerSize);
  for (int y = 0; y < h; ++y) {
    uint16_t* row = s.row(py + y) + px;
    for (int x = 0; x < w; ++x)
      if (const int p = panels_pixel(x, kPointerRow + y)) row[x] = table[p];
  }
}

void present_canvas_at(int px, int py) {
  const bool pointer = !g_present.skip_pointer;
  // The request is used up here even if the display turns out to be lost and nothing is shown.
  g_present.skip_pointer = false;
  // The canvas overwrites the whole area, so the pointer has to be drawn after it.
  show_on_screen([&](platform::Surface& s) {
    canvas_to_surface(s);
    if (pointer) draw_pointer(s, px, py);
  });
}

void present_canvas() {
  int x, y;
  pointer_position(x, y);
  present_canvas_at(x, y);
}

void overlay_canvas(platform::Surface& s) {
  const uint16_t* table = formats::builtin_screen_table();
  const int h = std::min(s.height, kCanvasHeight), w = std::min(s.width, kCanvasWidth);
  for (int y = 0; y < h; ++y) {
    const uint8_t* src = canvas_row(y);
    uint16_t* dst = s.row(y);
    int x = 0;
    // Four transparent pixels at a time.
    for (; x + 4 <= w; x += 4) {
      uint32_t four;
      // memcpy reads four indexes as one word without alignment or aliasing trouble. A zero word
      // means all four are transparent; with 0, 0, 7, 0 only the third pixel is written.
      std::memcpy(&four, src + x, 4);
      if (!four) continue;
      for (int i = 0; i < 4; ++i)
        if (src[x + i]) dst[x + i] = table[src[x + i]];
    }
    // The last one to three pixels when the width is not a multiple of 4.
    for (; x < w; ++x)
      if (src[x]) dst[x] = table[src[x]];
  }
}

void present_image(const formats::PcxImage& image) {
  // Unlike the canvas, the picture is drawn without saving the back buffer, so it stays there
  // after the flip.
  if (platform::display_lost() && !platform::display_restore()) return;
  uint16_t table[256];
  formats::build_screen_table(image.palette, table);
  platform::Surface& s = platform::back_buffer();
  // A picture smaller than the screen sits in the top left corner, and this clear makes the rest
  // black.
  platform::surface_clear(s);
  const int w = std::min(image.width, s.width), h = std::min(image.height, s.height);
  for (int y = 0; y < h; ++y) {
    const uint8_t* src = image.pixels.data() + size_t(y) * image.width;
    uint16_t* dst = s.row(y);
    for (int x = 0; x < w; ++x) dst[x] = table[src[x]];
  }
  platform::display_flip();
}

void clear_screen() {
  show_on_screen([](platform::Surface& s) { platform::surface_clear(s); });
}

}  // namespace overlay
