// Run-control functions of the brain language and what they leave for the rest of the engine:
// exit, pause, save and resume through the state files, the run's engine settings word, the
// multi-project mode bits, the motion-state stack, flash, the debug value, date and time, the
// hardware-port functions and the file instructions run(, run_task(, globals_save( and
// globals_load(.
#pragma once
#include <cstdint>

namespace shell {

// The debug bar of `debug`, the exit choice of `exit` and the slot `resume`/`resume_x` found
// (with the exit choice -4) are kept with the executor (brain/executor.h), where the play loop
// and the multi-project runtime read them.

// The run functions' state back to a fresh start's: the motion-state stack emptied and the
// refusals forgotten; the date source and the started tasks stay.
void reset_run_state();

// ---- Motion-state stack ----------------------------------------------------------------------------
// 128 entries of words 3..14 (position, rotation, velocity, spin), shared by all brains, kept
// for the whole engine start.
constexpr int kMotionStackEntries = 128;
constexpr int kMotionStackWords = 12;
int motion_stack_depth();  // the engine never empties the stack

// ---- Date and time ------------------------------------------------------------------------------
struct DateTime {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;  // year with century
};
// The clock of year() ... second(); nullptr restores the local time of the system.
using DateSource = DateTime (*)();
void set_date_source(DateSource source);
DateTime date_now();

// ---- Programs started by run( and run_task( -----------------------------------------------------
// The argument vector of a command line: split at blanks, empty pieces dropped. At most 63
// arguments; the rest of the line is dropped.
constexpr int kMaxProgramArguments = 63;
// Starts the command line's program (posix_spawn, no shell). A program path without '/' is
// looked up in the base folder first, then on PATH; a relative path with '/' only in the base
// folder. Waits for the program's end unless task. Returns the process id, or -1 when nothing
// could be started.
int start_program(const char* command_line, bool task);

// Whether the current project may start the program of a command line (run( and run_task():
// the first time a project names one, a run with a display asks the user, naming the program
// and its arguments, and a YES is remembered for the project in data/runallow.txt (the user's
// own settings, which neither a project nor a brain can write); an unattended run (headless or
// scripted) refuses unless --allow-run was given. A refusal is said once per run and line.
bool program_allowed(const char* command_line);
// Forgets the refusals of the last run (a new run asks again).
void forget_refused_programs();

// At the end of the engine: the run_task( programs still running are listed on standard error
// (they are left running).
void report_running_tasks();

}  // namespace shell
