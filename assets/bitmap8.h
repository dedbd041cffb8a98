// A small 8-bit drawing surface for the picture generators, and anti-aliased text through
// FreeType for the pictures that carry words.
#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace assets {

struct Bitmap8 {
  int width = 0, height = 0;
  std::vector<uint8_t> pixels;
  uint8_t palette[768] = {};

  Bitmap8(int w, int h, uint8_t fill = 0) : width(w), height(h), pixels(size_t(w) * h, fill) {}
  uint8_t& at(int x, int y) { return pixels[size_t(y) * width + x]; }
  uint8_t get(int x, int y) const { return pixels[size_t(y) * width + x]; }
  void set(int x, int y, int v) {
    if (x >= 0 && y >= 0 && x < width && y < height) at(x, y) = uint8_t(v);
  }
  void fill(int x1, int y1, int x2, int y2, int v) {
    for (int y = y1; y <= y2; ++y)
      for (int x = x1; x <= x2; ++x) set(x, y, v);
  }
  void line(int x1, int y1, int x2, int y2, int v);
  void set_colour(int i, int r, int g, int b) {
    palette[3 * i] = uint8_t(r);
    palette[3 * i + 1] = uint8_t(g);
    palette[3 * i + 2] = uint8_t(b);
  }
  bool write(const std::filesystem::path& path) const;
};

// Coverage (0-255) of a text line rendered by FreeType; the line's box is width x height with
// the baseline at row `ascent`. Empty when the font cannot be opened.
struct TextCoverage {
  int width = 0, height = 0, ascent = 0;
  std::vector<uint8_t> alpha;
  bool ok() const { return !alpha.empty(); }
  uint8_t get(int x, int y) const { return alpha[size_t(y) * width + x]; }
};
TextCoverage render_text(const char* font_file, int pixel_size, const std::string& text);

inline constexpr const char* kSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
inline constexpr const char* kSansBold = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
inline constexpr const char* kMonoBold =
    "/usr/share/fonts/truetype/dejavu/DejaVuSansMono-Bold.ttf";

}  // namespace assets
