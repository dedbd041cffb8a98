// Project files: the project file (.prj: description, element lines, project line, brain
// sections after '@' lines), the collision file (.col: the collision map with the nine view
// settings words), and the project-level values kept in memory between load and save.
#pragma once
#include <cstdint>
#include <string_view>

#include "core/strings.h"

namespace project {

constexpr int kCollisionFileBytes = 65536;
constexpr int kViewSettingsByte = 65024;  // nine words overlaying row 254, columns 0..35
constexpr int kProjectBufferBytes = 737280;

// View settings of the project (collision file words 0..8 from byte 65,024).
// The values here are those of a project without a collision file: a scene seen up to 200 m,
// fogged from 100 m on.
struct ViewSettings {
  int32_t fog_start = 100 * 512; // in 1/512 m (the file holds metres)
  int32_t fog_end = 200 * 512;   // in 1/512 m
  int32_t background_colour = 0; // colour code of the scene bridge
  int32_t clipping = 200;        // metres
  int32_t hood_top = 0;          // screen rows
  int32_t hood_bottom = 0;       // not greater than hood_top: 479 is used
  int32_t hood_type = 0;         // 0..4
  int32_t closeness = 100;       // 1..100
};

// Project-level values kept in memory.
struct Project {
  core::Str description{};       // line 1 of the project file, line 19 of zuvel.ini
  core::Str background_image{};  // 3D background image path (base folder in front)
  int32_t repetitions = 1;       // background repetitions (0 reads as 1)
  core::Str network_list{};      // network data list
  ViewSettings view;
  // What the last project file read could not be taken whole (lines cut, brains without room
  // in their lines, brain copies that could not be written), each reported.
  int load_faults = 0;
};
Project& current_project();

// The engine's notice while a project loads ("Loading data, please wait..."); the GUI
// installs its own. The notice is removed by a call with an empty text.
using Notice = void (*)(std::string_view text);
void set_notice(Notice n);
inline constexpr std::string_view kLoadingNotice = "Loading data, please wait...";

// The path rule. Reading: every '\' becomes '/' and every "./" the base folder. Writing: every
// occurrence of the base folder becomes "./". Both in the result string.
const core::Str& path_from_file(std::string_view text);
const core::Str& path_to_file(std::string_view text);

// Element lines keep their paths as the project file has them ("./" for the base folder), so
// a line that fits in the file fits in memory whatever the base folder's path; field n of
// element i becomes a path the file layer opens here (path_from_file, in the result string).
// Paths stored into a line go in as path_to_file makes them.
const core::Str& line_path(int i, int n);

// path with its last three characters replaced by "col".
const core::Str& collision_path(std::string_view project_path);

enum class BrainCopies { make, none };

// Loads a whole project: the element lines, the project line, the collision file (when
// present) and the brains (each element gets a private brain copy). A path where no file
// exists gives the default camera project. With BrainCopies::none no file is written and field
// 4 keeps what the project file says (for inspecting a project).
void project_load(std::string_view path, BrainCopies copies = BrainCopies::make);

// Reads the element lines of a project file and inserts them at the selection's end; the
// selection becomes the range inserted. For a whole-project load (into an empty list) the line
// after the elements is the project line. Returns the description (result string).
const core::Str& elements_load(std::string_view path, bool whole_project,
                               BrainCopies copies = BrainCopies::make);

// Saves the whole project (elements 0..last) and its collision file. Returns 1, or 0 when
// either cannot be written: the old files are then left as they were (core::last_write_error
// says why).
int project_save(std::string_view path);

// Writes elements first..last as an element file: the project file form (with the project
// line) holding only them and their brains, under the description; element references inside
// the range count from its first line, as elements_load reads them. The lines in memory are
// left as they were. 1, or 0 when it cannot be written (core::last_write_error says why).
int elements_save(std::string_view path, int first, int last, std::string_view description);

// Writes the collision file of project_path from the map and the view settings; zeroes the
// map entries whose row and column are both past the last element first. 1, or 0 when it
// cannot be written.
int collision_save(std::string_view project_path);
// Reads the collision file of project_path into the map and the view settings; 0 (nothing
// changed) when it cannot be opened.
int collision_load(std::string_view project_path);

}  // namespace project
