// Fuzz target of the small files the engine reads beside a project: input scripts, runmode.ini,
// globals files and state files. The first byte chooses the reader; the rest is the file.
// Checked: a script feeds only what it parsed, globals stay within their range, and a state
// file never changes a brain entry.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "core/arena.h"
#include "core/config.h"
#include "core/strings.h"
#include "fuzz/fuzz_folder.h"
#include "platform/input_script.h"
#include "project/brainfile.h"
#include "project/element.h"
#include "shell/session.h"

namespace {

namespace fs = std::filesystem;

std::string g_base;

void write(const std::string& path, std::string_view bytes) { fuzz_support::write_file(path, bytes); }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (!arena::init()) std::abort();
  core::strings_init();
  g_base = fuzz_support::scratch_folder("text");
  core::config().base = g_base;
  core::config().data = g_base + "data/";
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const uint8_t kind = data[0];
  const std::string_view in(reinterpret_cast<const char*>(data + 1), size - 1);
  switch (kind % 4) {
    case 0: {
      platform::InputScript script;
      std::string error;
      if (!script.parse(std::string(in), error)) return 0;
      platform::InputState state{};
      for (uint32_t pump = 0; pump < 64 && !script.done(); pump += 1 + (kind >> 2)) script.feed(pump, state);
      script.feed(0xFFFFFFFFu, state);
      if (!script.done()) __builtin_trap();
      break;
    }
    case 1: {
      write(g_base + "runmode.ini", in);
      shell::read_runmode_ini();
      break;
    }
    case 2: {
      write(g_base + "g.txt", in);
      int32_t* g = project::globals();
      std::memset(g, 0x5A, 2048 * 4);
      const int first = kind >> 2, last = first + 7;
      project::globals_load("g.txt", first, last);
      for (int i = 0; i < 2048; ++i)
        if ((i < first || i > last) && g[i] != 0x5A5A5A5A) __builtin_trap();
      break;
    }
    default: {
      write(g_base + "curr3.dat", in);
      for (int i = 0; i < arena::kElementCount; ++i) arena::state_of(i)[project::word::brain_entry] = uint32_t(i);
      int32_t level = 0, hearer = 0;
      project::state_file_header(3, &level, &hearer);
      project::state_file_restore(3);
      for (int i = 0; i < arena::kElementCount; ++i)
        if (arena::state_of(i)[project::word::brain_entry] != uint32_t(i)) __builtin_trap();
      break;
    }
  }
  return 0;
}
