// The steps the dispatcher takes around a job: settings and project files, input waits, and
// the job entry points of the subsystems that are part of this build.
#pragma once

namespace shell {

void jobs_load_settings();            // zuvel.ini and data/curpaths.ini
void jobs_load_project();             // the project of runmode.ini line 1
void jobs_save_settings_and_project();
void jobs_limit_element();            // current element within 0 .. the last element index
void jobs_report_track();             // "A N seconds track was successfully recorded!" notice

// Input waits used around jobs: pump until no mouse button is held; twenty passes of pumping
// with the typed-key queue emptied. Both end at once when no input can ever arrive.
void wait_mouse_release();
void flush_input();

// Jobs.
void job_play();
void job_brain_editor();              // the brain of the current element
void job_element_panel();

}  // namespace shell
