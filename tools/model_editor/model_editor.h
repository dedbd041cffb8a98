// The 3D model editor (run mode 7): a visual file edited part by part on a working copy in
// data/temp.tmp, with the part's texture and view markers, a property list and a wireframe of
// the part; saved to visuals/myvisual/ when the editor is left.
#pragma once
#include <string>
#include <vector>

namespace tools {

// The working copy's lines regrouped by the frame list: new frame j takes every line of the
// frame named on list line j (field 1 set to j); a named frame without lines gets the default
// part line. Blank list lines are skipped.
std::vector<std::string> rearrange_frames(const std::vector<std::string>& lines,
                                          const std::vector<std::string>& list);

// Runs the editor until Escape or the end of input.
void run_model_editor();

}  // namespace tools
