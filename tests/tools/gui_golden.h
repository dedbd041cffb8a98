// Golden pictures of the toolkit tests: a surface is written into the test's scratch folder
// (NAME.png) and compared with tests/tools/golden/gui_NAME.png within a small
// tolerance. ZUVEL_UPDATE_GOLDEN=1 (re)writes the golden file instead.
#pragma once
#include <string>

#include "platform/display.h"

namespace gui_test {

// Empty when the picture matches; otherwise what differs.
std::string compare_golden(const std::string& name, const platform::Surface& s);

}  // namespace gui_test
