// The default boundary map (a flat square, 1 km across, under the data folder) and the default
// track (one record of zeros).
#include <vector>

#include "assets/generators.h"
#include "simulation/boundary_map.h"
#include "simulation/track.h"

namespace assets {

bool generate_simulation_assets(const std::filesystem::path& base) {
  const std::vector<uint8_t> map = sim::default_map();
  const sim::TrackRecord zero{};
  return write_file(base / "data" / sim::kDefaultMap, map.data(), map.size()) &&
         write_file(base / sim::kDefaultTrack, &zero, sizeof zero);
}

}  // namespace assets
