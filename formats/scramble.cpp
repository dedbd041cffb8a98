// The scramble setting with the key and rotation every stand-alone folder uses.
#include "formats/scramble.h"

namespace formats {

ScrambleSetting& scramble_setting() {
  static ScrambleSetting s;
  return s;
}

}  // namespace formats
