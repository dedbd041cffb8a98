// The "Network connection" dialog: its lists, fields and buttons, the session refresh and the
// host and join actions.
#include "tools/network_dialog.h"

#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/math.h"
#include "overlay/canvas.h"
#include "overlay/font.h"
#include "tools/gui.h"

namespace tools {
namespace {

// Lets the user pick a connection and then host or join a session, in a modal loop that returns
// true once either works. Each redraw clears the buttons and stores fresh slots in the Dialog
// object, and a click acts by comparing the hovered slot with them. A change of state is therefore
// followed by a redraw, or the slots and the enabled buttons would no longer match it. A timed
// session search runs between passes, and typed keys go to the focused field at the end of a pass.
constexpr const char* kNoConnection = "<Select a network connection>";
constexpr const char* kLocalNetwork = "Local network (UDP/IP)";
// 3000 ms at 4500 timer units a second makes 13500 units, the scale that core::timer_now() is
// compared in.
constexpr uint64_t kRefreshUnits = 3000 * 4500 / 1000;  // the session list every 3000 ms
constexpr int kSearchMs = 250;
constexpr size_t kNameLength = 200;
constexpr int kRows = 7;

// Geometry of the dialog.
constexpr int kLeft = 40, kTop = 40, kRight = 599, kBottom = 439;
constexpr int kFieldX = 190;
constexpr int kConnectionY = 72;
constexpr int kListY1 = 128, kRowHeight = 20;
// The frame is 4 pixels inside at top and bottom, hence the 8: rows start at y 132 and the seventh
// ends just before 272, with the frame closing at 276.
constexpr int kListY2 = kListY1 + 8 + kRows * kRowHeight;
constexpr int kNameY = 290, kAddressY = 322;
constexpr int kStatusY = 360;
constexpr int kButtonY = 392;

// The settings are held by reference, so the caller's object must outlive the dialog; the name is
// a copy, cut to kNameLength.
struct Dialog {
  Dialog(const net::TransportSettings& s, const std::string& n)
      : settings(s), name(n.substr(0, kNameLength)) {}
  const net::TransportSettings& settings;
  bool connected = false;      // a connection is chosen
  bool searching = false;      // the session list is refreshed
  std::vector<net::SessionInfo> sessions;
  // Row index into sessions, -1 for none. search() resets it when the new list is too short to
  // hold it.
  int selected = -1;
  std::string name;
  std::string address;         // direct address, tried before the list when given
  int focus = 0;               // 0 the name field, 1 the address field
  std::string status;
  uint64_t next_search = 0;
  // Slots of this screen.
  int connection = -1, name_field = -1, address_field = -1, host = -1, join = -1;

  // A direct address is enough by itself; without one a valid row must be selected. join_now()
  // indexes sessions without a check of its own and relies on this condition, which decides
  // whether Join has a slot at all.
  bool join_enabled() const {
    return connected && (!address.empty() || (selected >= 0 && selected < int(sessions.size())));
  }

  void label(std::string_view text, int y) {
    overlay::set_drawing_colour(colour(Colour::text));
    overlay::pen_set(kLeft + 20, y + 5);
    overlay::draw_text(text);
  }
  // A field that is not being edited: its frame and text, without the caret.
  int field(const std::string& text, int y, bool enabled) {
    // A disabled field gets the same frame but no slot, so its stored slot is -1 and a click
    // cannot reach it.
    const int slot = enabled ? add_button(kFieldX, y, kRight - 20, y + 23, kFieldStyle) : -1;
    if (!enabled) draw_button_frame(kFieldX, y, kRight - 20, y + 23, kFieldStyle);
    overlay::fill_rect(kFieldX + 4, y + 4, kRight - 24, y + 20,
                       colour(enabled ? Colour::field_face : Colour::window));
    overlay::set_drawing_colour(colour(Colour::label));
    overlay::pen_set(kFieldX + 8, y + 5);
    overlay::draw_text(text);
    return slot;
  }
  int button(std::string_view text, int x, bool enabled) {
    if (enabled) {
      const int slot = add_button(x, kButtonY, x + 119, kButtonY + 23, kButtonStyle);
      button_label(text, slot);
      return slot;
    }
    draw_button_frame(x, kButtonY, x + 119, kButtonY + 23, kButtonStyle);
    overlay::set_drawing_colour(colour(Colour::title_line));
    overlay::draw_text_centred(text, x + 60, kButtonY + 12);
    return -1;
  }

  void draw() {
    overlay::canvas_clear();
    // The slots stored by the previous draw are void from here on; each control below stores its
    // new one, or -1 when disabled.
    clear_buttons();
    draw_window(kLeft, kTop, kRight, kBottom, true);
    label("Connection:", kConnectionY);
    connection = add_button(kFieldX, kConnectionY, kRight - 20, kConnectionY + 23, kButtonStyle);
    button_label(connected ? kLocalNetwork : kNoConnection, connection);

    label("Sessions:", kListY1 - 26);
    draw_button_frame(kLeft + 20, kListY1, kRight - 20, kListY2, kFieldStyle);
    overlay::fill_rect(kLeft + 24, kListY1 + 4, kRight - 24, kListY2 - 4, colour(Colour::input_back));
    for (int i = 0; i < int(sessions.size()) && i < kRows; ++i) {
      const int y = kListY1 + 4 + i * kRowHeight;
      if (i == selected) overlay::fill_rect(kLeft + 24, y, kRight - 24, y + kRowHeight - 1, colour(Colour::title_fill));
      overlay::set_drawing_colour(colour(i == selected ? Colour::field_face : Colour::input_text));
      overlay::pen_set(kLeft + 30, y + 3);
      const net::SessionInfo& s = sessions[size_t(i)];
      overlay::draw_text(s.name + "  (" + std::to_string(s.players) +
                         (s.players == 1 ? " player)" : " players)"));
    }

    label("Session name:", kNameY);
    name_field = field(name, kNameY, connected);
    label("Direct address:", kAddressY);
    address_field = field(address, kAddressY, connected);
    if (!status.empty()) label(status, kStatusY);
    host = button(" Host ", 170, connected && !name.empty());
    join = button(" Join ", 350, join_enabled());
  }

  // The field being edited gets the key and its caret.
  void edit(const Key& key) {
    if (!connected) return;
    std::string& text = focus == 0 ? name : address;
    const int slot = focus == 0 ? name_field : address_field;
    // Called with an empty key too, which is how the caret of the focused field gets drawn on
    // passes without typing.
    std::string edited = text_field(text, key, slot);
    if (focus == 0 && edited.size() > kNameLength) edited.resize(kNameLength);
    if (edited != text) {
      text = edited;
      // The whole dialog is redrawn because an emptied or newly filled text can switch Host or
      // Join. That draw leaves out the caret and renews the slots, so the slot is read again below
      // and an empty key puts the caret back.
      draw();
      text_field(text, Key{}, focus == 0 ? name_field : address_field);
    }
  }

  void search() {
    // Set before the search, so the 3000 ms run from its start and include the time the search
    // itself takes.
    next_search = core::timer_now() + kRefreshUnits;
    bool failed = false;
    sessions = net::find_sessions(settings, kSearchMs, &failed);
    if (selected >= int(sessions.size())) selected = -1;
    status = sessions.empty() ? "Looking for sessions..." : "";
    // Cancel stops the periodic search but leaves the connection chosen, so hosting and a direct
    // address still work. Any other answer lets the next search come when its time is due.
    if (failed && message_box("Could not find host! Retry?", " OK ", " CANCEL ") == 2) {
      searching = false;
      status = "No search for sessions.";
    }
  }

  void choose_connection() {
    // Items count from 1. The first disconnects and empties the list but keeps the typed name and
    // address; the second connects and searches at once; any other answer changes nothing.
    const int item = menu(std::string(kNoConnection) + "|" + kLocalNetwork);
    if (item == 1) {
      connected = searching = false;
      sessions.clear();
      selected = -1;
      status.clear();
    } else if (item == 2) {
      connected = searching = true;
      search();
    }
  }

  bool host_now() {
    if (net::host_session(name, settings)) return true;
    message_box("Could not host session!", " OK ", "");
    return false;
  }

  bool join_now() {
    platform::NetAddress to;
    // The typed address goes before the selected row, in the same order as join_enabled() tests
    // them.
    if (!address.empty()) {
      if (!platform::parse_address(address, settings.port, to)) {
        message_box("Could not join session!|No such address: " + address, " OK ", "");
        return false;
      }
    } else {
      to = sessions[size_t(selected)].address;
    }
    if (net::join_session(to, settings) == net::JoinResult::joined) return true;
    message_box(net::last_error(), " OK ", "");
    return false;
  }
};

}  // namespace

std::string computer_name() {
  char name[256] = {};
  // One byte less than the buffer is offered, so the last zero survives even when a long name is
  // cut without a terminator.
  if (gethostname(name, sizeof name - 1) != 0 || !name[0]) return "Session";
  return std::string(name).substr(0, kNameLength);
}

bool network_dialog(const net::TransportSettings& settings, const std::string& name) {
  Dialog d(settings, name);
  flush();
  wait_release();
  d.draw();
  reset_presses();
  bool done = false, hosted_or_joined = false;
  while (!done) {
    const Pass p = next_pass();
    if (p.key.scan == scan::kEscape || p.idle()) break;
    if (p.left_pressed()) {
      const int h = p.hovered;
      if (h == kCloseBox) break;
      // The test for h >= 0 keeps a disabled control, whose slot is -1, from matching a hover
      // value that means no button.
      if (h == d.connection && h >= 0) {
        d.choose_connection();
      } else if (h == d.name_field && h >= 0) {
        d.focus = 0;
      } else if (h == d.address_field && h >= 0) {
        d.focus = 1;
      } else if (h == d.host && h >= 0) {
        // A failed attempt has shown its message and answers false, so the loop goes on with the
        // dialog as it was.
        done = hosted_or_joined = d.host_now();
      } else if (h == d.join && h >= 0) {
        done = hosted_or_joined = d.join_now();
      } else if (d.connected && p.mouse_x > kLeft + 20 && p.mouse_x < kRight - 20 &&
                 p.mouse_y >= kListY1 + 4 && p.mouse_y < kListY1 + 4 + kRows * kRowHeight) {
        // Rows start 4 pixels below the frame top: a click at y 175 gives (175 - 128 - 4) / 20 =
        // 2, the third row. A click on an empty row clears the selection.
        const int row = (p.mouse_y - kListY1 - 4) / kRowHeight;
        d.selected = row < int(d.sessions.size()) ? row : -1;
      }
      if (!done) d.draw();
    }
    // Leaves before another search or edit can run once a session is hosted or joined.
    if (done) break;
    if (d.searching && core::timer_now() >= d.next_search) {
      d.search();
      d.draw();
    }
    d.edit(p.key);
  }
  overlay::canvas_clear();
  reset();  // its buttons and fields are gone: the job after it starts afresh
  return hosted_or_joined;
}

}  // namespace tools
