// The toolkit installed into the engine: the shell's message boxes, the notices of the run
// loop and the project loader, the project model's reports and the brain compiler's error box.
#include <string>
#include <vector>

#include "brain/compiler.h"
#include "platform/platform.h"
#include "project/element.h"
#include "project/project_file.h"
#include "core/config.h"
#include "tools/gui.h"
#include "platform/messages.h"

namespace tools {
namespace {

void project_notice(std::string_view text) {
  if (text.empty()) remove_notice();
  else show_notice(text);
}

// The compile-error box: modal with a display, standard error and OK headless.
void brain_error(std::string_view text) { engine_message(std::string(text), {" OK "}); }

// What the project model reports (a save that failed, a line too long, a full list), the
// same way.
void project_report(std::string_view text) { engine_message(std::string(text), {" OK "}); }

}  // namespace

int engine_message(const std::string& text, const std::vector<std::string>& buttons) {
  if (platform::display_headless())
    return platform::message_box(core::kProductName, text, buttons.empty() ? std::vector<std::string>{" OK "} : buttons);
  const std::string first = buttons.empty() || buttons[0].empty() ? " OK " : buttons[0];
  return message_box(text, first, buttons.size() > 1 ? std::string_view(buttons[1]) : std::string_view());
}

void install_gui() {
  platform::set_message_handler(engine_message);
  project::set_notice(project_notice);
  project::set_reporter(project_report);
  brain::set_error_reporter(brain_error);
}

}  // namespace tools
