// Writes the engine's base folder: data/ with its tables, fonts and pictures, and the resource
// folders with their default files. Usage: zuvel_assets BASE_FOLDER
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "assets/generators.h"
#include "core/user_base.h"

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
  // The list of what was shipped: every folder made (and each file's folders), then the files.
  std::set<std::string> folders, files;
  for (const std::filesystem::path& p : assets::shipped_paths()) {
    std::filesystem::path relative = p.lexically_normal().lexically_relative(base.lexically_normal());
    if (relative.empty() || *relative.begin() == "..") continue;
    if (relative.filename().empty() || relative.filename() == ".") relative = relative.parent_path();
    else files.insert(relative.generic_string());
    for (std::filesystem::path f = std::filesystem::is_directory(p, ec) ? relative : relative.parent_path();
         !f.empty(); f = f.parent_path())
      folders.insert(f.generic_string() + "/");
  }
  std::vector<std::string> paths(folders.begin(), folders.end());
  paths.insert(paths.end(), files.begin(), files.end());
  std::string error;
  if (!core::write_shipped_list(base.string(), paths, error)) {
    std::fprintf(stderr, "zuvel_assets: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
