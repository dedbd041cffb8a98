#include "shell/commands.h"

namespace shell {

int cmd_run_mode(CommandContext& ctx);  // shell/engine.cpp

// Sub-command table. Two-word names ("brain check") match the first two arguments.
const std::vector<Command>& commands() {
  static const std::vector<Command> table = {
      {"run-mode", "run-mode N [PROJECT] [--element K]   run job N as the front end would", cmd_run_mode},
  };
  return table;
}

}  // namespace shell
