// The engine settings, visibility settings and scan-code finder screens.
#include "tools/settings/settings_tools.h"

#include <algorithm>
#include <cctype>
#include <iterator>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "core/config.h"
#include "core/files.h"
#include "core/strings.h"
#include "input/input.h"
#include "overlay/canvas.h"
#include "overlay/font.h"
#include "project/project_file.h"
#include "project/settings.h"
#include "scene/bridge.h"
#include "simulation/track.h"
#include "tools/browsers/browser.h"
#include "platform/platform.h"
#include "tools/gui.h"
#include "tools/texture_view.h"

namespace tools {
namespace {

// Field k (from 1) of a '|'-separated list.
std::string_view list_field(std::string_view list, int k) {
  // Each pass drops one field and its bar. A list with fewer than k fields gives an empty view.
  for (int i = 1; i < k; ++i) {
    const size_t bar = list.find('|');
    if (bar == std::string_view::npos) return {};
    list.remove_prefix(bar + 1);
  }
  // The last field has no bar after it; find then gives npos and substr takes all that is left.
  return list.substr(0, list.find('|'));
}

// The order is the device value in the low two bits of the quality word, 0 to 2.
constexpr std::string_view kDevices = "SOFTWARE DEVICE (RGB)|HARDWARE DEVICE|SOFTWARE DEVICE (RAMP)";
// Pairs of captions for bits 2 to 8 in bit order, the one for a clear bit first;
// engine_settings_menu computes the field number from this layout.
constexpr std::string_view kOptions =
    "TEST MODE DISPLAY|NORMAL DISPLAY|TEXTURE FILTERING: NO|TEXTURE FILTERING: YES|FOG EFFECT: NO|"
    "FOG EFFECT: YES|DITHERING: NO|DITHERING: YES|ADVANCED SPECULARITY: NO|ADVANCED SPECULARITY: YES|"
    "HIGH QUALITY TEXTURES: NO|HIGH QUALITY TEXTURES: YES|3D BACKGROUND: NO|3D BACKGROUND: YES";
constexpr std::string_view kSound =
    "SOUND QUALITY: OFF|SOUND QUALITY: NORMAL|SOUND QUALITY: HIGH|SOUND QUALITY: ULTRA-HIGH";
constexpr std::string_view kMixing =
    "SOUND MIXING QUALITY: LOW|SOUND MIXING QUALITY: NORMAL|SOUND MIXING QUALITY: HIGH|"
    "SOUND MIXING QUALITY: ULTRA-HIGH";

std::string to_text(int64_t v) { return std::to_string(v); }

}  // namespace

// The quality word holds the device in bits 0-1, seven switches in bits 2-8, sound in bits 9-10
// and mixing in bits 11-12. The captions come in the order in which engine_settings_choose numbers
// its items, so both must change together.
std::string engine_settings_menu(uint32_t q) {
  // A device value of 3 has no caption and shows as 1, the hardware device.
  const int device = int(q & 3) == 3 ? 1 : int(q & 3);
  std::string m(list_field(kDevices, device + 1));
  for (int k = 2; k <= 8; ++k) {
    m += '|';
    // With bit 4 set, k = 4 gives field 2 * 2 + 1 + 1 = 6, "FOG EFFECT: YES"; with it clear, field
    // 5.
    m += list_field(kOptions, 2 * (k - 2) + 1 + int((q >> k) & 1));
  }
  m += '|';
  m += list_field(kSound, int((q >> 9) & 3) + 1);
  m += '|';
  m += list_field(kMixing, int((q >> 11) & 3) + 1);
  return m;
}

uint32_t engine_settings_choose(uint32_t q, int item) {
  if (item == 1) {
    const uint32_t d = q & 3;
    // The device goes 0, 1, 2 and back to 0; a 3 also goes to 0.
    return (q & ~3u) | (d >= 2 ? 0 : d + 1);
  }
  // For the switches the item number is also the bit number, so item 4 flips bit 4, the fog
  // effect.
  if (item >= 2 && item <= 8) return q ^ (1u << item);
  // The two-bit field is cleared and its successor put in; the mask wraps 3 to 0, ULTRA-HIGH to
  // OFF, without a carry into the mixing bits.
  if (item == 9) return (q & ~(3u << 9)) | ((((q >> 9) & 3) + 1) & 3) << 9;
  if (item == 10) return (q & ~(3u << 11)) | ((((q >> 11) & 3) + 1) & 3) << 11;
  return q;
}

std::string render_scale_caption(std::string_view kept) {
  std::string c = "RENDER SCALE: ";
  // The cast to uint8_t matters: toupper is undefined for a negative char.
  for (const char ch : kept.empty() ? std::string_view("1") : kept) c += char(std::toupper(uint8_t(ch)));
  return c;
}

std::string next_render_scale(std::string_view kept) {
  constexpr size_t kCount = std::size(project::kRenderScales);
  // The remainder wraps the last entry to the first. Text that is not in the table is treated like
  // an empty choice and gives the second entry.
  for (size_t i = 0; i < kCount; ++i)
    if (kept == project::kRenderScales[i]) return project::kRenderScales[(i + 1) % kCount];
  return project::kRenderScales[1];  // none kept counts as 1
}

void run_engine_settings() {
  // The render scale follows the ten captions of engine_settings_menu; this number has to grow if
  // that list does.
  constexpr int kRenderScaleItem = 11;
  for (;;) {
    // Read again on each pass, so the caption shows what was really kept, also after a failed
    // write.
    const std::string kept = project::kept_render_scale();
    const int item = menu(engine_settings_menu(core::config().quality) + "|" + render_scale_caption(kept));
    if (item == 0) break;
    if (item != kRenderScaleItem) {
      // The new word goes straight into the shared configuration; leaving the menu does not take
      // it back.
      core::config().quality = engine_settings_choose(core::config().quality, item);
      continue;
    }
    if (!project::keep_render_scale(next_render_scale(kept)))
      message_box(std::string("The render scale could not be kept in ") + project::kRenderScaleFile + ":|" +
                      core::last_write_error(),
                  " OK ", "");
  }
}

// The text is split at the first '&'. The first number may already be stored when the second one
// fails, so the outputs count only when the result is true.
bool parse_pair(const std::string& text, int64_t& a, int64_t& b) {
  const size_t amp = text.find('&');
  if (amp == std::string::npos) return false;
  auto number = [](std::string s, int64_t& out) {
    s = std::string(core::trim(s));
    // Twelve characters, sign included, keep strtoll far from overflow.
    if (s.empty() || s.size() > 12) return false;
    size_t i = s[0] == '-' ? 1 : 0;
    // A lone "-" is refused here, as are a plus sign, a decimal point and inner spaces.
    if (i == s.size() || s.find_first_not_of("0123456789", i) != std::string::npos) return false;
    out = std::strtoll(s.c_str(), nullptr, 10);
    return true;
  };
  // A second '&' stays in the right-hand part and is refused there as a non-digit: "1&2&3" fails.
  return number(text.substr(0, amp), a) && number(text.substr(amp + 1), b);
}

// r & (r - 1) clears the lowest set bit, which leaves 0 only for a power of two: 8 & 7 = 0, but 6
// & 5 = 4. Zero would pass that test, hence the lower bound.
bool repetitions_valid(int64_t r) { return r >= 1 && r <= 1024 && (r & (r - 1)) == 0; }

namespace {

// Digits only, without a sign, unlike the numbers in parse_pair. The output is untouched when the
// text is refused.
bool whole_number(const std::string& text, int64_t& out) {
  const std::string t(core::trim(text).view());
  if (t.empty() || t.size() > 12 || t.find_first_not_of("0123456789") != std::string::npos) return false;
  out = std::strtoll(t.c_str(), nullptr, 10);
  return true;
}

void choose_background() {
  project::Project& p = project::current_project();
  const std::string chosen =
      thumbnail_browser(core::config().base + "bckgrnds/", browse::kBitmap, "Select 3D background image");
  // An empty answer keeps the old image, and the repetitions are asked for all the same.
  if (!chosen.empty()) core::assign(p.background_image, chosen);
  std::string text = std::to_string(p.repetitions < 1 ? 1 : p.repetitions);
  for (;;) {
    // Refused text is offered again for correction, since it becomes the next starting text.
    text = input(400, text, "Background image repetitions (must be 1,2,4,8,...)");
    int64_t r = 0;
    if (whole_number(text, r) && repetitions_valid(r)) {
      p.repetitions = int32_t(r);
      return;
    }
    // Leaves the old repetitions in place; without this exit the loop could ask forever.
    if (platform::waiting_is_futile()) return;
  }
}

// The hood guide of a hood type and the band, highlighted.
void draw_hood(int type, int top, int bottom) {
  // The band is taken off before the guide is redrawn and put back last, with the new rows.
  overlay::highlight_off();
  overlay::canvas_clear();
  overlay::draw_line(81, 240, 559, 240, 255);
  if (type == 1 || type == 2) overlay::draw_line(94, 316, 546, 316, 255);
  if (type == 2 || type == 4) overlay::draw_line(156, 67, 484, 67, 255);
  if (type == 3 || type == 4) overlay::fill_rect(0, 241, 639, 479, 0);
  // The help text comes after the fill, because row 464 lies inside the area that types 3 and 4
  // blank.
  overlay::set_drawing_colour(255);
  overlay::draw_text_centred("F1/F2 change hood type, MOUSE set bitmap stretching", 320, 464);
  overlay::highlight_on(0, top, overlay::kCanvasWidth - 1, bottom);
}

}  // namespace

// The band edge nearer to `row` (the top one on a tie) moves there; past the other edge it
// stops 7 rows beyond it. Rows stay on the screen.
void hood_band_click(int& top, int& bottom, int row) {
  row = std::clamp(row, 0, overlay::kCanvasHeight - 1);
  // With the band at 100 to 200, a click at 130 is 30 from the top and 70 from the bottom, so the
  // top moves to 130.
  if (std::abs(row - top) <= std::abs(row - bottom)) {
    top = row > bottom ? bottom + 7 : row;
  } else {
    bottom = row < top ? top - 7 : row;
  }
  // Seven rows beyond an edge can be off the screen: 479 + 7 = 486 comes back to 479.
  top = std::clamp(top, 0, overlay::kCanvasHeight - 1);
  bottom = std::clamp(bottom, 0, overlay::kCanvasHeight - 1);
}

namespace {

// Works on local copies and stores them on the way out. Escape is the normal exit and keeps the
// changes; there is no cancel.
void set_hood(project::ViewSettings& v) {
  int type = std::clamp(int(v.hood_type), 0, 4);
  int top = std::clamp(int(v.hood_top), 0, overlay::kCanvasHeight - 1);
  // A bottom that is not below the top means a band down to the last row, so a kept 0 and 0 opens
  // as 0 to 479.
  int bottom = v.hood_bottom <= v.hood_top ? overlay::kCanvasHeight - 1
                                           : std::clamp(int(v.hood_bottom), 0, overlay::kCanvasHeight - 1);
  clear_buttons();
  forget_window();
  draw_hood(type, top, bottom);
  reset_presses();
  for (;;) {
    const Pass p = next_pass();
    if (p.key.scan == scan::kEscape || p.idle()) break;
    // F1 steps down through the types and F2 up, both wrapping between 0 and 4.
    if (p.key.scan == scan::kF1) type = type == 0 ? 4 : type - 1;
    if (p.key.scan == scan::kF1 + 1) type = type == 4 ? 0 : type + 1;
    if (p.left_pressed()) hood_band_click(top, bottom, p.mouse_y + 1);
    if (p.key.scan == scan::kF1 || p.key.scan == scan::kF1 + 1 || p.left_pressed())
      draw_hood(type, top, bottom);
  }
  overlay::highlight_off();
  overlay::canvas_clear();
  // Stored even if nothing was touched, so clamped values and a filled-in bottom replace what was
  // kept.
  v.hood_type = type;
  v.hood_top = top;
  v.hood_bottom = bottom;
}

}  // namespace

void run_settings_menu() {
  project::ToolSettings& t = project::tool_settings();
  for (;;) {
    std::string items = "Engine Settings|Visibility Settings";
    // This option is stored inverted: 0 means YES. The reset option below it uses 1 for YES.
    items += t.middle_of_limits == 0 ? "|Load/Move to middle of resource limitation: YES"
                                     : "|Load/Move to middle of resource limitation: NO";
    items += t.reset_globals == 1 ? "|Reset Global Variables: YES" : "|Reset Global Variables: NO";
    items += "|Set External Brain Script Editor";
    const int item = menu(items);
    if (item == 0) break;
    if (item == 1) run_engine_settings();
    if (item == 2) run_visibility_settings();
    if (item == 3) t.middle_of_limits = t.middle_of_limits == 0 ? 1 : 0;
    // Any value other than 1 shows as NO and turns into 1.
    if (item == 4) t.reset_globals = t.reset_globals == 1 ? 0 : 1;
    if (item == 5) {
      core::Str& editor = project::browser_path(project::paths::brain_editor);
      const std::string path = input(600, editor.view(), "Path and name of the external editor");
      // The path is stored before it is checked, so a missing editor only brings a warning and
      // stays remembered. An empty path is stored without one.
      core::assign(editor, path);
      if (!path.empty() && !core::file_exists(path))
        message_box("Warning, the specified editor doesn't exist,|so the standard brain editor will be used instead!",
                    " OK ", " OK ");
    }
    if (platform::waiting_is_futile()) break;
  }
}

void save_recorded_track() {
  const std::string recorded = core::config().base + sim::kRecordedTrack;
  if (!core::file_exists(recorded)) {
    message_box("No track has been recorded yet: there is nothing to save.", " OK ", "");
    return;
  }
  core::Str& remembered = project::track_path();
  std::string name(core::name_part(remembered.view()).view());
  // Takes off a three-letter extension with its dot, "oval.i3d" to "oval", because the target gets
  // ".i3d" again. A shorter name stays whole.
  if (name.size() >= 4) name.resize(name.size() - 4);
  for (;;) {
    name = input(400, name, "Save recorded track as");
    // The name is tested after shortening, since only the short form is used; an empty one asks
    // again.
    name = std::string(core::short_name(name).view());
    if (!name.empty()) break;
    if (platform::waiting_is_futile()) return;
  }
  // Folder and name are joined without a separator, so the folder part has to bring its own slash.
  const std::string target = std::string(core::folder_part(remembered.view()).view()) + name + ".i3d";
  if (core::file_exists(target) &&
      message_box("Using the name '" + name + "' you will overwrite an existing file", " CONTINUE ",
                  " ABORT ") != 1)
    return;
  if (!core::copy_file(recorded, target)) {
    message_box("The track could not be saved as '" + target + "'.", " OK ", "");
    return;
  }
  // Reached only after a successful copy; an abort or a failure leaves the remembered path as it
  // was.
  core::assign(remembered, target);
}

void run_visibility_settings() {
  project::ViewSettings& v = project::current_project().view;
  // Fog distances are kept in 1/512 metre. The limit is 4194303 metres, and 4194303 * 512 =
  // 2147483136 still fits an int32_t.
  constexpr int64_t kMaxMetres = INT32_MAX / 512;
  for (;;) {
    const int item = menu(
        "Set clipping distance & closeness factor|Set fog distance (visibility)|Set fog color|"
        "Set 3D background image|Set 3D Background hood");
    if (item == 0) break;
    if (item == 1) {
      std::string text = to_text(v.clipping) + "&" + to_text(v.closeness);
      for (;;) {
        text = input(400, text,
                     "Clipping distance (meters) & closeness factor (1-100)|Format sample: 1000&50|"
                     "NOTE: small closeness factors allow rendering for very close objects,|"
                     "but reduces rendering quality for very far objects");
        int64_t d = 0, f = 0;
        // Only a distance below 1 or unreadable text asks again. Numbers out of range are pulled
        // in instead: a closeness of 250 becomes 100, and 0 becomes 1.
        if (parse_pair(text, d, f) && d >= 1) {
          v.clipping = int32_t(std::min<int64_t>(d, INT32_MAX));
          v.closeness = int32_t(std::clamp<int64_t>(f, 1, 100));
          break;
        }
        // Leaves only the input loop; the same test at the end of the menu loop then closes the
        // menu.
        if (platform::waiting_is_futile()) break;
      }
    } else if (item == 2) {
      // The division drops part metres, so confirming the offered text can change the value: 1000
      // shows as 1 and is stored as 512.
      std::string text = to_text(v.fog_start / 512) + "&" + to_text(v.fog_end / 512);
      for (;;) {
        text = input(400, text, "Fog start&end distance (meters)");
        int64_t s = 0, e = 0;
        // The bound on the end covers the start too, as the start may not exceed it. Equal
        // distances are accepted.
        if (parse_pair(text, s, e) && e >= s && s >= 0 && e <= kMaxMetres) {
          v.fog_start = int32_t(s * 512);
          v.fog_end = int32_t(e * 512);
          break;
        }
        if (platform::waiting_is_futile()) break;
      }
    } else if (item == 3) {
      // The fog colour is also the background colour; its screen form is derived where used.
      const uint32_t rgb = uint32_t(v.background_colour) & 0xFFFFFF;
      v.background_colour = int32_t(pick_colour(scene::background_image(), rgb));
    } else if (item == 4) {
      choose_background();
    } else if (item == 5) {
      set_hood(v);
    }
    if (platform::waiting_is_futile()) break;
  }
}

void display_area_click(int& left, int& top, int& right, int& bottom, int x, int y) {
  constexpr int kW = overlay::kCanvasWidth - 1, kH = overlay::kCanvasHeight - 1;
  // One pixel past the screen is allowed on purpose: x = 640 is a grid line, and minus 1 it gives
  // the right edge 639.
  x = std::clamp(x, 0, kW + 1);
  y = std::clamp(y, 0, kH + 1);
  // Squared distances are enough for a comparison, so no root is taken.
  const int64_t d1 = int64_t(x - left) * (x - left) + int64_t(y - top) * (y - top);
  const int64_t d2 = int64_t(x - right) * (x - right) + int64_t(y - bottom) * (y - bottom);
  // Rounds down to a multiple of 8: 205 becomes 200.
  const int gx = x & ~7, gy = y & ~7;
  if (d1 <= d2) {
    left = gx > right ? right + 7 : gx;
    top = gy > bottom ? bottom + 7 : gy;
  } else {
    // From a full-screen rectangle a click at (500, 400) gives gx 496 and gy 400, so right 495 and
    // bottom 399, an area of 496 x 400.
    right = gx - 1 < left ? left - 7 : gx - 1;
    bottom = gy - 1 < top ? top - 7 : gy - 1;
  }
  left = std::clamp(left, 0, kW), right = std::clamp(right, 0, kW);
  top = std::clamp(top, 0, kH), bottom = std::clamp(bottom, 0, kH);
  // An edge sent 7 beyond the other swaps roles with it. With left 96 and right 103, a left edge
  // sent to 110 ends as 103 to 110, eight pixels wide.
  if (left > right) std::swap(left, right);
  if (top > bottom) std::swap(top, bottom);
}

void display_area_tool(int& left, int& top, int& right, int& bottom, const uint8_t* backdrop) {
  constexpr int kW = overlay::kCanvasWidth - 1, kH = overlay::kCanvasHeight - 1;
  // The caller's rectangle is put in order at once, so it can change even without a click.
  left = std::clamp(left, 0, kW), right = std::clamp(right, 0, kW);
  top = std::clamp(top, 0, kH), bottom = std::clamp(bottom, 0, kH);
  if (left > right) std::swap(left, right);
  if (top > bottom) std::swap(top, bottom);
  clear_buttons();
  forget_window();
  auto draw = [&] {
    overlay::highlight_off();
    // The backdrop must hold a full canvas of bytes; its size is not checked.
    if (backdrop) std::memcpy(overlay::canvas(), backdrop, size_t(overlay::kCanvasWidth) * overlay::kCanvasHeight);
    else overlay::canvas_clear();
    overlay::draw_banner("Drag UpLeft/DnRight corners to set the active display area", "", 380);
    overlay::highlight_on(left, top, right, bottom);
    overlay::fill_rect(200, 434, 440, 450, 0);
    overlay::set_drawing_colour(255);
    // Both edges are inclusive, so the size adds 1: 0 to 639 is 640 wide.
    overlay::draw_text_centred(std::to_string(left) + "," + std::to_string(top) + "/" + std::to_string(right) +
                                   "," + std::to_string(bottom) + " (" + std::to_string(right - left + 1) +
                                   "x" + std::to_string(bottom - top + 1) + ")",
                               320, 442);
  };
  draw();
  reset_presses();
  for (;;) {
    const Pass p = next_pass();
    if (p.key.scan == scan::kEscape || p.idle()) break;
    if (p.left_pressed()) {
      display_area_click(left, top, right, bottom, p.mouse_x + 1, p.mouse_y + 1);
      draw();
    }
  }
  overlay::highlight_off();
  overlay::canvas_clear();
}

void run_scan_code_finder() {
  show_notice("Press any key to show the scancode||");
  for (;;) {
    const Pass p = next_pass();
    // Escape leaves before the drawing below, so its own code is not shown.
    if (p.key.scan == scan::kEscape || p.idle()) break;
    // A scan code of 0 means no key in this pass; the last number then stays on the screen.
    if (p.key.scan) {
      // Blanks the old number first, or a shorter one would leave digits of it standing.
      overlay::fill_rect(300, 250, 340, 270, 0);
      overlay::set_drawing_colour(255);
      overlay::draw_text_centred(std::to_string(p.key.scan), 320, 260);
    }
  }
  remove_notice();
}

}  // namespace tools
