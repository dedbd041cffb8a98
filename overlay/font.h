// Bitmap fonts ("font.fnt", "font8.fnt") and text: widths, drawing at the pen, centred,
// paragraph and banner. One font is active at a time; text is drawn on the canvas in the
// current drawing colour (or on a 16-bit surface for the picture's own texts).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/display.h"

namespace overlay {

// Font file layout.
namespace fnt {
constexpr int kWidthMode = 37;
constexpr int kLineGap = 38;
constexpr int kWidths = 39;
constexpr int kPositions = 295;
constexpr int kHeight = 809;
constexpr int kRowBytes = 811;
constexpr int kSpacing = 815;
constexpr int kSpaceWidth = 817;
constexpr int kAdvance1 = 819;
constexpr int kAdvance2 = 1843;
constexpr int kBitmap = 2867;
constexpr int kModeProportional = 0;
constexpr int kModeFixed = 255;
constexpr int kMaxHeight = 255;
}  // namespace fnt

constexpr int kFontNormal = 0;  // font.fnt
constexpr int kFontSmall = 1;   // font8.fnt

struct FontMetrics {
  int mode = 0;
  int height = 0;       // glyph rows
  int line_gap = 0;
  int spacing = 0;
  int space_width = 0;
};

// Parses a font file into slot 0 or 1 and applies that slot's line gap and spacing. A file
// shorter than its header says or with an unusable header is refused: the slot keeps what it
// held, false is returned and *error (when given) says why.
bool load_font(int slot, const uint8_t* data, size_t size, std::string* error = nullptr);
// Loads "font.fnt" (slot 0) or "font8.fnt" (slot 1) from the data folder.
bool load_font_file(int slot);
// Makes font n active, loading its file the first time it is needed.
void select_font(int n);
int active_font();
// The normal font active and the pen at 0, 0; the fonts loaded stay.
void font_reset();
bool font_loaded(int slot);
const FontMetrics& font_metrics();

// Width of a string in the active font.
int text_width(std::string_view s);
// Width of one glyph box as drawn (8 in fixed-cell mode).
int glyph_width(uint8_t c);

// Pen position on the canvas.
void pen_set(int x, int y);
int pen_x();
int pen_y();

// Draws at the pen on the canvas in the current colour, moving the pen (see the rules in
// font.cpp).
void draw_text(std::string_view s);
// Centred on (cx, cy).
void draw_text_centred(std::string_view s, int cx, int cy);
// Word-wrapped at spaces into the box, each line centred, the block centred vertically.
void draw_paragraph(std::string_view s, int x1, int y1, int x2, int y2);
// Two boxed lines centred on x = 320 at rows y + 23 and y + 46.
void draw_banner(std::string_view first, std::string_view second, int y);

// One glyph at (x, y) on the canvas in the current colour when its box fits on the screen;
// returns the pen advance (width + spacing) or 0 when it was not drawn.
int draw_glyph(int x, int y, uint8_t c);

// Text on a 16-bit surface through the built-in screen table (no pen, no line ends).
void draw_text_surface(platform::Surface& s, int x, int y, std::string_view text, int colour);

}  // namespace overlay
