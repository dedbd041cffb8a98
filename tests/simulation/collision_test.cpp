// Pair table, detection, the box test, radii at initialisation, the collision and visibility
// functions, rebounds and volumes, through the real state pass.
#include <algorithm>
#include <set>

#include "brain/functions.h"
#include "simulation/collision.h"
#include "core/geometry.h"
#include "simulation/volume.h"
#include "tests/simulation/ground_fixture.h"

namespace sim_test {
namespace {

uint8_t& map_entry(int i, int j) { return project::collision_map()[i * 256 + j]; }

class Collisions : public World {
 protected:
  // n camera elements, all pairs on the given channel (0: none), prepared; all at the origin
  // with radius 50.
  void cameras(int n, int channel = 1) {
    for (int i = 0; i < n; ++i) add_camera();
    for (int i = 0; i < n; ++i)
      for (int j = i + 1; j < n; ++j) map_entry(i, j) = uint8_t(channel);
    prepare();
    for (int i = 0; i < n; ++i) {
      set3(i, w::position_x, 0, 0, 0);
      set(i, w::radius, 50);
      set(i, w::id, 1 << i);
    }
  }
};

TEST_F(Collisions, PerAxisTestIsStrictAndTheSphereTestFollows) {
  cameras(2);
  ASSERT_EQ(sim::pair_count(), 1);
  struct Case {
    int32_t dx, dy, dz;
    bool touch;
  } cases[] = {
      {100, 0, 0, false}, {99, 0, 0, true},    {0, -100, 0, false}, {0, 0, 100, false},
      {0, 0, -99, true},  {60, 60, 60, false},  // each axis passes, the distance 104 does not
      {40, 40, 40, true},
  };
  for (const Case& c : cases) {
    set3(1, w::position_x, c.dx * 512, c.dy * 512, c.dz * 512);
    sim::detect_collisions();
    EXPECT_EQ(word(0, w::collision_bits), c.touch ? 2 : 0) << c.dx << " " << c.dy << " " << c.dz;
    EXPECT_EQ(word(1, w::collision_bits), c.touch ? 1 : 0);
    EXPECT_EQ(sim::pair_table()[0].result, c.touch ? sim::channel_colour(1) : 0);
    EXPECT_EQ(sim::collision_check(e(0), e(1)), c.touch ? -1 : 0);
    EXPECT_EQ(sim::collision(e(0), 2), c.touch ? 2 : 0);
  }
}

TEST_F(Collisions, ChannelZeroIsAbsentAndCollisionColorZeroMeansSomePairMissed) {
  cameras(3, 0);
  map_entry(0, 2) = 3;
  map_entry(1, 2) = 5;
  prepare();
  for (int i = 0; i < 3; ++i) set(i, w::radius, 50);
  ASSERT_EQ(sim::pair_count(), 2);
  const sim::Pair* p = sim::pair_table();
  EXPECT_EQ(p[0].a, e(2));  // ordered by the lower index, then the higher
  EXPECT_EQ(p[0].b, e(0));
  EXPECT_EQ(p[1].b, e(1));
  EXPECT_EQ(p[2].a, sim::kPairSentinel);
  const int32_t c3 = sim::channel_colour(3), c5 = sim::channel_colour(5);
  set3(0, w::position_x, 0, 0, 0);
  set3(1, w::position_x, 10000 * 512, 0, 0);
  set3(2, w::position_x, 20 * 512, 0, 0);
  sim::detect_collisions();
  EXPECT_EQ(sim::collision_color(c3), -1);
  EXPECT_EQ(sim::collision_color(c5), 0);
  EXPECT_EQ(sim::collision_color(0), -1);  // the pair 1-2 did not collide
  set3(1, w::position_x, 40 * 512, 0, 0);
  sim::detect_collisions();
  EXPECT_EQ(sim::collision_color(c5), -1);
  EXPECT_EQ(sim::collision_color(0), 0);
  // Elements 0 and 1 touch too, but their pair has channel 0.
  EXPECT_EQ(word(0, w::collision_bits), word(2, w::id));
  // The twelve channel colours differ and none is 0; values above 11 count as channel 0.
  std::set<int32_t> colours;
  for (int k = 0; k <= 11; ++k) colours.insert(sim::channel_colour(k));
  EXPECT_EQ(colours.size(), 12u);
  EXPECT_EQ(colours.count(0), 0u);
  EXPECT_EQ(sim::channel_colour(200), sim::channel_colour(0));
}

TEST_F(Collisions, FlagsDecideDetectionButNotCollisionCheck) {
  cameras(2);
  set3(1, w::position_x, 10 * 512, 0, 0);
  sim::collisions_off(e(1));
  sim::detect_collisions();
  EXPECT_EQ(word(0, w::collision_bits), 0);
  EXPECT_EQ(sim::collision_check(e(0), e(1)), -1);
  sim::collisions_on(e(1));
  sim::off(e(0));
  sim::detect_collisions();
  EXPECT_EQ(word(1, w::collision_bits), 0);
  sim::on(e(0));
  sim::detect_collisions();
  EXPECT_EQ(word(1, w::collision_bits), 1);
  // Bits describe this tick only.
  set3(1, w::position_x, 1000 * 512, 0, 0);
  sim::detect_collisions();
  EXPECT_EQ(word(1, w::collision_bits), 0);
}

TEST_F(Collisions, CollisionListAndRange) {
  cameras(4, 0);
  for (int i = 0; i < 4; ++i) set(i, w::collision_bits, 1 << i);
  EXPECT_EQ(sim::collision_range(e(1), e(1), -1), 2);  // e1 alone
  EXPECT_EQ(sim::collision_range(e(0), e(2), -1), 7);
  EXPECT_EQ(sim::collision_range(e(0), e(3), 6), 6);
  EXPECT_EQ(sim::collision_list(e(0), 3, 1), 15);   // first to first + count * step inclusive
  EXPECT_EQ(sim::collision_list(e(0), 1, 2), 5);
  EXPECT_EQ(sim::collision_list(e(2), 100, 1), 12);  // clamped to the last element
  EXPECT_EQ(sim::collision_list(e(0), 3, 0), 0);
  // The table row passes three arguments: whatever EDX holds, every channel counts.
  const brain::Handler list = brain::function(brain::find_function("collision_list")).handler;
  EXPECT_EQ(list(brain::CallRegs{int32_t(e(0)), 3, 1, 0, 0, e(0)}), 15);
  EXPECT_EQ(list(brain::CallRegs{int32_t(e(0)), 3, 1, 4, 0, e(0)}), 15);
}

TEST_F(Collisions, OnListOnRangeAndStatus) {
  cameras(4, 0);
  sim::off(e(2));
  sim::off(e(3));
  EXPECT_EQ(sim::status(e(2)), 0);
  EXPECT_EQ(sim::status(e(0)), 1);
  EXPECT_EQ(sim::status(e(0) - 1024), 0);  // below the first element
  EXPECT_EQ(sim::on_range(e(2), e(2)), 0);  // nothing to turn on
  EXPECT_EQ(sim::status(e(2)), 0);
  set(2, w::current_aspect, 0);
  EXPECT_EQ(sim::on_range(e(0), e(3)), int32_t(e(2)));  // e0 up to but excluding e3
  EXPECT_EQ(sim::status(e(2)), 1);
  EXPECT_EQ(st(2)[w::current_aspect], st(2)[w::first_aspect]);
  EXPECT_EQ(sim::on_range(e(0), e(3)), 0);  // all on
  EXPECT_EQ(sim::on_list(e(0), 2, 0), int32_t(e(0)));  // step 0: first unchanged
  EXPECT_EQ(sim::on_list(e(0), -2, 1), int32_t(e(0)));
  EXPECT_EQ(sim::on_list(e(1), 50, 1), int32_t(e(3)));
}

TEST_F(Collisions, CollisionMapSetRefusesChannelsFromTwelveAndOtherAspects) {
  cameras(3, 0);
  add(project::kTrack, path("none.i3d"));
  map_entry(0, 1) = 2;
  prepare();
  ASSERT_EQ(sim::pair_count(), 1);
  sim::collision_map_set(e(1), e(2), 12);
  EXPECT_EQ(map_entry(1, 2), 0);
  EXPECT_EQ(sim::pair_count(), 1);
  sim::collision_map_set(e(2), e(1), 4);  // either order names the pair
  EXPECT_EQ(map_entry(1, 2), 4);
  EXPECT_EQ(sim::collision_map(e(1), e(2)), 4);
  EXPECT_EQ(sim::collision_map(e(2), e(1)), 4);
  EXPECT_EQ(sim::pair_count(), 2);
  EXPECT_EQ(sim::pair_table()[1].colour, sim::channel_colour(4));
  sim::collision_map_set(e(0), e(3), 1);  // a track has no collisions
  EXPECT_EQ(map_entry(0, 3), 0);
  sim::collision_map_set(e(0), e(1), 0);
  EXPECT_EQ(sim::pair_count(), 1);
}

TEST_F(Collisions, BoxesCrossedLikeAPlusSignDoNotCollide) {
  cameras(2);
  const int32_t bar[6] = {2000, 100, 200, -2000, -100, -200};
  for (int i : {0, 1}) {
    for (int a = 0; a < 6; ++a) set(i, w::box_max_x + a, bar[a]);
    set(i, w::radius_max, 2010);
    sim::box_collisions_on(e(i));
  }
  set(1, w::rotation_y, 46080);  // a quarter turn
  EXPECT_EQ(sim::collision_check(e(0), e(1)), 0);
  sim::detect_collisions();
  EXPECT_EQ(word(0, w::collision_bits), 0);
  // Moved to the end of the first bar, the second one holds its corners.
  set(1, w::position_x, 1900 * 512);
  EXPECT_EQ(sim::collision_check(e(0), e(1)), -1);
  // Without box collisions on both, the radii alone decide.
  sim::box_collisions_off(e(1));
  set(1, w::position_x, 0);
  EXPECT_EQ(sim::collision_check(e(0), e(1)), -1);
  // Boxes one above the other do not touch.
  sim::box_collisions_on(e(1));
  set3(1, w::position_x, 1900 * 512, 201 * 512, 0);
  EXPECT_EQ(sim::collision_check(e(0), e(1)), 0);
  set(1, w::position_y, 200 * 512);
  EXPECT_EQ(sim::collision_check(e(0), e(1)), -1);
}

TEST_F(Collisions, RadiiAndBaseBoxesAtInitialisation) {
  add_camera();
  add_camera();
  project::line_field_set(1, project::field::radius, "1.5");
  project::line_field_set(1, project::field::scale_x, "2");
  prepare();
  EXPECT_EQ(word(0, w::radius), 250);  // mean half extent of the camera box
  EXPECT_EQ(word(0, w::radius_max), int32_t(core::table_sqrt(250 * 250 * 2)));
  EXPECT_EQ(word(1, w::radius), 1500);
  EXPECT_EQ(word(1, w::box_max_x), 500);  // scaled by 2000 / 1000 after the radii
  EXPECT_EQ(word(1, w::box_min_x), -500);
  EXPECT_EQ(word(1, w::box_max_z), 250);
  EXPECT_EQ(sim::base_box(1)[0], 250);
  EXPECT_EQ(sim::base_box(1)[6], 1500);
  // A box whose corners lie too far for the square root: the maximum radius is the radius.
  set(0, w::box_max_x, 40000);
  set(0, w::radius, 7);
  sim::build_pair_table();
  EXPECT_EQ(word(0, w::radius_max), 7);
}

TEST_F(Collisions, AMapEnablingMorePairsThanTheTableKeepsTheFirst) {
  for (int i = 0; i < 100; ++i) add_camera();
  for (int i = 0; i < 100; ++i)
    for (int j = i + 1; j < 100; ++j) map_entry(i, j) = 1;
  testing::internal::CaptureStderr();
  prepare();
  sim::collision_map_set(e(0), e(1), 2);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(sim::pair_count(), sim::kMaxPairs);
  EXPECT_NE(err.find("4950 pairs"), std::string::npos) << err;
  EXPECT_EQ(err.find("4950 pairs"), err.rfind("4950 pairs"));  // said once
  const sim::Pair& last = sim::pair_table()[sim::kMaxPairs - 1];
  EXPECT_EQ(last.b, e(56));  // rows 0..55 hold 4004 pairs, the rest come from row 56
  EXPECT_EQ(last.a, e(97));
  EXPECT_EQ(sim::pair_table()[sim::kMaxPairs].a, sim::kPairSentinel);
  sim::detect_collisions();
  EXPECT_EQ(sim::collision_color(sim::channel_colour(1)), -1);
}

TEST_F(Collisions, ReboundExchangesVelocitiesAlongTheLine) {
  cameras(2, 0);
  set3(1, w::position_x, 1000 * 512, 0, 0);
  set3(0, w::velocity_x, 1000, 7, 300);
  set3(1, w::velocity_x, -500, 9, -200);
  sim::rebound(e(0), e(1));
  EXPECT_EQ(word(0, w::velocity_x), -500);
  EXPECT_EQ(word(1, w::velocity_x), 1000);
  EXPECT_EQ(word(0, w::velocity_z), 300);  // across the line: kept
  EXPECT_EQ(word(1, w::velocity_z), -200);
  EXPECT_EQ(word(0, w::velocity_y), 7);
}

TEST_F(Collisions, ReboundYrAndItsFactor) {
  cameras(2, 0);
  set3(1, w::position_x, 0, 0, 1000 * 512);
  set3(1, w::velocity_x, 25600, 0, 0);
  set(0, w::spin_y, 0x1FF);
  sim::rebound_yr(e(0), e(1));
  EXPECT_EQ(word(0, w::spin_y), 0x100 - 25600 / 250);
  sim::rebound_yr_factor_set(0);  // must not fault: no spin from the collision
  set(0, w::spin_y, 0x1FF);
  sim::rebound_yr(e(0), e(1));
  EXPECT_EQ(word(0, w::spin_y), 0x100);
  prepare();
  EXPECT_EQ(sim::rebound_yr_factor(), 250);
}

// A solid block: top faces up, bottom faces down; the walls are vertical and drop out.
std::vector<sim::MapTriangle> block(int32_t x0, int32_t x1, int32_t z0, int32_t z1, int32_t y0, int32_t y1) {
  return {{x0, y1, z0, x0, y1, z1, x1, y1, z0}, {x1, y1, z1, x1, y1, z0, x0, y1, z1},
          {x0, y0, z0, x1, y0, z0, x0, y0, z1}, {x1, y0, z1, x0, y0, z1, x1, y0, z0}};
}

TEST_F(Collisions, VolumeReboundWithoutAVolumeLeavesTheElementAlone) {
  cameras(1, 0);
  sim::set_current_volume(-1);
  set3(0, w::velocity_x, 123, 456, 789);
  std::vector<uint32_t> before(st(0), st(0) + 256);
  EXPECT_EQ(sim::volume_rebound(e(0), 0, 0, 0), 0);
  EXPECT_EQ(sim::volume_slide(e(0), 0, 0, 0, 0), 0);
  EXPECT_EQ(sim::inside_volume(e(0)), 0);
  EXPECT_TRUE(std::equal(before.begin(), before.end(), st(0)));
}

TEST_F(Collisions, VolumesAreSolidWalls) {
  add_boundary(write_map("wall.m3d", block(1000, 3000, -1000, 1000, -1000, 1000)));
  add_camera();
  prepare();
  sim::volume_set(e(0));
  ASSERT_EQ(sim::current_volume(), 0);
  EXPECT_TRUE(sim::inside_volume_at(2000 * 512, 0, 0, 0, 0));
  EXPECT_FALSE(sim::inside_volume_at(2000 * 512, 1500 * 512, 0, 0, 0));   // above it
  EXPECT_FALSE(sim::inside_volume_at(2000 * 512, -1500 * 512, 0, 0, 0));  // below it
  EXPECT_FALSE(sim::inside_volume_at(500 * 512, 0, 0, 0, 0));             // beside it
  // Below the block, its bottom within the up tolerance counts as inside.
  EXPECT_TRUE(sim::inside_volume_at(2000 * 512, -1200 * 512, 0, 300 * 512, 0));
  EXPECT_FALSE(sim::inside_volume_at(2000 * 512, -1200 * 512, 0, 100 * 512, 0));
  set3(1, w::position_x, 500 * 512, 0, 0);
  set3(1, w::velocity_x, 2000, 50, 0);
  EXPECT_EQ(sim::inside_volume(e(1)), 0);
  EXPECT_EQ(sim::volume_rebound(e(1), 1000 * 512, 0, 0), -1);  // probes at +x hit the wall
  EXPECT_EQ(word(1, w::velocity_x), -1536);  // the same coarse speed, away from the wall
  EXPECT_NEAR(word(1, w::velocity_z), 0, 1);
  EXPECT_EQ(word(1, w::velocity_y), -50);
  // Far from the wall nothing happens.
  set(1, w::position_x, -5000 * 512);
  EXPECT_EQ(sim::volume_rebound(e(1), 1000 * 512, 0, 0), 0);
  EXPECT_EQ(sim::volume_slide(e(1), 1000 * 512, 0, 0, 1), 0);
  // Sliding moves the element away from the wall.
  set3(1, w::position_x, 500 * 512, 0, 0);
  set3(1, w::velocity_x, 2000, 0, 0);
  EXPECT_EQ(sim::volume_slide(e(1), 1000 * 512, 0, 0, 1), -1);
  EXPECT_LT(word(1, w::position_x), 500 * 512);
  // The volume names an element, not a map: a later run keeps it.
  prepare();
  EXPECT_EQ(sim::current_volume(), 0);
  EXPECT_TRUE(sim::inside_volume_at(2000 * 512, 0, 0, 0, 0));
}

}  // namespace
}  // namespace sim_test
