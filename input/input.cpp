// The sampled input state: the message pump and joystick poll that fill it once a tick, the key,
// mouse and joystick queries over it, and the waits for input that end when none can come.
#include "input/input.h"

#include <algorithm>
#include <cstdlib>

#include "platform/scancodes.h"
#include "platform/platform.h"
#include "input/typed_keys.h"

namespace input {
namespace {

// Shared by the whole module: pump() fills the mouse part, poll_joysticks() the joysticks and
// key_scan() pressed_key. Key queries read platform::input() directly, so they can be newer than
// the mouse and joystick values here.
State g_state;

constexpr int kDeadZone = 1500;  // of 10000, on x, y and z

bool vk_down(int vk) {
  // Code 0 stands for a virtual key without a scan code, which counts as up.
  const uint8_t code = platform::vk_scan_code(vk);
  return code != 0 && platform::input().key_down[code];
}

bool futile() { return platform::waiting_is_futile(); }

bool anything_held() {
  for (int vk = 1; vk < 256; ++vk)
    if (vk_down(vk)) return true;
  const State& s = g_state;
  return s.mouse_buttons != 0 || s.joystick[0].buttons != 0 || s.joystick[1].buttons != 0;
}

}  // namespace

const State& state() { return g_state; }
void reset() { g_state = State{}; }

void pump() {
  platform::pump();
  if (platform::display_lost()) {
    // Without the display the mouse reads as centred at zero with no button held; joystick values
    // stay as last polled.
    g_state.mouse_x = g_state.mouse_y = 0;
    g_state.mouse_buttons = 0;
    return;
  }
  const platform::InputState& in = platform::input();
  g_state.mouse_x = std::clamp(in.mouse_x, 0, 639);
  g_state.mouse_y = std::clamp(in.mouse_y, 0, 479);
  g_state.mouse_buttons = in.mouse_buttons & 3;
}

// For example, raw 16384 scales to 5000, and (5000 - 1500) * 1000 / 8500 gives 411; a deflection
// of exactly 1500 still gives 0.
int32_t axis_from_raw(int32_t raw) {
  // Scale to DirectInput's 0..10000 deflection, cut the dead zone, stretch the rest to 1000.
  const int64_t d = std::clamp<int64_t>(int64_t(raw) * 10000 / 32767, -10000, 10000);
  const int64_t mag = std::abs(d);
  if (mag <= kDeadZone) return 0;
  const int64_t out = (mag - kDeadZone) * 1000 / (10000 - kDeadZone);
  return int32_t(d < 0 ? -out : out);
}

void poll_joysticks() {
  platform::poll_joysticks();
  const platform::InputState& in = platform::input();
  for (int n = 0; n < 2; ++n) {
    const platform::JoystickState& raw = in.joystick[n];
    Joystick& j = g_state.joystick[n];
    if (!raw.available) {
      // Clearing the whole entry keeps a vanished joystick from leaving a button held.
      j = Joystick{};
      continue;
    }
    j.available = true;
    j.x = axis_from_raw(raw.axis[0]);
    j.y = axis_from_raw(raw.axis[1]);
    j.z = axis_from_raw(raw.axis[2]);
    // The rotation axes get no dead zone, only a shift: raw -32768 becomes 0 and raw 0 becomes
    // 32768.
    j.xr = raw.axis[3] + 32768;
    j.yr = raw.axis[4] + 32768;
    j.zr = raw.axis[5] + 32768;
    for (int h = 0; h < 4; ++h) j.hat[h] = raw.hat[h];
    j.buttons = raw.buttons;
  }
}

bool key_down(int scan_code) {
  return scan_code > 0 && scan_code < 256 && platform::input().key_down[scan_code];
}

// Returns the scan code of the lowest virtual key held, or 0 for none.
int key_scan() {
  while (platform::display_lost() && !futile()) platform::pump();
  g_state.pressed_key = 0;
  for (int vk = 8; vk <= 135; ++vk) {
    if (vk >= 16 && vk <= 18) continue;  // shift, control and alt are not scanned
    if (vk_down(vk)) {
      g_state.pressed_key = platform::vk_scan_code(vk);
      break;
    }
  }
  return g_state.pressed_key;
}

int modifiers() {
  const auto& k = platform::input().key_down;
  // Bits: 1 for either shift, 4 for control, 8 for alt.
  return (k[0x2A] || k[0x36] ? 1 : 0) | (k[0x1D] ? 4 : 0) | (k[0x38] ? 8 : 0);
}

bool any_input() {
  return key_scan() != 0 || g_state.mouse_buttons != 0 || g_state.joystick[0].buttons != 0 ||
         g_state.joystick[1].buttons != 0;
}

// Waits for release first, so input already held does not count as the new press.
void wait_any_input() {
  while (anything_held() && !futile()) pump(), poll_joysticks();
  while (!anything_held() && !futile()) pump(), poll_joysticks();
}

void wait_click() {
  wait_release();
  while (g_state.mouse_buttons == 0 && !futile()) pump();
}

void wait_release() {
  while (g_state.mouse_buttons != 0 && !futile()) pump();
}

// Pumps the platform directly, so g_state's mouse and joysticks are not refreshed. key_scan() runs
// after the per-key loop because a key may go down again while a later one is awaited.
void flush_input() {
  for (int i = 0; i < 20; ++i) {
    platform::pump();
    for (int vk = 1; vk < 256; ++vk)
      while (vk_down(vk) && !futile()) platform::pump();
    while (key_scan() != 0 && !futile()) platform::pump();
    input::reset_typed_keys();
  }
}

int32_t map_axis(int32_t v, int32_t a, int32_t b) {
  constexpr int64_t kMax = 1000, kMin = -1000;
  // With a <= b the scale is reversed: v = 1000 gives a, v = -1000 gives b, and v = 0 over 0..640
  // gives 320.
  const int32_t q = int32_t((kMax - v) * (int64_t(b) - a) / (kMax - kMin));
  return a <= b ? a + q : q - b;
}

int32_t hat_direction(uint32_t hat) {
  // A low word of 0xFFFF means the hat is centred. Otherwise hundredths of a degree become 512
  // units per degree: 9000 gives 46080.
  if ((hat & 0xFFFF) == 0xFFFF) return -1;
  return int32_t(int64_t(hat) * 512 / 100);
}

}  // namespace input
