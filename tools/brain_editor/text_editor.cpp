// The brain text editor: its buffers in the arena block text_editor, the normal form of the
// text, the cell-to-text mapping, the key table, the clip buffer and the system clipboard,
// search, line commands, the undo ring, the picture and the modal loop.
#include "tools/brain_editor/text_editor.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "core/arena.h"
#include "core/files.h"
#include "input/input.h"
#include "overlay/canvas.h"
#include "overlay/font.h"
#include "overlay/overlay_present.h"
#include "platform/platform.h"
#include "project/element.h"
#include "project/settings.h"
#include "tools/gui.h"
#include "tools/gui_internal.h"

namespace tools {
namespace {

constexpr uint8_t kCR = 13;
constexpr int kMinLines = 40;
constexpr int kCellWidth = 8, kCellHeight = 12;
constexpr int kLastColumn = kEditorColumns - 1, kLastRow = kEditorRows - 1;
constexpr int kUndoSlots = 8;
constexpr int32_t kSlotBytes = 65536;
constexpr uint32_t kClipMarker = 0xF1CAF1CA;
constexpr int kSearchChars = 503;
constexpr int64_t kLargestFileRead = int64_t(1) << 20;  // larger files cannot fit when normalised

// Palette indexes of the picture.
constexpr int kTextColour = 210, kCommentColour = 131, kMarkColour = 218;
constexpr int kLineBoxColour = 7, kHelpBoxColour = 218, kStatusTextColour = 255;
constexpr int kStatusY = 470, kLineBoxX = 479, kHelpBoxX = 511;
constexpr int kMarkX = 624;  // pen x from which a line shows '>' instead of its characters

// One status field of 16 characters per status update, in turn.
constexpr std::string_view kHelp =
    " Shft+Crs=range |    F1=load     |    F2=save     |F4/F3=store/find|^+U/R=undo/redo |"
    "Ctrl+A=indentall|Alt+D=deleteline|^+C/V=copy/paste";
constexpr int kHelpFields = 8;
constexpr int kStatusEvery = 64;  // waiting passes between status updates

// Set-1 scan codes of the editor's keys beyond the toolkit's.
namespace key {
constexpr int kTab = 15, kR = 19, kU = 22, kA = 30, kD = 32, kH = 35, kX = 45, kC = 46, kV = 47;
constexpr int kControl = 29, kAlt = 56;
constexpr int kF2 = 60, kF3 = 61, kF4 = 62;
}  // namespace key
constexpr int kShift = 1, kControl = 4, kAlt = 8;  // input::modifiers() bits

struct UndoSlot {
  int32_t top, length, column, row;
  uint8_t text[kSlotBytes - 16];
};
struct ClipBuffer {
  uint32_t marker;
  int32_t length;
  uint8_t text[kEditorMaxClip];
};
struct SearchText {
  int32_t span_columns, span_rows;
  char text[512 - 8];  // up to 503 characters and a terminating zero
};
// The arena block: the text, the undo ring, and the clip buffer and search text that live for
// the whole run.
struct Buffers {
  uint8_t text[kSlotBytes];
  UndoSlot undo[kUndoSlots];
  ClipBuffer clip;
  SearchText search;
};
static_assert(sizeof(UndoSlot) == kSlotBytes && sizeof(ClipBuffer) == kSlotBytes);
static_assert(sizeof(SearchText) == 512);
static_assert(sizeof(UndoSlot::text) == kEditorMaxText && kEditorMaxText + 8 == kEditorMaxClip);

Buffers& buffers() {
  static_assert(sizeof(Buffers) == arena::kBlocks[int(arena::Block::text_editor)].bytes);
  if (!arena::ready()) arena::init();
  return *arena::block_as<Buffers>(arena::Block::text_editor);
}

// ---- The editor's state -----------------------------------------------------------------------

// The open text with the view it is bound to, the selection, the undo ring's counters, the
// status line and what the current pass did.
struct EditorState {
  uint8_t* text = nullptr;
  // The view, lines 4..7 of zuvel.ini.
  int32_t* top = nullptr;
  int32_t* length = nullptr;
  int32_t* column = nullptr;
  int32_t* row = nullptr;
  int end_column = 0, end_row = 0;  // selection end
  int next_slot = 0, history = 0, highest = 0;  // undo ring s, h, m
  bool dragging = false;
  int help_field = 0;  // status field shown
  int next_help = 0;   // status field of the next update
  uint32_t waits = 0;  // waiting passes since opening
  bool refused = false;  // an edit did not fit in this pass
  std::string title;     // shown in the status line; empty for none
  void reset() { *this = EditorState{}; }
};
EditorState g;

int32_t& top() { return *g.top; }
int32_t& length() { return *g.length; }
int32_t& column() { return *g.column; }
int32_t& row() { return *g.row; }

// Messages in the normal font; the grid is drawn in font8.
void say(const std::string& text) {
  overlay::select_font(overlay::kFontNormal);
  engine_message(text, {" OK "});
  overlay::select_font(overlay::kFontSmall);
}

constexpr const char* kFullMessage =
    "The text cannot grow beyond 65520 characters.|The change was not made.";

// ---- Text ---------------------------------------------------------------------------------------

int line_ends(int32_t from, int32_t to) {
  int n = 0;
  for (int32_t p = std::max(from, 0); p < to; ++p) n += g.text[p] == kCR;
  return n;
}

// Whether the text still fits when `removed` bytes holding `removed_crs` line ends go and
// `added` bytes holding `added_crs` line ends come, counting the empty lines normalising adds
// up to 40. A change that does not fit is refused (and said once per pass).
bool fits(int32_t removed, int removed_crs, int32_t added, int added_crs) {
  const int lines = line_ends(0, length()) - removed_crs + added_crs;
  const int32_t padding = std::max(0, kMinLines - lines);
  if (int64_t(length()) - removed + added + padding <= kEditorMaxText) return true;
  g.refused = true;
  return false;
}
bool room_for(int32_t bytes, int crs) { return fits(0, 0, bytes, crs); }

bool insert(int32_t at, const uint8_t* bytes, int32_t n) {
  if (n <= 0) return true;
  int crs = 0;
  for (int32_t i = 0; i < n; ++i) crs += bytes[i] == kCR;
  if (!room_for(n, crs)) return false;
  at = std::clamp(at, 0, length());
  std::memmove(g.text + at + n, g.text + at, size_t(length() - at));
  std::memcpy(g.text + at, bytes, size_t(n));
  length() += n;
  return true;
}

bool insert_blanks(int32_t at, int32_t n) {
  if (n <= 0) return true;
  if (!room_for(n, 0)) return false;
  std::memmove(g.text + at + n, g.text + at, size_t(length() - at));
  std::memset(g.text + at, ' ', size_t(n));
  length() += n;
  return true;
}

// Deletes the bytes from a through b, both included.
void erase(int32_t a, int32_t b) {
  a = std::max(a, 0);
  b = std::min(b, length() - 1);
  if (b < a) return;
  std::memmove(g.text + a, g.text + b + 1, size_t(length() - b - 1));
  length() -= b - a + 1;
}

int32_t line_start(int32_t p) {
  while (p > 0 && g.text[p - 1] != kCR) --p;
  return p;
}

// Start of the line after the one holding p (length() when there is none).
int32_t next_line(int32_t p) {
  while (p < length() && g.text[p] != kCR) ++p;
  return std::min(p + 1, length());
}

int32_t line_length(int32_t start) {
  int32_t p = start;
  while (p < length() && g.text[p] != kCR) ++p;
  return p - start;
}

// The text position of cell (c, r): walking from the top offset; a line shorter than c first
// gets blanks before its line end up to column c, so the position is then its line end.
int32_t position(int c, int r) {
  int32_t p = top();
  for (int i = 0; i < r && p < length(); ++i) p = next_line(p);
  if (p >= length()) return std::max(length() - 1, 0);
  const int32_t len = line_length(p);
  if (len >= c) return p + c;
  const int32_t end = p + len;
  return insert_blanks(end, c - len) ? p + c : end;
}

// The normal form of raw bytes (a file, pasted text) appended to out up to capacity: every tab
// three blanks, carriage returns and the characters 32..122 kept, a line feed after a carriage
// return dropped and a lone one made a line end, every other byte dropped. False when the
// result does not fit.
bool normal_bytes(const uint8_t* in, size_t n, uint8_t* out, int32_t capacity, int32_t& out_length) {
  int32_t o = 0;
  auto put = [&](uint8_t c) {
    if (o >= capacity) return false;
    out[o++] = c;
    return true;
  };
  for (size_t i = 0; i < n; ++i) {
    const uint8_t c = in[i];
    bool ok = true;
    if (c == '\t') ok = put(' ') && put(' ') && put(' ');
    else if (c == '\n') ok = (i > 0 && in[i - 1] == kCR) || put(kCR);
    else if (c == kCR || (c >= 32 && c <= 122)) ok = put(c);
    if (!ok) return false;
  }
  out_length = o;
  return true;
}

// Normalisation, done at opening and before every picture.
void normalise() {
  uint8_t* t = g.text;
  // Bytes the editor does not keep, and blanks before a line end, go; the top offset keeps its
  // line.
  int32_t o = 0;
  int32_t new_top = -1;
  for (int32_t i = 0; i < length(); ++i) {
    if (i == top()) new_top = o;
    const uint8_t c = t[i];
    if (c == kCR) {
      while (o > 0 && t[o - 1] == ' ' && (new_top < 0 || o > new_top)) --o;
      t[o++] = c;
    } else if (c >= 32 && c <= 122) {
      t[o++] = c;
    }
  }
  if (new_top >= 0) top() = new_top;
  length() = o;
  // The edits keep room for these (fits), so the buffer is never passed.
  if ((length() == 0 || t[length() - 1] != kCR) && length() < kSlotBytes) t[length()++] = kCR;
  // At least 40 lines.
  for (int n = line_ends(0, length()); n < kMinLines && length() < kSlotBytes; ++n) t[length()++] = kCR;
  // At least 40 line ends at or after the top offset.
  top() = std::clamp(top(), 0, length() - 1);
  for (int n = line_ends(top(), length()); n < kMinLines && top() > 0; ++n) {
    top() = line_start(top() - 1);
    if (row() < kLastRow) ++row();
  }
  top() = std::clamp(top(), 0, length() - 1);
}

// ---- Selection ----------------------------------------------------------------------------------

bool selection_exists() {
  return g.end_row > row() || (g.end_row == row() && g.end_column > column());
}

void clear_selection() {
  g.end_column = column();
  g.end_row = row();
}

// ---- Undo ring ----------------------------------------------------------------------------------

void record() {
  UndoSlot& slot = buffers().undo[g.next_slot];
  slot.top = top();
  slot.length = std::min(length(), kEditorMaxText);
  slot.column = column();
  slot.row = row();
  std::memcpy(slot.text, g.text, size_t(slot.length));
  g.next_slot = (g.next_slot + 1) % kUndoSlots;
  if (g.history < kUndoSlots - 1) ++g.history;
  g.highest = std::max(g.highest, g.history);
}

void step_back() {
  if (g.history < 2) return;
  g.next_slot = (g.next_slot + kUndoSlots - 1) % kUndoSlots;
  --g.history;
  const UndoSlot& slot = buffers().undo[(g.next_slot + kUndoSlots - 1) % kUndoSlots];
  length() = std::clamp(slot.length, 0, kEditorMaxText);
  std::memcpy(g.text, slot.text, size_t(length()));
  top() = std::clamp(slot.top, 0, std::max(length() - 1, 0));
  column() = std::clamp(slot.column, 0, kLastColumn);
  row() = std::clamp(slot.row, 0, kLastRow);
}

void undo() {
  if (g.history == g.highest) {
    record();
    step_back();
  }
  step_back();
}

void redo() {
  if (g.history >= g.highest) return;
  for (int i = 0; i < 2; ++i) {
    g.next_slot = (g.next_slot + 1) % kUndoSlots;
    ++g.history;
  }
  step_back();
}

// ---- Editing ------------------------------------------------------------------------------------

// When a selection exists: a snapshot, then the text from the cursor through the selection
// end goes. True when something was deleted.
bool replace_selection() {
  if (!selection_exists()) return false;
  record();
  const int32_t a = position(column(), row());
  const int32_t b = position(g.end_column, g.end_row);
  erase(a, b);
  return true;
}

void scroll_down() {
  if (top() < length()) top() = next_line(top());
}

void copy_selection() {
  if (!selection_exists()) return;
  const int32_t a = position(column(), row());
  const int32_t b = position(g.end_column, g.end_row);
  ClipBuffer& clip = buffers().clip;
  clip.marker = kClipMarker;
  clip.length = std::clamp(b - a + 1, 0, kEditorMaxClip);
  std::memcpy(clip.text, g.text + a, size_t(clip.length));
}

// The clip buffer onto the system clipboard, every line end as CR LF.
void clip_to_system() {
  const ClipBuffer& clip = buffers().clip;
  if (clip.marker != kClipMarker) return;
  std::string text;
  text.reserve(size_t(clip.length) * 2);
  for (int32_t i = 0; i < clip.length; ++i) {
    text += char(clip.text[i]);
    if (clip.text[i] == kCR) text += '\n';
  }
  platform::set_clipboard_text(text);
}

// The system clipboard's text into the clip buffer: up to its first zero, without '|'; a line
// feed after a carriage return goes and a lone one becomes a line end. No text: the clip
// buffer keeps what it held. A text the clip buffer cannot hold is refused with a message
// (false: nothing is pasted).
bool clip_from_system() {
  std::string text;
  if (!platform::clipboard_text(text)) return true;
  ClipBuffer& clip = buffers().clip;
  int32_t n = 0;
  for (size_t i = 0; i < text.size() && text[i] != '\0'; ++i) {
    const char c = text[i];
    if (c == '|' || (c == '\n' && i > 0 && text[i - 1] == '\r')) continue;
    if (n >= kEditorMaxClip) {
      say("The text on the clipboard is too long to paste|(the editor takes at most 65528 characters).");
      return false;
    }
    clip.text[n++] = uint8_t(c == '\n' ? kCR : c);
  }
  clip.length = n;
  clip.marker = kClipMarker;
  return true;
}

void paste() {
  const ClipBuffer& clip = buffers().clip;
  if (clip.marker != kClipMarker) return;
  // The pasted bytes in their normal form (what normalising would make of them), checked for
  // room before the selection goes.
  std::vector<uint8_t> normal(kEditorMaxText);
  int32_t n = 0;
  if (!normal_bytes(clip.text, size_t(std::clamp(clip.length, 0, kEditorMaxClip)), normal.data(), kEditorMaxText, n)) {
    g.refused = true;
    return;
  }
  int crs = 0;
  for (int32_t i = 0; i < n; ++i) crs += normal[i] == kCR;
  int32_t removed = 0;
  int removed_crs = 0;
  if (selection_exists()) {
    const int32_t a = position(column(), row());
    const int32_t b = position(g.end_column, g.end_row);
    removed = b - a + 1;
    removed_crs = line_ends(a, b + 1);
  }
  if (!fits(removed, removed_crs, n, crs)) return;
  replace_selection();
  insert(position(column(), row()), normal.data(), n);
}

void store_search() {
  if (!selection_exists()) return;
  SearchText& s = buffers().search;
  s.span_columns = g.end_column - column();
  s.span_rows = g.end_row - row();
  const int32_t a = position(column(), row());
  const int32_t b = position(g.end_column, g.end_row);
  const int32_t n = std::min(b - a + 1, kSearchChars);
  std::memcpy(s.text, g.text + a, size_t(n));
  s.text[n] = '\0';
}

uint8_t lower(uint8_t c) { return c >= 'A' && c <= 'Z' ? uint8_t(c + 32) : c; }

// F3: the search text from the character after the cursor on. True on a match.
bool find_next() {
  const SearchText& s = buffers().search;
  const int32_t n = int32_t(strnlen(s.text, sizeof s.text));
  if (n == 0) return false;
  const int32_t from = position(column(), row()) + 1;
  for (int32_t p = from; p + n <= length(); ++p) {
    int32_t i = 0;
    while (i < n && lower(g.text[p + i]) == lower(uint8_t(s.text[i]))) ++i;
    if (i < n) continue;
    const int32_t start = line_start(p);
    const int match_column = int(p - start);
    top() = start;
    row() = 0;
    column() = std::min(match_column, kLastColumn);
    g.end_column = std::clamp(match_column + s.span_columns, 0, kLastColumn);
    g.end_row = std::clamp(s.span_rows, 0, kLastRow);
    return true;
  }
  return false;
}

void delete_line() {
  if (selection_exists() || g.end_column != column() || g.end_row != row()) return;
  const int32_t c = column();
  column() = 0;
  g.end_column = kLastColumn;
  g.end_row = row();
  replace_selection();
  column() = c;
}

bool starts_with_nocase(const uint8_t* p, int32_t n, std::string_view word) {
  if (n < int32_t(word.size())) return false;
  for (size_t i = 0; i < word.size(); ++i)
    if (lower(p[i]) != uint8_t(word[i])) return false;
  return true;
}

// Ctrl+A: blanks at line starts removed, then if/else/endif blocks indented by 2. The top
// offset keeps its line. Refused as a whole when the indented text would not fit.
void indent_all() {
  std::string out;
  out.reserve(size_t(length()) + 1024);
  int level = 0;
  int32_t new_top = 0;
  for (int32_t p = 0; p < length();) {
    if (p == top()) new_top = int32_t(out.size());
    const int32_t end = next_line(p);
    int32_t s = p;
    while (s < end && g.text[s] == ' ') ++s;
    const uint8_t* line = g.text + s;
    const int32_t n = end - s;
    int indent = level;
    if (starts_with_nocase(line, n, "if ")) {
      level += 2;
    } else if (starts_with_nocase(line, n, "else")) {
      indent = level - 2;
    } else if (starts_with_nocase(line, n, "endif")) {
      level -= 2;
      indent = level;
    }
    if (indent > 0) out.append(size_t(indent), ' ');
    out.append(reinterpret_cast<const char*>(line), size_t(n));
    p = end;
  }
  const int lines = line_ends(0, length());
  if (int64_t(out.size()) + std::max(0, kMinLines - lines) > kEditorMaxText) {
    g.refused = true;
    return;
  }
  std::memcpy(g.text, out.data(), out.size());
  length() = int32_t(out.size());
  top() = new_top;
}

// ---- Keys ---------------------------------------------------------------------------------------

void backspace() {
  if (replace_selection()) return;
  if (column() == 0 && row() == 0) return;
  if (column() > 0) {
    --column();
    const int32_t p = position(column(), row());
    if (g.text[p] != kCR) erase(p, p);
    return;
  }
  --row();
  column() = std::min(line_length(position(0, row())), kLastColumn);
  erase(position(column(), row()), position(column(), row()));
}

void page_up() {
  row() = 0;
  int32_t p = position(column(), 0);
  for (int i = 0; i < kMinLines && p >= 0; ++i) {
    --p;
    while (p >= 0 && g.text[p] != kCR) --p;
  }
  top() = std::max(p + 1, 0);
}

void page_down() {
  row() = 0;
  int32_t p = position(column(), 0);
  int32_t last = -1;
  for (int i = 0; i < kMinLines - 1; ++i) {
    while (p < length() && g.text[p] != kCR) ++p;
    if (p >= length()) break;
    last = p++;
  }
  if (last >= 0) top() = last + 1;
  row() = kLastRow;
}

// Keys that carry a modifier command; their characters are never typed.
bool command_key(int scan, int mods) {
  if ((mods & kControl) && !(mods & kAlt))
    return scan == key::kX || scan == key::kC || scan == key::kV || scan == key::kH ||
           scan == key::kA || scan == key::kU || scan == key::kR;
  return (mods & kAlt) && !(mods & kControl) && scan == key::kD;
}

// One key of a pass. Returns the way out, or 3 to stay.
constexpr int kStay = 3;
int handle_key(const Key& k, int mods) {
  const bool shift = mods & kShift, control = mods & kControl, alt = mods & kAlt;
  if (k.scan == key::kF4) store_search();
  if (k.character >= 32 && k.character <= 122 && !command_key(k.scan, mods) && column() < kLastColumn) {
    replace_selection();
    const uint8_t c = uint8_t(k.character);
    if (insert(position(column(), row()), &c, 1)) ++column();
  }
  switch (k.scan) {
    case scan::kEnter: {
      replace_selection();
      const uint8_t cr = kCR;
      if (!insert(position(column(), row()), &cr, 1)) break;
      column() = 0;
      if (row() < kLastRow) ++row();
      else scroll_down();
      break;
    }
    case scan::kBackspace: backspace(); break;
    case scan::kDelete:
      if (!replace_selection()) {
        const int32_t p = position(column(), row());
        if (g.text[p] != kCR) erase(p, p);
      }
      break;
    case scan::kHome: column() = 0; break;
    case scan::kEnd: column() = std::min(line_length(position(0, row())), kLastColumn); break;
    case key::kTab:
      replace_selection();
      if (column() < kLastColumn - 1) {
        const int n = column() % 2 == 0 ? 2 : 1;
        if (insert_blanks(position(column(), row()), n)) column() += n;
      }
      break;
    case scan::kLeft:
      if (shift) {
        if (g.end_column > column()) --g.end_column;
      } else if (column() > 0) {
        --column();
      }
      break;
    case scan::kRight:
      if (shift) g.end_column = std::min(g.end_column + 1, kLastColumn);
      else column() = std::min(column() + 1, kLastColumn);
      break;
    case scan::kUp:
      if (shift) {
        if (g.end_row > row()) --g.end_row;
      } else if (row() > 0) {
        --row();
      } else if (top() > 0) {
        top() = line_start(top() - 1);
      }
      break;
    case scan::kDown:
      if (shift) {
        if (g.end_row < kLastRow) {
          if (g.end_column == 0) g.end_column = kLastColumn;
          else ++g.end_row;
        }
      } else if (row() < kLastRow) {
        ++row();
      } else {
        scroll_down();
      }
      break;
    case scan::kPageUp: page_up(); break;
    case scan::kPageDown: page_down(); break;
    case key::kX:
      if (control && !alt && selection_exists()) {
        copy_selection();
        replace_selection();
        clip_to_system();
      }
      break;
    case key::kC:
      if (control && !alt && selection_exists()) {
        copy_selection();
        clip_to_system();
      }
      break;
    case key::kV:
      if (control && !alt && clip_from_system()) paste();
      break;
    case key::kD:
      if (alt && !control) delete_line();
      break;
    case key::kH:
      if (control && !alt) return kEditorReopen;
      break;
    case key::kA:
      if (control && !alt) indent_all();
      break;
    case key::kU:
      if (control && !alt) undo();
      break;
    case key::kR:
      if (control && !alt) redo();
      break;
    case key::kF2: return kEditorSaveAs;
    case scan::kF1: return kEditorLoad;
    case scan::kEscape: return kEditorEscape;
    default: break;
  }
  return kStay;
}

// ---- Picture ------------------------------------------------------------------------------------

void highlight_cells(int c1, int c2, int r) {
  if (c2 < c1) return;
  overlay::fill_rect(c1 * kCellWidth, r * kCellHeight, c2 * kCellWidth + kCellWidth - 1,
                     r * kCellHeight + kCellHeight - 1, -255);
}

int line_number() { return line_ends(0, top()) + row() + 1; }

void draw_status() {
  overlay::set_drawing_colour(kStatusTextColour);
  if (!g.title.empty()) {
    // The title box ends where the line number's begins, one blank wide on either side.
    const int x = std::max(0, kLineBoxX - overlay::text_width(g.title) - 2 * kCellWidth);
    overlay::fill_rect(x, kStatusY, kLineBoxX - 1, 479, kLineBoxColour);
    overlay::pen_set(x + kCellWidth, kStatusY);
    overlay::draw_text(g.title);
  }
  overlay::fill_rect(kLineBoxX, kStatusY, kHelpBoxX, 479, kLineBoxColour);
  overlay::fill_rect(kHelpBoxX, kStatusY, 639, 479, kHelpBoxColour);
  overlay::set_drawing_colour(kStatusTextColour);
  overlay::pen_set(kLineBoxX, kStatusY);
  overlay::draw_text(std::to_string(line_number()));
  overlay::pen_set(kHelpBoxX, kStatusY);
  const std::vector<std::string_view> fields = split_lines(kHelp);
  overlay::draw_text(fields[size_t(g.help_field) % fields.size()]);
}

void draw_picture() {
  overlay::canvas_clear();
  normalise();
  int32_t p = top();
  for (int r = 0; r < kEditorRows && p < length(); ++r) {
    int colour = kTextColour;
    for (int c = 0; p < length() && g.text[p] != kCR; ++c, ++p) {
      if (colour == kMarkColour) continue;
      const uint8_t ch = g.text[p];
      if (ch == ';' && colour == kTextColour) colour = kCommentColour;
      const int x = c * kCellWidth;
      overlay::set_drawing_colour(x >= kMarkX ? kMarkColour : colour);
      if (x >= kMarkX) {
        colour = kMarkColour;
        overlay::draw_glyph(kMarkX, 3 + r * kCellHeight, '>');
      } else if (ch != ' ') {
        overlay::draw_glyph(x, 3 + r * kCellHeight, ch);
      }
    }
    ++p;  // the line end
  }
  // The selection, or the cursor cell alone.
  if (g.end_row > row()) {
    highlight_cells(column(), kLastColumn, row());
    for (int r = row() + 1; r < g.end_row; ++r) highlight_cells(0, kLastColumn, r);
    highlight_cells(0, g.end_column, g.end_row);
  } else {
    g.end_row = row();
    if (g.end_column < column()) g.end_column = column();
    highlight_cells(column(), g.end_column, row());
  }
  draw_status();
}

// ---- The loop -----------------------------------------------------------------------------------

// A key that ends the wait: anything but an empty entry or a lone Control or Alt press.
bool ends_wait(const Key& k) {
  if (k.character != 0) return true;
  return k.scan != 0 && k.scan != key::kControl && k.scan != key::kAlt;
}

struct Input {
  Key key;
  int mods = 0;
  bool left_alone = false;
  int x = 0, y = 0;
  bool gone = false;  // no input can come any more
};

Input wait_for_input() {
  Input in;
  for (;;) {
    if (g.waits++ % kStatusEvery == 0) {
      g.help_field = g.next_help;
      g.next_help = (g.next_help + 1) % kHelpFields;
      draw_status();
    }
    in.key = next_key();
    pump();
    in.mods = input::modifiers();
    present_canvas_now(true);
    const input::State& st = input::state();
    in.left_alone = st.mouse_buttons == 1;
    in.x = st.mouse_x;
    in.y = st.mouse_y;
    if (ends_wait(in.key)) return in;
    if (platform::waiting_is_futile()) {
      in.gone = true;  // queued keys are all taken: leave as by Esc
      return in;
    }
    if (st.mouse_buttons != 0) return in;
    // Nothing paces the loop while the window is minimised.
    if (platform::display_lost() && !platform::display_headless())
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

int run_loop() {
  for (;;) {
    g.refused = false;
    draw_picture();
    const Input in = wait_for_input();
    if (in.gone) return kEditorEscape;
    const Key& k = in.key;
    // Mouse: the first pass with the left button alone places the cursor; later passes drag the
    // selection end.
    if (in.left_alone) {
      const int c = std::clamp(in.x / kCellWidth, 0, kLastColumn);
      const int r = std::clamp(in.y / kCellHeight, 0, kLastRow);
      if (g.dragging) {
        g.end_column = c;
        g.end_row = r;
        if (in.x == 0 && in.y >= kCellHeight) {
          g.end_column = kLastColumn;
          g.end_row = r - 1;
        }
        continue;
      }
      column() = c;
      row() = r;
      g.dragging = true;
    } else {
      g.dragging = false;
    }
    if (k.scan == key::kF3 && find_next()) continue;
    const int result = handle_key(k, in.mods);
    if (g.refused) say(kFullMessage);
    const bool control_c = k.scan == key::kC && (in.mods & kControl) && !(in.mods & kAlt);
    if (!(in.mods & kShift) && !control_c) clear_selection();
    if (result != kStay) return result;
  }
}

// Reads the file in its normal form into the text buffer; false when it does not fit.
bool read_text(std::string_view path) {
  length() = 0;
  const int64_t size = core::file_size(path);
  if (size <= 0) return true;  // missing or empty: an empty text
  if (size > kLargestFileRead) return false;
  std::string raw;
  if (!core::read_whole(path, raw)) return true;
  int32_t n = 0;
  if (!normal_bytes(reinterpret_cast<const uint8_t*>(raw.data()), raw.size(), g.text, kEditorMaxText, n))
    return false;
  length() = n;
  // The line end normalising may add, and the empty lines up to 40.
  const int lines = line_ends(0, n) + (n > 0 && g.text[n - 1] != kCR ? 1 : 0);
  return int64_t(n) + (n > 0 && g.text[n - 1] != kCR) + std::max(0, kMinLines - lines) <= kEditorMaxText;
}

// The text back to the file, CR LF line ends. A failure is reported; the file keeps its old
// content.
void write_text(std::string_view path) {
  std::string out;
  out.reserve(size_t(length()) + size_t(line_ends(0, length())));
  for (int32_t i = 0; i < length(); ++i) {
    out += char(g.text[i]);
    if (g.text[i] == kCR) out += '\n';
  }
  if (!core::write_whole(path, out.data(), out.size())) project::report_write_failure(path);
}

void bind_view() {
  Buffers& b = buffers();
  int32_t* view = project::tool_settings().editor_view;
  g.text = b.text;
  g.top = &view[0];
  g.length = &view[1];
  g.column = &view[2];
  g.row = &view[3];
}

}  // namespace

int edit_text_file(std::string_view path, std::string_view title) {
  g.reset();
  bind_view();
  g.title = std::string(title.substr(0, std::min<size_t>(title.size(), kEditorColumns / 2)));
  const int32_t kept_top = top(), kept_length = length();
  if (!read_text(path)) {
    length() = kept_length;
    engine_message("The file " + std::string(path) +
                       " is too large for the text editor|(it holds at most 65520 characters)."
                       "|The file was left as it was.",
                   {" OK "});
    return kEditorEscape;
  }
  overlay::select_font(overlay::kFontSmall);
  overlay::canvas_clear();
  forget_window();
  clear_buttons();
  // The view comes from the settings file: kept within the grid and the text.
  column() = std::clamp(column(), 0, kLastColumn);
  row() = std::clamp(row(), 0, kLastRow);
  top() = kept_top;
  clear_selection();
  normalise();
  if (top() > 0) top() = line_start(top());
  record();
  reset_presses();

  const int result = run_loop();

  overlay::select_font(overlay::kFontNormal);
  overlay::canvas_clear();
  overlay::clear_screen();
  normalise();
  write_text(path);
  flush();
  return result;
}

void reset_editor_memory() {
  Buffers& b = buffers();
  b.clip.marker = 0;
  b.clip.length = 0;
  b.search = SearchText{};
}

}  // namespace tools
