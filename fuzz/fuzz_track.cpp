// Fuzz target: a track file loaded as a TRACK element's aspect and played forwards, looping and
// backwards, with the playback position word scribbled on as a brain may do.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/arena.h"
#include "project/element.h"
#include "project/objects.h"
#include "simulation/track.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = arena::init();
  if (!ready) return 0;
  project::pool_reset();
  project::elements().last = 1;
  uint32_t* track = arena::state_of(0);
  uint32_t* mover = arena::state_of(1);
  std::memset(track, 0, arena::kStateBytes);
  std::memset(mover, 0, arena::kStateBytes);
  track[project::word::current_aspect] = project::object_address(0);
  sim::load_track_bytes(data, size, 0);
  sim::set_track_positions();
  const uint32_t t = arena::element_value(0), e = arena::element_value(1);
  uint32_t scribble = 0;
  if (size >= 4) std::memcpy(&scribble, data, 4);
  for (int k = 0; k < 64; ++k) {
    switch ((k + (size ? data[k % size] : 0)) % 5) {
      case 0: sim::track_play(e, t); break;
      case 1: sim::track_play_loop(e, t); break;
      case 2: sim::track_play_back(e, t); break;
      case 3: sim::track_play_reset(t, int32_t(scribble % 7) - 1); break;
      default: track[project::word::track_position] += scribble; break;
    }
  }
  return 0;
}
