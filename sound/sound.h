// Element sounds: one positioned voice per element, heard by the hearer element, started,
// stopped and retuned by brains; the sound and mixing quality of the quality word pick the
// output rate and how many of the nearest voices are positioned each frame.
//
// The run loop calls, in this order:
//   run_start()   after object initialisation (prepare step 5): opens sound, loads every
//                 element's WAV and starts the looping voices out of hearing;
//   run_frame()   once per drawn tick, after the scene update: picks the nearest voices,
//                 places them and the listener, and commits the frame's 3D settings;
//   run_end()     when the run is released: closes the media task and sound.
#pragma once
#include <cstdint>

namespace sound {

// Sound quality (quality word bits 9-10) and mixing quality (bits 11-12).
enum Quality { kSoundOff = 0, kSoundNormal = 1, kSoundHigh = 2, kSoundUltra = 3 };
enum Mixing { kMixingLow = 0, kMixingNormal = 1, kMixingHigh = 2, kMixingUltra = 3 };
int sound_quality(uint32_t quality_word);
int mixing_quality(uint32_t quality_word);
// Output rate of a sound quality: 11025 (OFF and NORMAL), 22050, 44100.
int sample_rate(int sound_quality);
// Positioned voices of a mixing quality: 0 (LOW), 2, 4, 16.
int voice_limit(int mixing_quality);

// Units of the device: position units per metre, and velocity units (per tick) per m/s.
constexpr double kUnitsPerMetre = 512000.0;
constexpr double kVelocityPerMetreSecond = 17067.0;
constexpr float kHugeDistance = 100000000.0f;   // maximum distance of a positioned voice
constexpr float kOutOfHearing = 100000000000.0f; // start height of every voice
constexpr int kMaxPositioned = 16;

// ---- Run entry points -------------------------------------------------------------------------

// Opens sound for the elements of the loaded project (project::element_count()) with the given
// quality word, applies the start-of-run rule and resets the media window position.
void run_start(uint32_t quality_word);
// Selects and places the voices of this frame and commits the listener.
void run_frame();
// Closes the media task and sound at the end of a run.
void run_end();

// ---- Operations -------------------------------------------------------------------------------

// Open sound: the device at the rate of the sound quality (none when OFF), hearer element 0,
// every element's sound loaded in index order. The quality word is kept for reopening.
void open_sound(uint32_t quality_word);
// Close sound: releases every voice (remembering which were playing) and the device.
void close_sound();
// Start of a run: every voice parked out of hearing at once; every element that is on and not
// single-play starts its voice looping.
void start_voices();
// Select voices and update voices (deferred), then commit.
void select_voices();
void update_voices();

// The engine settings word changed during the run (`engine_set`): later reopens use it.
void quality_set(uint32_t quality_word);

// Turning an element on starts its voice as `play_sound` does; turning it off stops a looping
// voice and lets a single-play voice finish. Call element_off before clearing the on flag.
void element_on(uint32_t element);
void element_off(uint32_t element);

// ---- State for tests and tools ----------------------------------------------------------------

bool available();
int hearer_index();
// Elements positioned at the last selection, in table order; returns their count.
int positioned(int out[kMaxPositioned]);
bool was_playing(int index);
// Primary volume in hundredths of a decibel (brains' `pause` and `save` mute it for a while).
int primary_volume();
void primary_volume_set(int hundredths_db);

// In a stand-alone run the sound path is first mapped into the distribution (its resource
// is unscrambled into a file that is then read). The distribution installs the mapping.
using PathMapper = const char* (*)(const char* path);
void set_standalone_mapper(PathMapper mapper);

}  // namespace sound
