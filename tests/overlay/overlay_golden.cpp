/*
 * Gives the overlay tests their own path prefix for the shared golden-picture comparison, and
 * points the configuration at the generated test base before anything is loaded or drawn.
 */
#include "tests/overlay/overlay_golden.h"

#include "tests/support/golden.h"

namespace overlay_test {

std::string compare_golden(const std::string& name, const platform::Surface& s) {
  return test_support::compare_golden(name, s, "tests/overlay/golden/overlay_");
}

}  // namespace overlay_test

#include "core/arena.h"
#include "formats/palette.h"
#include "core/config.h"

namespace overlay_test {
void use_test_base() {
  arena::init();
  core::config().base = ZUVEL_TEST_BASE;
  // Joined without a separator, so ZUVEL_TEST_BASE has to end in a slash.
  core::config().data = std::string(ZUVEL_TEST_BASE) + "data/";
  formats::set_screen_format(11);
}
}  // namespace overlay_test
