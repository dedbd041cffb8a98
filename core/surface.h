// A 16-bit picture in memory: the 640 x 480 RGB565 back and front buffers of the display and
// every off-screen target the renderer and the overlay draw into.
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

}  // namespace core
