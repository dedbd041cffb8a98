// Shared set-up of the sound tests: the arena, strings and math tables, a scratch folder with
// generated WAV files, and element lines with a sound path and field 39.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/arena.h"
#include "core/config.h"
#include "core/math.h"
#include "core/strings.h"
#include "project/element.h"
#include "sound/sound.h"
#include "formats/wav.h"
#include "tests/support/scratch.h"

namespace sound_test {

// The running test's scratch folder, with a slash: the base folder of the test.
inline std::string scratch_folder() { return testing_support::scratch_base("zuvel-sound-").string() + "/"; }

// A 16-bit mono tone (or silence for hz = 0) of `ms` milliseconds, written to the scratch folder.
inline std::string tone_wav(const std::string& name, int hz, int ms, uint32_t rate = 22050,
                            int amplitude = 12000) {
  const uint32_t frames = rate * uint32_t(ms) / 1000;
  std::vector<int16_t> s(frames);
  for (uint32_t i = 0; i < frames; ++i)
    s[i] = hz ? int16_t(amplitude * std::sin(2 * M_PI * hz * double(i) / rate)) : 0;
  const std::string path = scratch_folder() + name;
  EXPECT_TRUE(formats::wav_write(path.c_str(), rate, 1, 16, s.data(), frames));
  return path;
}

// An element line with the given sound path and sound settings (field 39).
inline std::string element_line(const std::string& sound_path, const std::string& settings,
                                const std::string& brain = "-") {
  std::string s = "E|./3dshapes/default_.a3d|" + sound_path + "|" + brain;
  for (int f = 5; f <= 38; ++f) s += f == 36 ? "|1" : "|0";
  s += "|" + settings + "|0";
  return s;
}

class SoundTest : public ::testing::Test {
 protected:
  static constexpr uint32_t kQuality = (sound::kSoundHigh << 9) | (sound::kMixingNormal << 11);

  void SetUp() override {
    // Headless output unless the caller chose a device (read once, at the first device call).
    ::setenv("ALSOFT_DRIVERS", "null", 0);
    ASSERT_TRUE(core::strings_init());
    if (!core::math_tables_loaded()) {
      ASSERT_EQ(core::load_math_tables(ZUVEL_TEST_BASE "data/"), nullptr);
    }
    for (int i = 0; i < project::kLineSlots; ++i) core::assign(project::element_line(i), "");
    std::memset(arena::state_of(0), 0, size_t(arena::kElementCount) * arena::kStateBytes);
    project::elements() = project::ElementList{};
    core::config().base = scratch_folder();  // sounds and clips come from the base folder
    core::config().data = std::string(ZUVEL_TEST_BASE) + "data/";
  }
  void TearDown() override { sound::run_end(); }

  // Appends an element with this sound; returns its index.
  int add(const std::string& sound_path, const std::string& settings = "4096/2/50/0/0",
          bool on = true) {
    const int i = ++project::elements().last;
    core::assign(project::element_line(i), element_line(sound_path, settings));
    state(i)[project::word::flags] = on ? int32_t(project::flag::on) : 0;
    return i;
  }
  static int32_t* state(int i) { return reinterpret_cast<int32_t*>(arena::state_of(i)); }
  static int32_t value(int i) { return int32_t(arena::element_value(i)); }
  static void place(int i, double x, double y, double z) {
    state(i)[project::word::position_x] = int32_t(x * 512000);
    state(i)[project::word::position_y] = int32_t(y * 512000);
    state(i)[project::word::position_z] = int32_t(z * 512000);
  }
};

// Opens sound for the run; a test that needs a device is skipped without one.
#define SOUND_START_OR_SKIP(quality)                                   \
  do {                                                                 \
    sound::run_start(quality);                                         \
    if (!sound::available()) GTEST_SKIP() << "no audio device";        \
  } while (0)

}  // namespace sound_test
