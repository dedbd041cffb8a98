// zuvel.ini and data/curpaths.ini: read at start of every tool, written after the tools that
// save the project.
#include "project/settings.h"

#include <string>

#include "core/files.h"
#include "project/project_file.h"
#include "core/config.h"

namespace project {
namespace {

constexpr int kSettingsSlot = 0;

// The tool settings, the default paths and the track path of zuvel.ini as last read.
struct SettingsState {
  ToolSettings settings;
  core::Str paths[kPathLines + 1] = {};
  core::Str track_path = {};
  void reset() { *this = SettingsState{}; }
};
constinit SettingsState g_state;

// Indexed by line number, with entry 0 as filler. The paths are relative to the base folder, and a
// null entry marks a line that must not get that folder in front.
constexpr const char* kPathDefaults[kPathLines + 1] = {
    "",
    "3dshapes/default_.a3d",
    "bckgrnds/default_.g3d",
    "brains/default_.brn",
    "sprites/default_.pcx",
    "3dsfiles/default_.3ds",
    "elements/myele/default_.ele",
    "sprites/default_.pcx",
    "frames/default_.pcx",
    "images/default_.pcx",
    "projects/myprj/default.prj",
    "visuals/default_.v3d",
    "sounds/default_.wav",
    "sprites/default_.pcx",
    nullptr,  // 14: external brain editor, empty
    "counters/default_.pcx",
    "grndmaps/default_.pcx",
    nullptr,  // 17: the title
    "images/jeep002_.pcx",
    "images/jeep004_.pcx",
    "images/jeep005_.pcx",
    "images/jeep006_.pcx",
    "images/jeep001_.pcx",
    "images/jeep003_.pcx",
};

using core::base_folder;
using core::data_folder;

std::string settings_path() { return data_folder() + "zuvel.ini"; }
std::string paths_path() { return base_folder() + "data/curpaths.ini"; }
std::string render_scale_path() { return base_folder() + kRenderScaleFile; }

// The numbers of zuvel.ini in line order (line 18 and 19 are texts).
int32_t* number_line(int line) {
  ToolSettings& s = g_state.settings;
  if (line >= 1 && line <= 3) return &s.carried[line - 1];
  if (line >= 4 && line <= 7) return &s.editor_view[line - 4];
  if (line >= 8 && line <= 11) return &s.second_view[line - 8];
  switch (line) {
    case 12: return &s.element_kit;
    case 13: return &s.element_page;
    case 14: return &s.reset_globals;
    case 15: return &s.sprite_clipping;
    case 16: return &s.project_kit;
    case 17: return &s.project_page;
    case 20: return &s.middle_of_limits;
  }
  // Null tells the callers that the line is a text, not a number.
  return nullptr;
}

// Reads up to count lines of path; each(line number, text). False when it cannot be opened.
template <class Each>
bool read_lines(const std::string& path, int count, Each each) {
  if (!core::open_read(kSettingsSlot, path)) return false;
  core::select_read(kSettingsSlot);
  core::Temp line;
  for (int n = 1; n <= count; ++n) {
    core::assign(*line, core::read_line());
    const bool end = core::end_flag() != 0;
    if (end && line->len == 0) break;  // nothing after the last line end
    each(n, line.view());
    // A last line without a line end comes with the end flag set but with text in it, so it is
    // handed on before the loop stops.
    if (end) break;
  }
  core::unselect_read();
  core::close_slot(kSettingsSlot);
  return true;
}

}  // namespace

ToolSettings& tool_settings() { return g_state.settings; }

// A line outside 1..23 lands on the spare entry 0, which is never written to the file.
core::Str& browser_path(int line) { return g_state.paths[line >= 1 && line <= kPathLines ? line : 0]; }
core::Str& track_path() { return g_state.track_path; }

void paths_load() {
  const std::string base = base_folder();
  // The defaults go in first, so a missing or short file leaves them standing in the lines it does
  // not supply.
  for (int n = 1; n <= kPathLines; ++n) {
    if (n == kTitleLine) core::assign(g_state.paths[n], core::kProductName);
    else if (!kPathDefaults[n]) core::assign(g_state.paths[n], "");
    else core::assign(g_state.paths[n], base + kPathDefaults[n]);
  }
  read_lines(paths_path(), kPathLines, [](int n, std::string_view text) {
    // The title is free text, so its backslashes must survive; the other lines are paths and get
    // forward slashes.
    if (n == kTitleLine) core::assign(g_state.paths[n], text);
    else core::assign(g_state.paths[n], core::replace_all(text, "\\", "/"));
  });
  core::assign(g_state.track_path, base + "tracks/default_.i3d");
}

void settings_load() {
  const bool opened = read_lines(settings_path(), 20, [](int n, std::string_view text) {
    if (int32_t* v = number_line(n)) *v = core::to_int(text);
    else if (n == 18) core::assign(g_state.settings.last_element_file, text);
    else if (n == 19) core::assign(current_project().description, text);
  });
  if (!opened) {
    g_state.settings.carried[0] = 0;
    g_state.settings.carried[1] = 512;
    g_state.settings.carried[2] = 0;
  }
  paths_load();
}

bool settings_save(std::string* failed) {
  // A save counts as done only when close_slot succeeds, since its result replaces that of the
  // open.
  auto save = [&](const std::string& path, auto lines) {
    bool ok = core::open_write(kSettingsSlot, path);
    if (ok) {
      core::select_write(kSettingsSlot);
      lines();
      core::unselect_write();
      ok = core::close_slot(kSettingsSlot);
    }
    if (!ok && failed) *failed = path;
    return ok;
  };
  const bool settings = save(settings_path(), [] {
    for (int n = 1; n <= 20; ++n) {
      if (const int32_t* v = number_line(n)) core::print_line(core::from_int(*v));
      else if (n == 18) core::print_line(g_state.settings.last_element_file);
      else core::print_line(current_project().description);
    }
  });
  // Runs even if the first save failed. When both fail, *failed names this second file.
  const bool paths = save(paths_path(), [] {
    for (int n = 1; n <= kPathLines; ++n) core::print_line(g_state.paths[n]);
  });
  return settings && paths;
}

bool render_scale_valid(std::string_view value) {
  for (const char* choice : kRenderScales)
    if (value == choice) return true;
  return false;
}

std::string kept_render_scale() {
  std::string value;
  // The text is copied into value because the line buffer is gone once read_lines returns.
  read_lines(render_scale_path(), 1, [&](int, std::string_view text) { value = core::trim_view(text); });
  return render_scale_valid(value) ? value : "";
}

// The value is not checked here; one outside kRenderScales would be written but read back as no
// choice.
bool keep_render_scale(std::string_view value) {
  const std::string line = std::string(value) + "\r\n";
  return core::write_whole(render_scale_path(), line.data(), line.size());
}

}  // namespace project
