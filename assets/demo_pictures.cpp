// The pictures of the demo race and the gallery: the HUD (panels, labels, the digit strip of
// its counters, the minimap and its markers, the waving flag of the race control), the
// banners of the start, the last lap and the finish, the flat-shape images of the trees and
// the gallery's logo, and the dusk sky of the 3D background.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "assets/bitmap8.h"
#include "assets/demo_assets.h"
#include "assets/demo_track.h"
#include "assets/generators.h"
#include "project/aspect3d.h"

namespace assets::demo {
namespace {

constexpr double kPi = 3.14159265358979323846;

int lerp(int a, int b, int t, int n) { return a + (b - a) * t / n; }

struct Rgb {
  int r, g, b;
};
Rgb mix(Rgb a, Rgb b, int t, int n) { return {lerp(a.r, b.r, t, n), lerp(a.g, b.g, t, n), lerp(a.b, b.b, t, n)}; }

// Coverage of a text with a dilated outline around it, cropped to what it covers.
struct Lettering {
  int width = 0, height = 0;
  std::vector<uint8_t> fill, outline;  // 0..255 each
};
Lettering lettering(const char* font, int size, const std::string& text, int outline_px) {
  const TextCoverage t = render_text(font, size, text);
  Lettering out;
  if (!t.ok()) return out;
  // Crop rows and columns without coverage, then pad for the outline.
  int x0 = t.width, x1 = -1, y0 = t.height, y1 = -1;
  for (int y = 0; y < t.height; ++y)
    for (int x = 0; x < t.width; ++x)
      if (t.get(x, y) > 0) x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
  if (x1 < 0) return out;
  const int pad = outline_px + 1;
  out.width = x1 - x0 + 1 + 2 * pad;
  out.height = y1 - y0 + 1 + 2 * pad;
  out.fill.assign(size_t(out.width) * out.height, 0);
  out.outline.assign(out.fill.size(), 0);
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) out.fill[size_t(y - y0 + pad) * out.width + (x - x0 + pad)] = t.get(x, y);
  for (int y = 0; y < out.height; ++y)
    for (int x = 0; x < out.width; ++x) {
      int m = 0;
      for (int dy = -outline_px; dy <= outline_px; ++dy)
        for (int dx = -outline_px; dx <= outline_px; ++dx) {
          if (dx * dx + dy * dy > outline_px * outline_px + 1) continue;
          const int sx = x + dx, sy = y + dy;
          if (sx < 0 || sy < 0 || sx >= out.width || sy >= out.height) continue;
          m = std::max(m, int(out.fill[size_t(sy) * out.width + sx]));
        }
      out.outline[size_t(y) * out.width + x] = uint8_t(m);
    }
  return out;
}

// A text sprite: the letters from `top` colour to `bottom` colour down their height over a
// dark outline; everything else transparent (index 0). Palette: 15 rows of the gradient times
// 17 coverage steps, from outline to fill.
Bitmap8 text_sprite(const char* font, int size, const std::string& text, Rgb top, Rgb bottom,
                    Rgb edge = {12, 12, 24}, int outline_px = 2) {
  const Lettering l = lettering(font, size, text, outline_px);
  Bitmap8 b(std::max(1, l.width), std::max(1, l.height));
  for (int row = 0; row < 15; ++row)
    for (int a = 0; a < 17; ++a) {
      const Rgb ink = mix(top, bottom, row, 14);
      const Rgb c = mix(edge, ink, a, 16);
      b.set_colour(1 + row * 17 + a, c.r, c.g, c.b);
    }
  for (int y = 0; y < l.height; ++y)
    for (int x = 0; x < l.width; ++x) {
      const size_t at = size_t(y) * l.width + x;
      if (l.outline[at] < 70) continue;
      const int row = l.height > 1 ? y * 14 / (l.height - 1) : 0;
      b.at(x, y) = uint8_t(1 + row * 17 + (l.fill[at] * 16 + 127) / 255);
    }
  return b;
}

// A dark panel with rounded corners, drawn half transparent by its brain.
Bitmap8 panel(int w, int h) {
  Bitmap8 b(w, h);
  b.set_colour(1, 8, 12, 28);
  b.set_colour(2, 90, 110, 160);
  constexpr int r = 8;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const int cx = std::clamp(x, r, w - 1 - r), cy = std::clamp(y, r, h - 1 - r);
      const int dx = x - cx, dy = y - cy;
      const int d2 = dx * dx + dy * dy;
      if (d2 > r * r) continue;
      b.at(x, y) = d2 > (r - 2) * (r - 2) || (dx == 0 && dy == 0 && (x < 2 || y < 2 || x >= w - 2 || y >= h - 2)) ? 2 : 1;
    }
  return b;
}

// The 13 glyphs of the HUD counters (0-9, +, -, .), white with a dark outline, each glyph
// followed by a separator column whose first row holds 255.
Bitmap8 digit_strip() {
  const char* kGlyphs = "0123456789+-.";
  Lettering g[13];
  int cell = 0, height = 0;
  for (int k = 0; k < 13; ++k) {
    g[k] = lettering(kMonoBold, 30, std::string(1, kGlyphs[k]), 2);
    if (g[k].width == 0) return Bitmap8(0, 0);
    cell = std::max(cell, g[k].width);
  }
  // Every glyph stands on the digits' baseline: use the height of the full text "0" cell.
  const TextCoverage ref = render_text(kMonoBold, 30, "0");
  height = ref.height;
  const int point_width = g[12].width + 1;
  int width = 0;
  for (int k = 0; k < 13; ++k) width += (k == 12 ? point_width : cell) + 1;
  Bitmap8 b(width, height + 2);
  for (int a = 0; a < 17; ++a) {
    const Rgb c = mix({10, 10, 20}, {255, 255, 255}, a, 16);
    b.set_colour(1 + a, c.r, c.g, c.b);
  }
  b.set_colour(255, 255, 0, 255);
  int x0 = 0;
  for (int k = 0; k < 13; ++k) {
    const int w = k == 12 ? point_width : cell;
    // Place each glyph where the font puts it: render the glyph alone again to find its rows.
    const TextCoverage t = render_text(kMonoBold, 30, std::string(1, kGlyphs[k]));
    int top = t.height, left = t.width;
    for (int y = 0; y < t.height; ++y)
      for (int x = 0; x < t.width; ++x)
        if (t.get(x, y)) top = std::min(top, y), left = std::min(left, x);
    const Lettering& l = g[k];
    const int ox = x0 + (w - l.width) / 2, oy = top - 3 + 2;  // the lettering pads by 3
    for (int y = 0; y < l.height; ++y)
      for (int x = 0; x < l.width; ++x) {
        const size_t at = size_t(y) * l.width + x;
        const int px = ox + x, py = oy + y;
        if (l.outline[at] < 70 || px < x0 || px >= x0 + w || py < 1 || py >= b.height) continue;
        b.at(px, py) = uint8_t(1 + (l.fill[at] * 16 + 127) / 255);
      }
    x0 += w;
    b.at(x0, 0) = 255;
    ++x0;
  }
  return b;
}

// The minimap: the road from above, 1.25 m a pixel, x from -60 to 60 m and z from -50 to 50 m
// (north up), with the start line; the ground around is transparent.
Bitmap8 minimap() {
  Bitmap8 b(96, 80);
  b.set_colour(1, 150, 156, 170);  // road
  b.set_colour(2, 245, 245, 245);  // edge
  b.set_colour(3, 20, 20, 20);     // start line
  auto road_at = [](double x, double z) {
    const int i = int(std::floor((x * 1000 + kHalfMm) / kCellMm)), j = int(std::floor((z * 1000 + kHalfMm) / kCellMm));
    return is_road(i, j);
  };
  for (int y = 0; y < b.height; ++y)
    for (int x = 0; x < b.width; ++x) {
      const double wx = -60 + (x + 0.5) * 1.25, wz = 50 - (y + 0.5) * 1.25;
      if (!road_at(wx, wz)) continue;
      bool edge = false;
      for (int d = 0; d < 4; ++d) {
        static const int kDx[4] = {1, -1, 0, 0}, kDz[4] = {0, 0, 1, -1};
        edge = edge || !road_at(wx + kDx[d] * 1.25, wz + kDz[d] * 1.25);
      }
      const bool start = std::abs(wx + 20) < 1.3 && !edge;
      b.at(x, y) = uint8_t(edge ? 2 : start ? ((y & 1) ? 3 : 2) : 1);
    }
  return b;
}

// A round marker of the minimap, 7 pixels across, with a white rim.
Bitmap8 marker(Rgb c) {
  Bitmap8 b(7, 7);
  b.set_colour(1, 255, 255, 255);
  b.set_colour(2, c.r, c.g, c.b);
  for (int y = 0; y < 7; ++y)
    for (int x = 0; x < 7; ++x) {
      const int d2 = (x - 3) * (x - 3) + (y - 3) * (y - 3);
      if (d2 <= 10) b.at(x, y) = d2 <= 4 ? 2 : 1;
    }
  return b;
}

// Frame k of the race control's chequered flag on its pole, waving through four frames.
Bitmap8 flag(int k) {
  Bitmap8 b(44, 34);
  b.set_colour(1, 30, 30, 30);
  b.set_colour(2, 240, 240, 240);
  b.set_colour(3, 120, 120, 128);
  b.fill(2, 1, 3, 33, 3);  // pole
  for (int x = 0; x < 38; ++x) {
    const double wave = 3.0 * std::sin(x / 7.0 - k * kPi / 2) * (x / 38.0);
    for (int y = 0; y < 22; ++y) {
      const int py = int(std::lround(3 + y + wave));
      const bool dark = ((x / 6) + (y / 6)) & 1;
      // Shade the folds: darker where the cloth turns away.
      const double slope = std::cos(x / 7.0 - k * kPi / 2);
      const int shade = dark ? 1 : (slope < -0.4 ? 3 : 2);
      b.set(4 + x, py, shade);
    }
  }
  return b;
}

// A conifer for a flat shape, 64 x 64 on black (black shows nothing: the element refuses the
// automatic translucency).
Bitmap8 conifer() {
  Bitmap8 b(64, 64);
  for (int i = 1; i < 64; ++i) b.set_colour(i, lerp(10, 60, i, 63), lerp(50, 140, i, 63), lerp(20, 50, i, 63));
  for (int i = 0; i < 16; ++i) b.set_colour(64 + i, lerp(60, 110, i, 15), lerp(36, 70, i, 15), lerp(20, 40, i, 15));
  b.fill(29, 52, 34, 63, 70);  // trunk
  for (int tier = 0; tier < 3; ++tier) {
    const int top = 2 + tier * 14, bottom = 28 + tier * 12, half = 12 + tier * 5;
    for (int y = top; y <= bottom; ++y) {
      const int w = (y - top) * half / (bottom - top);
      for (int x = 32 - w; x <= 32 + w; ++x) {
        // Light from the left, a little noise of needles.
        const int light = 63 - (x - (32 - w)) * 40 / (2 * w + 1) - ((x * 7 + y * 3) % 5) * 3;
        b.at(x, y) = uint8_t(std::clamp(light - (y - top) / 2, 8, 63));
      }
    }
  }
  return b;
}

// A round leafy tree for a flat shape, 64 x 64 on black.
Bitmap8 leafy_tree() {
  Bitmap8 b(64, 64);
  for (int i = 1; i < 64; ++i) b.set_colour(i, lerp(20, 120, i, 63), lerp(60, 170, i, 63), lerp(10, 40, i, 63));
  for (int i = 0; i < 16; ++i) b.set_colour(64 + i, lerp(60, 120, i, 15), lerp(40, 80, i, 15), lerp(24, 44, i, 15));
  b.fill(29, 40, 34, 63, 72);
  const double blobs[5][3] = {{32, 24, 17}, {20, 30, 11}, {44, 30, 11}, {26, 14, 10}, {39, 15, 10}};
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x)
      for (const auto& c : blobs) {
        const double dx = x - c[0], dy = y - c[1];
        if (dx * dx + dy * dy > c[2] * c[2]) continue;
        const double l = 0.55 - (dx + dy) / (2.6 * c[2]) + 0.1 * (((x * 13 + y * 7) % 7) / 7.0);
        b.at(x, y) = uint8_t(std::clamp(int(l * 63), 6, 63));
      }
  return b;
}

// The gallery's logo for a flat shape: the word over a glowing ring, 128 x 128 on black.
Bitmap8 logo() {
  Bitmap8 b(128, 128);
  for (int i = 1; i < 128; ++i) b.set_colour(i, lerp(10, 255, i, 127), lerp(30, 220, i, 127), lerp(90, 120, i, 127));
  for (int i = 0; i < 64; ++i) b.set_colour(128 + i, lerp(30, 120, i, 63), lerp(80, 230, i, 63), lerp(160, 255, i, 63));
  for (int y = 0; y < 128; ++y)
    for (int x = 0; x < 128; ++x) {
      const double d = std::hypot(x - 63.5, y - 63.5);
      const double ring = 1.0 - std::min(1.0, std::abs(d - 54) / 7);
      if (ring > 0.05) b.at(x, y) = uint8_t(128 + int(ring * 63));
    }
  const TextCoverage t = render_text(kSansBold, 34, "ZUVEL");
  if (t.ok())
    for (int y = 0; y < t.height; ++y)
      for (int x = 0; x < t.width; ++x) {
        const int px = x + (128 - t.width) / 2, py = y + (128 - t.height) / 2;
        if (px < 0 || py < 0 || px >= 128 || py >= 128 || t.get(x, y) < 30) continue;
        b.at(px, py) = uint8_t(1 + t.get(x, y) * 126 / 255);
      }
  return b;
}

// The dusk sky around the circuit, 512 x 128, the horizon at row 80: a gradient from night
// blue to a warm glow, a low sun, and two ranges of hills, the far one hazier.
std::vector<uint8_t> dusk_sky() {
  constexpr int w = 512, h = 128, horizon = 80;
  std::vector<uint32_t> px(size_t(w) * h);
  auto rgb = [](double r, double g, double b) {
    auto c = [](double v) { return uint32_t(std::clamp(int(std::lround(v)), 0, 255)); };
    return c(r) << 16 | c(g) << 8 | c(b);
  };
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const double u = double(x) / w;
      // Sky: deep blue above, orange glow near the horizon, brighter toward the sun.
      const double t = std::clamp(double(y) / horizon, 0.0, 1.0);
      const double sun_dx = std::min(std::abs(u - 0.3), 1 - std::abs(u - 0.3)) * w, sun_dy = y - (horizon - 10);
      const double glow = std::exp(-(sun_dx * sun_dx) / 9000.0) * t * t;
      double r = 30 + 200 * t * t + 40 * glow, g = 40 + 110 * t * t + 40 * glow, b = 100 + 20 * t - 30 * t * t;
      if (sun_dx * sun_dx + sun_dy * sun_dy < 64) r = 255, g = 230, b = 170;
      // Hills: a far range and a near range, both seamless around the circle.
      const double far = horizon - 10 - 7 * std::sin(2 * kPi * (u * 3 + 0.1)) - 4 * std::sin(2 * kPi * (u * 7 + 0.4));
      const double near = horizon - 3 - 5 * std::sin(2 * kPi * (u * 5 + 0.7)) - 2 * std::sin(2 * kPi * (u * 13));
      if (y > near) r = 36, g = 30, b = 58;
      else if (y > far) r = 0.5 * r + 40, g = 0.5 * g + 30, b = 0.5 * b + 60;
      if (y > horizon + 4) {  // haze below the hills, toward the fog colour of the circuit
        const double k = std::min(1.0, (y - horizon - 4) / 30.0);
        r = r * (1 - k) + 110 * k, g = g * (1 - k) + 90 * k, b = b * (1 - k) + 110 * k;
      }
      px[size_t(y) * w + x] = rgb(r, g, b);
    }
  return project::encode_bmp24(w, h, px.data());
}

}  // namespace

bool write_pictures(const std::filesystem::path& base) {
  const std::filesystem::path sprites = base / "sprites/demo";
  const Rgb white{255, 255, 255}, silver{190, 200, 220}, gold{255, 226, 90}, amber{255, 140, 30};
  const Rgb green{150, 255, 120}, greener{40, 190, 60};
  struct Named {
    const char* file;
    Bitmap8 picture;
  };
  const Named all[] = {
      {"panel_top.pcx", panel(196, 84)},
      {"panel_pos.pcx", panel(152, 48)},
      {"panel_speed.pcx", panel(164, 50)},
      {"panel_map.pcx", panel(108, 92)},
      {"lap.pcx", text_sprite(kSansBold, 20, "LAP", silver, white)},
      {"of_laps.pcx", text_sprite(kSansBold, 20, "/ 3", silver, white)},
      {"time.pcx", text_sprite(kSansBold, 20, "TIME", silver, white)},
      {"pos.pcx", text_sprite(kSansBold, 20, "POS", silver, white)},
      {"of_racers.pcx", text_sprite(kSansBold, 20, "/ 2", silver, white)},
      {"kmh.pcx", text_sprite(kSansBold, 18, "KM/H", silver, white)},
      {"go.pcx", text_sprite(kSansBold, 80, "GO!", green, greener, {10, 30, 10}, 4)},
      {"final_lap.pcx", text_sprite(kSansBold, 54, "FINAL LAP", gold, amber, {40, 16, 0}, 3)},
      {"finish.pcx", text_sprite(kSansBold, 72, "FINISH", gold, amber, {40, 16, 0}, 4)},
      {"first.pcx", text_sprite(kSansBold, 40, "You win!", white, gold, {20, 20, 40}, 3)},
      {"second.pcx", text_sprite(kSansBold, 40, "Second place", white, silver, {20, 20, 40}, 3)},
      {"hint.pcx", text_sprite(kSans, 20, "Enter: the gallery      any other key: the end", white, silver, {10, 10, 20}, 2)},
      {"gallery_hint.pcx", text_sprite(kSans, 20, "The gallery: a visual and a flat shape. Any key ends it.", white, silver, {10, 10, 20}, 2)},
      {"minimap.pcx", minimap()},
      {"dot_red.pcx", marker({230, 30, 30})},
      {"dot_blue.pcx", marker({40, 110, 255})},
  };
  bool ok = true;
  for (const Named& n : all) ok = ok && n.picture.width > 1 && n.picture.write(sprites / n.file);
  // The flag's frames: the sprite file and its numbered frames 002, 003, 004.
  ok = ok && flag(0).write(sprites / "flag.pcx");
  for (int k = 1; k < 4; ++k) {
    char name[16];
    std::snprintf(name, sizeof name, "flag.%03d", k + 1);
    ok = ok && flag(k).write(sprites / name);
  }
  const Bitmap8 digits = digit_strip();
  ok = ok && digits.width > 0 && digits.write(base / "counters/demo/digits.pcx");
  ok = ok && conifer().write(base / "images/demo/conifer.pcx");
  ok = ok && leafy_tree().write(base / "images/demo/tree.pcx");
  ok = ok && logo().write(base / "images/demo/logo.pcx");
  const std::vector<uint8_t> sky = dusk_sky();
  ok = ok && write_file(base / "bckgrnds/demo/dusk.bmp", sky.data(), sky.size());
  return ok;
}

}  // namespace assets::demo
