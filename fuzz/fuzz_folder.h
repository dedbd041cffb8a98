// The scratch folder of a fuzz target: made once, in memory (/dev/shm) where the machine has
// it, so that the files an input becomes cost no disk; removed when the run ends.
#pragma once
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

namespace fuzz_support {

inline std::string& folder_path() {
  static std::string path;
  return path;
}

// A fresh folder named after the target (ends with '/'), with a data/ folder inside.
inline const std::string& scratch_folder(const char* name) {
  std::string& path = folder_path();
  if (!path.empty()) return path;
  std::error_code ec;
  const std::string root = std::filesystem::is_directory("/dev/shm", ec) ? "/dev/shm/" : "/tmp/";
  std::string tmpl = root + "zuvel-fuzz-" + name + "-XXXXXX";
  if (!mkdtemp(tmpl.data())) std::abort();
  path = tmpl + "/";
  std::filesystem::create_directories(path + "data");
  std::atexit([] {
    std::error_code e;
    std::filesystem::remove_all(folder_path(), e);
  });
  return path;
}

inline void write_file(const std::string& path, std::string_view bytes) {
  std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
}

}  // namespace fuzz_support
