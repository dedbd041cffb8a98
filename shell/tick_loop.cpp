// The fixed-rate tick loop: 30 ticks a second on the engine timer, drawing only when on
// schedule, every tick drawn in fast runs.
#include "shell/play.h"

#include <time.h>

#include <algorithm>
#include <chrono>

#include "core/math.h"
#include "platform/platform.h"

namespace shell {
namespace {

constexpr uint32_t kTickUnits = 150;

void default_sleep(uint32_t units) {
  const uint64_t ns = uint64_t(units) * 1000000000ull / 4500;
  timespec t{time_t(ns / 1000000000ull), long(ns % 1000000000ull)};
  nanosleep(&t, nullptr);
}

// The timer time the next tick is due, and the sleep the loop waits with (tests install one
// that moves their clock; reset() keeps it).
struct TickState {
  uint32_t next_tick = 0;
  SleepFunction sleep = default_sleep;
  void reset() { next_tick = 0; }
};
constinit TickState g_tick;

uint32_t now32() { return uint32_t(core::timer_now()); }
// Signed distance of the timer past t (32-bit wrap-safe): positive once t has passed.
int32_t past_by(uint32_t t) { return int32_t(now32() - t); }
bool past(uint32_t t) { return past_by(t) > 0; }

// Waits until the timer is past t: sleeps while far from it, polls the last two milliseconds.
// Each pass reads the timer once, so a clock that moves between reads cannot turn the time
// left into a huge unsigned sleep; no single sleep is longer than a tick.
void wait_until_past(uint32_t t) {
  for (int32_t by = past_by(t); by <= 0; by = past_by(t)) {
    const int64_t left = -int64_t(by);
    g_tick.sleep(left > 9 ? uint32_t(std::min<int64_t>(left - 9, kTickUnits)) : 0);
  }
}

}  // namespace

void set_sleep_function(SleepFunction fn) { g_tick.sleep = fn ? fn : default_sleep; }
void restart_tick_schedule() { g_tick.next_tick = now32() + kTickUnits; }

TickReport run_tick_loop(const TickSteps& steps, const TickOptions& options) {
  TickReport report;
  g_tick.next_tick = now32() + kTickUnits;
  bool draw_first = false;  // the first pass starts with input, not with drawing
  for (;;) {
    if (draw_first) {
      const auto t0 = std::chrono::steady_clock::now();
      steps.draw();
      report.draw_seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
      ++report.draws;
    }
    platform::begin_tick();
    steps.tick();
    ++report.ticks;
    if (steps.finished() || (options.max_ticks >= 0 && report.ticks >= options.max_ticks)) break;
    if (options.fast) {
      g_tick.next_tick = now32() + kTickUnits;
      draw_first = true;
      continue;
    }
    if (past(g_tick.next_tick)) {
      g_tick.next_tick += kTickUnits;  // behind: logic goes on, this draw is dropped
      draw_first = false;
      continue;
    }
    wait_until_past(g_tick.next_tick);
    g_tick.next_tick += kTickUnits;
    draw_first = true;
  }
  return report;
}

}  // namespace shell
