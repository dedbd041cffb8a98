// The motion and physics functions brains call each tick: integration, damping, propulsion,
// measures, sight, steering, attraction and following, lift, rebounds, attachment and small
// utilities. Each works on element values (32-bit addresses of element states); a value that
// is not an element makes a setter do nothing and a getter return 0 (`sight` answers -1, "not
// seen"). Nothing here allocates or reports errors; arithmetic wraps at 32 bits.
#pragma once
#include <cstdint>

#include "core/geometry.h"

namespace sim {

// ---- Element access -------------------------------------------------------------------------

// The state of an element value, or nullptr when the value is no element (arena rule).
uint32_t* element_state(uint32_t element);
inline int32_t word(const uint32_t* s, int n) { return int32_t(s[n]); }
inline void set_word(uint32_t* s, int n, int32_t v) { s[n] = uint32_t(v); }
inline void add_word(uint32_t* s, int n, int32_t v) { s[n] += uint32_t(v); }
core::Vec3i word3(const uint32_t* s, int first_word);
void set_word3(uint32_t* s, int first_word, const core::Vec3i& v);
bool is_on(const uint32_t* s);
// The aspect object word 0 names, or nullptr when word 0 is not one of the 4096 objects.
const uint8_t* current_aspect(const uint32_t* s);
// Aspect kind of the current aspect (0 .03d camera ... 10 .m3d, -1 anything else).
int aspect_kind(const uint32_t* s);

// The executor's tick counter (oscillate and every_tics read it).
uint32_t tick_count();

// ---- Integration ------------------------------------------------------------------------------
void velocity_update(uint32_t e);  // position += velocity
void spin_update(uint32_t e);      // rotation += spin, not normalised
void gravity(uint32_t e, int32_t gx, int32_t gy, int32_t gz);

// ---- Damping ----------------------------------------------------------------------------------
// v = v*k/512 (32-bit product, toward zero) on the named components.
void friction(uint32_t e, int32_t k);
void friction_xz(uint32_t e, int32_t k);
void friction_y(uint32_t e, int32_t k);
void friction_xr(uint32_t e, int32_t k);
void friction_yr(uint32_t e, int32_t k);
void friction_zr(uint32_t e, int32_t k);
// Quadratic drag, with the halving rule and the +10 floor.
void drag(uint32_t e, int32_t k);
void drag_xz(uint32_t e, int32_t k);
void drag_y(uint32_t e, int32_t k);

// ---- Propulsion and speed ------------------------------------------------------------------------
void thrust(uint32_t e, int32_t s);          // velocity += local to world of (0, 0, s)
void speed_set(uint32_t e, int32_t s);       // velocity = local to world of (0, 0, s)
void thrust_xz(uint32_t e, int32_t s);       // byte-table heading, 32-bit products
void speed_xz_set(uint32_t e, int32_t s);    // byte-table heading, 64-bit products, vy kept
void speed_xz_limit(uint32_t e, int32_t m);

// ---- Measures -------------------------------------------------------------------------------------
int32_t velocity(uint32_t e);     // coarse units
int32_t velocity_xz(uint32_t e);  // coarse units
int32_t speed(uint32_t e);        // velocity * 512
int32_t speed_xz(uint32_t e);
int32_t speed_lz(uint32_t e);     // forward component of the velocity in e's own frame
int32_t distance(uint32_t e, uint32_t t);
int32_t distance_xz(uint32_t e, uint32_t t);
int32_t direction_xz(uint32_t e, uint32_t t);  // heading toward t; 0 for e = t
int32_t angle(int32_t p, int32_t q);           // quadrant angle of (p, q * 1024)
int32_t inside_area_xz(uint32_t e, int32_t x1, int32_t x2, int32_t z1, int32_t z2);  // -1 / 0
int32_t sight(uint32_t e, uint32_t t, int32_t range, int32_t factor);              // 1 / -1

// ---- Steering and orientation ---------------------------------------------------------------
int32_t steer(uint32_t e, int32_t a, int32_t grip);  // returns the signed forward speed
int32_t steer_angle_to(uint32_t e, uint32_t t, int32_t m);
void track(uint32_t e, uint32_t t);
void track_yr(uint32_t e, uint32_t t);
void track_smooth(uint32_t e, uint32_t t, int32_t n);
void track_yr_smooth(uint32_t e, uint32_t t, int32_t n);
void attract_xr(uint32_t e, int32_t a, int32_t k);
void attract_yr(uint32_t e, int32_t a, int32_t k);
void attract_zr(uint32_t e, int32_t a, int32_t k);
void orient_straight(uint32_t e, int32_t dx, int32_t dy);
void orient_forward(uint32_t e, int32_t dx, int32_t dy, int32_t k, int32_t f);

// ---- Attraction and following -----------------------------------------------------------------
void attract(uint32_t e, uint32_t t, int32_t k);
void attract_xz(uint32_t e, uint32_t t, int32_t k);
void attract_y(uint32_t e, uint32_t t, int32_t k);
void attract_point(uint32_t e, int32_t x, int32_t y, int32_t z, int32_t k);
void follow(uint32_t e, uint32_t t, int32_t dy, int32_t dz, int32_t k);

// ---- Lift, rebound and attachment -------------------------------------------------------------
int32_t lift(uint32_t e, int32_t k, int32_t m);  // returns the lift magnitude
void rebound_x(uint32_t e);
void rebound_y(uint32_t e);
void rebound_z(uint32_t e);
void child_pos(uint32_t e, uint32_t parent, int32_t ox, int32_t oy, int32_t oz);
void child_rot(uint32_t e, uint32_t parent, int32_t ox, int32_t oy, int32_t oz);
void join(uint32_t e, uint32_t t);
void join_pos(uint32_t e, uint32_t t);

// ---- Utilities ----------------------------------------------------------------------------------
int32_t interpolate(int32_t x, int32_t x1, int32_t x2, int32_t y1, int32_t y2);
int32_t oscillate(int32_t a, int32_t rate, int32_t phase);
int32_t every_tics(int32_t n, int32_t until);  // -1 / 0
int32_t factor_512(int32_t a, int32_t b);

// ---- Floating-point angle functions (also the brain's sin_512 ... sqrt_512) -------------------
// round(f(normalise(a) / 29335) * 512), ties to even; a result outside 32 bits (or NaN) gives
// -2147483648, the processor's "integer indefinite".
int32_t sin_512(int32_t a);
int32_t cos_512(int32_t a);
int32_t tan_512(int32_t a);
int32_t atan_512(int32_t x);  // round(atan(x / 512) * 29335)
int32_t sqrt_512(int32_t x);  // round(sqrt(x) * 512); -2147483648 for x < 0

}  // namespace sim
