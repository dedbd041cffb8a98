// The 16-entry typed-key ring, with the last scan code and character taken from it.
#include "input/typed_keys.h"

namespace input {
namespace {

uint32_t g_ring[kTypedKeySlots];
int g_write = 0;
int g_read = 0;
int g_last_scan = 0;
int g_last_char = 0;

}  // namespace

void queue_typed_key(uint8_t character, uint8_t scan_code) {
  if (character >= '1' && character <= '9') scan_code = uint8_t(character - '1' + 2);
  if (character == '0') scan_code = 11;
  g_ring[g_write] = uint32_t(character) | (uint32_t(scan_code) << 16);
  // Sixteen writes without a read bring the write position back onto the read position, and
  // the queue then reads as empty.
  g_write = (g_write + 1) % kTypedKeySlots;
}

const core::Str& next_typed_key() {
  if (g_read == g_write) {
    g_last_scan = 0;
    g_last_char = 0;
    core::assign(core::result(), "");
    return core::result();
  }
  const uint32_t entry = g_ring[g_read];
  g_read = (g_read + 1) % kTypedKeySlots;
  g_last_char = int(entry & 0xFF);
  g_last_scan = int((entry >> 16) & 0xFF);
  if (g_last_char == 0) {
    core::assign(core::result(), "");
    return core::result();
  }
  return core::from_char(g_last_char);
}

int last_scan_code() { return g_last_scan; }
int last_typed_char() { return g_last_char; }

void reset_typed_keys() {
  g_read = g_write;
  g_last_scan = 0;
  g_last_char = 0;
}

bool typed_key_waiting() { return g_read != g_write; }

}  // namespace input
