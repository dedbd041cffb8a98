// Pieces shared by the toolkit's files: the tile grid of a frame, border drawing, presenting
// and reading one pass of a modal loop.
#pragma once
#include <cstdint>
#include <vector>

#include "tools/gui.h"

namespace tools {

// What one screen of the toolkit leaves for the next: the button table, the title bar, the
// buttons of the previous pass, the notice that hides the pointer, the field being edited and
// the last picture present_picture showed (without the pointer).
struct GuiState {
  ButtonSlot buttons[kButtonSlots];
  TitleBar title;
  uint32_t last_buttons = 0;  // mouse buttons of the previous pass, for presses
  bool pointer_hidden = false;
  int field_slot = -1, field_cursor = 0;
  std::vector<uint16_t> picture;  // screen-sized once a picture was presented
};
GuiState& gui_state();

// Border tiles start at x1 + 4 i for i = 0..nx and y1 + 4 j for j = 0..ny (at least one step
// each way), so the last tiles may reach up to 3 pixels beyond x2 and y2.
struct Grid {
  int x1 = 0, y1 = 0, nx = 1, ny = 1;
  int last_x() const { return x1 + 4 * nx; }
  int last_y() const { return y1 + 4 * ny; }
};
Grid tile_grid(int x1, int y1, int x2, int y2);
// The eight border tiles of a style around the grid (the inside is left as it is).
void draw_border(int x1, int y1, int x2, int y2, int style);

// Presents the canvas, with or without the pointer, without pumping.
void present_canvas_now(bool pointer);
// Presents, then pumps.
void present_and_pump(bool pointer);

// Modal loops show the pointer even while a notice hides it, and leave the title-bar state of
// the screen below as it was.
class ModalScope {
 public:
  ModalScope();
  ~ModalScope();
  ModalScope(const ModalScope&) = delete;
  ModalScope& operator=(const ModalScope&) = delete;
  // Presents with the pointer shown, then pumps.
  static void present();

 private:
  TitleBar saved_;
};

}  // namespace tools
