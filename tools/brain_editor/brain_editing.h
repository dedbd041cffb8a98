// Editing one element's brain (run mode 13, and Ctrl+E in the element panel): the external
// editor of data/curpaths.ini line 14 when one is configured, otherwise the built-in text
// editor with save-as (F2) and load (F1); the header check last.
#pragma once
#include <string>
#include <string_view>

namespace tools {

// The brain editing procedure for element (0..last element index).
void edit_brain(int element);

// The file browser the load command picks a brain with: the folder to start in and the title;
// returns the path chosen, or "" when cancelled.
using BrainBrowser = std::string (*)(std::string_view folder, std::string_view title);
void set_brain_browser(BrainBrowser browser);
// The brain parameter editor, opened when a loaded brain brings a new header.
using ParameterEditor = void (*)(int element);
void set_parameter_editor(ParameterEditor editor);

}  // namespace tools
