// Media clips: a blocking clip drawn into its rectangle, repeats, files FFmpeg cannot open,
// the media task in the background, the file instruction's name check, and input ending a
// blocking clip. Clips are encoded by the test itself.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <thread>

#include "core/math.h"
#include "input/input.h"
#include "platform/platform.h"
#include "sound/media.h"
#include "sound/sound_functions.h"
#include "media_fixture.h"
#include "tests/support/scratch.h"
#include "sound_fixture.h"

namespace {

using sound_test::write_clip;
using Clock = std::chrono::steady_clock;

// Plays small encoded clips through sound::play_media and judges the result by pixels, elapsed
// time and task status. The fixture paints the back buffer blue, so any pixel that turns red was
// drawn by the clip, and play_set chooses the rectangle and repeat count beforehand. Blocking
// clips are checked once the call returns. Background clips advance only through media_task_frame,
// so those tests call it themselves, as a running program would on each frame.
constexpr uint16_t kBlue = 0x001F;
// Splits a 5-6-5 pixel and asks for red of at least 26 of 31, green up to 10 of 63 and blue up to
// 6 of 31. The slack absorbs lossy coding and the conversion from YUV; kBlue fails on red.
bool reddish(uint16_t px) { return (px >> 11) >= 26 && ((px >> 5) & 63) <= 10 && (px & 31) <= 6; }

class Media : public sound_test::SoundTest {
 protected:
  void SetUp() override {
    SoundTest::SetUp();
    red_ = sound_test::scratch_folder() + "red.avi";
    ASSERT_TRUE(write_clip(red_, 64, 48, 6, 25, 81, 90, 240));
    sound::media_window() = sound::MediaWindow{};
    fill_back(kBlue);
  }
  static void fill_back(uint16_t c) {
    platform::Surface& b = platform::back_buffer();
    for (int y = 0; y < b.height; ++y) std::fill_n(b.row(y), b.width, c);
  }
  static uint16_t back(int x, int y) { return platform::back_buffer().row(y)[x]; }
  std::string red_;
};

TEST_F(Media, BlockingClipDrawsIntoItsRectangle) {
  // Left, top, width, height and play count: the clip covers columns 100 to 299 and rows 50 to
  // 149.
  sound::play_set(100, 50, 200, 100, 1);
  sound::play_media(red_.c_str(), false);
  EXPECT_TRUE(reddish(back(150, 80))) << std::hex << back(150, 80);
  EXPECT_TRUE(reddish(back(299, 149)));
  EXPECT_TRUE(reddish(platform::front_buffer().row(100)[200]));
  // One point just outside each of the four edges, plus the far corner, so a rectangle one pixel
  // too large fails.
  for (auto [x, y] : {std::pair{99, 80}, {150, 49}, {300, 80}, {150, 150}, {0, 0}})
    EXPECT_EQ(back(x, y), kBlue) << x << "," << y;
  EXPECT_FALSE(sound::media_task_open());
}

TEST_F(Media, ClipPartlyOffScreenIsClipped) {
  // Covers columns 600 to 699 and rows -20 to 39, so the picture has to be cut at the top and at
  // the right.
  sound::play_set(600, -20, 100, 60, 1);
  sound::play_media(red_.c_str(), false);
  EXPECT_TRUE(reddish(back(639, 0)));
  EXPECT_TRUE(reddish(back(600, 39)));
  EXPECT_EQ(back(600, 40), kBlue);
  EXPECT_EQ(back(599, 0), kBlue);
}

TEST_F(Media, RepeatCountPlaysTheClipAgain) {
  sound::play_set(0, 0, 64, 48, 3);
  const auto t0 = Clock::now();
  sound::play_media(red_.c_str(), false);
  const double s = std::chrono::duration<double>(Clock::now() - t0).count();
  // The bound is 0.648 s, ten percent under the nominal 0.72 s. There is no upper bound, so a slow
  // machine cannot fail the test.
  EXPECT_GE(s, 3 * 0.24 * 0.9);  // three passes of six frames at 25 per second
}

TEST_F(Media, EmptyWindowDrawsNothingButPlaysOnTime) {
  sound::play_set(0, 0, 0, 100, 1);
  const auto t0 = Clock::now();
  sound::play_media(red_.c_str(), false);
  EXPECT_GE(std::chrono::duration<double>(Clock::now() - t0).count(), 0.24 * 0.9);
  EXPECT_EQ(back(0, 0), kBlue);
  EXPECT_EQ(back(10, 10), kBlue);
}

TEST_F(Media, NothingPlaysForFilesThatCannotBeOpened) {
  const std::string junk = sound_test::scratch_folder() + "junk.avi";
  // The temporary stream closes at the end of this statement, so the file is complete before it is
  // played.
  std::ofstream(junk) << std::string(5000, 'x');
  const std::string dir = sound_test::scratch_folder();
  for (const std::string& path : {junk, dir + "missing.avi", std::string(""), dir}) {
    sound::play_media(path.c_str(), false);
    sound::play_media(path.c_str(), true);
    EXPECT_FALSE(sound::media_task_open()) << path;
    EXPECT_EQ(sound::play_task_status(), 0);
  }
  EXPECT_EQ(back(0, 0), kBlue);
}

// A clip is read only through the file the engine opened: a playlist or concatenation list
// naming other clips (inside the base folder or not) opens none of them, and a clip outside the
// base folder is not read at all.
TEST_F(Media, ClipsOpenNoOtherFileAndComeFromTheBaseFolder) {
  const std::string dir = sound_test::scratch_folder();
  const std::string elsewhere = testing_support::scratch_folder("zuvel-elsewhere-").string() + "/";
  ASSERT_TRUE(write_clip(elsewhere + "far.avi", 64, 48, 6, 25, 81, 90, 240));
  std::ofstream(dir + "list.ffconcat") << "ffconcat version 1.0\nfile 'red.avi'\nfile '" << elsewhere
                                       << "far.avi'\n";
  std::ofstream(dir + "list.m3u8") << "#EXTM3U\n#EXT-X-TARGETDURATION:1\n#EXTINF:1,\nred.avi\n#EXTINF:1,\nfile:"
                                   << elsewhere << "far.avi\n#EXT-X-ENDLIST\n";
  std::ofstream(dir + "list.m3u") << "red.avi\n" << elsewhere << "far.avi\n";
  sound::play_set(0, 0, 64, 48, 1);
  for (const std::string& path : {dir + "list.ffconcat", dir + "list.m3u8", dir + "list.m3u", elsewhere + "far.avi"}) {
    sound::play_media(path.c_str(), false);
    sound::play_media(path.c_str(), true);
    sound::media_task_frame();
    EXPECT_EQ(back(10, 10), kBlue) << path;
    sound::media_task_close();
  }
  sound::play_media(red_.c_str(), false);  // the clip itself plays
  EXPECT_TRUE(reddish(back(10, 10)));
}

TEST_F(Media, TaskPlaysInTheBackgroundUntilStopped) {
  sound::play_set(10, 10, 64, 48, 1);
  sound::play_media(red_.c_str(), true);
  ASSERT_TRUE(sound::media_task_open());
  // Status is -1 while the task plays and 0 once it has ended or none is open.
  EXPECT_EQ(sound::play_task_status(), -1);
  EXPECT_EQ(back(20, 20), kBlue);  // drawn only by the frame step
  sound::media_task_frame();
  EXPECT_TRUE(reddish(back(20, 20)));
  // Capped at 300 rounds of 10 ms, so a task that never ends fails the test after about three
  // seconds instead of hanging it.
  for (int k = 0; k < 300 && sound::play_task_status(); ++k) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    sound::media_task_frame();
  }
  EXPECT_EQ(sound::play_task_status(), 0);
  // The ended task keeps its last picture until it is stopped.
  fill_back(kBlue);
  sound::media_task_frame();
  EXPECT_TRUE(reddish(back(20, 20)));
  sound::stop_task();
  EXPECT_FALSE(sound::media_task_open());
  fill_back(kBlue);
  sound::media_task_frame();
  EXPECT_EQ(back(20, 20), kBlue);
}

TEST_F(Media, AudioClipTaskEnds) {
  const std::string clip = sound_test::tone_wav("clip.wav", 330, 300, 22050);
  sound::play_media(clip.c_str(), true);
  ASSERT_TRUE(sound::media_task_open());
  EXPECT_EQ(sound::play_task_status(), -1);
  // Measured by the clock, not by loop passes: on a loaded machine each sleep lasts longer.
  const auto started = std::chrono::steady_clock::now();
  for (int k = 0; k < 300 && sound::play_task_status(); ++k) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    sound::media_task_frame();
  }
  const auto lasted = std::chrono::steady_clock::now() - started;
  EXPECT_EQ(sound::play_task_status(), 0);
  EXPECT_GE(lasted, std::chrono::milliseconds(200));  // it lasted about as long as it sounds
  EXPECT_EQ(back(0, 0), kBlue);
  sound::run_end();
  EXPECT_FALSE(sound::media_task_open());
}

TEST_F(Media, FileInstructionTakesANameFromTheArena) {
  // The instruction receives a 32-bit arena address rather than a pointer, so the name has to be
  // stored inside the arena.
  char* pool = reinterpret_cast<char*>(arena::block(arena::Block::project_pool));
  std::strcpy(pool, red_.c_str());
  sound::play_file(int32_t(arena::address32(pool)), 1);
  EXPECT_TRUE(sound::media_task_open());
  sound::stop_task();
  pool[0] = 0;
  // Three numbers that are no usable name address, then a good address whose string now has no
  // characters.
  for (int32_t bad : {0, 1, -1, int32_t(arena::address32(pool))}) {
    sound::play_file(bad, 1);
    EXPECT_FALSE(sound::media_task_open());
  }
}

// The headless platform with a script whose key press ends the clip.
TEST_F(Media, AnyInputEndsABlockingClip) {
  const std::string longer = sound_test::scratch_folder() + "long.avi";
  ASSERT_TRUE(write_clip(longer, 32, 32, 75, 25, 81, 90, 240));  // three seconds
  // Script times are pump counts, and earlier tests may have advanced the counter, so the key
  // press is placed relative to its present value.
  const uint32_t at = core::pump_counter() + 20;
  const std::string script = sound_test::scratch_folder() + "keys.txt";
  std::ofstream(script) << at << " key 57 down\n" << at + 5 << " key 57 up\n";
  platform::Options o;
  o.headless = true;
  o.input_script = script;
  ASSERT_TRUE(platform::open(o));
  sound::play_media(longer.c_str(), false);
  // The clip must stop after the press at `at` but before the release at `at + 5`, far short of
  // its 75 frames.
  EXPECT_LT(core::pump_counter(), at + 5);
  EXPECT_GE(core::pump_counter(), at);
  input::wait_release();
  platform::close();
}

}  // namespace
