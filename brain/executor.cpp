// Executor pass, execute() and the backend choice.
#include "brain/executor.h"

#include <cstdio>
#include <string>

#include "brain/codegen_x64.h"
#include "brain/compiler.h"
#include "brain/functions.h"
#include "brain/interp.h"
#include "brain/watchdog.h"
#include "core/arena.h"
#include "core/config.h"
#include "project/element.h"

namespace brain {
namespace {

namespace word = project::word;
namespace flag = project::flag;

#if defined(__x86_64__)
constexpr bool kNative = true;
#else
constexpr bool kNative = false;
#endif

// The executor's state: the back end, the tick counter and picking flag, the depth and budget
// of this pass, the reports of this run, the debug bar, the exit choice and resume slot, and
// the hooks the network, the tools and the play loop install (reset() keeps those and the
// back end).
struct State {
  // False until select_backend accepts a name; while false, backend() still has to consult the
  // configuration.
  bool chosen = false;
  Backend backend = kNative ? Backend::native : Backend::interp;
  int32_t ticks = 0;
  int32_t picking = 0;
  int depth = 0;
  // Counts execute() calls in the current pass. Brains started directly by run_brains don't add to
  // it.
  int budget = 0;
  int budget_limit = kExecuteBudget;
  bool reported_depth = false, reported_budget = false, reported_fault = false;  // this run
  int reports = 0;
  // The pass visits an element index once, so an element adds at most one entry and kElementCount
  // slots are enough.
  int stopped[arena::kElementCount] = {};  // elements the watchdog stopped in this pass
  int stopped_count = 0;
  DebugBar debug_bar;
  int32_t exit_choice = -1;
  int32_t resume_slot = 0;
  NetworkHooks net;
  Reporter reporter = nullptr;
  void (*schedule_restart)() = nullptr;  // the play loop's tick schedule, once installed
  void reset() {
    State fresh;
    fresh.chosen = chosen, fresh.backend = backend;
    fresh.net = net, fresh.reporter = reporter, fresh.schedule_restart = schedule_restart;
    *this = fresh;
  }
};
constinit State g;

void report(std::string_view text) {
  ++g.reports;
  if (g.reporter) {
    g.reporter(text);
  } else {
    // A string_view need not end in a zero byte, so the length is passed explicitly.
    std::fprintf(stderr, "zuvel: %.*s\n", int(text.size()), text.data());
  }
}

int element_number(uint32_t element) { return arena::element_index(element); }

// The user is told which brain the watchdog stopped (through the reporter when one is set).
void tell_stopped(int index) {
  const std::string text = "The brain of element " + std::to_string(index) + " '" +
                           std::string(project::line_field(index, project::field::name)) +
                           "' ran too long and was stopped";
  ++g.reports;
  if (g.reporter) g.reporter(text);
  else project::report(text);
}

}  // namespace

bool native_available() { return kNative; }

// An empty name picks the platform default. An unknown name, or "native" where it isn't built in,
// returns false and leaves the previous choice untouched.
bool select_backend(std::string_view name) {
  if (name.empty()) {
    g.backend = kNative ? Backend::native : Backend::interp;
  } else if (name == "native") {
    if (!kNative) return false;
    g.backend = Backend::native;
  } else if (name == "interp") {
    g.backend = Backend::interp;
  } else {
    return false;
  }
  g.chosen = true;
  return true;
}

Backend backend() {
  if (!g.chosen) select_backend(core::config().brain_backend);
  // Reached when the configured name was refused; the empty name is always accepted, so a back end
  // is settled from here on.
  if (!g.chosen) select_backend("");
  return g.backend;
}

int32_t tick_counter() { return g.ticks; }
void set_tick_counter(int32_t ticks) { g.ticks = ticks; }
int32_t picking_flag() { return g.picking; }
void set_picking_flag(int32_t value) { g.picking = value; }
void set_network_hooks(const NetworkHooks& hooks) { g.net = hooks; }
void set_executor_reporter(Reporter r) { g.reporter = r; }
int executor_report_count() { return g.reports; }

void run_entry(uint32_t entry, uint32_t element) {
  // Only the first byte of a brain from the last compilation may be entered, so a stale or zero
  // entry word that matches none runs nothing.
  if (!valid_entry(entry) || !arena::element_state(element)) return;
  if (backend() == Backend::native) {
    native_enter(entry, element);
    return;
  }
  // A run ended by the watchdog also comes back as false but is no fault; run_brains reports it
  // separately. Real faults are reported once until start_run re-arms the flag.
  if (!interp_run(entry, element) && !watchdog::stop_requested() && !g.reported_fault) {
    g.reported_fault = true;
    report("element " + std::to_string(element_number(element)) + ": " + interp_fault());
  }
}

void execute(uint32_t element) {
  uint32_t* state = arena::element_state(element);
  // Once a stop is requested, further nested calls do nothing, so the running brain can't start
  // more work.
  if (!state || watchdog::stop_requested()) return;
  if (g.depth >= kExecuteDepth) {
    if (!g.reported_depth) {
      g.reported_depth = true;
      report("execute nested deeper than " + std::to_string(kExecuteDepth) +
             " brains: the innermost call was skipped (element " +
             std::to_string(element_number(element)) + ")");
    }
    return;
  }
  // The depth limit alone doesn't bound the work: if each brain executes two others, ten levels
  // already make 2 + 4 + ... + 1024 = 2046 calls. This total caps the whole pass.
  if (g.budget >= g.budget_limit) {
    if (!g.reported_budget) {
      g.reported_budget = true;
      report("more than " + std::to_string(g.budget_limit) +
             " brains run by execute in one pass: the rest were skipped");
    }
    return;
  }
  ++g.depth;
  ++g.budget;
  run_entry(state[word::brain_entry], element);
  --g.depth;
}

void set_execute_budget(int brains) { g.budget_limit = brains > 0 ? brains : kExecuteBudget; }

// Re-arms the once-per-run messages; the running count of reports is kept.
void start_run() { g.reported_depth = g.reported_budget = g.reported_fault = false; }

void run_brains() {
  g.budget = 0;
  g.stopped_count = 0;
  watchdog::start();
  if (g.picking != 0) {
    static const int picked_get = find_function("visual_picked_get");
    const CallRegs regs{0, 0, 0, 0, 0, arena::element_value(0)};
    const int32_t v = function(picked_get).handler(regs);
    // A zero result keeps the flag as it was, so the query is repeated on the next pass.
    if (v != 0) g.picking = v;
  }
  const int last = compiled_last_element();
  // Cleared for all elements before the first brain runs; doing it inside the main loop would wipe
  // a flag that an earlier brain's work had set on a later element.
  for (int i = 0; i <= last; ++i) arena::state_of(i)[word::flags] &= ~flag::child_offset_valid;
  // Sampled once, so the hooks of one pass stay paired even if the session state changes midway.
  const bool net = g.net.in_session && g.net.in_session();
  if (net && g.net.start_of_pass) g.net.start_of_pass();
  for (int i = 0; i <= last; ++i) {
    if (net && g.net.before_element) g.net.before_element(i);
    uint32_t* state = arena::state_of(i);
    // Read after before_element and after the earlier brains, so their changes to this element's
    // flags count in this same pass.
    const uint32_t flags = state[word::flags];
    if ((flags & flag::on) && !(flags & flag::brain_disabled)) {
      run_entry(state[word::brain_entry], arena::element_value(i));
      state[word::timer] += 1;
      if (watchdog::stop_requested()) {
        // Stopped: the element is switched off and the rest of the pass gets a fresh bound.
        state[word::flags] &= ~flag::on;
        // A stop that abandons nested execute() calls would skip their decrements, and the
        // leftover depth would shrink the limit for later elements.
        g.depth = 0;
        g.stopped[g.stopped_count++] = i;
        watchdog::start();
      }
    }
    if (net && g.net.after_element) g.net.after_element(i);
  }
  watchdog::stop_timer();
  if (net && g.net.end_of_pass) g.net.end_of_pass();
  // Advances after the last brain, so all brains of a pass see the same tick, while the send hook
  // already sees the new one.
  g.ticks += 1;
  if (net && g.net.send) g.net.send();
  if (g.stopped_count > 0) {
    // Told only after the timer is stopped and the pass is complete, so time spent showing
    // messages isn't charged to a brain.
    for (int k = 0; k < g.stopped_count; ++k) tell_stopped(g.stopped[k]);
    if (g.schedule_restart) g.schedule_restart();  // the time lost is not caught up
  }
}

int32_t fn_execute(const CallRegs& regs) {
  execute(uint32_t(regs.eax));
  return 0;
}

RunHooks& run_hooks() {
  static RunHooks hooks;
  return hooks;
}

int32_t exit_choice() { return g.exit_choice; }
void set_exit_choice(int32_t code) { g.exit_choice = code; }
int32_t resume_slot() { return g.resume_slot; }
void set_resume_slot(int32_t slot) { g.resume_slot = slot; }

void set_schedule_restart(void (*restart)()) { g.schedule_restart = restart; }

const DebugBar& debug_bar() { return g.debug_bar; }
void debug_bar_show(int32_t value) { g.debug_bar = DebugBar{true, value}; }
void debug_bar_reset() { g.debug_bar = DebugBar{}; }

}  // namespace brain
