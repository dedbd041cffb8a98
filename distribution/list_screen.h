// The self-executable editor (run mode 6): the multi-project list, 20 entries a page, with its
// menu, and Create Executable. File names are typed in a path entry; the file browsers take
// its place once they exist.
#pragma once
#include <string>

#include "distribution/multi_list.h"

namespace dist {

// The job of run mode 6: the editor, or Create Executable at once after
// set_compile_without_screen (the `zuvel compile-game` sub-command).
void run_list_editor();
void set_compile_without_screen(const std::string& list_path, bool libraries = true);

// Screen layout, for drawing and hit-testing.
namespace layout {
constexpr int kMenuLineTop = 24, kMenuLineBottom = 39;  // the menu opens on a click here
constexpr int kFirstRow = 62, kRowPitch = 19;
constexpr int kNumberX = 14;
constexpr int kLoadingX1 = 56, kLoadingX2 = 175;
constexpr int kCompleteX1 = 184, kCompleteX2 = 303;
constexpr int kProjectX1 = 312, kProjectX2 = 471;
constexpr int kBoxX1 = 492, kBoxX2 = 507;
constexpr int kHelpY = 452;
}  // namespace layout

enum class ListColumn { none, loading, complete, project, box, menu };
struct ListHit {
  ListColumn column = ListColumn::none;
  int row = -1;  // 0..19 on the page
};
ListHit list_hit(int x, int y);

// Draws the page (first entry page * 20) with the help line of the hit; the title bar names
// the game.
void draw_list_screen(const MultiList& list, int page, const ListHit& hover, const std::string& title);
// The help line for a hit on the given page.
std::string list_help(int page, const ListHit& hit);
// The eight-character name shown for a path: the file name without its extension.
std::string shown_name(const std::string& path);

inline constexpr const char* kListMenu =
    "Previous Page (PagUp)|Next Page (PagDn)|Load List (L)|Save List (S)|Create Executable (X)|"
    "Reset List|Executable Name";

}  // namespace dist
