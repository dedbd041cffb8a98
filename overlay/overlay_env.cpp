// The overlay's access to the rest of the engine: files, folders, the element count, the mouse
// pointer and the project data pool.
#include "overlay/overlay_env.h"

#include "core/arena.h"
#include "core/files.h"
#include "platform/platform.h"
#include "project/element.h"
#include "project/objects.h"
#include "core/config.h"

namespace overlay {

bool read_file(std::string_view path, std::string& out) {
  return core::read_resource(path, out, core::kMaxPoolFile);
}

bool file_present(std::string_view path) { return core::resource_exists(path, core::kMaxPoolFile) != 0; }

std::string base_folder() { return core::base_folder(); }

std::string data_folder() { return core::data_folder(); }

int last_element_index() { return project::elements().last; }

void pointer_position(int& x, int& y) {
  const platform::InputState& in = platform::input();
  x = in.mouse_x;
  y = in.mouse_y;
}

// The one project data pool and its fill point.
uint8_t* pool_take(size_t bytes) {
  if (!arena::ready() && !arena::init()) return nullptr;
  return project::pool_alloc(bytes);
}

}  // namespace overlay
