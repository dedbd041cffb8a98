// The flat views of the run loop (view modes 1 top, 2 back, 3 right): every element that is on,
// as a cross or as the outline of its model's faces, drawn on the canvas around the current
// element at the view zoom.
#pragma once
#include <cstdint>

namespace shell {

// Screen point of a position for a view mode: d = (component - centre) >> 9, times the zoom
// (saturated to 32 bits), >> 14; horizontal added to 320, vertical subtracted from 240.
void flat_view_point(int mode, const int32_t position[3], const int32_t centre[3], int32_t zoom,
                     int& x, int& y);

// Model outlines: the scene bridge calls edge(a, b, ctx) for every face edge of element i's
// current model, in world position units (placed and turned by the element).
using EdgeSink = void (*)(const int32_t a[3], const int32_t b[3], void* ctx);
using ModelEdges = void (*)(int element, EdgeSink edge, void* ctx);
void set_model_edges(ModelEdges fn);

// Clears the canvas and draws the view of `mode` (1..3).
void draw_flat_view(int mode, int32_t zoom);

}  // namespace shell
