// Tracks: the recording of an element's motion tick by tick into the track recording block,
// saved as "data/currtrck.i3d" when a play run ends, and the playback of track files (.i3d,
// records of six 32-bit values x, y, z, rx, ry, rz: the first absolute, every later one the
// difference from the one before) carried by TRACK elements.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "project/element.h"

namespace sim {

constexpr int kTrackRecordBytes = 24;
inline constexpr const char* kDefaultTrack = "tracks/default_.i3d";  // under the base folder
inline constexpr const char* kRecordedTrack = "data/currtrck.i3d";    // under the base folder

struct TrackRecord {
  int32_t x, y, z, rx, ry, rz;
};
static_assert(sizeof(TrackRecord) == kTrackRecordBytes);

// Words of a track's aspect object: the tag, the start and the end of its records.
namespace track_word {
constexpr int tag = 0;
constexpr int start = 1;
constexpr int end = 2;
}  // namespace track_word

// ---- Recording ------------------------------------------------------------------------------------

// Bytes recorded so far (the write position).
size_t recorded_bytes();
const TrackRecord* recording();
// The message shown after a play run that recorded something.
std::string track_report_text();
// Writes the recorded records to path; false when nothing was recorded or it failed.
bool save_recording(const std::string& path);

// ---- Loading ----------------------------------------------------------------------------------------

// Loader of the aspect pass for TRACK elements: the records of the file (a partial last record
// is dropped); a missing file loads the default track, and a file without a whole record (or no
// default) loads one record of zeros.
bool load_track(const std::string& path, int object, int element);
bool load_track_bytes(const uint8_t* data, size_t size, int object);

// ---- Brain functions (element values; non-elements: setters nothing, getters 0) ---------------
void track_record_reset();
void track_record(uint32_t e);
int32_t track_play(uint32_t e, uint32_t t);       // -1 at the end (nothing played), else 0
int32_t track_play_loop(uint32_t e, uint32_t t);  // -1 on the tick it wrapped
int32_t track_play_back(uint32_t e, uint32_t t);  // -1 on the tick it wrapped
void track_play_reset(uint32_t t, int32_t n);

// ---- Object initialisation --------------------------------------------------------------------

// State-pass part: each TRACK element's playback position = the start of its records.
void set_track_positions();
// Follow-up step: the recording starts again at the start of its block.
void reset_recording();

}  // namespace sim
