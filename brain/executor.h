// The brain executor: one pass over all elements per tick, running each switched-on element's
// compiled brain with EDI = its state, on the native backend (x86-64) or the interpreter.
#pragma once
#include <cstdint>
#include <string_view>

namespace brain {

enum class Backend { native, interp };

// Chooses the backend by name: "native", "interp", or "" for the default (native on x86-64,
// the interpreter elsewhere). False for an unknown name or native where it does not exist.
// Until a backend is chosen, the engine session's --brain-backend option decides.
bool select_backend(std::string_view name);
Backend backend();
bool native_available();

// One executor pass (run brains): polls the picking result when a brain uses visual_picked,
// clears every element's child-rotation-offset flag, runs the brains of elements 0 to the last
// compiled element in index order (on and not disabled), counts their run counters, advances
// the tick counter, with the network steps around each element and at the end.
// A pass is bounded in time (brain/watchdog.h): the brain running when the bound passes is
// stopped, its element switched off and the user told; the pass goes on with a fresh bound.
void run_brains();
// A new run starts (the brains were compiled): limit reports are made once per run.
void start_run();

int32_t tick_counter();
void set_tick_counter(int32_t ticks);
int32_t picking_flag();
void set_picking_flag(int32_t value);

// execute(e): runs the brain of the element whose state value is e now, from inside the calling
// brain. Nothing happens for a non-element or an element without a compiled brain. Nesting
// stops at kExecuteDepth; one pass runs at most kExecuteBudget nested brains (a brain calling
// execute twice on itself would otherwise run 2^64 times). Both limits are reported once per
// run. Nothing runs while the watchdog is stopping a brain.
constexpr int kExecuteDepth = 64;
constexpr int kExecuteBudget = 65536;
void execute(uint32_t element);
// Lowers the per-pass budget (fuzzing and tests); 0 or less restores kExecuteBudget.
void set_execute_budget(int brains);

// Runs one brain entry with EDI = element on the current backend (entry is checked against the
// brains of the last compilation). Used by the executor, execute and the tools.
void run_entry(uint32_t entry, uint32_t element);

// The network layer's steps inside a pass; all empty until the network layer sets them.
struct NetworkHooks {
  bool (*in_session)() = nullptr;
  void (*start_of_pass)() = nullptr;            // before the first brain runs
  void (*before_element)(int index) = nullptr;  // take the element's snapshot
  void (*after_element)(int index) = nullptr;   // publish or overwrite its replicated fields
  void (*end_of_pass)() = nullptr;              // count down the start delay
  void (*send)() = nullptr;                     // send this tick's updates
};
void set_network_hooks(const NetworkHooks& hooks);

// Where executor reports go (nesting or budget limit reached, interpreter fault: at most one of
// each kind per run, default standard error; a brain stopped by the watchdog: default the
// message the user must see of project/element.h).
using Reporter = void (*)(std::string_view text);
void set_executor_reporter(Reporter r);
// Number of executor reports made since start (for tests).
int executor_report_count();

// After a pass in which the watchdog stopped a brain, the play loop starts its tick schedule
// over so the time lost is not caught up; the shell installs the restart.
void set_schedule_restart(void (*restart)());

// ---- The run's exit choice ---------------------------------------------------------------------
// What a brain chose with `exit` or `resume` during a play run (-1: nothing yet); the play loop
// ends the run on it and the stand-alone runtime chains its levels by it. The resume slot is
// the state-file slot `resume` found.
int32_t exit_choice();
void set_exit_choice(int32_t code);
int32_t resume_slot();
void set_resume_slot(int32_t slot);

// ---- Hooks of the run-control functions ----------------------------------------------------------------------
struct RunHooks {
  // Level number the multi-project runtime plays, written into state files (0 when unset).
  int32_t (*runtime_level)() = nullptr;
};
RunHooks& run_hooks();

// ---- Debug bar ----------------------------------------------------------------------------------
// `debug` (v): from the next picture on, every picture ends with the debug bar showing v.
struct DebugBar {
  bool shown = false;
  int32_t value = 0;
};
const DebugBar& debug_bar();
void debug_bar_show(int32_t value);
void debug_bar_reset();  // start of a run: no bar until a brain calls debug

}  // namespace brain
