// Fuzz target of building a boundary map: the bytes are the 3DS model of a BOUNDARY element;
// the map is built from it beside the model, loaded as the element's aspect and sampled the way
// heights, rebounds and volumes sample it. The first byte also chooses whether faces flip.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/arena.h"
#include "core/strings.h"
#include "platform/platform.h"
#include "overlay/font.h"
#include "project/element.h"
#include "project/objects.h"
#include "fuzz/fuzz_folder.h"
#include "core/config.h"
#include "simulation/boundary_map.h"
#include "simulation/ground.h"
#include "simulation/volume.h"

namespace {

namespace fs = std::filesystem;

std::string g_base;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (!arena::init()) std::abort();
  core::strings_init();
  g_base = fuzz_support::scratch_folder("boundary");
  core::config().base = g_base;
  core::config().data = g_base + "data/";
  platform::Options options;
  options.headless = true;
  if (!platform::open(options)) std::abort();
  // The building notice is drawn with the normal font: a plain one of 8 rows.
  std::vector<uint8_t> font(size_t(overlay::fnt::kBitmap) + 8, 0);
  font[overlay::fnt::kHeight] = 8;
  font[overlay::fnt::kRowBytes] = 1;
  if (!overlay::load_font(overlay::kFontNormal, font.data(), font.size())) std::abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const std::string model = g_base + "b.3ds", map = g_base + "b.m3d";
  std::error_code ec;
  fs::remove(map, ec);
  std::ofstream(model, std::ios::binary).write(reinterpret_cast<const char*>(data + 1), std::streamsize(size - 1));
  sim::rebuild_map_if_changed(model, (data[0] & 1) != 0);

  project::pool_reset();
  project::elements().last = 0;
  uint32_t* st = arena::state_of(0);
  std::memset(st, 0, arena::kStateBytes);
  st[project::word::current_aspect] = project::object_address(0);
  if (!sim::load_map(map, 0, 0)) return 0;
  sim::set_current_boundary(0);
  sim::set_current_volume(0);
  const sim::MapView view = sim::element_map(st);
  const int32_t width = view.valid() ? view.width() : 1000;
  for (int k = 0; k <= 16; ++k) {
    const int64_t c = (int64_t(k) - 8) * width / 14;
    const int32_t x = int32_t(c * 512), z = int32_t(-c * 384);
    sim::boundary_height(x, z, 0, 100);
    sim::inside_volume_at(x, 0, z, 50, 50);
  }
  return 0;
}
