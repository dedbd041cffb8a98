// The shared libraries a stand-alone folder carries in its lib/ beside the program (found
// through the program's $ORIGIN/lib run path): every library the running engine has loaded,
// except the C and C++ runtimes and the system's display and audio stack, which the target
// machine provides.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace dist {

// True for a library file name (e.g. "libX11.so.6") the target machine provides itself.
bool system_library(std::string_view file_name);
// Paths of the loaded libraries to ship, in load order.
std::vector<std::string> libraries_to_ship();
// Copies them into folder (created when missing). Returns the names that could not be copied.
std::vector<std::string> copy_libraries(const std::string& folder);

}  // namespace dist
