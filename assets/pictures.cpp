// The system pictures and default 2D resources: "data/error.pcx", the defaults of sprites,
// counters (a strip of 13 glyphs), frames, images, ground maps and backgrounds, and the
// full-screen pictures shown while loading, before starting and at the end.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "assets/bitmap8.h"
#include "assets/generators.h"
#include "formats/palette.h"

namespace assets {
namespace {

int lerp(int a, int b, int t, int n) { return a + (b - a) * t / n; }

// 64 x 64 magenta and black checks: what a missing or unusable flat-shape image shows.
Bitmap8 error_image() {
  Bitmap8 b(64, 64);
  b.set_colour(1, 255, 0, 255);
  b.set_colour(2, 255, 255, 255);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) b.at(x, y) = ((x / 8 + y / 8) & 1) ? 1 : 0;
  for (int i = 4; i < 60; ++i) {  // a white cross over the checks
    b.fill(i - 1, i - 1, i + 1, i + 1, 2);
    b.fill(63 - i - 1, i - 1, 63 - i + 1, i + 1, 2);
  }
  return b;
}

// 32 x 32 shaded ball on a transparent ground.
Bitmap8 default_sprite() {
  Bitmap8 b(32, 32);
  for (int i = 1; i < 256; ++i) {
    const int t = i - 1;  // 0 dark .. 254 bright
    b.set_colour(i, std::min(255, 60 + t * 3 / 4 + t * t / 1000), std::min(255, 20 + t / 2 + t * t / 600),
                 std::min(255, 10 + t * t / 400));
  }
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) {
      const double dx = x - 15.5, dy = y - 15.5;
      if (dx * dx + dy * dy > 15.5 * 15.5) continue;
      // Lambert light from the upper left with a highlight.
      const double nz = std::sqrt(std::max(0.0, 1 - (dx * dx + dy * dy) / (15.5 * 15.5)));
      const double l = std::max(0.0, (-dx * 0.5 - dy * 0.6) / 15.5 + nz * 0.62);
      const double shine = std::pow(std::max(0.0, l), 12);
      b.at(x, y) = uint8_t(1 + std::min(253.0, 40 + 170 * l + 60 * shine));
    }
  return b;
}

// The strip of 13 counter glyphs: 0-9, "+", "-", "."; each glyph is followed by one separator
// column whose first row holds 255.
Bitmap8 default_counter() {
  const char* kGlyphs = "0123456789+-.";
  TextCoverage text[13];
  int cell = 0, height = 0;
  for (int g = 0; g < 13; ++g) {
    text[g] = render_text(kMonoBold, 20, std::string(1, kGlyphs[g]));
    if (!text[g].ok()) return Bitmap8(0, 0);
    cell = std::max(cell, text[g].width);
    height = std::max(height, text[g].height);
  }
  const int point_width = cell / 2 + 1;
  int width = 0;
  for (int g = 0; g < 13; ++g) width += (g == 12 ? point_width : cell) + 1;
  Bitmap8 b(width, height);
  // 1..254: glow colours from dark amber to bright yellow; 255 marks the separators.
  for (int i = 1; i < 255; ++i)
    b.set_colour(i, lerp(64, 255, i, 254), lerp(24, 236, i, 254), lerp(0, 120, i, 254));
  b.set_colour(255, 255, 0, 255);
  int x0 = 0;
  for (int g = 0; g < 13; ++g) {
    const int w = g == 12 ? point_width : cell;
    const TextCoverage& t = text[g];
    const int shift = g == 12 ? (t.width - w) / 2 + 1 : (cell - t.width) / 2;
    for (int y = 1; y < height && y < t.height; ++y)  // row 0 stays free for the separators
      for (int x = 0; x < w; ++x) {
        const int sx = x + shift;
        if (sx < 0 || sx >= t.width) continue;
        const int a = t.get(sx, y);
        if (a > 40) b.at(x0 + x, y) = uint8_t(1 + (a - 40) * 253 / 215);
      }
    x0 += w;
    b.at(x0, 0) = 255;
    ++x0;
  }
  return b;
}

// A 640 x 480 frame: a bevelled steel border around an open (black) middle.
Bitmap8 default_frame() {
  Bitmap8 b(640, 480);
  for (int i = 1; i < 256; ++i) b.set_colour(i, 40 + i * 3 / 4, 44 + i * 3 / 4, 52 + i * 3 / 4);
  constexpr int kBorder = 20;
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x) {
      const int d = std::min({x, y, 639 - x, 479 - y});
      if (d >= kBorder) continue;
      const bool lit = (x < 640 - y * 4 / 3) == (d < kBorder / 2);  // upper-left faces lit
      int v = 120 + ((x * 7 + y * 13) % 9) * 3;                    // brushed grain
      if (d < 2 || d >= kBorder - 2) v = lit ? 220 : 50;
      else if (d < kBorder / 2) v += lit ? 40 : -40;
      b.at(x, y) = uint8_t(std::clamp(v, 1, 255));
    }
  return b;
}

// 128 x 128 placeholder picture: sky, hills and a sun.
Bitmap8 default_image() {
  Bitmap8 b(128, 128);
  for (int i = 0; i < 64; ++i) b.set_colour(i, lerp(40, 170, i, 63), lerp(90, 210, i, 63), lerp(170, 250, i, 63));
  for (int i = 0; i < 64; ++i) b.set_colour(64 + i, lerp(20, 110, i, 63), lerp(80, 180, i, 63), lerp(20, 60, i, 63));
  for (int i = 0; i < 32; ++i) b.set_colour(128 + i, 255, lerp(200, 250, i, 31), lerp(60, 190, i, 31));
  for (int y = 0; y < 128; ++y)
    for (int x = 0; x < 128; ++x) {
      const double hill = 84 + 10 * std::sin(x / 14.0) + 6 * std::sin(x / 5.0 + 1);
      const double sx = x - 92, sy = y - 34;
      if (y > hill)
        b.at(x, y) = uint8_t(64 + std::clamp(int(63 - (y - hill) * 1.4), 0, 63));
      else if (sx * sx + sy * sy < 14 * 14)
        b.at(x, y) = uint8_t(128 + std::clamp(int(31 - std::sqrt(sx * sx + sy * sy) * 2), 0, 31));
      else
        b.at(x, y) = uint8_t(std::clamp(y * 63 / 90, 0, 63));
    }
  return b;
}

// A full-screen picture: a dark blue gradient with a title and a line below it. Its palette is
// 16 background shades x 16 text coverages.
Bitmap8 screen_picture(const std::string& title, const std::string& line) {
  Bitmap8 b(640, 480);
  static const int kBayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
  auto bg = [](int level, int ch) {
    static const int top[3] = {8, 14, 40}, bottom[3] = {30, 60, 120};
    return lerp(top[ch], bottom[ch], level, 15);
  };
  static const int ink[3] = {240, 232, 200};
  for (int level = 0; level < 16; ++level)
    for (int a = 0; a < 16; ++a)
      b.set_colour(level * 16 + a, lerp(bg(level, 0), ink[0], a, 15), lerp(bg(level, 1), ink[1], a, 15),
                   lerp(bg(level, 2), ink[2], a, 15));
  const TextCoverage big = render_text(kSansBold, 40, title);
  const TextCoverage small = render_text(kSans, 18, line);
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x) {
      // Bright in the middle rows, darker to the top and bottom, dithered to 16 levels.
      const int shade = 240 - std::abs(y - 240) * 240 / 240;
      const int level = std::min(15, (shade + kBayer[y & 3][x & 3]) / 16);
      int a = 0;
      const int bx = x - (640 - big.width) / 2, by = y - 190;
      if (big.ok() && bx >= 0 && by >= 0 && bx < big.width && by < big.height)
        a = std::max(a, int(big.get(bx, by)));
      const int sx = x - (640 - small.width) / 2, sy = y - 262;
      if (small.ok() && sx >= 0 && sy >= 0 && sx < small.width && sy < small.height)
        a = std::max(a, int(small.get(sx, sy)) * 3 / 4);
      b.at(x, y) = uint8_t(level * 16 + (a * 15 + 127) / 255);
    }
  return b;
}

// 256 x 256 ground map in the built-in palette: grass with a paler grid every 32 pixels.
Bitmap8 default_ground_map() {
  Bitmap8 b(256, 256);
  std::memcpy(b.palette, formats::builtin_palette(), 768);
  const int grass = formats::nearest_entry(48, 144, 16), grass2 = formats::nearest_entry(80, 144, 16);
  const int grid = formats::nearest_entry(144, 208, 80);
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 256; ++x)
      b.at(x, y) = uint8_t(x % 32 == 0 || y % 32 == 0 ? grid : ((x / 4 + y / 4) & 1) ? grass : grass2);
  return b;
}

// 64 x 64 sky colour: a background element fills its rectangle with the first pixel's colour.
Bitmap8 default_background() {
  Bitmap8 b(64, 64, 1);
  b.set_colour(1, 80, 144, 208);
  return b;
}

}  // namespace

bool generate_pictures(const std::filesystem::path& base) {
  const Bitmap8 counter = default_counter();
  const Bitmap8 wait = screen_picture("Loading", "Please wait...");
  const Bitmap8 anykey = screen_picture("Ready", "Press any key to start");
  const Bitmap8 end = screen_picture("The End", "Thanks for playing");
  return counter.width > 0 && error_image().write(base / "data/error.pcx") &&
         default_sprite().write(base / "sprites/default_.pcx") &&
         counter.write(base / "counters/default_.pcx") &&
         default_frame().write(base / "frames/default_.pcx") &&
         default_image().write(base / "images/default_.pcx") &&
         wait.write(base / "images/wait_.pcx") && anykey.write(base / "images/anykey_.pcx") &&
         end.write(base / "images/end_.pcx") && wait.write(base / "data/wait_.pcx") &&
         end.write(base / "data/end_.pcx") &&
         default_ground_map().write(base / "grndmaps/default_.pcx") &&
         default_background().write(base / "bckgrnds/default_.pcx");
}

}  // namespace assets
