// Logic cost of one run-loop tick without drawing: input pump, typed key, races, collisions,
// joysticks and one executor pass, for projects of 16 to 256 elements running the benchmark
// brain. Reported per tick (microseconds) at each size.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "brain/compiler.h"
#include "core/arena.h"
#include "core/math.h"
#include "core/strings.h"
#include "input/input.h"
#include "platform/platform.h"
#include "project/element.h"
#include "project/objects.h"
#include "shell/play_steps.h"
#include "input/typed_keys.h"
#include "core/config.h"

namespace {

namespace fs = std::filesystem;

// The static initialiser runs once per process, so the file is written on the first call and later
// calls, one for each element, just return the path.
std::string brain_path() {
  static const std::string path = [] {
    std::ifstream in(ZUVEL_SOURCE_DIR "../shared/bench/brainlike.brn", std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    std::string text = ss.str();
    // A source file that can't be opened leaves the text empty, and this small brain takes its
    // place.
    if (text.empty()) text = "var a\r\na = a + 1\r\nposition_x_add(element, a)\r\n";
    const fs::path p = fs::temp_directory_path() / "zuvel_bench_tick.brn";
    std::ofstream(p, std::ios::binary) << text;
    return p.string();
  }();
  return path;
}

// n camera elements at spread positions, each with the benchmark brain.
void make_project(int n) {
  // Starts from a new list, because the sizes run one after another in the same process.
  project::elements() = project::ElementList{};
  for (int i = 0; i < n; ++i) {
    core::assign(project::element_line(i), "");
    // Raised as the list grows, so that the element is already within the list when its fields are
    // set.
    project::elements().last = i;
    project::line_field_set(i, project::field::name, "E" + std::to_string(i));
    project::line_field_set(i, project::field::brain, brain_path());
    // Rows of 16 along x: element 37 gets x = 5 and z = 2.
    project::line_field_set(i, project::field::position_x, std::to_string(i % 16));
    project::line_field_set(i, project::field::position_z, std::to_string(i / 16));
    project::line_field_set(i, project::field::options, "1");
    project::line_field_set(i, project::field::type, "0");
  }
  // These steps come after the loop because they work on the finished lines; the brains are
  // compiled up to the last index, n - 1.
  project::load_aspects({});
  project::init_states({});
  brain::compile_all_brains(n - 1);
}

// Brains run last, after the input, race and collision steps of the same tick.
void tick() {
  input::pump();
  input::next_typed_key();
  shell::play_steps::advance_races();
  shell::play_steps::detect_collisions();
  input::poll_joysticks();
  shell::play_steps::run_brains();
}

void BM_LogicTick(benchmark::State& state) {
  // Shared setup is done once for all four sizes. The data folder has to be set in the
  // configuration before the math tables are loaded from it.
  static bool ready = [] {
    core::strings_init();
    core::config().base = ZUVEL_BENCH_BASE;
    core::config().data = std::string(ZUVEL_BENCH_BASE) + "data/";
    core::load_math_tables(core::config().data);
    platform::Options o;
    o.headless = true;
    return platform::open(o);
  }();
  benchmark::DoNotOptimize(ready);
  // The project is built outside the timed loop, so reading and compiling brains does not count
  // towards the tick.
  make_project(int(state.range(0)));
  for (auto _ : state) tick();
  state.counters["elements"] = double(state.range(0));
}
BENCHMARK(BM_LogicTick)->Arg(16)->Arg(64)->Arg(128)->Arg(256)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
