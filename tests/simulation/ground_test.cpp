// Ground heights and slopes from boundary maps and ground grids, the map builder's cache and
// the loader's checks, through the real aspect and state passes.
#include <fstream>
#include <iterator>

#include "formats/file3ds.h"
#include "simulation/ground.h"
#include "tests/simulation/ground_fixture.h"

namespace sim_test {
namespace {

using sim::MapTriangle;

std::vector<MapTriangle> concat(std::vector<MapTriangle> a, const std::vector<MapTriangle>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

class Ground : public World {
 protected:
  // A boundary element with these triangles and a camera standing on it.
  void boundary(const std::vector<MapTriangle>& triangles) {
    add_boundary(write_map("ground.m3d", triangles));
    add_camera();
    prepare();
    ASSERT_EQ(sim::current_boundary(), 0);
  }
  static constexpr int kWalker = 1;
};

TEST_F(Ground, MapEdgesUseRowZeroAndLeaveTheFarEdgeOutside) {
  boundary(square(1000, 7));  // D = 2000
  const sim::MapView map = sim::element_map(st(0));
  ASSERT_TRUE(map.valid());
  EXPECT_EQ(map.width(), 2000);
  int row = -1, col = -1;
  ASSERT_TRUE(map.cell_of(-1000, -1000, row, col));
  EXPECT_EQ(row, 0);
  EXPECT_EQ(col, 0);
  EXPECT_FALSE(map.cell_of(1000, 0, row, col));
  EXPECT_FALSE(map.cell_of(0, 1000, row, col));
  EXPECT_EQ(sim::boundary_height(-1000 * 512, 0, 0, 0), 7 * 512);
  EXPECT_EQ(sim::boundary_height(0, -1000 * 512, 0, 0), 7 * 512);
  EXPECT_EQ(sim::boundary_height(1000 * 512, 0, 0, 0), 0);
  EXPECT_EQ(sim::boundary_height(0, 1000 * 512, 0, 0), 0);
  EXPECT_EQ(sim::boundary_height(999 * 512, 999 * 512, 0, 0), 7 * 512);
}

TEST_F(Ground, StackedFloorsPreferTheLowestSurfaceInTheClimbingWindow) {
  boundary(concat(square(2000, 0), square(2000, 1000)));
  const int32_t below_upper = (1000 - 100) * 512;
  EXPECT_EQ(sim::boundary_height(0, 0, below_upper, 200), 1000 * 512);  // within the step
  EXPECT_EQ(sim::boundary_height(0, 0, below_upper, 50), 0);            // too far below
  EXPECT_EQ(sim::boundary_height(0, 0, 1500 * 512, 0), 1000 * 512);     // highest below
  EXPECT_EQ(sim::boundary_height(0, 0, -100 * 512, 50), 0);             // nothing in reach
  // The brain function places the element on the floor its radius lets it climb to.
  set(kWalker, w::position_y, below_upper);
  set(kWalker, w::velocity_y, 99);
  set(kWalker, w::radius, 200);
  sim::over_ground(e(kWalker), 512);
  EXPECT_EQ(word(kWalker, w::position_y), 1000 * 512 + 512);
  EXPECT_EQ(word(kWalker, w::velocity_y), 0);
  set(kWalker, w::radius, 50);
  set(kWalker, w::position_y, below_upper);
  EXPECT_EQ(sim::above_ground_level(e(kWalker)), below_upper);
}

TEST_F(Ground, TriangleHeightsAndTheOnePercentTolerance) {
  const MapTriangle flat{0, 12345, 0, 0, 12345, 1000, 1000, 12345, 0};
  const MapTriangle slope{0, 0, 0, 0, 0, 1000, 1000, 500, 0};  // y = x / 2
  boundary({flat, slope});
  EXPECT_EQ(sim::triangle_height(flat, 333, 111), 12345 * 512);
  EXPECT_EQ(sim::triangle_height(slope, 400, 100), 200 * 512);
  EXPECT_EQ(sim::triangle_height(MapTriangle{0, 0, 0, 0, 5, 0, 1000, 9, 0}, 10, 0), 0);  // vertical
  EXPECT_TRUE(sim::point_in_triangle(slope, 505, 500));   // s + t = 1.005
  EXPECT_FALSE(sim::point_in_triangle(slope, 520, 500));  // s + t = 1.02
  EXPECT_FALSE(sim::point_in_triangle(slope, 505, 500, 1.0));
  EXPECT_FALSE(sim::point_in_triangle(slope, -1, 10));
  // Both triangles contain (400, 100): the flat one lies above the window, the slope is chosen.
  EXPECT_EQ(sim::boundary_height(400 * 512, 100 * 512, 200 * 512 - 100, 10), 200 * 512);
}

TEST_F(Ground, SlopeOfABoundaryTriangle) {
  boundary({{0, 0, 0, 0, 0, 1000, 1000, 1000, 0}, {-5000, -9000, -5000, -5000, -9000, 5000, 5000, -9000, -5000}});
  set3(kWalker, w::position_x, 400 * 512, 400 * 512, 100 * 512);
  set(kWalker, w::radius, 10);
  EXPECT_EQ(sim::ground_slope(e(kWalker)), 32583);  // 90 degrees x sin 45 degrees
  set3(kWalker, w::velocity_x, 0, 0, 0);
  sim::slope_push(st(kWalker), 1000);
  EXPECT_EQ(word(kWalker, w::velocity_x), -707);  // downhill is -x
  EXPECT_EQ(word(kWalker, w::velocity_z), 0);
  // On the flat floor below there is no slope and no push.
  set3(kWalker, w::position_x, -3000 * 512, -9000 * 512, 0);
  EXPECT_EQ(sim::ground_slope(e(kWalker)), 0);
  sim::slope_push(st(kWalker), 1000);
  EXPECT_EQ(word(kWalker, w::velocity_x), -707);
}

TEST_F(Ground, OverGroundSlopeFollowsTheIncline) {
  boundary({{-5000, -5000, -5000, -5000, -5000, 5000, 5000, 5000, -5000},
            {5000, 5000, 5000, 5000, 5000, -5000, -5000, -5000, 5000}});  // y = x
  const int32_t box[6] = {1000, 500, 2000, -1000, -500, -2000};
  for (int a = 0; a < 6; ++a) set(kWalker, w::box_max_x + a, box[a]);
  set3(kWalker, w::position_x, 0, 0, 0);
  set(kWalker, w::radius, 3000);
  set(kWalker, w::spin_z, 77);
  sim::over_ground_slope(e(kWalker), 512, 0);
  // The probes sit at x = 898, -899 and -1 (the shifts round the box down): their mean height
  // is -384.
  EXPECT_EQ(word(kWalker, w::position_y), 512 - 384);
  EXPECT_EQ(word(kWalker, w::rotation_x), 0);    // level along z
  EXPECT_NEAR(word(kWalker, w::rotation_z), 23040, 64);  // rises 45 degrees along x
  EXPECT_EQ(word(kWalker, w::spin_z), 0);
}

TEST_F(Ground, ReboundProbesTreatATriangleAboveTheWindowAsOffTheMap) {
  boundary({{-100000, 1000, -100000, -100000, 1000, 100000, 100000, 1000, -100000}});  // a ceiling only
  set3(kWalker, w::position_x, -50000 * 512, 0, -50000 * 512);
  set3(kWalker, w::velocity_x, 0, 0, 3000);
  // A height query at the +z probe returns the single triangle...
  EXPECT_EQ(sim::boundary_height(-50000 * 512, -50000 * 512 + 3000, 0, 3000 >> 9), 1000 * 512);
  // ... but the probe found no triangle in its window: the element rebounds.
  EXPECT_EQ(sim::boundary_rebound(e(kWalker), 0), -1);
  EXPECT_EQ(word(kWalker, w::velocity_z), -3000);
  EXPECT_EQ(word(kWalker, w::velocity_x), 0);
}

TEST_F(Ground, ReboundOnlyAtTheMapEdge) {
  boundary(square(100000, 0));
  set3(kWalker, w::position_x, 0, 0, 0);
  set3(kWalker, w::velocity_x, 0, 0, 3000);
  EXPECT_EQ(sim::boundary_rebound(e(kWalker), 0), 0);
  EXPECT_EQ(word(kWalker, w::velocity_z), 3000);
  // Near the +z edge the +z probe leaves the map: motion toward it reverses...
  set(kWalker, w::position_z, (100000 - 2) * 512);
  EXPECT_EQ(sim::boundary_rebound(e(kWalker), 0), -1);
  EXPECT_EQ(word(kWalker, w::velocity_z), -3000);
  // ... and motion away from it stays.
  EXPECT_EQ(sim::boundary_rebound(e(kWalker), 0), -1);
  EXPECT_EQ(word(kWalker, w::velocity_z), -3000);
  // The margin widens the probe. (The window is empty without speed or margin: an element
  // standing exactly on the floor would find no triangle, so it stands just above it.)
  set3(kWalker, w::position_x, 0, 512, (100000 - 20) * 512);
  set(kWalker, w::velocity_z, 0);
  EXPECT_EQ(sim::boundary_rebound(e(kWalker), 0), 0);
  EXPECT_EQ(sim::boundary_rebound(e(kWalker), 20 * 512), -1);
}

TEST_F(Ground, GroundGridHeightsColoursAndSlope) {
  const std::string shape = write_ground("ground.a3d", 4, 1000, [](int32_t x) { return x / 4 + 100; },
                                         [](int row, int col) { return 10 + 4 * row + col; });
  const int ground = add(project::kShape3D, shape, {{project::field::position_y, "0.010"}});  // y = 10 coarse
  add_camera();
  prepare();
  ASSERT_EQ(sim::current_ground(), ground);
  EXPECT_EQ(sim::current_boundary(), -1);
  EXPECT_EQ(sim::grid_height(300 * 512, -200 * 512), (75 + 100 + 10) * 512);
  EXPECT_EQ(sim::grid_height(-1999 * 512, 1999 * 512), (-399 + 10) * 512);  // -399.75 truncated
  EXPECT_EQ(sim::grid_height(2000 * 512, 0), 0);  // |X| >= half: no cell
  EXPECT_EQ(sim::grid_colour(-1500 * 512, 1500 * 512), 10);  // row 0 at +z, column 0 at -x
  EXPECT_EQ(sim::grid_colour(1500 * 512, -1500 * 512), 25);
  EXPECT_EQ(sim::grid_colour(0, -2000 * 512), 0);

  const int walker = 1;
  set3(walker, w::position_x, 300 * 512, 0, -200 * 512);
  set3(walker, w::velocity_x, 0, 40, 0);
  EXPECT_EQ(sim::ground_color(e(walker)), 10 + 4 * 2 + 2);
  EXPECT_EQ(sim::ground_slope(e(walker)), 250);  // rise over one cell at vertex scale 256
  sim::over_ground_g(e(walker), 0, 512);
  EXPECT_EQ(word(walker, w::position_y), 185 * 512);
  EXPECT_EQ(word(walker, w::velocity_y), 0);
  EXPECT_EQ(word(walker, w::velocity_x), 0);
  EXPECT_EQ(word(walker, w::velocity_z), -250);
}

TEST_F(Ground, ColourBordersActAsWallsWithoutABoundary) {
  const std::string shape = write_ground("ground.a3d", 4, 1000, [](int32_t) { return 0; },
                                         [](int, int col) { return col < 2 ? 7 : 9; });
  add(project::kShape3D, shape);
  add_camera();
  prepare();
  const int walker = 1;
  set3(walker, w::position_x, -500 * 512, 0, 0);
  set3(walker, w::velocity_x, 0, 0, 0);
  EXPECT_EQ(sim::boundary_rebound(e(walker), 100 * 512), 0);  // all probes stay on colour 7
  set(walker, w::position_x, -50 * 512);
  set(walker, w::velocity_x, 1000);
  EXPECT_EQ(sim::boundary_rebound(e(walker), 100 * 512), -1);  // a +x probe reaches colour 9
  EXPECT_NEAR(word(walker, w::velocity_x), 0, 2);  // the 225-degree probe: turned to +z
  EXPECT_NEAR(word(walker, w::velocity_z), 1000, 2);
}

TEST_F(Ground, MapIsRebuiltWhenAByteOfTheSourceChanges) {
  // A model outside the base folder is never read: no map is built, beside it or in the base
  // folder, and the element takes the default map.
  const std::string elsewhere = testing_support::scratch_folder("zuvel-elsewhere-").string() + "/";
  write_file(elsewhere + "outside.3ds", formats::encode_3ds({{{{-1, 1, -1}, {-1, 1, 1}, {1, 1, -1}}}}));
  const auto before = std::distance(std::filesystem::recursive_directory_iterator(dir_),
                                    std::filesystem::recursive_directory_iterator());
  EXPECT_FALSE(sim::rebuild_map_if_changed(elsewhere + "outside.m3d", false));
  EXPECT_FALSE(std::filesystem::exists(elsewhere + "outside.m3d"));
  EXPECT_EQ(std::distance(std::filesystem::recursive_directory_iterator(dir_),
                          std::filesystem::recursive_directory_iterator()),
            before);
  const float m = 2.0f;
  formats::TriangleList model = {{{{-m, 1, -m}, {-m, 1, m}, {m, 1, -m}}}, {{{m, 1, m}, {m, 1, -m}, {-m, 1, m}}}};
  const std::vector<uint8_t> source = formats::encode_3ds(model);
  write_file(path("hill.3ds"), source);
  const std::string map = path("hill.m3d");
  EXPECT_EQ(sim::building_notice(map),
            "Initializing boundary element hill|This is a once-and-for-all operation, please wait...");
  EXPECT_TRUE(sim::rebuild_map_if_changed(map, false));
  EXPECT_EQ(sim::stored_checksum(map), sim::source_checksum(path("hill.3ds")));
  EXPECT_NE(sim::stored_checksum(map), 0u);
  EXPECT_FALSE(sim::rebuild_map_if_changed(map, false));  // unchanged source

  // The element loads the cached map; its width is twice the largest |x| or |z|.
  add_boundary(map);
  add_camera();
  prepare();
  EXPECT_EQ(sim::element_map(st(0)).width(), 4000);
  EXPECT_EQ(sim::boundary_height(0, 0, 0, 2000), 1000 * 512);

  std::vector<uint8_t> changed = source;
  changed[changed.size() / 2] ^= 1;
  write_file(path("hill.3ds"), changed);
  EXPECT_TRUE(sim::rebuild_map_if_changed(map, false));
  EXPECT_EQ(sim::stored_checksum(map), sim::source_checksum(path("hill.3ds")));

  // Big triangles over every cell would make a map the data pool cannot hold: not built.
  std::vector<MapTriangle> huge(100, MapTriangle{-9000, 0, -9000, -9000, 0, 9000, 9000, 0, -9000});
  EXPECT_TRUE(sim::encode_map(huge, 0).empty());
  EXPECT_FALSE(sim::encode_map(std::vector<MapTriangle>(40, huge[0]), 0).empty());

  // A source shorter than four bytes counts as missing: the map is kept.
  write_file(path("hill.3ds"), "abc", 3);
  EXPECT_EQ(sim::source_checksum(path("hill.3ds")), 0u);
  EXPECT_FALSE(sim::rebuild_map_if_changed(map, false));
}

TEST_F(Ground, MissingOrForeignMapFilesLoadTheDefaultMap) {
  add_boundary(path("missing.m3d"));
  const std::string foreign = path("foreign.m3d");
  write_file(foreign, "d3a.not a map at all", 20);
  add_boundary(foreign);
  add_camera();
  prepare();
  for (int i : {0, 1}) {
    const sim::MapView map = sim::element_map(st(i));
    ASSERT_TRUE(map.valid()) << i;
    EXPECT_EQ(map.width(), 1000000);
  }
  EXPECT_EQ(sim::current_boundary(), 1);
  EXPECT_EQ(sim::boundary_height(123 * 512, -456 * 512, 0, 0), 0);
  EXPECT_EQ(sim::boundary_rebound(e(2), 512), 0);
}

TEST_F(Ground, TruncatedAndCraftedMapsStayInsideTheirBlock) {
  add_boundary(write_map("ground.m3d", concat(square(2000, 5), square(1000, 9))));
  add_camera();
  prepare();
  std::ifstream in(path("ground.m3d"), std::ios::binary);
  std::vector<uint8_t> good((std::istreambuf_iterator<char>(in)), {});
  const int object = project::object_number(st(0)[w::current_aspect]);
  ASSERT_GE(object, 0);
  auto probe = [&](const std::vector<uint8_t>& bytes) {
    project::pool_reset();
    sim::load_map_bytes(bytes.data(), bytes.size(), object);
    int64_t sum = 0;
    for (int x = -2100; x <= 2100; x += 300)
      for (int z = -2100; z <= 2100; z += 700) sum += sim::boundary_height(x * 512, z * 512, 0, 20);
    return sum;
  };
  EXPECT_NE(probe(good), 0);
  for (size_t n = 0; n < good.size(); n += 37) probe(std::vector<uint8_t>(good.begin(), good.begin() + long(n)));
  // Cell entries and list counts pointing anywhere.
  const size_t cells = 64 + 4 * 36;
  for (int32_t bad : {-1, -36, 1 << 30, 0x7FFFFFFF, 3}) {
    std::vector<uint8_t> crafted = good;
    for (size_t at = cells; at + 4 <= crafted.size(); at += 4 * 97) std::memcpy(crafted.data() + at, &bad, 4);
    probe(crafted);
    std::vector<uint8_t> tags = good;
    std::memcpy(tags.data() + 8, &bad, 4);  // B - A beyond the file
    probe(tags);
  }
  std::vector<uint8_t> zero_width = good;
  std::memset(zero_width.data() + 12, 0, 4);
  EXPECT_EQ(probe(zero_width), 0);
}

}  // namespace
}  // namespace sim_test
