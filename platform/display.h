// The display: a 640 x 480 RGB565 front and back buffer pair presented in an SDL window
// (full screen, letterboxed 4:3) or kept in memory when headless.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/surface.h"

namespace platform {

using core::kScreenHeight;
using core::kScreenWidth;
using core::Surface;

// Pixel format of the display: bit counts of red, green and blue (always 5-6-5 here).
struct PixelFormat {
  int red_bits = 5, green_bits = 6, blue_bits = 5;
};

struct DisplayOptions {
  bool headless = false;
  int window_scale = 0;  // 0: full screen at desktop resolution; N: window of 640x480 x N
};

// Opens the display. Returns false with last_error() set when no display can be made.
bool display_open(const DisplayOptions& options);
void display_close();
bool display_headless();
const char* display_last_error();

// The back buffer every drawing operation targets; the front buffer holds the last frame shown.
Surface& back_buffer();
Surface& front_buffer();
PixelFormat pixel_format();

// Shows the back buffer: copies it to the front buffer and onto the window.
void display_flip();
// Clears a surface to black.
void surface_clear(Surface& s);
// Copies a rectangle between surfaces, clipped to both.
void surface_blit(Surface& dst, int dx, int dy, const Surface& src, int sx, int sy, int w, int h);

// Lost display: true while the window is minimised or without focus; restore() brings it back.
bool display_lost();
bool display_restore();
bool display_active();

// Render scale N (1 to 4): cameras draw into a 640·N x 480·N picture of 32 bits whose areas
// are scaled down into the back buffer; display_flip shows the large picture wherever the back
// buffer still holds what was scaled down, and the back buffer scaled up by N elsewhere.
void set_render_scale(int n);
int render_scale();
core::Surface32& large_buffer();  // the cameras' target at scale > 1 (no pixels at scale 1)
// Scales the rectangle (screen coordinates) of the large picture down into the back buffer
// and marks it as drawn large until the next display_flip.
void keep_large_area(int x, int y, int w, int h);
// The last frame shown at scale > 1 (no pixels at scale 1, where the front buffer is shown).
const core::Surface32& presented_frame();
// Screenshots: the presented frame at the drawn resolution, or the 640 x 480 front buffer
// after set_screenshot_scale(1). Writes a PNG; false on failure.
void set_screenshot_scale(int n);
bool write_screenshot(const char* path);

// The per-pixel loops of the render scale (scaling down, composing) hand row ranges to the
// runner, which calls body(ctx, first, last) for ranges that together make rows 0 .. rows,
// perhaps on other threads, and returns when all are done. Without a runner the body runs
// once on the calling thread.
using RowBody = void (*)(const void* ctx, int first, int last);
using RowRunner = void (*)(int rows, int64_t pixels, RowBody body, const void* ctx);
void set_row_runner(RowRunner runner);

// Writes a picture as a PNG (through the safe-save helper). False on failure.
bool write_png(const char* path, const Surface& s);
bool write_png(const char* path, const core::Surface32& s);
// Reads a PNG (any colour type, up to 4096 x 4096) as RGB565 pixels, row after row. False when
// it cannot be read or is not a picture of that size.
bool read_png(const std::string& path, std::vector<uint16_t>& pixels, int& width, int& height);

}  // namespace platform
