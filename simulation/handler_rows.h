// Shared shape of the simulation families' rows of the built-in function table: each handler
// passes the brain's registers on to one sim:: function. Include inside namespace brain.
#pragma once
#include <cstdint>

#include "brain/functions.h"

namespace brain::sim_rows {
// An element argument as the simulation functions take it.
inline uint32_t el(int32_t v) { return uint32_t(v); }
}  // namespace brain::sim_rows

// A row whose function returns nothing: the handler returns 0.
#define ZUVEL_SIM_VOID(name, call)         \
  int32_t fn_##name(const CallRegs& r) {   \
    call;                                  \
    return 0;                              \
  }
// A row whose function's value is the brain's result.
#define ZUVEL_SIM_VALUE(name, call) \
  int32_t fn_##name(const CallRegs& r) { return call; }
