// The demo race and the gallery as the build delivers them: their element lines agree with
// their brains, every brain compiles, and played headless `zuvel demo` drives the scripted lap
// (the racer goes round the circuit, the lap counter advances, the picture is a real one), a
// one-lap race ends on the finish screen with Enter going on to the gallery, the joystick
// drives too, and the gallery animates its visual and ends on a key.
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "project/brainfile.h"
#include "core/files.h"
#include "core/strings.h"
#include "project/element.h"
#include "project/project_file.h"
#include "tests/support/golden.h"
#include "core/config.h"
#include "tests/support/scratch.h"

namespace {

namespace fs = std::filesystem;

struct Result {
  int status;
  std::string output;
};

Result run(const std::string& command) {
  Result r{0, ""};
  FILE* f = popen((command + " 2>&1").c_str(), "r");
  char buf[512];
  while (size_t n = fread(buf, 1, sizeof buf, f)) r.output.append(buf, n);
  const int st = pclose(f);
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return r;
}

std::string slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

std::vector<std::string> split(const std::string& s, char sep) {
  std::vector<std::string> out(1);
  for (char c : s) {
    if (c == sep) out.emplace_back();
    else out.back() += c;
  }
  return out;
}

// Element lines of a project file (the lines after the description and the count).
std::vector<std::vector<std::string>> element_lines(const fs::path& project) {
  std::vector<std::vector<std::string>> out;
  std::istringstream in(slurp(project));
  std::string line;
  int count = -1;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (count < 0) {
      if (line.empty() || line[0] != ';') count = std::stoi(line);
      continue;
    }
    if (int(out.size()) == count) break;
    out.push_back(split(line, '|'));
  }
  return out;
}

int index_of(const std::vector<std::vector<std::string>>& lines, const std::string& name) {
  for (size_t i = 0; i < lines.size(); ++i)
    if (lines[i][0] == name) return int(i);
  return -1;
}

// ---- The hand-written projects against their brains -------------------------------------------

const char* const kProjects[] = {"projects/demo/demo.prj", "projects/demo/gallery.prj",
                                 "projects/myprj/default.prj"};

// Field 35 is kind/value/offset per declaration of the brain in file order (offset 1020 - 4k)
// and field 40 the header signature: the values are the element's own, the rest must follow
// the brain. Every aspect and sound the lines name exists, and every brain compiles.
TEST(DemoProjects, ElementLinesAgreeWithTheirBrainsAndFiles) {
  ASSERT_TRUE(core::strings_init());
  const std::string base = ZUVEL_TEST_BASE;
  core::config().base = base;
  core::config().data = base + "data/";
  std::set<std::string> brains;
  for (const char* name : kProjects) {
    SCOPED_TRACE(name);
    project::project_load(base + name, project::BrainCopies::none);
    const int last = project::elements().last;
    ASSERT_GT(last, 0);
    for (int i = 0; i <= last; ++i) {
      const std::string element(project::line_field(i, project::field::name));
      SCOPED_TRACE(element);
      for (int f : {project::field::aspect, project::field::sound}) {
        const std::string path(project::line_path(i, f));
        if (!path.empty()) {
          EXPECT_TRUE(core::file_exists(path)) << path;
        }
      }
      const std::string brain_path(project::line_path(i, project::field::brain));
      if (brain_path == "-") continue;
      ASSERT_TRUE(core::file_exists(brain_path)) << brain_path;
      brains.insert(brain_path);
      EXPECT_EQ(std::string(project::line_field(i, 40)),
                std::to_string(project::header_signature(brain_path).signature));
      const std::vector<std::string> given = split(std::string(project::line_field(i, 35)), '/');
      project::read_declarations(i);
      const std::vector<std::string> header = split(std::string(project::line_field(i, 35)), '/');
      ASSERT_EQ(given.size(), header.size()) << "declarations of " << brain_path;
      for (size_t k = 1; k < given.size(); k += 3) {
        EXPECT_EQ(given[k], header[k]) << "kind of entry " << k / 3;
        EXPECT_EQ(given[k + 2], header[k + 2]) << "offset of entry " << k / 3;
      }
    }
  }
  for (const std::string& b : brains) {
    const Result r = run(std::string("'") + ZUVEL_PROGRAM + "' brain check '" + b + "'");
    EXPECT_EQ(r.status, 0) << b << ": " << r.output;
  }
}

// ---- Playing them ---------------------------------------------------------------------------------

class DemoPlay : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = testing_support::scratch_folder("zuvel-demo-");
    fs::copy(ZUVEL_TEST_BASE, dir_ / "base", fs::copy_options::recursive);
  }

  // The program in the scratch folder; a headless demo's picture goes there too.
  Result zuvel(const std::string& args) {
    const std::string shot = args.find("--screenshot") == std::string::npos ? " --screenshot shot.png" : "";
    return run("cd '" + dir_.string() + "' && '" ZUVEL_PROGRAM "' " + args + " --base base --headless" + shot);
  }
  fs::path base() const { return dir_ / "base"; }

  // Word w of element e's state in a state dump.
  int32_t word(const std::string& dump, int e, int w) const {
    int32_t v = 0;
    if (dump.size() >= size_t(8 + e * 1024 + w * 4 + 4)) std::memcpy(&v, dump.data() + 8 + e * 1024 + w * 4, 4);
    return v;
  }
  int32_t global(const std::string& dump, int g) const {
    int32_t v = 0;
    std::memcpy(&v, dump.data() + 8 + 262144 + g * 4, 4);
    return v;
  }

  fs::path dir_;
};

constexpr int kPosition = 3, kFlags = 22, kCredits = 23, kCurrentAspect = 0, kFirstAspect = 1;
constexpr double kMetre = 512000.0;

// Distinct colours of a screenshot and of its rows y0..y1.
int colours(const std::vector<uint8_t>& rgb, int width, int y0, int y1) {
  std::set<uint32_t> seen;
  for (int y = y0; y <= y1; ++y)
    for (int x = 0; x < width; ++x) {
      const uint8_t* p = &rgb[size_t(y * width + x) * 3];
      seen.insert(uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2]);
    }
  return int(seen.size());
}

TEST_F(DemoPlay, ScriptedLapGoesRoundTheCircuitAndAdvancesTheLapCounter) {
  const Result r = zuvel("demo --fast --ticks 600 --input-script base/projects/demo/lap.txt "
                         "--dump-states dump.bin --screenshot shot.png");
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_NE(r.output.find("headless for 600 ticks"), std::string::npos) << r.output;
  EXPECT_EQ(r.output.find("ERROR"), std::string::npos) << r.output;

  const auto lines = element_lines(base() / "projects/demo/demo.prj");
  const int racer = index_of(lines, "Racer"), rival = index_of(lines, "Rival");
  const int lap = index_of(lines, "Lap counter");
  ASSERT_GE(racer, 0);
  ASSERT_GE(rival, 0);
  ASSERT_GE(lap, 0);
  const std::string dump = slurp(dir_ / "dump.bin");
  ASSERT_EQ(dump.size(), 8u + 262144 + 8192);
  // One whole lap from behind the start line and on past it: the counter shows lap 2 of 3,
  // and the racer is on the south straight again, east of the start gate (x = -20 m).
  EXPECT_EQ(word(dump, lap, kCredits), 2);
  const double x = word(dump, racer, kPosition) / kMetre, z = word(dump, racer, kPosition + 2) / kMetre;
  EXPECT_GT(x, -20.0);
  EXPECT_LT(z, -5.0);
  // The rival raced too: it left its start place behind the racer.
  const double rx = word(dump, rival, kPosition) / kMetre, rz = word(dump, rival, kPosition + 2) / kMetre;
  EXPECT_GT(std::hypot(rx + 33.0, rz + 36.0), 20.0);
  // The race time in tenths of a second: 600 ticks and the warm-up make 20.1 s.
  EXPECT_EQ(global(dump, 1), 201);

  int w = 0, h = 0;
  std::vector<uint8_t> rgb;
  ASSERT_TRUE(test_support::read_png_rgb((dir_ / "shot.png").string(), w, h, rgb));
  ASSERT_EQ(w, 640);
  ASSERT_EQ(h, 480);
  // A real picture: the 3D view in the middle rows is not a plain fill, and so is the HUD.
  EXPECT_GT(colours(rgb, w, 120, 360), 200);
  EXPECT_GT(colours(rgb, w, 0, 479), 500);
}

// The lap written by tick (tick N is pump 62 + N in a plain start) drives the racer exactly as
// the pump-timed one, also when a key pressed during the start-up moves the first tick on; that
// key is named, since no brain can see it.
TEST_F(DemoPlay, TickTimedLapDrivesTheRaceLikeThePumpTimedOne) {
  std::istringstream lap(slurp(base() / "projects/demo/lap.txt"));
  std::string by_tick;
  for (std::string line; std::getline(lap, line);)
    if (!line.empty() && line[0] != '#') by_tick += "t" + std::to_string(std::stoi(line) - 62) + line.substr(line.find(' ')) + "\n";
  std::ofstream(dir_ / "ticks.txt") << by_tick;
  std::ofstream(dir_ / "early.txt") << "5 key 57 down\n6 key 57 up\n" << by_tick;
  const Result pumps = zuvel("demo --fast --ticks 300 --input-script base/projects/demo/lap.txt --dump-states pumps.bin");
  const Result ticks = zuvel("demo --fast --ticks 300 --input-script ticks.txt --dump-states ticks.bin");
  const Result early = zuvel("demo --fast --ticks 300 --input-script early.txt --dump-states early.bin");
  ASSERT_EQ(pumps.status, 0) << pumps.output;
  ASSERT_EQ(ticks.status, 0) << ticks.output;
  ASSERT_EQ(early.status, 0) << early.output;
  EXPECT_EQ(pumps.output.find("before the first tick"), std::string::npos) << pumps.output;
  EXPECT_EQ(ticks.output.find("before the first tick"), std::string::npos) << ticks.output;
  EXPECT_NE(early.output.find("input script line 1: pump 5 comes before the first tick"), std::string::npos)
      << early.output;
  EXPECT_EQ(early.output.find("input script line 2:"), std::string::npos) << early.output;
  // Word 29 (sound_playing) follows the real-time mixer, which --fast outruns by a different
  // amount in each run: masked.
  std::string a = slurp(dir_ / "pumps.bin"), b = slurp(dir_ / "ticks.bin"), c = slurp(dir_ / "early.bin");
  ASSERT_EQ(a.size(), 8u + 262144 + 8192);
  ASSERT_EQ(b.size(), a.size());
  ASSERT_EQ(c.size(), a.size());
  for (int e = 0; e < 256; ++e)
    for (std::string* d : {&a, &b, &c}) std::memset(d->data() + 8 + e * 1024 + 29 * 4, 0, 4);
  EXPECT_TRUE(a == b);
  EXPECT_TRUE(a == c);
}

// A screenshot of the race `width` pixels wide (4:3) with a real picture in its middle half.
void expect_race_picture(const fs::path& dir, const std::string& file, int width) {
  SCOPED_TRACE(file);
  int w = 0, h = 0;
  std::vector<uint8_t> rgb;
  ASSERT_TRUE(test_support::read_png_rgb((dir / file).string(), w, h, rgb));
  EXPECT_EQ(w, width);
  EXPECT_EQ(h, width * 3 / 4);
  EXPECT_GT(colours(rgb, w, h / 4, h * 3 / 4), 200);
}

// The render scale changes nothing a game sees: the element states after a scripted run are
// the same at scales 1 and 3 (word 29, sound_playing, masked: it follows the real-time mixer,
// which --fast outruns by a different amount at each scale), whatever the render threads. The
// scale is kept in data/zuvel-render.ini, screenshots come at the drawn size,
// --screenshot-scale 1 at 640 x 480.
TEST_F(DemoPlay, RenderScaleLeavesTheStatesAloneAndDrawsLarger) {
  const std::string lap = " --fast --ticks 150 --input-script base/projects/demo/lap.txt";
  const Result one = zuvel("demo" + lap + " --render-scale 1 --dump-states one.bin --screenshot one.png");
  const Result three = zuvel("demo" + lap + " --render-scale 3 --render-threads 2 --dump-states three.bin --screenshot three.png");
  ASSERT_EQ(one.status, 0) << one.output;
  ASSERT_EQ(three.status, 0) << three.output;
  EXPECT_EQ(slurp(base() / "data/zuvel-render.ini"), "3\r\n");
  const Result kept = zuvel("demo --fast --ticks 60 --screenshot kept.png");
  const Result small = zuvel("demo --fast --ticks 60 --screenshot small.png --screenshot-scale 1");
  ASSERT_EQ(kept.status, 0) << kept.output;
  ASSERT_EQ(small.status, 0) << small.output;
  EXPECT_NE(zuvel("demo --render-scale 5").status, 0);
  EXPECT_NE(zuvel("demo --render-threads 0").status, 0);

  std::string a = slurp(dir_ / "one.bin"), b = slurp(dir_ / "three.bin");
  ASSERT_EQ(a.size(), 8u + 262144 + 8192);
  ASSERT_EQ(b.size(), a.size());
  for (int e = 0; e < 256; ++e)
    for (std::string* d : {&a, &b}) std::memset(d->data() + 8 + e * 1024 + 29 * 4, 0, 4);
  EXPECT_TRUE(a == b);

  for (const auto& [file, width] : {std::pair{"one.png", 640}, {"three.png", 1920}, {"kept.png", 1920}, {"small.png", 640}})
    expect_race_picture(dir_, file, width);
}

// In a real window the automatic render scale is the largest that fits it, and the race is
// drawn at that size.
TEST_F(DemoPlay, AutomaticRenderScaleFitsTheRealWindowUnderXvfb) {
  if (std::system("command -v xvfb-run >/dev/null 2>&1") != 0) GTEST_SKIP() << "no xvfb-run";
  const std::string play = "'" ZUVEL_PROGRAM "' demo --base base --render-scale auto --fast --ticks 20 --screenshot ";
  const Result r = run("cd '" + dir_.string() +
                       "' && env -u SDL_VIDEODRIVER timeout 120 xvfb-run -a -n " + std::to_string(200 + getpid() % 5000) +
                       " -s '-screen 0 2000x1500x24' sh -c \"" +
                       play + "one.png --window=1 && " + play + "three.png --window=3\"");
  ASSERT_EQ(r.status, 0) << r.output;
  for (const auto& [file, width] : {std::pair{"one.png", 640}, {"three.png", 1920}}) expect_race_picture(dir_, file, width);
}

TEST_F(DemoPlay, OneLapRaceEndsOnTheFinishScreenAndEnterGoesToTheGallery) {
  // The same race over one lap: the scripted lap finishes it; Enter on the finish screen
  // ends the run with exit code 2 (the gallery's level when the two are compiled as a game).
  const fs::path project = base() / "projects/demo/demo.prj";
  std::string text = slurp(project);
  const size_t line = text.find("\r\nRace control|");
  const size_t at = text.find("/1020/2/3/1016/", line);  // its brain's second entry: userint laps = 3
  ASSERT_NE(line, std::string::npos);
  ASSERT_LT(at, text.find("\r\n", line + 2));
  text.replace(at, 15, "/1020/2/1/1016/");
  std::ofstream(project, std::ios::binary) << text;
  // The scripted lap with Enter pressed at pump 640, after the finish: the script's lines in
  // the order of their pump counts.
  std::vector<std::pair<int, std::string>> events;
  std::istringstream lap(slurp(base() / "projects/demo/lap.txt"));
  for (std::string line; std::getline(lap, line);)
    if (!line.empty() && line[0] != '#') events.emplace_back(std::stoi(line), line);
  events.emplace_back(640, "640 key 28 down");
  events.emplace_back(642, "642 key 28 up");
  std::stable_sort(events.begin(), events.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::ofstream script(dir_ / "finish.txt");
  for (const auto& e : events) script << e.second << "\n";
  script.close();

  const Result r = zuvel("demo --fast --ticks 900 --input-script finish.txt --dump-states dump.bin");
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_NE(r.output.find("When compiled, exit to sub-project 2"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("zuvel demo gallery"), std::string::npos) << r.output;
  const auto lines = element_lines(project);
  const std::string dump = slurp(dir_ / "dump.bin");
  EXPECT_EQ(global(dump, 2), 1);  // finished
  const int32_t time = global(dump, 1);
  EXPECT_GT(time, 100);  // more than 10 s
  EXPECT_LT(time, 210);
  // The finish banner and the hint are on, the start banner is off again.
  EXPECT_TRUE(word(dump, index_of(lines, "Finish banner"), kFlags) & 1);
  EXPECT_TRUE(word(dump, index_of(lines, "Finish hint"), kFlags) & 1);
  EXPECT_FALSE(word(dump, index_of(lines, "GO banner"), kFlags) & 1);
  EXPECT_TRUE((word(dump, index_of(lines, "Win banner"), kFlags) & 1) ||
              (word(dump, index_of(lines, "Second place banner"), kFlags) & 1));
}

TEST_F(DemoPlay, JoystickDrivesTheRacer) {
  // Joystick 1: its first button speeds up, the stick pushed left turns left (north here).
  std::ofstream(dir_ / "joy.txt") << "62 joy 1 connect\n63 joy 1 button 0 down\n140 joy 1 axis x -32767\n";
  const Result r = zuvel("demo --fast --ticks 110 --input-script joy.txt --dump-states dump.bin");
  ASSERT_EQ(r.status, 0) << r.output;
  const int racer = index_of(element_lines(base() / "projects/demo/demo.prj"), "Racer");
  const std::string dump = slurp(dir_ / "dump.bin");
  EXPECT_GT(word(dump, racer, kPosition) / kMetre, 0.0);           // from x = -28 m
  EXPECT_GT(word(dump, racer, kPosition + 2) / kMetre, -28.0);     // from z = -29 m
}

TEST_F(DemoPlay, GalleryAnimatesItsVisualAndEndsOnAKey) {
  std::ofstream(dir_ / "key.txt") << "160 key 57 down\n161 key 57 up\n";
  const Result r = zuvel("demo gallery --fast --input-script key.txt --dump-states dump.bin --screenshot shot.png");
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_NE(r.output.find("When compiled, exit to end screen"), std::string::npos) << r.output;
  const auto lines = element_lines(base() / "projects/demo/gallery.prj");
  const int crystal = index_of(lines, "Crystal");
  ASSERT_GE(crystal, 0);
  const std::string dump = slurp(dir_ / "dump.bin");
  // About 100 ticks at 40/256 of a frame a tick: the crystal shows a later frame than its first.
  EXPECT_NE(word(dump, crystal, kCurrentAspect), word(dump, crystal, kFirstAspect));
  int w = 0, h = 0;
  std::vector<uint8_t> rgb;
  ASSERT_TRUE(test_support::read_png_rgb((dir_ / "shot.png").string(), w, h, rgb));
  EXPECT_GT(colours(rgb, w, 100, 400), 100);

  EXPECT_EQ(zuvel("demo racing").status, 2);
}

}  // namespace
