// Connects the subsystems at start-up: each installs its aspect loaders, follow-up steps of
// object initialisation and hooks.
#include "shell/install.h"

#include "presentation/bridge.h"
#include "presentation/image.h"

namespace shell {

void install_subsystems() {
  overlay::install_aspect_loaders();
  scene::install();
}

}  // namespace shell
