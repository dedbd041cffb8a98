// Connects the subsystems at start-up: each installs its aspect loaders, follow-up steps of
// object initialisation and hooks.
#include "shell/install.h"

#include "network/session.h"
#include "presentation/bridge.h"
#include "presentation/overlay_present.h"
#include "simulation/install.h"
#include "tools/gui.h"

namespace shell {

void install_subsystems() {
  overlay::start_overlay();  // screen format, panels, normal font, 2D aspect loaders
  scene::install();
  sim::install();  // track and boundary loaders, ground, collision and race set-up
  net::install();  // executor steps, global_set refresh, network tables
  tools::install_gui();  // message boxes, notices and the compile-error box on the canvas
}

}  // namespace shell
