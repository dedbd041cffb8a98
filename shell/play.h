// The project run loop: prepare every element, warm up, then a fixed 30 ticks per second of
// input, collisions and brains, drawing whenever the loop is on schedule; then the end of run.
#pragma once
#include <cstdint>
#include <string>

namespace shell {

// The steps of one pass of the tick loop. `tick` is steps 3 to 8 (input, typed key, races,
// collisions, joysticks, brains); `draw` updates and presents the picture; `finished` is the
// test of step 9.
struct TickSteps {
  void (*tick)() = nullptr;
  void (*draw)() = nullptr;
  bool (*finished)() = nullptr;
};

struct TickOptions {
  bool fast = false;    // ticks back to back without waiting for wall time, every tick drawn
  int max_ticks = -1;   // leave after this many ticks, as Esc would (-1: no limit)
};

struct TickReport {
  int ticks = 0;
  int draws = 0;
  double draw_seconds = 0;  // wall time spent drawing and presenting
};

// Runs the tick loop until `finished` or max_ticks. Logic keeps 30 ticks per second of timer
// time; a draw is dropped whenever the loop is behind its schedule.
TickReport run_tick_loop(const TickSteps& steps, const TickOptions& options);

// Restarts the schedule after a wait that stopped the game (pause, blocking media, message
// boxes): the next tick is due one tick length from now, so no catch-up follows.
void restart_tick_schedule();

// Sleeps about `units` timer units (1/4500 s); tests install a function that advances an
// injected clock instead.
using SleepFunction = void (*)(uint32_t units);
void set_sleep_function(SleepFunction fn);

// What a caller of play_project changes about a run (the multi-project runtime plays its levels
// through it).
struct PlayOptions {
  std::string globals_file;          // read into the globals before the run ("": temp/globvars.dat)
  void (*after_prepare)() = nullptr; // brains compiled and sound started, before the warm-up
};

// Plays the loaded project and returns when the run ends; brain::exit_choice() holds the
// exit choice the brains made.
void play_project(const PlayOptions& options = {});

// State of the current run.
struct PlayState {
  bool playing = false;        // set for the whole run
  bool random_start = false;   // start-value spreads are applied
  bool suppress_present = false;
  uint32_t quality_copy = 0;   // quality word as engine_get / engine_set see it
  int view_mode = 0;           // 0 the 3D scene; 1 top, 2 back, 3 right flat view
  int32_t view_zoom = 16384;
  int ticks = 0;               // ticks of the tick loop in this run
  int draws = 0;
};
PlayState& play_state();

// Status notices shown while a run prepares ("Loading data, please wait...").
void notice(const char* text);
void notice_remove();

}  // namespace shell
