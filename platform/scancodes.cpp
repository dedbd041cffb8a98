// The SDL to set-1 scan-code table with its control characters, and the virtual-key table.
#include "platform/scancodes.h"

#include <SDL2/SDL_scancode.h>

namespace platform {
namespace {

// Translates two kinds of key number into set-1 scan codes: SDL scancodes through kTable, and
// virtual keys through VkTable. kTable is a list of rows that Lookup spreads into an array indexed
// by SDL scancode, so scan_code_of() needs one bounds check and one read. Both lookup arrays are
// built on first use and stay constant afterwards, with code 0 meaning "no key". The two tables
// are written out separately, so a changed code has to be changed in both.
struct Entry {
  SDL_Scancode sdl;
  uint8_t code;
  bool extended;
};

// Every key of a 105-key PC keyboard (ISO layout, keypad included) plus the three Windows keys.
constexpr Entry kTable[] = {
    {SDL_SCANCODE_ESCAPE, 0x01, false},
    {SDL_SCANCODE_1, 0x02, false}, {SDL_SCANCODE_2, 0x03, false}, {SDL_SCANCODE_3, 0x04, false},
    {SDL_SCANCODE_4, 0x05, false}, {SDL_SCANCODE_5, 0x06, false}, {SDL_SCANCODE_6, 0x07, false},
    {SDL_SCANCODE_7, 0x08, false}, {SDL_SCANCODE_8, 0x09, false}, {SDL_SCANCODE_9, 0x0A, false},
    {SDL_SCANCODE_0, 0x0B, false},
    {SDL_SCANCODE_MINUS, 0x0C, false}, {SDL_SCANCODE_EQUALS, 0x0D, false},
    {SDL_SCANCODE_BACKSPACE, 0x0E, false}, {SDL_SCANCODE_TAB, 0x0F, false},
    {SDL_SCANCODE_Q, 0x10, false}, {SDL_SCANCODE_W, 0x11, false}, {SDL_SCANCODE_E, 0x12, false},
    {SDL_SCANCODE_R, 0x13, false}, {SDL_SCANCODE_T, 0x14, false}, {SDL_SCANCODE_Y, 0x15, false},
    {SDL_SCANCODE_U, 0x16, false}, {SDL_SCANCODE_I, 0x17, false}, {SDL_SCANCODE_O, 0x18, false},
    {SDL_SCANCODE_P, 0x19, false},
    {SDL_SCANCODE_LEFTBRACKET, 0x1A, false}, {SDL_SCANCODE_RIGHTBRACKET, 0x1B, false},
    {SDL_SCANCODE_RETURN, 0x1C, false}, {SDL_SCANCODE_LCTRL, 0x1D, false},
    {SDL_SCANCODE_A, 0x1E, false}, {SDL_SCANCODE_S, 0x1F, false}, {SDL_SCANCODE_D, 0x20, false},
    {SDL_SCANCODE_F, 0x21, false}, {SDL_SCANCODE_G, 0x22, false}, {SDL_SCANCODE_H, 0x23, false},
    {SDL_SCANCODE_J, 0x24, false}, {SDL_SCANCODE_K, 0x25, false}, {SDL_SCANCODE_L, 0x26, false},
    {SDL_SCANCODE_SEMICOLON, 0x27, false}, {SDL_SCANCODE_APOSTROPHE, 0x28, false},
    {SDL_SCANCODE_GRAVE, 0x29, false}, {SDL_SCANCODE_LSHIFT, 0x2A, false},
    {SDL_SCANCODE_BACKSLASH, 0x2B, false}, {SDL_SCANCODE_NONUSHASH, 0x2B, false},
    {SDL_SCANCODE_Z, 0x2C, false}, {SDL_SCANCODE_X, 0x2D, false}, {SDL_SCANCODE_C, 0x2E, false},
    {SDL_SCANCODE_V, 0x2F, false}, {SDL_SCANCODE_B, 0x30, false}, {SDL_SCANCODE_N, 0x31, false},
    {SDL_SCANCODE_M, 0x32, false},
    {SDL_SCANCODE_COMMA, 0x33, false}, {SDL_SCANCODE_PERIOD, 0x34, false},
    {SDL_SCANCODE_SLASH, 0x35, false}, {SDL_SCANCODE_RSHIFT, 0x36, false},
    {SDL_SCANCODE_KP_MULTIPLY, 0x37, false}, {SDL_SCANCODE_LALT, 0x38, false},
    {SDL_SCANCODE_SPACE, 0x39, false}, {SDL_SCANCODE_CAPSLOCK, 0x3A, false},
    {SDL_SCANCODE_F1, 0x3B, false}, {SDL_SCANCODE_F2, 0x3C, false}, {SDL_SCANCODE_F3, 0x3D, false},
    {SDL_SCANCODE_F4, 0x3E, false}, {SDL_SCANCODE_F5, 0x3F, false}, {SDL_SCANCODE_F6, 0x40, false},
    {SDL_SCANCODE_F7, 0x41, false}, {SDL_SCANCODE_F8, 0x42, false}, {SDL_SCANCODE_F9, 0x43, false},
    {SDL_SCANCODE_F10, 0x44, false},
    {SDL_SCANCODE_NUMLOCKCLEAR, 0x45, false}, {SDL_SCANCODE_SCROLLLOCK, 0x46, false},
    {SDL_SCANCODE_KP_7, 0x47, false}, {SDL_SCANCODE_KP_8, 0x48, false},
    {SDL_SCANCODE_KP_9, 0x49, false}, {SDL_SCANCODE_KP_MINUS, 0x4A, false},
    {SDL_SCANCODE_KP_4, 0x4B, false}, {SDL_SCANCODE_KP_5, 0x4C, false},
    {SDL_SCANCODE_KP_6, 0x4D, false}, {SDL_SCANCODE_KP_PLUS, 0x4E, false},
    {SDL_SCANCODE_KP_1, 0x4F, false}, {SDL_SCANCODE_KP_2, 0x50, false},
    {SDL_SCANCODE_KP_3, 0x51, false}, {SDL_SCANCODE_KP_0, 0x52, false},
    {SDL_SCANCODE_KP_PERIOD, 0x53, false}, {SDL_SCANCODE_NONUSBACKSLASH, 0x56, false},
    {SDL_SCANCODE_F11, 0x57, false}, {SDL_SCANCODE_F12, 0x58, false},
    // Keys that send the E0 prefix: same make code as their keypad twin, marked extended.
    {SDL_SCANCODE_KP_ENTER, 0x1C, true}, {SDL_SCANCODE_RCTRL, 0x1D, true},
    {SDL_SCANCODE_KP_DIVIDE, 0x35, true}, {SDL_SCANCODE_PRINTSCREEN, 0x37, true},
    {SDL_SCANCODE_RALT, 0x38, true}, {SDL_SCANCODE_PAUSE, 0x45, true},
    {SDL_SCANCODE_HOME, 0x47, true}, {SDL_SCANCODE_UP, 0x48, true},
    {SDL_SCANCODE_PAGEUP, 0x49, true}, {SDL_SCANCODE_LEFT, 0x4B, true},
    {SDL_SCANCODE_RIGHT, 0x4D, true}, {SDL_SCANCODE_END, 0x4F, true},
    {SDL_SCANCODE_DOWN, 0x50, true}, {SDL_SCANCODE_PAGEDOWN, 0x51, true},
    {SDL_SCANCODE_INSERT, 0x52, true}, {SDL_SCANCODE_DELETE, 0x53, true},
    {SDL_SCANCODE_LGUI, 0x5B, true}, {SDL_SCANCODE_RGUI, 0x5C, true},
    {SDL_SCANCODE_APPLICATION, 0x5D, true},
};

// kTable turned into a direct index. Entries without a row keep their zero initialiser, which is
// how scan_code_of() comes to answer {0, false} for unmapped keys.
struct Lookup {
  ScanCode by_sdl[SDL_NUM_SCANCODES] = {};
  int count = 0;
  // Two SDL keys may share a code, as BACKSLASH and NONUSHASH share 0x2B, because the index is the
  // SDL scancode. A second row for the same SDL scancode would overwrite the first and still be
  // counted.
  Lookup() {
    for (const Entry& e : kTable) {
      by_sdl[e.sdl] = {e.code, e.extended};
      ++count;
    }
  }
};

// The function-local static is built by the first call and shared by later ones, so the order in
// which globals of other files are initialised does not matter.
const Lookup& lookup() {
  static const Lookup table;
  return table;
}

}  // namespace

ScanCode scan_code_of(int sdl_scancode) {
  // The value comes in as a plain int, so both ends are checked before it indexes the array.
  if (sdl_scancode < 0 || sdl_scancode >= SDL_NUM_SCANCODES) return {0, false};
  return lookup().by_sdl[sdl_scancode];
}

// Returns ASCII codes. The SDL backend delivers a key with a non-zero result at once instead of
// waiting for a text event, so a key added here must not be one that also produces text, or it
// would be typed twice.
uint8_t control_char_of(int sdl_scancode) {
  switch (sdl_scancode) {
    case SDL_SCANCODE_RETURN:
    case SDL_SCANCODE_KP_ENTER: return 13;
    case SDL_SCANCODE_BACKSPACE: return 8;
    case SDL_SCANCODE_TAB: return 9;
    case SDL_SCANCODE_ESCAPE: return 27;
    default: return 0;
  }
}

// Counts rows of kTable, not distinct scan codes: left and right Ctrl count as two although both
// have code 0x1D.
int mapped_key_count() { return lookup().count; }

}  // namespace platform

namespace platform {
namespace {

// Virtual key -> set-1 scan code, for the virtual keys 0..255 of a PC keyboard.
struct VkTable {
  // Indexed by virtual key. The E0 prefix is not kept, so left arrow (37) and keypad 4 (100) both
  // give 0x4B.
  uint8_t scan[256] = {};
  VkTable() {
    auto set = [&](int vk, int code) { scan[vk] = uint8_t(code); };
    set(8, 0x0E); set(9, 0x0F); set(12, 0x4C); set(13, 0x1C);
    set(16, 0x2A); set(17, 0x1D); set(18, 0x38); set(19, 0x45); set(20, 0x3A);
    set(27, 0x01); set(32, 0x39);
    set(33, 0x49); set(34, 0x51); set(35, 0x4F); set(36, 0x47);   // page up/down, end, home
    set(37, 0x4B); set(38, 0x48); set(39, 0x4D); set(40, 0x50);   // arrows
    set(44, 0x37); set(45, 0x52); set(46, 0x53);                  // print screen, insert, delete
    // Indexed by the digit itself. The 0 key sits after 9 on the keyboard, so '0' takes 0x0B while
    // '1' to '9' take 0x02 to 0x0A.
    const int digits[10] = {0x0B, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A};
    for (int i = 0; i < 10; ++i) set('0' + i, digits[i]);
    // In alphabetical order, whereas set-1 codes follow the keyboard rows: 'Q' is index 16 and
    // gets 0x10, 'A' is index 0 and gets 0x1E.
    const int letters[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                             0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                             0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
    for (int i = 0; i < 26; ++i) set('A' + i, letters[i]);
    set(91, 0x5B); set(92, 0x5C); set(93, 0x5D);
    // Keypad 0 to 9 are virtual keys 96 to 105. Keypad 7 is 96 + 7 = 103 and gets 0x47, the code
    // Home (36) has as well.
    const int keypad[10] = {0x52, 0x4F, 0x50, 0x51, 0x4B, 0x4C, 0x4D, 0x47, 0x48, 0x49};
    for (int i = 0; i < 10; ++i) set(96 + i, keypad[i]);
    set(106, 0x37); set(107, 0x4E); set(109, 0x4A); set(110, 0x53); set(111, 0x35);
    // The codes run on without a gap up to F10: 121 gives 0x3B + 9 = 0x44. F11 and F12 need their
    // own entries because 0x45 and 0x46 belong to num lock and scroll lock.
    for (int i = 0; i < 10; ++i) set(112 + i, 0x3B + i);           // F1..F10
    set(122, 0x57); set(123, 0x58);                                // F11, F12
    set(144, 0x45); set(145, 0x46);                                // num lock, scroll lock
    set(160, 0x2A); set(161, 0x36); set(162, 0x1D); set(163, 0x1D); set(164, 0x38); set(165, 0x38);
    set(186, 0x27); set(187, 0x0D); set(188, 0x33); set(189, 0x0C); set(190, 0x34);
    set(191, 0x35); set(192, 0x29); set(219, 0x1A); set(220, 0x2B); set(221, 0x1B);
    set(222, 0x28); set(226, 0x56);
  }
};

}  // namespace

// The table is built on the first call. Numbers outside 0 to 255 give 0, the same answer as a
// virtual key without an entry.
uint8_t vk_scan_code(int vk) {
  static const VkTable table;
  return vk >= 0 && vk < 256 ? table.scan[vk] : 0;
}

}  // namespace platform
