// The resource-kit browser: the projects or elements of one kit folder, 30 lines a page, with
// the kit's description; the kit and page shown last are kept in the tool settings.
#include <algorithm>

#include "core/config.h"
#include "core/files.h"
#include "overlay/canvas.h"
#include "overlay/font.h"
#include "project/settings.h"
#include "tools/brain_params/brain_params.h"
#include "tools/browsers/browser.h"
#include "tools/browsers/browser_internal.h"
#include "tools/gui.h"

namespace tools {
namespace {

using browser_detail::Entry;

// The list's 30 lines of 14 pixels from y 30 end at 450, just above the button bar at 452; a
// taller list would run into the bar.
constexpr int kLines = 30;
constexpr int kLineHeight = 14;
constexpr int kFirstLine = 30;
constexpr int kTextX = 16, kNameX = 560;
constexpr int kBarY1 = 452, kBarY2 = 475;
constexpr int kDescriptionChars = 67;
constexpr int kHeaderColour = 254;
constexpr std::string_view kNoDescription = "Resource description not found!";
// The bottom bar's captions, one string over its five buttons.
constexpr std::string_view kBarCaptions =
    "   PREVIOUS PAGE       NEXT PAGE     PREVIOUS RES.KIT    NEXT RES.KIT    INFO";

struct Line {
  std::string text;  // first 67 characters of the file's description
  std::string name;  // file name on the list
};

// Browses the kit folders under one root. The constructor restores kit and page from the settings,
// run() turns keys and clicks into page turns, kit turns, a choice or an erase, and the destructor
// saves the position. lines_ and description_ belong to the kit at kit_, so read_kit() has to
// follow each change of kit_ and come before pages(), which counts lines_.
class KitBrowser {
 public:
  explicit KitBrowser(KitKind kind)
      : kind_(kind),
        root_(core::config().base + (kind == KitKind::projects ? "projects/" : "elements/")),
        pattern_(kind == KitKind::projects ? "*.prj" : "*.ele") {
    for (const Entry& e : browser_detail::list_entries(root_, "*"))
      if (e.folder && e.name != "." && e.name != "..") kits_.push_back(e.name);
    project::ToolSettings& s = project::tool_settings();
    kit_ = kind == KitKind::projects ? s.project_kit : s.element_kit;
    page_ = kind == KitKind::projects ? s.project_page : s.element_page;
    // The stored kit may lie past the folders found now, so it is limited. Without kits the clamp
    // is avoided, as its upper bound would be -1.
    kit_ = kits_.empty() ? 0 : std::clamp(kit_, 0, int(kits_.size()) - 1);
    read_kit();
    page_ = std::clamp(page_, 0, pages() - 1);
  }

  // Saves on every way out of run(), Escape included, since the object lives only for the one call
  // in kit_browser().
  ~KitBrowser() {
    project::ToolSettings& s = project::tool_settings();
    (kind_ == KitKind::projects ? s.project_kit : s.element_kit) = kit_;
    (kind_ == KitKind::projects ? s.project_page : s.element_page) = page_;
  }

  std::string run() {
    draw();
    reset_presses();
    for (;;) {
      const Pass p = next_pass();
      const int sc = p.key.scan;
      if (sc == scan::kEscape || p.idle()) return "";
      if (sc == scan::kLeft) { turn_page(-1); continue; }
      if (sc == scan::kRight) { turn_page(1); continue; }
      if (sc == scan::kUp || sc == scan::kBackspace) { turn_kit(-1); continue; }
      if (sc == scan::kDown) { turn_kit(1); continue; }
      if (p.left_pressed()) {
        const int h = p.hovered;
        if (h == kCloseBox) return "";
        if (h >= 0 && h == bar_[0]) { turn_page(-1); continue; }
        if (h >= 0 && h == bar_[1]) { turn_page(1); continue; }
        if (h >= 0 && h == bar_[2]) { turn_kit(-1); continue; }
        if (h >= 0 && h == bar_[3]) { turn_kit(1); continue; }
        if (h >= 0 && h == bar_[4]) {
          message_box(description_, " OK ", " OK ");
          draw();
          continue;
        }
      }
      if (!p.left_pressed() && !p.right_pressed()) continue;
      const int line = line_at(p.mouse_y);
      if (line < 0) continue;
      if (p.left_pressed()) return folder() + lines_[size_t(line)].name;
      // Erasing can remove the last page: from 31 files to 30, pages() drops from 2 to 1 and page_
      // goes from 1 to 0. The redraw below runs after a refusal too, as the question has covered
      // the screen.
      if (browser_detail::ask_and_erase(folder(), lines_[size_t(line)].name)) {
        read_kit();
        page_ = std::clamp(page_, 0, pages() - 1);
      }
      draw();
    }
  }

 private:
  std::string folder() const { return kits_.empty() ? root_ : root_ + kits_[size_t(kit_)] + "/"; }
  // Rounds up: 30 files make one page, 31 make two. An empty kit still has one page, which keeps
  // the clamps and the division in turn_page() valid.
  int pages() const { return std::max(1, (int(lines_.size()) + kLines - 1) / kLines); }

  void read_kit() {
    lines_.clear();
    // Set first, so it stands when there is no kit, no readable file or an empty first line.
    description_ = std::string(kNoDescription);
    if (kits_.empty()) return;
    std::string text;
    if (core::read_whole(folder() + "descrptn.txt", text, 1 << 20)) {
      core::TextLines l(text);
      std::string_view first;
      if (l.next(first) && !first.empty()) description_ = std::string(first.substr(0, core::kMaxLength));
    }
    for (const Entry& e : browser_detail::list_entries(folder(), pattern_)) {
      if (e.folder) continue;
      // The width cap is out of reach here; the cut is made by character count instead, without
      // dots.
      std::string d = brain_description(folder() + e.name, INT32_MAX);
      if (d.size() > size_t(kDescriptionChars)) d.resize(size_t(kDescriptionChars));
      lines_.push_back({d, e.name});
    }
    // Files without a description have an empty text and so come first. The name decides between
    // equal texts, which keeps their order fixed.
    std::sort(lines_.begin(), lines_.end(), [](const Line& a, const Line& b) {
      return a.text != b.text ? a.text < b.text : a.name < b.name;
    });
  }

  void turn_page(int by) {
    const int n = pages();
    // Wraps both ways: on page 0 of 3, a step of -1 becomes -1 + 3 = 2.
    page_ = ((page_ + by) % n + n) % n;
    draw();
  }
  void turn_kit(int by) {
    if (kits_.empty()) return;
    const int n = int(kits_.size());
    kit_ = ((kit_ + by) % n + n) % n;
    // The new kit may have fewer pages, so the old page number is dropped.
    page_ = 0;
    read_kit();
    draw();
  }

  // The line under y on the page shown, or -1.
  int line_at(int y) const {
    if (y < kFirstLine || y >= kFirstLine + kLines * kLineHeight) return -1;
    const int i = page_ * kLines + (y - kFirstLine) / kLineHeight;
    return i < int(lines_.size()) ? i : -1;
  }

  void draw() {
    overlay::canvas_clear();
    clear_buttons();
    draw_window(0, 0, 639, 479, true);
    // The small font is chosen before anything is measured: the line positions and caption widths
    // below depend on it.
    overlay::select_font(overlay::kFontSmall);
    overlay::set_drawing_colour(kHeaderColour);
    const std::string kit = kits_.empty() ? "" : kits_[size_t(kit_)];
    overlay::draw_text_centred("Current resource-kit: " + kit + " (page " + std::to_string(page_ + 1) +
                                   " of " + std::to_string(pages()) + ")",
                               354, 12);
    overlay::set_drawing_colour(colour(Colour::text));
    for (int r = 0; r < kLines; ++r) {
      const int i = page_ * kLines + r;
      if (i >= int(lines_.size())) break;
      const int y = kFirstLine + r * kLineHeight + (kLineHeight - overlay::font_metrics().height) / 2;
      overlay::pen_set(kTextX, y);
      overlay::draw_text(lines_[size_t(i)].text);
      overlay::pen_set(kNameX, y);
      overlay::draw_text(browser_detail::without_extension(lines_[size_t(i)].name));
    }
    if (lines_.empty()) {
      overlay::pen_set(kTextX, kFirstLine);
      overlay::draw_text("(No files found)");
    }
    // Five buttons, each under its part of the caption string.
    std::vector<std::string> captions;
    for (size_t at = 0; at < kBarCaptions.size();) {
      const size_t start = kBarCaptions.find_first_not_of(' ', at);
      if (start == std::string_view::npos) break;
      // Two spaces end a caption, so the single space in "PREVIOUS PAGE" stays inside it.
      size_t end = kBarCaptions.find("  ", start);
      if (end == std::string_view::npos) end = kBarCaptions.size();
      captions.emplace_back(kBarCaptions.substr(start, end - start));
      at = end;
    }
    captions.resize(5);
    int widths = 0;
    for (const std::string& c : captions) widths += overlay::text_width(c) + 16;
    // Five buttons leave four gaps. On a canvas 640 wide with widths 544, each is (640 - 16 - 544)
    // / 4 = 20; the floor of 0 stops buttons from overlapping when the captions are too wide.
    const int gap = std::max(0, (overlay::kCanvasWidth - 16 - widths) / 4);
    int x1 = 8;
    for (int b = 0; b < 5; ++b) {
      const int x2 = x1 + overlay::text_width(captions[size_t(b)]) + 15;
      // run() depends on the caption order: 0 and 1 turn pages, 2 and 3 turn kits, 4 shows the
      // description.
      bar_[b] = add_button(x1, kBarY1, x2, kBarY2, kButtonStyle);
      button_label(captions[size_t(b)], bar_[b]);
      x1 = x2 + 1 + gap;
    }
    overlay::select_font(overlay::kFontNormal);
  }

  KitKind kind_;
  std::string root_;
  std::string_view pattern_;
  std::vector<std::string> kits_;
  std::vector<Line> lines_;
  std::string description_;
  int kit_ = 0, page_ = 0;
  int bar_[5] = {-1, -1, -1, -1, -1};
};

}  // namespace

std::string kit_browser(KitKind kind) {
  // The browser keeps its kit and page in the settings when it ends.
  return browser_detail::run_screen([&] { return KitBrowser(kind).run(); });
}

}  // namespace tools
