// Fuzz target: a boundary map file loaded as a BOUNDARY element's aspect and sampled the way
// heights, rebounds and volumes sample it. Every read must stay inside the loaded block.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/arena.h"
#include "project/element.h"
#include "project/objects.h"
#include "simulation/boundary_map.h"
#include "simulation/ground.h"
#include "simulation/volume.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = arena::init();
  if (!ready) return 0;
  project::pool_reset();
  project::elements().last = 0;
  uint32_t* st = arena::state_of(0);
  std::memset(st, 0, arena::kStateBytes);
  st[project::word::current_aspect] = project::object_address(0);
  sim::load_map_bytes(data, size, 0);
  sim::set_current_boundary(0);
  sim::set_current_volume(0);
  const sim::MapView map = sim::element_map(st);
  const int32_t width = map.valid() ? map.width() : 1000;
  for (int k = 0; k <= 16; ++k) {
    // Points across the map and just outside it.
    const int64_t c = (int64_t(k) - 8) * width / 14;
    const int32_t x = int32_t(c * 512), z = int32_t(-c * 384);
    sim::boundary_height(x, z, 0, 100);
    sim::boundary_height(z, x, int32_t(c * 100), 0);
    sim::inside_volume_at(x, 0, z, 50, 50);
  }
  return 0;
}
