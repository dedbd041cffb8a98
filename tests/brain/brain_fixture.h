// Helpers of the brain tests: brain text (lines joined with CR LF) into a file, compiled as the
// brain of element 0 of a one-element project, run on either backend, variables read back.
#pragma once
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "project/brainfile.h"
#include "brain/codegen_x64.h"
#include "brain/compiler.h"
#include "brain/executor.h"
#include "core/arena.h"
#include "core/files.h"
#include "core/strings.h"
#include "project/element.h"
#include "project/objects.h"
#include "tests/support/scratch.h"

namespace brain_test {

inline std::string& last_error() {
  static std::string e;
  return e;
}
inline std::vector<std::string>& last_warnings() {
  static std::vector<std::string> w;
  return w;
}
inline void capture_error(std::string_view t) { last_error() = std::string(t); }
inline void capture_warning(std::string_view t) { last_warnings().push_back(std::string(t)); }

// Brain text with '\n' line ends becomes a file with CR LF line ends.
inline std::string write_brain(const std::string& text, const std::string& name = "test.brn") {
  namespace fs = std::filesystem;
  const fs::path dir = testing_support::scratch_folder("zuvel-brain-");
  std::string bytes;
  for (char c : text) {
    if (c == '\n') bytes += "\r\n";
    else bytes += c;
  }
  const std::string path = (dir / name).string();
  core::write_whole(path, bytes.data(), bytes.size());
  return path;
}

inline std::string default_line(const std::string& name, const std::string& brain) {
  return name + "|cameras/default_.03d|./sounds/null_.wav|" + brain +
         "|0|0|0|0|0|0|0.000|0|0.000|0|0|0|0.000|0.000|0.000|0|0|0|0.000|0.000|0.000|0|0|0|0|0|1|"
         "0|1|0|1/1/2/1020|0|160/120/479/359/0/20&40/7|0/1|4096/2/50/0|14815378";
}

// Sets up elements 0..n-1 with the given brain paths (all named "Test" unless names given),
// builds their parameter lists and runs the state pass without spreads.
inline void make_project(const std::vector<std::string>& brains,
                         const std::vector<std::string>& names = {}) {
  core::strings_init();
  brain::codegen_init();
  project::elements().last = int(brains.size()) - 1;
  for (size_t i = 0; i < brains.size(); ++i) {
    std::memset(arena::state_of(int(i)), 0, arena::kStateBytes);
    core::assign(project::element_line(int(i)),
                 default_line(i < names.size() ? names[i] : "Test", brains[i]));
    project::read_declarations(int(i));
  }
  project::InitOptions options;
  project::init_states(options, &brain::operand_word);
}

struct Compiled {
  bool ok = false;
  std::string error;                 // message box text
  std::vector<uint8_t> code;         // the brain's bytes through its final C3
  uint32_t entry = 0;
  std::vector<std::string> warnings;
};

inline Compiled compile_project(const std::vector<std::string>& brains,
                                const std::vector<std::string>& names = {}) {
  make_project(brains, names);
  last_error().clear();
  last_warnings().clear();
  brain::set_error_reporter(&capture_error);
  brain::set_warning_reporter(&capture_warning);
  brain::compile_all_brains();
  brain::set_error_reporter(nullptr);
  brain::set_warning_reporter(nullptr);
  Compiled c;
  const brain::BrainInfo& info = brain::brain_info(0);
  c.ok = !info.failed;
  c.error = last_error();
  c.entry = info.entry;
  c.warnings = last_warnings();
  const uint8_t* p = static_cast<const uint8_t*>(arena::pointer(info.entry));
  c.code.assign(p, p + (info.end - info.entry));
  return c;
}

inline Compiled compile(const std::string& text) { return compile_project({write_brain(text)}); }

// Upper-case hex bytes separated by blanks (the form of `zuvel brain dump`).
inline std::string hex(const std::vector<uint8_t>& b) {
  std::string s;
  char t[4];
  for (uint8_t x : b) {
    std::snprintf(t, sizeof t, "%02X", x);
    if (!s.empty()) s += ' ';
    s += t;
  }
  return s;
}
inline std::string le32(uint32_t v) {
  return hex({uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)});
}
inline std::string temp(int n) { return le32(brain::temporary_address(n)); }

// Variables of element `element` by name, from the brain file's declarations.
inline std::map<std::string, int32_t> variables(const std::string& path, int element = 0) {
  std::string bytes;
  core::read_whole(path, bytes);
  std::map<std::string, int32_t> out;
  const auto decls = brain::declared_variables(bytes);
  const uint32_t* s = arena::state_of(element);
  for (size_t k = 0; k < decls.size(); ++k) out[decls[k].name] = int32_t(s[project::variable_byte(int(k)) / 4]);
  return out;
}

// Compiles the brain text, runs `passes` executor passes on one backend from a fresh state and
// returns the variables.
inline std::map<std::string, int32_t> run(const std::string& text, int passes,
                                          brain::Backend backend) {
  const std::string path = write_brain(text);
  compile_project({path});
  std::memset(arena::block(arena::Block::temporaries), 0, 4096);
  brain::select_backend(backend == brain::Backend::native ? "native" : "interp");
  for (int i = 0; i < passes; ++i) brain::run_brains();
  brain::select_backend("");
  return variables(path);
}

}  // namespace brain_test
