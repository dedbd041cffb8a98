// Races: up to 1000 checkpoint gates (two end points and an optional height range, coarse
// units) and up to 255 racers, each with its lap and next gate, advanced once per tick.
#pragma once
#include <cstdint>

namespace sim {

constexpr int kCheckpoints = 1000;
constexpr int kMaxRacers = 255;

struct Checkpoint {
  int32_t x1, z1, x2, z2;  // the gate's ends
  int32_t top, bottom;     // INT32_MAX and INT32_MIN: no height limit
};
static_assert(sizeof(Checkpoint) == 24);

struct Racer {
  uint32_t element;
  int32_t lap, next, unused;
};
static_assert(sizeof(Racer) == 16);

int checkpoint_count();
const Checkpoint& checkpoint_at(int n);  // n in 0..999
int racer_count();
const Racer& racer_at(int i);

// Per tick, after input and before collision detection: every racer passing its next gate
// moves on to the following one; after the last gate it starts again at gate 0, one lap more.
void advance_racers();

// ---- Brain functions (element values; truth values -1 / 0) ------------------------------------
void checkpoint_add(int32_t x1, int32_t z1, int32_t x2, int32_t z2);
void checkpoint_height_set(int32_t top, int32_t bottom);
void checkpoint_reset();
// e passes gate n: inside the height range, within e's radius of the gate line and between its
// ends. A gate whose ends are equal is never passed.
int32_t checkpoint(uint32_t e, int32_t n);
void race_on(uint32_t e);
void race_off(uint32_t e);
int32_t race_lap(uint32_t e);  // lap, less 1 while the next gate is 0; -1 when not racing
void race_lap_set(uint32_t e, int32_t n);
int32_t race_next_checkpoint(uint32_t e);
void race_next_checkpoint_set(uint32_t e, int32_t n);
// Place in the race (1 leads): laps, then next gate, then the distance to the next gate's
// midpoint in units of 512 coarse units; equal distances share a place.
int32_t race_position(uint32_t e);

// Follow-up step of object initialisation: both tables emptied, every gate reset.
void reset_races();

}  // namespace sim
