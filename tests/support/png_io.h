// PNG writing of RGB565 surfaces for the renderer's golden-picture tests; reading goes through
// the one reader of tests/support/golden.h.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace scene_test {

struct Picture {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;  // 3 bytes per pixel
};

bool write_png_rgb565(const std::string& path, const uint16_t* pixels, int width, int height, int pitch);
bool read_png(const std::string& path, Picture& out);
Picture from_rgb565(const uint16_t* pixels, int width, int height, int pitch);

}  // namespace scene_test
