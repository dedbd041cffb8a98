/*
 * Binds the overlay tests to the shared golden-picture helper and to one common global state.
 */
#include "tests/presentation/overlay_golden.h"

#include "tests/support/golden.h"

namespace overlay_test {

std::string compare_golden(const std::string& name, const platform::Surface& s) {
  return test_support::compare_golden(name, s, "tests/presentation/golden/overlay_", "overlay_actual");
}

}  // namespace overlay_test

#include "core/arena.h"
#include "presentation/palette.h"
#include "shell/session.h"

namespace overlay_test {
void use_test_base() {
  arena::init();
  shell::session().base = ZUVEL_TEST_BASE;
  // Joined without a separator, so the base must end in a slash.
  shell::session().data = std::string(ZUVEL_TEST_BASE) + "data/";
  // Bit position of red: 11 selects 5-6-5, 10 would select 5-5-5.
  overlay::set_screen_format(11);
}
}  // namespace overlay_test
