// The list browser: one folder, twenty rows, a parent button, drive buttons and a scroll bar.
#include <algorithm>
#include <cstdlib>

#include "core/config.h"
#include "overlay/canvas.h"
#include "overlay/font.h"
#include "tools/browsers/browser.h"
#include "tools/browsers/browser_internal.h"
#include "tools/gui.h"

namespace tools {
namespace {

using browser_detail::Entry;

// Shows one folder as a scrollable list and returns the path of the file clicked, or an empty
// string when the user leaves. The constructor fixes the geometry and reads the folder, then run()
// turns input passes into actions. Changing folder goes through go(), while jump(), scroll_click()
// and drag() move top_ and redraw. draw() adds the buttons anew, so the slots run() compares with
// come from the latest draw. Drawing and hit tests share the list rectangle, line_ and top_, and
// must keep agreeing on them.
constexpr int kRows = 20;
// One less than kRows, so a row stays in view as a landmark: from top_ 0 a click below the thumb
// gives top_ 19, and row 19 moves from the bottom to the top.
constexpr int kPage = 19;  // rows moved by a click above or below the thumb
constexpr int kBarWidth = 10;
constexpr std::string_view kNoFiles = "(No files found)";

// The drive buttons: Linux has no drive letters, so "A" is the base folder, "B" the home
// folder and "C" the root; the other letters are left out.
struct Drive {
  const char* label;
  std::string folder() const;
};
// The order matters: run() uses the index of a slot in drive_slots_ as the index in this table.
const Drive kDrives[] = {{"A"}, {"B"}, {"C"}};

std::string Drive::folder() const {
  if (label[0] == 'A') return browser_detail::as_folder(core::config().base);
  if (label[0] == 'B') {
    const char* home = std::getenv("HOME");
    // HOME may be unset or empty; both cases fall back to the root.
    return browser_detail::as_folder(home && *home ? home : "/");
  }
  return "/";
}

class ListBrowser {
 public:
  ListBrowser(std::string_view start, std::string_view pattern)
      : folder_(browser_detail::as_folder(start)), pattern_(pattern) {
    // as_folder() leaves an empty path empty, so the current folder has to be named here.
    if (folder_.empty()) folder_ = "./";
    avg_ = std::max(1, overlay::text_width("Mm0wW") / 5);
    // At least 1, because run() divides by line_ to find the clicked row.
    line_ = std::max(1, overlay::font_metrics().height + overlay::font_metrics().line_gap);
    width_ = 50 * avg_;
    const int height = kRows * line_;
    // draw() puts the window's left edge 44 pixels left of the list, so a smaller value would push
    // the button column off the canvas.
    list_x1_ = std::max(44, (overlay::kCanvasWidth - width_) / 2 + 20);
    list_x2_ = std::min(overlay::kCanvasWidth - 16, list_x1_ + width_);
    win_y1_ = std::max(0, (overlay::kCanvasHeight - height - 2 * line_ - 50) / 2);
    list_y1_ = win_y1_ + 34 + 2 * line_;
    list_y2_ = list_y1_ + height - 1;
    read();
  }

  std::string run() {
    draw(40);
    reset_presses();
    for (;;) {
      const Pass p = next_pass();
      if (p.key.scan == scan::kEscape || p.idle()) return "";
      if (p.key.scan == scan::kBackspace) {
        go(browser_detail::parent_folder(folder_));
        continue;
      }
      const int c = p.key.character;
      // A list that fits on one screen has nothing to jump to, so letters are ignored there.
      if (c >= 'a' && c <= 'z' && int(entries_.size()) > kRows) {
        jump(char(c));
        continue;
      }
      if (!p.left_pressed()) continue;
      if (p.hovered == kCloseBox) return "";
      if (p.hovered == parent_) {
        go(browser_detail::parent_folder(folder_));
        continue;
      }
      // No continue is needed after a hit: the drive buttons lie left of list_x1_, so the tests
      // below drop the same click.
      for (size_t d = 0; d < drive_slots_.size(); ++d)
        if (p.hovered == drive_slots_[d] && p.hovered >= 0) go(kDrives[d].folder());
      if (p.mouse_x >= bar_x1() && p.mouse_x <= list_x2_ && p.mouse_y >= list_y1_ && p.mouse_y <= list_y2_) {
        scroll_click(p.mouse_y);
        continue;
      }
      if (p.mouse_x < list_x1_ || p.mouse_x >= bar_x1() || p.mouse_y < list_y1_ || p.mouse_y > list_y2_)
        continue;
      // With line_ 16 and top_ 40, a click 35 pixels below list_y1_ gives 40 + 2 = entry 42.
      const int index = top_ + (p.mouse_y - list_y1_) / line_;
      // A short list leaves blank rows at the bottom, which have no entry.
      if (index >= int(entries_.size())) continue;
      const Entry& e = entries_[size_t(index)];
      if (e.folder) {
        // The joined path is a temporary, complete before read() replaces entries_. The reference
        // e is dead once go() returns.
        go(folder_ + e.name + "/");
        continue;
      }
      return folder_ + e.name;
    }
  }

 private:
  void read() {
    entries_ = browser_detail::list_entries(folder_, pattern_);
    // The old position could lie beyond the end of the new listing.
    top_ = 0;
  }
  void go(const std::string& folder) {
    folder_ = folder;
    read();
    draw(36);
  }
  int bar_x1() const { return list_x2_ - kBarWidth + 1; }
  int max_top() const { return std::max(0, int(entries_.size()) - kRows); }

  // Finds the first entry, file or folder, that starts with exactly this letter; capitals do not
  // match. With 50 entries a match at 45 is capped to top_ 30, so it is visible but not on the
  // first row. Without a match nothing moves.
  void jump(char letter) {
    for (size_t i = 0; i < entries_.size(); ++i)
      if (!entries_[i].name.empty() && entries_[i].name[0] == letter) {
        top_ = std::min(int(i), max_top());
        draw(36);
        return;
      }
  }

  // Thumb rows of the scroll bar; the whole bar while everything fits.
  void thumb(int& y1, int& y2) const {
    const int bar = list_y2_ - list_y1_ + 1;
    const int n = int(entries_.size());
    if (n <= kRows) {
      y1 = list_y1_;
      y2 = list_y2_;
      return;
    }
    // A 320-pixel bar with 80 entries gets a thumb of 80 pixels; the minimum of 8 keeps it easy to
    // grab in long lists.
    const int h = std::max(8, bar * kRows / n);
    // max_top() is above 0 here because n exceeds kRows. At the last position y2 lands exactly on
    // list_y2_.
    y1 = list_y1_ + (bar - h) * top_ / max_top();
    y2 = y1 + h - 1;
  }

  void scroll_click(int y) {
    int t1, t2;
    thumb(t1, t2);
    if (max_top() == 0) return;
    if (y < t1) {
      top_ = std::max(0, top_ - kPage);
    } else if (y > t2) {
      top_ = std::min(max_top(), top_ + kPage);
    } else {
      // The distance from the thumb's top to the pointer is kept, so the thumb does not jump when
      // grabbed.
      drag(y - t1);
      return;
    }
    draw(36);
  }

  // Drags the thumb while the left button is held.
  void drag(int grab) {
    const int bar = list_y2_ - list_y1_ + 1;
    int t1, t2;
    thumb(t1, t2);
    const int travel = std::max(1, bar - (t2 - t1 + 1));
    for (;;) {
      const Pass p = next_pass();
      if (!(p.buttons & 1) || p.futile) break;
      const int at = std::clamp(p.mouse_y - grab - list_y1_, 0, travel);
      // Inverse of thumb(): with travel 240 and max_top() 60, a thumb moved down by 120 pixels
      // gives row 30.
      const int top = at * max_top() / travel;
      if (top != top_) {
        top_ = top;
        draw(36);
      }
    }
  }

  void draw(int size_column) {
    overlay::canvas_clear();
    clear_buttons();
    const int win_x1 = list_x1_ - 44, win_x2 = list_x2_ + 12;
    const int win_y2 = list_y2_ + 16;
    draw_window(win_x1, win_y1_, win_x2, win_y2, true);
    overlay::set_drawing_colour(colour(Colour::text));
    const int cx = (list_x1_ + list_x2_) / 2;
    overlay::draw_text_centred("Click any file name to confirm", cx, win_y1_ + 28 + line_ / 2);
    overlay::draw_text_centred(folder_, cx, win_y1_ + 28 + line_ + line_ / 2);

    int y = list_y1_;
    parent_ = add_button(win_x1 + 8, y, win_x1 + 36, y + 19, kButtonStyle);
    button_label("..", parent_);
    // Refilled in the order of kDrives, which keeps the indices of both in step.
    drive_slots_.clear();
    for (const Drive& d : kDrives) {
      y += 24;
      const int slot = add_button(win_x1 + 8, y, win_x1 + 36, y + 19, kButtonStyle);
      button_label(d.label, slot);
      drive_slots_.push_back(slot);
    }

    overlay::fill_rect(list_x1_, list_y1_, list_x2_, list_y2_, colour(Colour::input_back));
    overlay::set_drawing_colour(colour(Colour::input_text));
    const int glyph_top = (line_ - overlay::font_metrics().height) / 2;
    if (entries_.empty()) {
      overlay::pen_set(list_x1_ + 4, list_y1_ + glyph_top);
      overlay::draw_text(kNoFiles);
    }
    // size_column counts average character widths; the cap keeps the sizes 4 pixels clear of the
    // scroll bar.
    const int right = std::min(bar_x1() - 4, list_x1_ + size_column * avg_);
    for (int r = 0; r < kRows && top_ + r < int(entries_.size()); ++r) {
      const Entry& e = entries_[size_t(top_ + r)];
      const int ry = list_y1_ + r * line_ + glyph_top;
      overlay::pen_set(list_x1_ + 4, ry);
      overlay::draw_text(e.folder ? "(dir) " + e.name : e.name);
      // list_entries() gives "0" to records without a size, so these show none, and neither does
      // an empty file.
      if (e.size != "0") {
        overlay::pen_set(right - overlay::text_width(e.size), ry);
        overlay::draw_text(e.size);
      }
    }
    int t1, t2;
    thumb(t1, t2);
    overlay::fill_rect(bar_x1(), list_y1_, list_x2_, list_y2_, colour(Colour::window));
    draw_button_frame(bar_x1(), t1, list_x2_, t2, kButtonStyle);
  }

  std::string folder_;
  std::string pattern_;
  std::vector<Entry> entries_;
  int top_ = 0;
  int avg_ = 1, line_ = 1, width_ = 0;
  int list_x1_ = 0, list_x2_ = 0, list_y1_ = 0, list_y2_ = 0, win_y1_ = 0;
  int parent_ = -1;
  std::vector<int> drive_slots_;
};

}  // namespace

std::string list_browser(std::string_view start_path, std::string_view pattern) {
  return browser_detail::run_screen([&] { return ListBrowser(start_path, pattern).run(); });
}

}  // namespace tools
