// The element panel's sound selector: a WAV file chosen in the list browser goes into field 3.
#include "sound/selector.h"

#include "project/element.h"
#include "project/project_file.h"

namespace sound {

bool select_sound(int element, const SelectorServices& services) {
  if (!services.list_browser || element < 0 || element > project::elements().last) return false;
  const std::string start(project::line_path(element, project::field::sound));
  const std::string chosen = services.list_browser(start, "*.wav");
  if (chosen.empty()) {
    if (services.message_box) services.message_box("File not found", "ok", "ok");
    return false;
  }
  return project::line_field_set(element, project::field::sound, project::path_to_file(chosen));
}

}  // namespace sound
