// A compiled brain reaches the sound handlers through the function table and the play_task
// file instruction.
#include <gtest/gtest.h>

#include "brain/codegen_x64.h"
#include "brain/compiler.h"
#include "brain/executor.h"
#include "core/files.h"
#include "platform/openal/audio.h"
#include "sound/media.h"
#include "sound_fixture.h"

namespace {

std::string g_error;
// Copies the text, since the view may not outlive the call. A later report replaces an earlier
// one.
void capture(std::string_view t) { g_error = std::string(t); }

class BrainCalls : public sound_test::SoundTest {};

TEST_F(BrainCalls, SoundFunctionsAndPlayTask) {
  const std::string clip = sound_test::tone_wav("brainclip.wav", 300, 200);
  const std::string tone = sound_test::tone_wav("braintone.wav", 440, 300);
  const std::string brain_path = sound_test::scratch_folder() + "sound.brn";
  // Each call leaves a trace checked below: rate 2048, mode 1 as the single play flag, and the
  // final 2 of play_set as the repeat count.
  const std::string text = "samplerate_set(element, 2048)\r\nsound_mode_set(element, 1)\r\n"
                           "play_set(5, 6, 64, 48, 2)\r\nplay_task(\"" + clip + "\")\r\n";
  ASSERT_TRUE(core::write_whole(brain_path, text.data(), text.size()));
  const int e = add(tone);
  // Rewrites the element's line to name the brain file, which must happen before compiling.
  core::assign(project::element_line(e), sound_test::element_line(tone, "4096/2/50/0/0", brain_path));
  brain::codegen_init();
  g_error.clear();
  brain::set_error_reporter(&capture);
  brain::compile_all_brains(e);
  brain::set_error_reporter(nullptr);
  // An empty string means no error was reported; stopping here keeps a failed compile from
  // running.
  ASSERT_EQ(g_error, "");
  SOUND_START_OR_SKIP(kQuality);
  state(e)[project::word::flags] |= int32_t(project::flag::on);
  brain::run_brains();
  EXPECT_EQ(state(e)[project::word::sound_rate], 2048);
  // The state keeps the brain's number, while the voice gets a frequency: 2048 becomes 11025.
  EXPECT_EQ(platform::audio::voice_frequency(e), 11025);
  EXPECT_NE(uint32_t(state(e)[project::word::flags]) & project::flag::single_play_sound, 0u);
  EXPECT_EQ(sound::media_window().repeat, 2);
  EXPECT_TRUE(sound::media_task_open());
}

}  // namespace
