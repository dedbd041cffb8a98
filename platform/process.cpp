// Programs the engine hands the screen to (the external brain editor, the studio's jobs):
// started with an argument vector through posix_spawn, never a shell, and waited for while the
// window's messages are pumped.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "platform/platform.h"

// Starts a child program and blocks until it ends, reporting the outcome as a ProgramEnd.
// run_program_to_end() checks its arguments, minimises the window if asked, spawns the child and
// leaves the waiting to wait_for(). take_window_back() then runs even after a failed spawn, since
// the window is already minimised by that time. run_program() is the same path with default
// options.
extern char** environ;

namespace platform {

namespace {

void wait_for(pid_t pid, const ProgramOptions& options, ProgramEnd& end) {
  const auto start = std::chrono::steady_clock::now();
  int status = 0;
  for (;;) {
    // WNOHANG returns 0 while the child still runs, which leaves each round free to check the time
    // limit and pump messages.
    const pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) break;
    if (done < 0 && errno != EINTR) {
      end.error = std::strerror(errno);
      return;
    }
    // The timed_out test sends the kill once; the loop then goes on until waitpid has collected
    // the child.
    if (options.time_limit_ms > 0 && !end.timed_out &&
        std::chrono::steady_clock::now() - start > std::chrono::milliseconds(options.time_limit_ms)) {
      end.timed_out = true;
      kill(pid, SIGKILL);  // reaped by the next waitpid
    }
    if (!display_headless()) pump();  // the window stays responsive; scripted input waits
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  if (WIFSIGNALED(status)) {
    end.signalled = true;
    end.signal = WTERMSIG(status);
  } else if (WIFEXITED(status)) {
    end.exit_code = WEXITSTATUS(status);
  }
}

void take_window_back() {
  restore_window();
  for (int i = 0; i < 200 && !display_active() && !waiting_is_futile(); ++i) {
    pump();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  display_restore();
}

}  // namespace

ProgramEnd run_program_to_end(const std::string& program, const std::vector<std::string>& argv,
                              const ProgramOptions& options) {
  ProgramEnd end;
  if (program.empty() || argv.empty()) {
    end.error = "no program named";
    return end;
  }
  std::vector<char*> args;
  // The pointers borrow from argv, which outlives the spawn; the closing nullptr ends the list.
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (options.quiet) {
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  }
  const bool hand_over = options.hand_over_window && !display_headless();
  if (hand_over) minimise_window();
  pid_t pid = -1;
  // posix_spawn returns its error number instead of setting errno, and takes the path as given
  // without searching PATH.
  const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned == 0) {
    end.started = true;
    wait_for(pid, options, end);
  } else {
    end.error = std::strerror(spawned);
  }
  if (hand_over) take_window_back();
  return end;
}

bool run_program(const std::vector<std::string>& argv) {
  if (argv.empty()) return false;
  // True says only that the program started; its exit code is dropped.
  return run_program_to_end(argv[0], argv).started;
}

}  // namespace platform
