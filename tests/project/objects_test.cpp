// The aspect and state passes on hand-made element lines.
#include "project/objects.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "core/arena.h"
#include "core/config.h"
#include "core/math.h"
#include "core/strings.h"
#include "project/element.h"
#include "tests/support/scratch.h"

namespace fs = std::filesystem;

namespace {

// Gives each test a scratch folder as the base and an empty element list. Tests add lines, then
// run load_aspects to assign objects and init_states to fill the state words from the line fields.
class Objects : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(core::strings_init());
    // The loader returns null on success and an error otherwise.
    ASSERT_EQ(core::load_math_tables(ZUVEL_TEST_BASE "data/"), nullptr);
    dir_ = testing_support::scratch_base("zuvel-objects-");
    core::config().base = dir_.string() + "/";  // the fixtures' files lie in the base folder
    fs::create_directories(dir_ / "a");
    project::elements() = project::ElementList{};
  }

  // Adds an element of this type with aspect path and the given fields (field number, text).
  int add(int type, const std::string& aspect,
          std::initializer_list<std::pair<int, const char*>> fields = {}) {
    // An empty list has last at -1, so the first element gets index 0. The slot is cleared before
    // its fields are set because SetUp resets the record but not the line texts.
    const int i = project::elements().last + 1;
    project::elements().last = i;
    core::assign(project::element_line(i), "");
    project::line_field_set(i, project::field::name, "e" + std::to_string(i));
    project::line_field_set(i, project::field::aspect, aspect);
    project::line_field_set(i, project::field::type, std::to_string(type));
    project::line_field_set(i, project::field::options, "1");
    project::line_field_set(i, project::field::frames, "0/0");
    // Applied after the defaults, so a test can override options or frames.
    for (auto [f, text] : fields) project::line_field_set(i, f, text);
    return i;
  }
  // The temporary stream closes at the end of the statement, so the file is on disk before the
  // next call looks for it.
  void touch(const std::string& rel) { std::ofstream(dir_ / rel) << "x"; }
  std::string path(const std::string& rel) { return (dir_ / rel).string(); }

  fs::path dir_;
};

TEST_F(Objects, FramesStopAtTheFirstMissingNumberAndFieldThirtyEightCountsThem) {
  // The first frame is the named file and the second ends in .002. With .003 absent the search
  // stops at two frames, and .004 is not counted.
  touch("a/car.a3d");
  touch("a/car.002");
  touch("a/car.004");
  const int cam = add(project::kCamera, path("a/cam.03d"), {{project::field::frames, "1/7"}});
  const int car = add(project::kShape3D, path("a/car.a3d"));
  const int light = add(project::kLight, "");
  project::load_aspects({});
  EXPECT_EQ(project::line_field(car, project::field::frames), "0/2");
  EXPECT_EQ(project::line_field(cam, project::field::frames), "1/7");  // cameras keep theirs
  EXPECT_EQ(project::line_field(light, project::field::frames), "0/1");
  // One object for the camera, two for the car and one for the light. The car therefore starts at
  // object 1, after the camera's object 0.
  EXPECT_EQ(project::object_count(), 4);
  // The car's frames are consecutive objects, tagged with the shape tag.
  const uint32_t* st = arena::state_of(car);
  EXPECT_EQ(project::object_number(st[project::word::first_aspect]), 1);
  EXPECT_EQ(project::object(2)[0], project::type_tag_of(project::kShape3D));
  EXPECT_EQ(project::frame_path("cars/jeep.a3d", 3), "cars/jeep.003");
}

TEST_F(Objects, StatePassConvertsSpreadsAndCopiesTheLastState) {
  add(project::kShape3D, path("a/x.a3d"),
      {{project::field::position_x, "10"}, {project::field::position_spread_x, "2"},
       {project::field::rotation_y, "90"}, {project::field::credits, "7"}});
  const int sprite = add(project::kSprite, path("a/s.pcx"),
                         {{project::field::position_x, "320"},
                          {project::field::type_settings, "1/2/3/4/16x8"}});
  project::InitOptions opt;
  opt.random_start = true;
  project::load_aspects(opt);
  // Position 10 is 5120000 and spread 2 is 1024000, which gives the two bounds. Repeating the pass
  // also shows that it starts from the line again; offsets added to the previous state could drift
  // outside them.
  for (int round = 0; round < 20; ++round) {
    project::init_states(opt);
    const int32_t x = int32_t(arena::state_of(0)[project::word::position_x]);
    EXPECT_GE(x, 4096000);
    EXPECT_LE(x, 6144000);
  }
  const uint32_t* s0 = arena::state_of(0);
  EXPECT_EQ(s0[project::word::rotation_y], 46080u);
  EXPECT_EQ(s0[project::word::credits], 7u);
  EXPECT_EQ(s0[project::word::scale_x], 1000u);
  EXPECT_EQ(s0[project::word::flags] & 0xC1u, 0xC1u);  // on, shown, collisions on
  const uint32_t* s1 = arena::state_of(sprite);
  // Sprites read plain integers, so 320 is not scaled. The third settings item is the right clip
  // edge, and 16x8 splits into width and height.
  EXPECT_EQ(s1[project::word::position_x], 320u);
  EXPECT_EQ(s1[project::word::clip_x2], 3u);
  EXPECT_EQ(s1[project::word::size_w], 16u);
  EXPECT_EQ(s1[project::word::size_h], 8u);
  EXPECT_EQ(s1[project::word::current_aspect], s1[project::word::first_aspect]);
  // States beyond the last element, up to 255, are whole 1024-byte copies of the last element's
  // state, including its aspect words.
  for (int i = sprite + 1; i < 256; ++i)
    ASSERT_EQ(std::memcmp(arena::state_of(i), s1, 1024), 0) << i;

  // Without the random start the spread is ignored and the exact position is used.
  opt.random_start = false;
  project::init_states(opt);
  EXPECT_EQ(arena::state_of(0)[project::word::position_x], 5120000u);
}

TEST_F(Objects, CameraSettingsNeedSevenItems) {
  // The settings hold four items, fewer than the seven needed, and the frames field given as 1
  // reads 0 after both passes.
  const int cam = add(project::kCamera, path("a/c.03d"),
                      {{project::field::frames, "1"}, {project::field::type_settings, "0/0/639/479"}});
  project::load_aspects({});
  project::init_states({});
  EXPECT_EQ(project::line_field(cam, project::field::frames), "0");
}

TEST_F(Objects, ObjectTableAndPoolNeverOverflow) {
  // Elements whose frames would need more than 4096 objects stop at the table's end.
  for (int k = 2; k <= 999; ++k) touch("a/big." + std::string(3 - std::to_string(k).size(), '0') + std::to_string(k));
  touch("a/big.a3d");
  // Each element has 999 frames, so four take 3996 objects and the fifth would pass 4096. The
  // sixth still gets a valid first aspect, the last index 4095.
  for (int i = 0; i < 6; ++i) add(project::kShape3D, path("a/big.a3d"));
  project::load_aspects({});
  EXPECT_EQ(project::object_count(), project::kObjects);
  EXPECT_EQ(project::object_number(arena::state_of(5)[project::word::first_aspect]), 4095);
  // Empties the pool so that the sizes below are measured from its start: after all but 8 of its
  // 3145728 bytes are taken, 16 more cannot fit.
  project::pool_reset();
  EXPECT_NE(project::pool_alloc(3145728 - 8), nullptr);
  EXPECT_EQ(project::pool_alloc(16), nullptr);
  // Adding this size to the used amount would wrap round to a small number, so the limit check has
  // to hold without relying on that sum.
  EXPECT_EQ(project::pool_alloc(size_t(-1)), nullptr);
}

TEST_F(Objects, ScrambledResourceUnpacksToTheOriginal) {
  // Only whole 16-byte blocks are changed; the tail XYZ is copied as it is, so the packed file
  // keeps its length of 19.
  const std::string original = "0123456789abcdefXYZ";  // 19 bytes: three left over
  std::ofstream(dir_ / "orig", std::ios::binary) << original;
  project::scramble_resource(path("orig"), path("packed"));
  project::unscramble_resource(path("packed"), path("unpacked"));
  std::ifstream packed(dir_ / "packed", std::ios::binary), unpacked(dir_ / "unpacked", std::ios::binary);
  const std::string p((std::istreambuf_iterator<char>(packed)), {});
  const std::string u((std::istreambuf_iterator<char>(unpacked)), {});
  EXPECT_NE(p.substr(0, 16), original.substr(0, 16));
  EXPECT_EQ(p.substr(16), "XYZ");
  EXPECT_EQ(u, original);
  // A missing source must not leave an empty output file behind.
  project::unscramble_resource(path("missing"), path("nothing"));
  EXPECT_FALSE(fs::exists(dir_ / "nothing"));
}

}  // namespace
