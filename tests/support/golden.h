// Golden pictures shared by the picture tests: a picture is written as PNG into the test's
// scratch folder and compared with a golden PNG in the source tree within one tolerance (at
// most 0.5 % of the pixels with a channel off by more than 12, at most 0.1 % off by more than
// 64). ZUVEL_UPDATE_GOLDEN=1 (re)writes the golden file. The one PNG reader of the tests is here.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/display.h"

namespace test_support {

// Reads an 8-bit RGB (or RGBA, palette) PNG as 3 bytes per pixel. False when it cannot.
bool read_png_rgb(const std::string& path, int& width, int& height, std::vector<uint8_t>& rgb);

// Empty when two RGB pictures of the same size match within the tolerance above, else what
// differs.
std::string picture_difference(const std::vector<uint8_t>& got, const std::vector<uint8_t>& want);

// Writes `s` as NAME.png into the test's scratch folder and compares it with golden_prefix +
// NAME.png (a path below the source tree, e.g. "tests/tools/golden/gui_"). Empty when it
// matches, else what differs.
std::string compare_golden(const std::string& name, const platform::Surface& s,
                           const std::string& golden_prefix);

// A 640 x 480 screenshot an input script wrote (png), compared as compare_golden does.
std::string compare_screenshot(const std::string& png, const std::string& name,
                               const std::string& golden_prefix);

// The earlier forms that named a folder for the written picture: it goes into the scratch
// folder all the same.
inline std::string compare_golden(const std::string& name, const platform::Surface& s,
                                  const std::string& golden_prefix, const std::string&) {
  return compare_golden(name, s, golden_prefix);
}
inline std::string compare_screenshot(const std::string& png, const std::string& name,
                                      const std::string& golden_prefix, const std::string&) {
  return compare_screenshot(png, name, golden_prefix);
}

}  // namespace test_support
