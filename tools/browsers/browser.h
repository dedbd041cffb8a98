// The file browsers every tool picks files with: the list browser (any folder and pattern, a
// parent button, drive buttons and a scroll bar), the thumbnail browser (nine previews a page)
// and the resource-kit browser (projects or elements grouped in kit folders under the base
// folder). All of them list a folder through core::list_folder and can erase a file together
// with its numbered companions. Each runs until a choice, Escape, the close box or the end of
// all input (headless, input script used up) and answers an empty string when nothing is
// chosen.
#pragma once
#include <string>
#include <string_view>

namespace tools {

// Lists `start_path` (a folder, with or without a trailing '/') with `pattern` ("*.brn",
// "*.*"). Answers the chosen file's full path (the folder as shown + the lower-case name), or
// "" when cancelled.
std::string list_browser(std::string_view start_path, std::string_view pattern);

// Element type codes of the thumbnail browser beyond the element types 0..12.
namespace browse {
constexpr int kImage = -1;      // *.pcx
constexpr int kProject = -2;    // *.prj
constexpr int kElement = -3;    // *.ele
constexpr int k3ds = -4;        // *.3ds
constexpr int kBrain = -5;      // *.brn
constexpr int kChain = -6;      // *.chn
constexpr int kBitmap = -7;     // *.bmp (and .ppm)
}  // namespace browse

// Shows `folder` with the pattern of `type_code` (an element type 0..12 or one of browse::k*)
// nine previews a page under `title`. Answers the chosen file's full path, or "".
std::string thumbnail_browser(std::string_view folder, int type_code, std::string_view title);

enum class KitKind { projects, elements };
// Browses the kits of "projects/" or "elements/" under the base folder; the kit and page shown
// last are kept in zuvel.ini. Answers the chosen .prj or .ele file's path, or "".
std::string kit_browser(KitKind kind);

// Erases `path` and its companions: for a project its .col file, otherwise every file of the
// same name with a three-digit extension from 002 (or from the path's own number) to 999.
// Answers whether the file itself is gone afterwards.
bool erase_with_companions(const std::string& path);

}  // namespace tools
