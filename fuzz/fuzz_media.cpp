// Fuzz target of media clips: the bytes are a clip file played as a media task (FFmpeg probes
// and decodes it, the picture is scaled into the back buffer, the sound resampled to the audio
// stream) for up to 24 frames, then closed.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/config.h"
#include "platform/platform.h"
#include "fuzz/fuzz_folder.h"
#include "sound/media.h"

namespace {

std::string g_folder;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  setenv("ALSOFT_DRIVERS", "null", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  g_folder = fuzz_support::scratch_folder("media");
  core::config().base = g_folder;  // clips are read only from the base folder
  platform::Options options;
  options.headless = true;
  if (!platform::open(options)) std::abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = g_folder + "clip";
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(data), std::streamsize(size));
  sound::media_window() = sound::MediaWindow{};
  if (size > 0) sound::media_window().width = 8 + data[0] % 64, sound::media_window().height = 8 + data[size - 1] % 48;
  sound::play_media(path.c_str(), true);
  for (int frame = 0; frame < 24 && sound::media_task_open(); ++frame) sound::media_task_frame();
  sound::media_task_close();
  return 0;
}
