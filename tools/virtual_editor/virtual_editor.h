// Run mode 3: the virtual editor. The project is loaded as in play (first frames only, no
// start-value spreads); the user places, turns and scales the elements in the 3D view and in
// the top, back and right flat views, and places sprites; on leaving the element states go
// back into the element lines, which the dispatcher saves.
#pragma once
#include <cstdint>
#include <string>

namespace tools::vedit {

// The state words the editor writes back, by the unit of their fields.
enum class Quantity { position, rotation, velocity, spin, count, scale };

// A state word as the text of its element-line field: position >> 9, rotation * 1000 / 512,
// velocity * 1000 / 17067, spin * 10000 / 1024 (64-bit products, truncated) and scale as
// thousandths; counts, and every value of a SPRITE or COUNTER (`plain`), as plain integers.
std::string value_text(Quantity q, int32_t word, bool plain);

// The speed of a velocity: the integer square root of the sum of (v >> 10)^2, shifted back by
// 10 and converted like a velocity.
std::string speed_text(int32_t vx, int32_t vy, int32_t vz, bool plain);

// Status texts (character 248 is the degree sign).
std::string position_rotation_text(int element);
std::string velocity_text(int element);
std::string scale_text(int element);
// "Position: x,y,z, scale: sx,sy": the status line of a flat shape, scaled in x and y only.
std::string position_scale_text(int element);

// Writes element i's state back into its line, each field only when its word differs from
// what the field's text converts to (so an untouched element keeps its text).
void write_back(int element);

// The element whose sprite has a pixel under (x, y): tested from the last element to the
// first, within its clip rectangle (clipped) or the whole screen; -1 for none.
int sprite_under_pointer(int x, int y, bool clipped);

// The job of run mode 3; `flat_view` clears the canvas and draws view mode 1, 2 or 3 at a zoom
// (the run loop's flat views).
using FlatView = void (*)(int mode, int32_t zoom);
void run_virtual_editor(FlatView flat_view);

}  // namespace tools::vedit
