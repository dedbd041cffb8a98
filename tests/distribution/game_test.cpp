// Stand-alone games end to end: projects compiled into a game folder (through the list screen of
// run mode 6 driven by an input script, or `zuvel compile-game`), the folder copied elsewhere
// with the base folder gone, and the game played headless from there.
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "formats/scramble.h"
#include "tests/shell/program.h"
#include "tests/support/golden.h"

namespace fs = std::filesystem;
using testing_support::Result;

namespace {

using testing_support::crlf;

std::string read(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

void write(const fs::path& p, const std::string& bytes) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << bytes;
}

std::string unscramble(std::string bytes) {
  for (size_t at = 0; at + 4 <= bytes.size(); at += 4) {
    uint32_t w;
    std::memcpy(&w, bytes.data() + at, 4);
    w = formats::unscramble_word(w);
    std::memcpy(bytes.data() + at, &w, 4);
  }
  return bytes;
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) {
    if (!l.empty() && l.back() == '\r') l.pop_back();
    out.push_back(l);
  }
  return out;
}

std::string field(const std::string& line, int n) {
  size_t at = 0;
  for (int i = 1; i < n; ++i) at = line.find('|', at) + 1;
  return line.substr(at, line.find('|', at) - at);
}

int32_t word(const std::string& bytes, size_t index) {
  int32_t v = 0;
  std::memcpy(&v, bytes.data() + 4 * index, 4);
  return v;
}

// An element line of the given type (36) with its aspect (2), sound (3) and brain (4).
std::string element_line(const std::string& name, const std::string& aspect, const std::string& sound,
                         int type = 1, const std::string& brain = "-") {
  std::string line = name + "|" + aspect + "|" + sound + "|" + brain + "|0";
  for (int f = 6; f <= 32; ++f) line += "|0";
  line += "|1|0||" + std::to_string(type) + "|0/0/639/479/0/20&40/7|1|4096/2/50/0/0|0||1|1|1|0|0|0|0|0|0";
  return line;
}
std::string camera(const std::string& name) {
  return element_line(name, "./cameras/default_.03d", "./sounds/null_.wav");
}

class Game : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = testing_support::scratch_folder("zuvel-game-");
    fs::copy(ZUVEL_TEST_BASE, base(), fs::copy_options::recursive);
  }
  void TearDown() override { fs::remove_all(dir_); }

  fs::path base() const { return dir_ / "base"; }
  fs::path out() const { return base() / "zuvelexe"; }

  // A project of the given element lines; element 0 runs the brain.
  void project(const std::string& name, const std::string& brain,
               std::vector<std::string> lines = {}) {
    if (lines.empty()) lines.push_back(camera("E0"));
    std::string p = ";" + name + "\n" + std::to_string(lines.size()) + "\n";
    for (const std::string& l : lines) p += l + "\n";
    p += "|1|\n@0\n" + brain;
    write(base() / "projects/g" / (name + ".prj"), crlf(p));
  }
  // data/multilev.ini: one entry per project, switched on unless listed in `off`.
  void list(const std::vector<std::string>& projects, const std::vector<int>& off = {}) {
    std::string text;
    for (size_t k = 0; k < projects.size(); ++k) {
      const bool on = std::find(off.begin(), off.end(), int(k)) == off.end();
      text += "./images/wait_.pcx|" + std::string(k == 0 ? "./images/anykey_.pcx" : "default_.pcx") +
              "|./projects/g/" + projects[k] + ".prj|" + (on ? "1" : "0") + "|carried" +
              std::to_string(k) + "\n";
    }
    write(base() / "data/multilev.ini", crlf(text));
  }
  Result compile(const std::string& extra = "--no-libraries") {
    return testing_support::run_in(dir_, "compile-game --base base --headless " + extra);
  }
  // The compiled game moved to game/ with the base folder out of sight, then started there.
  Result play_moved(const std::string& options = "") {
    if (!fs::exists(dir_ / "game")) {
      fs::rename(out(), dir_ / "game");
      fs::rename(base(), dir_ / "base-gone");
    }
    return testing_support::run_shell("cd '" + (dir_ / "game").string() + "' && XDG_CACHE_HOME='" +
                                      (dir_ / "cache").string() + "' ./zuvelexe --headless --fast " +
                                      options);
  }
  std::vector<std::string> level_lines(int n) {
    char name[16];
    std::snprintf(name, sizeof name, "level%03d.prj", n);
    return lines_of(unscramble(read(out() / name)));
  }

  fs::path dir_;
};

// Level 1 adds 5 to global 0 and goes on to level 2, which keeps ten times global 0 in global 1.
const char* kLevelOne = "var done\nif done = 0\ndone = 1\nglobal_set(0, global(0) + 5)\nendif\nexit(2)\n";
const char* kLevelTwo = "var done\nif done = 0\ndone = 1\nglobal_set(1, global(0) * 10)\nendif\nexit(-3)\n";

TEST_F(Game, TwoLevelsCompiledOnTheListScreenPlayElsewhere) {
  project("one", kLevelOne);
  project("two", kLevelTwo);
  list({"one", "two"}, {1});
  // The menu's Executable Name, then the box of entry 1, then X (Create Executable).
  // Dialogs drop the keys of their first twenty pumps, hence the gaps.
  std::string script = "40 mouse 300 30\n41 button left down\n42 button left up\n"
                       "70 key 65 down\n71 key 65 up\n";
  for (int i = 0; i < 9; ++i)
    script += std::to_string(110 + 2 * i) + " key 14 down\n" + std::to_string(111 + 2 * i) + " key 14 up\n";
  script += "140 text My\n143 char space 57\n144 text Game\n170 key 28 down\n171 key 28 up\n"
            "200 mouse 499 87\n201 button left down\n202 button left up\n"
            "240 key 45 down\n241 key 45 up\n";
  write(dir_ / "script.txt", script);
  const Result r = testing_support::run_in(
      dir_, "run-mode 6 --base base --headless --input-script script.txt --screenshot list.png");
  ASSERT_EQ(r.status, 0) << r.output;
  ASSERT_NE(r.output.find("The stand-alone version of the multi-project is in"), std::string::npos) << r.output;

  // The program: the engine stamped with the title, runnable.
  const std::string program = read(out() / "zuvelexe");
  EXPECT_NE(program.find("My Game" + std::string(25, ' ')), std::string::npos);
  EXPECT_EQ(fs::status(out() / "zuvelexe").permissions() & fs::perms::owner_exec, fs::perms::owner_exec);
  // Levels scrambled (no ';' description line in sight), collision files whole.
  for (const char* level : {"level001", "level002"}) {
    const std::string prj = read(out() / (std::string(level) + ".prj"));
    ASSERT_FALSE(prj.empty()) << level;
    EXPECT_NE(prj[0], ';');
    EXPECT_EQ(unscramble(prj)[0], ';');
    EXPECT_EQ(fs::file_size(out() / (std::string(level) + ".col")), 65536u);
  }
  const std::vector<std::string> levels = lines_of(read(out() / "multilev.ini"));
  ASSERT_EQ(levels.size(), 500u);
  EXPECT_EQ(field(levels[0], 3), "carried0");
  EXPECT_EQ(field(levels[1], 2), "default_.pcx");
  for (size_t n = 2; n < 500; ++n) ASSERT_EQ(levels[n], "||") << n;
  // The default loading picture of images/ does not overwrite the plain support file wait_.pcx.
  EXPECT_NE(field(levels[0], 1), "wait_.pcx");
  EXPECT_EQ(read(out() / "wait_.pcx"), read(base() / "data/wait_.pcx"));
  EXPECT_EQ(unscramble(read(out() / field(levels[0], 1))), read(base() / "images/wait_.pcx"));
  for (const char* f : {"font.fnt", "font8.fnt", "panels.pcx", "quality.dat", "end_.pcx", "sinus.bin",
                        "README.txt"})
    EXPECT_TRUE(fs::exists(out() / f)) << f;
  EXPECT_FALSE(fs::exists(out() / "netmode.ini"));
  EXPECT_EQ(fs::file_size(out() / "quality.dat"), 4u);
  // The brain copies the compilation made are gone again.
  for (const auto& e : fs::directory_iterator(base() / "brains"))
    EXPECT_NE(e.path().extension(), ".bra") << e.path();

  // The libraries: ldd finds SDL2, OpenAL and FFmpeg in the folder's lib/.
  const Result ldd = testing_support::run_shell("ldd '" + (out() / "zuvelexe").string() + "'");
  for (const char* lib : {"libSDL2-2.0.so", "libopenal.so", "libavcodec.so", "libavformat.so"}) {
    const size_t at = ldd.output.find(lib);
    ASSERT_NE(at, std::string::npos) << ldd.output;
    const std::string line = ldd.output.substr(at, ldd.output.find('\n', at) - at);
    EXPECT_NE(line.find((out() / "lib").string()), std::string::npos) << line;
  }
  EXPECT_EQ(ldd.output.find("not found"), std::string::npos) << ldd.output;

  // Played from elsewhere: globals carry from level 1 to level 2 and on to the next start.
  Result game = play_moved();
  ASSERT_EQ(game.status, 0) << game.output;
  std::string globals = read(dir_ / "game/globvars.dat");
  ASSERT_EQ(globals.size(), 8192u) << game.output;
  EXPECT_EQ(word(globals, 0), 5);
  EXPECT_EQ(word(globals, 1), 50);
  game = play_moved();
  ASSERT_EQ(game.status, 0) << game.output;
  globals = read(dir_ / "game/globvars.dat");
  EXPECT_EQ(word(globals, 0), 10);
  EXPECT_EQ(word(globals, 1), 100);
  // The game's program runs no tool: a front end's runmode.ini plays the game all the same, and
  // sub-commands are refused.
  write(dir_ / "game/runmode.ini", crlf("./projects/x.prj\n3\n0\n"));
  game = play_moved();
  ASSERT_EQ(game.status, 0) << game.output;
  EXPECT_EQ(word(read(dir_ / "game/globvars.dat"), 0), 15);
  const Result tool = testing_support::run_shell("cd '" + (dir_ / "game").string() +
                                                 "' && ./zuvelexe brain functions");
  EXPECT_EQ(tool.status, 2) << tool.output;
  // Nothing unpacked is left behind, in the game folder or the per-user folder.
  EXPECT_FALSE(fs::exists(dir_ / "game/temp.tmp"));
  for (const auto& e : fs::recursive_directory_iterator(dir_ / "cache"))
    EXPECT_TRUE(e.is_directory()) << e.path();
  // The game keeps its own base folder: no user base folder is made for it.
  EXPECT_FALSE(fs::exists(fs::path(std::getenv("XDG_DATA_HOME")) / "zuvel"));
}

TEST_F(Game, ResourcesGetOneNameEachAndMissingOnesTheirDefault) {
  const fs::path sounds = base() / "sounds";
  fs::copy_file(sounds / "beep_.wav", sounds / "aaan.wav");
  fs::copy_file(sounds / "bump_.wav", sounds / "aac0.wav");  // hashes as aaan.wav does
  project("one", "exit(-3)\n",
          {camera("E0"), element_line("A", "./cameras/default_.03d", "./sounds/aaan.wav"),
           element_line("B", "./cameras/default_.03d", "./sounds/aac0.wav"),
           element_line("C", "./cameras/default_.03d", "./sounds/AAAN.WAV"),
           element_line("D", "./cameras/default_.03d", "./sounds/gone.wav"),
           element_line("S", "./sprites/anim.pcx", "./sounds/null_.wav", 5)});
  for (const char* frame : {"anim.pcx", "anim.002", "anim.003"})
    fs::copy_file(base() / "sprites/default_.pcx", base() / "sprites" / frame);
  list({"one"});
  const Result r = compile();
  ASSERT_EQ(r.status, 0) << r.output;
  const std::vector<std::string> lines = level_lines(1);
  ASSERT_GE(lines.size(), 7u);
  auto sound_of = [&](int element) { return field(lines[2 + element], 3); };
  const std::string a = sound_of(1), b = sound_of(2);
  ASSERT_EQ(a.substr(0, 2), "./");
  EXPECT_NE(a, b);
  EXPECT_EQ(unscramble(read(out() / a.substr(2))), read(sounds / "aaan.wav"));
  EXPECT_EQ(unscramble(read(out() / b.substr(2))), read(sounds / "aac0.wav"));
  EXPECT_EQ(sound_of(3), a);  // the same file in other letter case
  EXPECT_EQ(unscramble(read(out() / sound_of(4).substr(2))), read(sounds / "default_.wav"));
  EXPECT_EQ(sound_of(0), "./null_.wav");
  // A sprite's frame files follow its new name.
  const std::string sprite = field(lines[2 + 5], 2).substr(2);
  ASSERT_EQ(sprite.substr(8), ".dat");
  for (const char* frame : {".002", ".003"})
    EXPECT_TRUE(fs::exists(out() / (sprite.substr(0, 8) + frame))) << frame;
  EXPECT_FALSE(fs::exists(out() / (sprite.substr(0, 8) + ".004")));
  // One file per distinct resource: the camera, two sounds, the default sound, the sprite.
  int dat = 0;
  for (const auto& e : fs::directory_iterator(out())) dat += e.path().extension() == ".dat";
  EXPECT_EQ(dat, 5 + 1);  // and quality.dat
}

TEST_F(Game, ExitToAMissingLevelSaysSoAndEndsWithTheEndScreen) {
  project("one", "exit(7)\n");
  list({"one"});
  ASSERT_EQ(compile().status, 0);
  const Result r = play_moved("--screenshot end.png");
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.output.find("Sub-project 007 not found, error!"), std::string::npos) << r.output;
  EXPECT_TRUE(fs::exists(dir_ / "game/end.png"));
}

// Pixels of a screenshot that are not those of a 640 x 480 PCX shown through its own palette.
int pixels_unlike(const fs::path& dir, const std::string& png, const std::string& pcx) {
  int w = 0, h = 0;
  std::vector<uint8_t> shot;
  if (!test_support::read_png_rgb((dir / png).string(), w, h, shot) || w * h != 640 * 480) return -1;
  testing_support::run_in(dir, "convert " + pcx + " picture.ppm");
  const std::string ppm = read(dir / "picture.ppm");
  if (ppm.size() < size_t(640) * 480 * 3) return -1;
  const std::string pixels = ppm.substr(ppm.size() - size_t(640) * 480 * 3);
  int far = 0;
  for (size_t i = 0; i < shot.size(); ++i)
    if (std::abs(int(shot[i]) - int(uint8_t(pixels[i]))) > 12) ++far;
  return far;
}

TEST_F(Game, EscShowsTheEndScreen) {
  project("one", "var n\nn = n + 1\n");
  list({"one"});
  ASSERT_EQ(compile().status, 0);
  write(dir_ / "game-script.txt", "60 key 1 down\n61 key 1 up\n");
  const Result r = play_moved("--input-script ../game-script.txt --screenshot ../end.png");
  ASSERT_EQ(r.status, 0) << r.output;
  const int unlike = pixels_unlike(dir_, "end.png", "base-gone/data/end_.pcx");
  EXPECT_GE(unlike, 0);
  EXPECT_LT(unlike, 100);
}

// A level that quits in its warm-up passes leaves its load-complete picture on the screen.
TEST_F(Game, TheLoadCompletePictureIsShown) {
  project("one", "exit(-3)\n");
  list({"one"});
  ASSERT_EQ(compile().status, 0);
  const Result r = play_moved("--screenshot ../complete.png");
  ASSERT_EQ(r.status, 0) << r.output;
  const int unlike = pixels_unlike(dir_, "complete.png", "base-gone/images/anykey_.pcx");
  EXPECT_GE(unlike, 0);
  EXPECT_LT(unlike, 100);
}

TEST_F(Game, NothingSwitchedOnLeavesTheOutputFolderAlone) {
  project("one", "exit(-3)\n");
  list({"one"}, {0});
  write(out() / "keep.txt", "mine");
  const Result r = compile();
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.output.find("No project of the list is switched on"), std::string::npos) << r.output;
  EXPECT_EQ(read(out() / "keep.txt"), "mine");
}

TEST_F(Game, AnOutputFolderThatIsALinkIsReplacedNotFollowed) {
  project("one", "exit(-3)\n");
  list({"one"});
  write(dir_ / "elsewhere/precious.txt", "keep");
  fs::create_directory_symlink(dir_ / "elsewhere", out());
  ASSERT_EQ(compile().status, 0);
  EXPECT_EQ(read(dir_ / "elsewhere/precious.txt"), "keep");
  EXPECT_FALSE(fs::is_symlink(out()));
  EXPECT_TRUE(fs::exists(out() / "level001.prj"));
}

TEST_F(Game, AnEntryWhoseBrainFailsIsNamedAndWithoutLevelOneThereIsNoGame) {
  project("broken", "x = spedd\n");
  project("two", kLevelTwo);
  list({"broken", "two"});
  const Result r = compile();
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.output.find("broken (brain error)"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("was not made"), std::string::npos) << r.output;
  EXPECT_FALSE(fs::exists(out() / "level001.prj"));
  EXPECT_TRUE(fs::exists(out() / "level002.prj"));
}

// The demo race with one more element that ends the game at tick 60 (straight to the desktop,
// so the last picture is the race): the stand-alone game draws what the studio's play draws.
TEST_F(Game, TheDemoRaceLooksTheSameStandAlone) {
  std::string demo = read(base() / "projects/demo/demo.prj");
  const size_t project_line = demo.find("\r\n./bckgrnds/") + 2;
  ASSERT_NE(project_line, std::string::npos + 2);
  demo.insert(project_line,
              element_line("Stop", "", "./sounds/null_.wav", 10, "./brains/stop.brn") + "\r\n");
  write(base() / "projects/demo/stop.prj", demo);
  fs::copy_file(base() / "projects/demo/demo.col", base() / "projects/demo/stop.col");
  write(base() / "brains/stop.brn", crlf("var t\nt = t + 1\nif t = 64\nexit(-3)\nendif\n"));
  write(base() / "data/multilev.ini", crlf("./images/wait_.pcx|default_.pcx|./projects/demo/stop.prj|1\n"));
  const Result played = testing_support::run_in(
      dir_, "play projects/demo/stop.prj --base base --headless --fast --ticks 200 --screenshot play.png");
  ASSERT_EQ(played.status, 0) << played.output;
  ASSERT_EQ(compile().status, 0);
  const Result game = play_moved("--ticks 200 --screenshot ../game.png");
  ASSERT_EQ(game.status, 0) << game.output;
  int w1 = 0, h1 = 0, w2 = 0, h2 = 0;
  std::vector<uint8_t> a, b;
  ASSERT_TRUE(test_support::read_png_rgb((dir_ / "play.png").string(), w1, h1, a));
  ASSERT_TRUE(test_support::read_png_rgb((dir_ / "game.png").string(), w2, h2, b));
  ASSERT_EQ(a.size(), b.size());
  size_t differ = 0;
  for (size_t i = 0; i < a.size(); ++i) differ += a[i] != b[i];
  EXPECT_EQ(differ, 0u) << "see " << dir_ / "play.png" << " and " << dir_ / "game.png";
  // Not a blank picture: the race is on the screen.
  size_t lit = 0;
  for (uint8_t v : b) lit += v > 40;
  EXPECT_GT(lit, b.size() / 4);
}

TEST_F(Game, VisualsAreShippedAsPlainPartListsOfScrambledParts) {
  // A visual whose morph target (field 30) is empty, and one that is missing.
  std::string line(read(base() / "visuals/default_.v3d"));
  line = lines_of(line)[0];
  const size_t last_bar = line.rfind('|');
  std::string no_target = line;
  for (int bars = 0, at = int(no_target.size()) - 1; at >= 0; --at)
    if (no_target[size_t(at)] == '|' && ++bars == 2) {
      no_target = no_target.substr(0, size_t(at) + 1) + no_target.substr(last_bar);
      break;
    }
  write(base() / "visuals/plain.v3d", crlf(no_target + "\n\n9|ignored after the empty line\n"));
  project("one", "exit(-3)\n",
          {camera("E0"), element_line("V", "./visuals/plain.v3d", "./sounds/null_.wav", 11),
           element_line("W", "./visuals/gone.v3d", "./sounds/null_.wav", 11)});
  list({"one"});
  ASSERT_EQ(compile().status, 0);
  const std::vector<std::string> lines = level_lines(1);
  const std::string v = field(lines[3], 2), w = field(lines[4], 2);
  ASSERT_EQ(v.substr(0, 2), "./");
  const std::vector<std::string> parts = lines_of(read(out() / v.substr(2)));
  ASSERT_EQ(parts.size(), 1u);
  EXPECT_EQ(field(parts[0], 30), "");
  EXPECT_EQ(unscramble(read(out() / field(parts[0], 2).substr(2))), read(base() / "images/default_.bmp"));
  EXPECT_EQ(unscramble(read(out() / field(parts[0], 3).substr(2))), read(base() / "visuals/default_.3ds"));
  // The missing visual is the default one, its parts shipped too.
  const std::vector<std::string> fallback = lines_of(read(out() / w.substr(2)));
  ASSERT_FALSE(fallback.empty());
  EXPECT_EQ(field(fallback[0], 30), field(fallback[0], 3));
  EXPECT_TRUE(fs::exists(out() / field(fallback[0], 30).substr(2)));
  // And the game plays with them.
  const Result game = play_moved();
  EXPECT_EQ(game.status, 0) << game.output;
}

TEST_F(Game, MediaClipsOfTheBrainsAreShipped) {
  write(base() / "media/Clip.avi", "not played");
  write(base() / "media/full.avi", "named by its full path");
  write(dir_ / "outside.avi", "not shipped");
  project("one", "if global(9) = 1\nplay(\"./media/clip.avi\")\nplay(\"" + (base() / "media/full.avi").string() +
                     "\")\nplay(\"" + (dir_ / "outside.avi").string() + "\")\nendif\nexit(-3)\n");
  list({"one"});
  const Result r = compile();
  ASSERT_EQ(r.status, 0);
  EXPECT_NE(r.output.find("Media clip outside the base folder not shipped"), std::string::npos) << r.output;
  EXPECT_EQ(read(out() / "media/clip.avi"), "not played");
  EXPECT_EQ(read(out() / "media/full.avi"), "named by its full path");
  const Result game = play_moved();
  EXPECT_EQ(game.status, 0);
  EXPECT_EQ(game.output.find("File not found"), std::string::npos) << game.output;
}

// A resource elsewhere (here a sound beside the base folder) is not read into the game folder:
// the entry is left out and named.
TEST_F(Game, AResourceOutsideTheBaseFolderIsNotShipped) {
  write(dir_ / "secret.wav", "private words of the user");
  project("one", "exit(-3)\n",
          {camera("E0"), element_line("A", "./cameras/default_.03d", (dir_ / "secret.wav").string())});
  list({"one"});
  const Result r = compile();
  EXPECT_NE(r.output.find("secret.wav: it lies outside the base folder or is no plain file"), std::string::npos)
      << r.output;
  if (fs::exists(out()))
    for (const auto& e : fs::recursive_directory_iterator(out()))
      if (e.is_regular_file()) {
        const std::string bytes = read(e.path());
        EXPECT_EQ(bytes.find("private words"), std::string::npos) << e.path();
        EXPECT_EQ(unscramble(bytes).find("private words"), std::string::npos) << e.path();
      }
}

TEST_F(Game, OnlyANetworkedGameGetsNetmodeIni) {
  std::string synced = camera("E0");
  synced.replace(synced.rfind("|0|0|0|0|0|0"), 12, "|0|0|0|0|204|0");  // sync bits 2, 3, 6, 7 only
  project("one", "exit(-3)\n", {synced});
  list({"one"});
  ASSERT_EQ(compile().status, 0);
  EXPECT_FALSE(fs::exists(out() / "netmode.ini"));
  std::string p = read(base() / "projects/g/one.prj");
  p.replace(p.find("\r\n|1|\r\n"), 8, "\r\n|1|0/1/2\r\n");
  write(base() / "projects/g/one.prj", p);
  ASSERT_EQ(compile().status, 0);
  EXPECT_EQ(read(out() / "netmode.ini"), "\r\n");
}

// Level 1 jumps, saves, and resumes its own saved game: the states come back from the file.
TEST_F(Game, ResumeRestoresTheSavedLevel) {
  project("one",
          "var t\nt = t + 1\nposition_x_add(element, 1000)\n"
          "if t = 3\nif global(3) = 0\nglobal_set(3, 1)\nposition_x_add(element, 100000)\n"
          "save_x(1)\nresume_x(1)\nendif\nendif\nif t = 20\nexit(-3)\nendif\n");
  list({"one"});
  ASSERT_EQ(compile().status, 0);
  const Result game = play_moved("--ticks 100 --dump-states ../dump.bin");
  ASSERT_EQ(game.status, 0) << game.output;
  const std::string dump = read(dir_ / "dump.bin");
  ASSERT_EQ(dump.size(), 8u + 262144 + 8192);
  EXPECT_EQ(word(dump, 2 + 3), 100000 + 20 * 1000);  // element 0, position x
  EXPECT_EQ(word(dump, 2 + 255), 20);                 // its variable t
  EXPECT_EQ(fs::file_size(dir_ / "game/curr1.dat"), 8u + 262144 + 8192);
}

TEST_F(Game, AStateFileOfTheWrongSizeIsNotResumed) {
  project("one", "resume_x(1)\n");
  list({"one"});
  ASSERT_EQ(compile().status, 0);
  write(out() / "curr1.dat", std::string(1000, '\1'));
  const Result game = play_moved();
  EXPECT_EQ(game.status, 0);
  EXPECT_NE(game.output.find("The saved game cannot be resumed"), std::string::npos) << game.output;
}

TEST_F(Game, SaveListAsWritesANamedListOnTheListScreen) {
  project("one", "exit(-3)\n");
  list({"one"});
  write(dir_ / "script.txt", "40 key 31 down\n41 key 31 up\n80 text race\n100 key 28 down\n101 key 28 up\n"
                             "130 key 1 down\n131 key 1 up\n");
  const Result r = testing_support::run_in(dir_, "run-mode 6 --base base --headless --input-script script.txt");
  ASSERT_EQ(r.status, 0) << r.output;
  const std::vector<std::string> saved = lines_of(read(base() / "multilev/race.mlv"));
  ASSERT_EQ(saved.size(), 500u);
  EXPECT_EQ(saved[0], "./images/wait_.pcx|./images/anykey_.pcx|./projects/g/one.prj|1|carried0");
  EXPECT_EQ(saved[1], "./images/wait_.pcx|./images/anykey_.pcx|./projects/myprj/default_.prj|0");
  EXPECT_FALSE(fs::exists(out() / "level001.prj"));  // Esc ends the editor without compiling
}

// A click on entry 1's project column opens the project resource-kit browser (its first kit,
// demo/, sorted by description); a click on its first line stores that project in the entry.
TEST_F(Game, AClickOnAProjectPicksItInTheKitBrowser) {
  project("one", "exit(-3)\n");
  list({"one"});
  const std::string script = "40 mouse 380 87\n41 button left down\n42 button left up\n"
                             "90 screenshot kit.png\n100 mouse 100 37\n101 button left down\n"
                             "102 button left up\n140 screenshot list.png\n160 key 1 down\n161 key 1 up\n";
  write(dir_ / "script.txt", script);
  const Result r = testing_support::run_in(dir_, "run-mode 6 --base base --headless --input-script script.txt");
  ASSERT_EQ(r.status, 0) << r.output;
  const std::vector<std::string> saved = lines_of(read(base() / "data/multilev.ini"));
  ASSERT_EQ(saved.size(), 500u);
  EXPECT_EQ(field(saved[1], 3), "./projects/demo/demo.prj");
  EXPECT_EQ(field(saved[1], 4), "0");
  ASSERT_TRUE(fs::exists(dir_ / "kit.png"));
  ASSERT_TRUE(fs::exists(dir_ / "list.png"));
  EXPECT_NE(read(dir_ / "kit.png"), read(dir_ / "list.png"));  // the browser was on the screen
}

// A game installed where its player cannot write: it plays, and the globals still carry from
// level to level and from run to run, through the player's own folder.
TEST_F(Game, AGameFolderThePlayerCannotWritePlays) {
  if (geteuid() != 0 || !fs::exists("/usr/sbin/runuser")) GTEST_SKIP() << "needs root to play as another user";
  project("one", kLevelOne);
  project("two", kLevelTwo);
  list({"one", "two"});
  ASSERT_EQ(compile().status, 0);
  fs::rename(out(), dir_ / "game");
  const fs::path cache = dir_ / "cache";
  fs::create_directories(cache);
  fs::permissions(cache, fs::perms::all);
  const std::string play = "cd '" + (dir_ / "game").string() + "' && runuser -u nobody -- env XDG_CACHE_HOME='" +
                           cache.string() + "' ./zuvelexe --headless --fast";
  for (int run = 1; run <= 2; ++run) {
    const Result r = testing_support::run_shell(play);
    ASSERT_EQ(r.status, 0) << r.output;
  }
  EXPECT_FALSE(fs::exists(dir_ / "game/globvars.dat"));
  std::string globals;
  for (const auto& e : fs::recursive_directory_iterator(cache))
    if (e.path().filename() == "globvars.dat") globals = read(e.path());
  ASSERT_EQ(globals.size(), 8192u);
  EXPECT_EQ(word(globals, 0), 10);
  EXPECT_EQ(word(globals, 1), 100);
}

}  // namespace
