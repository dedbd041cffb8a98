// The full-screen text editor of brains (and of the other tools' text files): an 80 x 40 grid
// in font8 over the whole text held in memory with CR line ends, selection by Shift+arrows and
// dragging, cut/copy/paste through the system clipboard, a one-string search, indent all,
// delete line and an eight-slot undo ring. The view (top offset, text length, cursor column
// and row) lives in the tool settings (zuvel.ini lines 4..7), so the editor reopens where it
// was left.
#pragma once
#include <cstdint>
#include <string_view>

namespace tools {

constexpr int kEditorColumns = 80;
constexpr int kEditorRows = 40;
// Longest text the editor holds (an undo slot of 65,536 bytes less its 16-byte view header),
// and the longest text its clip buffer holds.
constexpr int32_t kEditorMaxText = 65520;
constexpr int32_t kEditorMaxClip = 65528;

// How the user left the editor.
enum EditorExit : int {
  kEditorEscape = 0,   // Esc (also when no input can come any more)
  kEditorSaveAs = 1,   // F2
  kEditorLoad = 2,     // F1
  kEditorReopen = -1,  // Ctrl+H
};

// Runs the editor on the file until the user leaves it; the text is written back to the file
// (CR LF line ends, at least 40 lines) on every way out. A file whose text would pass
// kEditorMaxText is not opened: a message says so and the file is left as it is (result
// kEditorEscape). A title, when given, stands in the status line left of the line number.
int edit_text_file(std::string_view path, std::string_view title = {});

// Forgets the clip buffer and the search text, which otherwise live for the whole run (tests).
void reset_editor_memory();

}  // namespace tools
