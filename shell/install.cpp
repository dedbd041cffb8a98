// Connects the subsystems at start-up: the aspect loaders of each element type and the
// follow-up steps of object initialisation.
#include "shell/install.h"

#include <string>

#include "presentation/image.h"
#include "project/element.h"
#include "project/objects.h"

namespace shell {
namespace {

bool sprite(const std::string& path, int object, int) {
  overlay::load_sprite(path, object);
  return true;
}
bool frame(const std::string& path, int object, int) {
  overlay::load_frame(path, object);
  return true;
}
bool counter(const std::string& path, int object, int) {
  overlay::load_counter(path, object);
  return true;
}
bool background(const std::string& path, int object, int) {
  overlay::load_background(path, object);
  return true;
}
bool flat_shape(const std::string& path, int object, int element) {
  const int options = core::to_int(project::line_field(element, project::field::options));
  overlay::load_flat_shape(path, object, (options & project::option::no_auto_translucency) != 0);
  return true;
}

}  // namespace

void install_subsystems() {
  project::set_aspect_loader(project::kSprite, sprite);
  project::set_aspect_loader(project::kFrame, frame);
  project::set_aspect_loader(project::kCounter, counter);
  project::set_aspect_loader(project::kBackground, background);
  project::set_aspect_loader(project::kFlatShape, flat_shape);
}

}  // namespace shell
