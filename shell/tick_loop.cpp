#include "shell/play.h"

#include <time.h>

#include "core/math.h"

namespace shell {
namespace {

constexpr uint32_t kTickUnits = 150;
uint32_t g_next_tick = 0;

void default_sleep(uint32_t units) {
  const uint64_t ns = uint64_t(units) * 1000000000ull / 4500;
  timespec t{time_t(ns / 1000000000ull), long(ns % 1000000000ull)};
  nanosleep(&t, nullptr);
}
SleepFunction g_sleep = default_sleep;

uint32_t now32() { return uint32_t(core::timer_now()); }
// True when the timer is already past t (32-bit wrap-safe).
bool past(uint32_t t) { return int32_t(now32() - t) > 0; }

// Waits until the timer is past t: sleeps while far from it, polls the last two milliseconds.
void wait_until_past(uint32_t t) {
  while (!past(t)) {
    const uint32_t left = t - now32();
    g_sleep(left > 9 ? left - 9 : 0);
  }
}

}  // namespace

void set_sleep_function(SleepFunction fn) { g_sleep = fn ? fn : default_sleep; }
void restart_tick_schedule() { g_next_tick = now32() + kTickUnits; }

TickReport run_tick_loop(const TickSteps& steps, const TickOptions& options) {
  TickReport report;
  g_next_tick = now32() + kTickUnits;
  bool draw_first = false;  // the first pass starts with input, not with drawing
  for (;;) {
    if (draw_first) {
      steps.draw();
      ++report.draws;
    }
    steps.tick();
    ++report.ticks;
    if (steps.finished() || (options.max_ticks >= 0 && report.ticks >= options.max_ticks)) break;
    if (options.fast) {
      g_next_tick = now32() + kTickUnits;
      draw_first = true;
      continue;
    }
    if (past(g_next_tick)) {
      g_next_tick += kTickUnits;  // behind: logic goes on, this draw is dropped
      draw_first = false;
      continue;
    }
    wait_until_past(g_next_tick);
    g_next_tick += kTickUnits;
    draw_first = true;
  }
  return report;
}

}  // namespace shell
