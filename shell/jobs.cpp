#include "shell/jobs.h"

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

void wait_mouse_release() {
  while (platform::input().mouse_buttons != 0 && !platform::waiting_is_futile()) platform::pump();
}

void flush_input() {
  for (int i = 0; i < 20; ++i) {
    platform::pump();
    reset_typed_keys();
  }
}

}  // namespace shell
