// Fuzz target of the WAV reader: any byte image is parsed, and an accepted one mixed down to
// the mono samples a voice would get.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "formats/wav.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  formats::WavInfo info;
  if (!formats::wav_parse(data, size, info)) return 0;
  if (info.data < data || info.data + size_t(info.frames) * size_t(info.channels * info.bits / 8) >
                              data + size)
    __builtin_trap();
  std::vector<uint8_t> mono;
  formats::wav_mono(info, mono);
  return 0;
}
