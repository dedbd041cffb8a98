// Scripted input: timed lines fed into the same input state and typed-key queue as real input.
//
//   # comment                       blank lines and '#' comments are skipped
//   PUMP key CODE down|up            key by set-1 scan code (queues a typed key on down)
//   PUMP char C [CODE]               typed character C (one byte, or "space"), scan code CODE
//   PUMP text WORD                   the characters of WORD typed one per pump from PUMP on
//   PUMP mouse X Y                   pointer position in the 640 x 480 screen
//   PUMP button left|right down|up   mouse button
//   PUMP joy N connect|disconnect    joystick N (1 or 2) plugged in or out
//   PUMP joy N axis x|y|z|xr|yr|zr V raw axis value -32768..32767
//   PUMP joy N button B down|up      button B (0..31)
//   PUMP joy N hat H V|centre        hat H (0..3), V in hundredths of a degree from north
//   PUMP screenshot FILE             the last presented frame as PNG (FILE relative to the script;
//                                    only scripts loaded from a file write it)
//
// PUMP is the pump count (1 for the first pump of the process) at which the line takes effect;
// lines must be in non-decreasing PUMP order. A line may start with tN instead ("t120 key 28
// down"): it takes effect at the first pump of tick N of a play run (tick 0 is the first),
// whatever the start-up's waits pumped before; tick lines are in non-decreasing N order.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace platform {

class InputScript {
 public:
  bool load(const std::string& path, std::string& error);
  bool parse(const std::string& text, std::string& error);
  // Applies every line due at or before pump number `pump` (and, once ticks run, tick `tick`).
  void feed(uint32_t pump, InputState& state);
  // The run loop's first tick is about to pump (pump count `pump` + 1): tick lines become due
  // from now on, and the key lines already fed before it are reported on standard error, since
  // the start-up's wait for released keys takes them before any brain runs. Later calls (the
  // next level of a game) only start the next tick.
  void begin_tick(uint32_t pump);
  // Lines still to come; tick lines count only once ticks run, so a tool's waits never wait for
  // them.
  bool done() const { return next_ >= lines_.size() && (tick_ < 0 || next_tick_ >= tick_lines_.size()); }
  // Nothing more can come while the current tick waits: the pump lines are used up and no tick
  // line is due before the next tick starts.
  bool nothing_due_now() const {
    return next_ >= lines_.size() &&
           (tick_ < 0 || next_tick_ >= tick_lines_.size() || int64_t(tick_lines_[next_tick_].pump) > tick_);
  }

 private:
  enum class Kind { key, character, mouse, button, joy_connect, joy_axis, joy_button, joy_hat, screenshot };
  struct Line {
    uint32_t pump;          // or the tick, for tick lines
    Kind kind;
    int a = 0, b = 0, c = 0;
    std::string file = {};  // screenshot
    int number = 0;         // line of the script
  };
  void apply(const Line& l, InputState& state);
  std::vector<Line> lines_;
  std::vector<Line> tick_lines_;
  size_t next_tick_ = 0;
  int64_t tick_ = -1;       // the tick running, -1 before the first
  std::string folder_;     // of the script file, for relative screenshot names
  bool from_file_ = false;  // only a script file the user named writes screenshots
  size_t next_ = 0;
};

}  // namespace platform
