// `zuvel inspect` for the 3D model files: 3DS models, .x meshes, shapes and visuals. Each prints
// its description to standard output; the result is the process exit code.
#pragma once
#include <string>

namespace shell {

int inspect_3ds(const std::string& path);
int inspect_x(const std::string& path);
int inspect_shape(const std::string& path);
int inspect_visual(const std::string& path);

}  // namespace shell
