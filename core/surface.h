// Pictures in memory: the 640 x 480 RGB565 back and front buffers of the display and every
// off-screen target the renderer and the overlay draw into (16 bits), and the large picture
// of the render scale (32 bits).
#pragma once
#include <cstdint>

namespace core {

constexpr int kScreenWidth = 640;
constexpr int kScreenHeight = 480;

struct Surface {
  uint16_t* pixels = nullptr;  // RGB565, row after row
  int width = kScreenWidth;
  int height = kScreenHeight;
  int pitch = kScreenWidth;  // in pixels
  uint16_t* row(int y) const { return pixels + y * pitch; }
};

// 0x00RRGGBB pixels (the top byte unused and written 0), row after row.
struct Surface32 {
  uint32_t* pixels = nullptr;
  int width = 0;
  int height = 0;
  int pitch = 0;  // in pixels
  uint32_t* row(int y) const { return pixels + static_cast<long>(y) * pitch; }
};

// A 5-6-5 pixel widened to 8 bits per channel (the top bits repeated below).
inline uint32_t rgb_of_565(uint16_t p) {
  const uint32_t r = p >> 11 & 31, g = p >> 5 & 63, b = p & 31;
  return (r << 3 | r >> 2) << 16 | (g << 2 | g >> 4) << 8 | (b << 3 | b >> 2);
}

// 8-bit channels rounded to 5-6-5, 255 meeting 31 (63) exactly: the rasterizer's rule
// without dithering.
inline uint16_t rgb565_of(uint32_t rgb) {
  const int r = rgb >> 16 & 255, g = rgb >> 8 & 255, b = rgb & 255;
  return static_cast<uint16_t>((((r * 249) >> 8) + 4) >> 3 << 11 | (((g * 253) >> 8) + 2) >> 2 << 5 |
                               (((b * 249) >> 8) + 4) >> 3);
}

}  // namespace core
