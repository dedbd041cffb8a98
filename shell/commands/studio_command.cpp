// `zuvel studio [PROJECT.prj]`: the front end, on the projects screen or on the named project.
#include <cstdio>

#include "core/files.h"
#include "shell/commands/commands.h"
#include "shell/engine.h"
#include "shell/session.h"
#include "tools/studio/launch.h"

namespace shell {

int cmd_studio(CommandContext& ctx) {
  if (ctx.args.size() > 1) {
    std::fprintf(stderr, "usage: zuvel studio [PROJECT.prj]\n");
    return 2;
  }
  const std::string project = ctx.args.empty() ? "" : ctx.args[0];
  if (!project.empty() && !core::file_exists(project)) {
    std::fprintf(stderr, "zuvel: cannot open the project %s\n", project.c_str());
    return 1;
  }
  // The tools open as the studio does (window or full screen); the studio's input script is
  // its own.
  tools::studio::ChildOptions children;
  children.window_scale = session().window_scale;
  if (!ctx.brain_backend.empty()) children.extra = {"--brain-backend", ctx.brain_backend};
  tools::studio::set_child_options(children);
  return run_studio(project);
}

}  // namespace shell
