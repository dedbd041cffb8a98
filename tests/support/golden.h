// Golden pictures shared by the picture tests: a surface is written as PNG beside the test run
// and compared with a golden PNG in the source tree within a small tolerance (channels within
// 24, at most 0.2 % of the pixels beyond that). ZUVEL_UPDATE_GOLDEN=1 (re)writes the golden file.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/display.h"

namespace test_support {

// Reads an 8-bit RGB (or RGBA, palette) PNG as 3 bytes per pixel. False when it cannot.
bool read_png_rgb(const std::string& path, int& width, int& height, std::vector<uint8_t>& rgb);

// Writes `s` to actual_dir/NAME.png and compares it with golden_prefix + NAME.png (a path
// below the source tree, e.g. "tests/tools/golden/gui_"). Empty when it matches, else what
// differs.
std::string compare_golden(const std::string& name, const platform::Surface& s,
                           const std::string& golden_prefix, const std::string& actual_dir);

}  // namespace test_support
