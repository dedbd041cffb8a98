// The table of the 14 run modes, the run marker, the exit choice and the dispatcher that runs
// the job named by runmode.ini.
#include "shell/dispatch.h"

#include <csignal>
#include <cstdlib>
#include <string>

#include "brain/executor.h"
#include "core/arena.h"
#include "core/files.h"
#include "distribution/list_screen.h"
#include "distribution/program_stamp.h"
#include "distribution/runtime.h"
#include "platform/platform.h"
#include "shell/flat_view.h"
#include "shell/jobs.h"
#include "shell/session.h"
#include "tools/brain_params/brain_params.h"
#include "tools/collision_map/collision_map.h"
#include "tools/model_editor/model_editor.h"
#include "tools/settings/animation_rename.h"
#include "tools/settings/explosion.h"
#include "tools/settings/settings_tools.h"
#include "tools/virtual_editor/virtual_editor.h"
#include "input/typed_keys.h"
#include "core/config.h"
#include "platform/messages.h"

namespace shell {
namespace {

void job_virtual_editor() { tools::vedit::run_virtual_editor(draw_flat_view); }

// The jobs by run mode. A job that is not part of this build says so and the engine exits.
const RunMode kRunModeTable[kRunModes] = {
    {0, "stand-alone multi-project runtime", dist::run_stand_alone, false},
    {1, "project player", job_play, false},
    {2, "collision-map editor", tools::run_collision_map_editor, true},
    {3, "virtual editor", job_virtual_editor, true},
    {4, "element panel", job_element_panel, true},
    {5, "brain parameter editor", tools::run_brain_parameter_editor, true},
    {6, "self-executable compiler", dist::run_list_editor, false},
    {7, "3D model editor", tools::run_model_editor, false},
    {8, "explosion generator", tools::run_explosion_generator, false},
    {9, "animation rename", tools::run_animation_rename, false},
    {10, "scan-code finder", tools::run_scan_code_finder, false},
    {11, "engine settings", tools::run_engine_settings, true},
    {12, "visibility settings", tools::run_visibility_settings, true},
    {13, "brain editor", job_brain_editor, true},
};

// The run modes that work on the current element.
bool takes_element(int mode) { return (mode >= 3 && mode <= 5) || mode == 13; }

void run_marker_delete() { core::delete_file(core::config().base + "temp/wasok.dat"); }

void run_marker_write() {
  const std::string path = core::config().base + "temp/wasok.dat";
  if (core::open_write(0, path)) {
    core::select_write(0);
    core::print_line("wasok");
    core::unselect_write();
    core::close_slot(0);
  }
}

// The front end's tests end a play as a crash would: ZUVEL_TEST_PLAY_SIGNAL=N makes the engine
// raise signal N once the run marker is gone. Only the process that asks for it is hurt.
void raise_test_signal() {
  const char* text = std::getenv("ZUVEL_TEST_PLAY_SIGNAL");
  const int sig = text ? std::atoi(text) : 0;
  if (sig <= 0) return;
  std::signal(sig, SIG_DFL);  // the signal's own end, whatever handler was set for it
  std::raise(sig);
}

void show_exit_choice(int code) {
  if (code == -1) return;
  std::string text = exit_choice_prefix(code);
  if (code >= 0) text += std::to_string(code);
  platform::message(text);
}

}  // namespace

// The mode is used directly as the index, so row n of the table must describe mode n. Null for a
// mode outside the table.
const RunMode* run_mode_entry(int mode) {
  if (mode < 0 || mode >= kRunModes) return nullptr;
  return &kRunModeTable[mode];
}

const char* exit_choice_prefix(int exit_code) {
  switch (exit_code) {
    case -1: return "";
    case -2: return "When compiled, exit to end screen";
    case -3: return "When compiled, exit directly to Windows";
    default: return "When compiled, exit to sub-project ";
  }
}

namespace {
void say_unavailable(const RunMode& entry) {
  platform::message(std::string("The ") + entry.job + " (run mode " + std::to_string(entry.mode) +
                    ") is not available in this version of the engine.");
}
}  // namespace

bool dispatch() {
  Session& s = session();
  platform::show_cursor(false);
  // Keys typed before the start are dropped.
  platform::pump();
  input::reset_typed_keys();

  if (dist::program_locked()) s.run_mode = 0;  // a game's program runs no tool
  const RunMode* entry = run_mode_entry(s.run_mode);
  if (!entry) {
    platform::show_cursor(true);
    return false;  // any other value does nothing
  }
  if (s.run_mode == 0) {
    core::config().data = core::config().base;
    core::config().engine_file = core::config().base + "temp.tmp";
    core::config().standalone = true;
  } else {
    core::config().data = core::config().base + "data/";
    core::config().standalone = false;
    std::fill_n(arena::block(arena::Block::collision_map), 65536, uint8_t(0));
    jobs_load_settings();
    wait_mouse_release();
    flush_input();
    jobs_load_project();
    s.selection = s.element;
    if (takes_element(s.run_mode)) jobs_limit_element();
  }

  const bool available = entry->run != nullptr;
  if (!available) {
    say_unavailable(*entry);
  } else if (s.run_mode == 1) {
    run_marker_delete();
    raise_test_signal();
    brain::set_exit_choice(-1);
    entry->run();
    show_exit_choice(brain::exit_choice());
    s.selection = s.element;
    jobs_report_track();
    run_marker_write();
  } else {
    entry->run();
    if (entry->save_after) jobs_save_settings_and_project();
  }
  platform::show_cursor(true);
  return available;
}

}  // namespace shell
