// The brain editing procedure of one element: its brain file made sure of, the external editor
// or the built-in one with save-as and load, and the header check that resets the element's
// parameters when the brain's declarations changed.
#include "tools/brain_editor/brain_editing.h"

#include <chrono>
#include <string>
#include <thread>

#include "core/config.h"
#include "core/files.h"
#include "overlay/canvas.h"
#include "overlay/font.h"
#include "platform/platform.h"
#include "project/brainfile.h"
#include "project/element.h"
#include "project/project_file.h"
#include "project/settings.h"
#include "tools/brain_editor/text_editor.h"
#include "tools/brain_params/brain_params.h"
#include "tools/browsers/browser.h"
#include "tools/gui.h"

namespace tools {
namespace {

constexpr std::string_view kLibraryBrain = "brains/null_.brn";

// The path of element's brain; an element without one ("-") first gets a new private brain
// copy. A brain file that does not exist starts as a copy of the empty library brain.
std::string brain_file(int element) {
  const std::string base = core::base_folder();
  const std::string_view reference = project::brain_reference(element);
  std::string path;
  if (reference.empty() || reference == "-") {
    // Never a file named "-": the element gets a private brain of its own first.
    path = project::new_private_brain_name().str();
    project::line_field_set(element, project::field::brain, project::path_to_file(path).view());
    core::copy_file(base + std::string(kLibraryBrain), path);
  } else {
    path = project::line_path(element, project::field::brain).str();
    if (!core::file_exists(path)) core::copy_file(base + std::string(kLibraryBrain), path);
  }
  return path;
}

// The external editor of data/curpaths.ini line 14, when it names an existing file.
std::string external_editor() {
  std::string path = project::path_from_file(project::browser_path(project::paths::brain_editor).view()).str();
  if (path.empty()) return "";
  if (path.front() != '/') path = core::base_folder() + path;
  path = core::resolve_path(path);
  return core::file_exists(path) ? path : "";
}

// The external editor on the brain: the window is handed over while it runs. False when it
// could not be started (said).
bool run_external_editor(const std::string& editor, const std::string& brain_path) {
  platform::minimise_window();
  const bool started = platform::run_program({editor, brain_path});
  platform::restore_window();
  // The window comes back when the platform reports it active again (at most two seconds).
  for (int i = 0; i < 200 && !platform::display_active() && !platform::waiting_is_futile(); ++i) {
    pump();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  platform::display_restore();
  wait_release();
  flush();
  if (!started)
    engine_message("The brain editor " + editor + " could not be started.|The built-in editor opens instead.",
                   {" OK "});
  return started;
}

void header_check(int element) {
  if (project::check_header(element)) engine_message(project::header_changed_message(element).str(), {" OK "});
}

// F2: a copy of the brain, already written by the editor, under a name of the library.
void save_as(const std::string& brain_path, std::string& name_default) {
  const std::string answer = input(500, name_default, "Save the current brain as...");
  overlay::canvas_clear();  // the question stands alone
  const std::string name = core::short_name(answer).str();
  name_default = name;
  if (name.empty()) return;
  const std::string target = core::base_folder() + "brains/" + name + ".brn";
  if (core::file_exists(target) &&
      message_box("Using the name '" + name + "' you will overwrite an existing brain", " CONTINUE ",
                  " ABORT ") == 2)
    return;
  if (!core::copy_file(brain_path, target)) project::report_write_failure(target);
}

// F1: another brain for the element, picked in the file browser. False when the user kept the
// brain being edited.
bool load(int element) {
  if (message_box("The current brain modifications will be lost!", " CONTINUE ", " ABORT ") == 2) return false;
  core::Str& last = project::browser_path(project::paths::brains);
  std::string folder = core::folder_part(last.view()).str();
  if (folder.empty()) folder = core::base_folder() + "brains/";
  const std::string title = "Select a brain for '" + std::string(project::line_field(element, project::field::name)) + "'";
  const std::string chosen = thumbnail_browser(folder, browse::kBrain, title);
  if (chosen.empty()) return true;
  core::assign(last, chosen);
  if (project::assign_brain(element, chosen)) edit_brain_parameters(element);
  return true;
}

}  // namespace

void edit_brain(int element) {
  if (element < 0 || element > project::elements().last) return;
  overlay::select_font(overlay::kFontNormal);
  std::string name_default;
  for (;;) {
    const std::string path = brain_file(element);
    const std::string editor = external_editor();
    if (!editor.empty() && run_external_editor(editor, path)) {
      header_check(element);
      return;
    }
    bool reload = false;
    while (!reload) {
      switch (edit_text_file(path)) {
        case kEditorSaveAs: save_as(path, name_default); break;
        case kEditorLoad: reload = load(element); break;
        case kEditorReopen: break;
        default:
          header_check(element);
          return;
      }
    }
  }
}

}  // namespace tools
