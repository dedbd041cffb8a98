#include "tools/settings/settings_tools.h"

#include <algorithm>
#include <cstdlib>
#include <string_view>

#include "core/config.h"
#include "core/strings.h"
#include "input/input.h"
#include "overlay/canvas.h"
#include "overlay/font.h"
#include "project/project_file.h"
#include "platform/platform.h"
#include "tools/gui.h"

namespace tools {
namespace {

// Field k (from 1) of a '|'-separated list.
std::string_view list_field(std::string_view list, int k) {
  for (int i = 1; i < k; ++i) {
    const size_t bar = list.find('|');
    if (bar == std::string_view::npos) return {};
    list.remove_prefix(bar + 1);
  }
  return list.substr(0, list.find('|'));
}

constexpr std::string_view kDevices = "SOFTWARE DEVICE (RGB)|HARDWARE DEVICE|SOFTWARE DEVICE (RAMP)";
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

std::string engine_settings_menu(uint32_t q) {
  const int device = int(q & 3) == 3 ? 1 : int(q & 3);
  std::string m(list_field(kDevices, device + 1));
  for (int k = 2; k <= 8; ++k) {
    m += '|';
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
    return (q & ~3u) | (d >= 2 ? 0 : d + 1);
  }
  if (item >= 2 && item <= 8) return q ^ (1u << item);
  if (item == 9) return (q & ~(3u << 9)) | ((((q >> 9) & 3) + 1) & 3) << 9;
  if (item == 10) return (q & ~(3u << 11)) | ((((q >> 11) & 3) + 1) & 3) << 11;
  return q;
}

void run_engine_settings() {
  for (;;) {
    const int item = menu(engine_settings_menu(core::config().quality));
    if (item == 0) break;
    core::config().quality = engine_settings_choose(core::config().quality, item);
  }
}

bool parse_pair(const std::string& text, int64_t& a, int64_t& b) {
  const size_t amp = text.find('&');
  if (amp == std::string::npos) return false;
  auto number = [](std::string s, int64_t& out) {
    s = std::string(core::trim(s));
    if (s.empty() || s.size() > 12) return false;
    size_t i = s[0] == '-' ? 1 : 0;
    if (i == s.size() || s.find_first_not_of("0123456789", i) != std::string::npos) return false;
    out = std::strtoll(s.c_str(), nullptr, 10);
    return true;
  };
  return number(text.substr(0, amp), a) && number(text.substr(amp + 1), b);
}

void run_visibility_settings() {
  project::ViewSettings& v = project::current_project().view;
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
        if (parse_pair(text, d, f) && d >= 1) {
          v.clipping = int32_t(std::min<int64_t>(d, INT32_MAX));
          v.closeness = int32_t(std::clamp<int64_t>(f, 1, 100));
          break;
        }
        if (platform::waiting_is_futile()) break;
      }
    } else if (item == 2) {
      std::string text = to_text(v.fog_start / 512) + "&" + to_text(v.fog_end / 512);
      for (;;) {
        text = input(400, text, "Fog start&end distance (meters)");
        int64_t s = 0, e = 0;
        if (parse_pair(text, s, e) && e >= s && s >= 0 && e <= kMaxMetres) {
          v.fog_start = int32_t(s * 512);
          v.fog_end = int32_t(e * 512);
          break;
        }
        if (platform::waiting_is_futile()) break;
      }
    }
  }
}

void run_scan_code_finder() {
  show_notice("Press any key to show the scancode||");
  for (;;) {
    const Pass p = next_pass();
    if (p.key.scan == scan::kEscape || p.idle()) break;
    if (p.key.scan) {
      overlay::fill_rect(300, 250, 340, 270, 0);
      overlay::set_drawing_colour(255);
      overlay::draw_text_centred(std::to_string(p.key.scan), 320, 260);
    }
  }
  remove_notice();
}

}  // namespace tools
