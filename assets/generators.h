// The list of data generators; each writes its files below the base folder.
#pragma once
#include <filesystem>

namespace assets {

struct Generator {
  const char* name;
  bool (*run)(const std::filesystem::path& base);
};

bool write_file(const std::filesystem::path& path, const void* data, size_t bytes);

// One entry per generator source file of assets/.
extern const Generator kGenerators[];
extern const int kGeneratorCount;

}  // namespace assets
