// `zuvel inspect` for the 3D model files: 3DS models, .x meshes, shapes and visuals.
#include "shell/commands/inspect_3d.h"

#include <algorithm>
#include <cfloat>
#include <cstdio>

#include "core/files.h"
#include "project/aspect3d.h"
#include "formats/file3ds.h"
#include "renderer/renderer.h"
#include "scene/visual.h"
#include "project/objects.h"

namespace shell {
namespace {

// Reads a model file with the engine's own loaders and prints its counts, and for three of the
// four kinds also the box around its corners. Each inspect function gathers points in a Bounds
// where it has them and prints at the end. A file that cannot be opened goes through cannot_open
// and gives 1, while 3DS or shape data that cannot be used is printed as "fallback" and gives 0.
struct Bounds {
  // Starts reversed, with the minimum above the maximum, so the first point sets both.
  double min[3] = {DBL_MAX, DBL_MAX, DBL_MAX};
  double max[3] = {-DBL_MAX, -DBL_MAX, -DBL_MAX};
  bool any = false;
  void add(double x, double y, double z) {
    const double v[3] = {x, y, z};
    for (int a = 0; a < 3; ++a) min[a] = std::min(min[a], v[a]), max[a] = std::max(max[a], v[a]);
    any = true;
  }
  void print() const {
    if (!any) {
      std::printf("box empty\n");
      return;
    }
    std::printf("box min=%.3f,%.3f,%.3f max=%.3f,%.3f,%.3f\n", min[0], min[1], min[2], max[0], max[1], max[2]);
  }
};

int cannot_open(const std::string& path) {
  std::fprintf(stderr, "zuvel: cannot open %s\n", path.c_str());
  return 1;
}

// Frames of an aspect by the frame file rule (frame 1 is the file itself).
int count_frames(const std::string& path) {
  // Stops at the first gap or at 999: with frames 2 and 3 present and 4 missing the result is 3,
  // even if a frame 5 exists. Frame 1 is counted without a test, since the caller has already read
  // it.
  int n = 1;
  while (n < 999 && core::file_exists(project::frame_path(path, n + 1))) ++n;
  return n;
}

}  // namespace

int inspect_3ds(const std::string& path) {
  std::string bytes;
  if (!core::read_whole(path, bytes)) return cannot_open(path);
  formats::TriangleList list;
  const formats::Read3ds r = formats::walk_3ds(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), list);
  if (!r.usable()) {
    std::printf("3ds fallback\n");
    return 0;
  }
  Bounds b;
  for (const formats::Triangle& t : list)
    for (const core::Vec3& v : t.v) b.add(v.x, v.y, v.z);
  std::printf("3ds triangles=%zu\n", list.size());
  b.print();
  return 0;
}

int inspect_x(const std::string& path) {
  if (!core::file_exists(path)) return cannot_open(path);
  renderer::MeshPtr mesh = renderer::Mesh::create();
  std::string error;
  // The loader gets the resolved path, while messages keep the path as the user typed it.
  if (!mesh->load(core::resolve_path(path), &error)) {
    std::fprintf(stderr, "zuvel: %s: %s\n", path.c_str(), error.c_str());
    return 1;
  }
  std::printf("x vertices=%d faces=%d\n", mesh->vertex_count(), mesh->face_count());
  return 0;
}

int inspect_shape(const std::string& path) {
  std::string bytes;
  if (!core::read_whole(path, bytes)) return cannot_open(path);
  project::ShapeData d;
  if (!project::parse_shape(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), d)) {
    std::printf("a3d fallback\n");
    return 0;
  }
  Bounds b;
  // Only a quad has a fourth corner to read. Coordinates are stored in thousandths, so 1500 enters
  // the box as 1.5.
  for (const project::ShapeFace& f : d.faces)
    for (int c = 0; c < ((f.flags & project::face_flag::quad) ? 4 : 3); ++c)
      b.add(f.v[c][0] / 1000.0, f.v[c][1] / 1000.0, f.v[c][2] / 1000.0);
  std::printf("a3d faces=%zu frames=%d vertices=%zu\n", d.faces.size(), count_frames(path), d.vertices.size() / 3);
  b.print();
  return 0;
}

int inspect_visual(const std::string& path) {
  scene::VisualFile file;
  if (!scene::read_visual(path, file)) return cannot_open(path);
  Bounds b;
  size_t faces = 0;
  // Parts are numbered from 1 and the first null ends the walk, so a file without parts prints 0
  // faces and an empty box.
  for (int k = 1;; ++k) {
    const scene::VisualPart* part = scene::visual_part(file, 1, k);
    if (!part) break;
    const scene::PartGeometry g = scene::read_part(*part);
    faces += g.source.size();
    for (const formats::Triangle& t : g.source)
      for (const core::Vec3& v : t.v) b.add(v.x, v.y, v.z);
  }
  // The totals are already held in faces and b, so the models cached while reading the parts can
  // go.
  scene::clear_model_cache();
  std::printf("v3d faces=%zu frames=%d\n", faces, file.frames);
  b.print();
  return 0;
}

}  // namespace shell
