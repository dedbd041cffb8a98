// Sub-commands of the engine program (`zuvel NAME ...`). One table in shell/commands/commands.cpp;
// each command's code is a file of shell/commands/ (play and run-mode: shell/engine.cpp) and adds
// one line to the table.
#pragma once
#include <string>
#include <vector>

namespace shell {

// What every sub-command receives: its own arguments (after the sub-command name, with the
// common options below already removed) and the resolved common options.
struct CommandContext {
  std::vector<std::string> args;
  std::string base;           // base folder, ends with '/'
  bool headless = false;      // --headless, or no display available
  bool verbose = false;       // --verbose
  int window_scale = 0;       // --window[=SCALE]
  std::string brain_backend;  // --brain-backend native|interp ("" = default)
};

struct Command {
  const char* name;   // first word after `zuvel`, may hold a blank for two-word commands
  const char* usage;  // one line for `zuvel --help`; names every option the command takes
  int (*run)(CommandContext& ctx);
  // Runs brains: the engine's start-up (string pool, data folder, math tables) comes first.
  bool runs_brains = false;
};

const std::vector<Command>& commands();

}  // namespace shell
