// Element voices on the device (OpenAL Soft's null output under CTest): loading, the rate
// rule, the nearest-voice selection, the on/off and stop rules, stopping and restarting sound.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/openal/audio.h"
#include "sound/sound_functions.h"
#include "sound_fixture.h"

namespace {

using sound_test::SoundTest;
namespace audio = platform::audio;
namespace word = project::word;

// Drives element voices from the element lines to the audio device and reads the outcome back from
// both the element state words and platform::audio. Tests add elements first and then start sound,
// because run_start is what loads the voices; where no device exists the macro skips the test.
// After that they call the sound functions with element values, and run_frame where positions or
// ended voices have to be brought up to date. TearDown ends the run, so each test starts from
// closed sound.
class Voices : public SoundTest {
 protected:
  void SetUp() override {
    SoundTest::SetUp();
    tone_ = sound_test::tone_wav("tone.wav", 440, 500, 22050);
  }
  std::string tone_;
};

TEST_F(Voices, LoadingSetsTheSoundWordsOrLeavesNoSound) {
  const std::string corrupt = sound_test::scratch_folder() + "corrupt.wav";
  {
    FILE* f = std::fopen(corrupt.c_str(), "wb");
    std::fputs("RIFF\x10\0\0\0WAVEfmt ", f);
    std::fclose(f);
  }
  // The file holds a valid tone, so only its name can make the element silent; the match ignores
  // case.
  const std::string upper = sound_test::tone_wav("NULL_.WAV", 440, 100);
  // Of these settings, 2048 is the rate, 5 the minimum distance and 1 selects single play, all
  // checked below.
  const int good = add(tone_, "2048/5/50/1/-20");
  const int null_caps = add(upper);
  const int missing = add(sound_test::scratch_folder() + "nothing.wav");
  const int bad = add(corrupt);
  const int none = add("./sounds/null_.wav");
  SOUND_START_OR_SKIP(kQuality);
  EXPECT_EQ(state(good)[word::sound_index], 0);
  EXPECT_EQ(state(good)[word::sound_rate], 2048);
  EXPECT_EQ(state(good)[word::sound_frequency], 22050);
  EXPECT_NE(uint32_t(state(good)[word::flags]) & project::flag::single_play_sound, 0u);
  // A rate of 4096 means the file's own speed, so 2048 halves it: 22050 * 2048 / 4096 = 11025.
  EXPECT_EQ(audio::voice_frequency(good), 11025);
  EXPECT_FLOAT_EQ(audio::voice_min_distance(good), 5.0f);
  EXPECT_FLOAT_EQ(audio::voice_max_distance(good), sound::kHugeDistance);
  EXPECT_TRUE(audio::voice_spatial(good));
  // Each way of having no sound must look the same afterwards: index -1, no voice on the device
  // and status 0.
  for (int i : {null_caps, missing, bad, none}) {
    EXPECT_EQ(state(i)[word::sound_index], -1) << i;
    EXPECT_FALSE(audio::voice_exists(i)) << i;
    EXPECT_EQ(sound::sound_status(value(i)), 0) << i;
  }
}

TEST_F(Voices, SampleRateSetClampsTheFrequency) {
  const int e = add(tone_);
  SOUND_START_OR_SKIP(kQuality);
  // The expected frequency is 22050 * rate / 4096, held between 100 and 100000 Hz. For 18000 that
  // is 96899.4, cut to 96899; 0 and negative rates land on 100. The product for 0x7FFFFFFF does
  // not fit in 32 bits, yet must still give the upper limit.
  struct Case {
    int32_t rate;
    int hz;
  } cases[] = {
      {4096, 22050}, {0, 100}, {2048, 11025}, {-4096, 100}, {0x7FFFFFFF, 100000}, {18000, 96899},
  };
  for (const Case& c : cases) {
    sound::samplerate_set(value(e), c.rate);
    // The state word keeps the rate as given; only the device frequency is clamped.
    EXPECT_EQ(state(e)[word::sound_rate], c.rate);
    EXPECT_EQ(audio::voice_frequency(e), c.hz) << c.rate;
  }
}

TEST_F(Voices, StartOfRunParksVoicesAndStartsOnlyLoopingOnes) {
  const int looping = add(tone_);
  const int single = add(tone_, "4096/2/50/1/0");
  const int off = add(tone_, "4096/2/50/0/0", false);
  SOUND_START_OR_SKIP(kQuality);
  EXPECT_EQ(sound::sound_status(value(looping)), -1);
  EXPECT_TRUE(audio::voice_looping(looping));
  EXPECT_EQ(sound::sound_status(value(single)), 0);
  EXPECT_EQ(sound::sound_status(value(off)), 0);
  float p[3];
  audio::voice_position(off, p);
  // A parked voice is moved away along y, which is why only p[1] is compared.
  EXPECT_FLOAT_EQ(p[1], sound::kOutOfHearing);
  // A single-play voice started by a brain plays once.
  sound::play_sound(value(single));
  EXPECT_EQ(sound::sound_status(value(single)), -1);
  EXPECT_FALSE(audio::voice_looping(single));
}

// Mixing NORMAL positions two voices. The nearest come in the order 10 m, 30 m, 5 m: the table
// must end with the 10 m and 5 m voices, the 30 m one heard only within its own 2 m.
TEST_F(Voices, MixingNormalPositionsTheTwoNearest) {
  // Element 0 is the hearer by default. Its path is the no-sound name, so it takes no part in the
  // selection itself.
  const int hearer = add("./sounds/null_.wav");
  const int near10 = add(tone_);
  const int far30 = add(tone_);
  const int near5 = add(tone_);
  // The others lie 10 m off along z, 30 m along y and 5 m along x, so each axis has to count in
  // the distance.
  place(hearer, 1, 0, 1);
  place(near10, 1, 0, 11);
  place(far30, 1, 30, 1);
  place(near5, -4, 0, 1);
  SOUND_START_OR_SKIP(kQuality);
  sound::run_frame();
  int table[sound::kMaxPositioned];
  ASSERT_EQ(sound::positioned(table), 2);
  // Only membership matters: a closer voice takes over whichever slot it displaces, so the order
  // is left open.
  EXPECT_TRUE((table[0] == near10 && table[1] == near5) || (table[0] == near5 && table[1] == near10));
  for (int i : {near10, near5}) {
    EXPECT_FLOAT_EQ(audio::voice_max_distance(i), sound::kHugeDistance) << i;
    float p[3];
    audio::voice_position(i, p);
    // Position words hold 512000 units per metre, while the device works in metres.
    EXPECT_NEAR(p[0], state(i)[word::position_x] / 512000.0, 1e-4);
    EXPECT_NEAR(p[2], state(i)[word::position_z] / 512000.0, 1e-4);
    EXPECT_GT(audio::voice_gain(i), 0.0f) << i;
  }
  // A voice that was not selected has its maximum distance cut to its own minimum distance, the 2
  // in its settings.
  EXPECT_FLOAT_EQ(audio::voice_max_distance(far30), 2.0f);
  EXPECT_EQ(audio::voice_gain(far30), 0.0f);  // still parked out of hearing: muted
  // Left where it is, the voice is heard only while the hearer is within its 2 m.
  audio::voice_position_set(far30, 1, 0, 2.5f);
  EXPECT_GT(audio::voice_gain(far30), 0.0f);
  audio::voice_position_set(far30, 1, 0, 3.5f);
  EXPECT_EQ(audio::voice_gain(far30), 0.0f);
  // The hearer moves next to the far voice: it wins a place, a near one loses its own.
  place(hearer, 1, 29, 1);
  sound::run_frame();
  ASSERT_EQ(sound::positioned(table), 2);
  EXPECT_TRUE((table[0] == far30 && table[1] == near5) || (table[0] == near5 && table[1] == far30));
  EXPECT_FLOAT_EQ(audio::voice_max_distance(near10), 2.0f);
}

TEST_F(Voices, MixingLowPlaysUnpositionedAndSelectsNothing) {
  const int e = add(tone_);
  // Only the sound level is set; the mixing bits stay 0, which selects low mixing.
  SOUND_START_OR_SKIP(sound::kSoundNormal << 9);
  sound::run_frame();
  int table[sound::kMaxPositioned];
  EXPECT_EQ(sound::positioned(table), 0);
  EXPECT_FALSE(audio::voice_spatial(e));
  EXPECT_GT(audio::voice_gain(e), 0.0f);
}

TEST_F(Voices, OnOffAndStopRules) {
  const int looping = add(tone_);
  const int single = add(tone_, "4096/2/50/1/0");
  SOUND_START_OR_SKIP(kQuality);
  // stop_sound on an element that is off leaves its voice playing.
  state(looping)[word::flags] = 0;
  sound::stop_sound(value(looping));
  EXPECT_EQ(sound::sound_status(value(looping)), -1);
  // Turning on starts the voice from the start; turning off stops a looping voice ...
  state(looping)[word::flags] = int32_t(project::flag::on);
  sound::element_off(arena::element_value(looping));
  state(looping)[word::flags] = 0;
  EXPECT_EQ(sound::sound_status(value(looping)), 0);
  // ... and lets a single-play voice finish.
  sound::element_on(arena::element_value(single));
  sound::element_off(arena::element_value(single));
  EXPECT_EQ(sound::sound_status(value(single)), -1);
  // sound_mode_set switches between the two.
  sound::sound_mode_set(value(single), 2);
  EXPECT_EQ(uint32_t(state(single)[word::flags]) & project::flag::single_play_sound, 0u);
  sound::sound_mode_set(value(single), 3);
  EXPECT_NE(uint32_t(state(single)[word::flags]) & project::flag::single_play_sound, 0u);
}

TEST_F(Voices, SinglePlayVoiceEnds) {
  const std::string blip = sound_test::tone_wav("blip.wav", 880, 40, 22050);
  const int e = add(blip, "4096/2/50/1/0");
  SOUND_START_OR_SKIP(kQuality);
  sound::play_sound(value(e));
  // Waits at most about two seconds for a 40 ms tone, so a voice that never ends shows up as a
  // failure below.
  for (int k = 0; k < 200 && sound::sound_status(value(e)); ++k)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(sound::sound_status(value(e)), 0);
  sound::run_frame();
  // The word is refreshed by run_frame. Here -1 stands for a voice that has ended, unlike
  // sound_status, where -1 means playing.
  EXPECT_EQ(state(e)[word::sound_playing], -1);
}

TEST_F(Voices, RestartReplaysOnlyWhatPlayed) {
  const int a = add(tone_);
  const int b = add(tone_, "4096/2/50/1/0");  // single play: not started by the run
  const int c = add(tone_);
  SOUND_START_OR_SKIP(kQuality);
  // Stopped before the shutdown, so this voice must not be remembered as playing or come back on
  // restart.
  sound::stop_sound(value(c));
  // Moves the hearer off element 0, so that its reset by the restart can be seen.
  sound::hearer(value(c));
  EXPECT_EQ(sound::hearer_index(), c);
  sound::stop_sound_system();
  EXPECT_FALSE(sound::available());
  // What was playing is recorded at shutdown and can still be asked for while the device is
  // closed, even though sound_status already reports 0.
  EXPECT_TRUE(sound::was_playing(a));
  EXPECT_FALSE(sound::was_playing(b));
  EXPECT_FALSE(sound::was_playing(c));
  EXPECT_EQ(sound::sound_status(value(a)), 0);
  sound::play_sound(value(a));  // nothing without sound
  sound::restart_sound_system();
  ASSERT_TRUE(sound::available());
  EXPECT_EQ(sound::hearer_index(), 0);
  // Only the voice that was sounding at the shutdown starts again; the single-play one and the
  // stopped one stay silent.
  EXPECT_EQ(sound::sound_status(value(a)), -1);
  EXPECT_EQ(sound::sound_status(value(b)), 0);
  EXPECT_EQ(sound::sound_status(value(c)), 0);
}

TEST_F(Voices, SoundOffAndNonElementsDoNothing) {
  const int e = add(tone_);
  // The highest mixing level is passed as well, to show that the sound level alone decides whether
  // a device is opened.
  sound::run_start(sound::kSoundOff << 9 | sound::kMixingUltra << 11);
  EXPECT_FALSE(sound::available());
  EXPECT_EQ(state(e)[word::sound_index], -1);
  sound::play_sound(value(e));
  EXPECT_EQ(sound::sound_status(value(e)), 0);
  sound::run_frame();
  // A restart must respect the level the run was started with and not open sound that was off.
  sound::restart_sound_system();
  EXPECT_FALSE(sound::available());
  // Plain numbers, an arena value outside the elements, an address 4 bytes into element 0, and an
  // index far beyond the single element present. Each function has to return 0 for all of them.
  for (int32_t v : {0, 1, -1, int32_t(arena::scratch_value()), value(0) + 4, value(300)}) {
    EXPECT_EQ(sound::play_sound(v), 0);
    EXPECT_EQ(sound::stop_sound(v), 0);
    EXPECT_EQ(sound::sound_status(v), 0);
    EXPECT_EQ(sound::samplerate_set(v, 4096), 0);
    EXPECT_EQ(sound::sound_mode_set(v, 1), 0);
    EXPECT_EQ(sound::hearer(v), 0);
  }
}

TEST_F(Voices, NonElementsWithSoundOn) {
  add(tone_);
  SOUND_START_OR_SKIP(kQuality);
  // The same values with a device open, so the refusal has to come from the check of the value and
  // not from sound being off.
  for (int32_t v : {0, 1, -1, int32_t(arena::scratch_value()), value(0) + 4, value(300)}) {
    EXPECT_EQ(sound::play_sound(v), 0);
    EXPECT_EQ(sound::stop_sound(v), 0);
    EXPECT_EQ(sound::sound_status(v), 0);
    EXPECT_EQ(sound::samplerate_set(v, 4096), 0);
    EXPECT_EQ(sound::hearer(v), 0);
  }
  // None of the refused calls may have moved the hearer.
  EXPECT_EQ(sound::hearer_index(), 0);
}

}  // namespace
