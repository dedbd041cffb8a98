// The brain parameter editor: one page per brain parameter of an element, the element picker
// for element values, and the brain description box the browsers share. The editor changes
// fields 35, 45 and 46 of element lines only; its caller saves the project or element file.
#pragma once
#include <string>
#include <string_view>

namespace tools {

// Runs the parameter pages of element until Escape, the close box or a click beside every
// button (or the end of all input). A missing brain file returns at once; a brain without
// parameters shows its information page.
void edit_brain_parameters(int element);

// Full-screen grid of the project's elements, 57 a page, `current` highlighted. Answers the
// index picked with the left button, or -1 when Escape or the end of input leaves it.
int element_picker(int current);

// The leading comment text of a text file, cut with "..." once its one-line width reaches
// width_cap, drawn word-wrapped in colour 255 into the box shrunk by 8 pixels at the left, top
// and right and by 40 at the bottom (first filled with colour 0 when clear).
void show_brain_description(std::string_view path, int x1, int y1, int x2, int y2, bool clear,
                            int width_cap);
// The text show_brain_description draws.
std::string brain_description(std::string_view path, int width_cap);

// The job of run mode 5: the editor for the current element.
void run_brain_parameter_editor();

}  // namespace tools
