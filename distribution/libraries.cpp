// Which loaded shared libraries a stand-alone folder ships (read from the running process), and
// their copies into its lib/ folder.
#include "distribution/libraries.h"

#include <link.h>

#include <filesystem>

#include "distribution/write.h"

namespace dist {
namespace {

namespace fs = std::filesystem;

// Name prefixes (up to ".so") of the libraries every target machine has: the C and C++
// runtimes, the display stack (X11, xcb, Wayland, GL, DRM) and the audio stack (ALSA,
// PulseAudio, PipeWire, JACK), with the system services they talk through.
constexpr std::string_view kSystemPrefixes[] = {
    "linux-vdso", "ld-linux", "libc.", "libm.", "libpthread.", "libdl.", "librt.", "libresolv.",
    "libutil.", "libstdc++.", "libgcc_s.", "libX", "libxcb", "libxkbcommon", "libwayland-",
    "libdecor-", "libGL", "libEGL", "libOpenGL", "libGLX", "libGLdispatch", "libdrm.", "libgbm.",
    "libasound.", "libpulse", "libpipewire", "libjack", "libdbus-", "libsystemd.",
    "libudev.", "libasan.", "libubsan.",
};

}  // namespace

bool system_library(std::string_view name) {
  for (std::string_view p : kSystemPrefixes)
    if (name.substr(0, p.size()) == p) return true;
  return false;
}

std::vector<std::string> libraries_to_ship() {
  std::vector<std::string> out;
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void* data) {
        auto& list = *static_cast<std::vector<std::string>*>(data);
        const std::string path = info->dlpi_name ? info->dlpi_name : "";
        if (path.empty() || path[0] != '/') return 0;  // the program itself and the vDSO
        const std::string name = fs::path(path).filename().string();
        if (name.find(".so") == std::string::npos || system_library(name)) return 0;
        for (const std::string& p : list)
          if (fs::path(p).filename() == name) return 0;
        list.push_back(path);
        return 0;
      },
      &out);
  return out;
}

std::vector<std::string> copy_libraries(const std::string& folder) {
  std::vector<std::string> failed;
  std::error_code ec;
  fs::create_directories(folder, ec);
  for (const std::string& path : libraries_to_ship()) {
    const fs::path target = fs::path(folder) / fs::path(path).filename();
    // The loader's name is often a link: the file it leads to is copied under that name.
    const fs::path source = fs::canonical(path, ec);
    if (ec || !copy_shipped_file(source.string(), target.string()))
      failed.push_back(fs::path(path).filename().string());
  }
  return failed;
}

}  // namespace dist
