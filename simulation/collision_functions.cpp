// The collision, visibility and volume rows of the built-in function table.
#include "brain/functions.h"
#include "simulation/handler_rows.h"
#include "simulation/collision.h"
#include "simulation/volume.h"

namespace brain {
using sim_rows::el;

// Forwards brain calls to the simulation: each row expands to a fn_ handler that takes the
// CallRegs and passes registers on in argument order, eax, ebx, ecx, then edx and esi for the
// volume calls. Element arguments go through el, which only reinterprets the signed register as
// unsigned, so checking that the value names an element is left to the sim function. Value rows
// return that function's result, while void rows run the call and return 0. The rebound_yr_factor
// row calls the setter, because the sim function of the same name is the getter.
ZUVEL_SIM_VALUE(collision, sim::collision(el(r.eax), r.ebx))
ZUVEL_SIM_VALUE(collision_color, sim::collision_color(r.eax))
// Three arguments: EDX is not set by the call, so the mask is every channel.
ZUVEL_SIM_VALUE(collision_list, sim::collision_list(el(r.eax), r.ebx, r.ecx, sim::kCollisionListMask))
ZUVEL_SIM_VALUE(collision_range, sim::collision_range(el(r.eax), el(r.ebx), r.ecx))
ZUVEL_SIM_VALUE(collision_map, sim::collision_map(el(r.eax), el(r.ebx)))
ZUVEL_SIM_VOID(collision_map_set, sim::collision_map_set(el(r.eax), el(r.ebx), r.ecx))
ZUVEL_SIM_VALUE(collision_check, sim::collision_check(el(r.eax), el(r.ebx)))
ZUVEL_SIM_VOID(collisions_on, sim::collisions_on(el(r.eax)))
ZUVEL_SIM_VOID(collisions_off, sim::collisions_off(el(r.eax)))
ZUVEL_SIM_VOID(box_collisions_on, sim::box_collisions_on(el(r.eax)))
ZUVEL_SIM_VOID(box_collisions_off, sim::box_collisions_off(el(r.eax)))
ZUVEL_SIM_VOID(on, sim::on(el(r.eax)))
ZUVEL_SIM_VOID(off, sim::off(el(r.eax)))
ZUVEL_SIM_VOID(show, sim::show(el(r.eax)))
ZUVEL_SIM_VOID(hide, sim::hide(el(r.eax)))
ZUVEL_SIM_VALUE(status, sim::status(el(r.eax)))
ZUVEL_SIM_VALUE(on_list, sim::on_list(el(r.eax), r.ebx, r.ecx))
ZUVEL_SIM_VALUE(on_range, sim::on_range(el(r.eax), el(r.ebx)))
ZUVEL_SIM_VOID(rebound, sim::rebound(el(r.eax), el(r.ebx)))
ZUVEL_SIM_VOID(rebound_yr, sim::rebound_yr(el(r.eax), el(r.ebx)))
ZUVEL_SIM_VOID(rebound_yr_factor, sim::rebound_yr_factor_set(r.eax))
ZUVEL_SIM_VOID(volume_set, sim::volume_set(el(r.eax)))
ZUVEL_SIM_VALUE(inside_volume, sim::inside_volume(el(r.eax)))
ZUVEL_SIM_VALUE(volume_rebound, sim::volume_rebound(el(r.eax), r.ebx, r.ecx, r.edx))
ZUVEL_SIM_VALUE(volume_slide, sim::volume_slide(el(r.eax), r.ebx, r.ecx, r.edx, r.esi))

#undef ZUVEL_SIM_VOID
#undef ZUVEL_SIM_VALUE

}  // namespace brain
