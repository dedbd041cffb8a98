// The virtual editor: placing, turning and scaling elements in the 3D and flat views, placing
// sprites, and the states written back into the element lines.
#include "tools/virtual_editor/virtual_editor.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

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

constexpr char kDegree = char(248);
constexpr std::string_view kNoCamera =
    "To virtual edit the project enable|at least one camera element first!";

std::string thousandths(int64_t v) {
  const uint64_t m = v < 0 ? 0 - uint64_t(v) : uint64_t(v);
  const char frac[4] = {char('0' + m % 1000 / 100), char('0' + m % 100 / 10), char('0' + m % 10), 0};
  return (v < 0 ? "-" : "") + std::to_string(m / 1000) + "." + frac;
}

int type_of(int element) { return core::to_int(project::line_field(element, field::type)); }
bool plain_of(int element) { return project::reads_plain_integers(type_of(element)); }
int32_t state_word(int element, int w) { return int32_t(arena::state_of(element)[w]); }

// The fields written back, with their state words and units.
struct Slot {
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

uint64_t isqrt(uint64_t n) {
  uint64_t r = uint64_t(std::sqrt(double(n)));
  while (r * r > n) --r;
  while ((r + 1) * (r + 1) <= n) ++r;
  return r;
}

}  // namespace

std::string value_text(Quantity q, int32_t w, bool plain) {
  const int64_t v = w;
  if (plain || q == Quantity::count) return std::to_string(v);
  switch (q) {
    case Quantity::position: return thousandths(v >> 9);
    case Quantity::rotation: return thousandths(v * 1000 / 512);
    case Quantity::velocity: return thousandths(v * 1000 / 17067);
    case Quantity::spin: return thousandths(v * 10000 / 1024);
    case Quantity::scale: return thousandths(v);
    case Quantity::count: break;
  }
  return std::to_string(v);
}

std::string speed_text(int32_t vx, int32_t vy, int32_t vz, bool plain) {
  const int64_t a = vx >> 10, b = vy >> 10, c = vz >> 10;
  const uint64_t s = isqrt(uint64_t(a * a) + uint64_t(b * b) + uint64_t(c * c)) << 10;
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

void write_back(int e) {
  const bool plain = plain_of(e);
  for (const Slot& s : kSlots) {
    const int32_t w = state_word(e, s.word);
    if (project::field_value(s.field, project::line_field(e, s.field), plain) == w) continue;
    project::line_field_set(e, s.field, value_text(s.q, w, plain));
  }
}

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

class Editor {
 public:
  explicit Editor(FlatView flat_view) : flat_view_(flat_view) {}

  void run() {
    const int last = project::elements().last;
    current_ = std::clamp(project::elements().current, 0, std::max(last, 0));
    for (int i = 0; i <= last; ++i)
      for (int k = 0; k < 12; ++k) undo_[i][k] = arena::state_of(i)[kUndoWords[k]];
    tools::wait_release();
    tools::flush();
    int mx = input::state().mouse_x, my = input::state().mouse_y;
    for (;;) {
      draw();
      tools::pump();
      const Key k = tools::next_key();
      const input::State& in = input::state();
      const int dx = in.mouse_x - mx, dy = in.mouse_y - my;
      mx = in.mouse_x;
      my = in.mouse_y;
      if (k.scan == scan::kEscape) break;
      if (!k.empty()) key(k.scan);
      mouse(in.mouse_buttons, dx, dy, in.mouse_x, in.mouse_y);
      held_keys();
      if (k.empty() && platform::waiting_is_futile()) break;  // unattended: leave as Esc would
    }
    for (int i = 0; i <= last; ++i) write_back(i);
  }

 private:
  uint32_t* st() { return arena::state_of(current_); }
  bool sprite_like() const {
    const int t = type_of(current_);
    return t == project::kSprite || t == project::kCounter;
  }

  void key(int scan_code) {
    const int last = project::elements().last;
    switch (scan_code) {
      case 63: case 64: case 65: case 66: mode_ = scan_code - 63; break;  // F5..F8
      case scan::kPageUp: current_ = current_ > 0 ? current_ - 1 : last; break;
      case scan::kPageDown: current_ = current_ < last ? current_ + 1 : 0; break;
      case 31:  // S
        for (int w : {word::scale_x, word::scale_y, word::scale_z}) st()[w] = 1000;
        break;
      case 22:  // U
        for (int i = 0; i <= last; ++i)
          for (int k = 0; k < 12; ++k) arena::state_of(i)[kUndoWords[k]] = undo_[i][k];
        break;
      case 35:  // H
        st()[word::flags] |= project::flag::on | project::flag::shown;
        break;
      case 46: clipped_ = !clipped_; break;  // C
      case 68: menu_commands(); break;       // F10
      default: break;
    }
    project::elements().current = current_;
  }

  void menu_commands() {
    std::string items = "Reset X position to 0|Reset Y position to 0|Reset Z position to 0|";
    for (char axis : {'X', 'Y', 'Z'}) items += std::string("Reset ") + axis + " rotation to 0" + kDegree + "|";
    items += "Restore original scaling (S)|Undo last operation (U)|"
             "Sprites editing mode (Clipped/Unclipped switch)|Exit Virtual Editor (Esc)";
    const int n = menu(items);
    if (n >= 1 && n <= 3) st()[word::position_x + n - 1] = 0;
    if (n >= 4 && n <= 6) st()[word::rotation_x + n - 4] = 0;
    if (n == 7) key(31);
    if (n == 8) key(22);
    if (n == 9) clipped_ = !clipped_;
  }

  // Axes (horizontal, vertical) of the flat views, as the run loop draws them.
  static constexpr int kAxes[4][2] = {{0, 2}, {0, 2}, {0, 1}, {2, 1}};

  void mouse(uint32_t buttons, int dx, int dy, int x, int y) {
    const bool ctrl = input::modifiers() & 4;
    const bool left = buttons & 1, right = buttons & 2;
    if (left && !ctrl && !(held_ & 1) && mode_ == 0) {
      // A click on a sprite makes it the current element.
      const int hit = sprite_under_pointer(x, y, clipped_);
      if (hit >= 0) current_ = hit, project::elements().current = hit;
    }
    held_ = buttons;
    if (dx == 0 && dy == 0) return;
    uint32_t* s = st();
    if (left && ctrl) {
      if (sprite_like()) {
        s[word::position_x] += uint32_t(dx);
        s[word::position_y] += uint32_t(dy);
      } else if (mode_ == 0) {
        s[word::position_x] += uint32_t(dx * 10240);  // 2 cm a pixel
        s[word::position_z] -= uint32_t(dy * 10240);
      } else {
        const int32_t zoom = std::max(zoom_, 1);
        const int64_t h = (int64_t(dx) << 23) / zoom, v = (int64_t(dy) << 23) / zoom;
        s[word::position_x + kAxes[mode_][0]] += uint32_t(int32_t(h));
        s[word::position_x + kAxes[mode_][1]] -= uint32_t(int32_t(v));
      }
    } else if (left) {
      s[word::rotation_y] += uint32_t(dx * 512);
      s[word::rotation_x] += uint32_t(dy * 512);
    } else if (right) {
      for (int w : {word::scale_x, word::scale_y, word::scale_z})
        s[w] = uint32_t(std::max<int64_t>(1, int64_t(int32_t(s[w])) + 5 * (dx - dy)));
    }
  }

  // A and Z, and in the 3D view the cursor keys, move the camera; in the flat views A and Z zoom.
  void held_keys() {
    const bool a = input::key_down(30), z = input::key_down(44);
    if (mode_ != 0) {
      int32_t& zoom = zoom_;
      if (a) zoom = std::min(zoom + zoom / 16 + 1, 1 << 24);
      if (z) zoom = std::max(zoom - zoom / 16 - 1, 16);
      return;
    }
    const int cam = scene::active_camera();
    if (cam < 0) return;
    uint32_t* c = arena::state_of(cam);
    const double ry = int32_t(c[word::rotation_y]) / 512.0 * 3.14159265358979 / 180.0;
    int fwd = (a ? 1 : 0) - (z ? 1 : 0) + (input::key_down(scan::kUp) ? 1 : 0) -
              (input::key_down(scan::kDown) ? 1 : 0);
    int side = (input::key_down(scan::kRight) ? 1 : 0) - (input::key_down(scan::kLeft) ? 1 : 0);
    constexpr double kStep = 51200;  // 10 cm a pass
    c[word::position_x] += uint32_t(int32_t(std::lround(kStep * (fwd * std::sin(ry) + side * std::cos(ry)))));
    c[word::position_z] += uint32_t(int32_t(std::lround(kStep * (fwd * std::cos(ry) - side * std::sin(ry)))));
  }

  void status() {
    overlay::set_drawing_colour(255);
    static constexpr const char* kCaptions[4] = {"Virtual edit mode (F5)", "Top View edit mode (F6)",
                                                 "Back View edit mode (F7)", "Right View edit mode (F8)"};
    overlay::pen_set(4, 4);
    overlay::draw_text(std::string(kCaptions[mode_]) + ": " + std::string(project::element_base_name(current_)));
    std::string line;
    const uint32_t* s = st();
    if (sprite_like())
      line = "(" + std::to_string(int32_t(s[word::position_x])) + "," + std::to_string(int32_t(s[word::position_y])) + ")";
    else if (type_of(current_) == project::kBackground)
      line = "(" + std::to_string(int32_t(s[word::position_x]) >> 9) + "," +
             std::to_string(int32_t(s[word::position_y]) >> 9) + ")";
    else
      line = position_rotation_text(current_);
    if (!(s[word::flags] & project::flag::on) || !(s[word::flags] & project::flag::shown))
      line += " (DISABLED, NOT VISIBLE)";
    overlay::pen_set(4, 18);
    overlay::draw_text(line);
    overlay::pen_set(4, 32);
    overlay::draw_text(scale_text(current_) + (sprite_like() ? "" : velocity_text(current_)));
    const char* help;
    if (sprite_like())
      help = clipped_ ? "H = show sprite, Ctrl+Mouse = set sprite position (CLIPPED MODE)"
                      : "H = show sprite, Ctrl+Mouse = set sprite position (UNCLIPPED MODE)";
    else if (mode_ == 0)
      help = "A,Z,CurKeys = move camera, Ctrl+Mouse = set element position";
    else
      help = "A,Z Keys = zoom, Mouse = position/rotate element";
    overlay::pen_set(4, 464);
    overlay::draw_text(help);
  }

  void draw() {
    if (mode_ == 0 || !flat_view_) {
      overlay::canvas_clear();
      status();
      scene::render_tick(false);
      overlay::overlay_canvas(platform::back_buffer());
      platform::display_flip();
    } else {
      flat_view_(mode_, zoom_);
      status();
      overlay::present_canvas();
    }
  }

  FlatView flat_view_;
  int current_ = 0;
  int mode_ = 0;
  int32_t zoom_ = kStartZoom;
  bool clipped_ = true;
  uint32_t held_ = 0;
  uint32_t undo_[project::kMaxElements][12] = {};
};

}  // namespace

void run_virtual_editor(FlatView flat_view) {
  input::flush_input();
  overlay::SpriteClipping clipping = overlay::sprite_clipping();
  project::InitOptions init;
  init.editor_mode = true;
  init.unpack_file = core::config().engine_file;
  show_notice("Loading data, please wait...");
  project::load_aspects(init);
  remove_notice();
  show_notice("Initializing objects, please wait...");
  project::init_states(init, brain::operand_word);
  remove_notice();
  show_notice("Compiling brains, please wait...");
  brain::compile_all_brains();
  overlay::PcxImage mini;
  overlay::read_image_remapped(core::config().base + "data/mini02.pcx", mini);
  remove_notice();

  if (scene::active_camera() < 0) {
    engine_message(std::string(kNoCamera), {" OK ", " OK "});
  } else {
    overlay::select_font(overlay::kFontSmall);
    auto editor = std::make_unique<Editor>(flat_view);
    editor->run();
    overlay::select_font(overlay::kFontNormal);
  }
  overlay::set_sprite_clipping(clipping);
  scene::release_scene();
  tools::wait_release();
  tools::flush();
}

}  // namespace tools::vedit
