// The brain parameter editor: its pages, the element picker and the description box.
#include "tools/brain_params/brain_params.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "core/files.h"
#include "core/strings.h"
#include "overlay/canvas.h"
#include "overlay/font.h"
#include "project/brainfile.h"
#include "project/element.h"
#include "project/project_file.h"
#include "tools/gui.h"

namespace tools {
namespace {

namespace field = project::field;

// Cells run down each column first. draw_picker() and the hit test in element_picker() both
// compute with these numbers: 19 rows of 24 pixels under the 24 pixel title end at y 480, the
// screen's lower edge.
constexpr int kPickerColumns = 3, kPickerRows = 19;
constexpr int kPickerPage = kPickerColumns * kPickerRows;
constexpr int kCellWidth = 212, kCellHeight = 24, kPickerTop = 24;
constexpr int kPickerRight = kPickerColumns * kCellWidth;  // 636: beyond the third column
constexpr int kDescriptionBytes = 65536;                   // read of a description's file
constexpr int kWhite = 255, kBlack = 0;

constexpr std::string_view kResetQuestion =
    "Are you sure you want to reset the|current element's parameters to default values?";
constexpr std::string_view kNoRoom = "The element line is full: the value cannot grow.";

// A group identifier that names no group: "0" is every element line's default, so applying a
// value to group "0" would reach every element that shares this brain.
bool no_group(std::string_view group) {
  const std::string g(core::trim(group));
  return g.empty() || g == "0";
}

// An element value as an index; -1 when the text is not a plain decimal number.
int element_index(std::string_view value) {
  const std::string v(core::trim(value));
  // Nine digits at the most keep the number below 1,000,000,000, so atoi cannot overflow an int. A
  // sign counts as a wrong character, so no text gives a negative index of its own.
  if (v.empty() || v.size() > 9 || v.find_first_not_of("0123456789") != std::string::npos) return -1;
  return std::atoi(v.c_str());
}

// The brain parameter list of field 35 as entries, and back.
struct ListEntry {
  int kind = 0;
  std::string value;
  std::string offset;
};
std::vector<ListEntry> read_list(int element) {
  const std::string list(project::line_field(element, field::parameters));
  std::vector<ListEntry> out;
  const int n = project::parameter_count(list);
  for (int i = 0; i < n; ++i) {
    const project::ParameterEntry e = project::parameter_entry(list, i);
    out.push_back({e.kind, std::string(e.value), std::to_string(e.offset)});
  }
  return out;
}
// Two entries of kind 1, value 5, offset 10 and kind 2, value 7, offset 14 give "2/1/5/10/2/7/14".
// Nothing is escaped, so a '/' inside a value would shift everything after it; page() keeps that
// key out.
std::string list_text(const std::vector<ListEntry>& entries) {
  std::string s = std::to_string(entries.size());
  for (const ListEntry& e : entries) s += "/" + std::to_string(e.kind) + "/" + e.value + "/" + e.offset;
  return s;
}

// Names of the brain's "user" lines, in file order.
std::vector<std::string> parameter_names(std::string_view path) {
  std::vector<std::string> names;
  std::string text;
  if (!core::read_whole(path, text, project::kMaxBrainBytes)) return names;
  core::TextLines lines(text);
  std::string_view raw;
  while (lines.next(raw)) {
    const std::string line(project::source_line(raw.substr(0, core::kMaxLength)));
    if (line.compare(0, 4, "user") != 0) continue;
    // Position counts: name number k - 1 belongs to shown entry k, which is how draw() looks it
    // up.
    names.push_back(std::string(project::declaration_of(line).name));
  }
  return names;
}

std::string title_of(int element) {
  const std::string name(project::element_base_name(element));
  const int type = core::to_int(project::line_field(element, field::type));
  return name + " (" + std::string(project::element_type_name(type)) + ")";
}

bool leave_key(const Key& k) { return k.scan == scan::kEscape; }

// Edits the parameter list of one element, a page per entry. run() loads the list and keeps the
// position; page() draws an entry, gathers input and saves changes through store(); the Action it
// returns moves the position, repeats the page or ends the loop. i_ counts from 0 over the whole
// list, hidden kKindVar entries included, while k_ counts from 1 over the shown ones. Each draw()
// renews the button numbers that page() then compares clicks with.
class Editor {
 public:
  explicit Editor(int element) : e_(element) {}

  void run() {
    brain_ = std::string(project::line_path(e_, field::brain));
    if (project::line_field(e_, field::brain) == "-" || !core::file_exists(brain_)) return;
    entries_ = read_list(e_);
    shown_ = int(std::count_if(entries_.begin(), entries_.end(),
                               [](const ListEntry& x) { return x.kind != project::kKindVar; }));
    // An empty list or one of hidden entries alone must end here: the skipping loop below would
    // never stop on it, and with n = 0 the clamp would get -1 as its upper bound.
    if (shown_ == 0) {
      information_page();
      return;
    }
    names_ = parameter_names(brain_);
    const int n = int(entries_.size());
    i_ = std::clamp(core::to_int(project::line_field(e_, field::parameter_entry)), 0, n - 1);
    // Hidden entries are passed in the direction of the last move. With entry 1 hidden, going back
    // from 2 reaches 0; skipping forwards instead would return to 2.
    bool forwards = true;
    for (;;) {
      while (entries_[size_t(i_)].kind == project::kKindVar) i_ = wrap(i_ + (forwards ? 1 : -1));
      k_ = shown_number(i_);
      const Action a = page();
      if (a == Action::leave) break;
      if (a == Action::next || a == Action::previous) {
        forwards = a == Action::next;
        i_ = wrap(i_ + (forwards ? 1 : -1));
      }
    }
    // The position is saved once, after the loop, whichever way the page was left. With entry 1
    // hidden and entry 2 on the page, the two fields get 2 and 1, both counted from 0.
    project::line_field_set(e_, field::parameter_entry, std::to_string(i_));
    project::line_field_set(e_, field::parameter_number, std::to_string(k_ - 1));
  }

 private:
  enum class Action { stay, next, previous, leave };

  int wrap(int i) const {
    const int n = int(entries_.size());
    // The remainder of a negative number is negative in C++, so n is added before the second one:
    // with n = 5, -1 gives -1, then 4. The list must not be empty.
    return ((i % n) + n) % n;
  }
  // 1 + the number of shown entries before entry i: the number follows the entry shown.
  int shown_number(int i) const {
    int k = 1;
    for (int j = 0; j < i; ++j) k += entries_[size_t(j)].kind != project::kKindVar;
    return k;
  }
  ListEntry& entry() { return entries_[size_t(i_)]; }

  // Writes the whole list to the line. A refusal replaces entries_, so a reference got from
  // entry() before the call must not be used after it.
  bool store() {
    if (project::line_field_set(e_, field::parameters, list_text(entries_))) return true;
    entries_ = read_list(e_);  // refused: the line keeps what it held
    return false;
  }

  void draw(const std::string& value, bool full) {
    overlay::canvas_clear();
    clear_buttons();
    draw_window(0, 0, 639, 479, true);
    overlay::set_drawing_colour(colour(Colour::text));
    overlay::draw_text_centred(title_of(e_), 320, 44);
    draw_button_frame(36, 60, 603, 139, kFieldStyle);
    overlay::fill_rect(40, 64, 599, 135, kBlack);
    show_brain_description(brain_, 40, 64, 600, 136, true, 3600);
    draw_button_frame(36, 150, 603, 279, kFieldStyle);
    overlay::fill_rect(40, 154, 599, 275, kBlack);
    overlay::set_drawing_colour(kWhite);
    overlay::draw_paragraph(std::string(core::trim(project::parameter_description(e_, k_ - 1))), 48,
                            158, 592, 271);

    const bool left = core::to_int(project::line_field(e_, field::parameter_group_mode)) == 1;
    const int vx1 = left ? 40 : 200, vx2 = vx1 + 240;
    overlay::set_drawing_colour(colour(Colour::text));
    const std::string name = k_ - 1 < int(names_.size()) ? names_[size_t(k_ - 1)] : "";
    overlay::pen_set(vx1, 294);
    overlay::draw_text(name + " =");
    // An element value is picked from the grid, so it gets a button; other kinds get a text field.
    // The slot not used is set to -1, and page() tells the two cases apart by that.
    if (entry().kind == project::kKindElement) {
      value_slot_ = add_button(vx1, 316, vx2, 343, kButtonStyle);
      const int v = element_index(value);
      const bool names = v >= 0 && v <= project::elements().last;
      button_label(names ? std::string(project::element_base_name(v)) : "", value_slot_);
      field_slot_ = -1;
    } else {
      field_slot_ = add_button(vx1, 316, vx2, 343, kFieldStyle);
      value_slot_ = -1;
    }
    if (full) {
      overlay::set_drawing_colour(colour(Colour::text));
      overlay::draw_text_centred(kNoRoom, 320, 360);
    }
    previous_ = next_ = -1;
    if (shown_ > 1) {
      previous_ = add_button(40, 380, 119, 403, kButtonStyle);
      button_label("<<", previous_);
      next_ = add_button(520, 380, 599, 403, kButtonStyle);
      button_label(">>", next_);
    }
    reset_ = add_button(270, 380, 369, 403, kButtonStyle);
    button_label("Reset", reset_);
    apply_ = -1;
    if (core::to_int(project::line_field(e_, field::parameter_group_mode)) >= 1) {
      apply_ = add_button(200, 412, 439, 435, kButtonStyle);
      button_label("Apply Setting To Group", apply_);
    }
    overlay::set_drawing_colour(colour(Colour::text));
    overlay::draw_text_centred("Editing Parameter " + std::to_string(k_) + " of " +
                                   std::to_string(shown_) + " (PagUp/PagDown keys = Previous/Next)",
                               320, 458);
    if (field_slot_ >= 0) text_field(value, Key{}, field_slot_);
  }

  // One page: waits for input, keeps the typed value and acts.
  Action page() {
    std::string value = entry().value;
    // Room of the line for a longer value: the line holds the value as stored now.
    const int room = core::kMaxLength - project::element_line(e_).len;
    const int stored = int(value.size());
    bool full = false;
    draw(value, full);
    if (field_slot_ >= 0) {
      set_field_cursor(field_slot_, int(value.size()));  // a new page starts at the end
      text_field(value, Key{}, field_slot_);
    }
    reset_presses();
    Action a = Action::stay;
    int clicked = -2;
    for (;;) {
      const Pass p = next_pass();
      // The ways out of this loop break instead of returning, so the typed text reaches the store
      // step below even on Escape.
      if (leave_key(p.key) || p.idle()) {
        a = Action::leave;
        break;
      }
      if (p.key.scan == scan::kPageDown) { a = Action::next; break; }
      if (p.key.scan == scan::kPageUp) { a = Action::previous; break; }
      if (p.left_pressed()) {
        // On an element page field_slot_ is -1; without the second test a hit on no button, if
        // also -1, would count as a click into the field.
        if (p.hovered == field_slot_ && field_slot_ >= 0) {
          value = text_field(value, Key{}, field_slot_);  // the click places the cursor
          continue;
        }
        clicked = p.hovered;
        break;
      }
      if (field_slot_ < 0 || p.key.empty()) continue;
      Key k = p.key;
      const int c = k.character;
      if (c == '/' || c == '|' || c == '&') continue;  // would split the list or the line
      // Keys that do not add a character, such as Backspace, still pass when the line is full, so
      // the user can make room again.
      const bool inserts = c >= 32 && c != 127 && k.scan != scan::kBackspace && k.scan != scan::kDelete;
      // With 3 characters free and a stored value of 2 characters, the text may grow to 5: the
      // fifth gives 4 - 2 + 1 = 3, which fits, the sixth 5 - 2 + 1 = 4, which does not.
      if (inserts && int(value.size()) - stored + 1 > room) {
        if (!full) {
          full = true;
          draw(value, full);
        }
        continue;
      }
      value = text_field(value, k, field_slot_);
    }
    // Unchanged text is not written. Element values are left out because the picker branch below
    // stores them itself.
    if (entry().kind != project::kKindElement && value != entry().value) {
      entry().value = value;
      store();
    }
    if (a != Action::stay) return a;
    // This test has to come before the comparisons: a button missing from the page has the number
    // -1, which a click beside all buttons could equal.
    if (clicked == kCloseBox || clicked < 0) return Action::leave;
    if (clicked == next_) return Action::next;
    if (clicked == previous_) return Action::previous;
    if (clicked == value_slot_) {
      const int picked = element_picker(element_index(entry().value));
      if (picked >= 0) {
        const std::string was = entry().value;
        entry().value = std::to_string(picked);
        // entry() is called again here because a refused store() has rebuilt the list; a reference
        // taken earlier would no longer be valid.
        if (!store()) entry().value = was;
      }
    } else if (clicked == reset_) {
      if (message_box(kResetQuestion, " YES ", " NO ") == 1) {
        project::read_declarations(e_);
        // read_declarations() is given the element, not entries_, so the list is read back from
        // the line. It may have become shorter: i_ falls back to 0 when it is past the end, and an
        // empty list leaves before entry() is used.
        entries_ = read_list(e_);
        if (i_ >= int(entries_.size())) i_ = 0;
        if (entries_.empty()) return Action::leave;
      }
    } else if (clicked == apply_) {
      apply_to_group();
    }
    return Action::stay;
  }

  // The value of entry i into entry i of every element of this group whose brain has the
  // same header (this element included). Group "0" is no group: only this element.
  void apply_to_group() {
    const std::string group(project::line_field(e_, field::parameter_group));
    if (no_group(group)) return;
    const std::string signature(project::line_field(e_, field::header_signature));
    int refused = 0;
    for (int j = 0; j <= project::elements().last; ++j) {
      // This element is skipped because its own line already holds the value by the time the
      // button is acted on.
      if (j == e_ || project::line_field(j, field::parameter_group) != group ||
          project::line_field(j, field::header_signature) != signature)
        continue;
      std::vector<ListEntry> other = read_list(j);
      if (i_ >= int(other.size())) continue;
      other[size_t(i_)].value = entry().value;
      if (!project::line_field_set(j, field::parameters, list_text(other))) ++refused;
    }
    if (refused)
      message_box("The setting did not fit into the line of " + std::to_string(refused) +
                      (refused == 1 ? " element." : " elements."),
                  " OK ", "");
  }

  void information_page() {
    overlay::canvas_clear();
    clear_buttons();
    draw_window(0, 0, 639, 479, true);
    overlay::set_drawing_colour(colour(Colour::text));
    overlay::draw_text_centred(title_of(e_), 320, 44);
    overlay::draw_text_centred("This brain has no parameters to set.", 320, 140);
    draw_button_frame(36, 162, 603, 353, kFieldStyle);
    overlay::fill_rect(40, 166, 599, 349, kBlack);
    show_brain_description(brain_, 40, 166, 600, 350, true, 5000);
    reset_presses();
    for (;;) {
      const Pass p = next_pass();
      if (leave_key(p.key) || p.idle() || p.left_pressed()) break;
    }
  }

  int e_;
  std::string brain_;
  std::vector<ListEntry> entries_;
  std::vector<std::string> names_;
  int shown_ = 0, i_ = 0, k_ = 1;
  int field_slot_ = -1, value_slot_ = -1, previous_ = -1, next_ = -1, reset_ = -1, apply_ = -1;
};

void draw_picker(int page, int current) {
  const int last = project::elements().last;
  overlay::canvas_clear();
  clear_buttons();
  forget_window();
  overlay::fill_rect(0, 0, 639, 479, colour(Colour::window));
  overlay::set_drawing_colour(colour(Colour::text));
  overlay::draw_text_centred("Page " + std::to_string(page) + " (RightMouseButton = NextPage)", 320, 12);
  const int text_y = (kCellHeight - overlay::font_metrics().height) / 2;
  for (int c = 0; c < kPickerColumns; ++c)
    for (int r = 0; r < kPickerRows; ++r) {
      // Page 1, column 2, row 3 shows element 57 + 38 + 3 = 98. Indexes only grow from here on, so
      // the first one past the end finishes the whole drawing.
      const int index = page * kPickerPage + c * kPickerRows + r;
      if (index > last) return;
      const int x = c * kCellWidth, y = kPickerTop + r * kCellHeight;
      draw_button_frame(x + 2, y + 1, x + kCellWidth - 3, y + kCellHeight - 2, kButtonStyle);
      if (index == current)
        overlay::fill_rect(x + 5, y + 4, x + kCellWidth - 7, y + kCellHeight - 6, colour(Colour::title_fill));
      overlay::set_drawing_colour(colour(index == current ? Colour::field_face : Colour::label));
      overlay::pen_set(x + 8, y + text_y);
      overlay::draw_text(std::to_string(index) + "  " + std::string(project::element_base_name(index)));
    }
}

}  // namespace

int element_picker(int current) {
  const int last = project::elements().last;
  if (last < 0) return -1;
  int page = current >= 0 ? current / kPickerPage : 0;
  if (page * kPickerPage > last) page = 0;
  wait_release();
  draw_picker(page, current);
  reset_presses();
  int picked = -1;
  for (;;) {
    const Pass p = next_pass();
    if (p.key.scan == scan::kEscape || p.idle()) break;
    if (p.right_pressed()) {
      // With last = 113 page 1 is the final one, since 2 * 57 = 114 passes it; with last = 114
      // page 2 follows and holds one element.
      page = (page + 1) * kPickerPage > last ? 0 : page + 1;
      draw_picker(page, current);
      continue;
    }
    // Negative x is tested because the division rounds towards zero, so -5 would land in column 0.
    // The title rows and the few pixels right of the third column pick nothing either.
    if (!p.left_pressed() || p.mouse_x >= kPickerRight || p.mouse_x < 0 || p.mouse_y < kPickerTop)
      continue;
    // The reverse of the order in draw_picker(): on page 1, x 450 and y 100 give column 2 and row
    // 3, hence 57 + 3 + 38 = 98.
    const int index = page * kPickerPage + (p.mouse_y - kPickerTop) / kCellHeight +
                      (p.mouse_x / kCellWidth) * kPickerRows;
    if (index <= last) {
      picked = index;
      break;
    }
  }
  wait_release();
  flush();
  return picked;
}

std::string brain_description(std::string_view path, int width_cap) {
  std::string text;
  const int64_t size = core::file_size(path);
  if (size > 0) {
    text.resize(size_t(std::min<int64_t>(size, kDescriptionBytes)));
    if (core::read_block(path, 0, int64_t(text.size()), text.data()) != 0) text.clear();
  }
  // The comment texts of the leading lines, up to the first line without one.
  std::string joined;
  core::TextLines lines(text);
  std::string_view line;
  while (lines.next(line)) {
    const size_t semi = line.find(';');
    if (semi == std::string_view::npos) break;
    std::string_view comment = line.substr(semi + 1);
    // A second ';' ends the comment: "a ; fast ; b" yields "fast".
    comment = comment.substr(0, comment.find(';'));
    const std::string trimmed(core::trim(comment.substr(0, core::kMaxLength)));
    if (trimmed.empty()) break;
    joined += trimmed + " ";
  }
  std::string out;
  size_t at = 0;
  while (at < joined.size()) {
    const size_t start = joined.find_first_not_of(' ', at);
    if (start == std::string::npos) break;
    const size_t end = std::min(joined.find(' ', start), joined.size());
    out += joined.substr(start, end - start) + " ";
    at = end;
    // The width is measured after each word, trailing space included, so the word that reaches the
    // cap is kept. The space goes before the dots are added: "one two " becomes "one two...".
    if (overlay::text_width(out) >= width_cap) {
      out.pop_back();
      out += "...";
      break;
    }
  }
  return std::string(core::trim(out));
}

void show_brain_description(std::string_view path, int x1, int y1, int x2, int y2, bool clear,
                            int width_cap) {
  const std::string text = brain_description(path, width_cap);
  if (clear) overlay::fill_rect(x1 + 8, y1 + 8, x2 - 8, y2 - 40, kBlack);
  overlay::set_drawing_colour(kWhite);
  overlay::draw_paragraph(text, x1 + 8, y1 + 8, x2 - 8, y2 - 40);
}

void edit_brain_parameters(int element) {
  if (element < 0 || element > project::elements().last) return;
  flush();
  wait_release();
  Editor(element).run();
  // Changes already stand in the element's line here; what remains is removing the page's buttons
  // and leftover input before the caller draws.
  overlay::canvas_clear();
  clear_buttons();
  forget_window();
  wait_release();
  flush();
}

void run_brain_parameter_editor() { edit_brain_parameters(project::limit_current_element()); }

}  // namespace tools
