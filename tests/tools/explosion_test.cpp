// The explosion generator on a copy of the default visual: its frames as 3DS files beside the
// part source, the visual rewritten frame by frame, and the refusals that leave the visual as
// it was (missing source, too many triangles, files in the way).
#include <filesystem>
#include <fstream>
#include <string>

#include "formats/file3ds.h"
#include "tests/shell/program.h"
#include "tests/tools/gui_fixture.h"
#include "tests/tools/gui_golden.h"
#include "tests/tools/tool_run.h"
#include "tools/browsers/browser.h"
#include "tools/settings/explosion.h"

namespace fs = std::filesystem;

namespace {

class Explosion : public gui_test::GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    // The pieces turn by the sine table and take their motion from the random table.
    if (!core::math_tables_loaded()) ASSERT_EQ(core::load_math_tables(ZUVEL_TEST_BASE "data/"), nullptr);
    dir_ = testing_support::scratch_folder("zuvel-explosion-");
    fs::create_directories(dir_ / "visuals");
    fs::copy_file(fs::path(ZUVEL_TEST_BASE) / "visuals/default_.3ds", dir_ / "visuals/boom.3ds");
    std::string line = tool_run::read_file(fs::path(ZUVEL_TEST_BASE) / "visuals/default_.v3d");
    line = line.substr(0, line.find('\r'));
    const size_t at = line.find("default_.3ds");
    ASSERT_NE(at, std::string::npos) << line;
    line.replace(at, 12, "boom.3ds");
    first_line_ = line;
    std::ofstream(dir_ / "visuals/boom.v3d", std::ios::binary) << line << "\r\n";
    saved_base_ = core::config().base;
    core::config().base = dir_.string() + "/";
    // The thumbnail browser writes data/crashed.txt while it draws: into a data folder of the
    // test's own, never the shared base folder other tests copy at the same time.
    fs::copy(fs::path(ZUVEL_TEST_BASE) / "data", dir_ / "data", fs::copy_options::recursive);
    core::config().data = dir_.string() + "/data/";
    script_.frames[0] = 1;
    script_.frames[1] = 3;
  }
  void TearDown() override {
    core::config().base = saved_base_;
    core::config().data = std::string(ZUVEL_TEST_BASE) + "data/";
    GuiTest::TearDown();
    fs::remove_all(dir_);
  }
  std::string visual() const { return (dir_ / "visuals/boom.v3d").string(); }
  static size_t triangles(const fs::path& p, bool* usable = nullptr) {
    const std::string bytes = tool_run::read_file(p);
    formats::TriangleList t;
    const formats::Read3ds r = formats::walk_3ds(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), t);
    if (usable) *usable = r.usable();
    return t.size();
  }
  fs::path dir_;
  std::string saved_base_, first_line_;
  tools::ExplosionScript script_;
};

TEST_F(Explosion, FramesWrittenAndTheVisualRewritten) {
  std::string message;
  ASSERT_EQ(tools::generate_explosion(visual(), script_, false, &message), tools::ExplosionResult::done) << message;
  EXPECT_EQ(message, "Exploding visual successfully generated!");
  const size_t pieces = triangles(dir_ / "visuals/boom.3ds");
  ASSERT_GT(pieces, 0u);
  for (const char* f : {"boom001.3ds", "boom002.3ds", "boom003.3ds"}) {
    bool usable = false;
    EXPECT_EQ(triangles(dir_ / "visuals" / f, &usable), 2 * pieces) << f;  // two-sided
    EXPECT_TRUE(usable) << f;
  }
  // The first frame holds the unmoved pieces; later ones have moved.
  EXPECT_NE(tool_run::read_file(dir_ / "visuals/boom001.3ds"), tool_run::read_file(dir_ / "visuals/boom002.3ds"));
  const std::string v = tool_run::read_file(visual());
  EXPECT_EQ(v.substr(0, v.find("\r\n")), first_line_);
  EXPECT_NE(v.find("\r\n2|"), std::string::npos) << v;
  EXPECT_NE(v.find("./visuals/boom002.3ds"), std::string::npos) << v;
  EXPECT_NE(v.find("\r\n3|"), std::string::npos) << v;
  EXPECT_NE(v.find("./visuals/boom003.3ds"), std::string::npos) << v;
  // Generated again: the frame files are in the way.
  EXPECT_EQ(tools::generate_explosion(visual(), script_, false, &message), tools::ExplosionResult::would_overwrite);
  EXPECT_EQ(tools::generate_explosion(visual(), script_, true, &message), tools::ExplosionResult::done);
}

TEST_F(Explosion, GoldenFramesFlyApart) {
  // Eight frames from the same random state, seen in the 3DS thumbnail browser: the part, then
  // its pieces spreading and turning frame by frame.
  script_.frames[1] = 8;
  script_.velocity[0] = 30, script_.velocity[1] = 120;
  script_.gravity[0] = script_.gravity[1] = 0;
  core::set_pump_counter(0);
  core::set_random_position(0);
  std::string message;
  ASSERT_EQ(tools::generate_explosion(visual(), script_, false, &message), tools::ExplosionResult::done) << message;
  ASSERT_TRUE(open(""));
  EXPECT_EQ(tools::thumbnail_browser((dir_ / "visuals/").string(), tools::browse::k3ds, "Exploded frames"), "");
  EXPECT_EQ(gui_test::compare_golden("explosion_frames", platform::front_buffer()), "");
}

TEST_F(Explosion, RefusalsLeaveTheVisualAsItWas) {
  const std::string before = tool_run::read_file(visual());
  std::string message;
  // Air density of 50,000 and more: the divisor stays at least 1.
  script_.air_density[0] = script_.air_density[1] = 60000;
  script_.velocity[0] = script_.velocity[1] = 2000000000;
  script_.frames[1] = 1000;
  EXPECT_EQ(tools::generate_explosion(visual(), script_, false, &message), tools::ExplosionResult::refused);
  script_.frames[1] = 3;
  EXPECT_EQ(tools::generate_explosion(visual(), script_, false, &message), tools::ExplosionResult::done) << message;
  fs::remove(dir_ / "visuals/boom001.3ds");
  std::ofstream(visual(), std::ios::binary) << before;

  // Too many triangles for the 16-bit counts.
  formats::TriangleList big(tools::kMaxExplosionTriangles + 1);
  for (size_t i = 0; i < big.size(); ++i) big[i].v[1].x = big[i].v[2].y = 1;
  const std::vector<uint8_t> bytes = formats::encode_3ds(big);
  std::ofstream(dir_ / "visuals/boom.3ds", std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), long(bytes.size()));
  EXPECT_EQ(tools::generate_explosion(visual(), script_, true, &message), tools::ExplosionResult::refused);
  EXPECT_NE(message.find("21845"), std::string::npos) << message;
  // A missing part source.
  fs::remove(dir_ / "visuals/boom.3ds");
  EXPECT_EQ(tools::generate_explosion(visual(), script_, true, &message), tools::ExplosionResult::refused);
  EXPECT_NE(message.find("missing"), std::string::npos) << message;
  EXPECT_EQ(tool_run::read_file(visual()), before);
}

TEST_F(Explosion, ScriptNamesInAnyCaseAndDefaultsForMissingLines) {
  const tools::ExplosionScript s =
      tools::parse_explosion_script("Velocity=100/200\r\nAIR DENSITY=1/2\nframes=5/9\r\njunk\r\n");
  EXPECT_EQ(s.velocity[0], 100);
  EXPECT_EQ(s.velocity[1], 200);
  EXPECT_EQ(s.air_density[1], 2);
  EXPECT_EQ(s.frames[0], 5);
  EXPECT_EQ(s.frames[1], 9);
  EXPECT_EQ(s.spin[0], 3000);
  EXPECT_EQ(s.x_angle[0], -90);
}

}  // namespace

namespace {

using gui_test::click_at;
using gui_test::key_at;

// Run mode 8 on a copy of the base folder: boom.v3d (the first visual in the browser) made from
// a copy of the default part, and brains/aaa.exp, a script of three frames.
class ExplosionRun : public tool_run::ToolRun {
 protected:
  void SetUp() override {
    ToolRun::SetUp();
    base_ = dir_ / "base";
    fs::copy_file(base_ / "visuals/default_.3ds", base_ / "visuals/boom.3ds");
    std::string line = tool_run::read_file(base_ / "visuals/default_.v3d");
    line = line.substr(0, line.find('\r'));
    for (size_t at; (at = line.find("default_.3ds")) != std::string::npos;) line.replace(at, 12, "boom.3ds");
    std::ofstream(base_ / "visuals/boom.v3d", std::ios::binary) << line << "\r\n";
    std::ofstream(base_ / "brains/aaa.exp", std::ios::binary) << "frames=1/3\r\n";
    default_script_ = tool_run::read_file(base_ / "data/current.exp");
  }
  fs::path base_;
  std::string default_script_;
};

// Script lines shared by the runs: the visual chosen, the script saved as `name` (F2, the
// default "myexp" erased first).
std::string choose_and_save_as(const std::string& name) {
  std::string s = click_at(20, 120, 140) + "80 screenshot explosion_script.png\n" + key_at(90, 60);
  for (int i = 0; i < 5; ++i) s += key_at(160 + 2 * i, 14);
  return s + "175 text " + name + "\n" + key_at(185, 28);
}

TEST_F(ExplosionRun, ScriptSavedAsAndLoadedInTheEditorThenTheVisualExploded) {
  // F2 "big.boom" saves brains/big.exp; F1, CONTINUE and aaa.exp (second in the list after the
  // demo folder) replace the script; Esc, CONTINUE: three frames.
  const std::string script = choose_and_save_as("big.boom") + key_at(250, 59) + key_at(310, 28) +
                             click_at(380, 140, 150) + key_at(450, 1) + key_at(520, 83) +
                             "600 screenshot explosion_done.png\n" + key_at(610, 28);
  const testing_support::Result r = run(8, script);
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(tool_run::read_file(base_ / "brains/big.exp").substr(0, default_script_.size()), default_script_);
  EXPECT_FALSE(fs::exists(base_ / "brains/big.boom.exp"));
  EXPECT_EQ(tool_run::read_file(base_ / "data/current.exp").substr(0, 12), "frames=1/3\r\n");
  for (const char* f : {"boom001.3ds", "boom002.3ds", "boom003.3ds"}) EXPECT_TRUE(fs::exists(base_ / "visuals" / f)) << f;
  EXPECT_FALSE(fs::exists(base_ / "visuals/boom004.3ds"));
  EXPECT_EQ(testing_support::split(tool_run::read_file(base_ / "visuals/boom.v3d"), "\r\n").size(), 4u);
  EXPECT_EQ(compare("explosion_script"), "");
  EXPECT_EQ(compare("explosion_done"), "");
}

TEST_F(ExplosionRun, OverwriteRefusedAndScriptsOutsideTheBrainsFolderNotLoaded) {
  // F2 "aaa": ABORT keeps brains/aaa.exp. F1, CONTINUE, the parent button and outside.exp in
  // the base folder (after its 17 folders): refused, OK. Esc, ABORT: nothing generated.
  std::ofstream(base_ / "outside.exp", std::ios::binary) << "frames=1/2\r\n";
  const std::string script = choose_and_save_as("aaa") + key_at(250, 83) + key_at(310, 59) + key_at(370, 28) +
                             click_at(430, 93, 141) + click_at(490, 140, 358) + key_at(560, 28) +
                             key_at(620, 1) + key_at(690, 28);
  const testing_support::Result r = run(8, script);
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(tool_run::read_file(base_ / "brains/aaa.exp"), "frames=1/3\r\n");
  EXPECT_EQ(tool_run::read_file(base_ / "data/current.exp").substr(0, default_script_.size()), default_script_);
  EXPECT_FALSE(fs::exists(base_ / "visuals/boom001.3ds"));
}

}  // namespace
