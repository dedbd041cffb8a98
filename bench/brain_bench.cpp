// Brain compiler and executor speed: compiling a 500-line brain and a project of 256 different
// 200-line brains; running the benchmark brain (80 statements of arithmetic and comparisons and
// three motion calls) on one element and on 256 elements, on both backends. Reports passes per
// second and nanoseconds per statement.
#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "brain/compiler.h"
#include "brain/executor.h"
#include "brain/functions.h"
#include "core/arena.h"
#include "core/files.h"
#include "core/strings.h"
#include "project/element.h"

namespace {

namespace fs = std::filesystem;

const fs::path& folder() {
  static const fs::path dir = [] {
    fs::path d = fs::temp_directory_path() / "zuvel_brain_bench";
    fs::create_directories(d);
    return d;
  }();
  return dir;
}

std::string write(const std::string& name, const std::string& text) {
  const std::string path = (folder() / name).string();
  core::write_whole(path, text.data(), text.size());
  return path;
}

// A brain of about `lines` statement lines: declarations, arithmetic with every operator,
// comparisons, if/else blocks, calls and square brackets; `salt` makes brains differ.
std::string make_brain(int lines, int salt) {
  std::string s = "; generated benchmark brain\r\n";
  for (int v = 0; v < 12; ++v) s += "var v" + std::to_string(v) + " = " + std::to_string(v * 3 + salt) + "\r\n";
  int n = 12;
  for (int i = 0; n < lines; ++i) {
    const std::string a = "v" + std::to_string((i + salt) % 12), b = "v" + std::to_string((i * 7 + 3) % 12),
                      c = "v" + std::to_string((i * 5 + 1) % 12), k = std::to_string(i % 97 + 1);
    switch (i % 8) {
      case 0: s += a + " = " + b + " + " + k + " * " + c + "\r\n"; n += 1; break;
      case 1: s += a + " = [" + b + " - " + c + "] / " + k + "\r\n"; n += 1; break;
      case 2: s += "if " + a + " > " + b + " and " + c + " <> " + k + "\r\n" + a + " = -" + a + "\r\nelse\r\n" +
                   b + " = " + b + " xor " + k + "\r\nendif\r\n"; n += 5; break;
      case 3: s += a + " = abs(" + b + " - 3) + local(element, " + std::to_string(i % 12) + ")\r\n"; n += 1; break;
      case 4: s += c + " = " + a + " <= -" + b + " or " + c + " >= 2.5mt\r\n"; n += 1; break;
      case 5: s += "position_x_add(element, " + a + " / 16)\r\n"; n += 1; break;
      case 6: s += a + " = " + a + " * 3 - -" + b + " + [" + c + " / -" + k + "]\r\n"; n += 1; break;
      default: s += "if " + a + " < 0\r\n" + a + " = 0 ; clamp\r\nendif\r\n"; n += 3; break;
    }
  }
  return s;
}

void setup(const std::vector<std::string>& brains) {
  core::strings_init();
  brain::set_error_reporter([](std::string_view text) {
    std::fprintf(stderr, "%.*s\n", int(text.size()), text.data());
  });
  brain::set_warning_reporter([](std::string_view) {});
  project::elements().last = int(brains.size()) - 1;
  for (size_t i = 0; i < brains.size(); ++i) {
    std::memset(arena::state_of(int(i)), 0, arena::kStateBytes);
    arena::state_of(int(i))[22] = 1;  // on
    core::assign(project::element_line(int(i)), "Bench|x|x|" + brains[i]);
  }
}

void BM_Compile500Lines(benchmark::State& state) {
  setup({write("compile500.brn", make_brain(500, 0))});
  for (auto _ : state) brain::compile_all_brains();
  state.counters["lines/s"] = benchmark::Counter(500.0 * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Compile500Lines)->Unit(benchmark::kMicrosecond);

// 256 different 200-line brains need about 2 MB of code (8 KB each), four times brain memory,
// so they are compiled as eight projects of 32 elements each per iteration.
void BM_Compile256Brains(benchmark::State& state) {
  std::vector<std::string> brains;
  for (int i = 0; i < 256; ++i) brains.push_back(write("p" + std::to_string(i) + ".brn", make_brain(200, i)));
  setup(std::vector<std::string>(brains.begin(), brains.begin() + 32));
  for (auto _ : state) {
    for (int part = 0; part < 8; ++part) {
      for (int i = 0; i < 32; ++i)
        core::assign(project::element_line(i), "Bench|x|x|" + brains[size_t(part * 32 + i)]);
      brain::compile_all_brains();
    }
  }
  for (int i = 0; i < 32; ++i)
    if (brain::brain_info(i).failed) state.SkipWithError("a brain did not compile");
  state.counters["lines/s"] = benchmark::Counter(256.0 * 200 * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Compile256Brains)->Unit(benchmark::kMillisecond);

// The benchmark brain: /work/shared/bench/brainlike.brn when it is there, else the same text.
std::string brainlike() {
  std::string bytes;
  if (core::read_whole("/work/shared/bench/brainlike.brn", bytes)) return write("brainlike.brn", bytes);
  std::string s = "var a\r\nvar c\r\nvar acc\r\nvar lt\r\n";
  for (int i = 0; i < 10; ++i)
    s += "a = a + 3\r\nc = c - a * 2\r\nif a > 1000\r\na = 0\r\nendif\r\nc = c + a / 7\r\nacc = acc + c\r\nlt = a < c\r\n";
  s += "gravity(element, 0, -100, 0)\r\nfriction(element, 500)\r\nvelocity_update(element)\r\n";
  return write("brainlike.brn", s);
}

constexpr double kStatements = 83;  // statements run per pass of the benchmark brain

void run_passes(benchmark::State& state, int elements, const char* backend) {
  const std::string b = brainlike();
  setup(std::vector<std::string>(size_t(elements), b));
  brain::compile_all_brains();
  if (!brain::select_backend(backend)) {
    state.SkipWithError("backend not available");
    return;
  }
  for (auto _ : state) brain::run_brains();
  brain::select_backend("");
  state.counters["passes/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["ns/statement"] = benchmark::Counter(
      double(state.iterations()) * elements * kStatements * 1e-9,
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_RunBrainlike(benchmark::State& state) { run_passes(state, 1, "native"); }
void BM_RunBrainlikeInterp(benchmark::State& state) { run_passes(state, 1, "interp"); }
void BM_Run256Brainlike(benchmark::State& state) { run_passes(state, 256, "native"); }
void BM_Run256BrainlikeInterp(benchmark::State& state) { run_passes(state, 256, "interp"); }
BENCHMARK(BM_RunBrainlike);
BENCHMARK(BM_RunBrainlikeInterp);
BENCHMARK(BM_Run256Brainlike)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Run256BrainlikeInterp)->Unit(benchmark::kMicrosecond);

// The benchmark brain written directly in C++ (what an optimising compiler makes of the same
// statements, divisions by the constant included): the yardstick for the generated code.
__attribute__((noinline)) void brainlike_cpp(uint32_t* s, brain::Handler h[3]) {
  int32_t a = int32_t(s[255]), c = int32_t(s[254]), acc = int32_t(s[253]), lt = int32_t(s[252]);
  for (int k = 0; k < 10; ++k) {
    a = a + 3;
    c = c - a * 2;
    if (a > 1000) a = 0;
    c = c + a / 7;
    acc = acc + c;
    lt = a < c;
  }
  s[255] = uint32_t(a), s[254] = uint32_t(c), s[253] = uint32_t(acc), s[252] = uint32_t(lt);
  const uint32_t e = arena::address32(s);
  h[0](brain::CallRegs{int32_t(e), 0, -100, 0, 0, e});
  h[1](brain::CallRegs{int32_t(e), 500, 0, 0, 0, e});
  h[2](brain::CallRegs{int32_t(e), 0, 0, 0, 0, e});
}

void BM_RunBrainlikeCpp(benchmark::State& state) {
  core::strings_init();
  brain::Handler h[3] = {brain::function(brain::find_function("gravity")).handler,
                         brain::function(brain::find_function("friction")).handler,
                         brain::function(brain::find_function("velocity_update")).handler};
  uint32_t* s = arena::state_of(0);
  for (auto _ : state) {
    brainlike_cpp(s, h);
    benchmark::ClobberMemory();
  }
  state.counters["passes/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["ns/statement"] = benchmark::Counter(double(state.iterations()) * kStatements * 1e-9,
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_RunBrainlikeCpp);

// A brain of long dependent chains ("x = x * 3 + 1 - y * 2 + ..."): where keeping EAX instead of
// reloading the temporary just stored matters most.
void run_chain(benchmark::State& state, bool reuse) {
  std::string s = "var x\r\nvar y = 5\r\n";
  for (int i = 0; i < 20; ++i) s += "x = x * 3 + 1 - y * 2 + x / 3 - 7 + y\r\n";
  core::strings_init();
  setup({write("chain.brn", s)});
  brain::set_reuse_accumulator(reuse);
  brain::compile_all_brains();
  brain::set_reuse_accumulator(true);
  for (auto _ : state) brain::run_brains();
  state.counters["ns/statement"] = benchmark::Counter(double(state.iterations()) * 20 * 1e-9,
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
void BM_RunChain(benchmark::State& state) { run_chain(state, true); }
void BM_RunChainPlain(benchmark::State& state) { run_chain(state, false); }
BENCHMARK(BM_RunChain);
BENCHMARK(BM_RunChainPlain);

// The plain templates: every operand reloaded from its temporary.
void BM_RunBrainlikePlain(benchmark::State& state) {
  brain::set_reuse_accumulator(false);
  run_passes(state, 1, "native");
  brain::set_reuse_accumulator(true);
}
BENCHMARK(BM_RunBrainlikePlain);

}  // namespace

BENCHMARK_MAIN();
