// `zuvel convert IN.pcx OUT.ppm`: decodes a PCX through its own palette into a binary PPM.
#include <cstdio>
#include <string>
#include <vector>

#include "core/files.h"
#include "formats/pcx.h"
#include "shell/commands/commands.h"

namespace shell {

// Reads the whole input, decodes it to palette indexes and builds the complete PPM in memory
// before writing, so a failed read or decode leaves the output file untouched. Returns 2 for wrong
// usage and 1 for a failure.
int cmd_convert(shell::CommandContext& ctx) {
  if (ctx.args.size() != 2) {
    std::fprintf(stderr, "usage: zuvel convert IN.pcx OUT.ppm\n");
    return 2;
  }
  const std::string& in = ctx.args[0];
  const std::string& out = ctx.args[1];
  std::string bytes;
  if (!core::read_whole(in, bytes)) {
    std::fprintf(stderr, "zuvel convert: cannot read %s\n", in.c_str());
    return 1;
  }
  formats::PcxImage image;
  formats::decode_pcx(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), image);
  if (!image.valid) {
    std::fprintf(stderr, "zuvel convert: %s: %s\n", in.c_str(), image.error.c_str());
    return 1;
  }
  // A valid image may still carry an error text; it is shown as a warning and the conversion goes
  // on.
  if (!image.error.empty())
    std::fprintf(stderr, "zuvel convert: %s: warning: %s\n", in.c_str(), image.error.c_str());
  std::string ppm = "P6\n" + std::to_string(image.width) + " " + std::to_string(image.height) +
                    "\n255\n";
  ppm.reserve(ppm.size() + image.pixels.size() * 3);
  // Each pixel is an index into three-byte colours: p = 2 copies palette bytes 6 to 8.
  for (uint8_t p : image.pixels) ppm.append(reinterpret_cast<const char*>(image.palette + 3 * p), 3);
  if (!core::write_whole(out, ppm.data(), ppm.size())) {
    std::fprintf(stderr, "zuvel convert: cannot write %s\n", out.c_str());
    return 1;
  }
  return 0;
}

}  // namespace shell
