#include "shell/jobs.h"

#include "input/input.h"
#include "platform/platform.h"
#include "shell/session.h"
#include "shell/typed_keys.h"

namespace shell {

// Settings, project and track files join these steps as the project model and the run loop
// become part of the build.
void jobs_load_settings() {}
void jobs_load_project() {}
void jobs_save_settings_and_project() {}
void jobs_limit_element() {}
void jobs_report_track() {}

void job_play() {
  message("The project player (run mode 1) is not available in this version of the engine.");
}

void wait_mouse_release() { input::wait_release(); }
void flush_input() { input::flush_input(); }
}  // namespace shell
