/*
 * Gives overlay code its access to files, folders, elements and the pointer by forwarding to other
 * layers, and hands out project-pool memory by advancing one shared fill offset. A reset rewinds
 * that offset to zero, so blocks taken earlier are then handed out again.
 */
#include "presentation/overlay_env.h"

#include "core/arena.h"
#include "core/files.h"
#include "platform/platform.h"
#include "project/element.h"
#include "shell/session.h"

namespace overlay {
namespace {
size_t g_pool_fill = 0;
}

bool read_file(std::string_view path, std::string& out) { return core::read_whole(path, out); }

bool file_present(std::string_view path) { return core::file_exists(path) != 0; }

std::string base_folder() { return shell::session().base; }

std::string data_folder() {
  const shell::Session& s = shell::session();
  if (!s.data.empty()) return s.data;
  return s.base + "data/";
}

int last_element_index() { return project::elements().last; }

void pointer_position(int& x, int& y) {
  const platform::InputState& in = platform::input();
  x = in.mouse_x;
  y = in.mouse_y;
}

uint8_t* pool_take(size_t bytes) {
  if (!arena::ready() && !arena::init()) return nullptr;
  const size_t size = arena::block_size(arena::Block::project_pool);
  // Rounds up to a multiple of 4, so 5 becomes 8. A refused request leaves the fill offset
  // unchanged.
  bytes = (bytes + 3) & ~size_t(3);
  if (bytes > size - g_pool_fill) return nullptr;
  uint8_t* p = arena::block(arena::Block::project_pool) + g_pool_fill;
  g_pool_fill += bytes;
  return p;
}

void project_pool_reset() { g_pool_fill = 0; }

}  // namespace overlay
