// Message text wrapping, status notices and the modal message box.
#include <algorithm>
#include <string>

#include "overlay/canvas.h"
#include "overlay/font.h"
#include "overlay/overlay_present.h"
#include "tools/gui.h"
#include "tools/gui_internal.h"

namespace tools {
namespace {

int line_height() {
  const overlay::FontMetrics& f = overlay::font_metrics();
  return f.line_gap + f.height;
}

int widest(const std::vector<std::string_view>& lines) {
  int w = 0;
  for (std::string_view l : lines) w = std::max(w, overlay::text_width(l));
  return w;
}

}  // namespace

// Splits the text at spaces, so a run of spaces shrinks to one, and measures a word against
// kWrapWidth before adding it. A '|' already in the text is a forced break and stays in the
// result, which split_lines then cuts into lines. A word wider than kWrapWidth is not divided.
std::string wrap_message(std::string_view text) {
  std::string out;
  int line = 0;            // width of the current line so far
  bool line_empty = true;  // nothing on the current line yet
  bool first = true;
  const int space = overlay::text_width(" ");
  size_t at = 0;
  while (at <= text.size()) {
    size_t end = text.find(' ', at);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view word = text.substr(at, end - at);
    at = end + 1;
    if (word.empty()) continue;
    // Just the piece before the word's first '|' lands on the current line, so that piece alone is
    // measured: in "end|Next" it is "end" that has to fit.
    const size_t bar = word.find('|');
    const std::string_view head = bar == std::string_view::npos ? word : word.substr(0, bar);
    if (!first) {
      // line_empty prevents a second break right after a '|', where a word too wide for the line
      // would otherwise leave a blank line above it.
      if (!line_empty && line + space + overlay::text_width(head) > kWrapWidth) {
        out += '|';
        line = 0;
      } else {
        out += ' ';
        line += space;
      }
    }
    out += word;
    first = false;
    if (bar == std::string_view::npos) {
      line += overlay::text_width(word);
      line_empty = false;
    } else {  // the count starts afresh after the word's last '|'
      // After "a|b|cd" the current line holds "cd" alone; after a word that ends in '|' it holds
      // nothing.
      const std::string_view tail = word.substr(word.rfind('|') + 1);
      line = overlay::text_width(tail);
      line_empty = tail.empty();
    }
  }
  return out;
}

// The pieces are views into the caller's text, which must outlive them. There is one piece more
// than there are bars, empty pieces included: "a||b" gives three, and an empty text gives one
// empty line.
std::vector<std::string_view> split_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  size_t at = 0;
  for (;;) {
    const size_t bar = text.find('|', at);
    if (bar == std::string_view::npos) {
      lines.push_back(text.substr(at));
      return lines;
    }
    lines.push_back(text.substr(at, bar - at));
    at = bar + 1;
  }
}

// ---- Notices --------------------------------------------------------------------------------

bool pointer_hidden() { return gui_state().pointer_hidden; }

// The pointer stays hidden after the return, until remove_notice. A text with '|' gets a box sized
// to its lines; one without gets a box of fixed height, filled by draw_paragraph.
void show_notice(std::string_view text) {
  gui_state().pointer_hidden = true;
  const int L = line_height();
  overlay::set_drawing_colour(colour(Colour::text));
  if (text.find('|') != std::string_view::npos) {
    const std::vector<std::string_view> all = split_lines(text);
    // As many lines as the screen holds.
    const size_t n = std::min(all.size(), size_t(std::max(1, (overlay::kCanvasHeight - 40) / std::max(1, L))));
    const std::vector<std::string_view> lines(all.begin(), all.begin() + long(n));
    const int w = std::min(widest(lines) + 32, overlay::kCanvasWidth - 8);
    const int h = int(n) * L + 24;
    const int left = (overlay::kCanvasWidth - w) / 2, top = (overlay::kCanvasHeight - h) / 2;
    draw_panel(left, top, left + w, top + h);
    for (size_t j = 0; j < n; ++j)
      overlay::draw_text_centred(lines[j], overlay::kCanvasWidth / 2, top + 14 + L / 2 + int(j) * L);
  } else {
    const int tw = overlay::text_width(text);
    // Half as wide again as the text, but at least 32 pixels wider: a text of 40 gives 72, one of
    // 200 gives 300.
    const int w = std::min(std::max(tw * 3 / 2, tw + 32), overlay::kCanvasWidth - 8);
    const int h = 150;
    const int left = (overlay::kCanvasWidth - w) / 2, top = (overlay::kCanvasHeight - h) / 2;
    draw_panel(left, top, left + w, top + h);
    overlay::draw_paragraph(text, left + 12, top + 8, left + w - 12, top + h - 8);
  }
  present_canvas_now(false);
}

// Wipes the whole canvas, not just the notice's panel, so the screen below has to be drawn again.
void remove_notice() {
  gui_state().pointer_hidden = false;
  overlay::canvas_clear();
  overlay::clear_screen();
}

// ---- Modal box ------------------------------------------------------------------------------

MessageLayout draw_message_box(std::string_view text, std::string_view label1,
                               std::string_view label2) {
  // Draws into the canvas and leaves presenting to the caller. The layout returned carries the
  // button slots that the loop in message_box compares with the hovered one.
  MessageLayout lay;
  const std::string wrapped = wrap_message(text);
  std::vector<std::string> lines;
  for (std::string_view l : split_lines(wrapped)) lines.emplace_back(l);
  // m is the row pitch of the window: n text rows and four more, the third of which holds the
  // buttons.
  const int L = line_height(), m = L + 6;
  // The window keeps 16 rows above the text on the screen; a longer text is cut with "...".
  const size_t fit = size_t(std::max(1, (overlay::kCanvasHeight - 32) / m - 4));
  if (lines.size() > fit) {
    lines.resize(fit);
    lines.back() = "...";
  }
  const int n = int(lines.size());
  int wide = 0;
  for (const std::string& l : lines) wide = std::max(wide, overlay::text_width(l));
  const int b1 = overlay::text_width(label1) & ~3, b2 = overlay::text_width(label2) & ~3;
  // The width grows in steps of 4 until the buttons fit with a gap between them. With wide = 50,
  // b1 = 24 and b2 = 0, w starts at 52 and stops at 100, the first step above 24 + 72.
  int w = (wide & ~3) + 4;
  do w += 4;
  while (w <= b1 + 4 + b2 + 68);
  w = std::min(w, overlay::kCanvasWidth - 32);  // a wider text is cut at the screen's edges
  const int W = w + 32;
  // Dividing by 4 and doubling centres the window on an even pixel: 508 and 510 spare pixels both
  // give 254.
  const int left = ((overlay::kCanvasWidth - W) / 4) * 2;
  const int top = ((overlay::kCanvasHeight - m * (n + 4)) / 4) * 2;
  lay.left = left;
  lay.top = top;
  lay.width = W;
  lay.bottom = top + m * (n + 4);
  lay.line_height = L;
  lay.pitch = m;
  lay.lines = n;

  draw_window(left, top - 16, left + W, lay.bottom, false);
  clear_buttons();
  const int row1 = top + m * (n + 2), row2 = top + m * (n + 3);
  lay.button1 = add_button(left + 12, row1, left + b1 + 28, row2, kButtonStyle);
  button_label(label1, lay.button1);
  // Without a second label no slot is taken; message_box recognises a second button by a slot of 0
  // or more.
  if (!label2.empty()) {
    lay.button2 = add_button(left + w - b2, row1, left + w + 16, row2, kButtonStyle);
    button_label(label2, lay.button2);
  }
  overlay::set_drawing_colour(colour(Colour::text));
  for (int j = 0; j < n; ++j)
    overlay::draw_text_centred(lines[size_t(j)], left + W / 2, top + L + m / 2 + 8 + j * m);
  return lay;
}

// Returns 1 or 2 for the button chosen. With both labels empty it returns 0 at once, having shown
// the text as a notice or, for an empty text, removed the notice.
int message_box(std::string_view text, std::string_view label1, std::string_view label2) {
  if (label1.empty() && label2.empty()) {
    if (text.empty()) remove_notice();
    else show_notice(text);
    return 0;
  }
  ModalScope scope;
  const MessageLayout lay = draw_message_box(text, label1, label2);
  reset_presses();
  ModalScope::present();
  int answer = 0;
  while (!answer) {
    const Pass p = read_pass();
    // Enter stands for the first button and Delete for the second, if there is one. A pass without
    // an answer presents and pumps before the next read.
    if (p.key.scan == scan::kEnter) answer = 1;
    else if (p.key.scan == scan::kDelete && lay.button2 >= 0) answer = 2;
    else if (p.pressed && p.hovered == lay.button1) answer = 1;
    else if (p.pressed && lay.button2 >= 0 && p.hovered == lay.button2) answer = 2;
    else if (p.idle()) answer = 1;  // no answer can come any more: the first button
    else ModalScope::present();
  }
  overlay::canvas_clear();
  overlay::clear_screen();
  wait_release();
  flush();
  return answer;
}

}  // namespace tools
