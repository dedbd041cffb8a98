// The dispatcher's steps around a job (settings and project files, the element limit, input
// waits) and the entry points of the jobs.
#include "shell/jobs.h"

#include <string>

#include "brain/compiler.h"
#include "input/input.h"
#include "platform/platform.h"
#include "project/element.h"
#include "project/project_file.h"
#include "project/settings.h"
#include "shell/play.h"
#include "shell/session.h"
#include "simulation/track.h"
#include "tools/brain_editor/brain_editing.h"
#include "tools/element_panel/element_panel.h"
#include "tools/gui.h"
#include "brain/executor.h"
#include "shell/dispatch.h"
#include "core/config.h"
#include "platform/messages.h"

namespace shell {

void jobs_load_settings() { project::settings_load(); }

void jobs_load_project() {
  Session& s = session();
  brain::set_base_folder(core::config().base);
  project::project_load(s.project_path);
  project::ElementList& list = project::elements();
  list.current = list.selection_first = list.selection_last = s.element;
}

namespace {
void report_unsaved(const std::string& path) { platform::message(project::write_failure_text(path)); }
}  // namespace

void jobs_save_settings_and_project() {
  std::string failed;
  if (!project::settings_save(&failed)) report_unsaved(failed);
  const std::string& path = session().project_path;
  if (path.size() >= 4 && !project::project_save(path)) report_unsaved(path);
}

void jobs_limit_element() {
  Session& s = session();
  const int last = project::elements().last;
  if (s.element > last) s.element = last < 0 ? 0 : last;
  if (s.element < 0) s.element = 0;
  project::elements().current = s.element;
}

void jobs_report_track() {
  if (sim::recorded_bytes() == 0) return;
  const std::string path = core::config().base + sim::kRecordedTrack;
  if (!sim::save_recording(path)) {
    report_unsaved(path);
    return;
  }
  platform::message(sim::track_report_text());
}

void job_play() { play_project(); }

void job_brain_editor() { tools::edit_brain(session().element); }

namespace {
// Ctrl+Space in the panel: the project in memory plays, then its exit setting is shown.
void panel_test_play() {
  brain::set_exit_choice(-1);
  play_project();
  const int code = brain::exit_choice();
  if (code == -1) return;
  std::string text = exit_choice_prefix(code);
  if (code >= 0) text += std::to_string(code);
  tools::message_box(text, " OK ", " OK ");
}
}  // namespace

void job_element_panel() {
  tools::PanelServices services;
  services.test_play = panel_test_play;
  tools::run_element_panel(services);
  session().element = project::elements().current;
}

void wait_mouse_release() { input::wait_release(); }
void flush_input() { input::flush_input(); }

}  // namespace shell
