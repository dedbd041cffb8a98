// Track recording into its fixed block, track files of TRACK elements and their playback.
#include "simulation/track.h"

#include <cstring>

#include "core/arena.h"
#include "core/files.h"
#include "project/objects.h"
#include "core/config.h"
#include "core/geometry.h"
#include "simulation/ground_state.h"

namespace sim {

namespace w = project::word;

namespace {

size_t g_write = 0;  // bytes recorded; the record there holds the last absolute values

uint8_t* buffer() { return arena::block(arena::Block::track_recording); }
size_t buffer_bytes() { return arena::block_size(arena::Block::track_recording); }

// The records of a TRACK element's current aspect, checked to lie in the project data pool.
struct Track {
  uint32_t start = 0, end = 0;  // addresses
  uint32_t count() const { return (end - start) / kTrackRecordBytes; }
  bool valid() const { return end > start; }
  const TrackRecord* at(uint32_t address) const {
    return static_cast<const TrackRecord*>(arena::pointer(address));
  }
};

// Follows the element's current aspect to its object and checks the tag, the pool bounds and the
// record alignment. Every failure, a null t included, gives an empty Track, so callers need only
// test valid().
Track track_of(const uint32_t* t) {
  if (!t) return {};
  const int n = project::object_number(t[w::current_aspect]);
  if (n < 0) return {};
  const uint32_t* o = project::object(n);
  if (o[track_word::tag] != project::kTagTrack) return {};
  const uint32_t pool = arena::address32(arena::block(arena::Block::project_pool));
  const uint32_t pool_end = pool + uint32_t(arena::block_size(arena::Block::project_pool));
  const uint32_t start = o[track_word::start], end = o[track_word::end];
  if (start < pool || end > pool_end || end <= start || (end - start) % kTrackRecordBytes) return {};
  return {start, end};
}

// The playback position of t; a position that is not a record boundary inside the track
// (a brain may have written the word) counts as the start.
uint32_t position(const uint32_t* t, const Track& k) {
  const uint32_t p = t[w::track_position];
  // An address equal to end is kept: it means the track has been played through, and the play
  // functions act on it.
  if (p < k.start || p > k.end || (p - k.start) % kTrackRecordBytes) return k.start;
  return p;
}

// A record holds the change over one step, so it is written as velocity and spin, not as a
// position. Negating all six values undoes the step for backward play.
void play(uint32_t* e, const TrackRecord& r, bool negate) {
  const int32_t v[6] = {r.x, r.y, r.z, r.rx, r.ry, r.rz};
  for (int i = 0; i < 3; ++i) {
    put(e, w::velocity_x + i, negate ? core::wrap_neg(v[i]) : v[i]);
    put(e, w::spin_x + i, negate ? core::wrap_neg(v[i + 3]) : v[i + 3]);
  }
}

using core::base_folder;

}  // namespace

// ---- Recording --------------------------------------------------------------------------------

size_t recorded_bytes() { return g_write; }
const TrackRecord* recording() { return reinterpret_cast<const TrackRecord*>(buffer()); }

std::string track_report_text() {
  // 720 bytes are 30 records of 24 and count as one second. The division drops the rest, so 59
  // records report 1.
  return "A " + std::to_string(g_write / 720) +
         " seconds track was successfully recorded!|Use the 'Save Recorded Track As' tool to|"
         "save it as a new track-type element's aspect";
}

bool save_recording(const std::string& path) {
  // Writes only finished records; the absolute values waiting behind them at g_write stay out of
  // the file. An empty recording returns false without touching the path.
  return g_write > 0 && core::write_whole(path, buffer(), g_write);
}

void track_record_reset() { g_write = 0; }
void reset_recording() { g_write = 0; }

// Turns absolute positions into differences by keeping the latest absolute values in the record
// after the finished ones. For x = 100, 103, 107 the records become 100, 3 and 4.
void track_record(uint32_t e) {
  const uint32_t* s = arena::element_state(e);
  // Room for two records is needed, since the next absolute values are written behind the current
  // record. Once the block is full, further calls do nothing.
  if (!s || g_write + 2 * kTrackRecordBytes > buffer_bytes()) return;
  int32_t* current = reinterpret_cast<int32_t*>(buffer() + g_write);
  int32_t* next = current + 6;
  // Old bytes survive a reset, so the first record is zeroed; subtracting 0 then leaves it holding
  // the absolute start.
  if (g_write == 0) std::memset(current, 0, kTrackRecordBytes);
  for (int i = 0; i < 6; ++i) {
    const int32_t v = at(s, w::position_x + i);  // x, y, z, rx, ry, rz are words 3..8
    next[i] = v;
    current[i] = core::wrap_sub(v, current[i]);
  }
  g_write += kTrackRecordBytes;
}

// ---- Loading ----------------------------------------------------------------------------------------

bool load_track_bytes(const uint8_t* data, size_t size, int object) {
  uint32_t* o = project::object(object);
  // Cleared before anything can fail: start and end then stay 0, which track_of treats as no
  // track.
  std::memset(o, 0, project::kObjectBytes);
  o[track_word::tag] = project::kTagTrack;
  static const TrackRecord kZero{};
  // An incomplete record at the end is dropped, so 50 bytes give 2 records. Data without one full
  // record is replaced by a single zero record, which keeps the track valid.
  size_t records = size / kTrackRecordBytes;
  if (records == 0) {
    data = reinterpret_cast<const uint8_t*>(&kZero);
    records = 1;
  }
  const size_t bytes = records * kTrackRecordBytes;
  uint8_t* block = bytes <= 0x7FFFFFFF ? project::pool_alloc(bytes) : nullptr;
  if (!block) return false;  // no room: the track stays empty and plays nothing
  std::memcpy(block, data, bytes);
  o[track_word::start] = arena::address32(block);
  o[track_word::end] = arena::address32(block + bytes);
  return true;
}

bool load_track(const std::string& path, int object, int element) {
  std::string bytes;
  const bool found = core::read_resource(path, bytes, core::kMaxPoolFile);
  // The default track stands in for a missing file, but the result still tells whether the
  // requested path was found, not whether the records fitted in the pool.
  if (!found) core::read_resource(base_folder() + kDefaultTrack, bytes, core::kMaxPoolFile);
  load_track_bytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), object);
  return found;
}

// Has to run after the tracks are loaded, because the start address comes from the object.
// Elements without a valid track keep their word.
void set_track_positions() {
  for (int i = 0; i <= project::elements().last; ++i) {
    uint32_t* s = arena::state_of(i);
    const Track k = track_of(s);
    if (k.valid()) s[w::track_position] = k.start;
  }
}

// ---- Playback ---------------------------------------------------------------------------------------

int32_t track_play(uint32_t e, uint32_t t) {
  uint32_t* es = arena::element_state(e);
  uint32_t* ts = arena::element_state(t);
  const Track k = track_of(ts);
  if (!es || !k.valid()) return 0;
  uint32_t p = position(ts, k);
  if (p >= k.end) return -1;
  play(es, *k.at(p), false);
  ts[w::track_position] = p + kTrackRecordBytes;
  return 0;
}

int32_t track_play_loop(uint32_t e, uint32_t t) {
  uint32_t* es = arena::element_state(e);
  uint32_t* ts = arena::element_state(t);
  const Track k = track_of(ts);
  if (!es || !k.valid()) return 0;
  uint32_t p = position(ts, k);
  bool wrapped = false;
  if (p >= k.end) {
    wrapped = true;
    if (k.count() < 2) {
      // Only the absolute first record: nothing to repeat, the element stands still.
      play(es, TrackRecord{}, false);
      ts[w::track_position] = k.end;
      return -1;
    }
    // Repeats from record 1, because record 0 holds the absolute start and would throw the element
    // off as a velocity. With 4 records, the call at the end plays record 1, leaves the position
    // at record 2 and returns -1.
    p = k.start + kTrackRecordBytes;
  }
  play(es, *k.at(p), false);
  ts[w::track_position] = p + kTrackRecordBytes;
  return wrapped ? -1 : 0;
}

// The position names the record to play next. With 4 records, backward play from the end gives 3,
// 2, 1, then 3 again with -1; the absolute record 0 is skipped.
int32_t track_play_back(uint32_t e, uint32_t t) {
  uint32_t* es = arena::element_state(e);
  uint32_t* ts = arena::element_state(t);
  const Track k = track_of(ts);
  if (!es || !k.valid()) return 0;
  const uint32_t last = k.end - kTrackRecordBytes;
  uint32_t p = position(ts, k);
  if (p > last) p = last;  // after forward play the position is past the last record
  bool wrapped = false;
  if (p <= k.start) {
    p = last;
    wrapped = true;
  }
  play(es, *k.at(p), true);
  // Stops at start, so a track of one record cannot step to an address before its data.
  ts[w::track_position] = p > k.start ? p - kTrackRecordBytes : k.start;
  return wrapped ? -1 : 0;
}

void track_play_reset(uint32_t t, int32_t n) {
  uint32_t* ts = arena::element_state(t);
  const Track k = track_of(ts);
  // The last accepted n is count - 1; other numbers leave the position where it was.
  if (!k.valid() || n < 0 || uint32_t(n) >= k.count()) return;
  ts[w::track_position] = k.start + uint32_t(n) * kTrackRecordBytes;
}

}  // namespace sim
