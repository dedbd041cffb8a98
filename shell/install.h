// Start-up wiring of the subsystems (aspect loaders, follow-up steps of object initialisation).
#pragma once

namespace shell {

void install_subsystems();

}  // namespace shell
