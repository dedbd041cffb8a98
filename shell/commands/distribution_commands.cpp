// `zuvel compile-game [LIST.mlv] [--no-libraries]`: Create Executable without the list screen,
// for scripts and tests (--no-libraries leaves lib/ out).
#include <cstdio>

#include "distribution/list_screen.h"
#include "shell/commands/commands.h"

namespace shell {

int cmd_run_mode(CommandContext& ctx);  // shell/engine.cpp

int cmd_compile_game(shell::CommandContext& ctx) {
  std::string list;
  bool libraries = true;
  for (const std::string& a : ctx.args) {
    if (a == "--no-libraries") libraries = false;
    else if (list.empty()) list = a;
    else {
      std::fprintf(stderr, "usage: zuvel compile-game [LIST.mlv] [--no-libraries]\n");
      return 2;
    }
  }
  dist::set_compile_without_screen(list, libraries);
  ctx.args = {"6"};
  return cmd_run_mode(ctx);
}

}  // namespace shell
