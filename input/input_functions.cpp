// The input rows of the brain's function table: keyboard, mouse and both joysticks as sampled
// by this tick's pump and poll. Tests return -1 for true and 0 for false.
#include "brain/functions.h"
#include "input/input.h"
#include "platform/platform.h"

namespace brain {
namespace {

// n is 0 or 1, the index into State::joystick, so the brain's first joystick is 0 here; it is not
// range-checked.
const input::Joystick& joy(int n) { return input::state().joystick[n]; }

// -1 has every bit set, so a bitwise NOT of a true result gives exactly 0 and the other way round.
int32_t truth(bool b) { return b ? -1 : 0; }

// Rotates rather than shifts so that the top four buttons are kept: 0x80000001 (buttons 31 and 0)
// becomes 0x18, that is bits 3 and 4.
uint32_t rotate_left4(uint32_t w) { return (w << 4) | (w >> 28); }

}  // namespace

int32_t fn_keyboard(const CallRegs& r) { return truth(input::key_down(r.eax)); }
int32_t fn_any_input(const CallRegs&) { return truth(input::any_input()); }
int32_t fn_mouse_on(const CallRegs&) { return 0; }
int32_t fn_mouse_off(const CallRegs&) { return 0; }
int32_t fn_mouse_x(const CallRegs&) { return input::state().mouse_x; }
int32_t fn_mouse_y(const CallRegs&) { return input::state().mouse_y; }
// A bit set, not a truth value: 0 none, 1 left, 2 right, 3 both.
int32_t fn_mouse_click(const CallRegs&) { return int32_t(input::state().mouse_buttons & 3); }
// Hands the position to the platform and stores nothing in input::state() itself.
int32_t fn_mouse_set(const CallRegs& r) {
  platform::set_mouse(r.eax, r.ebx);
  return 0;
}

// Mask bit 4 + i tests button i (0..27), mask bits 0..3 test buttons 28..31.
int32_t fn_joy_b(const CallRegs& r) { return int32_t(rotate_left4(joy(0).buttons) & uint32_t(r.eax)); }
// Returns the matching bits themselves, not -1: with button 0 down, mask 16 gives 16 and mask 32
// gives 0.
int32_t fn_joy2_b(const CallRegs& r) { return int32_t(rotate_left4(joy(1).buttons) & uint32_t(r.eax)); }

// The three axes below arrive with the dead zone already applied; the two arguments go to map_axis
// in the order given.
int32_t fn_joy1_x(const CallRegs& r) { return input::map_axis(joy(0).x, r.eax, r.ebx); }
int32_t fn_joy1_y(const CallRegs& r) { return input::map_axis(joy(0).y, r.eax, r.ebx); }
int32_t fn_joy1_z(const CallRegs& r) { return input::map_axis(joy(0).z, r.eax, r.ebx); }
int32_t fn_joy2_x(const CallRegs& r) { return input::map_axis(joy(1).x, r.eax, r.ebx); }
int32_t fn_joy2_y(const CallRegs& r) { return input::map_axis(joy(1).y, r.eax, r.ebx); }
int32_t fn_joy2_z(const CallRegs& r) { return input::map_axis(joy(1).z, r.eax, r.ebx); }

// These axes skip map_axis and ignore the arguments, so the brain sees the raw device range
// instead of -1000..1000.
int32_t fn_joy1_xr(const CallRegs&) { return joy(0).xr; }
int32_t fn_joy1_yr(const CallRegs&) { return joy(0).yr; }
int32_t fn_joy1_zr(const CallRegs&) { return joy(0).zr; }
int32_t fn_joy2_xr(const CallRegs&) { return joy(1).xr; }
int32_t fn_joy2_yr(const CallRegs&) { return joy(1).yr; }
int32_t fn_joy2_zr(const CallRegs&) { return joy(1).zr; }

// An unavailable joystick reads hats of 0 (north), not centred.
int32_t fn_joy1_dir1(const CallRegs&) { return input::hat_direction(joy(0).hat[0]); }
// By the formula in the header, a hat at 9000 (east) reads as 9000 x 512 / 100 = 46080.
int32_t fn_joy1_dir2(const CallRegs&) { return input::hat_direction(joy(0).hat[1]); }
int32_t fn_joy1_dir3(const CallRegs&) { return input::hat_direction(joy(0).hat[2]); }
int32_t fn_joy1_dir4(const CallRegs&) { return input::hat_direction(joy(0).hat[3]); }
int32_t fn_joy2_dir1(const CallRegs&) { return input::hat_direction(joy(1).hat[0]); }
int32_t fn_joy2_dir2(const CallRegs&) { return input::hat_direction(joy(1).hat[1]); }
int32_t fn_joy2_dir3(const CallRegs&) { return input::hat_direction(joy(1).hat[2]); }
int32_t fn_joy2_dir4(const CallRegs&) { return input::hat_direction(joy(1).hat[3]); }

}  // namespace brain
