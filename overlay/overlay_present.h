// Presenting: the tool graphics sheet `panels.pcx` with the mouse pointer, the canvas straight
// onto the screen, the canvas over the back buffer, full-screen pictures and clearing.
#pragma once
#include <cstdint>
#include <string_view>

#include "platform/display.h"
#include "formats/pcx.h"

namespace overlay {

// Start-up of the 2D side: the screen pixel format from the display, the panels sheet, the
// normal font (which also gives `print` its glyphs), a clear canvas, and the loaders of the 2D
// element types installed into object initialisation.
void start_overlay();
// Forgets a pointer left out of the next presentation; the panels sheet stays.
void present_reset();

constexpr int kPanelsWidth = 128;
constexpr int kPanelsRows = 128;  // the arena block holds 128 x 128 indexes
constexpr int kPointerRow = 40, kPointerSize = 16;

// Loads "panels.pcx" from the data folder into the arena block `panels`, remapped to the
// built-in palette; rows beyond 128 are dropped, a narrower sheet is padded with 0.
bool load_panels();
// From an image already decoded (tests, the generator's checks).
void set_panels(const formats::PcxImage& image);
uint8_t* panels();
int panels_height();
// Palette index of the sheet at (x, y); 0 outside it.
int panels_pixel(int x, int y);

// Converts the whole canvas through the built-in screen table into a surface.
void canvas_to_surface(platform::Surface& s);
// The mouse pointer is left out of the next presentation only.
void suppress_pointer_once();
// The canvas with the pointer at (x, y) on the screen: the pointer's pixels of index 0 are
// transparent and those beyond the canvas are left out; the canvas itself is unchanged
// afterwards. The back buffer keeps its picture.
void present_canvas_at(int x, int y);
// As above at the mouse position.
void present_canvas();
// The pointer's pixels over a surface at (x, y), index 0 transparent, cut at 640 x 480.
void draw_pointer(platform::Surface& s, int x, int y);
// The canvas's non-zero pixels over a surface, through the built-in screen table.
void overlay_canvas(platform::Surface& s);
// A full-screen picture through its own palette into the back buffer (the rest of the screen
// black, a larger picture cut at 640 x 480), then a flip.
void present_image(const formats::PcxImage& image);
// Clears the screen to black (the back buffer keeps its picture).
void clear_screen();

}  // namespace overlay
