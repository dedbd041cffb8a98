// What the hearer hears: the test runs itself again with OpenAL Soft's wave writer as the
// output device and measures the written channels.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "media_fixture.h"
#include "core/mapped_file.h"
#include "sound/media.h"
#include "sound_fixture.h"

extern char** environ;

namespace {

using sound_test::SoundTest;

const char* kCaseVariable = "ZUVEL_SOUND_WAVE_CASE";

struct Levels {
  double left = 0, right = 0;
  int peak = 0;
  bool ok = false;
};

// Builds a stereo 16-bit wave-writer configuration for the case, starts this same executable on
// SoundWave.Child alone, waits for it to end and measures the recording. Every early return leaves
// ok false, so a caller must check ok before it trusts the levels.
Levels render(const std::string& which) {
  const std::string dir = sound_test::scratch_folder();
  const std::string out = dir + "out_" + which + ".wav";
  const std::string conf = dir + "alsoft_" + which + ".conf";
  std::ofstream(conf) << "[general]\nchannels=stereo\nsample-type=int16\nhrtf=false\ndither=false\n"
                      << "[wave]\nfile=" << out << "\n";
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    const std::string s = *e;
    // Inherited settings are dropped so that the values appended below are the only ones. The
    // fixture sets ALSOFT_DRIVERS without overwriting, so "wave" survives in the child.
    if (s.rfind("ALSOFT_", 0) != 0 && s.rfind(kCaseVariable, 0) != 0) env.push_back(s);
  }
  env.push_back("ALSOFT_DRIVERS=wave");
  env.push_back("ALSOFT_CONF=" + conf);
  env.push_back(std::string(kCaseVariable) + "=" + which);
  std::vector<char*> envp;
  // These pointers lead into the strings of env, which must not grow or change until the spawn is
  // done.
  for (std::string& s : env) envp.push_back(s.data());
  envp.push_back(nullptr);
  std::string exe = "/proc/self/exe", filter = "--gtest_filter=SoundWave.Child";
  char* argv[] = {exe.data(), filter.data(), nullptr};
  pid_t pid;
  Levels l;
  if (posix_spawn(&pid, exe.c_str(), nullptr, nullptr, argv, envp.data()) != 0) return l;
  int status = 0;
  waitpid(pid, &status, 0);
  // A failed assertion or a crash in the child ends here, before a partial recording could be
  // measured.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return l;
  const core::ReadAnywhere output;  // the child's recording, not a project's resource
  core::MappedFile file(out.c_str());
  formats::WavInfo info;
  if (!file.data() || !formats::wav_parse(file.data(), file.size(), info) || info.channels != 2 ||
      info.bits != 16)
    return l;
  double sum[2] = {0, 0};
  for (uint32_t i = 0; i < info.frames; ++i)
    for (int c = 0; c < 2; ++c) {
      int16_t v;
      // A frame is 4 bytes, left sample first: the right sample of frame 3 lies at 4 * 3 + 2 = 14.
      std::memcpy(&v, info.data + 4 * i + 2 * c, 2);
      sum[c] += double(v) * v;
      l.peak = std::max(l.peak, std::abs(int(v)));
    }
  // Root mean square in sample units. With no frames the quotient is not a number, and ok stays
  // false.
  l.left = std::sqrt(sum[0] / info.frames);
  l.right = std::sqrt(sum[1] / info.frames);
  l.ok = info.frames > 0;
  return l;
}

// Runs inside the spawned process only.
class SoundWave : public SoundTest {};

// In an ordinary run the case variable is unset and the test skips itself; render() sets it to
// choose the scene.
TEST_F(SoundWave, Child) {
  const char* which = std::getenv(kCaseVariable);
  if (!which) GTEST_SKIP() << "runs only inside the wave output test";
  const std::string c = which;
  if (c == "clip") {  // a blocking clip with a tone track, no element sounds open
    const std::string clip = sound_test::scratch_folder() + "toned.avi";
    ASSERT_TRUE(sound_test::write_clip(clip, 32, 32, 10, 25, 81, 90, 240, 440));
    sound::play_media(clip.c_str(), false);
    return;
  }
  const int hearer = add("./sounds/null_.wav");
  const int voice = add(c == "silent" ? sound_test::tone_wav("silence.wav", 0, 500)
                                      : sound_test::tone_wav("tone.wav", 440, 500));
  // Rotation counts 512 per degree, so 92160 is 180 degrees. The hearer stays at the origin
  // because SetUp zeroes the element states.
  if (c == "turned") state(hearer)[project::word::rotation_y] = 92160;  // facing -z
  place(voice, 3, 0, 0);
  if (c == "quarter") {
    state(hearer)[project::word::rotation_y] = 46080;  // heading 90 degrees: facing -x
    place(voice, 0, 0, 3);
  }
  sound::run_start((sound::kSoundUltra << 9) | (sound::kMixingNormal << 11));
  ASSERT_TRUE(sound::available());
  // Twelve steps of 33 ms come to about 396 ms, less than the 500 ms the generated sounds last.
  for (int k = 0; k < 12; ++k) {
    sound::run_frame();
    std::this_thread::sleep_for(std::chrono::milliseconds(33));
  }
  sound::run_end();
}

TEST(SoundOutput, VoiceToTheRightIsLouderOnTheRight) {
  const Levels l = render("right");
  ASSERT_TRUE(l.ok);
  // The floor keeps near silence from passing on the ratio alone, as levels of 3 and 1 would.
  EXPECT_GT(l.right, 100.0) << l.left << " " << l.right;
  EXPECT_GT(l.right, 1.5 * l.left) << l.left << " " << l.right;
}

TEST(SoundOutput, TurnedHearerHearsItOnTheLeft) {
  const Levels l = render("turned");
  ASSERT_TRUE(l.ok);
  EXPECT_GT(l.left, 100.0);
  EXPECT_GT(l.left, 1.5 * l.right) << l.left << " " << l.right;
}

// A half turn looks the same whichever way the angle runs; a quarter turn would swap the sides if
// its sign were wrong.
TEST(SoundOutput, HearerFacingMinusXHasPlusZOnItsRight) {
  const Levels l = render("quarter");
  ASSERT_TRUE(l.ok);
  EXPECT_GT(l.right, 1.5 * l.left) << l.left << " " << l.right;
}

TEST(SoundOutput, ClipSoundPlaysThroughTheDevice) {
  const Levels l = render("clip");
  ASSERT_TRUE(l.ok);
  EXPECT_GT(l.left, 1000.0);
  EXPECT_GT(l.right, 1000.0);
}

// An exact zero can be demanded because the configuration turns dithering off.
TEST(SoundOutput, SilentElementIsSilent) {
  const Levels l = render("silent");
  ASSERT_TRUE(l.ok);
  EXPECT_EQ(l.peak, 0);
}

}  // namespace
