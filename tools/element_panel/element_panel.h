// The element panel (run mode 4): one element of the project in memory at a time, on a form
// read from data/mask.pcx, with the aspect, sound and brain choices, the parameter pages,
// test-play and brain editing. The caller saves the project after it.
#pragma once
#include <string>
#include <vector>

namespace tools {

// One rectangle of the mask: its palette index is its kind.
struct MaskRect {
  int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  int kind = 0;
};
namespace mask {
constexpr int kField = 218;
constexpr int kButton = 32;
constexpr int kValueFrame = 7;   // labelled "Position X" ... "Radius", drawn 4 pixels wider
constexpr int kGroupFrame = 248; // labelled "Name", "Aspect", "Sound", "Brain"
constexpr int kWidth = 640, kHeight = 480;
}  // namespace mask

// The rectangles of an 8-bit 640 x 480 mask in scan order (rows from the top, each row from
// the left), of every kind.
std::vector<MaskRect> scan_mask(const unsigned char* pixels);

// What the panel needs from the shell: test-playing the project and saying how it ended.
struct PanelServices {
  void (*test_play)() = nullptr;
};

// Runs the panel on the current element until Escape, the close box or the end of input.
void run_element_panel(const PanelServices& services);

}  // namespace tools
