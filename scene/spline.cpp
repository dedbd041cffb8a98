// Spline keys and sampling on the scene's key-frame animations.
#include "scene/spline.h"

#include <climits>

#include "core/arena.h"
#include "scene/bridge.h"
#include "project/element.h"
#include "core/geometry.h"
#include "simulation/ground_state.h"

namespace scene {

namespace w = project::word;

namespace {

// The range test comes first because the number is a raw brain value. A null here makes the key
// functions do nothing.
renderer::Animation* animation(int32_t s) { return s >= 0 && s < kSplines ? spline_animation(s) : nullptr; }

void put_key(renderer::Animation* a, int32_t time, int32_t x, int32_t y, int32_t z) {
  // Removing a key at this time first makes the call a replacement, so one time does not collect
  // several keys. Times become floats, so above 16777216 neighbouring integers can fall on the
  // same key.
  a->delete_key(float(time));
  a->add_position_key(float(time), core::Vec3(float(x), float(y), float(z)));
}

// Truncation toward zero as the processor does it (out of range: 0x80000000).
int32_t truncate32(float v) {
  // The negated test also catches NaN, for which both comparisons are false. The lower bound
  // rounds to -2147483648 as a float; that exact value is sent to INT32_MIN, which is its correct
  // result anyway.
  if (!(v > -2147483649.0f && v < 2147483648.0f)) return INT32_MIN;
  return int32_t(v);
}

bool sample(int32_t s, int32_t time, int32_t mode, int32_t out[3]) {
  renderer::Animation* a = animation(s);
  renderer::Frame* f = s >= 0 && s < kSplines ? spline_frame(s) : nullptr;
  if (!a || !f) return false;
  // The options are set on each call because the mode belongs to the call, not to the spline:
  // sampling once in linear mode does not affect the next query.
  a->set_options(renderer::Animation::kPosition | renderer::Animation::kClosed |
                 (mode == 1 ? renderer::Animation::kLinearPosition : renderer::Animation::kSplinePosition));
  // Setting the time moves the bound frame, so the position must be read afterwards. It is taken
  // relative to the main scene.
  a->set_time(float(time));
  const core::Vec3 p = f->position(main_scene());
  out[0] = truncate32(p.x);
  out[1] = truncate32(p.y);
  out[2] = truncate32(p.z);
  return true;
}

}  // namespace

void spline_key_add(int32_t s, int32_t time, uint32_t e) {
  renderer::Animation* a = animation(s);
  const uint32_t* st = arena::element_state(e);
  if (a && st) put_key(a, time, sim::at(st, w::position_x), sim::at(st, w::position_y), sim::at(st, w::position_z));
}

void spline_key_set(int32_t s, int32_t time, int32_t x, int32_t y, int32_t z) {
  if (renderer::Animation* a = animation(s)) put_key(a, time, x, y, z);
}

void spline_key_remove(int32_t s, int32_t time) {
  if (renderer::Animation* a = animation(s)) a->delete_key(float(time));
}

void spline(int32_t s, int32_t time, uint32_t e, int32_t mode) {
  uint32_t* st = arena::element_state(e);
  int32_t p[3];
  // The element is checked before sampling, so a bad one does not move the spline's frame. Its
  // position changes only when all three coordinates are available.
  if (!st || !sample(s, time, mode, p)) return;
  for (int i = 0; i < 3; ++i) sim::put(st, w::position_x + i, p[i]);
}

int32_t spline_pos_x(int32_t s, int32_t time, int32_t mode) {
  int32_t p[3];
  // One sampling yields all three coordinates and the others are dropped, so asking for x, y and z
  // samples the curve three times.
  return sample(s, time, mode, p) ? p[0] : s;
}
int32_t spline_pos_y(int32_t s, int32_t time, int32_t mode) {
  int32_t p[3];
  return sample(s, time, mode, p) ? p[1] : s;
}
int32_t spline_pos_z(int32_t s, int32_t time, int32_t mode) {
  int32_t p[3];
  return sample(s, time, mode, p) ? p[2] : s;
}

}  // namespace scene
