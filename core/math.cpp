// Math tables, random numbers and the timer.
#include "core/math.h"

#include <time.h>

#include <bit>
#include <cstring>

#include "core/arena.h"
#include "core/files.h"

namespace core {
namespace {

// Whether the math tables are loaded, the position in the random table, the pump counter, and
// the engine timer with its source (reset() keeps the tables and the source).
struct MathState {
  bool loaded = false;
  // random_range() advances this before reading, so byte 0 of the table never starts a word.
  int random_position = 0;
  uint32_t pump_counter = 0;
  uint64_t timer_last = 0;
  TimerSource timer_source = nullptr;
  uint64_t manual_units = 0;
  void reset() {
    random_position = 0;
    pump_counter = 0;
    timer_last = 0;
    manual_units = 0;
  }
};
constinit MathState g_math;

uint64_t manual_source() { return g_math.manual_units; }

struct TableFile {
  const char* name;
  arena::Block block;
  // The least size accepted; a longer file passes and only this many bytes are read.
  int64_t bytes;
};
constexpr TableFile kTableFiles[] = {
    {"sinus.bin", arena::Block::sinus, int64_t(kSinusRows) * kSinusColumns},
    {"sinusbig.bin", arena::Block::sinusbig, int64_t(kSinusBigEntries) * 4},
    {"atan.bin", arena::Block::atan, int64_t(kAtanEntries) * 4},
    {"random.bin", arena::Block::random, kRandomBytes},
};
static_assert(kSinusRows * kSinusColumns == 115200 && kSinusBigEntries * 4 == 14400 &&
              kAtanEntries * 4 == 2880);

// Tables are little-endian on disk; on a big-endian host the 32-bit tables are byte-swapped.
void to_host_order(int32_t* words, int n) {
  // Decided at compile time, so a little-endian build does nothing here.
  if constexpr (std::endian::native == std::endian::big) {
    for (int i = 0; i < n; ++i) {
      uint32_t v = uint32_t(words[i]);
      v = (v >> 24) | ((v >> 8) & 0xFF00u) | ((v << 8) & 0xFF0000u) | (v << 24);
      words[i] = int32_t(v);
    }
  }
}

uint32_t random_word(int position) {
  // Assembling single bytes gives the same word on any host and allows odd positions. The position
  // must be at most kRandomBytes - 4.
  const uint8_t* p = random_table() + position;
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

}  // namespace

// ---- Tables -----------------------------------------------------------------------------------

const char* load_math_tables(const std::string& data_folder) {
  if (!arena::init()) return "memory for the math tables";
  std::string folder = data_folder;
  if (!folder.empty() && folder.back() != '/' && folder.back() != '\\') folder += '/';
  for (const TableFile& t : kTableFiles) {
    const std::string path = folder + t.name;
    // Files are handled in table order, so when one fails the blocks of those before it have
    // already been filled.
    if (file_size(path) < t.bytes) return t.name;
    if (read_block(path, 0, t.bytes, arena::block(t.block)) != 0) return t.name;
  }
  // The swap must run exactly once after each read, since a second one would undo it. The two byte
  // tables need none.
  to_host_order(arena::block_as<int32_t>(arena::Block::sinusbig), kSinusBigEntries);
  to_host_order(arena::block_as<int32_t>(arena::Block::atan), kAtanEntries);
  g_math.loaded = true;
  return nullptr;
}

bool math_tables_loaded() { return g_math.loaded; }

const int32_t* sinusbig_table() { return arena::block_as<int32_t>(arena::Block::sinusbig); }
const int8_t* sinus_table() { return arena::block_as<int8_t>(arena::Block::sinus); }
const int32_t* atan_table() { return arena::block_as<int32_t>(arena::Block::atan); }
const uint8_t* random_table() { return arena::block_as<uint8_t>(arena::Block::random); }

// ---- Angles and ranges --------------------------------------------------------------------------

int32_t angle_normalise(int32_t a) {
  if (a >= 0 && a < kFullTurn) return a;
  // The remainder takes the sign of a: -100 stays -100 and becomes 184220 after one turn is added.
  int32_t r = a % kFullTurn;
  if (r < 0) r += kFullTurn;
  return r;
}

int32_t angle_difference(int32_t target, int32_t current) {
  // Both angles are folded first, so d is less than a turn either way and one correction is
  // enough. Target 1000 and current 184000 give -183000, then 1320. Exactly half a turn keeps its
  // sign.
  int32_t d = angle_normalise(target) - angle_normalise(current);
  if (d > kFullTurn / 2) d -= kFullTurn;
  else if (d < -kFullTurn / 2) d += kFullTurn;
  return d;
}

int32_t clamp(int32_t v, int32_t lo, int32_t hi) {
  if (v < lo) return lo;
  if (v >= hi) return hi;
  return v;
}

int32_t wrap_range(int32_t v, int32_t lo, int32_t hi) {
  if (lo >= hi) return hi;
  if (v >= lo && v <= hi) return v;
  // The full 32-bit range has 2^32 values, so the size needs 64 bits. For v = 12 in 1 .. 10 the
  // range is 10, the remainder 1 and the result 2.
  const int64_t range = int64_t(hi) - lo + 1;
  int64_t r = (int64_t(v) - lo) % range;
  if (r < 0) r += range;
  return int32_t(lo + r);
}

int atan_index(int32_t ratio) {
  const int32_t* t = atan_table();
  int lower = 0, upper = kAtanEntries - 1;
  for (;;) {
    // Halving rounds down, so middle meets lower once the bounds are neighbours, which ends the
    // loop with the entry below the ratio. The upper bound itself is never tested: a ratio past
    // the end gives 718, and one below the first entry gives 0.
    const int middle = (lower + upper) / 2;
    if (middle == lower || t[middle] == ratio) return middle;
    if (ratio > t[middle]) lower = middle;
    else upper = middle;
  }
}

// ---- Random numbers -----------------------------------------------------------------------------

int32_t random_range(int32_t lo, int32_t hi) {
  if (lo >= hi) return lo;
  // The limit keeps the four bytes read at this position inside the table.
  if (++g_math.random_position >= kRandomBytes - 3) g_math.random_position = 1;  // 1997: restart at 1
  // Multiplying by 65537 adds the counter to both 16-bit halves of the word, so the same position
  // gives other values as the pump runs. The shift clears the top bit, which keeps the cast
  // non-negative.
  const uint32_t v = (g_math.pump_counter * 65537u + random_word(g_math.random_position)) >> 1;
  return wrap_range(int32_t(v), lo, hi);
}

int random_position() { return g_math.random_position; }
void set_random_position(int position) {
  // A position from which a whole word could not be read falls back to 0.
  g_math.random_position = position >= 0 && position < kRandomBytes - 3 ? position : 0;
}
void pump_counter_increment() { ++g_math.pump_counter; }
uint32_t pump_counter() { return g_math.pump_counter; }
void set_pump_counter(uint32_t value) { g_math.pump_counter = value; }

// ---- Timer ------------------------------------------------------------------------------------

uint64_t monotonic_units() {
  timespec ts;
  if (clock_gettime(CLOCK_MONOTONIC, &ts) != 0) return 0;
  // ns * 4500 / 1e9 = seconds * 4500 + ns * 9 / 2,000,000, exact in 64 bits.
  return uint64_t(ts.tv_sec) * kTimerHz + uint64_t(ts.tv_nsec) * 9u / 2000000u;
}

uint64_t timer_now() {
  // The value is stored so that timer_last() can repeat it without reading the clock again.
  g_math.timer_last = g_math.timer_source ? g_math.timer_source() : monotonic_units();
  return g_math.timer_last;
}

uint64_t timer_last() { return g_math.timer_last; }

void set_timer_source(TimerSource source) { g_math.timer_source = source; }

void timer_use_manual(uint64_t units) {
  g_math.manual_units = units;
  g_math.timer_source = manual_source;
}

// This shows in timer_now() only while the manual source is installed.
void timer_advance(uint64_t units) { g_math.manual_units += units; }

}  // namespace core
