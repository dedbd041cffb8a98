// The input-script parser and its player: lines checked when loaded, then fed into the input
// state and typed-key queue at their pump counts.
#include "platform/input_script.h"

#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "core/files.h"

namespace platform {
namespace {

// The whole word must be a decimal number: "12x" stops strtol at the x and fails, and so does
// "0x1C", so a script writes that scan code as 28. On failure out keeps its value.
bool to_int(const std::string& s, int& out) {
  if (s.empty()) return false;
  char* end = nullptr;
  const long v = std::strtol(s.c_str(), &end, 10);
  if (*end != 0 || v < -2147483647L - 1 || v > 2147483647L) return false;
  out = int(v);
  return true;
}

bool to_updown(const std::string& s, int& out) {
  if (s == "down") out = 1;
  else if (s == "up") out = 0;
  else return false;
  return true;
}

// Character a key produces by itself in the typed-key queue (Enter, Backspace, Tab, Esc).
uint8_t control_char_for(int code) {
  // 0 means the key brings no character of its own, so a script needs a char or text line to type
  // a letter.
  switch (code) {
    case 0x1C: return 13;
    case 0x0E: return 8;
    case 0x0F: return 9;
    case 0x01: return 27;
    default: return 0;
  }
}

}  // namespace

bool InputScript::load(const std::string& path, std::string& error) {
  std::string text;
  if (!core::read_whole(path, text)) {
    error = "Cannot read the input script " + path;
    return false;
  }
  // Screenshot files are named relative to the script's folder.
  const size_t slash = path.rfind('/');
  // Must be set before parse, which puts it in front of relative screenshot names. The slash stays
  // on: "runs/a.txt" gives "runs/".
  folder_ = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  const bool parsed = parse(text, error);
  // parse clears the flag first, so it can be set only afterwards. Text handed straight to parse
  // leaves it false, and apply then writes no screenshots.
  from_file_ = parsed;
  return parsed;
}

// Stops at the first bad line with the lines before it already stored, so feed a script only after
// true. Empty text is a valid script with nothing to do.
bool InputScript::parse(const std::string& text, std::string& error) {
  from_file_ = false;
  lines_.clear();
  tick_lines_.clear();
  next_ = next_tick_ = 0;
  tick_ = -1;
  core::TextLines text_lines(text);
  std::string_view line_text;
  std::string raw;
  int number = 0;
  uint32_t last_pump = 0, last_tick = 0;
  auto fail = [&](const char* why) {
    error = "Input script line " + std::to_string(number) + ": " + why + ": " + raw;
    return false;
  };
  while (text_lines.next(line_text)) {
    raw.assign(line_text);
    ++number;
    // '#' starts a comment even inside a word: "5 text a#b" types just a.
    const size_t hash = raw.find('#');
    std::istringstream words(hash == std::string::npos ? raw : raw.substr(0, hash));
    std::vector<std::string> w;
    for (std::string s; words >> s;) w.push_back(s);
    if (w.empty()) continue;
    int pump = 0;
    // Words read by >> are never empty, so w[0][0] exists. Pump lines and tick lines each keep
    // their own last number and list, so the two kinds may be mixed freely in one script.
    const bool by_tick = w[0][0] == 't';
    if (by_tick) {
      if (!to_int(w[0].substr(1), pump) || pump < 0) return fail("bad tick number");
      // Equal numbers are allowed and keep their written order. feed relies on the sorting, since
      // it stops at the first line not yet due.
      if (uint32_t(pump) < last_tick) return fail("tick numbers must not decrease");
      last_tick = uint32_t(pump);
    } else {
      if (!to_int(w[0], pump) || pump < 0) return fail("bad pump count");
      if (uint32_t(pump) < last_pump) return fail("pump counts must not decrease");
      last_pump = uint32_t(pump);
    }
    std::vector<Line>& into = by_tick ? tick_lines_ : lines_;
    if (w.size() < 2) return fail("missing command");
    const std::string& cmd = w[1];
    Line line{uint32_t(pump), Kind::key};
    line.number = number;
    if (cmd == "key" && w.size() == 4) {
      line.kind = Kind::key;
      if (!to_int(w[2], line.a) || line.a < 1 || line.a > 255 || !to_updown(w[3], line.b))
        return fail("expected key CODE down|up");
    } else if (cmd == "char" && (w.size() == 3 || w.size() == 4)) {
      line.kind = Kind::character;
      if (w[2] == "space") line.a = ' ';
      else if (w[2].size() == 1) line.a = uint8_t(w[2][0]);
      else return fail("expected one character");
      if (w.size() == 4 && (!to_int(w[3], line.b) || line.b < 0 || line.b > 255))
        return fail("bad scan code");
    } else if (cmd == "text" && w.size() == 3) {
      // One entry per character: "10 text abc" makes entries at 10, 11 and 12 and sets last_pump
      // to 12, so the next pump line may not be earlier than 12.
      uint32_t at = uint32_t(pump);
      for (char ch : w[2]) into.push_back({at++, Kind::character, uint8_t(ch), 0, 0, {}, number});
      (by_tick ? last_tick : last_pump) = at - 1;
      continue;
    } else if (cmd == "screenshot" && w.size() == 3) {
      line.kind = Kind::screenshot;
      line.file = w[2].front() == '/' ? w[2] : folder_ + w[2];
    } else if (cmd == "mouse" && w.size() == 4) {
      line.kind = Kind::mouse;
      if (!to_int(w[2], line.a) || !to_int(w[3], line.b)) return fail("expected mouse X Y");
    } else if (cmd == "button" && w.size() == 4) {
      line.kind = Kind::button;
      if (w[2] == "left") line.a = 1;
      else if (w[2] == "right") line.a = 2;
      else return fail("expected left or right");
      if (!to_updown(w[3], line.b)) return fail("expected down or up");
    } else if (cmd == "joy" && w.size() >= 4) {
      int n = 0;
      if (!to_int(w[2], n) || n < 1 || n > kJoysticks) return fail("joystick must be 1 or 2");
      line.a = n - 1;
      const std::string& what = w[3];
      if ((what == "connect" || what == "disconnect") && w.size() == 4) {
        line.kind = Kind::joy_connect;
        line.b = what == "connect";
      } else if (what == "axis" && w.size() == 6) {
        static const char* kAxes[kJoyAxes] = {"x", "y", "z", "xr", "yr", "zr"};
        line.kind = Kind::joy_axis;
        line.b = -1;
        for (int i = 0; i < kJoyAxes; ++i)
          if (w[4] == kAxes[i]) line.b = i;
        if (line.b < 0 || !to_int(w[5], line.c) || line.c < -32768 || line.c > 32767)
          return fail("expected axis x|y|z|xr|yr|zr -32768..32767");
      } else if (what == "button" && w.size() == 6) {
        line.kind = Kind::joy_button;
        if (!to_int(w[4], line.b) || line.b < 0 || line.b >= kJoyButtons || !to_updown(w[5], line.c))
          return fail("expected button 0..31 down|up");
      } else if (what == "hat" && w.size() == 6) {
        line.kind = Kind::joy_hat;
        if (!to_int(w[4], line.b) || line.b < 0 || line.b >= kJoyHats)
          return fail("expected hat 0..3");
        // 0xFFFF lies outside 0..35999, so a centred hat cannot be confused with a direction such
        // as 9000, which is 90 degrees.
        if (w[5] == "centre" || w[5] == "center") line.c = 0xFFFF;
        else if (!to_int(w[5], line.c) || line.c < 0 || line.c >= 36000)
          return fail("hat value must be 0..35999 or centre");
      } else {
        return fail("unknown joystick command");
      }
    } else {
      return fail("unknown command");
    }
    into.push_back(line);
  }
  return true;
}

void InputScript::begin_tick(uint32_t pump) {
  if (tick_ < 0) {
    // At the first tick next_ equals the number of pump lines already fed, so the loop covers
    // exactly those. Releases and other kinds of line go unreported.
    for (size_t i = 0; i < next_; ++i)
      if (lines_[i].kind == Kind::key && lines_[i].b)
        std::fprintf(stderr,
                     "zuvel: input script line %d: pump %u comes before the first tick (pump %u), "
                     "so no brain sees this key (the start-up's wait for released keys takes it); "
                     "write it as t0 or later\n",
                     lines_[i].number, lines_[i].pump, pump + 1);
  }
  // The first call moves tick_ from -1 to 0, so t0 lines fall due at the next feed.
  ++tick_;
}

// Overdue lines are applied too, so one written for pump 0 still runs on the first feed. Pump
// lines go before tick lines within a call.
void InputScript::feed(uint32_t pump, InputState& state) {
  while (next_ < lines_.size() && lines_[next_].pump <= pump) apply(lines_[next_++], state);
  while (tick_ >= 0 && next_tick_ < tick_lines_.size() && tick_lines_[next_tick_].pump <= tick_)
    apply(tick_lines_[next_tick_++], state);
}

void InputScript::apply(const Line& l, InputState& state) {
  {
    switch (l.kind) {
      case Kind::key:
        state.key_down[l.a] = l.b != 0;
        if (l.b) deliver_typed_key(control_char_for(l.a), uint8_t(l.a));
        break;
      case Kind::character: deliver_typed_key(uint8_t(l.a), uint8_t(l.b)); break;
      case Kind::mouse:
        state.mouse_x = l.a;
        state.mouse_y = l.b;
        break;
      case Kind::button:
        // a is a bit, 1 for left and 2 for right, so both buttons can be held at once.
        if (l.b) state.mouse_buttons |= uint32_t(l.a);
        else state.mouse_buttons &= ~uint32_t(l.a);
        break;
      case Kind::joy_connect:
        // Plugging in or out starts from a fresh state, so no axis, button or hat value survives
        // from before.
        state.joystick[l.a] = JoystickState{};
        state.joystick[l.a].available = l.b != 0;
        break;
      case Kind::joy_axis:
        // Moving any part also marks the joystick present, so a script needs no connect line
        // first.
        state.joystick[l.a].available = true;
        state.joystick[l.a].axis[l.b] = l.c;
        break;
      case Kind::joy_button:
        state.joystick[l.a].available = true;
        if (l.c) state.joystick[l.a].buttons |= 1u << l.b;
        else state.joystick[l.a].buttons &= ~(1u << l.b);
        break;
      case Kind::joy_hat:
        state.joystick[l.a].available = true;
        state.joystick[l.a].hat[l.b] = uint32_t(l.c);
        break;
      case Kind::screenshot:
        // feed runs inside pump(), so the picture is the one left by the last display_flip(). A
        // failed write is reported and the script goes on.
        if (from_file_ && !write_screenshot(l.file.c_str()))
          std::fprintf(stderr, "zuvel: cannot write the screenshot %s\n", l.file.c_str());
        break;
    }
  }
}

}  // namespace platform
