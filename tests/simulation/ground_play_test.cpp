// Played projects (`zuvel play --headless`): a car that follows a ground grid, rebounds off its
// colour walls and drives laps through checkpoints; and a car on a boundary map built from a
// 3DS model at load, rebounding off the map's edge, colliding with a post and recording its
// track while another element replays a track file. The dumped states and globals are checked
// against the motion worked out by hand.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "project/aspect3d.h"
#include "formats/file3ds.h"
#include "simulation/boundary_map.h"
#include "core/geometry.h"
#include "simulation/track.h"
#include "tests/shell/program.h"

namespace fs = std::filesystem;

namespace {

using testing_support::crlf;

// An element line: every field from its default, then the given ones.
std::string line(const std::string& name, const std::string& aspect, int type,
                 const std::map<int, std::string>& fields = {}) {
  std::vector<std::string> f(51, "0");
  f[1] = name;
  f[2] = aspect;
  f[3] = "./sounds/null_.wav";
  f[4] = "-";
  f[31] = "1";  // element id: the channel mask the other element of a pair receives
  f[33] = "1";
  f[35] = "";
  f[36] = std::to_string(type);
  f[37] = type == 0 ? "0/0/639/479/1/0&0/60" : "";
  f[38] = type == 0 ? "1" : "0/1";
  f[39] = "4096/2/50/0/0";
  f[41] = "";
  f[42] = f[43] = f[44] = "1";
  for (const auto& [n, text] : fields) f[size_t(n)] = text;
  std::string out = f[1];
  for (int n = 2; n <= 50; ++n) out += "|" + f[size_t(n)];
  return out;
}
std::string camera(const std::string& name, const std::map<int, std::string>& fields) {
  return line(name, "./cameras/default_.03d", 0, fields);
}

class PlayedGround : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = testing_support::scratch_folder("zuvel-ground-play-");
    fs::copy(ZUVEL_TEST_BASE, dir_ / "base", fs::copy_options::recursive);
  }
  void TearDown() override { fs::remove_all(dir_); }

  template <class Bytes>
  void write(const std::string& name, const Bytes& bytes) {
    fs::create_directories((dir_ / name).parent_path());
    std::ofstream(dir_ / name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                       std::streamsize(bytes.size()));
  }
  // The project file: element lines and the brain of each (in element order).
  void project(const std::vector<std::string>& lines, const std::vector<std::string>& brains) {
    std::ostringstream p;
    p << ";ground project\n" << lines.size() << "\n";
    for (const std::string& l : lines) p << l << "\n";
    p << "|1|\n";
    for (size_t i = 0; i < brains.size(); ++i) p << "@" << i << "\n" << brains[i];
    const std::string text = crlf(p.str());
    write("test.prj", text);
  }
  testing_support::Result play(int ticks) {
    return testing_support::run_in(dir_, "play test.prj --base base --headless --fast --ticks " +
                                             std::to_string(ticks) + " --dump-states dump.bin");
  }
  std::string read(const std::string& name) {
    std::ifstream in(dir_ / name, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
  }
  int32_t state_word(int e, int w) const {
    int32_t v;
    std::memcpy(&v, dump_.data() + 8 + e * 1024 + w * 4, 4);
    return v;
  }
  int32_t global(int g) const {
    int32_t v;
    std::memcpy(&v, dump_.data() + 8 + 262144 + g * 4, 4);
    return v;
  }
  void load_dump() {
    dump_ = read("dump.bin");
    ASSERT_EQ(dump_.size(), 8u + 262144 + 8192);
  }

  fs::path dir_;
  std::string dump_;
};

namespace w = project::word;

// An 8 x 8 grid of 1 m cells rising 1 in 4 along x; the outer columns are another colour.
std::vector<uint8_t> ground_shape() {
  int32_t header[16] = {};
  header[project::shape_word::tile] = 1;
  header[project::shape_word::vertex_scale] = 256;
  header[project::shape_word::shape_flags] = int32_t(project::kGroundShape);
  std::vector<project::ShapeFace> faces;
  const int n = 8;
  const int32_t s = 1000, half = 4000;
  for (int row = 0; row < n; ++row)
    for (int col = 0; col < n; ++col) {
      project::ShapeFace f{};
      const int colour = col == 0 || col == n - 1 ? 9 : 7;
      f.flags = project::face_flag::plain | project::face_flag::quad | (colour << 16);
      const int32_t x0 = -half + col * s, z0 = -half + row * s;
      const int32_t v[3][3] = {{x0, x0 / 4, z0}, {x0, x0 / 4, z0 + s}, {x0 + s, (x0 + s) / 4, z0}};
      std::memcpy(f.v, v, sizeof v);
      faces.push_back(f);
    }
  return project::encode_shape(header, faces, {});
}

const char* kGridCar =
    "var started\n"
    "var bounces\n"
    "if started = 0\n"
    "started = 1\n"
    "checkpoint_add(-2mt, -4mt, -2mt, 4mt)\n"
    "checkpoint_add(0, -4mt, 0, 4mt)\n"
    "checkpoint_add(2mt, -4mt, 2mt, 4mt)\n"
    "race_on(element)\n"
    "velocity_x_set(element, 20480)\n"
    "endif\n"
    "if boundary_rebound(element, 102400)\n"
    "bounces = bounces + 1\n"
    "endif\n"
    "velocity_update(element)\n"
    "over_ground(element, 0)\n"
    "global_set(0, race_lap(element))\n"
    "global_set(1, race_next_checkpoint(element))\n"
    "global_set(2, bounces)\n"
    "global_set(3, ground_level(element))\n"
    "global_set(4, ground_color(element))\n"
    "global_set(5, race_position(element))\n";

TEST_F(PlayedGround, CarFollowsTheGroundGridReboundsOffItsWallsAndDrivesLaps) {
  write("base/3dshapes/ground.a3d", ground_shape());
  project({line("Ground", "./3dshapes/ground.a3d", 1),
           line("Car", "./3dshapes/default_.a3d", 1,
                {{5, "-2.5"}, {7, "0.5"}, {32, "0.3"}})},
          {"", kGridCar});
  const testing_support::Result r = play(300);
  ASSERT_EQ(r.status, 0) << r.output;
  load_dump();
  // 304 brain passes at 40 mm a pass: from x = -2.5 m to the +x wall (rebound at 2.78 m, its
  // 240 mm probe reaching the wall's colour at 3 m), back to the -x wall (rebound at -2.78 m)
  // and on to -1.46 m.
  EXPECT_EQ(global(2), 2);
  EXPECT_EQ(state_word(1, w::position_x), -1460 * 512);
  EXPECT_EQ(state_word(1, w::velocity_x), 20480);
  EXPECT_EQ(state_word(1, w::position_z), 500 * 512);
  // The height is the grid's: y = x / 4 truncated, in coarse units.
  EXPECT_EQ(state_word(1, w::position_y), -365 * 512);
  EXPECT_EQ(global(3), -365 * 512);
  EXPECT_EQ(global(4), 7);
  // Gates at -2, 0 and 2 m: one lap done on the way out, gate 0 again on the way back.
  EXPECT_EQ(global(0), 1);
  EXPECT_EQ(global(1), 1);
  EXPECT_EQ(global(5), 1);
}

// A 6 m square tilted 1 in 10 along x, as a 3DS model.
std::vector<uint8_t> arena_model() {
  const float m = 3.0f, t = 0.3f;
  formats::TriangleList tris = {{{{-m, -t, -m}, {-m, -t, m}, {m, t, -m}}}, {{{m, t, m}, {m, t, -m}, {-m, -t, m}}}};
  return formats::encode_3ds(tris, "arena");
}

const char* kMapCar =
    "var started\n"
    "var bounces\n"
    "var hits\n"
    "if started = 0\n"
    "started = 1\n"
    "velocity_z_set(element, 20480)\n"
    "endif\n"
    "if collision(element, -1)\n"
    "hits = hits + 1\n"
    "endif\n"
    "if boundary_rebound(element, 102400)\n"
    "bounces = bounces + 1\n"
    "endif\n"
    "velocity_update(element)\n"
    "over_ground(element, 0)\n"
    "track_record(element)\n"
    "global_set(10, bounces)\n"
    "global_set(11, hits)\n"
    "global_set(12, ground_level(element))\n";

const char* kFollower =
    "var wraps\n"
    "if track_play_loop(element, element#-1)\n"
    "wraps = wraps + 1\n"
    "endif\n"
    "velocity_update(element)\n"
    "spin_update(element)\n"
    "global_set(13, wraps)\n";

TEST_F(PlayedGround, CarOnABoundaryMapBuiltAtLoadReboundsCollidesAndRecordsItsTrack) {
  write("base/grndmaps/arena.3ds", arena_model());
  const std::vector<sim::TrackRecord> path = {{1024000, 0, 0, 0, 0, 0}, {512, 0, 256, 0, 64, 0}};
  write("base/tracks/path.i3d", std::string(reinterpret_cast<const char*>(path.data()), sizeof(sim::TrackRecord) * 2));
  std::vector<uint8_t> col(65536, 0);
  col[1 * 256 + 4] = 1;  // car and post
  write("test.col", col);
  project({line("Arena", "./grndmaps/arena.m3d", 12, {{34, "1"}}),
           camera("Car", {{5, "1"}, {7, "-1"}, {32, "0.3"}}),
           line("Path", "./tracks/path.i3d", 9),
           camera("Follower", {}),
           camera("Post", {{5, "1"}, {7, "1"}, {32, "0.3"}})},
          {"", kMapCar, "", kFollower, "over_ground(element, 0)\n"});
  const testing_support::Result r = play(150);
  ASSERT_EQ(r.status, 0) << r.output;
  load_dump();

  // The map was built from its source at load and carries the source's checksum.
  const std::string map = (dir_ / "base/grndmaps/arena.m3d").string();
  ASSERT_TRUE(fs::exists(map));
  EXPECT_EQ(sim::stored_checksum(map), sim::source_checksum((dir_ / "base/grndmaps/arena.3ds").string()));

  // 154 passes at 40 mm from z = -1 m: the +z probe leaves the map (z = 3 m) at pass 95.
  EXPECT_EQ(global(10), 1);
  EXPECT_EQ(state_word(1, w::position_z), 360 * 512);
  EXPECT_EQ(state_word(1, w::velocity_z), -20480);
  EXPECT_EQ(state_word(1, w::position_y), 100 * 512);  // y = x / 10 at x = 1 m
  EXPECT_EQ(global(12), 100 * 512);
  EXPECT_EQ(state_word(4, w::position_y), 100 * 512);

  // The brain sees the collisions detected before it ran, from the positions of the pass
  // before: the car within 0.6 m of the post along z.
  int expected_hits = 0;
  for (int p = 5; p <= 154; ++p) {
    const int q = p - 1;
    const int32_t z = q <= 94 ? -1000 + 40 * q : 2760 - 40 * (q - 94);
    const int32_t d = z - 1000 < 0 ? 1000 - z : z - 1000;
    if (d < 600 && int32_t(core::table_sqrt(uint32_t(d * d))) <= 600) ++expected_hits;
  }
  EXPECT_GT(expected_hits, 50);
  EXPECT_EQ(global(11), expected_hits);

  // The follower replayed the track file: the absolute first record, then the second one
  // every pass, wrapping each time.
  EXPECT_EQ(global(13), 152);
  EXPECT_EQ(state_word(3, w::position_x), 1024000 + 153 * 512);
  EXPECT_EQ(state_word(3, w::position_z), 153 * 256);
  EXPECT_EQ(state_word(3, w::rotation_y), 153 * 64);

  // The car's recording: 154 records, saved at the end of the run with the report.
  EXPECT_NE(r.output.find("A 5 seconds track was successfully recorded!"), std::string::npos) << r.output;
  const std::string track = read("base/data/currtrck.i3d");
  ASSERT_EQ(track.size(), 154u * 24);
  sim::TrackRecord first, second;
  std::memcpy(&first, track.data(), 24);
  std::memcpy(&second, track.data() + 24, 24);
  EXPECT_EQ(first.x, 512000);
  EXPECT_EQ(first.y, 100 * 512);
  EXPECT_EQ(first.z, -960 * 512);
  EXPECT_EQ(second.z, 40 * 512);
  EXPECT_EQ(second.x, 0);
}

}  // namespace
