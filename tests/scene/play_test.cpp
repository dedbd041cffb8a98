// `zuvel play` of a project with shapes, visuals, a flat shape, lights and two cameras, run
// headless to a screenshot that is compared with its golden picture.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/support/golden.h"
#include "tests/support/png_io.h"
#include "tests/shell/program.h"

namespace fs = std::filesystem;

namespace {

using testing_support::crlf;

// Filled by position in the braces, so member order matters and omitted trailing members keep
// their defaults. Position, rotation and scale each hold three fields already joined by bars.
struct Element {
  std::string name, aspect;
  int type;
  std::string settings;
  std::string position = "0|0|0", rotation = "0|0|0", scale = "1|1|1";
  std::string options = "1";
};

// An element line: fields 1..4, position, spreads, rotation and the rest zero up to field 32,
// options, type, settings, frames, sound settings, signature, field 41 and the scale.
std::string line(const Element& e) {
  // Position fills fields 5 to 7, the three zeros 8 to 10 and rotation 11 to 13, which is why the
  // loop below starts at 14 and adds 17 zeros.
  std::string s = e.name + "|" + e.aspect + "|./sounds/null_.wav|-|" + e.position + "|0|0|0|" + e.rotation;
  for (int f = 14; f <= 30; ++f) s += "|0";
  // Starts at field 31, so options land in 33, type in 36, settings in 37 and scale in 42 to 44.
  // The empty fields 35 and 41 must stay, or everything after them shifts.
  s += "|1|0|" + e.options + "|0||" + std::to_string(e.type) + "|" + e.settings + "|0/1|4096/2/50/0/0|0||" + e.scale;
  return s;
}

TEST(ScenePlay, ShapesVisualsFlatShapeLightsAndTwoCameras) {
  const fs::path dir = testing_support::scratch_folder("zuvel-scene-play-");
  // The run gets its own copy of the base folder beside the project, so the relative `--base base`
  // resolves and anything written there misses the shared one.
  fs::copy(ZUVEL_TEST_BASE, dir / "base", fs::copy_options::recursive);
  const std::vector<Element> elements = {
      {"Left camera", "./cameras/default_.03d", 0, "0/0/319/479/0/20&40/8", "0|0.6|-3.2", "8|0|0"},
      {"Right camera", "./cameras/default_.03d", 0, "320/0/639/479/0/20&40/8", "3.2|0.6|0", "8|90|0"},
      {"Ambient", "", 10, "0/70-70-80/0"},
      {"Sun", "", 10, "3/255-245-230/0", "0|0|0", "45|30|0"},
      {"Crate", "./3dshapes/default_.a3d", 1, "", "0|0|0", "0|20|0"},
      {"Ball", "./visuals/default_.v3d", 11, "", "-1.3|0.2|0.6"},
      {"Stretched ball", "./visuals/default_.v3d", 11, "", "1.2|0.2|-0.8", "0|0|30", "1.6|0.7|0.7"},
      {"Picture", "./images/default_.pcx", 2, "", "0|1.3|1.5", "0|0|0", "1.2|1.2|1", "5"},
  };
  std::ostringstream p;
  // The count line comes from the list itself, so adding an element keeps the header in step.
  p << ";scene test\n" << elements.size() << "\n";
  for (const Element& e : elements) p << line(e) << "\n";
  p << "|1|\n";
  // Sections are numbered from 0 in list order, and an element without a brain still gets its
  // header. Crate is the fifth entry, so its call goes under @4.
  for (size_t i = 0; i < elements.size(); ++i) {
    p << "@" << i << "\n";
    if (elements[i].name == "Crate") p << "rotation_y_add(element, 2048)\n";
  }
  // The unnamed stream closes at the end of the statement, so the project is complete on disk
  // before the program starts.
  std::ofstream(dir / "scene.prj", std::ios::binary) << crlf(p.str());
  // The collision file with the view settings: fog 20..60 m, background, clipping 300 m, hood
  // rows 0..479, hood type 0, quality kept, closeness 100.
  std::string col(65536, '\0');
  // Nine 32-bit values take 36 bytes, so they fill offsets 65024 to 65059 of the 65536-byte file.
  // The rest stays zero.
  const int32_t view[9] = {20, 60, 0x304860, 300, 0, 479, 0, 0, 100};
  std::memcpy(col.data() + 65024, view, sizeof view);
  std::ofstream(dir / "scene.col", std::ios::binary) << col;

  // Crate's brain turns it while the project plays, so the tick count is part of the expected
  // picture. Changing it calls for a new golden file.
  const testing_support::Result r = testing_support::run_in(
      dir, "play scene.prj --base base --headless --fast --ticks 15 --screenshot shot.png");
  ASSERT_EQ(r.status, 0) << r.output;
  scene_test::Picture got, want;
  // Read before the update branch, so a missing or unreadable screenshot ends the test instead of
  // replacing the golden picture.
  ASSERT_TRUE(scene_test::read_png((dir / "shot.png").string(), got)) << r.output;
  const std::string golden = std::string(ZUVEL_SOURCE_DIR) + "tests/scene/golden/scene_play.png";
  const char* update = std::getenv("ZUVEL_UPDATE_GOLDEN");
  if (update && *update == '1') {
    fs::copy_file(dir / "shot.png", golden, fs::copy_options::overwrite_existing);
  } else {
    ASSERT_TRUE(scene_test::read_png(golden, want)) << "missing golden picture " << golden;
    EXPECT_EQ(test_support::picture_difference(got.rgb, want.rgb), "") << "see " << (dir / "shot.png");
  }
}

}  // namespace

namespace {

TEST(SceneInspect, ModelFilesAreDescribed) {
  const std::string base = ZUVEL_TEST_BASE;
  const std::string bad = testing_support::scratch_folder("zuvel-scene-inspect-").string() + "/bad.3ds";
  std::ofstream(bad, std::ios::binary) << "MM not a model";
  struct Case {
    std::string file, output;
  } cases[] = {
      {base + "3dsfiles/default_.3ds", "3ds triangles=12\nbox min=-0.500,-0.500,-0.500 max=0.500,0.500,0.500\n"},
      {bad, "3ds fallback\n"},
      {base + "data/hood0a.x", "x vertices=85 faces=128\n"},
      {base + "3dshapes/default_.a3d", "a3d faces=6 frames=1 vertices=8\nbox min=-0.500,-0.500,-0.500 max=0.500,0.500,0.500\n"},
      {base + "visuals/default_.v3d", "v3d faces=288 frames=1\nbox min=-0.500,-0.500,-0.500 max=0.500,0.500,0.500\n"},
  };
  for (const Case& c : cases) {
    // Single quotes keep paths with spaces whole in the shell. Even the malformed model must exit
    // with 0, since its fallback is reported as ordinary output.
    const testing_support::Result r = testing_support::run_shell("'" ZUVEL_PROGRAM "' inspect '" + c.file + "' --base '" + base + "'");
    EXPECT_EQ(r.status, 0) << c.file;
    EXPECT_EQ(r.output, c.output) << c.file;
  }
  fs::remove_all(fs::path(bad).parent_path());
}

}  // namespace
