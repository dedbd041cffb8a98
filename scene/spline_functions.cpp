// The spline rows of the built-in function table: key-frame paths through the scene's
// spline animations.
#include "brain/functions.h"
#include "scene/spline.h"
#include "simulation/handler_rows.h"

namespace brain {
using sim_rows::el;

ZUVEL_SIM_VOID(spline, scene::spline(r.eax, r.ebx, el(r.ecx), r.edx))
ZUVEL_SIM_VOID(spline_key_add, scene::spline_key_add(r.eax, r.ebx, el(r.ecx)))
ZUVEL_SIM_VOID(spline_key_set, scene::spline_key_set(r.eax, r.ebx, r.ecx, r.edx, r.esi))
ZUVEL_SIM_VOID(spline_key_remove, scene::spline_key_remove(r.eax, r.ebx))
ZUVEL_SIM_VALUE(spline_pos_x, scene::spline_pos_x(r.eax, r.ebx, r.ecx))
ZUVEL_SIM_VALUE(spline_pos_y, scene::spline_pos_y(r.eax, r.ebx, r.ecx))
ZUVEL_SIM_VALUE(spline_pos_z, scene::spline_pos_z(r.eax, r.ebx, r.ecx))

#undef ZUVEL_SIM_VOID
#undef ZUVEL_SIM_VALUE

}  // namespace brain
