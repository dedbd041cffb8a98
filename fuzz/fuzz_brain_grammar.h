// Shared by the brain fuzz targets: turns fuzz bytes into a brain file (the bytes themselves, or
// a brain generated from them by a small grammar of the language), sets up a three-element
// project around it and replaces every handler but execute by a deterministic stand-in that
// checks its element argument, so that nothing outside the engine is touched.
#pragma once
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "brain/codegen_x64.h"
#include "brain/compiler.h"
#include "brain/executor.h"
#include "brain/functions.h"
#include "core/arena.h"
#include "core/files.h"
#include "fuzz/fuzz_folder.h"
#include "core/strings.h"
#include "project/element.h"

namespace fuzz_brain {

class Bytes {
 public:
  Bytes(const uint8_t* d, size_t n) : d_(d), n_(n) {}
  bool more() const { return at_ < n_; }
  uint32_t next() { return at_ < n_ ? d_[at_++] : 0; }
  uint32_t pick(uint32_t n) { return n ? next() % n : 0; }

 private:
  const uint8_t* d_;
  size_t n_, at_ = 0;
};

inline std::string operand(Bytes& b) {
  static const char* units[] = {"", "mt", "dg", "ms", "rm"};
  switch (b.pick(12)) {
    case 0: case 1: case 2: case 3: return "v" + std::to_string(b.pick(6));
    case 4: return std::to_string(int32_t(b.next() << 24 | b.next() << 16 | b.next() << 8 | b.next()));
    case 5: return std::to_string(b.pick(20)) + (b.pick(2) ? "." + std::to_string(b.pick(1000)) : "") +
                   units[b.pick(5)];
    case 6: return b.pick(3) ? "element" : "element#" + std::string(b.pick(2) ? "-" : "") +
                                               std::to_string(b.pick(300));
    case 7: return "@" + std::to_string(b.pick(1100));
    case 8: return "-" + operand(b);
    default: return std::to_string(int(b.pick(2001)) - 1000);
  }
}

inline std::string expression(Bytes& b, int depth) {
  static const char* ops[] = {" + ", " - ", " * ", " / ", " = ", " <> ", " < ", " > ", " <= ",
                              " >= ", " and ", " or ", " xor ", " >< ", " =< ", " => ", "-", "--"};
  std::string s = depth > 0 && b.pick(4) == 0 ? "[" + expression(b, depth - 1) + "]" : operand(b);
  const int n = int(b.pick(4));
  for (int i = 0; i < n; ++i) {
    s += ops[b.pick(sizeof ops / sizeof ops[0])];
    const uint32_t k = b.pick(6);
    if (k == 0 && depth > 0) {
      s += "[" + expression(b, depth - 1) + "]";
    } else if (k == 1 && depth > 0) {
      const brain::Function& f = brain::function(int(b.pick(brain::kFunctionCount)));
      int args = f.arg_count + (b.pick(8) == 0 ? int(b.pick(3)) - 1 : 0);
      s += (b.pick(4) == 0 ? "-" : "") + std::string(f.name) + "(";
      for (int a = 0; a < args; ++a) s += (a ? ", " : "") + expression(b, depth - 1);
      s += ")";
    } else {
      s += operand(b);
    }
  }
  return s;
}

inline std::string generate(Bytes& b) {
  std::string s;
  const int vars = int(b.pick(7));
  for (int v = 0; v < vars; ++v)
    s += "var v" + std::to_string(v) + (b.pick(2) ? " = " + operand(b) : "") + "\r\n";
  int open_ifs = 0;
  while (b.more()) {
    switch (b.pick(16)) {
      case 0: case 1: case 2: case 3: case 4:
        s += "v" + std::to_string(b.pick(6)) + " = " + expression(b, 3) + "\r\n";
        break;
      case 5: case 6:
        s += "if " + expression(b, 2) + "\r\n";
        ++open_ifs;
        break;
      case 7:
        s += open_ifs > 0 || b.pick(8) == 0 ? "else\r\n" : "; else\r\n";
        break;
      case 8:
        if (open_ifs > 0 || b.pick(8) == 0) s += "endif\r\n", --open_ifs;
        break;
      case 9: s += "goto l" + std::to_string(b.pick(4)) + "\r\n"; break;
      case 10: s += "l" + std::to_string(b.pick(4)) + ":\r\n"; break;
      case 11: s += expression(b, 3) + "\r\n"; break;
      case 12: s += "execute(element" + std::string(b.pick(2) ? "#1" : "") + ")\r\n"; break;
      case 13: s += b.pick(2) ? "run(\"x y\")\r\n" : "globals_save(\".\\g.txt\")\r\n"; break;
      case 14: s += "visual_color_set(element, " + operand(b) + ", 1, 2) editor ; c\r\n"; break;
      default: s += "; comment " + std::to_string(b.next()) + "\r\n"; break;
    }
  }
  while (open_ifs-- > 0) s += "endif\r\n";
  return s;
}

// The brain file text for fuzz input: odd first byte -> generated, else the bytes as they are.
inline std::string brain_text(const uint8_t* data, size_t size) {
  if (size > 0 && (data[0] & 1)) {
    Bytes b(data + 1, size - 1);
    return generate(b);
  }
  return std::string(reinterpret_cast<const char*>(data), size);
}

// Deterministic stand-in handler: checks the element argument, writes one word of it.
inline int32_t stand_in(const brain::CallRegs& r) {
  if (uint32_t* s = brain::element_arg(r.eax)) s[3] += uint32_t(r.ebx);
  if (!arena::element_state(r.edi)) __builtin_trap();  // EDI is always the current element
  return int32_t(uint32_t(r.eax) ^ (uint32_t(r.ebx) * 3u) ^ uint32_t(r.ecx) ^ uint32_t(r.edx) ^
                 uint32_t(r.esi));
}

inline void quiet(std::string_view) {}

inline void init_once() {
  static bool done = false;
  if (done) return;
  done = true;
  core::strings_init();
  brain::codegen_init();
  const int execute = brain::find_function("execute");
  for (int s = 0; s < brain::kStubCount; ++s)
    if (s != execute) brain::replace_stub_handler(s, &stand_in);
  brain::set_error_reporter(&quiet);
  brain::set_warning_reporter(&quiet);
  brain::set_base_folder("/nonexistent-zuvel-fuzz-base/");
  brain::set_execute_budget(500);
}

// Writes text as the brain of elements 0 and 1 (element 2 has none), compiles the project and
// switches the three elements on. Returns the brain info of element 0.
inline const brain::BrainInfo& compile(const std::string& text) {
  // In the target's own small folder, and not flushed to disk: a save that waits for the disk,
  // or tidies a crowded folder such as /tmp, would cost more than the compile.
  static const std::string path = fuzz_support::scratch_folder("brain") + "fuzz.brn";
  fuzz_support::write_file(path, text);
  project::elements().last = 2;
  for (int i = 0; i < 3; ++i) {
    std::memset(arena::state_of(i), 0, arena::kStateBytes);
    arena::state_of(i)[22] = 1;
    core::assign(project::element_line(i), std::string("Fuzz|x|x|") + (i < 2 ? path : "-"));
  }
  std::memset(arena::block(arena::Block::temporaries), 0, 4096);
  brain::compile_all_brains();
  return brain::brain_info(0);
}

}  // namespace fuzz_brain
