// The run-mode dispatch: one table of the 14 jobs, what runs before them and what is saved
// after them.
#pragma once

namespace shell {

struct RunMode {
  int mode;
  const char* job;          // name shown when the job is not available
  void (*run)();            // nullptr while the job is not part of this build
  bool save_after;          // save settings and project afterwards
};

const RunMode* run_mode_entry(int mode);
constexpr int kRunModes = 14;

// Runs the dispatcher for the run-mode values in session(): the preparation of the mode, the
// job, and what follows it. False when the run mode names no job of this build.
bool dispatch();

// Exit-choice text after a play run ("" for -1).
const char* exit_choice_prefix(int exit_code);

}  // namespace shell
