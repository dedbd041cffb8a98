// Brain built-in functions of the sprites and counters family. Arguments and results are the
// brain's signed 32-bit values; element arguments are element values. Setters given a
// non-element do nothing, getters return 0.
#pragma once
#include <cstdint>

namespace overlay {

int32_t fn_sprite_clip_set(int32_t elem, int32_t x1, int32_t x2, int32_t y1, int32_t y2);
int32_t fn_sprite_clip_x1(int32_t elem);
int32_t fn_sprite_clip_x2(int32_t elem);
int32_t fn_sprite_clip_y1(int32_t elem);
int32_t fn_sprite_clip_y2(int32_t elem);
// Width / height of a sprite's current image; 0 for other elements.
int32_t fn_sprite_dim_x(int32_t elem);
int32_t fn_sprite_dim_y(int32_t elem);
// -1 when the pointer is on a pixel of elem, the topmost sprite (counter) there; else 0.
int32_t fn_sprite_picked(int32_t elem);
int32_t fn_counter_picked(int32_t elem);
// Projects elem3d's position through camera's viewport: target's screen position becomes
// (x / w + dx, y / w + dy); returns w clamped to -3906..3906 metres, times 512000.
int32_t fn_sprite_3d_pos(int32_t elem3d, int32_t target, int32_t dx, int32_t dy, int32_t camera);

}  // namespace overlay
