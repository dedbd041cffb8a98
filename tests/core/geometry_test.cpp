// Fixed-point geometry: rotation step, transforms, quadrant and vector angles, heading and
// pitch toward, distances, the table square root and the angle difference.
#include "core/geometry.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

class Geometry : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(core::load_math_tables(ZUVEL_TEST_BASE "data/"), nullptr); }
};

TEST_F(Geometry, NormaliseFoldsIntoOneTurn) {
  EXPECT_EQ(core::normalise(184320), 0);
  EXPECT_EQ(core::normalise(-1), 184319);
  EXPECT_EQ(core::normalise(184319), 184319);
}

TEST_F(Geometry, RotationStepTurnsPairsCounterClockwise) {
  int32_t u = 1000, w = 0;
  core::rotate_step(u, w, 46080);  // 90 degrees: (1, 0) -> (0, 1)
  EXPECT_EQ(u, 0);
  EXPECT_EQ(w, 1000);
  u = 1000, w = 7;
  core::rotate_step(u, w, 63);  // index 0: unchanged
  EXPECT_EQ(u, 1000);
  EXPECT_EQ(w, 7);
  u = -1000, w = 0;
  core::rotate_step(u, w, 92160);  // 180 degrees, arithmetic shifts of negative products
  EXPECT_EQ(u, 1000);
  EXPECT_EQ(w, 0);
}

TEST_F(Geometry, LocalToWorldAndBack) {
  // Heading 90 degrees: forward (+z) becomes -x.
  const core::Vec3i f = core::local_to_world({0, 0, 51200}, 0, 46080, 0);
  EXPECT_EQ(f.x, -51200);
  EXPECT_EQ(f.y, 0);
  EXPECT_EQ(f.z, 0);
  // Pitch 90 degrees (about X, the pair (y, z)) turns forward into -y: positive pitch looks down.
  const core::Vec3i p = core::local_to_world({0, 0, 51200}, 46080, 0, 0);
  EXPECT_EQ(p.y, -51200);
  EXPECT_EQ(p.z, 0);
  const core::Vec3i v = {12345, -6789, 40000};
  // Angles on the table's 1/8-degree steps, so that -angle indexes the same step backwards.
  const core::Vec3i w = core::local_to_world(v, 157 * 64, 1094 * 64, 2344 * 64);
  const core::Vec3i back = core::world_to_local(w, 157 * 64, 1094 * 64, 2344 * 64);
  EXPECT_NEAR(back.x, v.x, 8);
  EXPECT_NEAR(back.y, v.y, 8);
  EXPECT_NEAR(back.z, v.z, 8);
}

TEST_F(Geometry, QuadrantAndVectorAngles) {
  struct Case {
    int32_t p;
    int64_t q;
    int32_t quadrant, vector;
  } cases[] = {
      {1, 0, -46080, 0},          // +p
      {0, 1, 0, 46080},           // +q (p = 0: base 90 degrees)
      {-1, 0, 46080, 92160},      // -p
      {0, -1, 92160, 138240},     // -q
      {0, 0, 0, 46080},           // zero vector: still 90 degrees less than its angle
      {5, 5 * 1024, -23040, 23040},  // 45 degrees
      {1, 600000, 0, 46080},      // ratio at or above 512000: 90 degrees
  };
  for (const Case& c : cases) {
    EXPECT_EQ(core::quadrant_angle(c.p, c.q), c.quadrant) << c.p << "," << c.q;
    EXPECT_EQ(core::vector_angle(c.p, c.q), c.vector) << c.p << "," << c.q;
  }
}

TEST_F(Geometry, PitchTowardIsNegativeForATargetAbove) {
  const core::Vec3i a = {0, 0, 0};
  EXPECT_EQ(core::pitch_toward(a, {0, 512000, 0}), -46080);  // straight above
  EXPECT_EQ(core::pitch_toward(a, {0, -512000, 0}), 46080);  // below
  EXPECT_EQ(core::pitch_toward(a, {0, 0, 0}), 46080);        // same point: A.y >= B.y
  EXPECT_EQ(core::pitch_toward(a, {0, 100, 512000}), 0);     // dy rounds to 0 coarse units
  EXPECT_EQ(core::pitch_toward(a, {0, 512000, 512000}), -23040);  // 45 degrees up
  // Huge height over a short distance: the ratio saturates instead of wrapping (the bisection
  // never returns the table's last entry, 718 is its largest answer).
  EXPECT_EQ(core::pitch_toward(a, {0, 2000000000, 512}), -718 * 64);
}

TEST_F(Geometry, HeadingTowardFacesPlusZAtZero) {
  const core::Vec3i a = {1000, 0, 1000};
  EXPECT_EQ(core::heading_toward(a, {1000, 0, 600000}), 0);
  EXPECT_EQ(core::heading_toward(a, {1000, 0, -600000}), 92160);
  EXPECT_EQ(core::heading_toward(a, {600000, 0, 1000}), -46080);
  EXPECT_EQ(core::heading_toward(a, {-600000, 0, 1000}), 46080);
}

TEST_F(Geometry, DistancesRoundToNearest) {
  EXPECT_EQ(core::horizontal_distance(0, 0, 3 * 512, 4 * 512), 5);
  EXPECT_EQ(core::horizontal_distance(0, 0, 511, 511), 0);  // below one coarse unit
  EXPECT_EQ(core::length3(1, 1, 1), 2);                     // 1.732
  EXPECT_EQ(core::length2(1, 1), 1);                        // 1.414
}

TEST_F(Geometry, TableSquareRoot) {
  EXPECT_EQ(core::sqrt_table()[0], 0);
  EXPECT_EQ(core::sqrt_table()[255], 255);
  EXPECT_EQ(core::sqrt_table()[2], 23);  // 16 * 1.414 = 22.6
  EXPECT_EQ(core::table_sqrt(0), 0u);
  EXPECT_EQ(core::table_sqrt(4), 2u);
  EXPECT_EQ(core::table_sqrt(100), 10u);
  EXPECT_EQ(core::table_sqrt(65536), 256u);
  EXPECT_EQ(core::table_sqrt(0xFFFFFFFFu), 255u << 8);
  // Eight significant bits over the whole range.
  for (uint64_t n = 64; n <= 0xFFFFFFFFull; n = n * 3 + 1) {
    const double want = std::sqrt(double(n));
    EXPECT_NEAR(double(core::table_sqrt(uint32_t(n))), want, want / 64 + 1) << n;
  }
}

TEST_F(Geometry, AngleDifferenceTakesTheShortWay) {
  EXPECT_EQ(core::angle_difference(10, 184310), 20);
  EXPECT_EQ(core::angle_difference(184310, 10), -20);
  EXPECT_EQ(core::angle_difference(92160, 0), 92160);  // exactly half a turn stays
  EXPECT_EQ(core::angle_difference(92161, 0), -92159);
  EXPECT_EQ(core::angle_difference(-1, 184320), -1);
}

}  // namespace
