// Font slots, text measurement and glyph drawing.
//
// Width of a string: the sum of (glyph width + spacing) over its characters, the space width
// for a blank; 8 per character in fixed-cell mode; glyph advance tables in any mode other than
// 0 and 255. Drawing at the pen first moves the pen down by half the line gap; a blank adds the
// space width, CR sets x to 0, LF adds line gap + height; any other character is drawn when its
// box lies wholly on the screen and then moves the pen by width + spacing.
#include "overlay/font.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/files.h"
#include "overlay/canvas.h"
#include "overlay/overlay_env.h"
#include "formats/palette.h"

namespace overlay {
namespace {

struct Font {
  bool loaded = false;
  FontMetrics m;
  uint8_t widths[256] = {};
  uint16_t positions[256] = {};
  int row_bytes = 0;
  int32_t advance1[256] = {};
  int32_t advance2[256] = {};
  std::vector<uint8_t> bitmap;
};

// The two font slots, the active one and the pen. reset() makes the normal font active and puts
// the pen at 0, 0; fonts loaded stay, read from the data folder as the math tables are.
struct FontState {
  Font fonts[2];
  int active = 0;
  int pen_x = 0, pen_y = 0;
  void reset();
};
constinit FontState g_font;
const Font kNoFont;

constexpr const char* kFontFiles[2] = {"font.fnt", "font8.fnt"};
// Line gap and spacing given to each slot at load.
constexpr int kSlotGap[2] = {1, 2};
constexpr int kSlotSpacing[2] = {2, 0};

int u16(const uint8_t* p) { return p[0] | p[1] << 8; }
int s16(const uint8_t* p) { return int16_t(uint16_t(u16(p))); }
int32_t s32(const uint8_t* p) {
  return int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 |
                 uint32_t(p[3]) << 24);
}

const Font& font() { return g_font.fonts[g_font.active].loaded ? g_font.fonts[g_font.active] : kNoFont; }

int draw_width(const Font& f, uint8_t c) {
  return f.m.mode == fnt::kModeFixed ? 8 : f.widths[c];
}

// Calls plot(x, y) for every set pixel of glyph c placed at (x, y); the caller has checked
// that the box lies on the screen.
template <class Plot>
void glyph_pixels(const Font& f, int x, int y, uint8_t c, Plot plot) {
  const int w = draw_width(f, c);
  const int first = f.positions[c];
  const int bits = f.row_bytes * 8;
  for (int r = 0; r < f.m.height; ++r) {
    const uint8_t* row = f.bitmap.data() + size_t(r) * f.row_bytes;
    for (int i = 0; i < w && first + i < bits; ++i) {
      const int bit = first + i;
      if (row[bit >> 3] & (0x80 >> (bit & 7))) plot(x + i, y + r);
    }
  }
}

bool fits(const Font& f, int x, int y, uint8_t c) {
  return f.loaded && x >= 0 && x + draw_width(f, c) < platform::kScreenWidth && y >= 0 &&
         y + f.m.height < platform::kScreenHeight;
}

void publish_print_font() {
  const Font& f = font();
  core::OverlayFont hook;
  hook.draw_glyph = draw_glyph;
  hook.height = f.m.height;
  hook.line_spacing = f.m.line_gap;
  hook.space_width = f.m.space_width;
  core::set_overlay_font(hook);
}

void FontState::reset() {
  pen_x = pen_y = 0;
  if (active == kFontNormal) return;
  active = kFontNormal;
  publish_print_font();  // the file layer prints in the active font
}

}  // namespace

void font_reset() { g_font.reset(); }

bool load_font(int slot, const uint8_t* data, size_t size, std::string* error) {
  auto refuse = [&](const char* why) {
    if (error) *error = why;
    return false;
  };
  if (slot < 0 || slot > 1) return refuse("no such font slot");
  if (size < size_t(fnt::kBitmap)) return refuse("font file shorter than its header");
  const int height = u16(data + fnt::kHeight);
  const int row_bytes = u16(data + fnt::kRowBytes);
  if (height < 1 || height > fnt::kMaxHeight) return refuse("font glyph height out of range");
  if (row_bytes < 1) return refuse("font bitmap without rows");
  if (size < size_t(fnt::kBitmap) + size_t(height) * row_bytes)
    return refuse("font file shorter than its header says");

  Font& f = g_font.fonts[slot];
  f.m.mode = data[fnt::kWidthMode];
  f.m.height = height;
  f.m.line_gap = kSlotGap[slot];
  f.m.spacing = kSlotSpacing[slot];
  f.m.space_width = s16(data + fnt::kSpaceWidth);
  f.row_bytes = row_bytes;
  std::memcpy(f.widths, data + fnt::kWidths, 256);
  for (int c = 0; c < 256; ++c) {
    f.positions[c] = uint16_t(u16(data + fnt::kPositions + 2 * c));
    f.advance1[c] = s32(data + fnt::kAdvance1 + 4 * c);
    f.advance2[c] = s32(data + fnt::kAdvance2 + 4 * c);
  }
  f.bitmap.assign(data + fnt::kBitmap, data + fnt::kBitmap + size_t(height) * row_bytes);
  f.loaded = true;
  if (slot == g_font.active) publish_print_font();
  return true;
}

bool load_font_file(int slot) {
  if (slot < 0 || slot > 1) return false;
  std::string bytes;
  const std::string path = data_folder() + kFontFiles[slot];
  if (!read_file(path, bytes)) return false;
  std::string error;
  if (!load_font(slot, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &error)) {
    std::fprintf(stderr, "zuvel: %s: %s\n", path.c_str(), error.c_str());
    return false;
  }
  return true;
}

void select_font(int n) {
  g_font.active = n == kFontSmall ? kFontSmall : kFontNormal;
  if (!g_font.fonts[g_font.active].loaded) load_font_file(g_font.active);
  publish_print_font();
}

int active_font() { return g_font.active; }
bool font_loaded(int slot) { return slot >= 0 && slot <= 1 && g_font.fonts[slot].loaded; }
const FontMetrics& font_metrics() { return font().m; }

int text_width(std::string_view s) {
  const Font& f = font();
  if (f.m.mode == fnt::kModeFixed) return 8 * int(s.size());
  int64_t w = 0;  // advance tables hold any 32-bit values
  for (unsigned char c : s) {
    if (c == ' ')
      w += f.m.space_width;
    else if (f.m.mode == fnt::kModeProportional)
      w += f.widths[c] + f.m.spacing;
    else
      w += int64_t(f.advance1[c]) + f.advance2[c] + f.m.spacing;
  }
  return int(std::clamp<int64_t>(w, INT32_MIN / 2, INT32_MAX / 2));
}

int glyph_width(uint8_t c) { return draw_width(font(), c); }

void pen_set(int x, int y) {
  g_font.pen_x = x;
  g_font.pen_y = y;
}
int pen_x() { return g_font.pen_x; }
int pen_y() { return g_font.pen_y; }

int draw_glyph(int x, int y, uint8_t c) {
  const Font& f = font();
  if (!fits(f, x, y, c)) return 0;
  const uint8_t colour = uint8_t(drawing_colour());
  glyph_pixels(f, x, y, c, [&](int px, int py) { canvas_row(py)[px] = colour; });
  return draw_width(f, c) + f.m.spacing;
}

void draw_text(std::string_view s) {
  const Font& f = font();
  g_font.pen_y += f.m.line_gap / 2;
  for (unsigned char c : s) {
    if (c == ' ')
      g_font.pen_x += f.m.space_width;
    else if (c == '\r')
      g_font.pen_x = 0;
    else if (c == '\n')
      g_font.pen_y += f.m.line_gap + f.m.height;
    else
      g_font.pen_x += draw_glyph(g_font.pen_x, g_font.pen_y, c);
  }
}

void draw_text_centred(std::string_view s, int cx, int cy) {
  const Font& f = font();
  pen_set(cx - text_width(s) / 2, f.m.mode == fnt::kModeFixed ? cy - 4 : cy - f.m.height / 2);
  draw_text(s);
}

void draw_paragraph(std::string_view s, int x1, int y1, int x2, int y2) {
  const Font& f = font();
  const int box = x2 - x1;
  // Break into lines at blanks: a word goes to a new line when it would make the line wider
  // than the box.
  std::vector<std::string_view> lines;
  size_t line_start = 0, line_end = 0, at = 0;
  bool have_line = false;
  while (at <= s.size()) {
    size_t word_end = s.find(' ', at);
    if (word_end == std::string_view::npos) word_end = s.size();
    if (have_line && text_width(s.substr(line_start, word_end - line_start)) > box) {
      lines.push_back(s.substr(line_start, line_end - line_start));
      line_start = at;
    }
    have_line = true;
    line_end = word_end;
    at = word_end + 1;
  }
  if (have_line) lines.push_back(s.substr(line_start, line_end - line_start));
  const int line_height = f.m.height + f.m.line_gap;
  const int top = (y1 + y2) / 2 - int(lines.size()) * line_height / 2;
  const int cx = (x1 + x2) / 2;
  for (size_t i = 0; i < lines.size(); ++i) {
    pen_set(cx - text_width(lines[i]) / 2, top + int(i) * line_height);
    draw_text(lines[i]);
  }
}

void draw_banner(std::string_view first, std::string_view second, int y) {
  const std::string_view texts[2] = {first, second};
  for (int i = 0; i < 2; ++i) {
    if (texts[i].empty()) continue;
    const int row = y + 23 * (i + 1);
    const int half = (text_width(texts[i]) + 8) / 2;
    fill_rect(320 - half, row - 8, 320 + half, row + 8, 131);
    outline_rect(320 - half, row - 8, 320 + half, row + 8, 130);
    const int saved = drawing_colour();
    set_drawing_colour(255);
    draw_text_centred(texts[i], 320, row);
    set_drawing_colour(saved);
  }
}

void draw_text_surface(platform::Surface& s, int x, int y, std::string_view text, int colour) {
  const Font& f = font();
  const uint16_t pixel = formats::builtin_screen_table()[colour & 255];
  for (unsigned char c : text) {
    if (c == ' ') {
      x += f.m.space_width;
      continue;
    }
    if (!fits(f, x, y, c) || x + draw_width(f, c) > s.width || y + f.m.height > s.height) continue;
    glyph_pixels(f, x, y, c, [&](int px, int py) { s.row(py)[px] = pixel; });
    x += draw_width(f, c) + f.m.spacing;
  }
}

}  // namespace overlay
