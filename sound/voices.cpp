// The element voices: opening and closing sound, loading each element's WAV, the start-of-run
// rule, and the per-frame choice of the nearest voices and their placement.
#include <cstdlib>
#include <string>
#include <vector>

#include "core/arena.h"
#include "core/files.h"
#include "core/strings.h"
#include "platform/openal/audio.h"
#include "project/element.h"
#include "core/geometry.h"
#include "core/mapped_file.h"
#include "project/project_file.h"
#include "sound/media.h"
#include "sound/sound.h"
#include "sound/voice_table.h"
#include "formats/wav.h"

namespace sound {
namespace {

namespace audio = platform::audio;
using project::flag::on;
using project::flag::single_play_sound;
namespace word = project::word;

constexpr float kDoppler = 1.2f;
constexpr float kRolloff = 0.7f;

// Shared by every function below. Slot i of both arrays, element i and the audio layer's voice i
// are the same number throughout.
struct System {
  bool available = false;
  bool device = false;  // this module holds a device reference
  uint32_t quality = 0;
  int hearer = 0;
  bool has_voice[arena::kElementCount] = {};
  // Written only by close_sound and left alone by open_sound, so it survives a reopen.
  bool was_playing[arena::kElementCount] = {};
  PositionedTable table;
  PathMapper mapper = nullptr;
};

System s;

int32_t* state(int i) { return reinterpret_cast<int32_t*>(arena::state_of(i)); }
// Clamped to 0..kElementCount because the result bounds loops over arrays of that size.
int element_count() {
  const int n = project::element_count();
  return n < 0 ? 0 : n > arena::kElementCount ? arena::kElementCount : n;
}
bool is_on(const int32_t* st) { return (uint32_t(st[word::flags]) & on) != 0; }
// Needs both this module's record and the element's own state word, where 0 means loaded and -1
// none. The index is not checked here; usable does that for brain calls.
bool has_sound(int i) { return s.has_voice[i] && state(i)[word::sound_index] == 0; }

// Divides as double, which holds every 32-bit position exactly, and narrows last: 256000 gives
// 0.5.
float metres(int32_t position) { return float(double(position) / kUnitsPerMetre); }
float metres_per_second(int32_t velocity) {
  return float(double(velocity) / kVelocityPerMetreSecond);
}

// The hearer's forward and up vectors: turned by the child rotation offset when it is valid
// this tick, then by the element's rotation.
void hearer_axes(const int32_t* st, float forward[3], float up[3]) {
  // Unit vectors in fixed point, where 65536 is 1.0; the divisions at the end undo the scale.
  core::Vec3i f{0, 0, 65536}, u{0, 65536, 0};
  if (uint32_t(st[word::flags]) & project::flag::child_offset_valid) {
    f = core::local_to_world(f, st[word::child_rotation_x], st[word::child_rotation_y],
                            st[word::child_rotation_z]);
    u = core::local_to_world(u, st[word::child_rotation_x], st[word::child_rotation_y],
                            st[word::child_rotation_z]);
  }
  // Rotations do not commute, so the element's own rotation has to stay after the child offset.
  f = core::local_to_world(f, st[word::rotation_x], st[word::rotation_y], st[word::rotation_z]);
  u = core::local_to_world(u, st[word::rotation_x], st[word::rotation_y], st[word::rotation_z]);
  forward[0] = float(f.x) / 65536.0f;
  forward[1] = float(f.y) / 65536.0f;
  forward[2] = float(f.z) / 65536.0f;
  up[0] = float(u.x) / 65536.0f;
  up[1] = float(u.y) / 65536.0f;
  up[2] = float(u.z) / 65536.0f;
}

// Sets values only; both callers wrap it in defer_begin and commit so that position and velocity
// take effect together.
void place_voice(int i) {
  const int32_t* st = state(i);
  audio::voice_position_set(i, metres(st[word::position_x]), metres(st[word::position_y]),
                            metres(st[word::position_z]));
  audio::voice_velocity_set(i, metres_per_second(st[word::velocity_x]),
                            metres_per_second(st[word::velocity_y]),
                            metres_per_second(st[word::velocity_z]));
}

// Creates the voice of element i from its WAV file; false leaves the slot empty.
bool create_voice(int i, const char* path) {
  core::MappedFile file(path);
  formats::WavInfo info;
  if (!file.data() || !formats::wav_parse(file.data(), file.size(), info)) return false;
  std::vector<uint8_t> mono;
  // OpenAL positions only mono buffers, so the samples are converted before the voice is made.
  formats::wav_mono(info, mono);
  return audio::voice_create(i, mono.data(), info.bits, info.frames, int(info.rate));
}

void load_sound(int i) {
  int32_t* st = state(i);
  // Marked as having no sound first, so each early return below leaves an element that has_sound
  // rejects.
  st[word::sound_index] = -1;
  s.has_voice[i] = false;
  if (!s.available) return;
  const std::string field(project::line_path(i, project::field::sound));
  if (formats::is_null_wav(field)) return;
  std::string path = core::resolve_path(field);
  if (s.mapper) {
    const char* mapped = s.mapper(path.c_str());
    // A mapper that returns null leaves the element without a voice.
    if (!mapped) return;
    path = mapped;
  }
  if (!core::resource_exists(path)) return;
  if (!create_voice(i, path.c_str())) return;

  const std::string settings(project::line_field(i, project::field::sound_settings));
  // Items read from the '/' separated settings: 1 is the rate, 2 the minimum distance, bit 0 of 4
  // single play, 5 the volume.
  auto item = [&](int n) { return core::to_int(project::field_view(settings, n, '/')); };
  st[word::sound_index] = 0;
  s.has_voice[i] = true;
  st[word::flags] = int32_t((uint32_t(st[word::flags]) & ~single_play_sound) |
                            ((item(4) & 1) ? single_play_sound : 0));
  st[word::sound_rate] = item(1);
  // Kept in the state so that samplerate_set can work out a new frequency later without the file.
  st[word::sound_frequency] = audio::voice_recorded_rate(i);
  audio::voice_frequency_set(i, voice_frequency(st[word::sound_rate], st[word::sound_frequency]));
  audio::voice_min_distance_set(i, float(item(2)));
  audio::voice_max_distance_set(i, kHugeDistance);
  audio::voice_spatial_set(i, mixing_quality(s.quality) != kMixingLow);
  // Scaled to hundredths of a decibel and held to -10000..0: -20 gives -2000, -150 gives -10000, 3
  // gives 0. The 64-bit product cannot overflow.
  const int64_t volume = int64_t(item(5)) * 100;
  audio::voice_volume_set(i, int(volume < -10000 ? -10000 : volume > 0 ? 0 : volume));
}

}  // namespace

// Two bits each: 0x600 is sound quality 3, 0x1800 is mixing quality 3.
int sound_quality(uint32_t quality_word) { return int((quality_word >> 9) & 3); }
int mixing_quality(uint32_t quality_word) { return int((quality_word >> 11) & 3); }
int sample_rate(int quality) {
  return quality == kSoundUltra ? 44100 : quality == kSoundHigh ? 22050 : 11025;
}
int voice_limit(int mixing) {
  return mixing == kMixingUltra ? 16 : mixing == kMixingHigh ? 4 : mixing == kMixingNormal ? 2 : 0;
}

int voice_frequency(int32_t rate, int32_t recorded) {
  // The product needs 64 bits before the shift. Rate 2048 with a recorded 22050 gives 11025; a
  // zero or negative rate ends at 100.
  const int64_t f = (int64_t(rate) * int64_t(recorded)) >> 12;
  return int(f < 100 ? 100 : f > 100000 ? 100000 : f);
}

// ---- Open and close ---------------------------------------------------------------------------

void open_sound(uint32_t quality_word) {
  // Closing first saves the playing record and gives back the device reference before another is
  // taken.
  if (s.device) close_sound();
  s.quality = quality_word;
  s.available = false;
  // With OFF the device is never asked for. If it is refused, the code still runs on, so
  // load_sound marks each element as having no sound.
  if (sound_quality(quality_word) != kSoundOff &&
      audio::device_acquire(sample_rate(sound_quality(quality_word)))) {
    s.device = true;
    s.available = true;
    audio::listener_factors(kDoppler, kRolloff);
  }
  s.hearer = 0;
  s.table.clear();
  // Covers every slot, not just this project's count, so no voice of a larger earlier project
  // stays behind.
  for (int i = 0; i < arena::kElementCount; ++i) {
    audio::voice_release(i);
    s.has_voice[i] = false;
  }
  const int n = element_count();
  for (int i = 0; i < n; ++i) load_sound(i);
}

void close_sound() {
  // With nothing open the previous was_playing record must stay, because a restart after
  // stop_sound_system reads it.
  if (!s.available && !s.device) return;
  for (int i = arena::kElementCount - 1; i >= 0; --i) {
    s.was_playing[i] = false;
    if (!s.has_voice[i]) continue;
    // Has to be read before the stop below, which would make the answer false.
    s.was_playing[i] = audio::voice_playing(i);
    audio::voice_stop(i);
    audio::voice_release(i);
    s.has_voice[i] = false;
  }
  s.table.clear();
  if (s.device) audio::device_release();
  s.device = false;
  s.available = false;
}

void start_voices() {
  if (!s.available) return;
  const int n = element_count();
  for (int i = 0; i < n; ++i) {
    if (!has_sound(i)) continue;
    // Parked far overhead, so a loop started here is not heard until update_voices or voice::play
    // places it.
    audio::voice_position_set(i, 0.0f, kOutOfHearing, 0.0f);
    const uint32_t flags = uint32_t(state(i)[word::flags]);
    if ((flags & on) && !(flags & single_play_sound)) audio::voice_play(i, true);
  }
}

// ---- Per frame --------------------------------------------------------------------------------

void select_voices() {
  if (!s.available) return;
  const int n = element_count();
  int playing = 0;
  for (int i = 0; i < n; ++i) {
    int32_t* st = state(i);
    if (!is_on(st) || !has_sound(i)) continue;
    // The word is 0 while the voice plays and -1 otherwise; the second loop filters on it.
    st[word::sound_playing] = 0;
    if (audio::voice_playing(i))
      ++playing;
    else
      st[word::sound_playing] = -1;
  }
  const int mixing = mixing_quality(s.quality);
  // Returns before the table is cleared, so the last selection stays in it.
  if (playing == 0 || mixing == kMixingLow) return;
  s.table.clear();
  const int32_t* h = state(s.hearer);
  for (int i = 0; i < n; ++i) {
    const int32_t* st = state(i);
    if (!is_on(st) || !has_sound(i) || st[word::sound_playing] != 0) continue;
    // Sum of the axis distances, with no square root, in position units. It is 64-bit because two
    // 32-bit positions can lie further apart than 32 bits hold.
    const int64_t d = std::llabs(int64_t(st[word::position_x]) - h[word::position_x]) +
                      std::llabs(int64_t(st[word::position_y]) - h[word::position_y]) +
                      std::llabs(int64_t(st[word::position_z]) - h[word::position_z]);
    // With a limit of 2 and distances 5, 3, 4, the first two fill the table and 4 then replaces 5.
    // Entries are not sorted by distance.
    s.table.offer(i, d, voice_limit(mixing));
  }
}

void update_voices() {
  if (!s.available) return;
  audio::defer_begin();
  const int n = element_count();
  for (int i = 0; i < n; ++i) {
    const int32_t* st = state(i);
    // Also skips a hearer that is off, so the listener then stays where it was last put.
    if (!is_on(st)) continue;
    if (i == s.hearer) {
      audio::listener_position(metres(st[word::position_x]), metres(st[word::position_y]),
                               metres(st[word::position_z]));
      float forward[3], up[3];
      hearer_axes(st, forward, up);
      audio::listener_orientation(forward, up);
    }
    if (!has_sound(i)) continue;
    if (s.table.contains(i)) {
      // Restores the range that the other branch narrowed when this voice was last left out of the
      // table.
      audio::voice_max_distance_set(i, kHugeDistance);
      place_voice(i);
    } else {
      // Position and velocity are not updated for a voice outside the table.
      audio::voice_max_distance_set(i, audio::voice_min_distance(i));
    }
  }
  audio::commit();
}

void run_start(uint32_t quality_word) {
  media_window_reset();
  // Has to come before start_voices, which starts only loaded voices.
  open_sound(quality_word);
  start_voices();
}

void run_frame() {
  // Selection comes first because update_voices reads the table it fills.
  select_voices();
  update_voices();
}

void run_end() {
  // Clip audio uses the audio device, so the task is closed before close_sound gives up its
  // reference.
  media_task_close();
  close_sound();
}

// select_voices reads the mixing bits every frame, so the voice limit follows at once; the output
// rate waits for a reopen.
void quality_set(uint32_t quality_word) { s.quality = quality_word; }
uint32_t current_quality() { return s.quality; }

// ---- Brain-facing operations ------------------------------------------------------------------

namespace voice {

// The order matters: the index is checked for negative values before has_sound uses it on the
// arrays.
bool usable(int index) { return s.available && index >= 0 && has_sound(index); }

void play(int index) {
  if (!usable(index)) return;
  audio::voice_play(index, !(uint32_t(state(index)[word::flags]) & single_play_sound));
  audio::defer_begin();
  // Placed at once, since the voice may still be parked out of hearing until the next frame's
  // update.
  place_voice(index);
  audio::commit();
}

void stop(int index) {
  if (!usable(index) || !is_on(state(index))) return;
  audio::voice_stop(index);
}

bool playing(int index) { return usable(index) && audio::voice_playing(index); }

void set_hearer(int index) {
  // Ignored while sound is closed; open_sound puts the hearer back to element 0.
  if (s.available && index >= 0) s.hearer = index;
}

}  // namespace voice

void element_on(uint32_t element) { voice::play(arena::element_index(element)); }

void element_off(uint32_t element) {
  const int i = arena::element_index(element);
  // The negative index must be caught before state is read. voice::stop tests the on flag again,
  // hence the call before it is cleared.
  if (i < 0 || (uint32_t(state(i)[word::flags]) & single_play_sound)) return;
  voice::stop(i);
}

// ---- State ------------------------------------------------------------------------------------

bool available() { return s.available; }
int hearer_index() { return s.hearer; }
int positioned(int out[kMaxPositioned]) {
  // Fills only the first count entries of out and leaves the rest untouched.
  for (int k = 0; k < s.table.count; ++k) out[k] = s.table.entries[k].element;
  return s.table.count;
}
// Tells what the last close_sound saw, not what plays now; an index out of range gives false.
bool was_playing(int index) {
  return index >= 0 && index < arena::kElementCount && s.was_playing[index];
}
int primary_volume() { return audio::master_volume(); }
void primary_volume_set(int hundredths_db) { audio::master_volume_set(hundredths_db); }
void set_standalone_mapper(PathMapper mapper) { s.mapper = mapper; }

}  // namespace sound
