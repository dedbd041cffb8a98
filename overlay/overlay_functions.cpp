// The sprite and counter built-in functions: clip rectangles, sizes, picking and the placing
// of a sprite at an element's projected 3D position.
#include "overlay/overlay_functions.h"

#include <algorithm>
#include <cmath>

#include "core/arena.h"
#include "overlay/image.h"
#include "overlay/overlay.h"
#include "overlay/overlay_env.h"
#include "project/element.h"

namespace overlay {
namespace {

namespace word = project::word;

uint32_t* state_of(int32_t elem) { return arena::element_state(uint32_t(elem)); }

// A negative value survives the round trip through the unsigned state word, and a non-element
// reads as 0, so callers cannot tell it from a stored 0.
int32_t word_of(int32_t elem, int w) {
  const uint32_t* s = state_of(elem);
  return s ? int32_t(s[w]) : 0;
}

// The word is read from the element's current aspect, not from its state, so it follows the image
// now in use. Without a sprite aspect the result is 0.
int32_t sprite_word_of(int32_t elem, int w) {
  const uint32_t* o = current_aspect(state_of(elem), project::kTagSprite);
  return o ? int32_t(o[w]) : 0;
}

// A screen coordinate from a projected value, kept inside the 32-bit range.
int32_t to_coordinate(double v) {
  // Converting an out-of-range double to an integer is undefined, so infinities and NaN are
  // handled before the cast. NaN fails the comparison and gives INT32_MAX.
  if (!std::isfinite(v)) return v < 0 ? INT32_MIN : INT32_MAX;
  // The cast drops the fraction towards zero: 320.7 becomes 320 and -3.9 becomes -3.
  return int32_t(std::clamp(v, double(INT32_MIN), double(INT32_MAX)));
}

}  // namespace

int32_t fn_sprite_clip_set(int32_t elem, int32_t x1, int32_t x2, int32_t y1, int32_t y2) {
  uint32_t* s = state_of(elem);
  if (!s) return 0;
  s[word::clip_x1] = uint32_t(x1);
  s[word::clip_x2] = uint32_t(x2);
  s[word::clip_y1] = uint32_t(y1);
  s[word::clip_y2] = uint32_t(y2);
  return 0;
}

int32_t fn_sprite_clip_x1(int32_t elem) { return word_of(elem, word::clip_x1); }
int32_t fn_sprite_clip_x2(int32_t elem) { return word_of(elem, word::clip_x2); }
int32_t fn_sprite_clip_y1(int32_t elem) { return word_of(elem, word::clip_y1); }
int32_t fn_sprite_clip_y2(int32_t elem) { return word_of(elem, word::clip_y2); }

int32_t fn_sprite_dim_x(int32_t elem) { return sprite_word_of(elem, sprite_word::width); }
int32_t fn_sprite_dim_y(int32_t elem) { return sprite_word_of(elem, sprite_word::height); }

int32_t fn_sprite_picked(int32_t elem) {
  const int index = arena::element_index(uint32_t(elem));
  // This test must come first: sprite_under returns -1 when nothing is hit, which would otherwise
  // equal the index of a non-element and count as picked.
  if (index < 0) return 0;
  int x, y;
  pointer_position(x, y);
  return sprite_under(x, y, last_element_index()) == index ? -1 : 0;
}

int32_t fn_counter_picked(int32_t elem) {
  const int index = arena::element_index(uint32_t(elem));
  if (index < 0) return 0;
  int x, y;
  pointer_position(x, y);
  return counter_under(x, y, last_element_index()) == index ? -1 : 0;
}

int32_t fn_sprite_3d_pos(int32_t elem3d, int32_t target, int32_t dx, int32_t dy, int32_t camera) {
  const uint32_t* source = state_of(elem3d);
  CameraProjector project = camera_projector();
  if (!source || !state_of(camera) || !project) return 0;
  // Positions are fixed-point integers: a stored 1024000 is 2.0 metres for the projector.
  constexpr double kUnitsPerMetre = 512000.0;
  const double world[3] = {int32_t(source[word::position_x]) / kUnitsPerMetre,
                           int32_t(source[word::position_y]) / kUnitsPerMetre,
                           int32_t(source[word::position_z]) / kUnitsPerMetre};
  double h[4] = {};
  if (!project(uint32_t(camera), world, h)) return 0;
  const double w = h[3];
  // A missing target or a zero w only skips the move; the function still returns w. The division
  // turns the homogeneous position into screen pixels.
  if (uint32_t* t = state_of(target); t && w != 0) {
    // The sum is made in 64 bits so that adding dx to a coordinate at the range limit cannot
    // overflow a signed 32-bit value; the cast then keeps the low 32 bits.
    t[word::position_x] = uint32_t(int64_t(to_coordinate(h[0] / w)) + dx);
    t[word::position_y] = uint32_t(int64_t(to_coordinate(h[1] / w)) + dy);
  }
  constexpr double kLimit = 3906;
  // The limit keeps the scaled result in range: 3906 * 512000 is 1999872000, below INT32_MAX. NaN
  // is replaced first because clamp would pass it through to the cast.
  const double clamped = std::isnan(w) ? 0 : std::clamp(w, -kLimit, kLimit);
  return int32_t(clamped * kUnitsPerMetre);
}

}  // namespace overlay

// ---- Rows of the brain's function table ---------------------------------------------------------

#include "brain/functions.h"

namespace brain {

int32_t fn_sprite_3d_pos(const CallRegs& r) {
  return overlay::fn_sprite_3d_pos(r.eax, r.ebx, r.ecx, r.edx, r.esi);
}
// The registers follow the parameter order: both x limits come before both y limits.
int32_t fn_sprite_clip_set(const CallRegs& r) {
  return overlay::fn_sprite_clip_set(r.eax, r.ebx, r.ecx, r.edx, r.esi);
}
int32_t fn_sprite_clip_x1(const CallRegs& r) { return overlay::fn_sprite_clip_x1(r.eax); }
int32_t fn_sprite_clip_x2(const CallRegs& r) { return overlay::fn_sprite_clip_x2(r.eax); }
int32_t fn_sprite_clip_y1(const CallRegs& r) { return overlay::fn_sprite_clip_y1(r.eax); }
int32_t fn_sprite_clip_y2(const CallRegs& r) { return overlay::fn_sprite_clip_y2(r.eax); }
int32_t fn_sprite_picked(const CallRegs& r) { return overlay::fn_sprite_picked(r.eax); }
int32_t fn_sprite_dim_x(const CallRegs& r) { return overlay::fn_sprite_dim_x(r.eax); }
int32_t fn_sprite_dim_y(const CallRegs& r) { return overlay::fn_sprite_dim_y(r.eax); }
int32_t fn_counter_picked(const CallRegs& r) { return overlay::fn_counter_picked(r.eax); }

}  // namespace brain
