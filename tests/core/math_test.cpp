// Math tables, random numbers and timing: the generated tables against their
// definitions, the loader's missing-file report, the helpers' edge cases and the timer.
#include "core/math.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "core/files.h"
#include "tests/support/scratch.h"

namespace fs = std::filesystem;

namespace {

const std::string kData = std::string(ZUVEL_TEST_BASE) + "data/";
constexpr double kPi = 3.14159265358979323846;
constexpr double kHalf = 0.5 + 1e-9;  // rounding to nearest, with room for libm's last bit

class Math : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(core::load_math_tables(kData), nullptr) << kData; }
};

TEST_F(Math, SinusBigFollowsItsDefinition) {
  for (int i = 0; i < core::kSinusBigEntries; ++i) {
    const double want = std::sin(i / 8.0 * kPi / 180.0) * 32768.0;
    ASSERT_LE(std::fabs(core::sinusbig(i) - want), kHalf) << i;
  }
  EXPECT_EQ(core::sinusbig(0), 0);
  EXPECT_EQ(core::sinusbig(720), 32768);   // 90 degrees
  EXPECT_EQ(core::sinusbig(2160), -32768);  // 270 degrees
  // The cosine of angle a (1/512 degree) is entry a/64 + 720: cos 60 degrees = 0.5.
  EXPECT_EQ(core::sinusbig(60 * 512 / 64 + 720), 16384);
}

TEST_F(Math, SinusRowsGiveSineAndCosine) {
  for (int d = 0; d < 360; ++d) {
    const double s = std::sin(d * kPi / 180.0), c = std::cos(d * kPi / 180.0);
    ASSERT_LE(std::fabs(core::sinus_sin(d) - s * 127), kHalf) << d;
    ASSERT_LE(std::fabs(core::sinus_cos(d) - c * 127), kHalf) << d;
  }
  for (int d = 0; d < core::kSinusRows; ++d) {
    const double s = std::sin(d * kPi / 180.0);
    EXPECT_EQ(core::sinus(d, 0), 0);
    for (int col = 2; col < 255; ++col) ASSERT_LE(std::fabs(core::sinus(d, col) - s * col / 2), kHalf);
  }
  // value * magnitude >> 7 gives the component: 100 at 90 degrees is close to 100.
  EXPECT_NEAR((core::sinus_sin(90) * 100) >> 7, 100, 1);
  EXPECT_NEAR((core::sinus_cos(0) * 100) >> 7, 100, 1);
}

TEST_F(Math, AtanFollowsItsDefinitionAndIncreases) {
  for (int i = 0; i < core::kAtanEntries; ++i) {
    const double want = std::tan(i / 8.0 * kPi / 180.0) * 1024.0;
    ASSERT_LE(std::fabs(core::atan_table()[i] - want), kHalf) << i;
    if (i > 0) {
      ASSERT_GT(core::atan_table()[i], core::atan_table()[i - 1]) << i;
    }
  }
  EXPECT_EQ(core::atan_table()[360], 1024);  // tan 45 degrees
}

TEST_F(Math, RandomTableIsReproducibleNoise) {
  const uint8_t* r = core::random_table();
  int histogram[256] = {};
  for (int i = 0; i < core::kRandomBytes; ++i) ++histogram[r[i]];
  int used = 0;
  for (int h : histogram) used += h > 0;
  EXPECT_GT(used, 200);  // not a constant or a short pattern
  // The file on disk is exactly what the loader holds.
  std::string disk;
  ASSERT_TRUE(core::read_whole(kData + "random.bin", disk));
  ASSERT_EQ(disk.size(), 2000u);
  EXPECT_EQ(std::memcmp(disk.data(), r, 2000), 0);
}

TEST_F(Math, AtanIndex) {
  const int32_t* t = core::atan_table();
  EXPECT_EQ(core::atan_index(0), 0);
  EXPECT_EQ(core::atan_index(1024), 360);
  EXPECT_EQ(core::atan_index(-5), 0);
  EXPECT_EQ(core::atan_index(INT_MAX), 718);  // the middle never reaches the upper bound
  for (int i = 1; i <= 718; ++i) {
    // Exact entries are found; values between two entries give the lower one.
    EXPECT_EQ(core::atan_index(t[i]), i) << i;
    if (t[i + 1] - t[i] > 1) {
      EXPECT_EQ(core::atan_index(t[i] + 1), i) << i;
    }
  }
}

TEST(MathLoad, MissingFileIsNamed) {
  const std::string dir = testing_support::scratch_folder("zuvel-math-").string();
  EXPECT_STREQ(core::load_math_tables(dir), "sinus.bin");
  for (const char* f : {"sinus.bin", "sinusbig.bin", "atan.bin"})
    fs::copy_file(kData + f, dir + "/" + f);
  EXPECT_STREQ(core::load_math_tables(dir + "/"), "random.bin");
  // A table file shorter than its table counts as missing.
  ASSERT_TRUE(core::write_whole(dir + "/random.bin", "abc", 3));
  EXPECT_STREQ(core::load_math_tables(dir), "random.bin");
  fs::copy_file(kData + "random.bin", dir + "/random.bin", fs::copy_options::overwrite_existing);
  EXPECT_EQ(core::load_math_tables(dir), nullptr);
  // Found case-insensitively too.
  fs::rename(dir + "/atan.bin", dir + "/ATAN.BIN");
  EXPECT_EQ(core::load_math_tables(dir), nullptr);
}

TEST(MathHelpers, AngleNormalise) {
  struct Case {
    int32_t a, want;
  } cases[] = {
      {184319, 184319}, {184320, 0}, {-184320, 0}, {368641, 1}, {-1, 184319},
      {0, 0},           {INT_MIN, int32_t((int64_t(INT_MIN) % 184320 + 184320) % 184320)},
      {INT_MAX, INT_MAX % 184320},
  };
  for (const Case& c : cases) EXPECT_EQ(core::angle_normalise(c.a), c.want) << c.a;
}

TEST(MathHelpers, WrapAndClamp) {
  struct Case {
    int32_t v, lo, hi, want;
  } wraps[] = {
      {-20, 0, 9, 0}, {9, 0, 9, 9}, {7, 3, 3, 3}, {10, 0, 9, 0}, {23, 0, 9, 3},
      {-1, 0, 9, 9},  {-10, 0, 9, 0}, {5, 9, 0, 0}, {-7, -5, 5, 4},
      {INT_MAX, INT_MIN, INT_MAX, INT_MAX}, {INT_MIN, INT_MIN + 1, INT_MAX, INT_MAX},
  };
  for (const Case& c : wraps) EXPECT_EQ(core::wrap_range(c.v, c.lo, c.hi), c.want) << c.v;
  struct Case clamps[] = {
      {5, 0, 5, 5}, {-1, 0, 5, 0}, {3, 0, 5, 3}, {9, 0, 5, 5}, {0, 0, 5, 0},
  };
  for (const Case& c : clamps) EXPECT_EQ(core::clamp(c.v, c.lo, c.hi), c.want) << c.v;
}

TEST_F(Math, RandomRange) {
  core::set_random_position(0);
  core::set_pump_counter(0);
  EXPECT_EQ(core::random_range(5, 5), 5);
  EXPECT_EQ(core::random_position(), 0);  // lo >= hi does not advance
  EXPECT_EQ(core::random_range(7, 2), 7);
  EXPECT_EQ(core::random_position(), 0);

  // Definition: advance, then (pump * 65537 + word at the position) >> 1, folded into lo..hi.
  const uint8_t* r = core::random_table();
  auto word = [&](int p) {
    return uint32_t(r[p]) | uint32_t(r[p + 1]) << 8 | uint32_t(r[p + 2]) << 16 | uint32_t(r[p + 3]) << 24;
  };
  core::set_pump_counter(12345);
  const int32_t v = core::random_range(0, 99);
  EXPECT_EQ(core::random_position(), 1);
  EXPECT_EQ(v, int32_t(((12345u * 65537u + word(1)) >> 1) % 100));
  core::pump_counter_increment();
  EXPECT_EQ(core::pump_counter(), 12346u);

  // The position runs 1 .. 1996 and restarts at 1; every value stays inside lo .. hi.
  core::set_random_position(1995);
  core::random_range(0, 1);
  EXPECT_EQ(core::random_position(), 1996);
  core::random_range(0, 1);
  EXPECT_EQ(core::random_position(), 1);
  int seen[11] = {};
  for (int i = 0; i < 5000; ++i) {
    const int32_t x = core::random_range(-5, 5);
    ASSERT_GE(x, -5);
    ASSERT_LE(x, 5);
    ++seen[x + 5];
  }
  for (int s : seen) EXPECT_GT(s, 0);
  const int32_t big = core::random_range(INT_MIN, INT_MAX);
  (void)big;
}

uint64_t g_fake = 0;
uint64_t fake_clock() { return g_fake; }

TEST(MathTimer, InjectedAndManualClocks) {
  core::set_timer_source(fake_clock);
  g_fake = 4500;
  EXPECT_EQ(core::timer_now(), 4500u);
  g_fake += core::kTickUnits;
  EXPECT_EQ(core::timer_now(), 4650u);
  EXPECT_EQ(core::timer_last(), 4650u);
  core::timer_use_manual(100);
  EXPECT_EQ(core::timer_now(), 100u);
  core::timer_advance(150);
  EXPECT_EQ(core::timer_now(), 250u);
  core::set_timer_source(nullptr);
}

TEST(MathTimer, MonotonicGrows4500PerSecond) {
  core::set_timer_source(nullptr);
  // Bracket the two timer reads with the steady clock: the timer's difference must lie between
  // the inner and the outer interval scaled to 4500 units per second (one unit of rounding).
  using clock = std::chrono::steady_clock;
  const auto t0 = clock::now();
  const uint64_t a = core::timer_now();
  const auto t1 = clock::now();
  usleep(200000);
  const auto t2 = clock::now();
  const uint64_t b = core::timer_now();
  const auto t3 = clock::now();
  auto units = [](clock::duration d) {
    return double(std::chrono::duration_cast<std::chrono::nanoseconds>(d).count()) * 4500.0 / 1e9;
  };
  EXPECT_GE(double(b - a), units(t2 - t1) - 1.0);
  EXPECT_LE(double(b - a), units(t3 - t0) + 1.0);
  EXPECT_GE(b - a, 899u);  // at least 0.2 s
  EXPECT_EQ(core::kTickUnits * 30, core::kTimerHz);
}

}  // namespace
