// The list of data generators; each writes its files below the base folder.
#pragma once
#include <filesystem>
#include <vector>

namespace assets {

struct Generator {
  const char* name;
  bool (*run)(const std::filesystem::path& base);
};

bool write_file(const std::filesystem::path& path, const void* data, size_t bytes);

// Every file write_file wrote and every folder the generators made, in that order: what the
// build ships in the base folder (data/shipped.lst lists them).
const std::vector<std::filesystem::path>& shipped_paths();

// One entry per generator source file of assets/.
extern const Generator kGenerators[];
extern const int kGeneratorCount;

}  // namespace assets
