// The studio as the engine's front end: each job is one engine started as a child process after
// runmode.ini names it (project path, run mode, current element); after a play the run marker
// temp/wasok.dat tells whether the play ended normally. And the thumbnail of a project: its
// first drawn frame, rendered by a headless child engine and cached under the base folder's
// temp/ by the project file's path and modification time.
//
// The children are started with an argument vector (posix_spawn, never a shell) and waited
// for; their standard output and error are the studio's own (thumbnail children are quiet),
// so there is no pipe to fill. The studio must not hold the base folder's engine lock
// (temp/engine.lock) while a job runs: the child takes it. Tests make a child's play end as a
// crash would with ZUVEL_TEST_PLAY_SIGNAL=N in the environment (the engine raises signal N).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace tools::studio {

struct JobOutcome {
  bool started = false;             // the child engine ran (message says why not otherwise)
  bool ended_unexpectedly = false;  // killed by a signal, or a play left no run marker
  int exit_code = 0;                // the child's exit status when it exited itself
  std::string message;              // what to tell the user; "" = fine
};

// How the studio's own start is carried to the engines it starts. The base folder
// (core::config().base, passed as --base) and headless (core::config().headless, passed as
// --headless) come from the studio's process settings; the rest is set by the studio command
// from its command line. The studio's own input script drives the studio only: replaying it in
// a child would feed the studio's keys (and screenshot lines) to the tool as well. A headless
// child without a script of its own ends at its first wait for input, as every headless run.
struct ChildOptions {
  std::string program;              // engine program; "" = this executable (/proc/self/exe)
  int window_scale = 0;             // --window=N for each job; 0 = full screen
  std::string input_script;         // --input-script for each job ("" = none)
  std::vector<std::string> extra;   // further options passed on as given (--brain-backend ...)
};
void set_child_options(const ChildOptions& options);
const ChildOptions& child_options();

// Runs one job as the front-end contract says: writes runmode.ini (through the safe save),
// starts the engine, waits for it (the studio's window is minimised meanwhile and restored
// after; keys typed into the child are not left for the studio) and removes runmode.ini again, so a later plain start
// in the base folder opens the studio rather than repeating the job. A play (run mode 1) first
// deletes a stale run marker; when the marker is missing afterwards, or any child was killed by
// a signal, the outcome says the job ended unexpectedly. The child shows its own messages (a
// job this build lacks, the exit choice, compile errors) as the engine does.
JobOutcome run_job(const std::string& project, int run_mode, int element);

// Writes base + "runmode.ini": the five lines of the contract (project path, run mode, element,
// 0, 0), CR LF. False when it cannot be written (core::last_write_error says why) or when the
// project path holds a line break, which would shift the lines after it.
bool write_runmode_ini(const std::string& project, int run_mode, int element);

// Size of project thumbnails.
constexpr int kThumbnailWidth = 160;
constexpr int kThumbnailHeight = 120;

// The first drawn frame of the project (RGB565, kThumbnailWidth x kThumbnailHeight, row after
// row), cached by the project file's path and time; false when the project cannot be drawn (a
// failure is cached too, until the project file changes).
bool project_thumbnail(const std::string& project, std::vector<uint16_t>& pixels, int& width,
                       int& height);

}  // namespace tools::studio
