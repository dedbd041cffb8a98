// Brain built-in functions of the scene: lights, colours, fog, the 3D background colour,
// animation frames, scales, picking, translucency and frame refresh (the debug value is the
// run-control family's; the render tick draws its bar). Arguments
// and results are the brain's signed 32-bit values; element arguments are element values.
// Setters given a non-element or an element of the wrong kind do nothing, getters return 0.
// The brain table's handlers (brain::fn_<name>) call these.
#pragma once
#include <cstdint>

namespace scene::fn {

void light_color_set(int32_t elem, int32_t r, int32_t g, int32_t b);
int32_t light_color_red(int32_t elem);
int32_t light_color_green(int32_t elem);
int32_t light_color_blue(int32_t elem);
void light_intensity_set(int32_t elem, int32_t i);
int32_t light_intensity(int32_t elem);
void visual_color_set(int32_t elem, int32_t r, int32_t g, int32_t b);
void visual_rgba_set(int32_t elem, int32_t r, int32_t g, int32_t b, int32_t a);
void hood_color_set(int32_t r, int32_t g, int32_t b);  // 3dbg_color_set
void fog_set(int32_t start, int32_t end);
int32_t fog_start();
int32_t fog_end();
void fog_color_set(int32_t r, int32_t g, int32_t b);
int32_t clip_distance();
int32_t camera_fov(int32_t elem);
int32_t background_color(int32_t elem);
void translucent(int32_t elem, int32_t f);
int32_t animate(int32_t elem, int32_t first, int32_t last, int32_t speed);
int32_t animation_frame(int32_t elem);
void animation_frame_set(int32_t elem, int32_t n);
int32_t last_animation_frame(int32_t elem);
void scale_set(int32_t elem, int32_t x, int32_t y, int32_t z);
void flat_scale_set(int32_t elem, int32_t w, int32_t h);
int32_t scale_x(int32_t elem);  // also flat_scale_x
int32_t scale_y(int32_t elem);  // also flat_scale_y
int32_t scale_z(int32_t elem);
int32_t visual_picked(int32_t elem);
int32_t visual_picked_get();
int32_t visual_ray(int32_t elem, int32_t target);
void frame_refresh(int32_t elem);
void frame_refresh_all();

}  // namespace scene::fn
