#include "shell/engine.h"

#include "core/arena.h"

namespace shell {

int main(int argc, char** argv) {
  if (!arena::init()) return 1;
  return 0;
}

}  // namespace shell
