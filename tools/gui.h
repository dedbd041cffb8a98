// The GUI toolkit of the full-screen tools: windows and panels built from the border tiles of
// "panels.pcx", the 50-slot button table every tool screen hit-tests, the modal message box,
// status notices, the text-input dialog, menus, the in-place text field and the pieces of the
// tools' polling event loop. Everything is drawn on the 8-bit canvas and then presented.
//
// A tool screen follows one pattern:
//
//   tools::clear_buttons();
//   tools::draw_window(40, 40, 599, 439, true);
//   const int ok = tools::add_button(260, 400, 379, 423, tools::kButtonStyle);
//   tools::button_label(" OK ", ok);
//   for (;;) {
//     const tools::Pass p = tools::next_pass();   // key, hovered button, mouse; presents, pumps
//     if (p.key.scan == tools::scan::kEscape) break;
//     if (p.hovered == tools::kCloseBox && p.left_pressed()) break;
//     if (p.hovered == ok && p.left_pressed()) { ...; break; }
//     if (p.idle()) break;   // no input can come any more (headless, script used up)
//   }
#pragma once
#include <climits>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tools {

// ---- Keys -----------------------------------------------------------------------------------

// Set-1 scan codes the tools react to.
namespace scan {
constexpr int kEscape = 1;
constexpr int kBackspace = 14;
constexpr int kEnter = 28;
constexpr int kF1 = 59;   // F1..F10 are 59..68
constexpr int kF10 = 68;
constexpr int kHome = 71;
constexpr int kUp = 72;
constexpr int kPageUp = 73;
constexpr int kLeft = 75;
constexpr int kRight = 77;
constexpr int kEnd = 79;
constexpr int kDown = 80;
constexpr int kPageDown = 81;
constexpr int kDelete = 83;
}  // namespace scan

// One entry of the typed-key queue.
struct Key {
  int character = 0;  // 0 when the key has no character
  int scan = 0;       // 0 when the queue was empty
  bool empty() const { return scan == 0 && character == 0; }
};

// Takes the next queued key (empty when none); sets the shell's last scan code.
Key next_key();

// ---- Sheet colours --------------------------------------------------------------------------

// Palette indexes read from row 0 of the sheet (row 3 for the title-bar fill).
enum class Colour {
  window,        // window background
  title_line,    // title line of the browsers
  text,          // message and prompt text
  label,         // button labels and carets
  button_face,
  field_face,
  input_back,    // input and list background
  input_text,    // input and list text
  title_fill,    // title bar
};
int colour(Colour c);

// ---- Button table ---------------------------------------------------------------------------

constexpr int kButtonSlots = 50;
constexpr int kFieldBit = 0x8000;      // bit 15 of x1: field style (an editable field)
constexpr int kCloseBox = INT32_MAX;   // hovered_button() on an active close box

enum Style : int {
  kButtonStyle = 0,  // raised button
  kFieldStyle = 1,   // sunken field
  kWindowStyle = 2,  // window border (panels and windows)
};

// One slot: inclusive rectangle; x1 carries kFieldBit for fields, -1 marks a free slot.
struct ButtonSlot {
  int16_t x1 = -1, y1 = 0, x2 = 0, y2 = 0;
};

// All slots free.
void clear_buttons();
// Fills the inside with the style's face colour, draws the style's border tiles every 4
// pixels and stores the rectangle in the first free slot. Returns the slot, or -1 when all 50
// slots are taken (the button is still drawn). Coordinates are kept within the screen.
int add_button(int x1, int y1, int x2, int y2, int style);
// As add_button, without storing.
void draw_button_frame(int x1, int y1, int x2, int y2, int style);
// Text centred in the slot's rectangle in the label colour; nothing for a free or bad slot.
void button_label(std::string_view text, int slot);
// The slot's record (a free record for a bad slot number).
ButtonSlot button_slot(int slot);
// The slot's rectangle without the style bit; false for a free or bad slot.
bool button_rect(int slot, int& x1, int& y1, int& x2, int& y2);
bool button_is_field(int slot);
// Number of slots in use.
int button_count();

// Slot under the pointer, else -1; kCloseBox when the pointer is on an active close box; -1
// while the display is off. A left click on the minimise box hides the program's window and
// waits until it is shown again, then answers -1.
int hovered_button();

// ---- Windows and panels ---------------------------------------------------------------------

// Panel with the window border, title bar image and corner icon. The corners are rounded down
// to multiples of 4 (the border's last tiles reach 3 pixels beyond them). Sets the title-bar
// state: the close box (active when close_box) is the 15 x 15 area ending 3 pixels inside the
// right edge, 6 pixels below the top; the minimise box lies 18 pixels left of it.
void draw_window(int x1, int y1, int x2, int y2, bool close_box);
// Panel with the window border, no title bar; the title-bar state is kept.
void draw_panel(int x1, int y1, int x2, int y2);

struct TitleBar {
  bool window = false;        // a window is shown (its minimise box is live)
  bool close_active = false;  // it has a close box
  int close_x1 = 0, close_y1 = 0, close_x2 = 0, close_y2 = 0;
  int minimise_x1 = 0, minimise_y1 = 0, minimise_x2 = 0, minimise_y2 = 0;
};
const TitleBar& title_bar();
void set_title_bar(const TitleBar& t);
// No window: no close or minimise box is hit-tested.
void forget_window();

// ---- Event loop -----------------------------------------------------------------------------

// Presents the canvas with the pointer (left out while a notice hides it) and pumps. While
// the display is off nothing is presented.
void present();
// Pumps and refreshes the input state.
void pump();
// Pumps until no mouse button is down.
void wait_release();
// Pumps until no key is down and empties the key queue.
void flush();
// Hides the program's window and waits until it is shown again (nothing headless).
void minimise_program_window();

// One pass of a tool's loop, read before presenting.
struct Pass {
  Key key;
  int hovered = -1;          // hovered_button()
  uint32_t buttons = 0;      // mouse buttons down: bit 0 left, bit 1 right
  uint32_t pressed = 0;      // buttons that went down since the previous pass
  int mouse_x = 0, mouse_y = 0;
  bool futile = false;       // no further input can arrive (headless, script used up)
  bool left_pressed() const { return pressed & 1; }
  bool right_pressed() const { return pressed & 2; }
  // Nothing happened this pass and nothing can happen any more: the loop should end.
  bool idle() const { return futile && key.empty() && pressed == 0; }
};
// Takes the next key, reads the hovered button and the mouse, presents and pumps.
Pass next_pass();
// As next_pass, without presenting or pumping: for loops that present a picture of their own.
Pass read_pass();
// Presents the picture in the back buffer (a 3D view with the canvas laid over it) with the
// pointer, keeps it for picture_pixel, and pumps. While the display is off nothing is
// presented.
void present_picture();
// The 16-bit pixel at (x, y), clamped to the screen, of the last picture present_picture
// showed, without the pointer.
uint16_t picture_pixel(int x, int y);
// Starts counting presses afresh from the buttons held now (a click that opened a screen does
// not count as a press on it).
void reset_presses();

// ---- Message box and notices ----------------------------------------------------------------

// Wraps text at spaces into lines of at most 560 pixels in the active font, rebuilt with single
// spaces and '|' at each break; a word holding '|' starts a fresh line count.
std::string wrap_message(std::string_view text);
// '|'-separated pieces (one piece for a text without '|').
std::vector<std::string_view> split_lines(std::string_view text);

constexpr int kWrapWidth = 560;

// Layout of a modal message box, as drawn.
struct MessageLayout {
  int left = 0, top = 0, width = 0;      // window from (left, top - 16) to (left + W, bottom)
  int bottom = 0;
  int line_height = 0, pitch = 0;         // L and m = L + 6
  int lines = 0;                          // lines shown
  int button1 = -1, button2 = -1;         // slots
};

// With label1 and label2 empty and text not empty: a status notice (pointer hidden, panel
// drawn and presented), 0 at once. With all three empty: the notice is removed (pointer shown,
// canvas and screen cleared), 0. Otherwise modal: waits for a press on a button (1 or 2),
// Enter (1) or Delete (2, when there is a second button); then the canvas and screen are
// cleared, the mouse released and the keyboard flushed. When no input can arrive any more the
// answer is 1.
int message_box(std::string_view text, std::string_view label1, std::string_view label2);
// Draws the modal box and fills the button table, without waiting.
MessageLayout draw_message_box(std::string_view text, std::string_view label1,
                               std::string_view label2);
void show_notice(std::string_view text);
void remove_notice();
bool pointer_hidden();

// ---- Input dialog, menu, text field ---------------------------------------------------------

// Text-input dialog with the prompt above a sunken field holding text; the window is at least
// `width` wide. Enter, Escape, a right click or a click on the close box ends it; the edited
// text is returned in every case (also when no input can arrive any more).
std::string input(int width, std::string_view text, std::string_view prompt);

// Menu of the '|'-separated captions, one 500-pixel button each: the item number from 1 for a
// click on an item or Fn (item n), 0 for Escape. An empty menu answers 0 at once; items that do
// not fit on the screen are left out.
int menu(std::string_view items);
// Largest number of items a menu shows with the active font.
int menu_capacity();

// In-place editing of the field in `slot` (its rectangle from the button table): call once per
// pass with that pass's key. A left click in the field moves the cursor; Backspace, Delete,
// Home, End, Left and Right edit; other characters are inserted while the text still fits.
// The field is redrawn with its caret line. Returns the whole text. The cursor belongs to the
// last slot edited; a new slot starts with the cursor at the end of its text.
std::string text_field(std::string_view text, const Key& key, int slot);
int field_cursor();
void set_field_cursor(int slot, int cursor);

// ---- Start-up -------------------------------------------------------------------------------

// Installs the toolkit into the engine: the shell's message boxes, the run loop's and the
// project loader's notices and the brain compiler's error box. With a display the boxes are
// the toolkit's; headless they print to standard error and answer their first button.
void install_gui();
// The engine's message box (the shell's handler): toolkit box or standard error.
int engine_message(const std::string& text, const std::vector<std::string>& buttons);

// The toolkit as at start: no buttons, no window, the pointer shown, no field being edited,
// no kept picture, presses counted from the buttons held now. What install_gui installed stays.
void reset();

}  // namespace tools
