// The studio, the engine's front end, drawn with the GUI toolkit: the projects screen (the
// projects of "projects/" with New, Copy, Rename, Delete and Open) and the elements screen of
// the open project (its element list with Add, Duplicate, Delete, Move, Load and Save of
// element files, the project's thumbnail, and one button and key for every tool of the engine,
// each started as a child engine on the project). Keyboard first, the mouse everywhere; Esc
// goes back and then out, as does the end of all input.
#pragma once
#include <string>

namespace tools::studio {

// Runs the studio until it is left; with a project path, on that project's elements screen
// first.
void run_studio(const std::string& project);

}  // namespace tools::studio
