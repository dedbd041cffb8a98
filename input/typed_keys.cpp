// The 16-entry typed-key ring, with the last scan code and character taken from it.
#include "input/typed_keys.h"

namespace input {
namespace {

// The ring of typed keys with its write and read positions, and the scan code and character
// last taken from it.
struct TypedKeys {
  uint32_t ring[kTypedKeySlots] = {};
  int write = 0;
  int read = 0;
  int last_scan = 0;
  int last_char = 0;
  void reset() { *this = TypedKeys{}; }
};
constinit TypedKeys g_keys;

}  // namespace

void queue_typed_key(uint8_t character, uint8_t scan_code) {
  if (character >= '1' && character <= '9') scan_code = uint8_t(character - '1' + 2);
  if (character == '0') scan_code = 11;
  g_keys.ring[g_keys.write] = uint32_t(character) | (uint32_t(scan_code) << 16);
  // Sixteen writes without a read bring the write position back onto the read position, and
  // the queue then reads as empty.
  g_keys.write = (g_keys.write + 1) % kTypedKeySlots;
}

const core::Str& next_typed_key() {
  if (g_keys.read == g_keys.write) {
    g_keys.last_scan = 0;
    g_keys.last_char = 0;
    core::assign(core::result(), "");
    return core::result();
  }
  const uint32_t entry = g_keys.ring[g_keys.read];
  g_keys.read = (g_keys.read + 1) % kTypedKeySlots;
  g_keys.last_char = int(entry & 0xFF);
  g_keys.last_scan = int((entry >> 16) & 0xFF);
  if (g_keys.last_char == 0) {
    core::assign(core::result(), "");
    return core::result();
  }
  return core::from_char(g_keys.last_char);
}

int last_scan_code() { return g_keys.last_scan; }
int last_typed_char() { return g_keys.last_char; }

void reset_typed_keys() {
  g_keys.read = g_keys.write;
  g_keys.last_scan = 0;
  g_keys.last_char = 0;
}

bool typed_key_waiting() { return g_keys.read != g_keys.write; }

}  // namespace input
