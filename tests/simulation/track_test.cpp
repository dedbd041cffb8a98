// Track recording and playback, the TRACK loader, splines, checkpoints and races.
#include <fstream>
#include <iterator>

#include "simulation/race.h"
#include "scene/spline.h"
#include "simulation/track.h"
#include "tests/simulation/ground_fixture.h"

namespace sim_test {
namespace {

using sim::TrackRecord;

class Tracks : public World {
 protected:
  // A TRACK element (0) with these records and a camera (1) to move.
  void track(const std::vector<TrackRecord>& records) {
    const std::string file = path("path.i3d");
    write_file(file, records.data(), records.size() * sizeof(TrackRecord));
    add(project::kTrack, file);
    add_camera();
    prepare();
  }
  static constexpr int kTrack = 0, kMover = 1;
  static std::vector<int32_t> motion(int i) {
    std::vector<int32_t> v;
    for (int n = 0; n < 3; ++n) v.push_back(word(i, w::velocity_x + n));
    for (int n = 0; n < 3; ++n) v.push_back(word(i, w::spin_x + n));
    return v;
  }
  static std::vector<int32_t> values(const TrackRecord& r) { return {r.x, r.y, r.z, r.rx, r.ry, r.rz}; }
  static std::vector<int32_t> negated(const TrackRecord& r) { return {-r.x, -r.y, -r.z, -r.rx, -r.ry, -r.rz}; }
  int32_t play() { return sim::track_play(e(kMover), e(kTrack)); }
  int32_t loop() { return sim::track_play_loop(e(kMover), e(kTrack)); }
  int32_t back() { return sim::track_play_back(e(kMover), e(kTrack)); }
};

const TrackRecord kFirst{100, 200, 300, 1, 2, 3}, kSecond{5, 6, 7, 8, 9, 10}, kThird{-1, -2, -3, -4, -5, -6};

TEST_F(Tracks, RecordingKeepsDifferencesAndTheLastAbsoluteValues) {
  add_camera();
  prepare();
  EXPECT_EQ(sim::recorded_bytes(), 0u);
  for (int32_t x : {10, 15, 12}) {
    set(0, w::position_x, x);
    set(0, w::rotation_y, 2 * x);
    sim::track_record(e(0));
  }
  ASSERT_EQ(sim::recorded_bytes(), 72u);
  const TrackRecord* r = sim::recording();
  EXPECT_EQ(r[0].x, 10);
  EXPECT_EQ(r[1].x, 5);
  EXPECT_EQ(r[2].x, -3);
  EXPECT_EQ(r[3].x, 12);  // the scratch slot
  EXPECT_EQ(r[2].ry, -6);
  EXPECT_EQ(r[1].y, 0);
  EXPECT_TRUE(sim::save_recording(path("currtrck.i3d")));
  std::ifstream in(path("currtrck.i3d"), std::ios::binary);
  const std::string saved((std::istreambuf_iterator<char>(in)), {});
  ASSERT_EQ(saved.size(), 72u);
  EXPECT_EQ(std::memcmp(saved.data(), r, 72), 0);
  // A full buffer drops further records: room is kept for one record and the scratch slot.
  for (int n = 0; n < 30000; ++n) sim::track_record(e(0));
  EXPECT_EQ(sim::recorded_bytes(), 524256u);
  EXPECT_EQ(sim::track_report_text(),
            "A 728 seconds track was successfully recorded!|Use the 'Save Recorded Track As' tool to|"
            "save it as a new track-type element's aspect");
  sim::track_record_reset();
  EXPECT_EQ(sim::recorded_bytes(), 0u);
  EXPECT_FALSE(sim::save_recording(path("none.i3d")));
  prepare();  // object initialisation empties the recording too
  sim::track_record(e(0));
  EXPECT_EQ(sim::recorded_bytes(), 24u);
  prepare();
  EXPECT_EQ(sim::recorded_bytes(), 0u);
}

TEST_F(Tracks, PlayOnATwoRecordTrackEndsWithoutMoving) {
  track({kFirst, kSecond});
  EXPECT_EQ(play(), 0);
  EXPECT_EQ(motion(kMover), values(kFirst));
  EXPECT_EQ(play(), 0);
  EXPECT_EQ(motion(kMover), values(kSecond));
  set3(kMover, w::velocity_x, 0, 0, 0);
  EXPECT_EQ(play(), -1);
  EXPECT_EQ(word(kMover, w::velocity_x), 0);  // nothing played
  EXPECT_EQ(play(), -1);
  // The loop wraps to the second record, the first holding the absolute start.
  EXPECT_EQ(loop(), -1);
  EXPECT_EQ(motion(kMover), values(kSecond));
  EXPECT_EQ(loop(), -1);
  EXPECT_EQ(motion(kMover), values(kSecond));
}

TEST_F(Tracks, PlayBackWrapsFromTheFirstRecordToTheLast) {
  track({kFirst, kSecond, kThird});
  EXPECT_EQ(back(), -1);  // at the first record: wraps to the last
  EXPECT_EQ(motion(kMover), negated(kThird));
  EXPECT_EQ(back(), 0);
  EXPECT_EQ(motion(kMover), negated(kSecond));
  EXPECT_EQ(back(), -1);
  EXPECT_EQ(motion(kMover), negated(kThird));
  // After playing forward to the end, stepping back starts with the last record.
  sim::track_play_reset(e(kTrack), 0);
  while (play() == 0) {
  }
  EXPECT_EQ(back(), 0);
  EXPECT_EQ(motion(kMover), negated(kThird));
  EXPECT_EQ(back(), 0);
  EXPECT_EQ(motion(kMover), negated(kSecond));
}

TEST_F(Tracks, ResetAndPositionsABrainScribbledOn) {
  track({kFirst, kSecond, kThird});
  sim::track_play_reset(e(kTrack), 2);
  EXPECT_EQ(play(), 0);
  EXPECT_EQ(motion(kMover), values(kThird));
  for (int32_t n : {3, -1, 1000}) {
    sim::track_play_reset(e(kTrack), n);  // no such record: unchanged
    EXPECT_EQ(play(), -1);
  }
  sim::track_play_reset(e(kMover), 0);  // not a track: nothing
  EXPECT_EQ(sim::track_play(e(kTrack), e(kMover)), 0);
  // A position that is no record of the track counts as its start.
  set(kTrack, w::track_position, word(kTrack, w::track_position) + 5);
  EXPECT_EQ(play(), 0);
  EXPECT_EQ(motion(kMover), values(kFirst));
  set(kTrack, w::track_position, 0x10000);
  EXPECT_EQ(play(), 0);
  EXPECT_EQ(motion(kMover), values(kFirst));
}

TEST_F(Tracks, MissingShortAndCutFilesLoadWholeRecordsOnly) {
  add(project::kTrack, path("missing.i3d"));
  write_file(path("short.i3d"), "0123456789", 10);
  add(project::kTrack, path("short.i3d"));
  std::vector<TrackRecord> two = {kFirst, kSecond};
  std::vector<uint8_t> cut(reinterpret_cast<uint8_t*>(two.data()), reinterpret_cast<uint8_t*>(two.data()) + 40);
  write_file(path("cut.i3d"), cut);
  add(project::kTrack, path("cut.i3d"));
  const int mover = add_camera();
  prepare();
  for (int t : {0, 1, 2}) {
    EXPECT_EQ(sim::track_play(e(mover), e(t)), 0) << t;  // one whole record each
    EXPECT_EQ(sim::track_play(e(mover), e(t)), -1) << t;
  }
  EXPECT_EQ(motion(mover), values(kFirst));
  // A one-record loop has nothing to repeat: the element stands still, nothing outside is read.
  set3(mover, w::velocity_x, 9, 9, 9);
  EXPECT_EQ(sim::track_play_loop(e(mover), e(2)), -1);
  EXPECT_EQ(motion(mover), std::vector<int32_t>(6, 0));
  EXPECT_EQ(sim::track_play_loop(e(mover), e(2)), -1);
  EXPECT_EQ(sim::track_play_back(e(mover), e(2)), -1);
  EXPECT_EQ(motion(mover), negated(kFirst));
}

TEST_F(Tracks, SplinesThroughKeys) {
  add_camera();
  prepare();
  scene::spline_key_set(3, 0, 0, 0, 0);
  scene::spline_key_set(3, 10, 99, 99, 99);
  scene::spline_key_set(3, 10, 10240, 5120, -5120);  // replaces the key at time 10
  set3(0, w::position_x, 20480, 0, 0);
  scene::spline_key_add(3, 20, e(0));
  EXPECT_EQ(scene::spline_pos_x(3, 5, 1), 5120);  // linear
  EXPECT_EQ(scene::spline_pos_y(3, 5, 1), 2560);
  EXPECT_EQ(scene::spline_pos_z(3, 5, 1), -2560);
  EXPECT_EQ(scene::spline_pos_x(3, 25, 1), 5120);  // closed over the key range
  EXPECT_EQ(scene::spline_pos_x(3, 10, 0), 10240);  // the smooth path passes through its keys
  scene::spline(3, 10, e(0), 0);
  EXPECT_EQ(word(0, w::position_y), 5120);
  scene::spline_key_remove(3, 10);
  EXPECT_EQ(scene::spline_pos_y(3, 5, 1), 0);
  // Numbers outside 0..49 do nothing and hand back the first argument.
  EXPECT_EQ(scene::spline_pos_x(50, 5, 1), 50);
  EXPECT_EQ(scene::spline_pos_z(-1, 5, 1), -1);
  scene::spline(50, 5, e(0), 1);
  EXPECT_EQ(word(0, w::position_x), 10240);
}

class Races : public World {
 protected:
  void SetUp() override {
    World::SetUp();
    for (int i = 0; i < 4; ++i) add_camera();
    prepare();
    for (int i = 0; i < 4; ++i) {
      set3(i, w::position_x, -99999 * 512, 0, 0);
      set(i, w::radius, 20);
    }
  }
  static void at(int i, int32_t x, int32_t z) {
    set(i, w::position_x, x * 512);
    set(i, w::position_z, z * 512);
  }
  static int32_t pass(int i, int gate) { return sim::checkpoint(e(i), gate); }
};

TEST_F(Races, GatesAlongTheAxesAndDiagonals) {
  sim::checkpoint_add(0, 0, 1000 * 512, 0);             // along x
  sim::checkpoint_add(0, 1000 * 512, 0, 0);             // along z, ends reversed
  sim::checkpoint_add(0, 0, 1000 * 512, 1000 * 512);    // diagonal
  sim::checkpoint_add(7 * 512, 7 * 512, 7 * 512, 7 * 512);  // both ends equal
  at(0, 500, 10);
  EXPECT_EQ(pass(0, 0), -1);
  at(0, 500, 30);
  EXPECT_EQ(pass(0, 0), 0);  // beyond the radius
  at(0, 1100, 0);
  EXPECT_EQ(pass(0, 0), 0);  // past the end
  at(0, -15, 300);
  EXPECT_EQ(pass(0, 1), -1);
  at(0, 500, 500);
  EXPECT_EQ(pass(0, 2), -1);
  at(0, 500, 600);
  EXPECT_EQ(pass(0, 2), 0);  // 71 from the line
  at(0, 7, 7);
  EXPECT_EQ(pass(0, 3), 0);  // a gate with equal ends is never passed
  EXPECT_EQ(pass(0, 1000), 0);
  EXPECT_EQ(pass(0, -1), 0);
  // Height range of the last gate added.
  at(0, 500, 0);
  sim::checkpoint_height_set(100 * 512, -50 * 512);
  EXPECT_EQ(pass(0, 0), -1);  // gate 0 keeps no limit
  sim::checkpoint_reset();
  sim::checkpoint_add(0, 0, 1000 * 512, 0);
  sim::checkpoint_height_set(100 * 512, -50 * 512);
  set(0, w::position_y, 101 * 512);
  EXPECT_EQ(pass(0, 0), 0);
  set(0, w::position_y, -50 * 512);
  EXPECT_EQ(pass(0, 0), -1);
  // At most 1000 gates.
  for (int n = 0; n < 1200; ++n) sim::checkpoint_add(0, 0, 512, 0);
  EXPECT_EQ(sim::checkpoint_count(), 1000);
}

TEST_F(Races, LapsOverThreeGates) {
  for (int32_t x : {1000, 2000, 3000}) sim::checkpoint_add(x * 512, -100 * 512, x * 512, 100 * 512);
  EXPECT_EQ(sim::race_lap(e(0)), -1);  // not racing
  EXPECT_EQ(sim::race_next_checkpoint(e(0)), -1);
  sim::race_on(e(0));
  EXPECT_EQ(sim::race_lap(e(0)), -1);  // lap 0, next gate 0
  for (int32_t x : {1000, 2000, 3000}) {
    at(0, x, 0);
    sim::advance_racers();
    sim::advance_racers();  // still at the same gate: only the next one counts
  }
  EXPECT_EQ(sim::race_next_checkpoint(e(0)), 0);
  EXPECT_EQ(sim::race_lap(e(0)), 0);
  at(0, 1000, 0);
  sim::advance_racers();
  EXPECT_EQ(sim::race_next_checkpoint(e(0)), 1);
  EXPECT_EQ(sim::race_lap(e(0)), 1);
  sim::race_lap_set(e(0), 5);
  sim::race_next_checkpoint_set(e(0), 2);
  EXPECT_EQ(sim::race_lap(e(0)), 5);
  sim::race_on(e(0));  // already racing
  EXPECT_EQ(sim::racer_count(), 1);
}

TEST_F(Races, RacePlacesShareEqualCoarseDistances) {
  sim::checkpoint_add(-1000 * 512, 0, 1000 * 512, 0);  // midpoint (0, 0)
  sim::checkpoint_add(-1000 * 512, 9000 * 512, 1000 * 512, 9000 * 512);
  for (int i = 0; i < 4; ++i) sim::race_on(e(i));
  at(0, 0, -1100);
  at(1, 0, -1500);  // 1100 and 1500 coarse both come out as 2 units of 512
  at(2, 0, -5000);
  at(3, 0, -9000);
  EXPECT_EQ(sim::race_position(e(0)), 1);
  EXPECT_EQ(sim::race_position(e(1)), 1);
  EXPECT_EQ(sim::race_position(e(2)), 3);
  EXPECT_EQ(sim::race_position(e(3)), 4);
  sim::race_next_checkpoint_set(e(3), 1);  // past gate 0: leads
  EXPECT_EQ(sim::race_position(e(3)), 1);
  EXPECT_EQ(sim::race_position(e(0)), 2);
  sim::race_lap_set(e(2), 1);
  EXPECT_EQ(sim::race_position(e(2)), 1);
  sim::race_off(e(0));
  EXPECT_EQ(sim::race_position(e(0)), -1);
  EXPECT_EQ(sim::racer_count(), 3);
  EXPECT_EQ(sim::racer_at(0).element, e(3));  // the last racer took its place
  prepare();  // object initialisation empties the tables
  EXPECT_EQ(sim::racer_count(), 0);
  EXPECT_EQ(sim::checkpoint_count(), 0);
}

}  // namespace
}  // namespace sim_test
