// The ground family's rows of the built-in function table: arguments from EAX, EBX, ECX in the
// order the brain writes them.
#include "brain/functions.h"
#include "simulation/ground.h"

namespace brain {
namespace {
inline uint32_t el(int32_t v) { return uint32_t(v); }
}  // namespace

int32_t fn_ground_level(const CallRegs& r) { return sim::ground_level(el(r.eax)); }
int32_t fn_above_ground_level(const CallRegs& r) { return sim::above_ground_level(el(r.eax)); }
int32_t fn_ground_slope(const CallRegs& r) { return sim::ground_slope(el(r.eax)); }
int32_t fn_ground_color(const CallRegs& r) { return sim::ground_color(el(r.eax)); }
int32_t fn_ground_set(const CallRegs& r) {
  sim::ground_set(el(r.eax));
  return 0;
}
int32_t fn_over_ground(const CallRegs& r) {
  sim::over_ground(el(r.eax), r.ebx);
  return 0;
}
int32_t fn_over_ground_g(const CallRegs& r) {
  sim::over_ground_g(el(r.eax), r.ebx, r.ecx);
  return 0;
}
int32_t fn_over_ground_slope(const CallRegs& r) {
  sim::over_ground_slope(el(r.eax), r.ebx, r.ecx);
  return 0;
}
int32_t fn_boundary_rebound(const CallRegs& r) { return sim::boundary_rebound(el(r.eax), r.ebx); }

}  // namespace brain
