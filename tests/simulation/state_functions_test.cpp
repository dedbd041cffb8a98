// Element state, arithmetic and run-control functions: brains run by `zuvel brain run` on both
// backends, and the handlers called through the function table on hand-made element states.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "project/brainfile.h"
#include "brain/functions.h"
#include "brain/executor.h"
#include "shell/run_functions.h"
#include "simulation/state_functions.h"
#include "core/arena.h"
#include "core/math.h"
#include "core/strings.h"
#include "overlay/canvas.h"
#include "project/element.h"
#include "project/settings.h"
#include "shell/play.h"
#include "sound/sound.h"
#include "core/config.h"
#include "platform/messages.h"
#include "shell/session.h"
#include "tests/support/scratch.h"

namespace {

namespace fs = std::filesystem;
namespace w = project::word;
using brain::CallRegs;

// A file that cannot be opened gives an empty string, so a comparison fails instead of throwing.
// Binary mode keeps CR LF pairs as they are on disk, which the byte-for-byte checks of saved files
// depend on.
std::string slurp(const fs::path& path) {
  std::ifstream f(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

// The test's scratch folder (named in lower case: brain lines are lower-cased).
struct TempBase {
  // The path ends in a slash so that names can be appended directly. Code that takes parent_path()
  // of it gets the scratch folder itself, not the folder above.
  TempBase() : path(testing_support::scratch_folder("zuvel-functions-").string() + "/") {}
  void write(const std::string& name, const std::string& text) const {
    std::ofstream(path + name, std::ios::binary) << text;
  }
  bool exists(const std::string& name) const { return fs::exists(path + name); }
  std::string path;
};

// ---- Brains through `zuvel brain run` -------------------------------------------------------------

// Writes the brain (lines joined with CR LF) into base, runs it for `passes` executor passes
// with base as the program's base folder (given a copy of the generated data/) and returns the
// name=value lines the command prints (options: more of the command line).
std::map<std::string, int32_t> run_brain(const TempBase& base, const std::string& text, int passes,
                                         const char* backend, const std::string& options = "") {
  // Each LF becomes CR LF; the last line gets no line end, as the texts do not finish with one.
  std::string bytes;
  for (char c : text) bytes += c == '\n' ? std::string("\r\n") : std::string(1, c);
  base.write("test.brn", bytes);
  // Copied on the first run in a base; later runs in the same base find the folder and skip the
  // copy. A test that makes its own "data" folder beforehand would therefore get none of the
  // generated files.
  if (!fs::exists(base.path + "data"))
    fs::copy(ZUVEL_TEST_BASE "data", base.path + "data", fs::copy_options::recursive);
  // The shell changes into the base first, so "--base ." and test.brn both resolve there and a
  // relative program path would too. The error stream is dropped because every line read below has
  // to be a name=value pair.
  const std::string command = "cd '" + base.path + "' && SDL_VIDEODRIVER=dummy " + ZUVEL_PROGRAM +
                              " --headless --base . " + options + " --brain-backend " + backend +
                              " brain run test.brn --passes " +
                              std::to_string(passes) + " 2>/dev/null";
  std::map<std::string, int32_t> out;
  FILE* p = popen(command.c_str(), "r");
  if (!p) return out;
  char line[512];
  while (std::fgets(line, sizeof line, p)) {
    const char* eq = std::strchr(line, '=');
    // Parsed in 64 bits and then narrowed, so a word printed as 4294967295 would compare equal to
    // -1.
    if (eq) out[std::string(line, size_t(eq - line))] = int32_t(std::strtoll(eq + 1, nullptr, 10));
    else ADD_FAILURE() << "unexpected output: " << line;
  }
  // Waits for the command to end, so files the brain wrote can be examined as soon as run_brain
  // returns.
  pclose(p);
  return out;
}

// Expected values hold after the last pass. The declarations set their variables once, not on each
// pass: in the nine-pass case b = b + 1 ends at 9. Variables are also the element's locals,
// numbered in order of declaration: a is local 0, b is 1, c is 2.
struct BrainCase {
  const char* what;
  const char* text;  // declarations first; the variables checked are a, b, c
  int passes;
  int32_t a, b, c;
};

// Angles count 512 to the degree: 184320 is a full turn and reads back as 0, 46080 is 90 degrees,
// and atan_512(512) gives 45 * 512 = 23040. pocket_add stores 300 - 256 = 44. every_tics(4, 1000)
// fires on ticks 0, 4 and 8, hence 3. In the drag case pass 1 turns 5 into -5 and leaves it in a;
// pass 2 copies that to b, flips the velocity again and ends with a = 5. The second pop finds an
// empty stack and leaves position 11 alone.
const BrainCase kBrainCases[] = {
    {"local beyond the variables reads 0",
     "var a = 5\nvar b = 7\nvar c = 9\nc = local(element, 0)\na = local(element, 128)\n"
     "b = local(element, -1)",
     1, 0, 0, 5},
    {"local_set by number, 128 ignored",
     "var a = 0\nvar b = 0\nvar c = 3\nlocal_set(element, 1, 77)\nlocal_set(element, 128, 1)\n"
     "a = local(element, 2)",
     1, 3, 77, 3},
    {"register reads a raw word, rotation reads normalised",
     "var a = 0\nvar b = 0\nvar c = 0\nrotation_x_set(element, -1)\na = rotation_x(element)\n"
     "b = register(element, 6)\nrotation_y_set(element, 184320)\nc = rotation_y(element)",
     1, 184319, -1, 0},
    {"pocket_add wraps modulo 256",
     "var a = 0\nvar b = 0\nvar c = 0\npocket_add(element, 0, 300)\na = pocket(element, 0)\n"
     "pocket_set(element, 1, -1)\nb = pocket(element, 1)\nc = pocket(element, 844)",
     1, 44, 255, 0},
    {"signal_reset on all bits set",
     "var a = 0\nvar b = 0\nvar c = 0\nsignal_set(element, -1)\nsignal_reset(element, 1)\n"
     "a = signal(element, -1)\nb = signal(element, 1)\nc = state(0, -1)",
     1, 0x0FFFFFFE, 0, 0},
    {"credits and score are one word",
     "var a = 0\nvar b = 0\nvar c = 0\ncredits_set(element, 5)\nscore_add(element, 2)\n"
     "a = credits(element)\nb = score(element)\nc = register(element, 23)",
     1, 7, 7, 7},
    {"divide", "var a = 0\nvar b = 0\nvar c = 0\na = divide(7, 0)\nb = divide(-7, 2)\nc = divide(7, -1)",
     1, 2147483647, -3, -7},
    {"wrap", "var a = 0\nvar b = 0\nvar c = 0\na = wrap(-5, 0, 4)\nb = wrap(-1, 0, 4)\nc = wrap(3, 5, 5)",
     1, 0, 4, 5},
    {"limit and between",
     "var a = 0\nvar b = 0\nvar c = 0\na = limit(10, 0, 10)\nb = limit(11, 0, 10)\nc = between(10, 0, 10)",
     1, 10, 10, -1},
    {"512-unit functions",
     "var a = 0\nvar b = 0\nvar c = 0\na = sqrt_512(4)\nb = sin_512(46080)\nc = atan_512(512)", 1,
     1024, 512, 23040},
    {"every_tics(4, 1000) on ticks 0 to 8",
     "var a = 0\nvar b = 0\nvar c = 0\nif every_tics(4, 1000)\na = a + 1\nendif\nb = b + 1", 9, 3, 9, 0},
    {"drag with k = 0 flips a small velocity",
     "var a = 0\nvar b = 0\nvar c = 0\nif c = 0\nvelocity_x_set(element, 5)\nc = 1\nendif\n"
     "drag(element, 0)\nb = a\na = velocity_x(element)",
     2, 5, -5, 1},
    {"friction 512 keeps, 0 stops",
     "var a = 0\nvar b = 0\nvar c = 0\nvelocity_x_set(element, 1000)\nvelocity_y_set(element, 1000)\n"
     "friction(element, 512)\na = velocity_x(element)\nfriction(element, 0)\nb = velocity_y(element)",
     1, 1000, 0, 0},
    {"track on itself gives zero angles",
     "var a = 1\nvar b = 1\nvar c = 0\nrotation_x_set(element, 500)\nrotation_y_set(element, 600)\n"
     "track(element, element)\na = rotation_x(element)\nb = rotation_y(element)",
     1, 0, 0, 0},
    {"interpolate over an empty span",
     "var a = 1\nvar b = 0\nvar c = 0\na = interpolate(5, 3, 3, 0, 10)\nb = interpolate(5, 0, 10, 0, 100)",
     1, 0, 50, 0},
    {"push and pop the motion state",
     "var a = 0\nvar b = 0\nvar c = 0\nposition_x_set(element, 11)\npush(element)\n"
     "position_x_set(element, 99)\nvelocity_x_set(element, 3)\npop(element)\na = position_x(element)\n"
     "b = velocity_x(element)\npop(element)\nc = position_x(element)",
     1, 11, 0, 11},
};

// The parameter is the name handed to --brain-backend, so one table of expected numbers binds both
// backends.
class BrainRuns : public ::testing::TestWithParam<const char*> {};

// All cases share one base, each overwriting test.brn. The checks do not stop at a failure, so one
// bad case leaves the others to be run, and the case's description tells which one it was.
TEST_P(BrainRuns, EdgeCasesHoldInCompiledBrains) {
  TempBase base;
  ASSERT_FALSE(base.path.empty());
  for (const BrainCase& c : kBrainCases) {
    auto v = run_brain(base, c.text, c.passes, GetParam());
    EXPECT_EQ(v["a"], c.a) << c.what;
    EXPECT_EQ(v["b"], c.b) << c.what;
    EXPECT_EQ(v["c"], c.c) << c.what;
  }
}

INSTANTIATE_TEST_SUITE_P(Backends, BrainRuns, ::testing::Values("native", "interp"));

TEST(BrainFileInstructions, GlobalsSaveAndLoadStayInsideTheBase) {
  // The brain writes into a folder of its own in the base folder, names relative to the base
  // folder; a name that leaves the base folder and an absolute name are refused.
  TempBase base;
  fs::create_directories(base.path + "sub");
  // Both refused names lie beside the scratch folder.
  const fs::path scratch = fs::path(base.path).parent_path();
  // Carrying the scratch folder's own name keeps this file apart from those of other runs that
  // share the parent folder.
  const std::string outside = scratch.filename().string() + "-outside.txt";
  const std::string absolute = scratch.string() + "-absolute.txt";
  // Globals 3 and 4 are zeroed between save and load, so 30 and -40 can come back only from the
  // file. Global 2048 lies one past the last and reads 0.
  auto v = run_brain(base,
                     "var a = 0\nvar b = 0\nvar c = 0\nglobal_set(3, 30)\nglobal_set(4, -40)\n"
                     "globals_io_set(3, 4)\nglobals_save(\"sub/g.txt\")\n"
                     "globals_save(\"../" + outside + "\")\n"
                     "globals_save(\"" + absolute + "\")\n"
                     "global_set(3, 0)\nglobal_set(4, 0)\nglobals_load(\"sub/g.txt\")\n"
                     "a = global(3)\nb = global(4)\nc = global(2048)",
                     1, "native");
  // One value per line in the order of the range set by globals_io_set, each line ended with CR
  // LF.
  EXPECT_EQ(slurp(base.path + "sub/g.txt"), "30\r\n-40\r\n");
  EXPECT_EQ(v["a"], 30);
  EXPECT_EQ(v["b"], -40);
  EXPECT_EQ(v["c"], 0);
  // This is where "../" would lead from the base folder.
  EXPECT_FALSE(fs::exists(scratch.parent_path() / outside));
  EXPECT_FALSE(fs::exists(absolute));
}

// --allow-run is passed because an unattended run refuses to start programs without it. The
// assignment after run() shows that the brain carries on once the program is started.
TEST(BrainFileInstructions, RunStartsAProgramWithoutAShell) {
  TempBase base;
  // No shell: '>' is part of an argument. touch makes "c" and fails on "a>/.../b" (no folder
  // "a>"), where a shell would have made "a" and redirected into "b".
  auto v = run_brain(base,
                     "var a = 0\nrun(\"touch " + base.path + "c " + base.path + "a>" + base.path +
                         "b\")\na = 1",
                     1, "native", "--allow-run");
  EXPECT_EQ(v["a"], 1);
  EXPECT_TRUE(base.exists("c"));
  EXPECT_FALSE(base.exists("a"));
  EXPECT_FALSE(base.exists("b"));
}

// ---- Handlers through the function table --------------------------------------------------------

int32_t call(const char* name, int32_t a = 0, int32_t b = 0, int32_t c = 0, int32_t d = 0,
             int32_t e = 0) {
  // Handlers are reached by name, as table positions may shift. An unknown name fails the test and
  // returns 0 rather than indexing the table with a negative number.
  const int i = brain::find_function(name);
  if (i < 0) {
    ADD_FAILURE() << "no function " << name;
    return 0;
  }
  // Arguments fill the first five registers in order and unused ones are 0. The sixth stays 0
  // here; the random-argument test puts element 0 there.
  return brain::function(i).handler(CallRegs{a, b, c, d, e, 0});
}

// Calls handlers directly on element records filled in by hand, with no brain running. Elements 0
// to 3 exist and are switched on; a test sets words through s(), passes e() to a handler and reads
// the result with word().
class Handlers : public ::testing::Test {
 protected:
  void SetUp() override {
    // The arena comes first, since the records cleared below live in it. A failed assertion here
    // skips the test body.
    ASSERT_TRUE(arena::init());
    ASSERT_EQ(core::load_math_tables(ZUVEL_TEST_BASE "data/"), nullptr);
    // Records lie back to back from element 0, so one memset clears them all; the tests then count
    // on words they did not set being 0.
    std::memset(arena::state_of(0), 0, size_t(arena::kElementCount) * arena::kStateBytes);
    std::memset(project::globals(), 0, project::kGlobalCount * 4);
    project::elements().last = 3;
    for (int i = 0; i < 4; ++i) s(i)[w::flags] = project::flag::on;
    shell::reset_run_state();
  }
  // These settings outlive a test, so they are put back for the next one. Exit choice -1 is the
  // idle value that the save and resume test expects to find. Other settings a test changes, such
  // as the base folder, it has to restore itself.
  void TearDown() override {
    shell::set_date_source(nullptr);
    sim::set_model_vertex_walk(nullptr);
    brain::run_hooks() = brain::RunHooks{};
    core::config().standalone = false;
    brain::set_exit_choice(-1);
  }
  // The 32-bit value a brain holds for an element; s() gives the same record as a host pointer to
  // its 256 words.
  static int32_t e(int i) { return int32_t(arena::element_value(i)); }
  static uint32_t* s(int i) { return arena::state_of(i); }
  static int32_t word(int i, int n) { return int32_t(s(i)[n]); }
};

TEST_F(Handlers, EveryFunctionOfTheseFamiliesIsBuilt) {
  using F = brain::Family;
  const F mine[] = {F::locals,     F::globals,     F::position,  F::rotation, F::velocity,
                    F::spin,       F::credits,     F::pocket,    F::identity, F::arithmetic,
                    F::angles,     F::run_control, F::date_time, F::ports,    F::motion};
  // Counted because the loop alone would pass with no matching row at all.
  int rows = 0;
  for (int i = 0; i < brain::kFunctionCount; ++i) {
    const brain::Function& f = brain::function(i);
    for (F fam : mine)
      if (f.family == fam) {
        EXPECT_TRUE(f.built) << f.name;
        ++rows;
      }
  }
  EXPECT_GT(rows, 150);
  EXPECT_TRUE(brain::function(brain::find_function("debug")).built);
  // File handlers are looked up by their own enum, not by name in the function table, so the loop
  // above does not reach them.
  EXPECT_TRUE(brain::file_handler(brain::FileHandler::run_program).built);
  EXPECT_TRUE(brain::file_handler(brain::FileHandler::globals_save).built);
  EXPECT_TRUE(brain::file_handler(brain::FileHandler::globals_load).built);
}

TEST_F(Handlers, RegistersAndPocketStayInsideTheRecord) {
  // Word 255 is the last of the record, bytes 1020 to 1023. Stored low byte first, its top byte
  // 0xAB is byte 1023, the one pocket 843 reads below: the pocket starts at byte 1023 - 843 = 180,
  // which is word 45.
  s(1)[255] = 0xABCDEF01;
  EXPECT_EQ(call("register", e(1), 255), int32_t(0xABCDEF01));
  EXPECT_EQ(call("register", e(1), 256), 0);
  EXPECT_EQ(call("register", e(1), -1), 0);
  // Without the range check, word 256 of element 1 would be word 0 of element 2.
  call("register_set", e(1), 256, 5);
  call("register_set", e(1), -1, 5);
  EXPECT_EQ(word(2, 0), 0);  // the next record is untouched
  EXPECT_EQ(call("pocket", e(1), 843), 0xAB);  // the record's last byte
  EXPECT_EQ(call("pocket", e(1), 844), 0);
  EXPECT_EQ(call("pocket", e(1), -1), 0);
  call("pocket_set", e(1), 844, 9);
  call("pocket_add", e(1), -1, 9);
  EXPECT_EQ(word(2, 0), 0);
  // Pocket -1 would be byte 179, the top byte of word 44.
  EXPECT_EQ(word(1, 44), 0);
  // Values are cut to their low 8 bits: 0x1FF is stored as 0xFF.
  call("pocket_set", e(1), 0, 0x1FF);
  EXPECT_EQ(call("pocket", e(1), 0), 0xFF);
}

TEST_F(Handlers, GlobalsMaskSortAndRange) {
  // 2053 AND 2047 is 5, so the setter lands on global 5.
  call("global_set", 2048 + 5, 50);  // n AND 2047
  EXPECT_EQ(call("global", 5), 50);
  EXPECT_EQ(call("global", 2048 + 5), 0);  // the getter does not mask: outside is 0
  EXPECT_EQ(call("global", -1), 0);
  call("global_add", 5, INT32_MAX);
  // The sum wraps: 50 + 2147483647 comes out as -2147483599. The expected value is added unsigned
  // because signed overflow is undefined in C++.
  EXPECT_EQ(call("global", 5), int32_t(50u + uint32_t(INT32_MAX)));
  const int32_t values[] = {9, -3, 7, 7, 0};
  for (int i = 0; i < 5; ++i) call("global_set", 10 + i, values[i]);
  call("globals_sort", 10, 14);
  const int32_t sorted[] = {-3, 0, 7, 7, 9};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(call("global", 10 + i), sorted[i]);
  // The pair is deliberately out of order: a sort clipped to 2046..2047 would swap it and leave 1
  // in global 2047.
  call("global_set", 2047, -1);
  call("global_set", 2046, 1);
  call("globals_sort", 2046, 2048);  // bad ranges: nothing
  call("globals_sort", -1, 3);
  call("globals_sort", 5, 4);
  EXPECT_EQ(call("global", 2047), -1);
  // Both ends are masked like the setter's index: 2049 AND 2047 is 1, and -1 AND 2047 is 2047.
  call("globals_io_set", 2049, -1);
  EXPECT_EQ(sim::globals_io_range().first, 1);
  EXPECT_EQ(sim::globals_io_range().last, 2047);
}

TEST_F(Handlers, RotationCopyAddsAValidChildOffset) {
  s(0)[w::rotation_x] = 10;
  s(0)[w::rotation_y] = 20;
  s(0)[w::rotation_z] = 30;
  // Present but not yet valid: the first copy gives 20, and once the flag is set the second gives
  // 20 + 5 = 25.
  s(0)[w::child_rotation_y] = 5;
  call("rotation_copy", e(0), e(1));
  EXPECT_EQ(word(1, w::rotation_y), 20);
  s(0)[w::flags] |= project::flag::child_offset_valid;
  call("rotation_copy", e(0), e(1));
  EXPECT_EQ(word(1, w::rotation_y), 25);
  call("rotation_copy", e(0), e(0));  // onto itself: copy, then the offset once
  EXPECT_EQ(word(0, w::rotation_y), 25);
  s(0)[w::velocity_z] = 7;
  call("velocity_copy", e(0), e(2));
  EXPECT_EQ(word(2, w::velocity_z), 7);
  // Additions wrap in 32 bits: the first reaches INT32_MAX, the second goes on to INT32_MIN.
  call("position_x_add", e(2), INT32_MAX);
  call("position_x_add", e(2), 1);
  EXPECT_EQ(word(2, w::position_x), INT32_MIN);
}

TEST_F(Handlers, FlagsKeepTheTopBitsRule) {
  s(0)[w::flags] = 0xFFFFFFFF;
  // The low 28 bits lose the bits in the mask, while the top four keep just those the mask has.
  // Mask 1 has no top bits, so 0xFFFFFFFF becomes 0x0FFFFFFE; in the next case 0xF0000000 with
  // mask 0x30000000 becomes 0x30000000.
  call("state_reset", e(0), 1);
  EXPECT_EQ(s(0)[w::flags], 0x0FFFFFFEu);
  s(0)[w::flags] = 0xF0000000;
  call("state_reset", e(0), int32_t(0x30000000));  // keeps the top bits the mask has
  EXPECT_EQ(s(0)[w::flags], 0x30000000u);
  call("state_set", e(0), 1);
  EXPECT_EQ(call("state", e(0), 1), 1);
  EXPECT_EQ(call("state", 0, -1), 0);
}

TEST_F(Handlers, IdentityAndNavigation) {
  EXPECT_EQ(call("first_element"), e(0));
  EXPECT_EQ(call("last_element"), e(3));
  // The number is an offset from the given element: 1 + 2 = 3, and below 1 - 1 = 0.
  EXPECT_EQ(call("element_index", e(1), 2), e(3));
  EXPECT_EQ(call("element_index", e(1), -1), e(0));
  s(2)[w::radius] = 3;
  s(2)[w::radius_max] = 4;
  // The record holds the radius in coarse units and the function answers in units 512 times finer:
  // 3 gives 1536.
  EXPECT_EQ(call("radius", e(2)), 3 * 512);
  EXPECT_EQ(call("radius_max", e(2)), 4 * 512);
  const int32_t box[] = {10, 20, 30, -1, -2, -3};
  // The six box words are consecutive, maxima before minima. dimension_abs counts them from 1, so
  // n = 4 reads -1 and gives 512; 0 and 7 fall outside and give 0.
  for (int n = 0; n < 6; ++n) s(2)[w::box_max_x + n] = uint32_t(box[n]);
  for (int n = 1; n <= 6; ++n) EXPECT_EQ(call("dimension_abs", e(2), n), std::abs(box[n - 1]) * 512);
  EXPECT_EQ(call("dimension_abs", e(2), 0), 0);
  EXPECT_EQ(call("dimension_abs", e(2), 7), 0);
  call("timer_set", e(2), 41);
  EXPECT_EQ(call("timer", e(2)), 41);
  call("element_id_set", e(2), 6);
  EXPECT_EQ(call("element_id", e(2)), 6);
}

TEST_F(Handlers, TypeReadsTheAspectTag) {
  uint8_t* objects = arena::block(arena::Block::aspect_objects);
  // The position in this list is the number `type` returns, 0 for ".03d" up to 10 for ".m3d". The
  // last entry is an unknown tag and gives -1.
  const char* exts[] = {".03d", ".a3d", ".b3d", ".e3d", ".f3d", ".g3d",
                        ".h3d", ".i3d", ".l3d", ".v3d", ".m3d", ".xyz"};
  for (int k = 0; k < 12; ++k) {
    // Tags are stored back to front, ".a3d" as the bytes "d3a.", one object every 64 bytes.
    for (int j = 0; j < 4; ++j) objects[64 * k + j] = uint8_t(exts[k][3 - j]);
    s(1)[w::current_aspect] = arena::address32(objects + 64 * k);
    EXPECT_EQ(call("type", e(1)), k == 11 ? -1 : k) << exts[k];
  }
  s(1)[w::current_aspect] = arena::address32(objects + 3);  // not an object start
  EXPECT_EQ(call("type", e(1)), -1);
  s(1)[w::current_aspect] = 0x12345678;
  EXPECT_EQ(call("type", e(1)), -1);
  EXPECT_EQ(call("type", 0), -1);
}

// A model of three vertices for `bottom` (coarse units).
int three_vertices(const uint8_t*, sim::VertexVisitor visit, void* context) {
  // Each vertex has a part to play: y = -100 is the lowest point upright, z = 200 becomes the
  // lowest once the model is pitched, and the middle one must not win in either pose.
  visit(context, 0, -100, 0);
  visit(context, 50, 40, 0);
  visit(context, 0, 0, 200);
  return 3;
}

TEST_F(Handlers, BottomTurnsTheScaledModel) {
  uint8_t* objects = arena::block(arena::Block::aspect_objects);
  std::memcpy(objects, "d3a.", 4);
  s(1)[w::current_aspect] = arena::address32(objects);
  // A scale of 1000 leaves the model at its own size; 500 halves it, so -100 becomes -50.
  s(1)[w::scale_x] = s(1)[w::scale_y] = s(1)[w::scale_z] = 1000;
  // The largest 32-bit value stands for no lowest point, here and for the camera at the end.
  EXPECT_EQ(call("bottom", e(1)), 2147483647);  // no vertex source yet
  sim::set_model_vertex_walk(three_vertices);
  EXPECT_EQ(call("bottom", e(1)), -100 * 512);
  s(1)[w::scale_y] = 500;
  EXPECT_EQ(call("bottom", e(1)), -50 * 512);
  // Scaling comes before turning. z = 200 keeps its full scale and is turned to -200; turning
  // first would let the halved y scale bring it to -100.
  s(1)[w::rotation_x] = 46080;  // 90 degrees about X: +z goes down
  EXPECT_EQ(call("bottom", e(1)), -200 * 512);
  s(1)[w::rotation_x] = 0;
  s(1)[w::rotation_y] = 46080;  // heading does not matter
  EXPECT_EQ(call("bottom", e(1)), -50 * 512);
  std::memcpy(objects, "d30.", 4);  // a camera: no model
  EXPECT_EQ(call("bottom", e(1)), 2147483647);
}

TEST_F(Handlers, NearestAndRandomElementUseTheChannelMask) {
  // 0 at the origin asks; 1 at 10 m (id 1), 2 at 5 m (id 2), 3 at 5 m (id 3), off later.
  s(1)[w::position_x] = 10 * 512000;
  s(2)[w::position_z] = 5 * 512000;
  s(3)[w::position_x] = uint32_t(-5 * 512000);
  s(1)[w::id] = 1;
  s(2)[w::id] = 2;
  s(3)[w::id] = 3;
  EXPECT_EQ(call("nearest_element", e(0), -1), e(2));  // tie with 3: lowest index
  // A candidate's id must share a bit with the mask. Id 2 AND 1 is 0, which rules out element 2;
  // ids 1 and 3 both match, and 5 m beats 10 m.
  EXPECT_EQ(call("nearest_element", e(0), 1), e(3));
  EXPECT_EQ(call("nearest_element", e(0), 0), 0);
  EXPECT_EQ(call("nearest_element", 0, -1), 0);
  // The draw is repeated to show that the asking element is not handed back.
  for (int i = 0; i < 50; ++i) {
    const int32_t r = call("random_element", e(0));
    EXPECT_TRUE(r == e(1) || r == e(2) || r == e(3));
  }
  s(3)[w::flags] = 0;
  s(2)[w::id] = 0;  // no channel: never a candidate
  EXPECT_EQ(call("nearest_element", e(0), -1), e(1));
  // With one candidate left the random choice has a fixed answer.
  EXPECT_EQ(call("random_element", e(0)), e(1));
  s(1)[w::flags] = 0;
  EXPECT_EQ(call("random_element", e(0)), 0);
  EXPECT_EQ(call("random_element", 0), 0);
}

TEST_F(Handlers, ArithmeticEdges) {
  // Division cuts toward zero: -7 / 2 is -3. Overflow wraps, so 65536 * 65536 gives 0 and
  // INT32_MIN / -1 stays INT32_MIN. wrap works on a span that includes both ends: 7 in 0..4 has
  // span 5 and gives 2. For the whole 32-bit range that span is 2^32, which no longer fits in a
  // word, so the value must come back unchanged.
  struct Case {
    const char* f;
    int32_t a, b, c, want;
  } cases[] = {
      {"divide", 7, 0, 0, 2147483647},    {"divide", -7, 2, 0, -3},
      {"divide", INT32_MIN, -1, 0, INT32_MIN}, {"absolute_value", INT32_MIN, 0, 0, INT32_MIN},
      {"abs", -5, 0, 0, 5},               {"sum", INT32_MAX, 1, 0, INT32_MIN},
      {"subtract", INT32_MIN, 1, 0, INT32_MAX}, {"multiply", 65536, 65536, 0, 0},
      {"between", 11, 0, 10, 0},          {"between", 0, 0, 10, -1},
      {"limit", -1, 0, 5, 0},             {"limit", 5, 0, 5, 5},
      {"wrap", 7, 0, 4, 2},               {"wrap", -10, 0, 9, 0},
      {"wrap", INT32_MIN, INT32_MIN, INT32_MAX, INT32_MIN},
      {"random", 5, 5, 0, 5},             {"sqrt_512", -1, 0, 0, INT32_MIN},
      {"sin_512", 46080, 0, 0, 512},      {"cos_512", 92160, 0, 0, -512},
      {"atan_512", 512, 0, 0, 23040},     {"tan_512", 0, 0, 0, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(call(c.f, c.a, c.b, c.c), c.want) << c.f << "(" << c.a << "," << c.b << "," << c.c << ")";
  for (int i = 0; i < 200; ++i) {
    const int32_t r = call("random", 14, 10);  // swapped
    EXPECT_GE(r, 10);
    EXPECT_LE(r, 14);
  }
  // The generator's position shows whether a number was drawn, which the returned value could not
  // tell.
  const int position = core::random_position();
  call("random", 5, 5);
  EXPECT_EQ(core::random_position(), position);  // equal bounds take no random number
}

TEST_F(Handlers, RandomPositionXzDoesNotSwap) {
  // The arguments are the x pair followed by the z pair: 10, 10 gives x = 10, and the reversed 30,
  // 20 gives z = 30, where `random` would have swapped its bounds.
  call("random_position_xz", e(1), 10, 10, 30, 20);  // a >= b gives a
  EXPECT_EQ(word(1, w::position_x), 10);
  EXPECT_EQ(word(1, w::position_z), 30);
  for (int i = 0; i < 50; ++i) {
    call("random_position_xz", e(1), -5, 5, 100, 101);
    EXPECT_GE(word(1, w::position_x), -5);
    EXPECT_LE(word(1, w::position_x), 5);
    EXPECT_GE(word(1, w::position_z), 100);
    EXPECT_LE(word(1, w::position_z), 101);
  }
}

TEST_F(Handlers, NonElementsReadZeroAndChangeNothing) {
  // Null, a small number, an address inside a record rather than at its start, one 257 records
  // past element 0, and -1.
  const int32_t bad[] = {0, 4, e(1) + 4, int32_t(arena::element_value(0) + 257 * 1024), -1};
  // A non-zero fill makes both mistakes visible: a getter that reads a record returns something
  // other than 0, and a stray write breaks the pattern.
  for (int i = 0; i < 4; ++i) std::memset(s(i), 0x5A, arena::kStateBytes);
  const char* getters[] = {"position_x", "rotation_y", "velocity_z", "spin_x", "credits",
                           "element_id", "timer", "radius", "radius_max", "speed", "velocity"};
  const char* setters[] = {"position_x_set", "rotation_z_add", "velocity_y_set", "spin_x_add",
                           "credits_set", "element_id_set", "timer_set", "signal_set",
                           "state_reset", "gravity", "friction", "velocity_update", "push"};
  for (int32_t v : bad) {
    for (const char* g : getters) EXPECT_EQ(call(g, v), 0) << g;
    EXPECT_EQ(call("local", v, 0), 0);
    EXPECT_EQ(call("register", v, 0), 0);
    EXPECT_EQ(call("pocket", v, 0), 0);
    EXPECT_EQ(call("signal", v, -1), 0);
    EXPECT_EQ(call("dimension_abs", v, 1), 0);
    EXPECT_EQ(call("nearest_element", v, -1), 0);
    for (const char* f : setters) call(f, v, 1, 1, 1, 1);
    call("local_set", v, 0, 1);
    call("register_set", v, 0, 1);
    call("pocket_set", v, 0, 1);
    call("position_copy", v, e(0));
    // Copies are tried with the bad value on either side, as a copy from a non-element must not
    // overwrite a real target with zeros.
    call("position_copy", e(0), v);
    call("rotation_copy", v, e(0));
  }
  for (int i = 0; i < 4; ++i)
    for (int k = 0; k < 256; ++k) ASSERT_EQ(s(i)[k], 0x5A5A5A5Au) << i << " " << k;
  // `push` is among the setters, and a refused one must not leave an entry behind.
  EXPECT_EQ(shell::motion_stack_depth(), 0);
}

// Every handler of these families with arguments drawn from elements, near-elements and
// extreme numbers: nothing may fault (the guard pages around the states would), and only the
// elements passed in may change.
TEST_F(Handlers, AnyArgumentsStayInsideTheBlocks) {
  using F = brain::Family;
  const F mine[] = {F::locals,   F::globals,    F::position, F::rotation, F::velocity,
                    F::spin,     F::credits,    F::pocket,   F::identity, F::arithmetic,
                    F::angles,   F::date_time,  F::ports,    F::motion};
  // Mixes the last index and the first one beyond it for several functions: 255 and 256 for
  // registers, 843 and 844 for the pocket, 2047 and 2048 for globals. The addresses include one
  // record before element 0, four bytes before it, and a spot just past element 255.
  const int32_t pool[] = {0, 1, -1, 4, 128, 255, 256, 843, 844, 2047, 2048, INT32_MIN, INT32_MAX,
                          e(0), e(1), e(3), e(1) + 4, e(0) - 1024, e(0) - 4,
                          int32_t(arena::scratch_value()), int32_t(arena::element_value(255)),
                          int32_t(arena::element_value(255) + 1024 + 4)};
  constexpr int kPool = sizeof(pool) / sizeof(pool[0]);
  // Elements 4 to 254, 251 records, are filled as a tripwire that the last loop checks word by
  // word.
  std::memset(arena::state_of(4), 0x33, size_t(251) * arena::kStateBytes);
  uint32_t seed = 12345;
  auto next = [&] {
    // A small generator with a fixed seed makes a failure repeat exactly. The index is taken from
    // bit 16 upwards because the low bits of such a generator repeat after short periods.
    seed = seed * 1103515245u + 12345u;
    return pool[(seed >> 16) % kPool];
  };
  for (int i = 0; i < brain::kFunctionCount; ++i) {
    const brain::Function& f = brain::function(i);
    bool ours = false;
    for (F fam : mine) ours |= f.family == fam;
    if (!ours) continue;
    for (int round = 0; round < 300; ++round) {
      CallRegs r{next(), next(), next(), next(), next(), uint32_t(e(0))};
      // Elements 4..254 are never passed: keep them out of the arguments.
      int32_t* args[] = {&r.eax, &r.ebx, &r.ecx, &r.edx, &r.esi};
      for (int32_t* a : args) {
        // Element 255 may still be passed, so it is left out both of this test and of the final
        // check.
        const int k = arena::element_index(uint32_t(*a));
        if (k >= 4 && k < 255) *a = e(0);
      }
      // Results are ignored: what counts is where the handler reads and writes.
      f.handler(r);
    }
  }
  for (int i = 4; i < 255; ++i)
    for (int k = 0; k < 256; ++k) ASSERT_EQ(s(i)[k], 0x33333333u) << i << " " << k;
}

TEST_F(Handlers, MotionStackHolds128Entries) {
  for (int i = 0; i < 130; ++i) {
    s(0)[w::position_x] = uint32_t(i);
    call("push", e(0));
  }
  EXPECT_EQ(shell::motion_stack_depth(), 128);
  // Set after the pushes: entries are copies, so the popped spin is the 0 recorded earlier, not
  // 99. The entry may also go to another element than the one pushed.
  s(0)[w::spin_z] = 99;
  call("pop", e(1));
  EXPECT_EQ(word(1, w::position_x), 127);  // the 129th and 130th pushes were dropped
  EXPECT_EQ(word(1, w::spin_z), 0);
  EXPECT_EQ(word(1, w::flags), int32_t(project::flag::on));  // only words 3..14 change
  // 127 entries remain for 200 pops. The last real one is the first push, position 0, and the pops
  // after it must leave the element as it is.
  for (int i = 0; i < 200; ++i) call("pop", e(1));
  EXPECT_EQ(shell::motion_stack_depth(), 0);
  EXPECT_EQ(word(1, w::position_x), 0);
}

TEST_F(Handlers, RunControlWords) {
  call("exit", -3);
  EXPECT_EQ(brain::exit_choice(), -3);
  shell::play_state().quality_copy = 0x30F;
  const uint32_t quality = core::config().quality;
  EXPECT_EQ(call("engine_get"), 0x30F);
  call("engine_set", 0x123);
  EXPECT_EQ(call("engine_get"), 0x123);
  EXPECT_EQ(core::config().quality, quality);  // only the run's copy changes
  // The result is built from bits and masked with the argument: 1 for the standalone runtime, 2
  // for reset_globals, so both give 3 and mask 2 leaves 2.
  EXPECT_EQ(call("exemode", -1), 0);
  core::config().standalone = true;
  EXPECT_EQ(call("exemode", -1), 1);
  project::tool_settings().reset_globals = 1;
  EXPECT_EQ(call("exemode", -1), 3);
  EXPECT_EQ(call("exemode", 2), 2);
  // Put back here because TearDown does not touch the tool settings.
  project::tool_settings().reset_globals = 0;
  call("debug", -2);
  EXPECT_TRUE(brain::debug_bar().shown);
  EXPECT_EQ(brain::debug_bar().value, -2);
  brain::debug_bar_reset();
  EXPECT_FALSE(brain::debug_bar().shown);
  call("flash", 0x1F3);  // low 8 bits, the whole canvas
  // The first and the last pixel stand in for the whole canvas.
  EXPECT_EQ(overlay::canvas()[0], 0xF3);
  EXPECT_EQ(overlay::canvas()[overlay::kCanvasWidth * overlay::kCanvasHeight - 1], 0xF3);
  // Port reads answer 0; the write below just has to return.
  for (const char* port : {"input_b", "input_w", "input_d"}) EXPECT_EQ(call(port, 0x378), 0);
  call("output_b", 0x378, 0xFF);
}

TEST_F(Handlers, YearOnTheCenturyBoundaries) {
  struct Case {
    int year, want;
  } cases[] = {{2049, 2049}, {1950, 1950}, {2000, 2000}, {1999, 1999}};
  // Static so that the lambda can return it without a capture.
  static shell::DateTime now;
  shell::set_date_source([] { return now; });
  for (const Case& c : cases) {
    now = {c.year, 1, 1, 0, 0, 0};
    EXPECT_EQ(call("year"), c.want) << c.year;
  }
  // All six fields differ, so a function that returned the wrong one would show.
  now = {2024, 12, 31, 23, 59, 58};
  EXPECT_EQ(call("month"), 12);
  EXPECT_EQ(call("day"), 31);
  EXPECT_EQ(call("hour"), 23);
  EXPECT_EQ(call("minute"), 59);
  EXPECT_EQ(call("second"), 58);
  // Without a source of its own the function goes back to the default clock, hence a range and not
  // a fixed year.
  shell::set_date_source(nullptr);
  const int32_t y = call("year");
  EXPECT_GE(y, 2020);
  EXPECT_LE(y, 2049);
}

TEST_F(Handlers, SaveAndResumeOnlyInTheMultiProjectRuntime) {
  TempBase base;
  const std::string old_base = core::config().base;
  core::config().base = base.path;
  core::strings_init();
  call("save_x", 3);
  EXPECT_FALSE(base.exists("curr3.dat"));  // not in the multi-project runtime
  core::config().standalone = true;
  // The level number has no project behind it here, so a hook supplies 7, which should turn up as
  // the first word of the saved file.
  brain::run_hooks().runtime_level = [] { return int32_t(7); };
  const int volume = sound::primary_volume();
  s(2)[w::position_y] = 1234;
  call("save_x", 3);
  ASSERT_TRUE(base.exists("curr3.dat"));
  const std::string file = slurp(base.path + "curr3.dat");
  // An assertion, since the copies below read at fixed offsets inside the file.
  ASSERT_EQ(file.size(), size_t(project::kStateFileBytes));
  int32_t level = 0, y = 0;
  std::memcpy(&level, file.data(), 4);
  // Element records start after an 8-byte head, 1024 bytes each: element 2 begins at 8 + 2048 =
  // 2056, and a word's number times 4 is added to that.
  std::memcpy(&y, file.data() + 8 + 2 * 1024 + 4 * w::position_y, 4);
  EXPECT_EQ(level, 7);
  EXPECT_EQ(y, 1234);
  EXPECT_EQ(sound::primary_volume(), volume);  // muted only while writing
  call("resume_x", 4);  // no such file: nothing
  EXPECT_EQ(brain::exit_choice(), -1);
  call("resume_x", 3);
  // Resuming shows up as exit choice -4 plus the slot number.
  EXPECT_EQ(brain::exit_choice(), -4);
  EXPECT_EQ(brain::resume_slot(), 3);
  core::config().base = old_base;
}

TEST_F(Handlers, PauseRestoresTheVolume) {
  const int volume = sound::primary_volume();
  call("pause");  // headless: the wait for a key ends at once
  EXPECT_EQ(sound::primary_volume(), volume);
}

TEST(StartProgram, LooksInTheBaseFolderThenOnPath) {
  TempBase base;
  const std::string old_base = core::config().base;
  core::config().base = base.path;
  // The script writes into its first argument, so the file proves both that the program was found
  // in the base folder and that the argument reached it.
  base.write("maker", "#!/bin/sh\necho made > \"$1\"\n");
  // A newly written file has no execute permission.
  chmod((base.path + "maker").c_str(), 0755);
  // `false` waits for the program to end, which is why its output can be read on the next line.
  EXPECT_GT(shell::start_program(("maker " + base.path + "out1").c_str(), false), 0);
  EXPECT_EQ(slurp(base.path + "out1"), "made\n");
  // Blanks separate arguments, runs of blanks are one separator.
  EXPECT_GT(shell::start_program(("touch   " + base.path + "x  " + base.path + "y").c_str(), false), 0);
  EXPECT_TRUE(base.exists("x"));
  EXPECT_TRUE(base.exists("y"));
  // A relative path with a folder is looked up in the base folder only.
  EXPECT_EQ(shell::start_program("bin/true", false), -1);
  EXPECT_EQ(shell::start_program("no-such-program-zuvel", false), -1);
  // An empty line and one of blanks both hold no program name.
  EXPECT_EQ(shell::start_program("", false), -1);
  EXPECT_EQ(shell::start_program("   ", false), -1);
  // A task does not wait; it is collected later.
  EXPECT_GT(shell::start_program(("touch " + base.path + "task").c_str(), true), 0);
  // Polls for up to 200 * 10 ms = 2 seconds and stops as soon as the file appears.
  for (int i = 0; i < 200 && !base.exists("task"); ++i) usleep(10000);
  EXPECT_TRUE(base.exists("task"));
  core::config().base = old_base;
}

// A project starts a program only with the user's leave: a run with a display asks once per
// project and command line (a YES is kept in the user's data folder), an unattended run needs
// --allow-run.
TEST(StartProgram, TheUserIsAskedFirst) {
  TempBase base;
  fs::create_directories(base.path + "data");
  shell::Session& s = shell::session();
  // A copy, while s refers to the live session; it is what the end of the test puts back.
  const shell::Session old = s;
  const core::Config old_config = core::config();
  core::config().base = base.path;
  core::config().data = base.path + "data/";
  s.project_path = "projects/a.prj";
  static std::vector<std::string> asked;
  // The answer is the button's number counted from 1: 1 is YES, 2 is NO.
  static int answer = 2;
  // Static storage outlives the test body, so a repeated run in one process would otherwise start
  // with old questions.
  asked.clear();
  platform::set_message_handler([](const std::string& text, const std::vector<std::string>& buttons) {
    asked.push_back(text);
    EXPECT_EQ(buttons, (std::vector<std::string>{" YES ", " NO "}));
    return answer;
  });
  const char* line = "maker one two";

  core::config().headless = true;  // unattended: refused without asking
  s.allow_run = false;
  EXPECT_FALSE(shell::program_allowed(line));
  s.allow_run = true;
  // Drops refusals kept for the run, so that the new setting is what decides.
  shell::forget_refused_programs();
  EXPECT_TRUE(shell::program_allowed(line));
  EXPECT_TRUE(asked.empty());

  core::config().headless = false;  // with a display: NO is kept for the run, YES for the project
  s.allow_run = false;
  shell::forget_refused_programs();
  EXPECT_FALSE(shell::program_allowed(line));
  EXPECT_FALSE(shell::program_allowed(line));
  // Two calls but one question: the second refusal came from memory.
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0], "This project wants to start a program:|maker one two|Allow it for this project?");
  shell::forget_refused_programs();
  answer = 1;
  EXPECT_TRUE(shell::program_allowed(line));
  EXPECT_EQ(asked.size(), 2u);
  // The handler would now say NO, so a true result can come only from the stored YES.
  answer = 2;
  EXPECT_TRUE(shell::program_allowed(line));  // remembered
  // One line per permission: the project's full path, a bar and the command line, ended with CR
  // LF. Both parts have to match, as the next two calls show.
  EXPECT_EQ(slurp(base.path + "data/runallow.txt"), base.path + "projects/a.prj|maker one two\r\n");
  EXPECT_FALSE(shell::program_allowed("maker other"));  // another command line: asked again
  s.project_path = "projects/b.prj";
  EXPECT_FALSE(shell::program_allowed(line));  // another project: asked again
  EXPECT_EQ(asked.size(), 4u);
  s.input_script = "script.txt";  // scripted: unattended
  // Clears the NO just given for project b, so the refusal below comes from the run being
  // unattended; the count staying at 4 shows that nobody was asked.
  shell::forget_refused_programs();
  EXPECT_FALSE(shell::program_allowed(line));
  EXPECT_EQ(asked.size(), 4u);

  // The handler and the refusals are global too, and the handler would go on answering for later
  // tests.
  platform::set_message_handler(nullptr);
  shell::forget_refused_programs();
  s = old;
  core::config() = old_config;
}

}  // namespace
