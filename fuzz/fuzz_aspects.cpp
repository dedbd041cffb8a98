// Fuzz target of the aspect loaders of the aspect pass that read one file each: cameras
// (.03d), visuals (.v3d with the 3DS models and textures they name), sprites, frames,
// counters, backgrounds and flat shapes. The first byte chooses the loader; the rest is the
// file. A visual's own lines may name further files: those are read only from the fuzz base
// folder, where "m.3ds" and "t.bmp" hold the bytes after a "\0FILE\0" mark of the input.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "core/arena.h"
#include "core/strings.h"
#include "project/aspect3d.h"
#include "overlay/image.h"
#include "scene/visual.h"
#include "project/element.h"
#include "project/objects.h"
#include "fuzz/fuzz_folder.h"
#include "core/config.h"

namespace {

namespace fs = std::filesystem;

std::string g_base;

void write(const std::string& path, std::string_view bytes) { fuzz_support::write_file(path, bytes); }

// Files a visual names: inside the fuzz base folder, or nothing.
std::string confined(const std::string& path, formats::VisualFileKind) {
  if (path.compare(0, g_base.size(), g_base) != 0 || path.find("..") != std::string::npos) return g_base + "missing";
  return path;
}

void quiet(std::string_view) {}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (!arena::init()) std::abort();
  core::strings_init();
  g_base = fuzz_support::scratch_folder("aspects");
  core::config().base = g_base;
  core::config().data = g_base + "data/";
  formats::set_visual_file_mapper(confined);
  project::set_reporter(quiet);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const int kind = data[0] % 7;
  std::string_view in(reinterpret_cast<const char*>(data + 1), size - 1);
  std::string_view extra;
  const size_t mark = in.find(std::string_view("\0FILE\0", 6));
  if (mark != std::string_view::npos) {
    extra = in.substr(mark + 6);
    in = in.substr(0, mark);
  }
  static const char* const kNames[] = {"a.03d", "a.v3d", "a.pcx", "f.pcx", "c.pcx", "b.pcx", "s.pcx"};
  const std::string path = g_base + kNames[kind];
  write(path, in);
  write(g_base + "m.3ds", extra);
  write(g_base + "t.bmp", extra);

  project::pool_reset();
  scene::clear_model_cache();
  project::elements().last = 0;
  uint32_t* st = arena::state_of(0);
  std::memset(st, 0, arena::kStateBytes);
  st[project::word::current_aspect] = project::object_address(0);
  switch (kind) {
    case 0: project::load_camera(path, 0, 0); break;
    case 1: scene::load_visual(path, 0, 0); break;
    case 2: overlay::load_sprite(path, 0); break;
    case 3: overlay::load_frame(path, 0); break;
    case 4: overlay::load_counter(path, 0); break;
    case 5: overlay::load_background(path, 0); break;
    default: overlay::load_flat_shape(path, 0, (data[0] & 0x80) != 0); break;
  }
  return 0;
}
