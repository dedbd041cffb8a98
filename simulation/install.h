// Start-up wiring of the ground, collision, track and race code: the aspect loaders of TRACK and
// BOUNDARY elements and their follow-up steps of object initialisation.
#pragma once

namespace sim {

void install();

}  // namespace sim
