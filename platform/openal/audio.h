// The 3D audio device on OpenAL Soft: one output device and context, a listener, one static
// voice per element slot and a few streaming sources for media clips. Coordinates are the
// engine's (left-handed: x right, y up, z forward) in metres; the backend flips z for OpenAL.
// Without a device every call is a harmless no-op and queries answer "nothing plays".
#pragma once
#include <cstdint>

namespace platform::audio {

constexpr int kVoiceSlots = 256;
constexpr int kStreams = 2;

// ---- Device -----------------------------------------------------------------------------------
// The device is shared by the element voices and media clips: the first acquire opens it at
// `sample_rate` (stereo output, HRTF off), the last release closes it. False when no device.
bool device_acquire(int sample_rate);
void device_release();
bool device_open();
// The output rate the device runs at (0 without a device).
int device_rate();

// ---- Listener ---------------------------------------------------------------------------------
// Doppler factor of the context and the rolloff factor given to every voice.
void listener_factors(float doppler, float rolloff);
void listener_position(float x, float y, float z);
void listener_orientation(const float forward[3], const float up[3]);
// Master volume in hundredths of a decibel (0 full, -10000 silence).
void master_volume_set(int hundredths_db);
int master_volume();

// ---- Deferred settings ------------------------------------------------------------------------
// Between defer_begin() and commit() every 3D setting is collected and applied at once.
// commit() also applies "mute at maximum distance" to every positioned voice.
void defer_begin();
void commit();

// ---- Voices -----------------------------------------------------------------------------------
// A static mono voice: 8-bit unsigned or 16-bit signed samples at `rate` Hz, copied in.
// Replaces what the slot held. False (slot left empty) when the device refuses the buffer.
bool voice_create(int slot, const void* samples, int bits, uint32_t frames, int rate);
void voice_release(int slot);
bool voice_exists(int slot);
// Sample rate the voice was recorded at.
int voice_recorded_rate(int slot);
// Playback frequency in Hz (the device turns it into a pitch of frequency / recorded rate).
void voice_frequency_set(int slot, int hz);
int voice_frequency(int slot);
// Volume in hundredths of a decibel, clamped to -10000..0; -10000 is silence.
void voice_volume_set(int slot, int hundredths_db);
// Positioned (true) or played at the listener without 3D processing (false).
void voice_spatial_set(int slot, bool spatial);
bool voice_spatial(int slot);
void voice_min_distance_set(int slot, float metres);
float voice_min_distance(int slot);
// Beyond its maximum distance a positioned voice is muted.
void voice_max_distance_set(int slot, float metres);
float voice_max_distance(int slot);
void voice_position_set(int slot, float x, float y, float z);
void voice_position(int slot, float out[3]);
void voice_velocity_set(int slot, float x, float y, float z);
// Rewinds the voice to its start and plays it, looping or once.
void voice_play(int slot, bool loop);
void voice_stop(int slot);
bool voice_playing(int slot);
bool voice_looping(int slot);
// Gain the device applies right now (0 while muted at maximum distance or at -10000).
float voice_gain(int slot);

// ---- Streams ----------------------------------------------------------------------------------
// A streaming stereo or mono 16-bit source that plays unpositioned (media audio). Returns a
// handle 0..kStreams-1, or -1 without a device.
int stream_open(int rate, int channels);
void stream_close(int handle);
// Queues interleaved samples; false when all of the stream's buffers are still queued.
bool stream_queue(int handle, const int16_t* samples, int frames);
// Buffers still free for stream_queue after reclaiming the played ones.
int stream_free_buffers(int handle);
// Starts (or restarts after running dry) playback when something is queued.
void stream_play(int handle);
// True while queued audio is still playing.
bool stream_playing(int handle);
void stream_stop(int handle);

}  // namespace platform::audio
