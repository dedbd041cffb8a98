// The multi-project list screen: the 20-row page, its hit areas and help line, the menu
// actions (load, save as, pictures, projects, Create Executable) and the editor loop.
#include "distribution/list_screen.h"

#include <cstdio>

#include "core/config.h"
#include "core/files.h"
#include "core/strings.h"
#include "distribution/compiler.h"
#include "platform/platform.h"
#include "overlay/canvas.h"
#include "overlay/font.h"
#include "project/project_file.h"
#include "tools/browsers/browser.h"
#include "tools/gui.h"

namespace dist {
namespace {

using namespace layout;

// Create Executable without the screen (`zuvel compile-game`): the list and whether the
// program's libraries go with it.
struct ListScreenState {
  // run_list_editor reads this flag but never clears it, so once set it applies to later calls
  // too, until reset().
  bool direct = false;
  std::string direct_list;
  bool libraries = true;
  void reset() { *this = ListScreenState{}; }
};
ListScreenState g_list;

// Zero-based, so the page line in draw_list_screen adds 1 to it and to the page number.
constexpr int kLastPage = kListEntries / kPageEntries - 1;

namespace key {
// These are compared with the scan field of a pass's key, not with a typed character.
constexpr int kL = 38, kS = 31, kX = 45;
}

using core::three_digits;

// Passing kPageEntries gives the first line below the last row; list_hit uses that as its
// exclusive lower bound.
int row_top(int row) { return kFirstRow + row * kRowPitch; }

// Sets colour and pen on every call, so no call depends on the one before it. The font is not set
// here and must already be selected.
void text_at(int x, int y, std::string_view s, int colour) {
  overlay::set_drawing_colour(colour);
  overlay::pen_set(x, y);
  overlay::draw_text(s);
}

// The image browser in the folder of the entry's current picture; Escape keeps the picture.
std::string choose_image(const std::string& current) {
  const std::string folder(core::folder_part(current).view());
  const std::string chosen =
      tools::thumbnail_browser(folder, tools::browse::kImage, "Choose a .pcx cutscene");
  return chosen.empty() ? current : chosen;
}

// The project resource-kit browser; Escape keeps the entry's project.
std::string choose_project(const std::string& current) {
  const std::string chosen = tools::kit_browser(tools::KitKind::projects);
  return chosen.empty() ? current : chosen;
}

// Nothing is written when the shortened name is empty, or when the name exists and the answer is
// anything but the first button, which returns 1.
void save_list_as(MultiList& list) {
  const std::string typed = tools::input(400, "", "Save the current projects list as..");
  const std::string name(core::short_name(typed).view());
  if (name.empty()) return;
  const std::string path = named_list_path(name);
  if (core::file_exists(path) &&
      tools::message_box("Using the name '" + name + "' you overwrite an existing list, continue?",
                         " YES ", " NO! ") != 1)
    return;
  list_save(list, path);
}

// The path is checked first, so a cancelled browser changes nothing. The current list must be
// saved before list_load, which refills the same object and would drop the unsaved edits.
void load_list(MultiList& list) {
  const std::string path = tools::list_browser(core::config().base + "multilev/", "*.mlv");
  if (path.empty() || !core::file_exists(path)) return;
  list_save(list);
  list_load(list, path);
}

// The list is saved here because the editor returns straight after this call and does not reach
// its own closing save.
void create_executable(MultiList& list) {
  list_save(list);
  compile_multi_project(list);
}

}  // namespace

// Only records the request; the compilation itself runs when run_list_editor is called.
void set_compile_without_screen(const std::string& list_path, bool libraries) {
  g_list.direct = true;
  g_list.libraries = libraries;
  g_list.direct_list = list_path;
}

// Cuts at the last dot, then to 8 characters so the text fits its cell: "longpicture.pcx" shows as
// "longpict", and "a.b.pcx" as "a.b". A name without a dot is only shortened.
std::string shown_name(const std::string& path) {
  std::string name(core::name_part(path).view());
  const size_t dot = name.rfind('.');
  if (dot != std::string::npos) name.resize(dot);
  return name.substr(0, 8);
}

// The row is filled in only for a hit on one of the row columns, and counts within the page.
// Callers add page * kPageEntries to get the list entry.
ListHit list_hit(int x, int y) {
  ListHit h;
  if (y >= kMenuLineTop && y <= kMenuLineBottom && x >= 8 && x <= 628) {
    h.column = ListColumn::menu;
    return h;
  }
  // Must come before the division: integer division rounds towards zero, so a point just above the
  // first row would otherwise count as row 0.
  if (y < kFirstRow || y >= row_top(kPageEntries)) return h;
  const int row = (y - kFirstRow) / kRowPitch;
  // Offsets up to kRowPitch - 3 belong to the row; the last two pixel lines of each pitch hit
  // nothing.
  if (y > row_top(row) + kRowPitch - 3) return h;  // the gap between rows
  if (x >= kLoadingX1 && x <= kLoadingX2) h.column = ListColumn::loading;
  else if (x >= kCompleteX1 && x <= kCompleteX2) h.column = ListColumn::complete;
  else if (x >= kProjectX1 && x <= kProjectX2) h.column = ListColumn::project;
  else if (x >= kBoxX1 && x <= kBoxX2) h.column = ListColumn::box;
  if (h.column != ListColumn::none) h.row = row;
  return h;
}

std::string list_help(int page, const ListHit& hit) {
  // With 20 rows to a page, row 3 of page 1 is entry 23. Entry 0, the entry point, is therefore
  // only the top row of the first page.
  const int entry = page * kPageEntries + hit.row;
  switch (hit.column) {
    case ListColumn::loading: return "Select image to use as 'loading' message";
    case ListColumn::complete: return "Select image to use as 'load complete' message (default_ = skip)";
    case ListColumn::project:
      return entry == 0 ? "Select the project to compile as entry point"
                        : "Select the project to compile as sub-project " + three_digits(entry);
    case ListColumn::box: return "Switch project compilation On/Off";
    case ListColumn::menu: return "Click for the menu: " + std::string("pages, lists, Create Executable");
    case ListColumn::none: break;
  }
  return {};
}

// Redraws the whole page on every pass of the editor loop, so a changed field, page or title needs
// no refresh of its own. Frames are drawn before the text that lies on them.
void draw_list_screen(const MultiList& list, int page, const ListHit& hover, const std::string& title) {
  overlay::canvas_clear();
  tools::clear_buttons();
  tools::draw_window(0, 0, 636, 476, false);
  const int text = tools::colour(tools::Colour::text);
  const int label = tools::colour(tools::Colour::label);
  overlay::select_font(0);
  text_at(30, 5, "Self-executable editor  -  " + title, tools::colour(tools::Colour::input_back));
  tools::draw_button_frame(8, kMenuLineTop, 628, kMenuLineBottom, tools::kButtonStyle);
  text_at(14, kMenuLineTop + 1, "Menu  -  PagUp PagDn  L Load  S Save  X Create Executable  Esc", label);
  text_at(kNumberX, 44, "No.", text);
  text_at(kLoadingX1 + 4, 44, "Loading", text);
  text_at(kCompleteX1 + 4, 44, "Complete", text);
  text_at(kProjectX1 + 4, 44, "Project", text);
  text_at(kBoxX1 - 6, 44, "On", text);
  text_at(540, 44, "Page " + std::to_string(page + 1) + "/" + std::to_string(kLastPage + 1), text);
  for (int r = 0; r < kPageEntries; ++r) {
    const int k = page * kPageEntries + r;
    const int y1 = row_top(r), y2 = y1 + kRowPitch - 4;
    text_at(kNumberX, y1 + 1, three_digits(k), text);
    // Cells and fields are paired by index, so both arrays must keep the same order, and that
    // order must agree with the columns list_hit reports.
    const std::pair<int, int> cells[] = {{kLoadingX1, kLoadingX2}, {kCompleteX1, kCompleteX2},
                                         {kProjectX1, kProjectX2}};
    const int fields[] = {entry_field::loading, entry_field::complete, entry_field::project};
    for (int c = 0; c < 3; ++c) {
      tools::draw_button_frame(cells[c].first, y1, cells[c].second, y2, tools::kFieldStyle);
      text_at(cells[c].first + 6, y1 + 1, shown_name(list_field(list, k, fields[c])),
              tools::colour(tools::Colour::input_text));
    }
    tools::draw_button_frame(kBoxX1, y1, kBoxX2, y2, tools::kFieldStyle);
    if (list_entry_on(list, k)) overlay::fill_rect(kBoxX1 + 4, y1 + 4, kBoxX2 - 4, y2 - 4, label);
  }
  if (hover.column != ListColumn::none) text_at(14, kHelpY, list_help(page, hover), text);
}

// Either compiles the recorded list at once, or loops: draw, wait for a pass, turn key or click
// into an edit or a numbered choice, carry out the choice.
void run_list_editor() {
  MultiList list;
  if (g_list.direct) {
    list_load(list, g_list.direct_list);
    // A list given by path is also stored through the default save before compiling; with an empty
    // path nothing is saved.
    if (!g_list.direct_list.empty()) list_save(list);
    CompileOptions options;
    options.libraries = g_list.libraries;
    compile_multi_project(list, options);
    return;
  }
  list_load(list);
  std::string title = game_title();
  int page = 0;
  // Drops presses left over from before the screen opened, so they cannot act on a row.
  tools::wait_release();
  tools::reset_presses();
  for (;;) {
    const ListHit hover = list_hit(platform::input().mouse_x, platform::input().mouse_y);
    draw_list_screen(list, page, hover, title);
    const tools::Pass p = tools::next_pass();
    // Worked out again from the pass's own mouse position, because the pointer may have moved
    // since the hover was taken for drawing.
    const ListHit hit = list_hit(p.mouse_x, p.mouse_y);
    // Keys and the menu share these numbers: the result of tools::menu goes straight into the
    // switch below, so the order of kListMenu must match its cases. Choices 6 and 7 have no key.
    int choice = 0;
    switch (p.key.scan) {
      case tools::scan::kPageUp: choice = 1; break;
      case tools::scan::kPageDown: choice = 2; break;
      case key::kL: choice = 3; break;
      case key::kS: choice = 4; break;
      case key::kX: choice = 5; break;
      default: break;
    }
    // Tested before clicks and choices, so a click arriving in the same pass is ignored.
    if (p.key.scan == tools::scan::kEscape || p.idle()) break;
    if (p.left_pressed()) {
      // Meaningful only for the row columns; the menu and none cases do not use it.
      const int k = page * kPageEntries + hit.row;
      switch (hit.column) {
        case ListColumn::menu: choice = tools::menu(kListMenu); break;
        case ListColumn::loading:
        case ListColumn::complete: {
          const int f = hit.column == ListColumn::loading ? entry_field::loading : entry_field::complete;
          std::string current = list_field(list, k, f);
          // An empty field starts the browser at the default picture. As choose_image returns its
          // argument on Escape, cancelling then stores that default path in the field.
          if (current.empty()) current = std::string(project::path_from_file("./images/default_.pcx").view());
          list_field_set(list, k, f, choose_image(current));
          break;
        }
        case ListColumn::project:
          list_field_set(list, k, entry_field::project,
                         choose_project(list_field(list, k, entry_field::project)));
          break;
        case ListColumn::box: list_toggle(list, k); break;
        case ListColumn::none: break;
      }
    }
    switch (choice) {
      // Paging stops at the first and last page and does not wrap round.
      case 1: page = page > 0 ? page - 1 : 0; break;
      case 2: page = page < kLastPage ? page + 1 : kLastPage; break;
      case 3: load_list(list); break;
      case 4: save_list_as(list); break;
      case 5: create_executable(list); return;
      case 6:
        if (tools::message_box("Are you sure you want to reset the current list?", " YES ", " NO ") == 1)
          list_reset(list);
        break;
      case 7:
        game_title_set(tools::input(420, title, "Self-executable minimized window name (32 chrs max.)"));
        // Read back instead of using the typed text, so the screen shows the title as it was
        // stored.
        title = game_title();
        break;
      default: break;
    }
    // A click that closed a dialog does not count on the list.
    if (choice || (p.left_pressed() && hit.column != ListColumn::none && hit.column != ListColumn::box))
      tools::reset_presses();
  }
  // Reached through Escape or an idle pass; edits made on the rows are otherwise held only in
  // memory until a load or Create Executable saves them.
  list_save(list);
}

}  // namespace dist
