// Keyboard, mouse and joysticks as brains and tools read them: sampled once per tick by the
// pump and the joystick poll, read by the built-in functions in between.
#pragma once
#include <cstdint>

namespace input {

struct Joystick {
  bool available = false;
  int32_t x = 0, y = 0, z = 0;     // -1000..1000 with the 15 % dead zone
  int32_t xr = 0, yr = 0, zr = 0;  // device range 0..65535
  uint32_t hat[4] = {};            // hundredths of a degree, low 16 bits all ones = centred
  uint32_t buttons = 0;            // bit i = button i
};

struct State {
  int mouse_x = 320, mouse_y = 240;
  uint32_t mouse_buttons = 0;  // bit 0 left, bit 1 right
  int pressed_key = 0;         // scan code found by the last key scan
  Joystick joystick[2];
};

const State& state();
// Back to the state before the first pump: mouse centred, nothing pressed, no joysticks.
void reset();

// First step of each tick: pump window messages, then read the mouse (zero while the display
// is lost).
void pump();
// After collision detection: poll both joysticks.
void poll_joysticks();

// True while the key with this set-1 scan code is down.
bool key_down(int scan_code);
// Walks the virtual keys 8..15 and 19..135; pressed_key becomes the scan code of the first one
// down (0 when none). Returns it.
int key_scan();
// Bit 0 shift, bit 2 control, bit 3 alt.
int modifiers();
bool any_input();

// Waits of the tools and media playback. Each ends at once when no input can arrive any more
// (headless without a script, or the script used up), so no headless run can hang.
void wait_any_input();
void wait_click();
void wait_release();
void flush_input();

// Axis mapping of joyN_x(a, b) and the like.
int32_t map_axis(int32_t v, int32_t a, int32_t b);
// Hat value as the brain reads it: -1 centred, else hundredths of a degree x 512 / 100.
int32_t hat_direction(uint32_t hat);
// Raw device axis (-32768..32767) to the -1000..1000 range with the dead zone.
int32_t axis_from_raw(int32_t raw);

}  // namespace input
