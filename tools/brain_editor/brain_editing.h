// Editing one element's brain (run mode 13, and Ctrl+E in the element panel): the external
// editor of data/curpaths.ini line 14 when one is configured, otherwise the built-in text
// editor with save-as (F2) and load (F1); the header check last.
#pragma once

namespace tools {

// The brain editing procedure for element (0..last element index).
void edit_brain(int element);

}  // namespace tools
