// The two brain backends against each other: a random brain runs a few executor passes on the
// native code and on the interpreter from the same start, and every element state (brain
// variables included) must be equal after every pass. The interpreter also stops on anything
// the generator should never emit (it reports a fault, which ends the run here).
#include <cstdint>
#include <cstring>

#include "fuzz_brain_grammar.h"

namespace {

constexpr int kElements = 3;
constexpr int kPasses = 4;
uint32_t g_start[kElements][256];
uint32_t g_native[kPasses][kElements][256];
bool g_fault = false;

void watch(std::string_view text) {
  if (text.find("fault") != std::string_view::npos) g_fault = true;
}

void restore() {
  for (int i = 0; i < kElements; ++i) std::memcpy(arena::state_of(i), g_start[i], 1024);
  std::memset(arena::block(arena::Block::temporaries), 0, 4096);
  brain::set_tick_counter(0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_brain::init_once();
  brain::set_executor_reporter(&watch);
  const std::string text = fuzz_brain::brain_text(data, size);
  const brain::BrainInfo& info = fuzz_brain::compile(text);
  if (info.failed || info.backward_gotos > 0) return 0;
  for (int i = 0; i < kElements; ++i) std::memcpy(g_start[i], arena::state_of(i), 1024);

  brain::select_backend("native");
  restore();
  for (int p = 0; p < kPasses; ++p) {
    brain::run_brains();
    for (int i = 0; i < kElements; ++i) std::memcpy(g_native[p][i], arena::state_of(i), 1024);
  }
  brain::select_backend("interp");
  restore();
  g_fault = false;
  for (int p = 0; p < kPasses; ++p) {
    brain::run_brains();
    if (g_fault) __builtin_trap();
    for (int i = 0; i < kElements; ++i)
      if (std::memcmp(g_native[p][i], arena::state_of(i), 1024) != 0) __builtin_trap();
  }
  return 0;
}
