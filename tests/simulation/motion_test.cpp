// Motion and physics functions on element states: integration, damping, propulsion, measures,
// sight, steering, attraction, lift, rebounds, attachment and the utilities.
#include "simulation/motion.h"

#include "brain/executor.h"

#include "tests/simulation/motion_fixture.h"

namespace {

namespace w = project::word;

class Motion : public test::Elements {
 protected:
  void TearDown() override { brain::set_tick_counter(0); }
  static void at_tick(uint32_t t) { brain::set_tick_counter(int32_t(t)); }
};

TEST_F(Motion, IntegrationAddsAndNeverNormalises) {
  set3(0, w::position_x, 10, 20, 30);
  set3(0, w::velocity_x, 1, -2, 3);
  set3(0, w::rotation_x, 184000, 5, 0);
  set3(0, w::spin_x, 1000, -10, 7);
  sim::velocity_update(e(0));
  sim::spin_update(e(0));
  sim::gravity(e(0), 0, -100, 0);
  EXPECT_EQ(word(0, w::position_x), 11);
  EXPECT_EQ(word(0, w::position_y), 18);
  EXPECT_EQ(word(0, w::rotation_x), 185000);  // past one turn, not folded
  EXPECT_EQ(word(0, w::rotation_y), -5);
  EXPECT_EQ(word(0, w::velocity_y), -102);
  set(0, w::position_x, INT32_MAX);
  sim::velocity_update(e(0));  // wraps at 32 bits
  EXPECT_EQ(word(0, w::position_x), INT32_MIN);
}

TEST_F(Motion, FrictionScalesTowardZero) {
  struct Case {
    int32_t v, k, want;
  } cases[] = {{1000, 512, 1000}, {1000, 0, 0}, {-7, 256, -3}, {7, 256, 3}, {1000, 256, 500}};
  for (const Case& c : cases) {
    set3(0, w::velocity_x, c.v, c.v, c.v);
    sim::friction(e(0), c.k);
    EXPECT_EQ(word(0, w::velocity_x), c.want) << c.v << " " << c.k;
    EXPECT_EQ(word(0, w::velocity_z), c.want);
  }
  set3(0, w::velocity_x, 100, 100, 100);
  sim::friction_y(e(0), 0);
  EXPECT_EQ(word(0, w::velocity_x), 100);
  EXPECT_EQ(word(0, w::velocity_y), 0);
  set3(0, w::spin_x, 100, 100, 100);
  sim::friction_yr(e(0), 0);
  EXPECT_EQ(word(0, w::spin_x), 100);
  EXPECT_EQ(word(0, w::spin_y), 0);
}

TEST_F(Motion, DragWithZeroCoefficientFlipsSignsByTen) {
  set3(0, w::velocity_x, 0, 5, -10);
  sim::drag(e(0), 0);
  EXPECT_EQ(word(0, w::velocity_x), -10);
  EXPECT_EQ(word(0, w::velocity_y), -5);
  EXPECT_EQ(word(0, w::velocity_z), 0);
  sim::drag(e(0), 0);
  EXPECT_EQ(word(0, w::velocity_x), 0);
  EXPECT_EQ(word(0, w::velocity_y), 5);
  EXPECT_EQ(word(0, w::velocity_z), -10);
}

TEST_F(Motion, DragIsQuadraticAndHalvesEverythingOnOverflow) {
  set3(0, w::velocity_x, 40960, 0, -40960);  // s = 10 and -10
  sim::drag_xz(e(0), 8192);                  // 100 * 8192 / 8192 + 10
  EXPECT_EQ(word(0, w::velocity_x), 40850);
  EXPECT_EQ(word(0, w::velocity_y), 0);  // not named
  EXPECT_EQ(word(0, w::velocity_z), -40850);
  // vy's square does not fit in 32 bits: all three are halved, vx after its own drag.
  set3(0, w::velocity_x, 100000, 1 << 29, 4000);
  sim::drag(e(0), 0);
  EXPECT_EQ(word(0, w::velocity_x), (100000 - 10) / 2);
  EXPECT_EQ(word(0, w::velocity_y), 1 << 28);
  EXPECT_EQ(word(0, w::velocity_z), 2000);
  set3(0, w::velocity_x, -(1 << 30), 0, 0);
  sim::drag_y(e(0), 0);  // only vy is named
  EXPECT_EQ(word(0, w::velocity_x), -(1 << 30));
  EXPECT_EQ(word(0, w::velocity_y), -10);
}

TEST_F(Motion, ThrustFollowsTheHeading) {
  sim::thrust(e(0), 51200);  // heading 0: +z
  EXPECT_EQ(word(0, w::velocity_z), 51200);
  EXPECT_EQ(word(0, w::velocity_x), 0);
  set(1, w::rotation_y, 46080);  // 90 degrees: -x
  sim::speed_set(e(1), 51200);
  EXPECT_EQ(word(1, w::velocity_x), -51200);
  EXPECT_EQ(word(1, w::velocity_z), 0);
  // thrust_xz reads the byte table: column 1 of the heading's row and column 255 of row + 90.
  set(2, w::rotation_y, 30 * 512 + 100);
  set(2, w::velocity_y, 77);
  sim::thrust_xz(e(2), 1000);
  EXPECT_EQ(word(2, w::velocity_x), (core::sinus_sin(30) * 1000) >> 7);
  EXPECT_EQ(word(2, w::velocity_z), (core::sinus_cos(30) * 1000) >> 7);
  sim::speed_xz_set(e(2), 2000000000);  // 64-bit products
  EXPECT_EQ(word(2, w::velocity_x), int32_t((int64_t(core::sinus_sin(30)) * 2000000000) >> 7));
  EXPECT_EQ(word(2, w::velocity_y), 77);
}

TEST_F(Motion, SpeedXzLimitScalesTheHorizontalVelocity) {
  set3(0, w::velocity_x, 512000, 9, 512000);  // 1000 coarse each: |v| = 1414
  sim::speed_xz_limit(e(0), 2000000);         // |vx| + |vz| within the limit: nothing
  EXPECT_EQ(word(0, w::velocity_x), 512000);
  sim::speed_xz_limit(e(0), 100 * 512);
  EXPECT_EQ(word(0, w::velocity_x), int32_t(int64_t(100) * 512000 / 1414));
  EXPECT_EQ(word(0, w::velocity_z), int32_t(int64_t(100) * 512000 / 1414));
  EXPECT_EQ(word(0, w::velocity_y), 9);
  set3(1, w::velocity_x, 5000, 0, 0);
  sim::speed_xz_limit(e(1), 511);  // limit below one coarse unit: nothing
  EXPECT_EQ(word(1, w::velocity_x), 5000);
}

TEST_F(Motion, Measures) {
  set3(0, w::velocity_x, 3 * 512, 12 * 512, 4 * 512);
  EXPECT_EQ(sim::velocity(e(0)), 13);
  EXPECT_EQ(sim::velocity_xz(e(0)), 5);
  EXPECT_EQ(sim::speed(e(0)), 13 * 512);
  EXPECT_EQ(sim::speed_xz(e(0)), 5 * 512);
  set(0, w::rotation_y, 46080);
  set3(0, w::velocity_x, -1000, 0, 0);  // heading -x, moving -x: forward
  EXPECT_EQ(sim::speed_lz(e(0)), 1000);
  set3(1, w::position_x, 3 * 512000, 0, 4 * 512000);
  set(2, w::position_y, 512000);
  EXPECT_EQ(sim::distance(e(0), e(1)), 5000 * 512);
  EXPECT_EQ(sim::distance_xz(e(1), e(2)), 5000 * 512);
  EXPECT_EQ(sim::distance(e(1), e(1)), 0);
  EXPECT_EQ(sim::angle(1, 0), -46080);
  EXPECT_EQ(sim::angle(0, 1), 0);
  EXPECT_EQ(sim::angle(0, 0), 0);
  EXPECT_EQ(sim::angle(-3, 0), 46080);
}

TEST_F(Motion, DirectionXzInTheFourDirections) {
  set3(0, w::position_x, 5000, 0, 5000);
  struct Case {
    int32_t x, z, want;
  } cases[] = {{5000, 900000, 0}, {5000, -900000, 92160}, {900000, 5000, -46080},
               {-900000, 5000, 46080}};
  for (const Case& c : cases) {
    set3(1, w::position_x, c.x, 1234567, c.z);
    EXPECT_EQ(sim::direction_xz(e(0), e(1)), c.want) << c.x << "," << c.z;
  }
  EXPECT_EQ(sim::direction_xz(e(0), e(0)), 0);
}

TEST_F(Motion, InsideAreaIsInclusive) {
  set3(0, w::position_x, 10, 0, 20);
  EXPECT_EQ(sim::inside_area_xz(e(0), 10, 11, 19, 20), -1);
  EXPECT_EQ(sim::inside_area_xz(e(0), 11, 12, 19, 20), 0);
  EXPECT_EQ(sim::inside_area_xz(e(0), 0, 100, 21, 30), 0);
}

TEST_F(Motion, TrackFacesTheTargetAndItselfGivesZero) {
  set3(0, w::rotation_x, 777, 888, 999);
  sim::track(e(0), e(0));
  EXPECT_EQ(word(0, w::rotation_x), 0);
  EXPECT_EQ(word(0, w::rotation_y), 0);
  EXPECT_EQ(word(0, w::rotation_z), 999);
  set(0, w::rotation_y, 888);
  sim::track_yr(e(0), e(0));
  EXPECT_EQ(word(0, w::rotation_y), 0);
  set3(1, w::position_x, 512000, 0, 0);  // at +x, level
  sim::track(e(0), e(1));
  EXPECT_EQ(word(0, w::rotation_x), 0);
  EXPECT_EQ(word(0, w::rotation_y), -46080);
  set3(2, w::position_x, 0, 512000, 512000);  // ahead and above: negative pitch
  sim::track(e(0), e(2));
  EXPECT_LT(word(0, w::rotation_x), 0);
  EXPECT_EQ(word(0, w::rotation_y), 0);
}

TEST_F(Motion, TrackSmoothTurnsPartOfTheWay) {
  set3(1, w::position_x, 512000, 0, 0);  // heading -46080 = 138240
  set(0, w::rotation_y, -184320);        // normalised to 0 first
  sim::track_yr_smooth(e(0), e(1), 1);
  EXPECT_EQ(word(0, w::rotation_y), -23040);  // half of the short way (-46080)
  set3(0, w::rotation_x, 184320 + 100, 0, 0);
  sim::track_smooth(e(0), e(1), 2);
  EXPECT_EQ(word(0, w::rotation_x), 100 + (-100 >> 2));
  EXPECT_EQ(word(0, w::rotation_y), -46080 >> 2);
}

TEST_F(Motion, SteerAngleToClampsAndNeedsBothOn) {
  set3(1, w::position_x, 512000, 0, 0);  // -90 degrees
  EXPECT_EQ(sim::steer_angle_to(e(0), e(1), 100000), -46080);
  EXPECT_EQ(sim::steer_angle_to(e(0), e(1), 1000), -1000);
  set3(1, w::position_x, -512000, 0, 0);
  EXPECT_EQ(sim::steer_angle_to(e(0), e(1), 1000), 1000);
  s(1)[w::flags] = 0;
  EXPECT_EQ(sim::steer_angle_to(e(0), e(1), 1000), 0);
}

TEST_F(Motion, AttractSpinIsBangBangTheShortWay) {
  struct Case {
    int32_t rotation, target, want_spin;
  } cases[] = {
      {0, 1000, 5},        // target ahead: spin up
      {1000, 0, -5},       // behind: spin down
      {10, 184310, -5},    // across zero: the short way is down
      {184310, 10, 5},
      {500, 500, -5},      // on target: d = 0 counts as not negative
  };
  for (const Case& c : cases) {
    set(0, w::rotation_y, c.rotation);
    set(0, w::spin_y, 0);
    sim::attract_yr(e(0), c.target, 5);
    EXPECT_EQ(word(0, w::spin_y), c.want_spin) << c.rotation << " -> " << c.target;
  }
}

TEST_F(Motion, SteerWithoutGripRemovesSideSlip) {
  // Heading 0 (+z), sliding sideways in +x while rolling forward.
  set3(0, w::velocity_x, 51200, 0, 102400);
  const int32_t forward = sim::steer(e(0), 0, 0);
  EXPECT_NEAR(word(0, w::velocity_x), 0, 4);
  EXPECT_NEAR(word(0, w::velocity_z), 102400, 4);
  EXPECT_EQ(word(0, w::rotation_y), 0);
  EXPECT_EQ(forward, 200 * 512);
  // Full grip keeps the slide.
  set3(1, w::velocity_x, 51200, 0, 0);
  sim::steer(e(1), 0, 512);
  EXPECT_NEAR(word(1, w::velocity_x), 51200, 4);
  // Reversing: the returned speed is negative and a turned wheel turns the other way.
  set3(2, w::velocity_x, 0, 0, -102400);
  EXPECT_EQ(sim::steer(e(2), 0, 0), -200 * 512);
  set3(3, w::velocity_x, 0, 0, -102400);
  sim::steer(e(3), 3000, 0);
  set3(1, w::velocity_x, 0, 0, 102400);
  set(1, w::rotation_y, 0);
  sim::steer(e(1), 3000, 0);
  EXPECT_GT(word(1, w::rotation_y), 0);
  EXPECT_GT(word(3, w::rotation_y), 92160);  // h - turn, normalised
}

TEST_F(Motion, AttractPullsWithMaximumNormK) {
  set3(1, w::position_x, 1000, -500, 0);
  sim::attract(e(0), e(1), 100);
  EXPECT_EQ(word(0, w::velocity_x), 100);
  EXPECT_EQ(word(0, w::velocity_y), -50);
  EXPECT_EQ(word(0, w::velocity_z), 0);
  sim::attract_y(e(0), e(1), 7);
  EXPECT_EQ(word(0, w::velocity_y), -57);
  sim::attract_xz(e(0), e(1), 10);
  EXPECT_EQ(word(0, w::velocity_x), 110);
  EXPECT_EQ(word(0, w::velocity_y), -57);
  sim::attract(e(0), e(0), 100);  // no distance: nothing
  EXPECT_EQ(word(0, w::velocity_x), 110);
  sim::attract_point(e(2), 0, 0, -3000, 64);
  EXPECT_EQ(word(2, w::velocity_z), -64);
  const uint32_t* scratch = arena::element_state(arena::scratch_value());
  EXPECT_EQ(int32_t(scratch[w::position_z]), -3000);  // the target point lives in the scratch
}

TEST_F(Motion, FollowClosesTheGapAtK128) {
  set3(1, w::position_x, 512000, 0, 0);
  set(1, w::rotation_y, 46080);  // leader faces -x: offset dz = 1 m lies at -x
  set3(0, w::position_x, 99 * 512, 7 * 512, 3 * 512);
  sim::follow(e(0), e(1), 0, 512000, 128);
  EXPECT_EQ(word(0, w::position_x), 0);
  EXPECT_EQ(word(0, w::position_y), 0);
  EXPECT_EQ(word(0, w::position_z), 0);
}

TEST_F(Motion, LiftAtZeroSpeedDoesNothing) {
  set3(0, w::velocity_x, 0, 5000, 0);
  EXPECT_EQ(sim::lift(e(0), 512, 8192), 0);
  EXPECT_EQ(word(0, w::velocity_y), 5000);
  // Level flight with a slight climb of the flow: lift pushes against it.
  set3(1, w::velocity_x, 0, 20000, 512000);
  const int32_t l = sim::lift(e(1), 512, 20000);
  EXPECT_NE(l, 0);
  EXPECT_LT(word(1, w::velocity_y), 20000);
  // Beyond twice the stall angle there is no lift and nothing changes.
  set3(2, w::velocity_x, 0, 512000, 512000);  // 45 degrees
  EXPECT_EQ(sim::lift(e(2), 512, 1000), 0);
  EXPECT_EQ(word(2, w::velocity_y), 512000);
}

TEST_F(Motion, ReboundsAndAttachment) {
  set3(0, w::position_x, 1000, 2000, 3000);
  set3(0, w::velocity_x, 10, -20, 30);
  sim::rebound_x(e(0));
  sim::rebound_y(e(0));
  EXPECT_EQ(word(0, w::position_x), 960);
  EXPECT_EQ(word(0, w::velocity_x), -10);
  EXPECT_EQ(word(0, w::position_y), 2080);
  EXPECT_EQ(word(0, w::velocity_y), 20);
  // Child 1 m ahead of a parent that faces -x.
  set3(1, w::position_x, 512000, 0, 0);
  set(1, w::rotation_y, 46080);
  sim::child_pos(e(2), e(1), 0, 0, 512000);
  EXPECT_EQ(word(2, w::position_x), 0);
  EXPECT_EQ(word(2, w::position_z), 0);
  sim::child_rot(e(2), e(1), 1, 2, 3);
  EXPECT_EQ(word(2, w::rotation_y), 46080);
  EXPECT_EQ(word(2, w::child_rotation_z), 3);
  EXPECT_TRUE(s(2)[w::flags] & project::flag::child_offset_valid);
  sim::join(e(2), e(3));  // not a camera: the offset goes along
  EXPECT_EQ(word(3, w::rotation_y), 46080);
  EXPECT_EQ(word(3, w::child_rotation_y), 2);
  EXPECT_TRUE(s(3)[w::flags] & project::flag::child_offset_valid);
  s(3)[w::flags] = project::flag::on;
  set3(3, w::child_rotation_x, 0, 0, 0);
  give_aspect(2, 5, ".03d");  // a camera keeps its offset to itself
  sim::join(e(2), e(3));
  EXPECT_EQ(word(3, w::child_rotation_y), 0);
  EXPECT_FALSE(s(3)[w::flags] & project::flag::child_offset_valid);
  set3(0, w::spin_x, 5, 5, 5);
  sim::join_pos(e(0), e(3));
  EXPECT_EQ(word(3, w::position_x), 960);
  EXPECT_EQ(word(3, w::velocity_y), 20);
  EXPECT_EQ(word(3, w::spin_x), 0);  // join_pos leaves the spin
}

TEST_F(Motion, OrientStraightPointsAlongTheVelocity) {
  set3(0, w::velocity_x, 51200, 0, 0);  // moving +x
  sim::orient_straight(e(0), 10, 20);
  EXPECT_EQ(word(0, w::rotation_x), 10);
  EXPECT_EQ(word(0, w::rotation_y), -46080 + 20);
  // orient_forward with k turns by spin instead of setting the angles.
  set3(1, w::velocity_x, 51200, 0, 0);
  set3(1, w::rotation_x, 0, 1000, 0);
  sim::orient_forward(e(1), 0, 0, 50, 512);
  EXPECT_EQ(word(1, w::rotation_y), 1000);
  EXPECT_EQ(word(1, w::spin_y), -50);
}

TEST_F(Motion, SightSeesAlongTheLineWithinRangeAndRadius) {
  set(1, w::radius, 100);  // coarse units
  struct Case {
    int32_t x, z, range;
    int32_t want;
  } cases[] = {
      {0, 10 * 512000, 20 * 512000, 1},    // straight ahead, in range
      {0, -10 * 512000, 20 * 512000, -1},  // behind: beyond the far end
      {0, 30 * 512000, 20 * 512000, -1},   // beyond range
      {50 * 512, 10 * 512000, 20 * 512000, 1},     // off the line within the radius
      {5000 * 512, 10 * 512000, 20 * 512000, -1},  // off the line beyond it
  };
  for (const Case& c : cases) {
    set3(1, w::position_x, c.x, 0, c.z);
    EXPECT_EQ(sim::sight(e(0), e(1), c.range, 128), c.want) << c.x << "," << c.z;
  }
  set3(1, w::position_x, 0, 0, 10 * 512000);
  s(1)[w::flags] = 0;
  EXPECT_EQ(sim::sight(e(0), e(1), 20 * 512000, 128), -1);
  s(1)[w::flags] = project::flag::on;
  // The child offset turns the viewer's eyes when it is valid this tick.
  set(0, w::child_rotation_y, 92160);
  s(0)[w::flags] |= project::flag::child_offset_valid;
  EXPECT_EQ(sim::sight(e(0), e(1), 20 * 512000, 128), -1);
}

TEST_F(Motion, Utilities) {
  EXPECT_EQ(sim::interpolate(5, 3, 3, 0, 10), 0);
  EXPECT_EQ(sim::interpolate(5, 0, 10, 0, 100), 50);
  EXPECT_EQ(sim::interpolate(1, 0, 3, 0, -10), -3);  // truncating
  EXPECT_EQ(sim::interpolate(2000000000, 0, 2000000000, 0, 2000000000), 2000000000);
  EXPECT_EQ(sim::factor_512(1024, 512), 1024);
  EXPECT_EQ(sim::factor_512(-1, 1), 0);    // -1 is returned as 0
  EXPECT_EQ(sim::factor_512(-1024, 1), -2);
  at_tick(0);
  EXPECT_EQ(sim::oscillate(512, 1000, 0), 512);
  EXPECT_EQ(sim::oscillate(512, 1000, 92160), -512);
  at_tick(46);
  EXPECT_EQ(sim::oscillate(1000, 1000, 0), (1000 * sim::cos_512(46000)) >> 9);
}

TEST_F(Motion, EveryTicsUntilAThousand) {
  struct Case {
    uint32_t tick;
    int32_t want;
  } cases[] = {{0, -1}, {1, 0}, {2, 0}, {3, 0}, {4, -1}, {8, -1}, {996, -1}, {998, 0},
               {1000, 0}, {1004, 0}};
  for (const Case& c : cases) {
    at_tick(c.tick);
    EXPECT_EQ(sim::every_tics(4, 1000), c.want) << c.tick;
  }
  at_tick(0x80000000u);  // unsigned comparison: a large tick is above a negative until too
  EXPECT_EQ(sim::every_tics(1, -1), -1);
}

TEST_F(Motion, AngleFunctionsRoundHalfToEven) {
  EXPECT_EQ(sim::sqrt_512(4), 1024);
  EXPECT_EQ(sim::sqrt_512(-1), INT32_MIN);
  EXPECT_EQ(sim::sqrt_512(0), 0);
  EXPECT_EQ(sim::sin_512(46080), 512);
  EXPECT_EQ(sim::sin_512(-138240), 512);  // normalised first
  EXPECT_EQ(sim::cos_512(0), 512);
  EXPECT_EQ(sim::atan_512(512), 23040);
  EXPECT_EQ(sim::atan_512(-512), -23040);
  EXPECT_EQ(sim::tan_512(23040), 512);
  EXPECT_EQ(sim::tan_512(0), 0);
}

TEST_F(Motion, NonElementsAreIgnored) {
  const uint32_t bad[] = {0u, 4u, 0x7FFFFFFFu, inside_state(), past_last(), e(0) - 1024};
  set3(0, w::velocity_x, 1, 2, 3);
  for (uint32_t v : bad) {
    EXPECT_EQ(sim::velocity(v), 0);
    EXPECT_EQ(sim::distance(v, e(0)), 0);
    EXPECT_EQ(sim::distance(e(0), v), 0);
    EXPECT_EQ(sim::direction_xz(e(0), v), 0);
    EXPECT_EQ(sim::sight(e(0), v, 1000, 1), -1);
    EXPECT_EQ(sim::steer(v, 1, 1), 0);
    EXPECT_EQ(sim::lift(v, 1, 1), 0);
    sim::gravity(v, 1, 1, 1);
    sim::drag(v, 1);
    sim::join(e(0), v);
    sim::join(v, e(0));
    sim::attract(e(0), v, 5);
    sim::follow(e(0), v, 1, 1, 1);
    sim::child_pos(e(0), v, 1, 1, 1);
  }
  EXPECT_EQ(word(0, w::velocity_x), 1);
  EXPECT_EQ(word(0, w::position_x), 0);
}

}  // namespace
