// The motion family in the execution benchmark: 256 elements that each call gravity, thrust,
// friction, velocity_update, spin_update and distance once per pass, measured through the
// function table's handlers and through compiled brains run by the executor. Reports the time
// per handler call (items = handler calls).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "project/brainfile.h"
#include "brain/compiler.h"
#include "brain/executor.h"
#include "brain/functions.h"
#include "core/arena.h"
#include "core/math.h"
#include "core/strings.h"
#include "project/element.h"
#include "project/objects.h"

namespace {

namespace w = project::word;
constexpr int kElements = 256;
// Sizes the handler table and scales the item counts, so both the table and the brain text below
// have to make exactly this many calls per element.
constexpr int kCallsPerElement = 6;

// Puts the elements in the same starting state for each benchmark, since the arena is shared and
// the handlers of an earlier benchmark have already changed positions and speeds in it.
void setup_states() {
  arena::init();
  core::load_math_tables(ZUVEL_BENCH_BASE "data/");
  for (int i = 0; i < kElements; ++i) {
    uint32_t* s = arena::state_of(i);
    std::memset(s, 0, arena::kStateBytes);
    s[w::flags] = project::flag::on;
    // The elements start in a row along x, 5120 units apart: element 3 is at 15360, so its
    // starting distance to element 0 differs from that of its neighbours.
    s[w::position_x] = uint32_t(i * 5120);
    s[w::rotation_y] = uint32_t(i * 720);
    s[w::spin_y] = 64;
  }
  // This is the index of the last element, not a count: 255 for 256 elements.
  project::elements().last = kElements - 1;
}

void BM_MotionHandlers(benchmark::State& state) {
  setup_states();
  // The order matters, because the loop below picks handlers by position: h[0] is gravity and h[5]
  // is distance.
  const char* names[kCallsPerElement] = {"gravity", "thrust", "friction", "velocity_update",
                                         "spin_update", "distance"};
  brain::Handler h[kCallsPerElement];
  // The lookup by name happens before the timed loop, so only the handler calls are measured.
  for (int k = 0; k < kCallsPerElement; ++k) h[k] = brain::function(brain::find_function(names[k])).handler;
  const int32_t target = int32_t(arena::element_value(0));
  for (auto _ : state) {
    for (int i = 0; i < kElements; ++i) {
      const int32_t e = int32_t(arena::element_value(i));
      // The element value comes first, then the script's arguments in order, so gravity(element,
      // 0, -20, 0) becomes e, 0, -20, 0. The last member repeats the element value as unsigned.
      h[0](brain::CallRegs{e, 0, -20, 0, 0, uint32_t(e)});
      h[1](brain::CallRegs{e, 300, 0, 0, 0, uint32_t(e)});
      h[2](brain::CallRegs{e, 500, 0, 0, 0, uint32_t(e)});
      h[3](brain::CallRegs{e, 0, 0, 0, 0, uint32_t(e)});
      h[4](brain::CallRegs{e, 0, 0, 0, 0, uint32_t(e)});
      benchmark::DoNotOptimize(h[5](brain::CallRegs{e, target, 0, 0, 0, uint32_t(e)}));
    }
  }
  // One iteration is a whole pass of 256 * 6 = 1536 handler calls, which makes the reported item
  // time a time per call.
  state.SetItemsProcessed(state.iterations() * kElements * kCallsPerElement);
}
BENCHMARK(BM_MotionHandlers);

// One handler at a time over the 256 elements.
void BM_MotionHandler(benchmark::State& state, const char* name, int32_t b, bool target) {
  setup_states();
  const brain::Handler h = brain::function(brain::find_function(name)).handler;
  const int32_t first = int32_t(arena::element_value(0));
  for (auto _ : state) {
    for (int i = 0; i < kElements; ++i) {
      const int32_t e = int32_t(arena::element_value(i));
      // With target set, the second value is element 0, as distance needs; otherwise it is the
      // plain amount b. The -20 goes to whichever handler is measured and sits where gravity takes
      // its second amount.
      benchmark::DoNotOptimize(h(brain::CallRegs{e, target ? first : b, -20, 0, 0, uint32_t(e)}));
    }
  }
  state.SetItemsProcessed(state.iterations() * kElements);
}
BENCHMARK_CAPTURE(BM_MotionHandler, gravity, "gravity", 0, false);
BENCHMARK_CAPTURE(BM_MotionHandler, thrust, "thrust", 300, false);
BENCHMARK_CAPTURE(BM_MotionHandler, friction, "friction", 500, false);
BENCHMARK_CAPTURE(BM_MotionHandler, velocity_update, "velocity_update", 0, false);
BENCHMARK_CAPTURE(BM_MotionHandler, spin_update, "spin_update", 0, false);
BENCHMARK_CAPTURE(BM_MotionHandler, distance, "distance", 0, true);

// 256 elements sharing one brain that makes the six calls; one executor pass per iteration.
void BM_MotionBrains(benchmark::State& state, const char* backend) {
  setup_states();
  core::strings_init();
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "zuvel-bench-motion";
  std::filesystem::create_directories(dir);
  const std::string brain = (dir / "motion.brn").string();
  // The stream is a temporary, so it is closed at the end of this statement and the brain is
  // complete on disk before the compiler reads it.
  std::ofstream(brain, std::ios::binary)
      << "var d = 0\r\n"
         "gravity(element, 0, -20, 0)\r\nthrust(element, 300)\r\nfriction(element, 500)\r\n"
         "velocity_update(element)\r\nspin_update(element)\r\nd = distance(element, element#1)\r\n";
  // Fields are separated by bars and the brain's path is the fourth. The same line goes to each
  // element, so they all name one brain file.
  const std::string line =
      "Bench|cameras/default_.03d|./sounds/null_.wav|" + brain +
      "|0|0|0|0|0|0|0.000|0|0.000|0|0|0|0.000|0.000|0.000|0|0|0|0.000|0.000|0.000|0|0|0|0|0|1|"
      "0|1|0|0|0|160/120/479/359/0/20&40/7|0/1|4096/2/50/0|0";
  for (int i = 0; i < kElements; ++i) core::assign(project::element_line(i), line);
  project::init_states(project::InitOptions{});
  // A string_view need not end in a zero byte, hence the explicit length in the format.
  brain::set_error_reporter([](std::string_view text) {
    std::fprintf(stderr, "%.*s\n", int(text.size()), text.data());
  });
  brain::compile_all_brains();
  if (!brain::select_backend(backend)) {
    state.SkipWithError("backend not available");
    return;
  }
  for (auto _ : state) brain::run_brains();
  brain::select_backend("");
  // Counts the same 1536 calls per pass as BM_MotionHandlers, so the two item times can be
  // compared directly.
  state.SetItemsProcessed(state.iterations() * kElements * kCallsPerElement);
  std::filesystem::remove_all(dir);
}
BENCHMARK_CAPTURE(BM_MotionBrains, native, "native");
BENCHMARK_CAPTURE(BM_MotionBrains, interp, "interp");

}  // namespace
