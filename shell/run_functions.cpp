// Handlers of the run-control, date and time, hardware-port families and of the file
// instructions run(, run_task(, globals_save( and globals_load(.
#include "shell/run_functions.h"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "project/brainfile.h"
#include "brain/executor.h"
#include "brain/functions.h"
#include "simulation/state_functions.h"
#include "brain/watchdog.h"
#include "core/files.h"
#include "input/input.h"
#include "overlay/canvas.h"
#include "overlay/overlay_present.h"
#include "project/element.h"
#include "project/settings.h"
#include "shell/play.h"
#include "shell/play_steps.h"
#include "shell/session.h"
#include "sound/sound.h"
#include "core/config.h"
#include "platform/messages.h"

// Carries out the brain calls that pause, save, resume or time a run, copy element placements to
// and from a shared stack, and start other programs. The handlers in namespace brain are thin:
// they take their arguments from the call registers and pass most of the work to functions in
// namespace shell, which share g_run. Pause and save both go through stop_the_game, so sound and
// tick schedule are treated alike. A program start goes through program_allowed first and
// start_program second, because the second asks for no permission itself. Exit and resume just
// leave a choice with the executor.
extern char** environ;

namespace shell {
namespace {

namespace w = project::word;

constexpr int kMutedVolume = -10000;

constexpr int kTaskSlots = 16;
struct Task {
  pid_t pid = 0;
  std::string command_line;
};

// The date source (a test's clock; reset() keeps it), the push/pop stack of element
// placements, the started tasks that have not been waited for (finished ones are collected at
// the next start; reset() keeps them, they are still running) and the command lines refused in
// this run (each is said once).
struct RunState {
  DateSource date_source = nullptr;
  // One row is one element's placement, copied as a whole; it does not record which element it
  // came from, so a pop may place a different element.
  uint32_t motion_stack[kMotionStackEntries][kMotionStackWords] = {};
  // Rows in use, and also the index of the next free row: 0 to kMotionStackEntries.
  int motion_depth = 0;
  Task tasks[kTaskSlots];
  std::vector<std::string> refused;
  // The stack's words may stay, since motion_pop reads nothing while the depth is 0 and a push
  // overwrites its row first.
  void reset() {
    motion_depth = 0;
    refused.clear();
  }
};
RunState g_run;

void reap_tasks() {
  for (Task& t : g_run.tasks) {
    // With WNOHANG waitpid returns 0 for a child that still runs, so its slot is kept. The pid > 0
    // test skips free slots; waitpid with pid 0 would collect any child of the process group.
    if (t.pid > 0 && waitpid(t.pid, nullptr, WNOHANG) == t.pid) t = Task{};
  }
}

// Takes the first slot with pid 0. start_program calls reap_tasks before it spawns, so slots of
// ended tasks are free again by then.
void remember_task(pid_t pid, const char* command_line) {
  for (Task& slot : g_run.tasks) {
    if (slot.pid == 0) {
      slot.pid = pid;
      slot.command_line = command_line;
      return;
    }
  }
}

constexpr const char* kRunAllowFile = "runallow.txt";  // in the data folder

using core::base_folder;

// The project a permission belongs to: its path as given, made absolute.
std::string project_key() {
  std::string p = session().project_path;
  // Slashes are unified before the test for a leading one, so both spellings of a path give the
  // same key.
  for (char& c : p)
    if (c == '\\') c = '/';
  if (!p.empty() && p.front() != '/') p = base_folder() + p;
  return p;
}

// The whole line is compared later, so a permission covers one project with one exact command
// line; another argument or an extra blank needs a new answer.
std::string allow_line(const std::string& command_line) { return project_key() + "|" + command_line; }

// Reads the file again at each call; a file that cannot be read counts as no permission.
bool remembered(const std::string& line) {
  bool found = false;
  std::string text;
  if (core::read_whole(core::config().data + kRunAllowFile, text)) {
    core::TextLines lines(text);
    for (std::string_view l; !found && lines.next(l);) found = l == line;
  }
  return found;
}

void remember(const std::string& line) {
  const std::string path = core::config().data + kRunAllowFile;
  std::string text;
  if (!core::read_whole(path, text)) text.clear();
  // A last line without an end gets one first, or the new entry would be joined to it and neither
  // would match.
  if (!text.empty() && text.back() != '\n') text += "\r\n";
  text += line + "\r\n";
  if (!core::write_whole(path, text.data(), text.size())) project::report_write_failure(path);
}

bool executable_file(const std::string& path) {
  struct stat st;
  // The regular-file test is needed because a folder can pass the X_OK check too.
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}


// push( and pop(: the placement words of an element onto the stack and back; false when
// there is no element or no room (or nothing to pop).
bool motion_push(const uint32_t* s) {
  if (!s || g_run.motion_depth >= kMotionStackEntries) return false;
  // The size is that of one row, kMotionStackWords words starting at position_x. The depth goes up
  // after the copy's target is chosen, and down before the source is chosen in motion_pop.
  std::memcpy(g_run.motion_stack[g_run.motion_depth++], s + w::position_x, sizeof g_run.motion_stack[0]);
  return true;
}

bool motion_pop(uint32_t* s) {
  if (!s || g_run.motion_depth == 0) return false;
  std::memcpy(s + w::position_x, g_run.motion_stack[--g_run.motion_depth], sizeof g_run.motion_stack[0]);
  return true;
}

// The picture, muted sound, the wait, then the schedule starts over: what pause and save share.
void stop_the_game(void (*while_stopped)(void* context), void* context) {
  // The tick loop drops draws when it is behind, so the current state is drawn before the screen
  // stands still.
  if (play_state().playing) play_steps::draw();
  const int volume = sound::primary_volume();
  sound::primary_volume_set(kMutedVolume);
  {
    // The inner block limits the suspension to the wait itself; it ends before volume and schedule
    // are restored.
    const brain::watchdog::Suspend waiting;
    while_stopped(context);
  }
  sound::primary_volume_set(volume);
  // Without this the next tick would be due far in the past: after a stop of 2 seconds the loop
  // would run about 60 ticks without drawing to catch up.
  restart_tick_schedule();
}

void save_state(int32_t slot) {
  if (!core::config().standalone) return;  // state files belong to the multi-project runtime
  // The lambda captures nothing, so it converts to a plain function pointer; the slot travels
  // through context, which stays valid because the call ends before save_state returns.
  stop_the_game(
      [](void* context) {
        const int32_t level = brain::run_hooks().runtime_level ? brain::run_hooks().runtime_level() : 0;
        project::state_file_write(*static_cast<int32_t*>(context), level, sound::hearer_index());
      },
      &slot);
}

// Loads nothing here. It notes the slot and the exit choice -4; with no state file for the slot
// the run simply goes on.
void resume_state(int32_t slot) {
  if (!core::config().standalone) return;
  if (!core::file_exists(project::state_file_path(slot).view())) return;
  brain::set_resume_slot(slot);
  brain::set_exit_choice(-4);
}

}  // namespace

// ---- Seams --------------------------------------------------------------------------------------

void reset_run_state() { g_run.reset(); }

int motion_stack_depth() { return g_run.motion_depth; }

void set_date_source(DateSource source) { g_run.date_source = source; }

DateTime date_now() {
  if (g_run.date_source) return g_run.date_source();
  const std::time_t now = std::time(nullptr);
  std::tm t{};
  localtime_r(&now, &t);
  // tm_year counts from 1900 and tm_mon from 0: a tm_year of 124 with tm_mon 0 is January 2024.
  return {t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec};
}

int start_program(const char* command_line, bool task) {
  if (!command_line) return -1;
  reap_tasks();
  // Split at blanks into a fixed argument vector (no shell, no quoting).
  std::string line(command_line);
  // The extra element stays null and ends the vector, as posix_spawn requires. The other entries
  // point into line, which must keep its size and place until the spawn.
  char* argv[kMaxProgramArguments + 1] = {};
  int argc = 0;
  // Blanks become the ends of the arguments before them. For "ls  -l" the blanks at 2 and 3 turn
  // to zero bytes, and argv points at 0 and 4.
  for (size_t i = 0; i < line.size() && argc < kMaxProgramArguments;) {
    while (i < line.size() && line[i] == ' ') line[i++] = '\0';
    if (i >= line.size()) break;
    argv[argc++] = &line[i];
    while (i < line.size() && line[i] != ' ') ++i;
  }
  // When the loop stops at the argument limit, the blank after the last argument is still there;
  // without this step that argument would run on into the dropped rest.
  for (char& c : line)
    if (c == ' ') c = '\0';
  if (argc == 0) return -1;

  const std::string program = argv[0];
  pid_t pid = -1;
  int rc = -1;
  if (program.front() == '/') {
    rc = posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, environ);
  } else {
    // The base folder's program wins over one of the same name on PATH. A relative path with a
    // slash that is not found here leaves rc at -1.
    const std::string in_base = core::resolve_path(base_folder() + program);
    if (executable_file(in_base))
      rc = posix_spawn(&pid, in_base.c_str(), nullptr, nullptr, argv, environ);
    else if (program.find('/') == std::string::npos)
      rc = posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv, environ);
  }
  if (rc != 0) return -1;
  if (task) {
    remember_task(pid, command_line);
  } else {
    const brain::watchdog::Suspend waiting;
    int status = 0;
    // A signal can interrupt the wait, which is then taken up again; any other failure ends it.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }
  // In the waiting form the process has already ended, so the id just shows that the start worked.
  return int(pid);
}

bool program_allowed(const char* command_line) {
  if (!command_line) return false;
  const std::string line(command_line);
  for (const std::string& r : g_run.refused)
    if (r == line) return false;
  const Session& s = session();
  const bool unattended = core::config().headless || !s.input_script.empty();
  // An unattended run looks at the option alone and ignores remembered permissions; an attended
  // run does the reverse.
  if (unattended ? s.allow_run : remembered(allow_line(line))) return true;
  bool allowed = false;
  if (unattended) {
    std::fprintf(stderr,
                 "zuvel: the project wants to start the program \"%s\": refused (an unattended run "
                 "starts programs only with --allow-run)\n",
                 command_line);
  } else {
    const brain::watchdog::Suspend waiting;
    allowed = platform::question("This project wants to start a program:|" + line +
                                  "|Allow it for this project?",
                              " YES ", " NO ") == 1;
    if (allowed) remember(allow_line(line));
  }
  // A brain may repeat the call every tick; the stored line answers the next ones without another
  // question or message.
  if (!allowed) g_run.refused.push_back(line);
  return allowed;
}

void forget_refused_programs() { g_run.refused.clear(); }

void report_running_tasks() {
  // Ended tasks are collected first so that they are not listed as running.
  reap_tasks();
  for (const Task& t : g_run.tasks)
    if (t.pid > 0)
      std::fprintf(stderr, "zuvel: a program started by the project is still running (process %d): %s\n",
                   int(t.pid), t.command_line.c_str());
}

}  // namespace shell

// The handlers of the function table (brain::fn_<handler>).
namespace brain {

// ---- Run control --------------------------------------------------------------------------------

int32_t fn_exit(const CallRegs& r) {
  set_exit_choice(r.eax);
  return 0;
}

int32_t fn_pause(const CallRegs&) {
  shell::stop_the_game([](void*) { input::wait_any_input(); }, nullptr);
  return 0;
}

int32_t fn_save(const CallRegs&) {
  shell::save_state(0);
  return 0;
}
int32_t fn_save_x(const CallRegs& r) {
  shell::save_state(r.eax);
  return 0;
}
int32_t fn_resume(const CallRegs&) {
  shell::resume_state(0);
  return 0;
}
int32_t fn_resume_x(const CallRegs& r) {
  shell::resume_state(r.eax);
  return 0;
}

int32_t fn_engine_get(const CallRegs&) { return int32_t(shell::play_state().quality_copy); }
int32_t fn_engine_set(const CallRegs& r) {
  shell::play_state().quality_copy = uint32_t(r.eax);
  return 0;
}

// The argument is a mask: with both bits set the mode is 3, and an argument of 2 gives 2.
int32_t fn_exemode(const CallRegs& r) {
  int32_t mode = core::config().standalone ? 1 : 0;
  if (project::tool_settings().reset_globals != 0) mode |= 2;  // "Reset Global Variables"
  return mode & r.eax;
}

int32_t fn_push(const CallRegs& r) {
  // A null element, a full stack or, for pop, an empty one changes nothing, and the brain is not
  // told.
  shell::motion_push(element_arg(r.eax));
  return 0;
}

int32_t fn_pop(const CallRegs& r) {
  shell::motion_pop(element_arg(r.eax));
  return 0;
}

int32_t fn_flash(const CallRegs& r) {
  // Just the low 8 bits pick the colour, so 0x1FF fills with 0xFF. The canvas is presented at
  // once, without waiting for the loop's next draw.
  overlay::fill_rect(0, 0, overlay::kCanvasWidth - 1, overlay::kCanvasHeight - 1, r.eax & 0xFF);
  overlay::present_canvas();
  return 0;
}

int32_t fn_debug(const CallRegs& r) {
  debug_bar_show(r.eax);
  return 0;
}

// ---- Date and time ------------------------------------------------------------------------------

int32_t fn_year(const CallRegs&) {
  const int yy = shell::date_now().year % 100;  // the system date's two-digit year
  // Two digits map to 1950 to 2049: 24 gives 2024, 99 gives 1999. An installed date source goes
  // through this as well.
  return yy < 50 ? 2000 + yy : 1900 + yy;
}
int32_t fn_month(const CallRegs&) { return shell::date_now().month; }
int32_t fn_day(const CallRegs&) { return shell::date_now().day; }
int32_t fn_hour(const CallRegs&) { return shell::date_now().hour; }
int32_t fn_minute(const CallRegs&) { return shell::date_now().minute; }
int32_t fn_second(const CallRegs&) { return shell::date_now().second; }

// ---- Hardware ports -------------------------------------------------------------------------------
// A user process on Linux cannot reach I/O ports: reads give 0, writes do nothing.

int32_t fn_input_b(const CallRegs&) { return 0; }
int32_t fn_input_w(const CallRegs&) { return 0; }
int32_t fn_input_d(const CallRegs&) { return 0; }
int32_t fn_output_b(const CallRegs&) { return 0; }
int32_t fn_output_w(const CallRegs&) { return 0; }
int32_t fn_output_d(const CallRegs&) { return 0; }

// ---- File instructions ----------------------------------------------------------------------------

// run( and run_task(: EAX the command line, EBX 1 for the task form.
int32_t fn_run_program(const CallRegs& r) {
  const char* command_line = file_instruction_text(r.eax);
  // A null text is refused by program_allowed, so start_program is not reached with it.
  if (shell::program_allowed(command_line)) shell::start_program(command_line, r.ebx != 0);
  return 0;
}

int32_t fn_globals_save(const CallRegs& r) {
  // No path text means nothing is written; the range is the one in force at the time of the call.
  if (const char* path = file_instruction_text(r.eax))
    project::globals_save(path, sim::globals_io_range().first, sim::globals_io_range().last);
  return 0;
}

int32_t fn_globals_load(const CallRegs& r) {
  if (const char* path = file_instruction_text(r.eax))
    project::globals_load(path, sim::globals_io_range().first, sim::globals_io_range().last);
  return 0;
}

}  // namespace brain
