/*
 * Forwards toolkit pictures to the shared golden comparison.
 */
#include "tests/tools/gui_golden.h"

#include "tests/support/golden.h"

namespace gui_test {

std::string compare_golden(const std::string& name, const platform::Surface& s) {
  // The last argument ends partway into the file name, not at a folder.
  return test_support::compare_golden(name, s, "tests/tools/golden/gui_");
}

}  // namespace gui_test
