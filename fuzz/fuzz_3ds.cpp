// Fuzz target of the 3DS chunk walk: any bytes give triangles whose vertices all come from
// inside the file, and the walk ends (every chunk it skips moves it forward).
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "formats/file3ds.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  formats::TriangleList triangles;
  const formats::Read3ds r = formats::walk_3ds(data, size, triangles);
  // A face takes 8 bytes of a face list and its vertices 12 bytes each of a vertex list.
  if (triangles.size() * 8 > size) std::abort();
  if (r.chunks_met < 0 || (r.usable() && !r.main_chunk)) std::abort();
  for (const formats::Triangle& t : triangles)
    for (const core::Vec3& v : t.v)
      if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z)) std::abort();
  return 0;
}
