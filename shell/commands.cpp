#include "shell/commands.h"

namespace overlay {
int cmd_convert(shell::CommandContext& ctx);  // presentation/overlay_commands.cpp
}  // namespace overlay

namespace shell {

int cmd_run_mode(CommandContext& ctx);  // shell/engine.cpp

// Sub-command table. Two-word names ("brain check") match the first two arguments.
const std::vector<Command>& commands() {
  static const std::vector<Command> table = {
      {"run-mode", "run-mode N [PROJECT] [--element K]   run job N as the front end would", cmd_run_mode},
      {"convert", "convert IN.pcx OUT.ppm   decode a PCX image through its palette into a PPM", overlay::cmd_convert},
  };
  return table;
}

}  // namespace shell
