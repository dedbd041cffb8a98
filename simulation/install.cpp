// Installs the ground, collision, track and race code into object initialisation at start-up.
#include "simulation/install.h"

#include "project/element.h"
#include "project/objects.h"
#include "simulation/boundary_map.h"
#include "simulation/collision.h"
#include "simulation/ground.h"
#include "simulation/race.h"
#include "simulation/track.h"

namespace sim {
namespace {

// The first follow-up step after the scene: the state words the state pass owes these types
// (boxes of shapes, flat shapes and cameras; track positions), then the ground grids. It runs
// before the last state is copied into the slots after it.
void ground_step() {
  set_aspect_boxes();
  set_track_positions();
  build_ground_grids();
}

}  // namespace

void install() {
  project::set_aspect_loader(project::kTrack, load_track);
  project::set_aspect_loader(project::kBoundary, load_map);
  project::set_follow_up(project::FollowUp::ground_grids, ground_step);
  project::set_follow_up(project::FollowUp::boundary, choose_boundary);
  project::set_follow_up(project::FollowUp::track_recording, reset_recording);
  project::set_follow_up(project::FollowUp::pair_table, build_pair_table);
  project::set_follow_up(project::FollowUp::base_boxes, keep_base_boxes);
  project::set_follow_up(project::FollowUp::race_tables, reset_races);
}

}  // namespace sim
