// Fuzz target of the project loader and the brain header reader: the input is a project file, optionally followed by
// "\0COL\0" and a collision file and by "\0INI\0" and a zuvel.ini / curpaths.ini. Each is
// loaded, saved and loaded again. Checked: the list stays within 256 elements of at most 1020
// characters, the spare slot stays empty, and nothing is written outside the base folder.
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "project/brainfile.h"
#include "core/strings.h"
#include "project/element.h"
#include "project/project_file.h"
#include "project/settings.h"
#include "core/config.h"
#include "fuzz/fuzz_folder.h"

namespace {

namespace fs = std::filesystem;

std::string g_base;

void write(const std::string& path, std::string_view bytes) { fuzz_support::write_file(path, bytes); }

void check_list() {
  const project::ElementList& list = project::elements();
  if (list.last < -1 || list.last > 255) __builtin_trap();
  for (int i = 0; i < project::kLineSlots; ++i)
    if (project::element_line(i).len < 0 || project::element_line(i).len > core::kMaxLength) __builtin_trap();
  if (project::element_line(list.last + 1).len != 0) __builtin_trap();
}

void quiet(std::string_view) {}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  core::strings_init();
  g_base = fuzz_support::scratch_folder("project");
  core::config().base = g_base;
  core::config().data = g_base + "data/";
  project::set_reporter(quiet);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view in(reinterpret_cast<const char*>(data), size);
  std::string_view col, ini;
  const size_t c = in.find(std::string_view("\0COL\0", 5));
  const size_t i = in.find(std::string_view("\0INI\0", 5));
  std::string_view prj = in.substr(0, std::min(c, i));
  if (c != std::string_view::npos) col = in.substr(c + 5, i > c ? i - c - 5 : std::string_view::npos);
  if (i != std::string_view::npos) ini = in.substr(i + 5, c > i ? c - i - 5 : std::string_view::npos);

  std::error_code ec;
  fs::remove_all(g_base + "brains", ec);
  fs::create_directories(g_base + "brains", ec);
  write(g_base + "in.prj", prj);
  if (c != std::string_view::npos) write(g_base + "in.col", col);
  else fs::remove(g_base + "in.col", ec);
  if (i != std::string_view::npos) {
    write(g_base + "data/zuvel.ini", ini);
    write(g_base + "data/curpaths.ini", ini);
    project::settings_load();
    project::settings_save();
    project::settings_load();
  }

  const int pool = core::pool_used();
  project::project_load(g_base + "in.prj");
  check_list();
  // The brains that came out of the sections: headers, parameter lists, descriptions.
  for (int e = 0; e <= project::elements().last && e < 4; ++e) {
    project::header_signature(project::line_path(e, project::field::brain));
    project::read_declarations(e);
    project::parameter_description(e, e);
    uint32_t state[256];
    project::apply_parameters(e, state, nullptr);
  }
  check_list();
  project::project_save(g_base + "out.prj");
  project::project_load(g_base + "out.prj");
  check_list();
  // Moves and deletes on whatever was loaded.
  const int last = project::elements().last;
  if (last >= 0) {
    project::element_move(0, last + 1);
    project::element_delete(last);
    check_list();
  }
  if (core::pool_used() != pool) __builtin_trap();
  return 0;
}
