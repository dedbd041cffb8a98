// Connects the subsystems at start-up: each installs its aspect loaders, follow-up steps of
// object initialisation and hooks.
#include "shell/install.h"

#include "brain/executor.h"
#include "core/files.h"
#include "distribution/runtime.h"
#include "network/session.h"
#include "platform/messages.h"
#include "scene/bridge.h"
#include "overlay/overlay_present.h"
#include "project/element.h"
#include "shell/play.h"
#include "shell/play_steps.h"
#include "shell/session.h"
#include "simulation/install.h"
#include "tools/gui.h"

namespace shell {
namespace {

// One level of the stand-alone runtime, played as `zuvel play` plays a project.
void play_runtime_level(const std::string& path, const std::string& globals_file,
                        void (*after_prepare)()) {
  session().project_path = path;
  PlayOptions options;
  options.globals_file = globals_file;
  options.after_prepare = after_prepare;
  play_project(options);
}

}  // namespace

void install_subsystems() {
  dist::set_play_hooks({play_runtime_level, play_steps::close_video});
  brain::set_schedule_restart(restart_tick_schedule);  // after a pass the watchdog cut short
  platform::set_notice_handlers({notice, notice_remove});  // notices of the lower layers
  overlay::start_overlay();  // screen format, panels, normal font, 2D aspect loaders
  scene::install();
  sim::install();  // track and boundary loaders, ground, collision and race set-up
  net::install();  // executor steps, global_set refresh, network tables
  tools::install_gui();  // message boxes, notices and the compile-error box on the canvas
  core::set_file_reporter(project::report);  // files not read (not plain, too large)
}

}  // namespace shell
