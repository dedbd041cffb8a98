// Brain files from anywhere: random and mutated brain text, and brains generated from the fuzz
// bytes, compiled and (when they compiled and hold no loop) run for a few executor passes on
// the native backend. Nothing may crash, fault, or write outside the blocks brains own.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "fuzz_brain_grammar.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_brain::init_once();
  const std::string text = fuzz_brain::brain_text(data, size);
  if (std::getenv("ZUVEL_FUZZ_PRINT")) std::fwrite(text.data(), 1, text.size(), stderr);
  const brain::BrainInfo& info = fuzz_brain::compile(text);
  if (std::getenv("ZUVEL_FUZZ_PRINT"))
    std::fprintf(stderr, "entry %x end %x failed %d last %x\n", info.entry, info.end, info.failed,
                 info.end > info.entry ? *static_cast<const uint8_t*>(arena::pointer(info.end - 1)) : 0);
  // Every brain, failed or not, ends with its return instruction.
  if (info.end <= info.entry || *static_cast<const uint8_t*>(arena::pointer(info.end - 1)) != 0xC3)
    __builtin_trap();
  if (info.failed || info.backward_gotos > 0) return 0;
  brain::select_backend("native");
  for (int pass = 0; pass < 3; ++pass) brain::run_brains();
  return 0;
}
