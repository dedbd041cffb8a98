// The one table of sub-commands: name, usage line and handler of each.
#include "shell/commands/commands.h"

namespace shell {

// Joins the names typed after `zuvel` to the functions that carry them out. The handlers are
// declared here by hand and defined in the files named beside them, so namespace and parameter
// must agree in both places or the link fails. commands() hands out the finished table, and a
// handler's int result tells success or failure. A new command needs a declaration here and a row
// below.
int cmd_run_mode(CommandContext& ctx);         // shell/engine.cpp
// cmd_demo calls this one too, with a copy of its context whose only argument is the demo project.
int cmd_play(CommandContext& ctx);             // shell/engine.cpp
int cmd_demo(CommandContext& ctx);             // shell/commands/demo_command.cpp
int cmd_check(CommandContext& ctx);            // shell/commands/check_command.cpp
int cmd_studio(CommandContext& ctx);           // shell/commands/studio_command.cpp
int cmd_inspect(CommandContext& ctx);          // shell/commands/project_commands.cpp
int cmd_project_resave(CommandContext& ctx);   // shell/commands/project_commands.cpp
int cmd_convert(CommandContext& ctx);          // shell/commands/convert_command.cpp
// Stores its list and library choice first, then passes on to cmd_run_mode with "6" as the job.
int cmd_compile_game(CommandContext& ctx);     // shell/commands/distribution_commands.cpp
int cmd_brain_check(CommandContext& ctx);      // shell/commands/brain_commands.cpp
int cmd_brain_dump(CommandContext& ctx);       // shell/commands/brain_commands.cpp
int cmd_brain_run(CommandContext& ctx);        // shell/commands/brain_commands.cpp
int cmd_brain_functions(CommandContext& ctx);  // shell/commands/brain_commands.cpp
int cmd_brain_reference(CommandContext& ctx);  // shell/commands/brain_commands.cpp

// Sub-command table. Two-word names ("brain check") match the first two arguments.
const std::vector<Command>& commands() {
  // Built on the first call and kept until the program ends, so the returned reference stays
  // valid. The fourth value of a row is runs_brains; rows without it get false. A command that
  // compiles or runs brains without the engine's start-up of its own needs true here, as check and
  // brain check have.
  static const std::vector<Command> table = {
      {"studio", "studio [PROJECT.prj]   the studio: make and open projects, edit their elements, start the tools", cmd_studio},
      {"play", "play PROJECT.prj [--fast] [--ticks N] [--dump-states F] [--state-hashes F]   play a project", cmd_play},
      {"demo", "demo [gallery]   play the demo race (headless: 600 ticks of its scripted lap and a screenshot)", cmd_demo},
      {"compile-game", "compile-game [LIST.mlv] [--no-libraries]   Create Executable from the current (or that) multi-project list", cmd_compile_game},
      {"run-mode", "run-mode N [PROJECT] [--element K]   run job N as the front end would", cmd_run_mode},
      {"check", "check PROJECT.prj   name every problem of a project as file:line: message", cmd_check, true},
      {"inspect", "inspect FILE   describe a project (.prj) and its elements", cmd_inspect},
      {"project resave", "project resave IN.prj OUT.prj   load a project and save it again", cmd_project_resave},
      {"convert", "convert IN.pcx OUT.ppm   decode a PCX image through its palette into a PPM", cmd_convert},
      {"brain check", "brain check FILE   compile FILE as a brain; print file:line: messages, or ok with its counts", cmd_brain_check, true},
      {"brain dump", "brain dump FILE   print the compiled code of FILE in hex", cmd_brain_dump, true},
      {"brain run", "brain run FILE [--passes N]   run FILE's brain N passes; print its variables", cmd_brain_run, true},
      {"brain functions", "brain functions [NAME] [--pending]   list the built-in functions, or show one", cmd_brain_functions},
      {"brain reference", "brain reference [--output FILE]   the brain language reference (Markdown)", cmd_brain_reference},
  };
  return table;
}

}  // namespace shell
