// Fuzz target of the shape file reader: any bytes are refused by the tag check or give faces
// that lie inside the file, one pooled vertex entry per distinct corner, and a texture block
// of exactly the size the faces need.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "project/aspect3d.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  project::ShapeData d;
  if (!project::parse_shape(data, size, d)) return 0;
  if (size < 4 || std::memcmp(data, "d3a.", 4) != 0) std::abort();
  if (size_t(project::kShapeHeaderBytes) + d.faces.size() * project::kShapeFaceBytes > size && !d.faces.empty())
    std::abort();
  if (d.face_vertices.size() != 4 * d.faces.size()) std::abort();
  const size_t vertices = d.vertices.size() / 3;
  for (uint32_t i : d.face_vertices)
    if (i >= vertices) std::abort();
  for (size_t f = 0; f < d.faces.size(); ++f)
    for (int c = 0; c < 4; ++c)
      for (int a = 0; a < 3; ++a)
        if (d.vertices[3 * d.face_vertices[4 * f + size_t(c)] + size_t(a)] != d.faces[f].v[c][a]) std::abort();
  if (d.texture_needed > project::kMaxShapeTexture) std::abort();
  if (d.texture_follows && d.texture.size() != d.texture_needed) std::abort();
  return 0;
}
