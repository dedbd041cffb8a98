// The one table of data generators and the writing of their files: folders made below the base
// folder, each file written whole.
#include "assets/generators.h"

#include <cstdio>

namespace assets {
namespace {

std::vector<std::filesystem::path>& shipped() {
  static std::vector<std::filesystem::path> paths;
  return paths;
}

}  // namespace

const std::vector<std::filesystem::path>& shipped_paths() { return shipped(); }

bool write_file(const std::filesystem::path& path, const void* data, size_t bytes) {
  std::error_code ec;
  std::filesystem::create_directories(path.parent_path(), ec);
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool ok = std::fwrite(data, 1, bytes, f) == bytes;
  shipped().push_back(path);
  return std::fclose(f) == 0 && ok;
}

// Each generator file of assets/ declares its function here and adds one line to the table.
static bool folders(const std::filesystem::path& base) {
  static const char* kFolders[] = {"3dshapes", "visuals",  "3dsfiles", "cameras", "bckgrnds",
                                   "sprites",  "frames",   "counters", "images",  "sounds",
                                   "brains",   "grndmaps", "tracks",   "projects", "multilev"};
  std::error_code ec;
  for (const char* f : kFolders) {
    std::filesystem::create_directories(base / f, ec);
    shipped().push_back(base / f / "");
  }
  return true;
}

bool math_tables(const std::filesystem::path& base);  // assets/math_tables.cpp
bool generate_scene_assets(const std::filesystem::path& base);  // assets/scene_assets.cpp
bool generate_simulation_assets(const std::filesystem::path& base);  // assets/simulation_assets.cpp
bool generate_fonts(const std::filesystem::path& base);     // assets/fonts.cpp
bool generate_panels(const std::filesystem::path& base);    // assets/panels.cpp
bool generate_mask(const std::filesystem::path& base);      // assets/mask.cpp
bool generate_pictures(const std::filesystem::path& base);  // assets/pictures.cpp
bool generate_editor_icons(const std::filesystem::path& base);  // assets/editor_icons.cpp

bool generate_sounds(const std::filesystem::path& base);    // assets/sounds.cpp
bool generate_base_defaults(const std::filesystem::path& base);  // assets/base_defaults.cpp
bool generate_demo(const std::filesystem::path& base);           // assets/demo_assets.cpp

const Generator kGenerators[] = {
    {"folders", folders},
    {"math_tables", math_tables},
    {"scene_assets", generate_scene_assets},
    {"simulation_assets", generate_simulation_assets},
    {"fonts", generate_fonts},
    {"panels", generate_panels},
    {"mask", generate_mask},
    {"pictures", generate_pictures},
    {"editor_icons", generate_editor_icons},
    {"sounds", generate_sounds},
    {"base_defaults", generate_base_defaults},
    {"demo", generate_demo},
};
// Computed here because the header leaves the array size open.
const int kGeneratorCount = int(sizeof(kGenerators) / sizeof(kGenerators[0]));

}  // namespace assets
