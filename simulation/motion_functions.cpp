// The motion family's rows of the built-in function table: each handler takes its arguments
// from the call registers (EAX, EBX, ECX, EDX, ESI in order) and calls the motion function.
#include "brain/functions.h"
#include "simulation/handler_rows.h"
#include "simulation/motion.h"

namespace brain {
using sim_rows::el;

// Integration
ZUVEL_SIM_VOID(velocity_update, sim::velocity_update(el(r.eax)))
ZUVEL_SIM_VOID(spin_update, sim::spin_update(el(r.eax)))
ZUVEL_SIM_VOID(gravity, sim::gravity(el(r.eax), r.ebx, r.ecx, r.edx))
// Damping
ZUVEL_SIM_VOID(friction, sim::friction(el(r.eax), r.ebx))
ZUVEL_SIM_VOID(friction_xz, sim::friction_xz(el(r.eax), r.ebx))
ZUVEL_SIM_VOID(friction_y, sim::friction_y(el(r.eax), r.ebx))
ZUVEL_SIM_VOID(friction_xr, sim::friction_xr(el(r.eax), r.ebx))
ZUVEL_SIM_VOID(friction_yr, sim::friction_yr(el(r.eax), r.ebx))
ZUVEL_SIM_VOID(friction_zr, sim::friction_zr(el(r.eax), r.ebx))
ZUVEL_SIM_VOID(drag, sim::drag(el(r.eax), r.ebx))
ZUVEL_SIM_VOID(drag_xz, sim::drag_xz(el(r.eax), r.ebx))
ZUVEL_SIM_VOID(drag_y, sim::drag_y(el(r.eax), r.ebx))
// Propulsion and speed
ZUVEL_SIM_VOID(thrust, sim::thrust(el(r.eax), r.ebx))
ZUVEL_SIM_VOID(speed_set, sim::speed_set(el(r.eax), r.ebx))
ZUVEL_SIM_VOID(thrust_xz, sim::thrust_xz(el(r.eax), r.ebx))
ZUVEL_SIM_VOID(speed_xz_set, sim::speed_xz_set(el(r.eax), r.ebx))
ZUVEL_SIM_VOID(speed_xz_limit, sim::speed_xz_limit(el(r.eax), r.ebx))
// Measures
ZUVEL_SIM_VALUE(velocity, sim::velocity(el(r.eax)))
ZUVEL_SIM_VALUE(velocity_xz, sim::velocity_xz(el(r.eax)))
ZUVEL_SIM_VALUE(speed, sim::speed(el(r.eax)))
ZUVEL_SIM_VALUE(speed_xz, sim::speed_xz(el(r.eax)))
ZUVEL_SIM_VALUE(speed_lz, sim::speed_lz(el(r.eax)))
ZUVEL_SIM_VALUE(distance, sim::distance(el(r.eax), el(r.ebx)))
ZUVEL_SIM_VALUE(distance_xz, sim::distance_xz(el(r.eax), el(r.ebx)))
ZUVEL_SIM_VALUE(direction_xz, sim::direction_xz(el(r.eax), el(r.ebx)))
ZUVEL_SIM_VALUE(angle, sim::angle(r.eax, r.ebx))
ZUVEL_SIM_VALUE(inside_area_xz, sim::inside_area_xz(el(r.eax), r.ebx, r.ecx, r.edx, r.esi))
ZUVEL_SIM_VALUE(sight, sim::sight(el(r.eax), el(r.ebx), r.ecx, r.edx))
// Steering and orientation
ZUVEL_SIM_VALUE(steer, sim::steer(el(r.eax), r.ebx, r.ecx))
ZUVEL_SIM_VALUE(steer_angle_to, sim::steer_angle_to(el(r.eax), el(r.ebx), r.ecx))
ZUVEL_SIM_VOID(track, sim::track(el(r.eax), el(r.ebx)))
ZUVEL_SIM_VOID(track_yr, sim::track_yr(el(r.eax), el(r.ebx)))
ZUVEL_SIM_VOID(track_smooth, sim::track_smooth(el(r.eax), el(r.ebx), r.ecx))
ZUVEL_SIM_VOID(track_yr_smooth, sim::track_yr_smooth(el(r.eax), el(r.ebx), r.ecx))
ZUVEL_SIM_VOID(attract_xr, sim::attract_xr(el(r.eax), r.ebx, r.ecx))
ZUVEL_SIM_VOID(attract_yr, sim::attract_yr(el(r.eax), r.ebx, r.ecx))
ZUVEL_SIM_VOID(attract_zr, sim::attract_zr(el(r.eax), r.ebx, r.ecx))
ZUVEL_SIM_VOID(orient_straight, sim::orient_straight(el(r.eax), r.ebx, r.ecx))
ZUVEL_SIM_VOID(orient_forward, sim::orient_forward(el(r.eax), r.ebx, r.ecx, r.edx, r.esi))
// Attraction and following
ZUVEL_SIM_VOID(attract, sim::attract(el(r.eax), el(r.ebx), r.ecx))
ZUVEL_SIM_VOID(attract_xz, sim::attract_xz(el(r.eax), el(r.ebx), r.ecx))
ZUVEL_SIM_VOID(attract_y, sim::attract_y(el(r.eax), el(r.ebx), r.ecx))
ZUVEL_SIM_VOID(attract_point, sim::attract_point(el(r.eax), r.ebx, r.ecx, r.edx, r.esi))
ZUVEL_SIM_VOID(follow, sim::follow(el(r.eax), el(r.ebx), r.ecx, r.edx, r.esi))
// Lift, rebound and attachment
ZUVEL_SIM_VALUE(lift, sim::lift(el(r.eax), r.ebx, r.ecx))
ZUVEL_SIM_VOID(boing_x, sim::rebound_x(el(r.eax)))
ZUVEL_SIM_VOID(boing_y, sim::rebound_y(el(r.eax)))
ZUVEL_SIM_VOID(boing_z, sim::rebound_z(el(r.eax)))
ZUVEL_SIM_VOID(child_pos, sim::child_pos(el(r.eax), el(r.ebx), r.ecx, r.edx, r.esi))
ZUVEL_SIM_VOID(child_rot, sim::child_rot(el(r.eax), el(r.ebx), r.ecx, r.edx, r.esi))
ZUVEL_SIM_VOID(join, sim::join(el(r.eax), el(r.ebx)))
ZUVEL_SIM_VOID(join_pos, sim::join_pos(el(r.eax), el(r.ebx)))
// Utilities
ZUVEL_SIM_VALUE(interpolate, sim::interpolate(r.eax, r.ebx, r.ecx, r.edx, r.esi))
ZUVEL_SIM_VALUE(oscillate, sim::oscillate(r.eax, r.ebx, r.ecx))
ZUVEL_SIM_VALUE(every_tics, sim::every_tics(r.eax, r.ebx))
ZUVEL_SIM_VALUE(factor_512, sim::factor_512(r.eax, r.ebx))

#undef ZUVEL_SIM_VOID
#undef ZUVEL_SIM_VALUE

}  // namespace brain
