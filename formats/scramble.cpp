#include "formats/scramble.h"

namespace dist {

ScrambleSetting& scramble_setting() {
  static ScrambleSetting s;
  return s;
}

}  // namespace dist
