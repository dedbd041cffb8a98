// Splines: fifty key-framed paths (0..49) on the scene's spline animations, each bound to its
// own frame. Keys are (time, x, y, z) as floats taken from the brain's integers; sampling reads
// the frame's position, closed over the key range, linear for mode 1 and smooth otherwise.
// A spline number outside 0..49, or a run without a scene, makes every call do nothing (the
// sampling functions then return their first argument).
#pragma once
#include <cstdint>

namespace scene {

constexpr int kSplines = 50;

void spline_key_add(int32_t s, int32_t time, uint32_t e);
void spline_key_set(int32_t s, int32_t time, int32_t x, int32_t y, int32_t z);
void spline_key_remove(int32_t s, int32_t time);
void spline(int32_t s, int32_t time, uint32_t e, int32_t mode);
int32_t spline_pos_x(int32_t s, int32_t time, int32_t mode);
int32_t spline_pos_y(int32_t s, int32_t time, int32_t mode);
int32_t spline_pos_z(int32_t s, int32_t time, int32_t mode);

}  // namespace scene
