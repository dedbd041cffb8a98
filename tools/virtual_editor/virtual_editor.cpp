// The virtual editor: placing, turning and scaling elements in the 3D and flat views, placing
// sprites, and the states written back into the element lines.
#include "tools/virtual_editor/virtual_editor.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <utility>

#include "brain/compiler.h"
#include "brain/executor.h"
#include "core/arena.h"
#include "core/config.h"
#include "core/strings.h"
#include "formats/pcx.h"
#include "input/input.h"
#include "overlay/canvas.h"
#include "overlay/font.h"
#include "overlay/image.h"
#include "overlay/overlay.h"
#include "overlay/overlay_present.h"
#include "platform/platform.h"
#include "project/element.h"
#include "project/objects.h"
#include "scene/bridge.h"
#include "tools/gui.h"

namespace tools::vedit {
namespace {

namespace word = project::word;
namespace field = project::field;

// Code 248 is the degree sign in code page 437.
constexpr char kDegree = char(248);
constexpr std::string_view kNoCamera =
    "To virtual edit the project enable|at least one camera element first!";

// Takes a count of thousandths and writes it with three decimals, so 5 gives "0.005" and -1234
// gives "-1.234". The sign is put on separately because -500 has a whole part of 0, which would
// lose it. Negating in unsigned arithmetic also keeps the lowest int64_t value defined.
std::string thousandths(int64_t v) {
  const uint64_t m = v < 0 ? 0 - uint64_t(v) : uint64_t(v);
  const char frac[4] = {char('0' + m % 1000 / 100), char('0' + m % 100 / 10), char('0' + m % 10), 0};
  return (v < 0 ? "-" : "") + std::to_string(m / 1000) + "." + frac;
}

// The type is read from the element's text line, while state_word() reads the live state in the
// arena; the two sides meet again in write_back().
int type_of(int element) { return core::to_int(project::line_field(element, field::type)); }
bool plain_of(int element) { return project::reads_plain_integers(type_of(element)); }
int32_t state_word(int element, int w) { return int32_t(arena::state_of(element)[w]); }

// The fields written back, with their state words and units.
struct Slot {
  // field indexes the element line and word indexes the state; the two numberings are separate and
  // must not be swapped.
  int field, word;
  Quantity q;
};
constexpr Slot kSlots[] = {
    {field::position_x, word::position_x, Quantity::position},
    {field::position_y, word::position_y, Quantity::position},
    {field::position_z, word::position_z, Quantity::position},
    {field::rotation_x, word::rotation_x, Quantity::rotation},
    {field::rotation_y, word::rotation_y, Quantity::rotation},
    {field::rotation_z, word::rotation_z, Quantity::rotation},
    {field::velocity_x, word::velocity_x, Quantity::velocity},
    {field::velocity_y, word::velocity_y, Quantity::velocity},
    {field::velocity_z, word::velocity_z, Quantity::velocity},
    {field::spin_x, word::spin_x, Quantity::spin},
    {field::spin_y, word::spin_y, Quantity::spin},
    {field::spin_z, word::spin_z, Quantity::spin},
    {field::credits, word::credits, Quantity::count},
    {field::id, word::id, Quantity::count},
    {field::scale_x, word::scale_x, Quantity::scale},
    {field::scale_y, word::scale_y, Quantity::scale},
    {field::scale_z, word::scale_z, Quantity::scale},
};

// The twelve values of one element the undo record keeps.
constexpr int kUndoWords[12] = {word::position_x, word::position_y, word::position_z, word::rotation_x,
                                word::rotation_y, word::rotation_z, word::velocity_x, word::velocity_y,
                                word::velocity_z, word::scale_x,    word::scale_y,    word::scale_z};

// Rounds down. The floating-point root is just a first guess, and the two loops correct it by
// whole steps. Both callers shift their values down first, which keeps the sums below 2^48 and the
// squares here clear of overflow.
uint64_t isqrt(uint64_t n) {
  uint64_t r = uint64_t(std::sqrt(double(n)));
  while (r * r > n) --r;
  while ((r + 1) * (r + 1) <= n) ++r;
  return r;
}

}  // namespace

// Turns a state word into the text of an element field. Elements that read plain integers get the
// raw number, and so do counts. The rest are converted to thousandths in 64 bits, since
// multiplying a large word by 1000 would overflow 32.
std::string value_text(Quantity q, int32_t w, bool plain) {
  const int64_t v = w;
  if (plain || q == Quantity::count) return std::to_string(v);
  switch (q) {
    // 512 units make a millimetre, so 512000 becomes "1.000". The shift rounds towards minus
    // infinity, where the divisions below round towards zero.
    case Quantity::position: return thousandths(v >> 9);
    // 512 units make a degree: 46080 becomes "90.000".
    case Quantity::rotation: return thousandths(v * 1000 / 512);
    // 17067 units make 1 m/s; the editor's drag step of 1707 therefore shows as "0.100".
    case Quantity::velocity: return thousandths(v * 1000 / 17067);
    // 1024 units show as "10.000".
    case Quantity::spin: return thousandths(v * 10000 / 1024);
    // Scale is already held in thousandths: 1000 is "1.000".
    case Quantity::scale: return thousandths(v);
    case Quantity::count: break;
  }
  return std::to_string(v);
}

// The length of the velocity vector. Each component loses its low 10 bits before squaring and the
// root is shifted back, so the result moves in steps of 1024 units, about 0.06 m/s: 17067 along
// one axis gives 16, then 16384, shown as "0.959".
std::string speed_text(int32_t vx, int32_t vy, int32_t vz, bool plain) {
  const int64_t a = vx >> 10, b = vy >> 10, c = vz >> 10;
  const uint64_t s = isqrt(uint64_t(a * a) + uint64_t(b * b) + uint64_t(c * c)) << 10;
  // Three components near the 32-bit limit give a length beyond INT32_MAX, hence the cap.
  const int64_t speed = int64_t(std::min<uint64_t>(s, uint64_t(INT32_MAX)));
  return plain ? std::to_string(speed) : thousandths(speed * 1000 / 17067);
}

std::string position_rotation_text(int e) {
  const bool p = plain_of(e);
  auto t = [&](int w, Quantity q) { return value_text(q, state_word(e, w), p); };
  return t(word::position_x, Quantity::position) + "," + t(word::position_y, Quantity::position) + "," +
         t(word::position_z, Quantity::position) + " meters & " + t(word::rotation_x, Quantity::rotation) +
         kDegree + "," + t(word::rotation_y, Quantity::rotation) + kDegree + "," +
         t(word::rotation_z, Quantity::rotation) + kDegree;
}

// Starts with a space so that it can follow another text; status() cuts the space off when this
// text opens a line.
std::string velocity_text(int e) {
  const bool p = plain_of(e);
  const int32_t vx = state_word(e, word::velocity_x), vy = state_word(e, word::velocity_y),
                vz = state_word(e, word::velocity_z);
  return " (" + value_text(Quantity::velocity, vx, p) + "," + value_text(Quantity::velocity, vy, p) + "," +
         value_text(Quantity::velocity, vz, p) + " = " + speed_text(vx, vy, vz, p) + " m/sec)";
}

std::string scale_text(int e) {
  const bool p = plain_of(e);
  return "Scale: " + value_text(Quantity::scale, state_word(e, word::scale_x), p) + "," +
         value_text(Quantity::scale, state_word(e, word::scale_y), p) + "," +
         value_text(Quantity::scale, state_word(e, word::scale_z), p);
}

// Leaves out the z scale, rotation and velocity; status() uses it for flat shapes.
std::string position_scale_text(int e) {
  const bool p = plain_of(e);
  auto t = [&](int w, Quantity q) { return value_text(q, state_word(e, w), p); };
  return "Position: " + t(word::position_x, Quantity::position) + "," + t(word::position_y, Quantity::position) +
         "," + t(word::position_z, Quantity::position) + ", scale: " + t(word::scale_x, Quantity::scale) + "," +
         t(word::scale_y, Quantity::scale);
}

// Brings the element line up to date with the state the editor changed.
void write_back(int e) {
  const bool plain = plain_of(e);
  for (const Slot& s : kSlots) {
    const int32_t w = state_word(e, s.word);
    // A field whose text still reads as the current word is left alone. This keeps its original
    // spelling and precision: a position word of 700 would be rewritten as "0.001", which stands
    // for 512.
    if (project::field_value(s.field, project::line_field(e, s.field), plain) == w) continue;
    project::line_field_set(e, s.field, value_text(s.q, w, plain));
  }
}

// The clipping mode is shared by the whole overlay, so it is switched for this one hit test and
// put back before returning. A negative result means no sprite was hit.
int sprite_under_pointer(int x, int y, bool clipped) {
  const overlay::SpriteClipping saved = overlay::sprite_clipping();
  overlay::SpriteClipping c = saved;
  c.to_element = clipped;
  overlay::set_sprite_clipping(c);
  const int hit = overlay::sprite_under(x, y, project::elements().last);
  overlay::set_sprite_clipping(saved);
  return hit;
}

namespace {

constexpr int32_t kStartZoom = 1024;  // 16 mm a pixel in the flat views

// The commands of the menu bar, in the order of their icons in "data/mini02.pcx".
enum Command {
  // The order is relied on throughout: the views match mode_ 0 to 3 and F5 to F8, the resets match
  // consecutive state words, and the captions and icon columns are indexed by these values. A new
  // command needs its place in all of them.
  kView3d, kViewTop, kViewBack, kViewRight, kPrevious, kNext,
  kResetX, kResetY, kResetZ, kResetRotationX, kResetRotationY, kResetRotationZ,
  kRestoreScale, kUndo, kMoveBar, kMinimise, kLeave, kSpriteMode, kCommandCount
};

std::string caption(int command) {
  static constexpr const char* kCaptions[kCommandCount] = {
      "Virtual edit mode (F5)", "Top View edit mode (F6)", "Back View edit mode (F7)",
      "Right View edit mode (F8)", "Select previous element (PgUp or Shift+PgUp)",
      "Select next element (PgDn or Shift+PgDn)", "Reset X position to 0", "Reset Y position to 0",
      "Reset Z position to 0", "Reset X rotation to 0", "Reset Y rotation to 0", "Reset Z rotation to 0",
      "Restore original scaling (S)", "Undo last operation (U)", "Move menu bar",
      "Minimize application (Alt+Tab)", "Exit Virtual Editor (Esc)",
      "Sprites editing mode (Clipped/Unclipped switch)"};
  const bool degree = command >= kResetX && command <= kResetRotationZ;
  return std::string(kCaptions[command]) + (degree ? std::string(1, kDegree) : "");
}

// The menu bar: one 20 x 20 icon a command, 22 pixels apart, along the top or the bottom edge.
constexpr int kIcon = 20, kIconPitch = 22, kBarX = 4;
// With 18 commands this is 4 + 396 - 1 = 399, which takes in the two-pixel gap after the last
// icon.
constexpr int kBarRight = kBarX + kCommandCount * kIconPitch - 1;

// Edits the element states in the arena directly, so the views show a change at once. The element
// lines stay as they were until run() ends and writes them back. The icon sheet is held by
// reference and must outlive the editor.
class Editor {
 public:
  Editor(FlatView flat_view, const formats::PcxImage& icons) : flat_view_(flat_view), icons_(icons) {}

  // One pass draws, reads the input, then applies the key, the mouse movement and the held keys,
  // in that order. Every way out of the loop leads to the write-back below it, so Esc keeps the
  // changes.
  void run() {
    const int last = project::elements().last;
    // The inner max keeps the upper bound at 0 when the list is empty, as std::clamp needs bounds
    // in order.
    current_ = std::clamp(project::elements().current, 0, std::max(last, 0));
    // The undo record is taken once, here; kUndo returns to the values on entry however many
    // changes were made since.
    for (int i = 0; i <= last; ++i)
      for (int k = 0; k < 12; ++k) undo_[i][k] = arena::state_of(i)[kUndoWords[k]];
    // The click or key that opened the editor must not count as its first input.
    tools::wait_release();
    tools::flush();
    // Starting from the present pointer position keeps the first pass from seeing a large false
    // movement.
    int mx = input::state().mouse_x, my = input::state().mouse_y;
    while (!leave_) {
      draw();
      tools::pump();
      const Key k = tools::next_key();
      const input::State& in = input::state();
      const int dx = in.mouse_x - mx, dy = in.mouse_y - my;
      mx = in.mouse_x;
      my = in.mouse_y;
      if (k.scan == scan::kEscape) break;
      if (!k.empty()) key(k.scan);
      // The F10 menu can choose to leave; the mouse must then not change anything more.
      if (leave_) break;
      mouse(in.mouse_buttons, dx, dy, in.mouse_x, in.mouse_y);
      held_keys();
      if (k.empty() && platform::waiting_is_futile()) break;  // unattended: leave as Esc would
    }
    for (int i = 0; i <= last; ++i) write_back(i);
  }

 private:
  // Looked up on each call because current_ can change within a pass.
  uint32_t* st() { return arena::state_of(current_); }
  bool sprite_like() const {
    const int t = type_of(current_);
    return t == project::kSprite || t == project::kCounter;
  }
  bool flat_2d() const { return sprite_like() || type_of(current_) == project::kBackground; }
  // True for the camera in use, not for other camera elements.
  bool is_camera() const { return current_ == scene::active_camera(); }

  // Keys, icons and the F10 menu all come through here, so a command acts the same whichever way
  // it is given.
  void command(int c) {
    const int last = project::elements().last;
    switch (c) {
      case kView3d: case kViewTop: case kViewBack: case kViewRight: mode_ = c - kView3d; break;
      // Stepping back from element 0 goes to the last one, and kNext wraps the other way.
      case kPrevious: current_ = current_ > 0 ? current_ - 1 : last; break;
      case kNext: current_ = current_ < last ? current_ + 1 : 0; break;
      // Relies on the x, y and z words being adjacent: kResetZ clears position_x + 2. The rotation
      // resets below do the same.
      case kResetX: case kResetY: case kResetZ: st()[word::position_x + c - kResetX] = 0; break;
      case kResetRotationX: case kResetRotationY: case kResetRotationZ:
        st()[word::rotation_x + c - kResetRotationX] = 0;
        break;
      case kRestoreScale:
        // Sets a scale of 1.000 on all axes, whatever the element had on entry; that scale comes
        // back through kUndo.
        for (int w : {word::scale_x, word::scale_y, word::scale_z}) st()[w] = 1000;
        break;
      case kUndo:
        // Covers all elements, not just the current one, but just the words in kUndoWords: flags
        // set with H stay set.
        for (int i = 0; i <= last; ++i)
          for (int k = 0; k < 12; ++k) arena::state_of(i)[kUndoWords[k]] = undo_[i][k];
        break;
      case kMoveBar: bar_top_ = !bar_top_; break;
      case kMinimise: tools::minimise_program_window(); break;
      case kLeave: leave_ = true; break;
      case kSpriteMode: {
        // Sprites are drawn, as they are hit-tested, inside their clip rectangles or the screen.
        clipped_ = !clipped_;
        // Read first and changed in one member, so the other clipping settings survive.
        // run_virtual_editor() restores the whole set on leaving.
        overlay::SpriteClipping c = overlay::sprite_clipping();
        c.to_element = clipped_;
        overlay::set_sprite_clipping(c);
        break;
      }
      default: break;
    }
    // Keeps the project's current element in step with the editor's.
    project::elements().current = current_;
  }

  void key(int scan_code) {
    switch (scan_code) {
      // F7 has scan code 65, giving kView3d + 2, which is kViewBack.
      case 63: case 64: case 65: case 66: command(kView3d + scan_code - 63); break;  // F5..F8
      case scan::kPageUp: command(kPrevious); break;
      case scan::kPageDown: command(kNext); break;
      case 31: command(kRestoreScale); break;  // S
      case 22: command(kUndo); break;          // U
      case 35:                                 // H
        st()[word::flags] |= project::flag::on | project::flag::shown;
        break;
      case 46: command(kSpriteMode); break;    // C
      case 47: velocity_ = !velocity_; break;  // V
      case 15:                                 // Alt+Tab
        if (input::modifiers() & 8) command(kMinimise);
        break;
      case 68: menu_commands(); break;  // F10
      default: break;
    }
  }

  // The commands of the menu bar as a menu, from the first coordinate reset on.
  void menu_commands() {
    std::string items;
    for (int c = kResetX; c < kCommandCount; ++c) items += (items.empty() ? "" : "|") + caption(c);
    // menu() counts from 1, so the first entry maps to kResetX; a result below 1 runs no command.
    const int n = menu(items);
    if (n >= 1) command(kResetX + n - 1);
  }

  int bar_y() const { return bar_top_ ? 2 : overlay::kCanvasHeight - 2 - kIcon; }
  // The menu-bar command under (x, y), or -1.
  int bar_command(int x, int y) const {
    const int y0 = bar_y();
    // The test for x < kBarX must come before the division: -2 / 22 is 0, which would make a point
    // left of the bar hit the first icon.
    if (y < y0 || y >= y0 + kIcon || x < kBarX || x > kBarRight) return -1;
    const int i = (x - kBarX) / kIconPitch;
    // The last two pixels of each pitch are a gap. At x = 30 the offset 26 gives icon 1, pixel 4;
    // at x = 25 the offset 21 falls in the gap and gives -1.
    return (x - kBarX) % kIconPitch < kIcon ? i : -1;
  }

  // Axes (horizontal, vertical) of the flat views, as the run loop draws them.
  static constexpr int kAxes[4][2] = {{0, 2}, {0, 2}, {0, 1}, {2, 1}};

  // Applies one pass of mouse movement. A fresh press is settled first, as a bar command or a
  // sprite selection; after that the buttons, Ctrl, the view and the element type decide which
  // state words the drag changes.
  void mouse(uint32_t buttons, int dx, int dy, int x, int y) {
    const bool ctrl = input::modifiers() & 4;
    const bool left = buttons & 1, right = buttons & 2;
    // A press is the change from up to down since the last pass, so holding the button does not
    // repeat a command.
    const bool pressed = left && !(held_ & 1);
    held_ = buttons;
    if (pressed) {
      // Remembered until the button is released, so a drag that starts on the bar and slides off
      // it does not move the element.
      on_bar_ = bar_command(x, y) >= 0;
      if (on_bar_) return command(bar_command(x, y));
      // Ctrl is excluded so that a Ctrl drag keeps moving the current sprite even when it starts
      // over another one.
      if (!ctrl && mode_ == 0) {
        // A click on a sprite makes it the current element.
        const int hit = sprite_under_pointer(x, y, clipped_);
        if (hit >= 0) current_ = hit, project::elements().current = hit;
      }
    }
    if (!left) on_bar_ = false;
    if (on_bar_ || (dx == 0 && dy == 0)) return;
    // Fetched after the selection above, so a sprite just clicked is the one that is changed.
    uint32_t* s = st();
    // In the 3D view the active camera moves without Ctrl, which also means a plain drag does not
    // turn it there.
    if (left && (ctrl || (mode_ == 0 && is_camera()))) {
      if (sprite_like()) {
        // Sprite and counter positions are whole screen pixels, unlike the 512ths of a millimetre
        // used below.
        s[word::position_x] += uint32_t(dx);
        s[word::position_y] += uint32_t(dy);
      } else if (mode_ == 0) {
        s[word::position_x] += uint32_t(dx * 10240);  // 2 cm a pixel
        // Screen y grows downwards, so dragging up raises z. The movement follows the world axes
        // whichever way the camera faces.
        s[word::position_z] -= uint32_t(dy * 10240);
      } else {
        const int32_t zoom = std::max(zoom_, 1);
        // At the starting zoom of 1024 a pixel is 8192 units, or 16 mm. 64 bits are needed because
        // 256 pixels shifted by 23 already reach 2^31.
        const int64_t h = (int64_t(dx) << 23) / zoom, v = (int64_t(dy) << 23) / zoom;
        // kAxes holds offsets from the x word: in the right view, horizontal movement changes z
        // and vertical changes y.
        s[word::position_x + kAxes[mode_][0]] += uint32_t(int32_t(h));
        s[word::position_x + kAxes[mode_][1]] -= uint32_t(int32_t(v));
      }
    } else if (left && flat_2d()) {
      // Sprites, counters and backgrounds move with Ctrl only and have no turn or velocity.
    } else if (left && velocity_) {
      constexpr int kStep = 1707;  // 0.1 m/s a pixel
      s[word::velocity_x + kAxes[mode_][0]] += uint32_t(dx * kStep);
      s[word::velocity_x + kAxes[mode_][1]] -= uint32_t(dy * kStep);
    } else if (left) {
      // 512 is one degree a pixel; sideways movement turns about y, up and down about x.
      s[word::rotation_y] += uint32_t(dx * 512);
      s[word::rotation_x] += uint32_t(dy * 512);
    } else if (right) {
      // Dragging right or up enlarges by 0.005 a pixel: 10 right and 10 up take 1000 to 1100. The
      // same amount is added to each axis, so unequal scales change proportion. The floor of 1
      // keeps the scale from reaching zero or below.
      for (int w : {word::scale_x, word::scale_y, word::scale_z})
        s[w] = uint32_t(std::max<int64_t>(1, int64_t(int32_t(s[w])) + 5 * (dx - dy)));
    }
  }

  // A and Z, and in the 3D view the cursor keys, move the camera; in the flat views A and Z zoom.
  void held_keys() {
    const bool a = input::key_down(30), z = input::key_down(44);
    if (mode_ != 0) {
      int32_t& zoom = zoom_;
      // Each pass changes the zoom by about a sixteenth, 1024 to 1089 or 959, within 16 and 2^24.
      if (a) zoom = std::min(zoom + zoom / 16 + 1, 1 << 24);
      if (z) zoom = std::max(zoom - zoom / 16 - 1, 16);
      return;
    }
    const int cam = scene::active_camera();
    if (cam < 0) return;
    uint32_t* c = arena::state_of(cam);
    // Only the heading counts; the camera's pitch is ignored, so movement stays level.
    const double ry = int32_t(c[word::rotation_y]) / 512.0 * 3.14159265358979 / 180.0;
    // A and the up key add up, so holding both doubles the speed, and opposite keys cancel out.
    int fwd = (a ? 1 : 0) - (z ? 1 : 0) + (input::key_down(scan::kUp) ? 1 : 0) -
              (input::key_down(scan::kDown) ? 1 : 0);
    int side = (input::key_down(scan::kRight) ? 1 : 0) - (input::key_down(scan::kLeft) ? 1 : 0);
    constexpr double kStep = 51200;  // 10 cm a pass
    // Forward is (sin, cos) and right is (cos, -sin) in x and z. At a heading of 90 degrees, one
    // forward pass adds 51200 to x and nothing to z. Rounding to a signed integer first matters,
    // as converting a negative double straight to unsigned is undefined.
    c[word::position_x] += uint32_t(int32_t(std::lround(kStep * (fwd * std::sin(ry) + side * std::cos(ry)))));
    c[word::position_z] += uint32_t(int32_t(std::lround(kStep * (fwd * std::cos(ry) - side * std::sin(ry)))));
  }

  // The distance from the active camera to the current element, in metres.
  std::string distance_text() {
    const int cam = scene::active_camera();
    if (cam < 0 || is_camera() || flat_2d()) return "";
    uint64_t sum = 0;
    for (int w : {word::position_x, word::position_y, word::position_z}) {
      // Taken in millimetres before squaring so that the sum fits: offsets of 3000 and 4000 give
      // 25000000, whose root 5000 shows as "5.000".
      const int64_t d = (int64_t(state_word(current_, w)) >> 9) - (int64_t(state_word(cam, w)) >> 9);
      sum += uint64_t(d * d);
    }
    return " (distance: " + thousandths(int64_t(isqrt(sum))) + " m)";
  }

  // The help lines of the editing mode: what the mouse does to the current element.
  std::pair<const char*, const char*> help() const {
    // The cases follow the branches of mouse() and must change with them. A null second line is
    // not drawn.
    if (sprite_like())
      return {clipped_ ? "H = show sprite, Ctrl+Mouse = set sprite position (CLIPPED MODE)"
                       : "H = show sprite, Ctrl+Mouse = set sprite position (UNCLIPPED MODE)",
              nullptr};
    if (type_of(current_) == project::kBackground)
      return {mode_ == 0 ? "A,Z,CurKeys = move camera, Ctrl+Mouse = set element position"
                         : "Ctrl+Mouse = set element position",
              nullptr};
    if (mode_ == 0 && is_camera()) return {"A,Z,CurKeys = move camera, Mouse set element position", nullptr};
    const char* scale = "RightMouseClick & drag = scale current visual";
    if (velocity_) return {"Mouse = set element's velocity vector", scale};
    return {mode_ == 0 ? "A,Z,CurKeys = move camera, Mouse = position/rotate element"
                       : "A,Z Keys = zoom, Mouse = position/rotate element",
            scale};
  }

  void draw_bar(int hovered) {
    const int y0 = bar_y();
    overlay::fill_rect(0, y0 - 2, kBarRight + 2, y0 + kIcon + 1, tools::colour(tools::Colour::title_fill));
    // The sheet must hold all 18 icons, 360 x 20 pixels at least; otherwise plain button frames
    // are drawn, so the copy below cannot read past its pixels.
    const bool sheet = icons_.width >= kCommandCount * kIcon && icons_.height >= kIcon;
    for (int c = 0; c < kCommandCount; ++c) {
      const int x0 = kBarX + c * kIconPitch;
      if (sheet) {
        for (int y = 0; y < kIcon; ++y)
          std::memcpy(overlay::canvas_row(y0 + y) + x0, &icons_.pixels[size_t(y) * icons_.width + size_t(c) * kIcon],
                      kIcon);
      } else {
        tools::draw_button_frame(x0, y0, x0 + kIcon - 1, y0 + kIcon - 1, tools::kButtonStyle);
      }
      // Marks the view in use, and the sprite mode while it is unclipped.
      const bool active = c == kView3d + mode_ || (c == kSpriteMode && !clipped_);
      if (active) overlay::outline_rect(x0 - 1, y0 - 1, x0 + kIcon, y0 + kIcon, 255);
      if (c == hovered) overlay::fill_rect(x0, y0, x0 + kIcon - 1, y0 + kIcon - 1, -255);
    }
  }

  void status() {
    const input::State& in = input::state();
    const int hovered = bar_command(in.mouse_x, in.mouse_y);
    draw_bar(hovered);
    overlay::set_drawing_colour(255);
    // The texts stay along the top, below the bar when it is there, clear of the hint lines
    // projects show along the bottom: first the caption of the command under the pointer, else
    // the view and the element, then the element's values and the help lines.
    int y = bar_top_ ? kIcon + 6 : 4;
    auto put = [&](const std::string& text) {
      overlay::pen_set(kBarX, y);
      overlay::draw_text(text);
      y += 14;
    };
    put(hovered >= 0 ? caption(hovered)
                     : caption(kView3d + mode_) + ": " + std::string(project::element_base_name(current_)));
    std::string line;
    const uint32_t* s = st();
    // The values shown depend on the type: pixels for sprites and counters, whole millimetres for
    // backgrounds, metres for the others.
    if (sprite_like())
      line = "(" + std::to_string(int32_t(s[word::position_x])) + "," + std::to_string(int32_t(s[word::position_y])) + ")";
    else if (type_of(current_) == project::kBackground)
      line = "(" + std::to_string(int32_t(s[word::position_x]) >> 9) + "," +
             std::to_string(int32_t(s[word::position_y]) >> 9) + ")";
    else if (type_of(current_) == project::kFlatShape)
      line = position_scale_text(current_) + distance_text();
    else
      line = position_rotation_text(current_) + distance_text();
    // One missing flag is enough for this note; H sets both.
    if (!(s[word::flags] & project::flag::on) || !(s[word::flags] & project::flag::shown))
      line += " (DISABLED, NOT VISIBLE)";
    const auto [help1, help2] = help();
    put(line);
    // The line above already holds a flat shape's scale, so this one gives the velocity alone.
    if (type_of(current_) == project::kFlatShape)
      put(velocity_text(current_).substr(1));
    else
      put(scale_text(current_) + (sprite_like() ? "" : velocity_text(current_)));
    put(help1);
    if (help2) put(help2);
  }

  void draw() {
    // Without a flat view function the 3D picture is drawn in all modes, though the mouse still
    // uses the axes of the chosen mode. The canvas is filled first and laid over the rendered
    // scene, with the pointer last.
    if (mode_ == 0 || !flat_view_) {
      overlay::canvas_clear();
      status();
      scene::render_tick(false);
      overlay::overlay_canvas(platform::back_buffer());
      overlay::draw_pointer(platform::back_buffer(), input::state().mouse_x, input::state().mouse_y);
      platform::display_flip();
    } else {
      flat_view_(mode_, zoom_);
      // After the flat view, so that the bar and the texts lie on top of it.
      status();
      overlay::present_canvas();
    }
  }

  FlatView flat_view_;
  const formats::PcxImage& icons_;
  int current_ = 0;
  // 0 is the 3D view, then top, back and right; also the row of kAxes.
  int mode_ = 0;
  int32_t zoom_ = kStartZoom;
  bool clipped_ = true;
  bool velocity_ = false;
  bool bar_top_ = true;
  bool on_bar_ = false;  // the left button went down on the bar
  bool leave_ = false;
  // The mouse buttons of the previous pass, for telling a press from a hold.
  uint32_t held_ = 0;
  uint32_t undo_[project::kMaxElements][12] = {};
};

}  // namespace

// Loads the project for editing, runs the editor if there is an active camera, then undoes its own
// side effects: frame counts, clipping, font and scene. Both outcomes pass through the same
// clean-up.
void run_virtual_editor(FlatView flat_view) {
  input::flush_input();
  overlay::SpriteClipping clipping = overlay::sprite_clipping();
  project::InitOptions init;
  init.editor_mode = true;
  init.unpack_file = core::config().engine_file;
  // Only first frames are loaded here, which sets the frame count of field 38 to 0: the
  // counts the project holds are put back on leaving, so the editor changes no field it shows
  // nothing of.
  std::vector<std::string> frame_counts;
  for (int i = 0; i <= project::elements().last; ++i)
    frame_counts.emplace_back(project::line_field(i, project::field::frames));
  show_notice("Loading data, please wait...");
  project::load_aspects(init);
  remove_notice();
  show_notice("Initializing objects, please wait...");
  project::init_states(init, brain::operand_word);
  remove_notice();
  show_notice("Compiling brains, please wait...");
  brain::compile_all_brains();
  formats::PcxImage mini;
  overlay::read_image_remapped(core::config().base + "data/mini02.pcx", mini);
  remove_notice();

  // Tested after the states are set up, and needed because the 3D view and the camera keys depend
  // on a camera.
  if (scene::active_camera() < 0) {
    engine_message(std::string(kNoCamera), {" OK ", " OK "});
  } else {
    overlay::select_font(overlay::kFontSmall);
    // On the heap because the undo record holds twelve words for each of kMaxElements elements, a
    // lot for the stack.
    auto editor = std::make_unique<Editor>(flat_view, mini);
    editor->run();
    overlay::select_font(overlay::kFontNormal);
  }
  // Comes after the editor's write-back and also runs when no camera was found, since the loading
  // above has reset the counts by then.
  for (int i = 0; i <= project::elements().last && i < int(frame_counts.size()); ++i)
    project::line_field_set(i, project::field::frames, frame_counts[size_t(i)]);
  overlay::set_sprite_clipping(clipping);
  scene::release_scene();
  // Keeps the click or key that closed the editor from reaching the caller.
  tools::wait_release();
  tools::flush();
}

}  // namespace tools::vedit
