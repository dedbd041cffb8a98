// Fuzz target: the PCX reader and what the loaders build from its pixels (sprite runs, counter
// glyphs, the built-in remap).
#include <cstddef>
#include <cstdint>
#include <vector>

#include "overlay/image.h"
#include "formats/pcx.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  formats::PcxImage image;
  formats::decode_pcx(data, size, image);
  if (image.pixels.size() != size_t(image.width) * size_t(image.height)) __builtin_trap();
  std::vector<uint8_t> runs(overlay::sprite_run_bytes(image.pixels.data(), image.width, image.height));
  if (overlay::build_sprite_runs(image.pixels.data(), image.width, image.height, 1280,
                                 runs.data()) != runs.size())
    __builtin_trap();
  int starts[overlay::kCounterGlyphs], widths[overlay::kCounterGlyphs];
  overlay::find_counter_glyphs(image.pixels.data(), image.width, starts, widths);
  formats::remap_to_builtin(image);
  return 0;
}
