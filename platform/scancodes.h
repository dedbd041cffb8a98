// The one table relating SDL scancodes to PC set-1 keyboard scan codes (the codes brains,
// the typed-key queue and the tools use: Esc = 1, Enter = 28, ...).
#pragma once
#include <cstdint>

namespace platform {

struct ScanCode {
  uint8_t code;      // set-1 make code without the E0 prefix, 0 when the key has none
  bool extended;     // the key sends the E0 prefix (arrows, right Ctrl, keypad Enter, ...)
};

// Set-1 code of an SDL scancode (an SDL_Scancode value); {0, false} for keys outside the table.
ScanCode scan_code_of(int sdl_scancode);

// Character a key produces without text input (Enter, Backspace, Tab, Esc), 0 otherwise.
uint8_t control_char_of(int sdl_scancode);

// Number of SDL scancodes mapped; used by tests to check the table covers a 105-key keyboard.
int mapped_key_count();

}  // namespace platform

namespace platform {

// Set-1 scan code of a virtual key (the key numbers the key scan walks: 8 backspace ... 135 F24),
// 0 for virtual keys without a key on a PC keyboard.
uint8_t vk_scan_code(int vk);

}  // namespace platform
