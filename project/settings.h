// Tool settings kept between starts: zuvel.ini in the data folder (twenty lines) and
// data/curpaths.ini in the base folder (the last path of each file browser, 23 lines).
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "core/strings.h"

namespace project {

struct ToolSettings {
  int32_t carried[3] = {0, 512, 0};  // lines 1..3, carried unchanged
  int32_t editor_view[4] = {};       // lines 4..7: brain text editor top offset, text length,
                                     // cursor column, cursor row
  int32_t second_view[4] = {};       // lines 8..11: view state no tool opens; carried
  int32_t element_kit = 0;           // lines 12, 13: element resource-kit browser position
  int32_t element_page = 0;
  int32_t reset_globals = 0;         // line 14: "Reset Global Variables" (1 = yes)
  int32_t sprite_clipping = 0;       // line 15: 1 = sprites only inside their clip rectangle
  int32_t project_kit = 0;           // lines 16, 17: project resource-kit browser position
  int32_t project_page = 0;
  core::Str last_element_file{};     // line 18: carried
  // line 19 is the project description (current_project().description)
  int32_t middle_of_limits = 0;      // line 20: "Load/Move to middle of resource limitation"
};
ToolSettings& tool_settings();

// The browser paths of data/curpaths.ini, lines 1..23 (index 0 unused).
constexpr int kPathLines = 23;
constexpr int kTitleLine = 17;  // the stand-alone title, not a path
namespace paths {
constexpr int shapes = 1, backgrounds = 2, brains = 3, sprites = 4, models_3ds = 5, elements = 6,
              sprites_2 = 7, frames = 8, images = 9, projects = 10, visuals = 11, sounds = 12,
              sprites_3 = 13, brain_editor = 14, counters = 15, ground_maps = 16, title = 17,
              image_1 = 18, image_2 = 19, image_3 = 20, image_4 = 21, image_5 = 22,
              image_6 = 23;
}
core::Str& browser_path(int line);  // 1..23
core::Str& track_path();            // base + "tracks/default_.i3d", never stored

// Reads zuvel.ini (a missing file sets lines 1..3 to 0, 512, 0 and leaves the rest) and then
// data/curpaths.ini. Lines missing at the end of a short file keep their values.
void settings_load();
// Writes zuvel.ini and data/curpaths.ini. False when one cannot be written (it keeps its old
// content; *failed names it).
bool settings_save(std::string* failed = nullptr);
// Reads data/curpaths.ini or sets its defaults; then the track path.
void paths_load();

// The render scale, kept on the first line of this file in the base folder (zuvel.ini's lines
// stay as they are): one of the choices below, in the order a settings item steps through them.
constexpr const char* kRenderScaleFile = "data/zuvel-render.ini";
constexpr const char* kRenderScales[] = {"1", "2", "3", "4", "auto"};
bool render_scale_valid(std::string_view value);
// The kept choice; "" when none is kept or the line holds none of the choices.
std::string kept_render_scale();
// Keeps a choice through the safe save. False when it cannot be written (the old file stays;
// core::last_write_error says why).
bool keep_render_scale(std::string_view value);

}  // namespace project
