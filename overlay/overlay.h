// The per-tick 2D overlay of a running project: frames before the 3D picture, counters and
// sprites after it (each on and shown, in element order, blended 50 % when translucent), the
// picking of sprites and counters, and the projection behind sprite_3d_pos.
#pragma once
#include <cstdint>

#include "platform/display.h"

namespace overlay {

// Sprite clipping: during play each sprite is cut at its element's clip rectangle (state words
// 15-18, inclusive); the virtual editor may draw them against the whole screen instead and
// outline each clip rectangle on the canvas in colour 255.
struct SpriteClipping {
  bool to_element = true;
  bool outline_on_canvas = false;
};
void set_sprite_clipping(const SpriteClipping& c);
const SpriteClipping& sprite_clipping();

// Step 1 of the tick: every frame element 0..last whose redraw counter is positive is decoded
// whole into the surface through its screen table, and its counter drops by 1.
void draw_frames(platform::Surface& s, int last_element);
// Redraw counter of one frame element (when it is shown) or of all shown frame elements set to
// 4. Non-elements and other kinds are left alone.
void frame_refresh(uint32_t element);
void frame_refresh_all(int last_element);

// Step 3: counters and sprites of elements 0..last that are on and shown.
void draw_sprites_and_counters(platform::Surface& s, int last_element);
// Single elements, for the editors (state pointers must be element states).
void draw_sprite(platform::Surface& s, const uint32_t* state);
void draw_counter(platform::Surface& s, const uint32_t* state);

// Element index of the topmost sprite (or counter) that is on and shown with a non-zero pixel
// under the point, or -1.
int sprite_under(int x, int y, int last_element);
int counter_under(int x, int y, int last_element);

// The scene bridge projects a world point (metres) through a camera element's viewport and
// returns the homogeneous screen position (x, y, z, w); false when camera is not a camera.
using CameraProjector = bool (*)(uint32_t camera, const double world[3], double out[4]);
void set_camera_projector(CameraProjector projector);
CameraProjector camera_projector();

// The overlay's state back to the start (the canvas, the font and pen, the sprite clipping,
// the presentation); the fonts and panels loaded and the camera projector stay.
void reset();

}  // namespace overlay
