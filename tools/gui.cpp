// Sheet colours, border tiles, the button table, windows and panels with their title bar, and
// the event-loop pieces every tool loop is made of.
#include "tools/gui.h"


#include <algorithm>
#include <chrono>
#include <thread>

#include "input/input.h"
#include "platform/platform.h"
#include "overlay/canvas.h"
#include "overlay/font.h"
#include "overlay/overlay_env.h"
#include "overlay/overlay_present.h"
#include "input/typed_keys.h"
#include "tools/gui_internal.h"

namespace tools {
namespace {

// One state serves all windows: the button table, the title bar that is hit-tested, the mouse
// buttons of the last pass, the field cursor and the copied picture. Tools that open a window over
// another one therefore share it and must restore what they replace.
constinit GuiState g_gui;

// Sheet columns of the eight border tiles of a style: top-left, top, top-right, left, right,
// bottom-left, bottom, bottom-right.
constexpr int kTileColumns[3][8] = {
    {36, 40, 44, 48, 56, 60, 64, 68},  // button
    {72, 76, 80, 84, 92, 96, 100, 104},  // field
    {0, 4, 8, 12, 20, 24, 28, 32},     // window
};

constexpr int kTitleRows = 22, kTitleRow = 4;           // title-bar image: rows 4-25
constexpr int kIconWidth = 34, kIconHeight = 14, kIconRow = 26;
constexpr int kIconWithClose = 0, kIconWithoutClose = 34;  // sheet columns of the two icons

// Coordinates are kept in a range where tile loops stay short and 16-bit slots hold them.
constexpr int kCoordLimit = 4096;
int bound(int v) { return std::clamp(v, -kCoordLimit, kCoordLimit); }

// Clipping is done pixel by pixel, so a tile may lie partly or wholly outside the canvas. Index 0
// is copied too, unlike in the title image, where it is transparent.
void put_tile(int column, int x, int y) {
  for (int r = 0; r < 4; ++r) {
    const int py = y + r;
    if (py < 0 || py >= overlay::kCanvasHeight) continue;
    uint8_t* row = overlay::canvas_row(py);
    for (int c = 0; c < 4; ++c) {
      const int px = x + c;
      if (px >= 0 && px < overlay::kCanvasWidth) row[px] = uint8_t(overlay::panels_pixel(column + c, r));
    }
  }
}

// Selects the row of kTileColumns. A style that is neither field nor window counts as a button,
// and face_colour falls back in the same way, so border and face match.
int style_index(int style) {
  return style == kFieldStyle ? 1 : style == kWindowStyle ? 2 : 0;
}

int face_colour(int style) {
  return style == kFieldStyle ? colour(Colour::field_face)
         : style == kWindowStyle ? colour(Colour::window)
                                 : colour(Colour::button_face);
}

void order(int& a, int& b) {
  if (a > b) std::swap(a, b);
}

// All four edges belong to the rectangle, in line with the inclusive x2 and y2 of the button
// table.
bool inside(int x, int y, int x1, int y1, int x2, int y2) {
  return x >= x1 && x <= x2 && y >= y1 && y <= y2;
}

}  // namespace

void minimise_program_window() {
  input::wait_release();
  if (platform::display_headless()) return;  // no window to hide
  platform::minimise_window();
  // The flag is cleared here because the loop below waits for it to become true again; if it were
  // still set, the loop would end at once. The pump in the loop lets the message that reactivates
  // the window arrive.
  platform::set_display_active(false);
  while (!platform::display_active() && !platform::waiting_is_futile()) {
    input::pump();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  platform::display_restore();
}

// ---- Frames ---------------------------------------------------------------------------------

Grid tile_grid(int x1, int y1, int x2, int y2) {
  Grid g;
  g.x1 = x1;
  g.y1 = y1;
  // At least one step in each direction keeps the opposite corners apart even for a tiny
  // rectangle. A window from 0,0 to 636,476 gives nx = 159 and ny = 119.
  g.nx = std::max(1, (x2 - x1) / 4);
  g.ny = std::max(1, (y2 - y1) / 4);
  return g;
}

void draw_border(int x1, int y1, int x2, int y2, int style) {
  const int* cols = kTileColumns[style_index(style)];
  const Grid g = tile_grid(x1, y1, x2, y2);
  // Edge tiles run from 1 to nx - 1, between the corners. With nx = 1 there are none, and only the
  // four corners are drawn.
  for (int i = 1; i < g.nx; ++i) {
    put_tile(cols[1], x1 + 4 * i, y1);
    put_tile(cols[6], x1 + 4 * i, g.last_y());
  }
  for (int j = 1; j < g.ny; ++j) {
    put_tile(cols[3], x1, y1 + 4 * j);
    put_tile(cols[4], g.last_x(), y1 + 4 * j);
  }
  put_tile(cols[0], x1, y1);
  put_tile(cols[2], g.last_x(), y1);
  put_tile(cols[5], x1, g.last_y());
  put_tile(cols[7], g.last_x(), g.last_y());
}

// Interface colours are sampled from fixed pixels of the panels sheet, so a changed sheet
// recolours the tools without a code change, but these positions must keep their meaning.
int colour(Colour c) {
  switch (c) {
    case Colour::window: return overlay::panels_pixel(0, 0);
    case Colour::title_line: return overlay::panels_pixel(23, 0);
    case Colour::text: return overlay::panels_pixel(49, 0);
    case Colour::label: return overlay::panels_pixel(37, 0);
    case Colour::button_face: return overlay::panels_pixel(52, 0);
    case Colour::field_face: return overlay::panels_pixel(88, 0);
    case Colour::input_back: return overlay::panels_pixel(86, 0);
    case Colour::input_text: return overlay::panels_pixel(85, 0);
    case Colour::title_fill: return overlay::panels_pixel(28, 3);
  }
  return 0;
}

// ---- Button table ---------------------------------------------------------------------------

void clear_buttons() {
  for (ButtonSlot& b : g_gui.buttons) b = ButtonSlot{};
}

void draw_button_frame(int x1, int y1, int x2, int y2, int style) {
  // The limits come before the ordering, so corners may be given in either order and tile_grid
  // gets non-negative sizes.
  x1 = bound(x1), y1 = bound(y1), x2 = bound(x2), y2 = bound(y2);
  order(x1, x2);
  order(y1, y2);
  overlay::fill_rect(x1, y1, x2, y2, face_colour(style));
  draw_border(x1, y1, x2, y2, style);
}

int add_button(int x1, int y1, int x2, int y2, int style) {
  draw_button_frame(x1, y1, x2, y2, style);
  // draw_button_frame worked on its own copies, so the same limiting and ordering is repeated for
  // the values that are stored.
  x1 = bound(x1), y1 = bound(y1), x2 = bound(x2), y2 = bound(y2);
  order(x1, x2);
  order(y1, y2);
  // The lowest free slot is taken, so after clear_buttons the slots follow the order of the calls.
  // With a full table the frame has been drawn, but -1 is returned and it cannot be clicked.
  for (int s = 0; s < kButtonSlots; ++s) {
    ButtonSlot& b = g_gui.buttons[s];
    if (b.x1 != -1) continue;
    // Kept on the screen: bit 15 of x1 is the style bit, and only the screen is hit-tested.
    b.x1 = int16_t(std::clamp(x1, 0, overlay::kCanvasWidth - 1) | (style == kFieldStyle ? kFieldBit : 0));
    b.y1 = int16_t(std::clamp(y1, 0, overlay::kCanvasHeight - 1));
    b.x2 = int16_t(std::clamp(x2, 0, overlay::kCanvasWidth - 1));
    b.y2 = int16_t(std::clamp(y2, 0, overlay::kCanvasHeight - 1));
    return s;
  }
  return -1;
}

ButtonSlot button_slot(int slot) {
  return slot >= 0 && slot < kButtonSlots ? g_gui.buttons[slot] : ButtonSlot{};
}

// The outputs are left untouched when the slot is free or out of range, so callers must test the
// result before using them.
bool button_rect(int slot, int& x1, int& y1, int& x2, int& y2) {
  const ButtonSlot b = button_slot(slot);
  if (b.x1 == -1) return false;
  // The cast to unsigned prevents sign extension, and the mask removes the style bit: 0x8062 gives
  // 98 again.
  x1 = uint16_t(b.x1) & (kFieldBit - 1);
  y1 = b.y1;
  x2 = b.x2;
  y2 = b.y2;
  return true;
}

bool button_is_field(int slot) {
  const ButtonSlot b = button_slot(slot);
  // The test for -1 is needed because a free slot has bit 15 set too and would pass for a field.
  return b.x1 != -1 && (uint16_t(b.x1) & kFieldBit);
}

int button_count() {
  int n = 0;
  for (const ButtonSlot& b : g_gui.buttons) n += b.x1 != -1;
  return n;
}

void button_label(std::string_view text, int slot) {
  int x1, y1, x2, y2;
  if (!button_rect(slot, x1, y1, x2, y2)) return;
  const overlay::FontMetrics& f = overlay::font_metrics();
  const int width = x2 - x1, height = y2 - y1;
  // Half of the letter spacing, rounded up, is added to the centred position. With x1 = 100, x2 =
  // 180, a text 41 wide and spacing 1 this gives 100 + 19 + 1 = 120.
  const int x = x1 + (width - overlay::text_width(text)) / 2 + (f.spacing + 1) / 2;
  const int y = f.mode == overlay::fnt::kModeFixed ? y1 + (height - 7) / 2
                                                   : y1 + (height - f.height + 2) / 2;
  overlay::set_drawing_colour(colour(Colour::label));
  overlay::pen_set(x, y);
  overlay::draw_text(text);
}

// Besides the hit test this handles the minimise box itself and blocks until the program window is
// back. The title boxes are tested before the slots, and where slots overlap the lowest number
// wins.
int hovered_button() {
  if (platform::display_lost()) return -1;
  const input::State& in = input::state();
  const int x = in.mouse_x, y = in.mouse_y;
  const TitleBar& t = g_gui.title;
  if (t.window && (in.mouse_buttons & 1) &&
      inside(x, y, t.minimise_x1, t.minimise_y1, t.minimise_x2, t.minimise_y2)) {
    minimise_program_window();
    // The button state may have changed while the window was hidden, so the present state is taken
    // as already seen.
    reset_presses();
    return -1;
  }
  if (t.window && t.close_active && inside(x, y, t.close_x1, t.close_y1, t.close_x2, t.close_y2))
    return kCloseBox;
  for (int s = 0; s < kButtonSlots; ++s) {
    int x1, y1, x2, y2;
    if (button_rect(s, x1, y1, x2, y2) && inside(x, y, x1, y1, x2, y2)) return s;
  }
  return -1;
}

// ---- Windows and panels ---------------------------------------------------------------------

void draw_panel(int x1, int y1, int x2, int y2) {
  // Clearing the two low bits rounds down to a multiple of 4, the tile size, also for negative
  // values: 639 becomes 636 and -5 becomes -8.
  x1 = bound(x1) & ~3, y1 = bound(y1) & ~3, x2 = bound(x2) & ~3, y2 = bound(y2) & ~3;
  order(x1, x2);
  order(y1, y2);
  const Grid g = tile_grid(x1, y1, x2, y2);
  // The last tile is 4 pixels wide, so the fill goes 3 pixels past its left edge to lie under the
  // whole border.
  overlay::fill_rect(x1, y1, g.last_x() + 3, g.last_y() + 3, colour(Colour::window));
  draw_border(x1, y1, x2, y2, kWindowStyle);
}

void draw_window(int x1, int y1, int x2, int y2, bool close_box) {
  draw_panel(x1, y1, x2, y2);
  // draw_panel rounded only its own copies. The same steps must be repeated here, or the title bar
  // would not line up with the border.
  x1 = bound(x1) & ~3, y1 = bound(y1) & ~3, x2 = bound(x2) & ~3, y2 = bound(y2) & ~3;
  order(x1, x2);
  order(y1, y2);
  const Grid g = tile_grid(x1, y1, x2, y2);
  // Title bar inside the border: fill, then the image with index 0 transparent.
  const int bar_x1 = x1 + 4, bar_x2 = g.last_x() - 1;
  // The bar is cut short in a window too low for all 22 rows, and the loops below stop at this
  // limit.
  const int bar_y1 = y1 + 4, bar_y2 = std::min(y1 + 4 + kTitleRows - 1, g.last_y() - 1);
  overlay::fill_rect(bar_x1, bar_y1, bar_x2, bar_y2, colour(Colour::title_fill));
  const int sheet_w = overlay::kPanelsWidth;
  for (int y = 0; bar_y1 + y <= bar_y2; ++y) {
    const int py = bar_y1 + y;
    if (py < 0 || py >= overlay::kCanvasHeight) continue;
    for (int x = 0; x < sheet_w && bar_x1 + x <= bar_x2; ++x) {
      const int px = bar_x1 + x;
      const int p = overlay::panels_pixel(x, kTitleRow + y);
      if (p && px >= 0 && px < overlay::kCanvasWidth) overlay::canvas_row(py)[px] = uint8_t(p);
    }
  }
  // Close box: 15 x 15, ending 3 pixels inside the right edge, 6 pixels below the top; the
  // minimise box 18 pixels left of it. The corner icon draws both.
  TitleBar& t = g_gui.title;
  // From here on hovered_button tests the boxes of this window; the previous window's boxes are
  // forgotten unless a caller saved them, as ModalScope does.
  t.window = true;
  t.close_active = close_box;
  t.close_x2 = g.last_x() - 3;
  t.close_x1 = t.close_x2 - 14;
  t.close_y1 = y1 + 6;
  t.close_y2 = y1 + 20;
  t.minimise_x1 = t.close_x1 - 18;
  t.minimise_x2 = t.close_x2 - 18;
  t.minimise_y1 = t.close_y1;
  t.minimise_y2 = t.close_y2;
  const int icon_col = close_box ? kIconWithClose : kIconWithoutClose;
  for (int y = 0; y < kIconHeight && t.close_y1 + y <= bar_y2; ++y) {
    const int py = t.close_y1 + y;
    if (py < 0 || py >= overlay::kCanvasHeight) continue;
    for (int x = 0; x < kIconWidth; ++x) {
      const int px = t.minimise_x1 + x;
      const int p = overlay::panels_pixel(icon_col + x, kIconRow + y);
      // The icon is also clipped to the bar, so in a narrow window it does not paint over the
      // border.
      if (p && px >= bar_x1 && px <= bar_x2 && px >= 0 && px < overlay::kCanvasWidth)
        overlay::canvas_row(py)[px] = uint8_t(p);
    }
  }
}

const TitleBar& title_bar() { return g_gui.title; }
void set_title_bar(const TitleBar& t) { g_gui.title = t; }
void forget_window() { g_gui.title = TitleBar{}; }

// ---- Event loop -----------------------------------------------------------------------------

Key next_key() {
  // This call updates the last character and scan code, so it must come before both are read.
  input::next_typed_key();
  return Key{input::last_typed_char(), input::last_scan_code()};
}

void pump() { input::pump(); }
void wait_release() { input::wait_release(); }
void flush() { input::flush_input(); }

void present_canvas_now(bool pointer) {
  // The suppression applies to one presentation, so it has to be requested immediately before the
  // canvas is shown.
  if (!pointer) overlay::suppress_pointer_once();
  overlay::present_canvas();
}

namespace {
void pump_paced() {
  input::pump();
  // Nothing paces the loop while the display is off (no presentation waits for the screen).
  if (platform::display_lost() && !platform::display_headless())
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
}
}  // namespace

void present_and_pump(bool pointer) {
  present_canvas_now(pointer);
  pump_paced();
}

void present() { present_and_pump(!pointer_hidden()); }

void present_picture() {
  // If a lost display cannot be restored, the previous picture is kept and only the input is
  // pumped, so the calling loop stays responsive.
  if (!platform::display_lost() || platform::display_restore()) {
    platform::Surface& back = platform::back_buffer();
    std::vector<uint16_t>& picture = g_gui.picture;
    picture.resize(size_t(platform::kScreenWidth) * platform::kScreenHeight);
    // The picture is copied before the pointer is drawn, so picture_pixel returns the colour under
    // the pointer and not the pointer's own.
    for (int y = 0; y < platform::kScreenHeight; ++y)
      std::copy_n(back.row(y), platform::kScreenWidth, picture.data() + y * platform::kScreenWidth);
    int x, y;
    overlay::pointer_position(x, y);
    overlay::draw_pointer(back, x, y);
    platform::display_flip();
  }
  pump_paced();
}

uint16_t picture_pixel(int x, int y) {
  x = std::clamp(x, 0, platform::kScreenWidth - 1);
  y = std::clamp(y, 0, platform::kScreenHeight - 1);
  const std::vector<uint16_t>& picture = g_gui.picture;
  // Before the first present_picture, or after reset, there is no copy, and 0 is returned for any
  // position.
  return picture.empty() ? 0 : picture[size_t(y) * platform::kScreenWidth + x];
}

// The title bar is restored by the destructor, so an early return from a modal tool gives the
// window below its boxes back. Only the title bar is saved; the button table is not.
ModalScope::ModalScope() : saved_(g_gui.title) {}
ModalScope::~ModalScope() { g_gui.title = saved_; }
void ModalScope::present() { present_and_pump(true); }

// A later read_pass reports only buttons that go down after this call.
void reset_presses() { g_gui.last_buttons = input::state().mouse_buttons; }

GuiState& gui_state() { return g_gui; }

void reset() {
  clear_buttons();
  forget_window();
  g_gui.pointer_hidden = false;
  g_gui.field_slot = -1;
  g_gui.field_cursor = 0;
  g_gui.picture.clear();
  reset_presses();
}

// hovered_button runs before the buttons are read, because it may minimise the program and reset
// last_buttons; reading first would compare an outdated state.
Pass read_pass() {
  Pass p;
  p.key = next_key();
  p.hovered = hovered_button();
  const input::State& in = input::state();
  p.buttons = in.mouse_buttons;
  // Only buttons that are down now and were up in the last pass count as pressed: from 1 to 3
  // gives 2. Each call consumes the change, so a loop should read one pass per turn.
  p.pressed = p.buttons & ~g_gui.last_buttons;
  g_gui.last_buttons = p.buttons;
  p.mouse_x = in.mouse_x;
  p.mouse_y = in.mouse_y;
  p.futile = platform::waiting_is_futile();
  return p;
}

// Input is read first and the canvas shown afterwards. present also pumps, so events that arrive
// then are seen by the next pass, and what the caller draws in answer to this one appears with the
// next presentation.
Pass next_pass() {
  const Pass p = read_pass();
  present();
  return p;
}

}  // namespace tools
