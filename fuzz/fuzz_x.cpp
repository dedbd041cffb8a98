// Fuzz target of the text ".x" reader alone. What it gives is checked against the promises the
// mesh builder relies on: every index in range, one normal index per corner, coordinates for
// every vertex.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "formats/xfile.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

void check_frame(const formats::XFile& x, const formats::XFrame& f) {
  for (const formats::XFrame::Item& item : f.items) {
    if (item.frame) {
      check(item.index >= 0 && size_t(item.index) < f.children.size());
      check_frame(x, f.children[size_t(item.index)]);
    } else {
      check(item.index >= 0 && size_t(item.index) < x.meshes.size());
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  formats::XFile x;
  std::string error;
  if (!formats::read_x(reinterpret_cast<const char*>(data), size, x, &error)) {
    check(!error.empty() && x.meshes.empty());
    return 0;
  }
  check(!x.meshes.empty());
  check_frame(x, x.root);
  for (const formats::XMesh& m : x.meshes) {
    for (const auto& face : m.faces)
      for (int v : face) check(v >= 0 && size_t(v) < m.positions.size());
    check(m.uv.empty() || m.uv.size() == 2 * m.positions.size());
    check(m.face_normals.empty() || m.face_normals.size() == m.faces.size());
    for (size_t f = 0; f < m.face_normals.size(); ++f) {
      check(m.face_normals[f].size() == m.faces[f].size());
      for (int n : m.face_normals[f]) check(n >= 0 && size_t(n) < m.normals.size());
    }
    for (int i : m.face_material) check(i >= -1);
  }
  return 0;
}
