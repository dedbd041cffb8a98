// The flat views of the run loop (view modes 1 top, 2 back, 3 right): every element that is on,
// as a cross, shapes and visuals also as the outline of their model's faces (scaled, turned and
// placed by the element), drawn on the canvas around the current element at the view zoom.
#pragma once
#include <cstdint>

namespace shell {

// Screen point of a position for a view mode: d = (component - centre) >> 9, times the zoom
// (saturated to 32 bits), >> 14; horizontal added to 320, vertical subtracted from 240.
void flat_view_point(int mode, const int32_t position[3], const int32_t centre[3], int32_t zoom,
                     int& x, int& y);

// Clears the canvas and draws the view of `mode` (1..3).
void draw_flat_view(int mode, int32_t zoom);

}  // namespace shell
