// Volumes: a closed mesh in the boundary-map format used as solid walls. The current volume is
// an element index that survives object initialisation (a volume chosen in one run names the
// element at the same index in the next); while that element's aspect is not a boundary map
// there is no current volume.
#pragma once
#include <cstdint>

namespace sim {

// Element index of the current volume, -1 for none.
int current_volume();
void set_current_volume(int element);

// Is (x, y, z) inside the current volume? Triangles above within `up` or below by more than
// -`down` decide at once; otherwise the facing of the nearest triangle above and below does.
bool inside_volume_at(int32_t x, int32_t y, int32_t z, int32_t up, int32_t down);

// ---- Brain functions (element values; non-elements: setters nothing, getters 0) ---------------
void volume_set(uint32_t e);
int32_t inside_volume(uint32_t e);                                         // -1 / 0
int32_t volume_rebound(uint32_t e, int32_t mode, int32_t up, int32_t down);  // -1 when it acted
int32_t volume_slide(uint32_t e, int32_t mode, int32_t up, int32_t down, int32_t n);

}  // namespace sim
