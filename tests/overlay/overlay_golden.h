// Golden pictures of the overlay tests: a rendered surface is written as PNG into the test's
// scratch folder (NAME.png) and compared with tests/overlay/golden/overlay_NAME.png
// within a small tolerance. With ZUVEL_UPDATE_GOLDEN=1 the golden file is (re)written instead.
#pragma once
#include <string>

#include "platform/display.h"

namespace overlay_test {

// Empty string when the picture matches; otherwise what differs.
std::string compare_golden(const std::string& name, const platform::Surface& s);

// A surface of its own (not the display's back buffer) for drawing tests.
struct OwnSurface {
  uint16_t pixels[platform::kScreenWidth * platform::kScreenHeight] = {};
  platform::Surface surface{pixels};
  OwnSurface() = default;
  OwnSurface(const OwnSurface&) = delete;  // the surface points into this object
  OwnSurface& operator=(const OwnSurface&) = delete;
  void clear() {
    for (uint16_t& p : pixels) p = 0;
  }
};

}  // namespace overlay_test

namespace overlay_test {
// Arena ready, base and data folder set to the generated test base, 5-6-5 screen format.
void use_test_base();
}  // namespace overlay_test
