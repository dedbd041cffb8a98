// The text-input dialog, menus and the in-place text field.
#include <algorithm>
#include <string>

#include "core/strings.h"
#include "input/input.h"
#include "overlay/canvas.h"
#include "overlay/font.h"
#include "tools/gui.h"
#include "tools/gui_internal.h"

namespace tools {
namespace {

int line_height() {
  const overlay::FontMetrics& f = overlay::font_metrics();
  return f.line_gap + f.height;
}

// Keys that edit a line of text; the rest of a key's meaning is the caller's.
enum class Edit { none, moved, changed };

// Control characters carry no glyph and are never inserted; neither are the keys the tools
// use for moving and ending.
bool insertable(const Key& k) {
  switch (k.scan) {
    case scan::kEscape: case scan::kBackspace: case scan::kEnter: case scan::kHome:
    case scan::kUp: case scan::kPageUp: case scan::kLeft: case scan::kRight: case scan::kEnd:
    case scan::kDown: case scan::kPageDown: case scan::kDelete:
      return false;
    default: break;
  }
  if (k.scan >= scan::kF1 && k.scan <= scan::kF10) return false;
  return k.character >= 32 && k.character != 127;
}

// Backspace, Delete, Home, End, Left and Right on text at cursor; other characters inserted
// when fits(text with the character) allows.
template <class Fits>
Edit edit_text(std::string& text, int& cursor, const Key& k, Fits fits) {
  cursor = std::clamp(cursor, 0, int(text.size()));
  switch (k.scan) {
    case scan::kBackspace:
      if (cursor == 0) return Edit::none;
      text.erase(size_t(--cursor), 1);
      return Edit::changed;
    case scan::kDelete:
      if (cursor >= int(text.size())) return Edit::none;
      text.erase(size_t(cursor), 1);
      return Edit::changed;
    case scan::kHome: cursor = 0; return Edit::moved;
    case scan::kEnd: cursor = int(text.size()); return Edit::moved;
    case scan::kLeft: cursor = std::max(0, cursor - 1); return Edit::moved;
    case scan::kRight: cursor = std::min(int(text.size()), cursor + 1); return Edit::moved;
    default: break;
  }
  if (!insertable(k) || text.size() >= size_t(core::kMaxLength)) return Edit::none;
  std::string longer = text;
  longer.insert(size_t(cursor), 1, char(k.character));
  if (!fits(text, longer)) return Edit::none;
  text = std::move(longer);
  ++cursor;
  return Edit::changed;
}

// Longest prefix of text whose width keeps it left of x when drawn from x0.
int prefix_at(std::string_view text, int x0, int x) {
  int n = 0;
  while (n < int(text.size()) && x0 + overlay::text_width(text.substr(0, size_t(n) + 1)) <= x) ++n;
  return n;
}

// Width of the caret under the character after the cursor (a space's at the end).
int caret_width(std::string_view text, int cursor) {
  if (cursor >= int(text.size()) || text[size_t(cursor)] == ' ') return overlay::text_width(" ");
  return overlay::glyph_width(uint8_t(text[size_t(cursor)]));
}

// A field's text and caret: inside (x1, y1)-(x2, y2) filled, text from (tx, ty), caret on the
// inside's bottom row.
void draw_field_text(std::string_view text, int cursor, int x1, int y1, int x2, int y2,
                     int back, int tx, int ty) {
  overlay::fill_rect(x1, y1, x2, y2, back);
  overlay::set_drawing_colour(colour(Colour::input_text));
  overlay::pen_set(tx, ty);
  overlay::draw_text(text);
  const int cx = tx + overlay::text_width(text.substr(0, size_t(cursor)));
  const int cw = std::max(1, caret_width(text, cursor));
  overlay::draw_line(cx, y2, cx + cw - 1, y2, colour(Colour::label));
}

constexpr int kMinInputWidth = 96;  // room for the field, the minimise and the close box

}  // namespace

// ---- Input dialog ---------------------------------------------------------------------------

std::string input(int width, std::string_view initial, std::string_view prompt) {
  flush();
  wait_release();
  ModalScope scope;
  std::string text(initial.substr(0, size_t(core::kMaxLength)));
  const std::string wrapped = wrap_message(prompt);
  std::vector<std::string_view> lines = split_lines(wrapped);
  const int screen_w = overlay::kCanvasWidth;
  int W = std::clamp(width, kMinInputWidth, screen_w);
  for (std::string_view l : lines) {
    const int lw = overlay::text_width(l);
    if (lw > W) W = lw + 64;
  }
  W = std::min(W, screen_w);  // a wider prompt is cut at the screen's edges
  const int f = line_height() / 2;
  const int base = (overlay::kCanvasHeight - 8 * f) / 2;
  // The window's top stays on the screen; further prompt lines are left out.
  const size_t fit = size_t(std::max(1, (base - 16) / std::max(1, 2 * f)));
  if (lines.size() > fit) lines.resize(fit);
  const int n = int(lines.size());
  const int left = (screen_w - W) / 2;
  draw_window(left, base - 2 * f * n - 16, left + W, base + 8 * f, true);
  overlay::set_drawing_colour(colour(Colour::text));
  for (int j = 0; j < n; ++j)
    overlay::draw_text_centred(lines[size_t(j)], left + W / 2, base - 2 * f * n + 2 * f * j + 30);

  const int fx1 = left + 8, fy1 = base + 5 * f - 4, fx2 = left + W - 12, fy2 = base + 7 * f;
  draw_button_frame(fx1, fy1, fx2, fy2, kFieldStyle);
  const Grid g = tile_grid(fx1, fy1, fx2, fy2);
  const int ix1 = left + 12, iy1 = base + 5 * f, ix2 = g.last_x() - 1, iy2 = g.last_y() - 1;
  const int tx = left + 16, ty = base + 5 * f + 1;
  // Full at W - width("Mm0wW") / 5 - 32 pixels: one more average character would not fit.
  const int full = W - overlay::text_width("Mm0wW") / 5 - 32;
  auto fits = [&](const std::string& before, const std::string&) {
    return overlay::text_width(before) < full;
  };

  int cursor = int(text.size());
  draw_field_text(text, cursor, ix1, iy1, ix2, iy2, colour(Colour::input_back), tx, ty);
  reset_presses();
  ModalScope::present();
  for (;;) {
    const Pass p = read_pass();
    const int k = p.key.scan;
    if (k == scan::kEnter || k == scan::kEscape || p.right_pressed()) break;
    if (p.left_pressed() && p.hovered == kCloseBox) break;
    if (p.idle()) break;
    bool redraw = edit_text(text, cursor, p.key, fits) != Edit::none;
    if ((p.buttons & 1) && p.hovered != kCloseBox && p.mouse_x >= left + 16 &&
        p.mouse_x <= left + W - 16) {
      cursor = prefix_at(text, tx, p.mouse_x);
      redraw = true;
    }
    if (redraw) draw_field_text(text, cursor, ix1, iy1, ix2, iy2, colour(Colour::input_back), tx, ty);
    ModalScope::present();
  }
  wait_release();
  return text;
}

// ---- Menu -----------------------------------------------------------------------------------

int menu_capacity() {
  const int pitch = overlay::font_metrics().height + 9;
  // The list is centred and the window starts 32 rows above it, on the screen.
  return std::clamp((overlay::kCanvasHeight - 63) / std::max(1, pitch), 0, kButtonSlots);
}

int menu(std::string_view items) {
  if (items.empty()) return 0;
  ModalScope scope;
  std::vector<std::string_view> captions = split_lines(items);
  const size_t shown = std::min(captions.size(), size_t(menu_capacity()));
  captions.resize(shown);
  if (captions.empty()) return 0;
  const int h = overlay::font_metrics().height;
  const int pitch = h + 9, count = int(captions.size());
  const int list_h = count * pitch - 1;
  const int list_top = (overlay::kCanvasHeight - list_h) / 2;
  const int x1 = (overlay::kCanvasWidth - 516) / 2, bx1 = (overlay::kCanvasWidth - 500) / 2;
  draw_window(x1, list_top - 32, x1 + 516, list_top + list_h + 6, false);
  clear_buttons();
  for (int i = 0; i < count; ++i) {
    const int y = list_top + i * pitch;
    const int slot = add_button(bx1, y, bx1 + 500, y + h + 8, kButtonStyle);
    // A caption wider than its button is cut to the button.
    std::string_view c = captions[size_t(i)];
    while (!c.empty() && overlay::text_width(c) > 492) c.remove_suffix(1);
    button_label(c, slot);
  }

  reset_presses();
  ModalScope::present();
  int answer = -1;
  while (answer < 0) {
    const Pass p = read_pass();
    const int k = p.key.scan;
    if (k == scan::kEscape) answer = 0;
    else if (k >= scan::kF1 && k <= scan::kF10 && k - scan::kF1 < count) answer = k - scan::kF1 + 1;
    else if (p.left_pressed() && p.hovered >= 0 && p.hovered < count) answer = p.hovered + 1;
    else if (p.idle()) answer = 0;  // as Escape
    else ModalScope::present();
  }
  wait_release();
  return answer;
}

// ---- In-place text field --------------------------------------------------------------------

int field_cursor() { return gui_state().field_cursor; }

void set_field_cursor(int slot, int cursor) {
  gui_state().field_slot = slot;
  gui_state().field_cursor = std::max(0, cursor);
}

std::string text_field(std::string_view initial, const Key& key, int slot) {
  std::string text(initial.substr(0, size_t(core::kMaxLength)));
  int x1, y1, x2, y2;
  if (!button_rect(slot, x1, y1, x2, y2)) return text;
  if (slot != gui_state().field_slot) set_field_cursor(slot, int(text.size()));
  int& cursor = gui_state().field_cursor;
  cursor = std::clamp(cursor, 0, int(text.size()));
  const Grid g = tile_grid(x1, y1, x2, y2);
  const int ix1 = x1 + 4, iy1 = y1 + 4, ix2 = g.last_x() - 1, iy2 = g.last_y() - 1;
  const int tx = x1 + 8, ty = y1 + 5;
  auto fits = [&](const std::string&, const std::string& longer) {
    return tx + overlay::text_width(longer) <= ix2;
  };
  const input::State& in = input::state();
  if ((in.mouse_buttons & 1) && in.mouse_x >= x1 && in.mouse_x <= x2 && in.mouse_y >= y1 &&
      in.mouse_y <= y2)
    cursor = prefix_at(text, tx, in.mouse_x);
  edit_text(text, cursor, key, fits);
  draw_field_text(text, cursor, ix1, iy1, ix2, iy2, colour(Colour::field_face), tx, ty);
  return text;
}

}  // namespace tools
