// OpenAL Soft backend of the audio device. Every voice is a mono source with its own static
// buffer; "mute at maximum distance" is applied by hand because OpenAL only clamps there.
#include "platform/openal/audio.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <cfloat>
#include <cmath>

namespace platform::audio {
namespace {

// Buffers per stream, and so the largest number of blocks that can wait in its queue.
constexpr int kStreamBuffers = 8;

// One sound slot. A source of 0 means the slot is empty, and resetting it to Voice{} is how it is
// emptied. Settings are mirrored here because gain is worked out by hand from position, volume and
// maximum distance.
struct Voice {
  ALuint source = 0;
  ALuint buffer = 0;
  // Sample rate of the samples in Hz, the base for turning frequencies into OpenAL pitch factors.
  // Above 0 in every filled slot, so it can be divided by.
  int recorded = 0;
  float volume = 1.0f;         // gain from the volume setting
  // -1 lies outside the possible gains 0..1, so the first apply_gain() on a new voice always
  // writes.
  float applied = -1.0f;       // gain last given to the source
  bool spatial = true;
  float min_distance = 1.0f;
  float max_distance = FLT_MAX;
  float position[3] = {0, 0, 0};
};

// A queue of buffers refilled in turn. Each of its buffers is either in free[] or queued on the
// source.
struct Stream {
  ALuint source = 0;
  ALuint buffers[kStreamBuffers] = {};
  // Used as a stack: the first free_count entries are valid, the rest are stale.
  ALuint free[kStreamBuffers] = {};
  int free_count = 0;
  int rate = 0;
  int channels = 0;
};

// All state of the backend. The context decides whether the device is open, and most functions do
// nothing without it.
struct Device {
  ALCdevice* device = nullptr;
  ALCcontext* context = nullptr;
  // Reference count of device_acquire(); the last device_release() closes the device.
  int users = 0;
  int rate = 0;
  float rolloff = 1.0f;
  float listener[3] = {0, 0, 0};
  int master = 0;
  // Nesting depth of defer_begin(); while above 0, gain changes are only recorded and commit()
  // applies them.
  int deferring = 0;
  // Both stay null without the extension; defer_begin() and commit() then suspend and resume the
  // context instead.
  LPALDEFERUPDATESSOFT defer_updates = nullptr;
  LPALPROCESSUPDATESSOFT process_updates = nullptr;
  Voice voices[kVoiceSlots];
  Stream streams[kStreams];
};

Device g;

// Gate for nearly every voice function: checks the range before the array access, and a nonzero
// source means the slot is filled.
bool valid(int slot) { return g.context && slot >= 0 && slot < kVoiceSlots && g.voices[slot].source; }
bool valid_stream(int h) { return g.context && h >= 0 && h < kStreams && g.streams[h].source; }

// Converts hundredths of a decibel to a linear factor: -2000 gives 0.1, -600 about 0.5. From
// -10000 down it is true silence, and positive values are capped at full volume.
float gain_of(int hundredths_db) {
  if (hundredths_db <= -10000) return 0.0f;
  if (hundredths_db >= 0) return 1.0f;
  return std::pow(10.0f, float(hundredths_db) / 2000.0f);
}

// Positioned voices fall silent beyond their maximum distance from the listener.
void apply_gain(int slot) {
  Voice& v = g.voices[slot];
  float gain = v.volume;
  if (v.spatial) {
    const double dx = double(v.position[0]) - g.listener[0];
    const double dy = double(v.position[1]) - g.listener[1];
    const double dz = double(v.position[2]) - g.listener[2];
    // Squared in double: the default FLT_MAX squared would overflow a float but fits here, so by
    // default no distance mutes the voice.
    const double max = v.max_distance;
    if (dx * dx + dy * dy + dz * dz > max * max) gain = 0.0f;
  }
  // Skips the OpenAL call when nothing changed, since this runs for every voice on each listener
  // move.
  if (gain != v.applied) {
    alSourcef(v.source, AL_GAIN, gain);
    v.applied = gain;
  }
}

void apply_all_gains() {
  for (int i = 0; i < kVoiceSlots; ++i)
    if (g.voices[i].source) apply_gain(i);
}

// Sources and buffers go first, while the context can still take the calls; then the context is
// detached and destroyed, and the device is closed last. It also cleans up a half-finished
// device_acquire().
void close_device() {
  for (int i = 0; i < kStreams; ++i) stream_close(i);
  for (int i = 0; i < kVoiceSlots; ++i) voice_release(i);
  alcMakeContextCurrent(nullptr);
  if (g.context) alcDestroyContext(g.context);
  if (g.device) alcCloseDevice(g.device);
  // Resets the user count, master volume and deferral depth too, so the next opening starts from
  // defaults.
  g = Device{};
}

}  // namespace

// ---- Device -----------------------------------------------------------------------------------

bool device_acquire(int sample_rate) {
  // Later users share the open device, and their sample_rate is ignored; device_rate() tells the
  // actual one.
  if (g.users > 0) {
    ++g.users;
    return true;
  }
  g.device = alcOpenDevice(nullptr);
  if (!g.device) return false;
  ALCint attrs[16];
  int n = 0;
  attrs[n++] = ALC_FREQUENCY;
  attrs[n++] = sample_rate > 0 ? sample_rate : 44100;
  attrs[n++] = ALC_MONO_SOURCES;
  // Streams are counted in both the mono and stereo requests because each may be opened with one
  // or two channels.
  attrs[n++] = kVoiceSlots + kStreams;
  attrs[n++] = ALC_STEREO_SOURCES;
  attrs[n++] = kStreams;
  // The attribute belongs to this extension, so it is only passed when the device knows it.
  if (alcIsExtensionPresent(g.device, "ALC_SOFT_HRTF")) {
    attrs[n++] = ALC_HRTF_SOFT;
    attrs[n++] = ALC_FALSE;
  }
  // The zero ends the attribute list; at most 9 of the 16 entries are used.
  attrs[n++] = 0;
  g.context = alcCreateContext(g.device, attrs);
  if (!g.context || !alcMakeContextCurrent(g.context)) {
    close_device();
    return false;
  }
  ALCint rate = 0;
  // The device need not grant the requested rate, so the real one is read back.
  alcGetIntegerv(g.device, ALC_FREQUENCY, 1, &rate);
  g.rate = rate;
  // Needs the context to be current, so it cannot move above alcMakeContextCurrent.
  if (alIsExtensionPresent("AL_SOFT_deferred_updates")) {
    g.defer_updates = reinterpret_cast<LPALDEFERUPDATESSOFT>(alGetProcAddress("alDeferUpdatesSOFT"));
    g.process_updates =
        reinterpret_cast<LPALPROCESSUPDATESSOFT>(alGetProcAddress("alProcessUpdatesSOFT"));
  }
  // Gain falls as min / (min + rolloff x (distance - min)): with minimum 1 and rolloff 1, a source
  // 4 away plays at 1/4.
  alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
  alGetError();
  g.users = 1;
  return true;
}

void device_release() {
  if (g.users <= 0) return;
  if (--g.users == 0) close_device();
}

bool device_open() { return g.context != nullptr; }
int device_rate() { return g.rate; }

// ---- Listener ---------------------------------------------------------------------------------

void listener_factors(float doppler, float rolloff) {
  if (!g.context) return;
  alDopplerFactor(doppler);
  g.rolloff = rolloff;
  // Voices that are not positioned keep rolloff 0; they take up g.rolloff when voice_spatial_set()
  // turns positioning on.
  for (int i = 0; i < kVoiceSlots; ++i)
    if (g.voices[i].source && g.voices[i].spatial)
      alSourcef(g.voices[i].source, AL_ROLLOFF_FACTOR, rolloff);
}

void listener_position(float x, float y, float z) {
  if (!g.context) return;
  g.listener[0] = x;
  g.listener[1] = y;
  g.listener[2] = z;
  // z is negated for OpenAL's right-handed axes, here and for voice positions, velocities and the
  // orientation. g.listener keeps the caller's sign, like Voice::position, so that distances come
  // out right.
  alListener3f(AL_POSITION, x, y, -z);
  // Moving the listener can carry any positioned voice across its maximum distance, so all gains
  // are checked again.
  if (!g.deferring) apply_all_gains();
}

void listener_orientation(const float forward[3], const float up[3]) {
  if (!g.context) return;
  const ALfloat v[6] = {forward[0], forward[1], -forward[2], up[0], up[1], -up[2]};
  alListenerfv(AL_ORIENTATION, v);
}

void master_volume_set(int hundredths_db) {
  if (!g.context) return;
  // Stores the clamped value, so master_volume() returns -10000..0 whatever was set.
  g.master = hundredths_db < -10000 ? -10000 : hundredths_db > 0 ? 0 : hundredths_db;
  alListenerf(AL_GAIN, gain_of(g.master));
}

int master_volume() { return g.master; }

// ---- Deferred settings ------------------------------------------------------------------------

void defer_begin() {
  if (!g.context) return;
  // Only the outermost call starts deferring; nested calls just raise the depth.
  if (g.deferring++ == 0) {
    if (g.defer_updates)
      g.defer_updates();
    else
      alcSuspendContext(g.context);
  }
}

void commit() {
  if (!g.context) return;
  // With two defer_begin() calls, the first commit() only lowers the depth and the second applies
  // everything. A commit() without a defer_begin() still applies the gains.
  if (g.deferring > 0) --g.deferring;
  if (g.deferring) return;
  // Before the updates are released, so the new gains take effect together with the deferred
  // positions.
  apply_all_gains();
  if (g.process_updates)
    g.process_updates();
  else
    alcProcessContext(g.context);
}

// ---- Voices -----------------------------------------------------------------------------------

bool voice_create(int slot, const void* samples, int bits, uint32_t frames, int rate) {
  if (!g.context || slot < 0 || slot >= kVoiceSlots) return false;
  // Comes before the sample checks, so a call refused by them leaves the slot empty instead of
  // keeping the old sound.
  voice_release(slot);
  if (!samples || frames == 0 || rate <= 0 || (bits != 8 && bits != 16)) return false;
  // Computed in 64 bits because frames x 2 can exceed 32 bits; the limit below keeps the size
  // within ALsizei.
  const uint64_t bytes = uint64_t(frames) * uint64_t(bits / 8);
  if (bytes > uint64_t(INT32_MAX)) return false;
  Voice& v = g.voices[slot];
  // Clears any older error, so the check below reports on alGenBuffers alone.
  alGetError();
  alGenBuffers(1, &v.buffer);
  if (alGetError() != AL_NO_ERROR) {
    v = Voice{};
    return false;
  }
  // OpenAL copies the samples, so the caller may free them once this returns.
  alBufferData(v.buffer, bits == 8 ? AL_FORMAT_MONO8 : AL_FORMAT_MONO16, samples, ALsizei(bytes),
               rate);
  if (alGetError() != AL_NO_ERROR) {
    alDeleteBuffers(1, &v.buffer);
    v = Voice{};
    return false;
  }
  alGenSources(1, &v.source);
  if (alGetError() != AL_NO_ERROR) {
    alDeleteBuffers(1, &v.buffer);
    v = Voice{};
    return false;
  }
  alSourcei(v.source, AL_BUFFER, ALint(v.buffer));
  alSourcef(v.source, AL_ROLLOFF_FACTOR, g.rolloff);
  alSourcef(v.source, AL_REFERENCE_DISTANCE, v.min_distance);
  alSourcef(v.source, AL_MAX_DISTANCE, v.max_distance);
  v.recorded = rate;
  // Runs even while deferring, so that a new voice has its correct gain from the start.
  apply_gain(slot);
  return true;
}

void voice_release(int slot) {
  if (slot < 0 || slot >= kVoiceSlots) return;
  Voice& v = g.voices[slot];
  if (g.context) {
    if (v.source) {
      alSourceStop(v.source);
      alDeleteSources(1, &v.source);
    }
    // After the source, because OpenAL refuses to delete a buffer still attached to one.
    if (v.buffer) alDeleteBuffers(1, &v.buffer);
  }
  v = Voice{};
}

bool voice_exists(int slot) { return valid(slot); }
int voice_recorded_rate(int slot) { return valid(slot) ? g.voices[slot].recorded : 0; }

void voice_frequency_set(int slot, int hz) {
  if (!valid(slot) || hz <= 0) return;
  // Playback speed as a ratio to the recorded rate: 44100 Hz on a 22050 Hz sample gives pitch 2.
  alSourcef(g.voices[slot].source, AL_PITCH, float(double(hz) / g.voices[slot].recorded));
}

int voice_frequency(int slot) {
  if (!valid(slot)) return 0;
  ALfloat pitch = 1.0f;
  alGetSourcef(g.voices[slot].source, AL_PITCH, &pitch);
  // Rounded, because the float pitch seldom gives back the exact frequency; truncating could end 1
  // Hz low.
  return int(std::lround(double(pitch) * g.voices[slot].recorded));
}

void voice_volume_set(int slot, int hundredths_db) {
  if (!valid(slot)) return;
  g.voices[slot].volume = gain_of(hundredths_db);
  if (!g.deferring) apply_gain(slot);
}

void voice_spatial_set(int slot, bool spatial) {
  if (!valid(slot)) return;
  Voice& v = g.voices[slot];
  v.spatial = spatial;
  alSourcei(v.source, AL_SOURCE_RELATIVE, spatial ? AL_FALSE : AL_TRUE);
  // Without positioning, the source sits on the listener with no rolloff, so distance has no
  // effect on it.
  alSourcef(v.source, AL_ROLLOFF_FACTOR, spatial ? g.rolloff : 0.0f);
  if (spatial) {
    // v.position is kept up to date while positioning is off, so the voice returns to its latest
    // place. Velocity is not stored and must be set again.
    alSource3f(v.source, AL_POSITION, v.position[0], v.position[1], -v.position[2]);
  } else {
    alSource3f(v.source, AL_POSITION, 0, 0, 0);
    alSource3f(v.source, AL_VELOCITY, 0, 0, 0);
  }
  if (!g.deferring) apply_gain(slot);
}

bool voice_spatial(int slot) { return valid(slot) && g.voices[slot].spatial; }

void voice_min_distance_set(int slot, float metres) {
  // Written as a negated comparison so that NaN is refused along with negative values.
  if (!valid(slot) || !(metres >= 0.0f)) return;
  g.voices[slot].min_distance = metres;
  alSourcef(g.voices[slot].source, AL_REFERENCE_DISTANCE, metres);
}

float voice_min_distance(int slot) { return valid(slot) ? g.voices[slot].min_distance : 0.0f; }

void voice_max_distance_set(int slot, float metres) {
  if (!valid(slot) || !(metres >= 0.0f)) return;
  g.voices[slot].max_distance = metres;
  alSourcef(g.voices[slot].source, AL_MAX_DISTANCE, metres);
  if (!g.deferring) apply_gain(slot);
}

float voice_max_distance(int slot) { return valid(slot) ? g.voices[slot].max_distance : 0.0f; }

void voice_position_set(int slot, float x, float y, float z) {
  if (!valid(slot)) return;
  Voice& v = g.voices[slot];
  v.position[0] = x;
  v.position[1] = y;
  v.position[2] = z;
  // A voice without positioning only remembers the place; moving its source would shift it away
  // from the listener.
  if (v.spatial) alSource3f(v.source, AL_POSITION, x, y, -z);
  if (!g.deferring) apply_gain(slot);
}

void voice_position(int slot, float out[3]) {
  for (int k = 0; k < 3; ++k) out[k] = valid(slot) ? g.voices[slot].position[k] : 0.0f;
}

void voice_velocity_set(int slot, float x, float y, float z) {
  if (!valid(slot) || !g.voices[slot].spatial) return;
  alSource3f(g.voices[slot].source, AL_VELOCITY, x, y, -z);
}

void voice_play(int slot, bool loop) {
  if (!valid(slot)) return;
  const ALuint s = g.voices[slot].source;
  // Rewinding first makes each call start from the beginning, even if the voice is already
  // playing.
  alSourceRewind(s);
  alSourcei(s, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
  alSourcePlay(s);
}

void voice_stop(int slot) {
  if (valid(slot)) alSourceStop(g.voices[slot].source);
}

bool voice_playing(int slot) {
  if (!valid(slot)) return false;
  ALint state = AL_STOPPED;
  alGetSourcei(g.voices[slot].source, AL_SOURCE_STATE, &state);
  return state == AL_PLAYING;
}

bool voice_looping(int slot) {
  if (!valid(slot)) return false;
  ALint loop = AL_FALSE;
  alGetSourcei(g.voices[slot].source, AL_LOOPING, &loop);
  return loop == AL_TRUE;
}

// The gain last given to the source, not the volume setting: 0 beyond the maximum distance, and
// still the old value while changes are deferred.
float voice_gain(int slot) { return valid(slot) ? g.voices[slot].applied : 0.0f; }

// ---- Streams ----------------------------------------------------------------------------------

int stream_open(int rate, int channels) {
  if (!g.context || rate <= 0 || (channels != 1 && channels != 2)) return -1;
  for (int h = 0; h < kStreams; ++h) {
    Stream& s = g.streams[h];
    if (s.source) continue;
    alGetError();
    alGenSources(1, &s.source);
    if (alGetError() != AL_NO_ERROR) {
      s = Stream{};
      return -1;
    }
    alGenBuffers(kStreamBuffers, s.buffers);
    if (alGetError() != AL_NO_ERROR) {
      alDeleteSources(1, &s.source);
      s = Stream{};
      return -1;
    }
    for (int i = 0; i < kStreamBuffers; ++i) s.free[i] = s.buffers[i];
    s.free_count = kStreamBuffers;
    s.rate = rate;
    s.channels = channels;
    // Ties the source to the listener, so a stream plays unaffected by listener movement.
    alSourcei(s.source, AL_SOURCE_RELATIVE, AL_TRUE);
    alSource3f(s.source, AL_POSITION, 0, 0, 0);
    alSourcef(s.source, AL_ROLLOFF_FACTOR, 0.0f);
    return h;
  }
  return -1;
}

void stream_close(int handle) {
  if (!valid_stream(handle)) return;
  Stream& s = g.streams[handle];
  alSourceStop(s.source);
  // Detaches all queued buffers, which is allowed only on a stopped source and needed before they
  // can be deleted.
  alSourcei(s.source, AL_BUFFER, 0);
  alDeleteSources(1, &s.source);
  alDeleteBuffers(kStreamBuffers, s.buffers);
  s = Stream{};
}

// Not a plain query: it takes played buffers off the queue and puts them back in free[].
int stream_free_buffers(int handle) {
  if (!valid_stream(handle)) return 0;
  Stream& s = g.streams[handle];
  ALint processed = 0;
  alGetSourcei(s.source, AL_BUFFERS_PROCESSED, &processed);
  while (processed-- > 0 && s.free_count < kStreamBuffers) {
    ALuint b = 0;
    alSourceUnqueueBuffers(s.source, 1, &b);
    s.free[s.free_count++] = b;
  }
  return s.free_count;
}

bool stream_queue(int handle, const int16_t* samples, int frames) {
  if (!valid_stream(handle) || !samples || frames <= 0) return false;
  // False here means the queue is full for now; the caller can offer the same samples again later.
  if (stream_free_buffers(handle) == 0) return false;
  Stream& s = g.streams[handle];
  const ALuint b = s.free[--s.free_count];
  // Size in bytes at 2 bytes per sample: 1024 stereo frames make 4096.
  alBufferData(b, s.channels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16, samples,
               ALsizei(frames * s.channels * 2), s.rate);
  alSourceQueueBuffers(s.source, 1, &b);
  return true;
}

void stream_play(int handle) {
  if (!valid_stream(handle)) return;
  ALint state = AL_STOPPED, queued = 0;
  alGetSourcei(g.streams[handle].source, AL_SOURCE_STATE, &state);
  alGetSourcei(g.streams[handle].source, AL_BUFFERS_QUEUED, &queued);
  // A source that ran out of data stops, so calling this again after stream_queue() resumes it. A
  // playing one is left alone, since alSourcePlay would restart it from the head of its queue.
  if (state != AL_PLAYING && queued > 0) alSourcePlay(g.streams[handle].source);
}

bool stream_playing(int handle) {
  if (!valid_stream(handle)) return false;
  ALint state = AL_STOPPED;
  alGetSourcei(g.streams[handle].source, AL_SOURCE_STATE, &state);
  return state == AL_PLAYING;
}

void stream_stop(int handle) {
  // Stopping marks all queued buffers as processed, so the next stream_free_buffers() gets them
  // back; the unplayed sound is dropped.
  if (valid_stream(handle)) alSourceStop(g.streams[handle].source);
}

}  // namespace platform::audio
