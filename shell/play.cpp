// The run loop of a project: preparation, the tick steps, the finish test and the end of run,
// with the run's saved globals and notices.
#include "shell/play.h"

#include <cstdio>
#include <cstring>

#include "project/brainfile.h"
#include "brain/executor.h"
#include "shell/run_functions.h"
#include "core/arena.h"
#include "core/files.h"
#include "input/input.h"
#include "platform/platform.h"
#include "project/element.h"
#include "project/objects.h"
#include "shell/play_steps.h"
#include "shell/session.h"
#include "input/typed_keys.h"
#include "core/config.h"

namespace shell {
namespace {

// The current run, and the collision map as it was before the run (brains may change it).
struct RunState {
  PlayState play;
  uint8_t map_backup[65536] = {};
  void reset() { *this = RunState{}; }
};
constinit RunState g_run;

// Steps of the run loop.
void tick_steps() {
  input::pump();
  input::next_typed_key();
  play_steps::advance_races();
  play_steps::detect_collisions();
  input::poll_joysticks();
  play_steps::run_brains();
}

// A headless run whose input is used up (or that has none), or a scripted run whose script is
// used up, would never end without a tick limit: it ends as Esc would.
bool finished() {
  const Session& s = session();
  if (brain::exit_choice() != -1 || input::last_scan_code() == 1) return true;
  const bool unattended = core::config().headless || !s.input_script.empty();
  return unattended && s.ticks < 0 &&
         (s.input_script.empty() ? platform::waiting_is_futile() : platform::input_exhausted());
}

void load_saved_globals(const std::string& file) {
  int32_t* g = project::globals();
  std::memset(g, 0, 8192);
  const std::string path = file.empty() ? core::config().base + "temp/globvars.dat" : file;
  if (core::file_size(path) >= 8192) core::read_block(path, 0, 8192, g);
}

}  // namespace

PlayState& play_state() { return g_run.play; }

void notice(const char* text) {
  if (core::config().standalone) return;  // the level's loading picture stays on the screen
  if (session().verbose) std::fprintf(stderr, "%s\n", text);
  play_steps::show_notice(text);
}
void notice_remove() {
  if (!core::config().standalone) play_steps::remove_notice();
}

void play_project(const PlayOptions& play_options) {
  Session& s = session();
  input::flush_input();
  input::wait_release();
  g_run.reset();
  g_run.play.playing = true;
  play_steps::save_run_settings();
  load_saved_globals(play_options.globals_file);
  brain::set_exit_choice(-1);
  g_run.play.random_start = true;
  g_run.play.quality_copy = core::config().quality;
  brain::debug_bar_reset();
  forget_refused_programs();

  project::InitOptions init;
  init.random_start = true;
  init.standalone = core::config().standalone;
  init.unpack_file = core::config().engine_file;
  notice("Loading data, please wait...");
  input::flush_input();  // keys typed while the objects load are dropped
  project::load_aspects(init);
  notice_remove();
  notice("Initializing objects, please wait...");
  project::init_states(init, play_steps::operand_reader());
  notice_remove();
  notice("Compiling brains, please wait...");
  play_steps::compile_brains();
  notice_remove();
  platform::surface_clear(platform::back_buffer());
  platform::surface_clear(platform::front_buffer());
  play_steps::start_sound();
  if (play_options.after_prepare) play_options.after_prepare();
  std::memcpy(g_run.map_backup, arena::block(arena::Block::collision_map), sizeof g_run.map_backup);
  play_steps::overlay_start();

  for (int i = 0; i < 4; ++i) play_steps::run_brains();
  g_run.play.suppress_present = true;
  play_steps::draw();
  g_run.play.suppress_present = false;
  play_steps::refresh_frames();

  TickSteps steps;
  steps.tick = tick_steps;
  steps.draw = play_steps::draw;
  steps.finished = finished;
  TickOptions options;
  options.fast = s.fast;
  options.max_ticks = s.ticks;
  const TickReport report = run_tick_loop(steps, options);
  g_run.play.ticks = report.ticks;
  g_run.play.draws = report.draws;
  if (s.verbose && report.draws > 0)
    std::fprintf(stderr, "zuvel: %d ticks, %d drawn, %.2f ms a drawn frame (draw and present)\n", report.ticks,
                 report.draws, report.draw_seconds * 1000 / report.draws);

  play_steps::overlay_end();
  std::memcpy(arena::block(arena::Block::collision_map), g_run.map_backup, sizeof g_run.map_backup);
  g_run.play.random_start = false;
  play_steps::restore_run_settings();
  g_run.play.playing = false;
  play_steps::release_run();
  input::wait_release();
  input::flush_input();
  play_steps::close_video();
}

}  // namespace shell
