// The studio's two screens: the projects of "projects/" and the elements of the open project,
// with the tools started on it.
#include "tools/studio/studio.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "core/config.h"
#include "core/files.h"
#include "core/strings.h"
#include "formats/palette.h"
#include "input/input.h"
#include "input/typed_keys.h"
#include "overlay/canvas.h"
#include "overlay/font.h"
#include "project/brainfile.h"
#include "project/element.h"
#include "project/project_file.h"
#include "project/settings.h"
#include "tools/browsers/browser.h"
#include "tools/gui.h"
#include "tools/studio/elements.h"
#include "tools/studio/launch.h"
#include "tools/studio/projects.h"

namespace tools::studio {
namespace {

// Set-1 scan codes of the letter keys and of F11, F12 and Shift.
namespace key {
// These are compared with the scan code of a pass, so they stand for key positions and not for the
// characters typed.
constexpr int kA = 30, kB = 48, kC = 46, kD = 32, kJ = 36, kL = 38, kN = 49, kO = 24, kR = 19,
              kS = 31, kU = 22;
constexpr int kF11 = 87, kF12 = 88;
constexpr int kShiftLeft = 42, kShiftRight = 54;
}  // namespace key

// Reads the keys as they are at the moment of the call, not as they were when the pass's key or
// click came in.
bool shift_held() { return input::key_down(key::kShiftLeft) || input::key_down(key::kShiftRight); }

// ---- Drawing ------------------------------------------------------------------------------------

constexpr int kTitleX = 30, kTitleY = 5;
constexpr int kListX1 = 8, kListTop = 46;
constexpr int kButtonHeight = 21;

// Every row position, hit test and marking bar is built on this pitch, so they stay in step when
// the font changes.
int line_pitch() { return overlay::font_metrics().height + overlay::font_metrics().line_gap + 4; }

void text_at(int x, int y, std::string_view s, int colour) {
  overlay::set_drawing_colour(colour);
  overlay::pen_set(x, y);
  overlay::draw_text(s);
}

// s cut so that it is at most width pixels wide.
std::string fitted(std::string s, int width) {
  // Text that fits is returned unchanged; otherwise bytes are dropped until the rest plus ".."
  // fits. With 8 pixel letters and a width of 88, eleven letters stay whole and twelve become nine
  // and "..". A width too small for any letter still gives "..".
  if (overlay::text_width(s) <= width) return s;
  while (!s.empty() && overlay::text_width(s + "..") > width) s.pop_back();
  return s + "..";
}

// Starts each redraw and empties the button table, so slot numbers from the previous draw are void
// and every screen must add its buttons again after this call.
void screen_frame(const std::string& title) {
  overlay::select_font(overlay::kFontNormal);
  overlay::canvas_clear();
  clear_buttons();
  draw_window(0, 0, 636, 476, true);
  text_at(kTitleX, kTitleY, fitted(title, 540), colour(Colour::input_back));
}

// The slot returned is what Pass::hovered is compared with, so the caller keeps it until the next
// redraw.
int labelled_button(int x1, int y1, int x2, std::string_view label) {
  const int slot = add_button(x1, y1, x2, y1 + kButtonHeight, kButtonStyle);
  button_label(label, slot);
  return slot;
}

// A sunken list box with `rows` rows from kListTop; row r's text starts at row_y(r).
struct ListBox {
  int x1 = kListX1, x2 = 628, rows = 1;
  // With a pitch of 20, row 0 has its text at 46 + 6 = 52 and row 3 at 112. The box height, the
  // hit test and the marking bar all derive from this.
  int row_y(int r) const { return kListTop + 6 + r * line_pitch(); }
  int y2() const { return row_y(rows) + 2; }
  // The row under (x, y), or -1.
  int row_at(int x, int y) const {
    // A row's band starts 2 pixels above its text, as in mark(). With a pitch of 20, y from 50 to
    // 69 is row 0 and 70 is row 1. The row may lie beyond the end of the list, which the caller
    // has to test.
    if (x < x1 + 4 || x > x2 - 4 || y < row_y(0) - 2 || y >= row_y(rows) - 2) return -1;
    return (y - row_y(0) + 2) / line_pitch();
  }
  void draw() const {
    draw_button_frame(x1, kListTop, x2, y2(), kFieldStyle);
    overlay::fill_rect(x1 + 4, kListTop + 4, x2 - 4, y2() - 4, colour(Colour::input_back));
  }
  // Marks row r as chosen; answers the text colour of the row.
  int mark(int r, bool chosen) const {
    if (!chosen) return colour(Colour::input_text);
    // The bar ends one pixel above the start of the next row's bar, so a selection of several rows
    // shows as one block.
    overlay::fill_rect(x1 + 4, row_y(r) - 2, x2 - 4, row_y(r) + line_pitch() - 3, colour(Colour::title_fill));
    return colour(Colour::input_back);
  }
};

// First row shown so that `current` is visible.
int scrolled(int top, int current, int rows) {
  // Moves the view no further than needed: with 14 rows from top 0, choosing entry 14 gives top 1,
  // which puts it on the last row.
  if (current < top) return current;
  if (current >= top + rows) return current - rows + 1;
  return std::max(0, top);
}

// Moves a list position by the arrow, page and end keys; false for other keys.
bool list_key(int scan, int count, int rows, int& current) {
  int to = current;
  switch (scan) {
    case scan::kUp: to = current - 1; break;
    case scan::kDown: to = current + 1; break;
    case scan::kPageUp: to = current - rows; break;
    case scan::kPageDown: to = current + rows; break;
    case scan::kHome: to = 0; break;
    case scan::kEnd: to = count - 1; break;
    default: return false;
  }
  // Steps past either end stop at the end: in a list of 25 with 20 rows, Page Down from 10 aims at
  // 30 and lands on 24. An empty list gives 0. The answer is true even when the position did not
  // change, so the key counts as used.
  current = std::clamp(to, 0, std::max(0, count - 1));
  return true;
}

// The mouse's Page Up and Page Down: two small buttons ending at x2 on row y.
struct PageButtons {
  // The slots are -1 until draw() has run; scan_of therefore also asks for hovered >= 0, or a
  // click on no button could match an undrawn one.
  int up = -1, down = -1;
  void draw(int x2, int y) {
    up = labelled_button(x2 - 123, y - 3, x2 - 64, "PgUp");
    down = labelled_button(x2 - 59, y - 3, x2, "PgDn");
  }
  // The pass's key, or Page Up or Down for a click on their buttons.
  int scan_of(const Pass& p) const {
    if (p.left_pressed() && p.hovered >= 0 && p.hovered == up) return scan::kPageUp;
    if (p.left_pressed() && p.hovered >= 0 && p.hovered == down) return scan::kPageDown;
    return p.key.scan;
  }
};

void say(const std::string& text) { message_box(text, " OK ", ""); }

// The input dialog, answering "" when it was left with Esc.
std::string ask(std::string_view text, const std::string& prompt) {
  const std::string typed = input(400, text, prompt);
  // The last scan code tells Esc from Enter and must be read directly after the dialog, before
  // anything else takes input. Callers treat "" as a cancelled job.
  return input::last_scan_code() == scan::kEscape ? "" : typed;
}

// Leaves a dialog's clicks and keys behind before the screen below reads input again.
void settle() {
  // The wait comes first, so that input arriving while it lasts is still dropped by the two calls
  // after it.
  wait_release();
  flush();
  reset_presses();
}

// ---- Projects screen ----------------------------------------------------------------------------

enum class ProjectAction { none, open, add, copy, rename, erase, quit };

struct ProjectButton {
  ProjectAction action;
  int scan;
  const char* label;
};
// The order is that of the buttons on the screen, and slots_[b] belongs to entry b; run() and
// draw() both depend on this pairing.
const ProjectButton kProjectButtons[] = {
    {ProjectAction::open, scan::kEnter, "Enter Open"},  {ProjectAction::add, key::kN, "N New"},
    {ProjectAction::copy, key::kC, "C Copy"},           {ProjectAction::rename, key::kR, "R Rename"},
    {ProjectAction::erase, scan::kDelete, "Del Delete"}, {ProjectAction::quit, scan::kEscape, "Esc Quit"},
};

// Holds the list of projects and the chosen position. run() loops over draw, one pass of input and
// one action, and leaves only with a path to open or "" to quit; after each file job reread()
// lists the folder again instead of patching the list.
class ProjectsScreen {
 public:
  explicit ProjectsScreen(const std::string& select) {
    box_.rows = 20;
    reread(select);
  }

  // The project to open, or "" to leave the studio.
  std::string run() {
    settle();
    for (;;) {
      // Drawing comes before input because it sets top_ and the button slots against which the
      // pass's click is then judged.
      draw();
      const Pass p = next_pass();
      ProjectAction action = ProjectAction::none;
      for (const ProjectButton& b : kProjectButtons) {
        if (p.key.scan == b.scan) action = b.action;
      }
      if (p.key.character == 'o' || p.key.character == 'O') action = ProjectAction::open;
      // A list key is used up here, and the loop starts again with a redraw that scrolls to the
      // new position.
      if (list_key(pages_.scan_of(p), int(list_.size()), box_.rows, current_)) continue;
      if (p.left_pressed()) {
        if (p.hovered == kCloseBox) action = ProjectAction::quit;
        for (size_t b = 0; b < slots_.size(); ++b)
          if (p.hovered == slots_[b] && p.hovered >= 0) action = kProjectButtons[b].action;
        const int row = box_.row_at(p.mouse_x, p.mouse_y);
        // The box has 20 rows even when there are fewer projects, so clicks below the last one are
        // ignored. The comparison with current_ must come before its assignment, or the first
        // click on any row would open it.
        if (row >= 0 && top_ + row < int(list_.size())) {
          // A click on the chosen project opens it.
          if (top_ + row == current_) action = ProjectAction::open;
          current_ = top_ + row;
        }
      }
      // Comes after the keys and clicks, so an idle pass leaves the studio whatever was chosen
      // above.
      if (p.idle()) action = ProjectAction::quit;
      switch (action) {
        case ProjectAction::none: break;
        case ProjectAction::quit: return "";
        case ProjectAction::open:
          // With an empty list nothing is chosen, and the loop simply goes on.
          if (chosen()) return chosen()->path;
          break;
        case ProjectAction::add: {
          const std::string typed = ask("", "Name of the new project");
          // A failed job answers "", and reread("") then keeps the project that was chosen before.
          if (!typed.empty()) reread(project_new(typed));
          settle();
          break;
        }
        case ProjectAction::copy:
        case ProjectAction::rename: {
          if (!chosen()) break;
          const bool copy = action == ProjectAction::copy;
          // A copy of the path, because chosen() points into list_, which reread() replaces.
          const std::string from = chosen()->path;
          const std::string typed = ask(copy ? "" : chosen()->name,
                                          copy ? "Copy the project " + chosen()->name + " as"
                                               : "Rename the project " + chosen()->name + " to");
          // A typed name that gives the present name ends without a message: for "demo", typing
          // "Demo" gives "demo" again. free_target would otherwise complain that the project
          // already exists.
          if (!typed.empty() && project_file_name(typed) != chosen()->name)
            reread(copy ? project_copy(from, typed) : project_rename(from, typed));
          settle();
          break;
        }
        case ProjectAction::erase:
          if (chosen()) {
            project_delete(chosen()->path);
            // After an erase the old path is no longer found, so the position stays and shows the
            // following project; erasing the last of five moves it from 4 to 3. When the user
            // declined, the same project is found again.
            reread("");
          }
          settle();
          break;
      }
    }
  }

 private:
  // Null when the list is empty. The pointer is valid only until the next reread().
  const ProjectInfo* chosen() const {
    return current_ >= 0 && current_ < int(list_.size()) ? &list_[size_t(current_)] : nullptr;
  }

  // Lists the projects again; `select` (when listed) becomes the chosen one.
  void reread(const std::string& select) {
    // The path is saved before the list is replaced, since the same project may have another
    // position in the new list.
    const std::string keep = chosen() ? chosen()->path : "";
    list_ = list_projects();
    const std::string want = select.empty() ? keep : select;
    // Both sides go through resolve_path, so different spellings that resolve to one path match.
    // Without a match current_ keeps its number and is only clamped to the new length.
    const std::string want_real = core::resolve_path(want);
    for (size_t i = 0; i < list_.size(); ++i)
      if (!want.empty() && core::resolve_path(list_[i].path) == want_real) current_ = int(i);
    current_ = std::clamp(current_, 0, std::max(0, int(list_.size()) - 1));
  }

  void draw() {
    screen_frame(std::string(core::kProductName) + " studio  -  Projects");
    const int text = colour(Colour::text);
    // The left edges of the columns; the widths given to fitted() below keep each text short of
    // the next edge, such as 14 + 88 = 102 before 106.
    const int columns[] = {14, 106, 186, 262};
    text_at(columns[0], 28, "Project", text);
    text_at(columns[1], 28, "Kit", text);
    text_at(columns[2], 28, "Elements", text);
    text_at(columns[3], 28, "Description", text);
    box_.draw();
    // top_ is settled here and not when a key is handled, so one place keeps the chosen row in
    // view after keys, clicks and rereads alike.
    top_ = scrolled(top_, current_, box_.rows);
    if (list_.empty()) text_at(columns[0], box_.row_y(0), "(No projects yet: N makes one)", colour(Colour::input_text));
    for (int r = 0; r < box_.rows && top_ + r < int(list_.size()); ++r) {
      const ProjectInfo& info = list_[size_t(top_ + r)];
      const int c = box_.mark(r, top_ + r == current_);
      const int y = box_.row_y(r);
      text_at(columns[0], y, fitted(info.name, 88), c);
      text_at(columns[1], y, fitted(info.kit, 76), c);
      text_at(columns[2], y, std::to_string(info.elements), c);
      text_at(columns[3], y, fitted(info.description, 620 - columns[3]), c);
    }
    const int help_y = box_.y2() + 8;
    text_at(14, help_y,
            std::to_string(list_.size()) + (list_.size() == 1 ? " project" : " projects") +
                "   Up/Down choose, Enter opens, a click on the chosen one too",
            text);
    pages_.draw(box_.x2, help_y);
    slots_.clear();
    // Six buttons give a step of 103 pixels: each is 95 wide, and the last runs from 525 to 620.
    const int width = 620 / int(std::size(kProjectButtons));
    for (size_t b = 0; b < std::size(kProjectButtons); ++b) {
      const int x1 = 10 + int(b) * width;
      slots_.push_back(labelled_button(x1, 446, x1 + width - 8, kProjectButtons[b].label));
    }
  }

  std::vector<ProjectInfo> list_;
  std::vector<int> slots_;
  PageButtons pages_;
  ListBox box_;
  int current_ = 0, top_ = 0;
};

// ---- Elements screen ----------------------------------------------------------------------------

enum class ElementAction { none, add, duplicate, erase, up, down, load, save, back, job };

// Paired by position with button_slots_, as the project buttons are with their slots.
struct ElementButton {
  ElementAction action;
  int scan;
  const char* label;
};
const ElementButton kElementButtons[] = {
    {ElementAction::add, key::kA, "A Add"},
    {ElementAction::duplicate, key::kD, "D Duplicate"},
    {ElementAction::erase, scan::kDelete, "Del Delete"},
    {ElementAction::up, key::kU, "U Move up"},
    {ElementAction::down, key::kJ, "J Move down"},
    {ElementAction::load, key::kL, "L Load elements"},
    {ElementAction::save, key::kS, "S Save selection"},
    {ElementAction::back, scan::kEscape, "Esc Projects"},
};

// The tools, by run mode, with their keys.
struct Job {
  int mode;
  int scan;
  const char* label;
};
// A job is passed about as its index in this table, and only act() turns it into the run mode. The
// order also sets the button grid, and run() names entry 1 directly for Enter, so moving the
// entries changes what Enter starts.
const Job kJobs[] = {
    {1, scan::kF1, "F1 Play"},
    {4, scan::kF1 + 1, "F2 Element panel"},
    {13, scan::kF1 + 2, "F3 Brain editor"},
    {5, scan::kF1 + 3, "F4 Brain parameters"},
    {3, scan::kF1 + 4, "F5 Virtual editor"},
    {2, scan::kF1 + 5, "F6 Collision map"},
    {7, scan::kF1 + 6, "F7 Model editor"},
    {11, scan::kF1 + 7, "F8 Engine settings"},
    {12, scan::kF1 + 8, "F9 Visibility"},
    {8, scan::kF10, "F10 Explosions"},
    {9, key::kF11, "F11 Anim. rename"},
    {10, key::kF12, "F12 Scan codes"},
    {6, key::kB, "B Build game"},
};

constexpr int kThumbX1 = 464, kThumbY1 = 28;

std::string short_type_name(int type) {
  // Types that the Add menu does not offer fall through to their number, such as "type 42".
  for (const NewElement& e : kNewElements)
    if (e.type == type) return e.name;
  return "type " + std::to_string(type);
}

// What the brain column shows for the brain file at path: "-" for an element without brain
// text, else the brain's first comment (its private copy has lost the file name it came from),
// else its number of lines.
std::string brain_shown(const std::string& brain) {
  if (brain.empty() || brain == "-") return "-";
  // At most 4096 bytes are read, enough to find a comment near the top without loading a long
  // brain.
  const int64_t size = std::min<int64_t>(core::file_size(brain), 4096);
  if (size <= 0) return "-";
  std::string text(size_t(size), '\0');
  if (core::read_block(brain, 0, size, text.data()) != 0) return "-";
  core::TextLines lines(text);
  std::string_view line;
  int count = 0;
  while (lines.next(line)) {
    // The empty piece after a final line break is not a line of its own and must not be counted.
    if (line.empty() && lines.at_end()) break;
    ++count;
    const size_t semicolon = line.find(';');
    if (semicolon == std::string_view::npos) continue;
    // Leading blanks and semicolons and trailing blanks are stripped, so ";; Guard " gives
    // "Guard". A comment with nothing left, such as a ruler of semicolons, is passed over and the
    // search goes on.
    std::string comment(line.substr(semicolon + 1));
    while (!comment.empty() && (comment.front() == ' ' || comment.front() == ';')) comment.erase(0, 1);
    while (!comment.empty() && (comment.back() == ' ' || comment.back() == '\r')) comment.pop_back();
    if (!comment.empty()) return comment;
  }
  if (count == 0) return "-";
  // The "+" says that the count stopped at the 4096 bytes read, so the file may have more lines.
  return "(" + std::to_string(count) + (size == 4096 ? "+" : "") + " lines)";
}

// Edits the program's one current project, which open() loads from path_. Each change goes through
// act() and is written to the file at once, so a tool started as a child engine finds the same
// state on disk, and open() reads back what the tool left.
class ElementsScreen {
 public:
  explicit ElementsScreen(const std::string& path) : path_(path) {
    // The list ends at 452 to leave room for the picture and element buttons from 464 on, and has
    // 14 rows so that the tool buttons fit below it.
    box_.x2 = 452;
    box_.rows = 14;
  }

  void run() {
    open();
    settle();
    for (;;) {
      // The picture is drawn again once the keys and clicks have paused for a moment.
      if (thumb_stale_ && quiet_passes_ >= kQuietPasses) refresh_thumbnail();
      draw();
      const Pass p = next_pass();
      // Any key or click starts the count again, so pressing U five times in a row saves five
      // times but has the picture drawn once, after 8 quiet passes.
      quiet_passes_ = p.key.empty() && p.pressed == 0 ? quiet_passes_ + 1 : 0;
      ElementAction action = ElementAction::none;
      int job = -1;
      for (const ElementButton& b : kElementButtons)
        if (p.key.scan == b.scan) action = b.action;
      // An index into kJobs, not a run mode.
      if (p.key.scan == scan::kEnter) job = 1;  // the element panel
      for (size_t j = 0; j < std::size(kJobs); ++j)
        if (p.key.scan == kJobs[j].scan) job = int(j);
      // Asked anew in each pass, because adding, erasing and loading change it.
      const int count = project::element_count();
      if (list_key(pages_.scan_of(p), count, box_.rows, current_)) {
        // The anchor follows the position unless Shift is held; when it stays behind, the rows
        // between the two become the selection.
        if (!shift_held()) anchor_ = current_;
        continue;
      }
      if (p.left_pressed() || p.right_pressed()) {
        const bool left = p.left_pressed() && p.hovered >= 0;  // buttons take the left button
        if (p.hovered == kCloseBox && p.left_pressed()) action = ElementAction::back;
        for (size_t b = 0; b < button_slots_.size(); ++b)
          if (left && p.hovered == button_slots_[b]) action = kElementButtons[b].action;
        for (size_t j = 0; j < job_slots_.size(); ++j)
          if (left && p.hovered == job_slots_[j]) job = int(j);
        const int row = box_.row_at(p.mouse_x, p.mouse_y);
        if (row >= 0 && top_ + row < count) {
          // Only current_ moves for every click on a row, so a right click leaves the anchor and
          // stretches the selection to this row.
          current_ = top_ + row;
          // A right click (or Shift) stretches the selection to the row.
          if (p.left_pressed() && !shift_held()) anchor_ = current_;
        }
      }
      if (p.idle()) action = ElementAction::back;
      // A job takes precedence over an action found in the same pass, because act() uses the index
      // only for this action.
      if (job >= 0) action = ElementAction::job;
      if (action == ElementAction::back) break;
      act(action, job);
    }
    // The brain copies made by the last open() serve this screen only, so they go when it is left.
    project::delete_private_copies_made();
  }

 private:
  // The anchor may lie on either side of the position: anchor 5 and position 2 select 2 to 5.
  int first() const { return std::min(current_, anchor_); }
  int last() const { return std::max(current_, anchor_); }

  // The brain column of element i. Private brain copies change only under a tool, after which
  // the project is read again with new copies, so what they show is kept by their path.
  const std::string& brain_text(int i) {
    const std::string path(project::line_path(i, project::field::brain).view());
    auto found = brain_texts_.find(path);
    if (found == brain_texts_.end()) found = brain_texts_.emplace(path, brain_shown(path)).first;
    // Entries of a std::map do not move when others are added, so the reference stays valid until
    // open() clears the map.
    return found->second;
  }

  // Used at the start and after every tool. The shown brain texts and the old private copies go
  // before the load makes new copies, since a new copy could otherwise be shown with the text of
  // an old one. The positions are clamped because a tool may have removed elements.
  void open() {
    brain_texts_.clear();
    project::delete_private_copies_made();
    project::project_load(path_);
    current_ = std::clamp(current_, 0, std::max(0, project::elements().last));
    anchor_ = std::clamp(anchor_, 0, std::max(0, project::elements().last));
    info_ = read_project_info(path_);
    refresh_thumbnail();
  }

  // Saves the project after a change; false after saying why it could not.
  bool save() {
    if (project::project_save(path_)) {
      // Only marks the picture as out of date; run() has it drawn later, so a save does not wait
      // for a child engine.
      thumb_stale_ = true;
      return true;
    }
    say(project::write_failure_text(path_));
    return false;
  }

  void refresh_thumbnail() {
    std::vector<uint16_t> pixels;
    int w = 0, h = 0;
    // Cleared before the attempt, so a project that cannot be drawn is not tried again in every
    // pass. An empty thumb_ makes draw() show "(no picture)".
    thumb_stale_ = false;
    thumb_.clear();
    if (!project_thumbnail(path_, pixels, w, h) || w <= 0 || h <= 0 || pixels.size() < size_t(w) * size_t(h))
      return;
    thumb_w_ = w;
    thumb_h_ = h;
    thumb_.resize(size_t(w) * size_t(h));
    for (size_t i = 0; i < thumb_.size(); ++i) {
      // The overlay draws palette indexes, so each RGB565 pixel is widened to 8 bits a channel and
      // matched to the nearest entry. A widened 0xFF8000 is split into 255, 128 and 0.
      const uint32_t c = formats::widen(pixels[i]);
      thumb_[i] = uint8_t(formats::nearest_entry(int(c >> 16 & 255), int(c >> 8 & 255), int(c & 255)));
    }
  }

  // One element job; the project is saved after every change.
  void act(ElementAction action, int job) {
    // The element to choose after the job; while it is negative nothing has changed, and the code
    // after the switch neither moves the selection nor saves.
    int now = -1;
    switch (action) {
      case ElementAction::none:
      case ElementAction::back: return;
      case ElementAction::job: run_tool(kJobs[job].mode); return;
      case ElementAction::add: {
        std::string items;
        for (const NewElement& e : kNewElements)
          items += (items.empty() ? "" : "|") + std::string(project::element_type_name(e.type));
        const int item = menu(items);
        settle();
        // The menu counts from 1 in the order of kNewElements, so item 2 is entry 1; an answer
        // outside the table adds nothing. The new element goes directly behind the selection.
        if (item >= 1 && item <= kNewElementTypes) now = add_element(kNewElements[item - 1].type, last() + 1);
        break;
      }
      // Duplicate, erase and move work on the current element alone, even when several are
      // selected.
      case ElementAction::duplicate: now = duplicate_element(current_); break;
      case ElementAction::erase:
        // The refusal of the last element comes before the question. In the question " YES " is
        // the second button, so only the answer 2 erases.
        if (project::element_count() <= 1) {
          say("A project keeps at least one element.");
        } else if (message_box("Do you really want to delete the element " + std::to_string(current_) +
                                   " '" + std::string(project::line_field(current_, project::field::name)) + "'?",
                               " NO! ", " YES ") == 2) {
          now = delete_element(current_);
        }
        settle();
        break;
      case ElementAction::up: now = move_element(current_, -1); break;
      case ElementAction::down: now = move_element(current_, +1); break;
      case ElementAction::load: {
        // The browser runs between loading and saving the settings, so whatever it changes in them
        // is kept.
        project::settings_load();
        const std::string chosen = kit_browser(KitKind::elements);
        project::settings_save();
        settle();
        if (!chosen.empty() && load_elements(chosen, last() + 1) >= 0) {
          // The loaded elements become the selection. This case returns by itself because the
          // shared ending would shrink the selection to a single element.
          anchor_ = project::elements().selection_first;
          current_ = project::elements().selection_last;
          save();
        }
        return;
      }
      case ElementAction::save: save_selection(); return;
    }
    if (now < 0) return;
    // Both ends of the selection move to the element, so it is the only one selected afterwards.
    current_ = anchor_ = now;
    save();
  }

  void save_selection() {
    if (project::element_count() == 0) {
      say("The project holds no element to save.");
      return;
    }
    const std::string typed = ask("", "Save the selected elements as..");
    settle();
    const std::string name = core::ascii_lower(core::short_name(typed).view());
    if (name.empty()) return;
    const std::string folder = core::config().base + "elements/myele/";
    // An error is not handled here, as a missing folder makes save_elements fail below and the
    // user is told then.
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    const std::string path = folder + name + ".ele";
    // Here " YES " is the first button, so 1 overwrites and every other answer leaves the file
    // alone; the delete question has its buttons the other way round.
    if (core::file_exists(path) &&
        message_box("Using the name '" + name + "' you overwrite an existing element file, continue?",
                    " YES ", " NO! ") != 1) {
      settle();
      return;
    }
    // The element names joined by commas, such as "hero, camera", cut to 200 bytes.
    std::string description;
    for (int i = first(); i <= last(); ++i)
      description += (description.empty() ? "" : ", ") + std::string(project::line_field(i, project::field::name));
    if (!save_elements(path, first(), last(), description.substr(0, 200))) say(project::write_failure_text(path));
    settle();
  }

  // A tool on the project as a child engine; the project is read again afterwards, since the
  // tool may have changed it.
  void run_tool(int mode) {
    // Returns only when the child has ended. The project is read again before any message is
    // shown, whatever the outcome, since a tool that ended badly may still have saved.
    const JobOutcome outcome = run_job(path_, mode, current_);
    open();
    settle();
    if (!outcome.message.empty()) {
      draw();  // the box over the screen it belongs to
      say(outcome.message);
      settle();
    }
  }

  void draw() {
    const ProjectInfo& info = info_;
    screen_frame(std::string(core::kProductName) + " studio  -  " + info.kit + "/" + info.name + ": " +
                 std::string(project::current_project().description.view()));
    const int text = colour(Colour::text);
    const int columns[] = {14, 46, 196, 300};
    text_at(columns[0], 28, "No.", text);
    text_at(columns[1], 28, "Name", text);
    text_at(columns[2], 28, "Type", text);
    text_at(columns[3], 28, "Brain", text);
    box_.draw();
    const int count = project::element_count();
    top_ = scrolled(top_, current_, box_.rows);
    for (int r = 0; r < box_.rows && top_ + r < count; ++r) {
      const int i = top_ + r;
      // Every row of the selection is marked, so the outline below is needed to show which of them
      // is the current one; with a single row it is left out.
      const int c = box_.mark(r, i >= first() && i <= last());
      const int y = box_.row_y(r);
      text_at(columns[0], y, core::three_digits(i), c);
      text_at(columns[1], y, fitted(std::string(project::line_field(i, project::field::name)), 144), c);
      text_at(columns[2], y, short_type_name(core::to_int(project::line_field(i, project::field::type))), c);
      text_at(columns[3], y, fitted(brain_text(i), box_.x2 - 8 - columns[3]), c);
      if (i == current_ && first() != last())
        overlay::outline_rect(box_.x1 + 5, y - 2, box_.x2 - 5, y + line_pitch() - 3, colour(Colour::label));
    }
    // The thumbnail beside the list.
    const int tx2 = kThumbX1 + kThumbnailWidth + 7, ty2 = kThumbY1 + kThumbnailHeight + 7;
    draw_button_frame(kThumbX1, kThumbY1, tx2, ty2, kFieldStyle);
    if (thumb_.empty()) {
      overlay::fill_rect(kThumbX1 + 4, kThumbY1 + 4, tx2 - 4, ty2 - 4, colour(Colour::input_back));
      overlay::set_drawing_colour(colour(Colour::input_text));
      overlay::draw_text_centred("(no picture)", (kThumbX1 + tx2) / 2, (kThumbY1 + ty2) / 2);
    } else {
      overlay::draw_image_scaled(thumb_.data(), thumb_w_, thumb_h_, kThumbX1 + 4, kThumbY1 + 4,
                                 kThumbX1 + 3 + kThumbnailWidth, kThumbY1 + 3 + kThumbnailHeight);
    }
    const int status_y = box_.y2() + 6;
    std::string status = std::to_string(count) + (count == 1 ? " element" : " elements");
    status += first() == last() ? "   element " + std::to_string(current_)
                                : "   selected " + std::to_string(first()) + " to " + std::to_string(last());
    status += "   Shift selects";
    text_at(14, status_y, status, text);
    pages_.draw(box_.x2, status_y);
    // The element jobs beside the list, the tools below it.
    button_slots_.clear();
    // The frame ends at 155, so the eight buttons start at 163 in steps of 25 and the last ends at
    // 359, above the tools at 372.
    for (size_t b = 0; b < std::size(kElementButtons); ++b) {
      const int y1 = ty2 + 8 + int(b) * (kButtonHeight + 4);
      button_slots_.push_back(labelled_button(kThumbX1, y1, tx2, kElementButtons[b].label));
    }
    job_slots_.clear();
    const int job_top = 372, width = 156;
    for (size_t j = 0; j < std::size(kJobs); ++j) {
      // Four to a row: entry 12 falls in column 0 of row 3, at y 447, and ends at 468 inside the
      // window. A fifth row would not fit.
      const int col = int(j) % 4, row = int(j) / 4;
      const int x1 = 8 + col * width, y1 = job_top + row * (kButtonHeight + 4);
      job_slots_.push_back(labelled_button(x1, y1, x1 + width - 8, kJobs[j].label));
    }
  }

  std::string path_;
  ProjectInfo info_;
  ListBox box_;
  // anchor_ is the fixed end of the selection and current_ the moving one; top_ is the first
  // element shown.
  int current_ = 0, anchor_ = 0, top_ = 0;
  // Passes without a key or a click before a changed project's picture is drawn again (a
  // child engine draws it).
  static constexpr int kQuietPasses = 8;
  std::vector<uint8_t> thumb_;
  int thumb_w_ = 0, thumb_h_ = 0;
  bool thumb_stale_ = false;
  int quiet_passes_ = 0;
  std::vector<int> button_slots_, job_slots_;
  PageButtons pages_;
  std::map<std::string, std::string> brain_texts_;
};

}  // namespace

void run_studio(const std::string& project) {
  std::string open = project;
  for (;;) {
    // The screen is a temporary, so its selection and cached texts are gone when run() returns,
    // and each opening starts at element 0.
    if (!open.empty()) ElementsScreen(open).run();
    // The project just left is passed on, so the list opens with it chosen.
    open = ProjectsScreen(open).run();
    if (open.empty()) break;
  }
  overlay::canvas_clear();
  reset();
}

}  // namespace tools::studio
