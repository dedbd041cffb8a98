// The typed-key queue: a ring of 16 entries (character in bits 0-7, scan code in bits 16-23)
// written only by the window's key and character messages, read once per tick or frame.
#pragma once
#include <cstdint>

#include "core/strings.h"

namespace input {

constexpr int kTypedKeySlots = 16;

// Window-message side: one key press. Digits '0'..'9' get the scan code of the main-keyboard
// digit key, so keypad and top-row digits read the same.
void queue_typed_key(uint8_t character, uint8_t scan_code);

// Takes one entry: a one-character string holding its character, or empty when the entry has
// no character or the queue is empty; sets the last scan code (0 when the queue was empty).
const core::Str& next_typed_key();
int last_scan_code();
// Character of the entry taken last (0 when none); for callers that want the byte itself.
int last_typed_char();
// Empties the queue.
void reset_typed_keys();
// True when the queue holds an entry.
bool typed_key_waiting();

}  // namespace input
