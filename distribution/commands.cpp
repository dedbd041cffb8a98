// `zuvel compile-game [LIST.mlv]`: Create Executable without the list screen, for scripts.
#include <cstdio>

#include "distribution/list_screen.h"
#include "shell/commands.h"

namespace shell {
int cmd_run_mode(CommandContext& ctx);  // shell/engine.cpp
}

namespace dist {

int cmd_compile_game(shell::CommandContext& ctx) {
  if (ctx.args.size() > 1) {
    std::fprintf(stderr, "usage: zuvel compile-game [LIST.mlv]\n");
    return 2;
  }
  set_compile_without_screen(ctx.args.empty() ? std::string() : ctx.args[0]);
  ctx.args = {"6"};
  return shell::cmd_run_mode(ctx);
}

}  // namespace dist
