// Writes the engine's base folder: data/ with its tables, fonts and pictures, and the resource
// folders with their default files. Usage: zuvel_assets BASE_FOLDER
#include <cstdio>
#include <filesystem>
#include <string>

#include "assets/generators.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: zuvel_assets BASE_FOLDER\n");
    return 2;
  }
  const std::filesystem::path base = argv[1];
  std::error_code ec;
  std::filesystem::create_directories(base / "data", ec);
  std::filesystem::create_directories(base / "temp", ec);
  for (int i = 0; i < assets::kGeneratorCount; ++i) {
    const assets::Generator& g = assets::kGenerators[i];
    if (!g.run(base)) {
      std::fprintf(stderr, "zuvel_assets: %s failed\n", g.name);
      return 1;
    }
  }
  return 0;
}
