// The demo race and the gallery: the generators of their models and pictures. Each writes
// below the base folder; generate_demo (assets/demo_assets.cpp) runs them and then brings in
// the hand-written project files and brains of the source tree's demo/ folder.
#pragma once
#include <filesystem>

namespace assets::demo {

// Shapes, the gallery's visual and the rival's racing line (assets/demo_models.cpp).
bool write_models(const std::filesystem::path& base);
// Sprites, counter strips, flat-shape images and the sky (assets/demo_pictures.cpp).
bool write_pictures(const std::filesystem::path& base);

}  // namespace assets::demo
