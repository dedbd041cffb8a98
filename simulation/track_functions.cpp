// The track and race rows of the built-in function table.
#include "brain/functions.h"
#include "simulation/handler_rows.h"
#include "simulation/race.h"
#include "simulation/track.h"

namespace brain {
using sim_rows::el;

// Binds the track and race handlers to the brain's function table, one row per function. The
// arguments come from the registers of the call in the order eax, ebx, ecx, edx. Where a handler
// expects an element or track, the register first goes through el(), while plain numbers are
// passed as they are. The VOID rows wrap handlers without a result and the VALUE rows those whose
// result goes back to the caller.
ZUVEL_SIM_VOID(track_record, sim::track_record(el(r.eax)))
ZUVEL_SIM_VOID(track_record_reset, sim::track_record_reset(); (void)r)
ZUVEL_SIM_VALUE(track_play, sim::track_play(el(r.eax), el(r.ebx)))
ZUVEL_SIM_VALUE(track_play_loop, sim::track_play_loop(el(r.eax), el(r.ebx)))
ZUVEL_SIM_VALUE(track_play_back, sim::track_play_back(el(r.eax), el(r.ebx)))
ZUVEL_SIM_VOID(track_play_reset, sim::track_play_reset(el(r.eax), r.ebx))
ZUVEL_SIM_VOID(race_on, sim::race_on(el(r.eax)))
ZUVEL_SIM_VOID(race_off, sim::race_off(el(r.eax)))
ZUVEL_SIM_VALUE(race_lap, sim::race_lap(el(r.eax)))
ZUVEL_SIM_VALUE(race_next_checkpoint, sim::race_next_checkpoint(el(r.eax)))
ZUVEL_SIM_VALUE(race_position, sim::race_position(el(r.eax)))
ZUVEL_SIM_VOID(race_lap_set, sim::race_lap_set(el(r.eax), r.ebx))
ZUVEL_SIM_VOID(race_next_checkpoint_set, sim::race_next_checkpoint_set(el(r.eax), r.ebx))
ZUVEL_SIM_VALUE(checkpoint, sim::checkpoint(el(r.eax), r.ebx))
ZUVEL_SIM_VOID(checkpoint_add, sim::checkpoint_add(r.eax, r.ebx, r.ecx, r.edx))
ZUVEL_SIM_VOID(checkpoint_reset, sim::checkpoint_reset(); (void)r)
ZUVEL_SIM_VOID(checkpoint_height_set, sim::checkpoint_height_set(r.eax, r.ebx))

#undef ZUVEL_SIM_VOID
#undef ZUVEL_SIM_VALUE

}  // namespace brain
