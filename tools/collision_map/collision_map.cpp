// The collision-map editor: the grid of element pairs, its channels stepped by clicks, the
// element icons and the tracing lines.
#include "tools/collision_map/collision_map.h"

#include <algorithm>
#include <string>

#include "core/strings.h"
#include "formats/palette.h"
#include "input/input.h"
#include "overlay/canvas.h"
#include "overlay/font.h"
#include "project/element.h"
#include "simulation/collision.h"
#include "tools/gui.h"

namespace tools {
namespace {

namespace field = project::field;

// Edits the table of collision channels between pairs of elements, shown as a grid with as many
// rows and columns as there are elements. Cells above the diagonal are the ones edited; mirror()
// copies them below it. The first column and last row hold the element icons, which cover no
// editable pair. The editor loop shows names and codes for the cell under the pointer, steps
// channels on clicks and moves two tracing lines. Edits go straight into project::collision_map(),
// so leaving with Escape keeps them.
constexpr int kChannels = 12;               // channels 0..11
constexpr int kIgnoredColour = 81;          // channel 0, and the frame of an element that starts off
constexpr int kStartsOnColour = 218;        // frame of an element that starts on
constexpr int kUnsupportedColour = 2;       // a pair with an unsupported element
constexpr int kTextColour = 255;
constexpr int kScanSpace = 57;
constexpr int kScanLeftShift = 42, kScanRightShift = 54, kScanControl = 29;

constexpr std::string_view kDefaultLine = "Click cross-map to enable channels (click icons to trace)";

int element_type(int e) { return core::to_int(project::line_field(e, field::type)); }
// Bit 0 of the options field.
bool starts_on(int e) { return core::to_int(project::line_field(e, field::options)) & 1; }
std::string element_name(int e) { return std::string(project::line_field(e, field::name)); }

// Rows are kMapSide entries apart whatever the number of elements, so the table must not be
// indexed with n as its row length. The indices are not checked here.
uint8_t& entry(int r, int c) { return project::collision_map()[r * project::kMapSide + c]; }

// A stored channel outside 0..11 counts as 0.
int channel(int r, int c) {
  const int k = entry(r, c);
  return k < kChannels ? k : 0;
}

bool pair_supported(int r, int c) {
  return collision_type_supported(element_type(r)) && collision_type_supported(element_type(c));
}

// Entries below the diagonal copy those above it; the diagonal is 0.
void mirror(int n) {
  for (int r = 0; r < n; ++r) {
    entry(r, r) = 0;
    for (int c = r + 1; c < n; ++c) entry(c, r) = entry(r, c);
  }
}

// Palette index a cell above the diagonal is drawn in.
int cell_colour(int r, int c) {
  // Tested first, so a channel stored for an unsupported pair is not shown, though it stays in the
  // table.
  if (!pair_supported(r, c)) return kUnsupportedColour;
  const int k = channel(r, c);
  if (k == 0) return kIgnoredColour;
  int red, green, blue;
  sim::channel_rgb(k, red, green, blue);
  return formats::nearest_entry(red, green, blue);
}

struct Rect {
  int x1, y1, x2, y2;
};

Rect cell_rect(const CrossMap& g, int r, int c) {
  const int x = g.left + c * g.w, y = g.top + r * g.h;
  // The corners are inclusive and leave one pixel free between cells: with w 10 a cell covers x to
  // x + 8. With w 1, x2 falls below x1, and fill_cell() and draw_icon() skip such a cell.
  return {x, y, x + g.w - 2, y + g.h - 2};
}

void fill_cell(const CrossMap& g, int r, int c, int colour) {
  const Rect q = cell_rect(g, r, c);
  if (q.x2 >= q.x1 && q.y2 >= q.y1) overlay::fill_rect(q.x1, q.y1, q.x2, q.y2, colour);
}

// A small drawing of the element's kind inside its header cell, framed in 218 (starts on) or 81.
void draw_icon(const CrossMap& g, int r, int c, int e) {
  const Rect q = cell_rect(g, r, c);
  if (q.x2 < q.x1 || q.y2 < q.y1) return;
  overlay::fill_rect(q.x1, q.y1, q.x2, q.y2, 0);
  const int frame = starts_on(e) ? kStartsOnColour : kIgnoredColour;
  const int W = q.x2 - q.x1, H = q.y2 - q.y1;
  const int cx = q.x1 + W / 2, cy = q.y1 + H / 2;
  // A third of the smaller side to each side of the centre keeps the drawing within the frame.
  // With sides of 30 and 24, s is 8.
  const int s = std::max(1, std::min(W, H) / 3);  // half size of the drawing
  const int ink = kTextColour;
  // Smaller cells show just the black ground and the frame, which still tells whether the element
  // starts on.
  if (W >= 6 && H >= 6) {
    switch (element_type(e)) {
      case project::kCamera:  // the view rectangles
        overlay::outline_rect(cx - s, cy - s * 3 / 4, cx + s, cy + s * 3 / 4, ink);
        overlay::outline_rect(cx - s / 2, cy - s * 3 / 8, cx + s / 2, cy + s * 3 / 8, ink);
        break;
      case project::kShape3D:  // a wire cube
      case project::kShadow: {
        // The two squares are shifted against each other by d, and four lines join their corners.
        const int d = s / 2;
        overlay::outline_rect(cx - s, cy - s + d, cx + s - d, cy + s, ink);
        overlay::outline_rect(cx - s + d, cy - s, cx + s, cy + s - d, ink);
        overlay::draw_line(cx - s, cy - s + d, cx - s + d, cy - s, ink);
        overlay::draw_line(cx + s - d, cy - s + d, cx + s, cy - s, ink);
        overlay::draw_line(cx - s, cy + s, cx - s + d, cy + s - d, ink);
        overlay::draw_line(cx + s - d, cy + s, cx + s, cy + s - d, ink);
        // A shadow is told from a shape by a strip two pixels high along the bottom of the cube.
        if (element_type(e) == project::kShadow) overlay::fill_rect(cx - s, cy + s - 1, cx + s, cy + s, 8);
        break;
      }
      case project::kFlatShape:  // a picture with a mountain
        overlay::outline_rect(cx - s, cy - s, cx + s, cy + s, ink);
        overlay::draw_line(cx - s, cy + s, cx, cy - s / 2, ink);
        overlay::draw_line(cx, cy - s / 2, cx + s, cy + s, ink);
        break;
      case project::kVisual:  // a triangle
        overlay::draw_line(cx - s, cy + s, cx, cy - s, ink);
        overlay::draw_line(cx, cy - s, cx + s, cy + s, ink);
        overlay::draw_line(cx - s, cy + s, cx + s, cy + s, ink);
        break;
      case project::kLight:  // a sun
        overlay::outline_rect(cx - s / 2, cy - s / 2, cx + s / 2, cy + s / 2, ink);
        overlay::draw_line(cx - s, cy, cx + s, cy, ink);
        overlay::draw_line(cx, cy - s, cx, cy + s, ink);
        overlay::draw_line(cx - s, cy - s, cx + s, cy + s, ink);
        overlay::draw_line(cx - s, cy + s, cx + s, cy - s, ink);
        break;
      default:  // a cross
        overlay::draw_line(cx - s, cy - s, cx + s, cy + s, ink);
        overlay::draw_line(cx - s, cy + s, cx + s, cy - s, ink);
        break;
    }
  }
  overlay::outline_rect(q.x1, q.y1, q.x2, q.y2, frame);
}

void draw_grid(const CrossMap& g) {
  overlay::canvas_clear();
  mirror(g.n);
  for (int r = 0; r < g.n; ++r)
    for (int c = r + 1; c < g.n; ++c) fill_cell(g, r, c, cell_colour(r, c));
  // Icons run down column 0 for the elements before the last, and the next loop sets those from 1
  // on along the last row. The bottom left corner stays empty.
  for (int r = 0; r < g.n - 1; ++r) draw_icon(g, r, 0, r);
  for (int c = 1; c < g.n; ++c) draw_icon(g, g.n - 1, c, c);
}

// The status texts: cleared where they were drawn last and drawn afresh.
struct StatusLine {
  int x, y;
  // How far the next show() has to clear to the right of x; 0 means there is nothing to clear.
  int width = 0;
  void show(const std::string& text, int swatch = -1) {
    const int height = overlay::font_metrics().height + 2;
    // Starts 20 pixels left of the text to take in the swatch as well.
    if (width) overlay::fill_rect(x - 20, y, x + width, y + height, 0);
    width = 0;
    if (swatch >= 0) {
      overlay::fill_rect(x - 20, y, x - 6, y + height - 2, swatch);
      overlay::outline_rect(x - 20, y, x - 6, y + height - 2, kTextColour);
      // Marks the swatch as drawn, so that it is cleared next time even if no text goes with it.
      width = 1;
    }
    if (text.empty()) return;
    overlay::set_drawing_colour(kTextColour);
    overlay::pen_set(x, y);
    overlay::draw_text(text);
    width = std::max(width, overlay::text_width(text) + 2);
  }
};

// The tracing lines, drawn by inverting the pixels (twice restores the picture).
void invert_lines(int x, int y) {
  // Calls must come in pairs with the same x and y, and without drawing in between; otherwise
  // inverted pixels remain in the picture.
  overlay::fill_rect(0, y, overlay::kCanvasWidth - 1, y, -255);
  overlay::fill_rect(x, 0, x, overlay::kCanvasHeight - 1, -255);
}

}  // namespace

bool collision_type_supported(int type) {
  return type == project::kCamera || type == project::kShape3D || type == project::kFlatShape ||
         type == project::kShadow || type == project::kVisual;
}

CrossMap::CrossMap(int count) : n(count) {
  if (n <= 0) return;
  // Whole pixels per cell; what the division leaves over is split between both sides. A canvas 640
  // wide with 7 elements gives w 91, and the 3 spare pixels make left 1.
  w = overlay::kCanvasWidth / n;
  h = overlay::kCanvasHeight / n;
  left = (overlay::kCanvasWidth - n * w) / 2;
  top = (overlay::kCanvasHeight - n * h) / 2;
}

bool CrossMap::cell_at(int x, int y, int& row, int& column) const {
  // The one-pixel gaps count as part of the cell before them. If w or h is 0 the range is empty,
  // so the divisions below are not reached.
  if (n <= 0 || x < left || y < top || x >= left + n * w || y >= top + n * h) return false;
  column = (x - left) / w;
  row = (y - top) / h;
  return true;
}

void run_collision_map_editor() {
  const CrossMap g(project::element_count());
  if (g.n <= 0) {
    message_box("The project has no elements: there is no collision map to edit.", " OK ", "");
    return;
  }
  clear_buttons();
  forget_window();
  overlay::select_font(overlay::kFontNormal);
  draw_grid(g);
  present();

  const int bottom = g.top + g.n * g.h;
  StatusLine line1{g.w + g.left + 4, 463 - g.h - g.top};
  // Starts 20 pixels further right than line1, so that the swatch drawn at x - 20 lines up with
  // the text of line1.
  StatusLine line2{g.w + g.left + 24, bottom - g.h - 40};
  int X = 0, Y = 0;
  reset_presses();
  for (;;) {
    // The lines are in the picture just while next_pass() runs. They are taken off before X, Y or
    // the status texts change.
    invert_lines(X, Y);
    const Pass p = next_pass();
    invert_lines(X, Y);
    if (p.key.scan == scan::kEscape || p.idle()) break;

    int r = -1, c = -1;
    const bool on_grid = g.cell_at(p.mouse_x, p.mouse_y, r, c);
    std::string text1(kDefaultLine), text2;
    int swatch = -1;
    // Tested before the last row, so the bottom left corner names the last element rather than
    // element 0.
    if (on_grid && c == 0) {
      text1 = element_name(r);
      // Holding the left button on the icon column moves the horizontal line; on the bottom row it
      // moves the vertical one.
      if (p.buttons & 1) Y = p.mouse_y;
    } else if (on_grid && r == g.n - 1) {
      text1 = element_name(c);
      if (p.buttons & 1) X = p.mouse_x;
    } else if (on_grid && r <= c) {
      text1 = element_name(r) + " / " + element_name(c);
      // Read from the map, not the screen: cells without interior show no colour.
      if (r < c) swatch = cell_colour(r, c);
      if (!pair_supported(r, c)) text2 = "Collision not supported";
      else if (r == c || channel(r, c) == 0) text2 = "Collision will be ignored";
      else text2 = "Collision code: " + std::to_string(sim::channel_colour(channel(r, c)));
    }
    // While one of these keys is down both lines follow the pointer, also outside the grid.
    if (input::key_down(kScanLeftShift) || input::key_down(kScanRightShift) ||
        input::key_down(kScanControl)) {
      X = p.mouse_x;
      Y = p.mouse_y;
    }
    if (p.key.scan == kScanSpace) {
      // Space moves the crossing to the mirrored pair by turning columns into rows and back. With
      // 8 elements, cells of 80 by 60 and no margins, X 200 becomes Y 200 * 480 / 640 = 150. Both
      // results are computed before either is stored, as each needs the old value of the other.
      const int new_y = g.top + (X - g.left) * g.n * g.h / (g.n * g.w);
      const int new_x = g.left + (Y - g.top) * g.n * g.w / (g.n * g.h);
      X = new_x;
      Y = new_y;
    }
    // The margins and the conversion above can put a line outside the canvas.
    X = std::clamp(X, 0, overlay::kCanvasWidth - 1);
    Y = std::clamp(Y, 0, overlay::kCanvasHeight - 1);

    if (p.pressed & 3) {
      if (on_grid && r < c && pair_supported(r, c)) {
        // Left steps up, the other button down, and the ends wrap: 11 goes to 0 and 0 goes to 11.
        // If both are pressed in one pass, it steps up.
        int k = channel(r, c) + ((p.pressed & 1) ? 1 : -1);
        if (k < 0) k = kChannels - 1;
        if (k >= kChannels) k = 0;
        entry(r, c) = uint8_t(k);
        // Copies the new value below the diagonal at once, so the table is symmetric after each
        // edit.
        mirror(g.n);
        fill_cell(g, r, c, cell_colour(r, c));
        // The text and swatch were chosen before the click took effect and have to be set again.
        swatch = cell_colour(r, c);
        text2 = k == 0 ? "Collision will be ignored"
                       : "Collision code: " + std::to_string(sim::channel_colour(k));
        X = std::clamp(p.mouse_x, 0, overlay::kCanvasWidth - 1);
        Y = std::clamp(p.mouse_y, 0, overlay::kCanvasHeight - 1);
      }
      line1.show(text1);
      line2.show(text2, swatch);
      // Keeps the lines visible while waiting for the release, then takes them off before the loop
      // draws its own pair.
      invert_lines(X, Y);
      wait_release();
      invert_lines(X, Y);
      reset_presses();
      continue;
    }
    line1.show(text1);
    line2.show(text2, swatch);
  }
  mirror(g.n);
}

}  // namespace tools
