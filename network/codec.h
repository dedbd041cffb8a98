// The state message of a network session: session tag (u32), sender's machine number (u16),
// element blocks whose parts the element's sync flags select, then, when the network globals
// table is not empty, -1, a count and (table position x 8, value) pairs. Little-endian.
//
// The reader is bounds-checked: it reads only the bytes received, stops at a block that would
// run past the end, at an index below -1 or above the last element, or at an element whose
// sync flags select nothing; parts with values out of range are left to the apply rules,
// global pairs naming a position outside the table are skipped.
#pragma once
#include <cstddef>
#include <cstdint>

namespace net {

constexpr int kMaxMachine = 100;         // message counters exist for machine numbers 0..100
constexpr size_t kMessageBytes = 23552;  // the receive buffer; no message sent is longer
constexpr int kMaxGlobalEntries = 2048;
constexpr size_t kHeaderBytes = 6;

// Sync flag bits.
namespace sync {
constexpr uint32_t velocity = 1u << 0;
constexpr uint32_t position = 1u << 1;
constexpr uint32_t spin = 1u << 4;
constexpr uint32_t rotation = 1u << 5;
constexpr uint32_t on = 1u << 8;
constexpr uint32_t shown = 1u << 9;
constexpr uint32_t frame = 1u << 10;
constexpr uint32_t parts = velocity | position | spin | rotation | on | shown | frame;
}  // namespace sync

// An element takes part when a bit other than the smoothing bits 2, 3, 6 and 7 is set.
constexpr bool takes_part(uint32_t flags) { return (flags & sync::parts) != 0; }
constexpr int position_shift(uint32_t flags) { return int((flags >> 2) & 3) + 1; }
constexpr int rotation_shift(uint32_t flags) { return int((flags >> 6) & 3) + 1; }

// The values of one element block after its index.
struct Values {
  int32_t velocity[3] = {};
  int32_t position[3] = {};
  int32_t spin[3] = {};
  int32_t rotation[3] = {};
  uint8_t flags = 0;  // low byte of the flag word: on = bit 0, shown = bit 6
  int32_t frame = 0;
};

// Bytes of an element block (index included) for these sync flags.
size_t block_bytes(uint32_t flags);

// Writers: each returns the bytes written. The caller keeps within kMessageBytes.
size_t write_header(uint8_t* out, uint32_t tag, uint16_t machine);
size_t write_block(uint8_t* out, int32_t index, uint32_t flags, const Values& v);
size_t write_globals_start(uint8_t* out, int32_t count);  // -1, then the count
size_t write_global_pair(uint8_t* out, int32_t position, int32_t value);

// What the reader hands out while it walks a message.
struct Reader {
  // Sync flags of element index on the receiving machine (0..last_element).
  const uint32_t* sync_flags = nullptr;
  int last_element = -1;
  int global_entries = 0;  // size of the receiver's network globals table
  void* context = nullptr;
  void (*block)(void* context, int index, const Values& v) = nullptr;
  void (*global)(void* context, int position, int32_t value) = nullptr;
};

struct Header {
  uint32_t tag = 0;
  uint16_t machine = 0;
};
// Reads the header; false when fewer than kHeaderBytes arrived.
bool read_header(const uint8_t* bytes, size_t size, Header& h);
// Walks the element blocks and the globals part of a message whose header has been accepted.
// Returns the number of element blocks delivered.
int read_body(const uint8_t* bytes, size_t size, const Reader& r);

}  // namespace net
