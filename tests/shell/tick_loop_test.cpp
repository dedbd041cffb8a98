// The timing rule of the tick loop, on an injected clock.
#include <gtest/gtest.h>

#include <algorithm>

#include "core/math.h"
#include "shell/play.h"

namespace {

// Costs are in timer units: 225 units are 50 ms, so a second has 4500 and one tick at thirty per
// second has 150.
uint64_t g_tick_cost = 0, g_draw_cost = 0;
int g_ticks = 0, g_finish_after = 1 << 30;
std::vector<int> g_drawn_after;  // tick count at each draw

void tick() {
  ++g_ticks;
  core::timer_advance(g_tick_cost);
}
void draw() {
  g_drawn_after.push_back(g_ticks);
  core::timer_advance(g_draw_cost);
}
bool finished() { return g_ticks >= g_finish_after; }
// A sleep of zero still moves the clock by one unit. The manual clock advances only when told to,
// so a loop waiting with zero sleeps would otherwise never reach its due time.
void sleep_units(uint32_t units) { core::timer_advance(units ? units : 1); }

class TickLoop : public ::testing::Test {
 protected:
  // The tick and draw costs are not reset here, so a test that depends on timing must set both
  // itself.
  void SetUp() override {
    core::timer_use_manual(1000);
    shell::set_sleep_function(sleep_units);
    g_ticks = 0;
    g_finish_after = 1 << 30;
    g_drawn_after.clear();
    steps_.tick = tick;
    steps_.draw = draw;
    steps_.finished = finished;
  }
  void TearDown() override {
    core::set_timer_source(nullptr);
    shell::set_sleep_function(nullptr);
  }
  shell::TickSteps steps_;
};

TEST_F(TickLoop, SlowDrawsAreDroppedWhileLogicKeepsThirtyTicksPerSecond) {
  g_tick_cost = 0;
  // One draw takes one and a half ticks. Two ticks last 300 units, which leaves room for one draw
  // of 225, hence about 150 draws in 300 ticks.
  g_draw_cost = 225;  // 50 ms
  shell::TickOptions o;
  o.max_ticks = 300;
  const uint64_t start = core::timer_now();
  const shell::TickReport r = shell::run_tick_loop(steps_, o);
  const uint64_t elapsed = core::timer_now() - start;
  EXPECT_EQ(r.ticks, 300);
  EXPECT_NEAR(r.draws, 150, 3);                  // about every second tick drawn
  EXPECT_NEAR(double(elapsed), 300 * 150.0, 300);  // ten seconds of timer time
  for (size_t i = 1; i < g_drawn_after.size(); ++i)
    EXPECT_LE(g_drawn_after[i] - g_drawn_after[i - 1], 3);
}

TEST_F(TickLoop, OnScheduleEveryTickAfterTheFirstIsDrawn) {
  // Tick and draw use 30 of the 150 units, so the loop has to wait for each due time. The expected
  // end is 89 * 150 + 1 + 20 + 10 = 13381 units after the start.
  g_tick_cost = 10;
  g_draw_cost = 20;
  shell::TickOptions o;
  o.max_ticks = 90;
  const uint64_t start = core::timer_now();
  const shell::TickReport r = shell::run_tick_loop(steps_, o);
  EXPECT_EQ(r.ticks, 90);
  EXPECT_EQ(r.draws, 89);
  // The last tick starts just past its due time (89 ticks on), after its draw.
  EXPECT_NEAR(double(core::timer_now() - start), 89 * 150.0 + 1 + 20 + 10, 2);
}

TEST_F(TickLoop, FinishedOnTheFirstTickDrawsNothing) {
  // finished() turns true as soon as the first tick has counted itself, before a draw.
  g_finish_after = 1;
  const shell::TickReport r = shell::run_tick_loop(steps_, {});
  EXPECT_EQ(r.ticks, 1);
  EXPECT_EQ(r.draws, 0);
}

TEST_F(TickLoop, FastModeDrawsEveryTickWithoutWaiting) {
  g_tick_cost = 0;
  g_draw_cost = 0;
  shell::TickOptions o;
  o.fast = true;
  o.max_ticks = 50;
  const uint64_t start = core::timer_now();
  const shell::TickReport r = shell::run_tick_loop(steps_, o);
  EXPECT_EQ(r.draws, 49);
  // With both costs zero only a sleep could move the clock, so an unchanged time shows that the
  // loop did not wait.
  EXPECT_EQ(core::timer_now(), start);
}

// A clock that moves on by a few units at every read, as a real one does between two reads.
uint64_t g_moving_units = 0, g_moving_step = 0;
uint32_t g_longest_sleep = 0;
uint64_t moving_clock() { return g_moving_units += g_moving_step; }
void sleep_on_moving_clock(uint32_t units) {
  g_longest_sleep = std::max(g_longest_sleep, units);
  g_moving_units += std::min(units, 1000u);  // a runaway sleep is seen, not slept
}

TEST_F(TickLoop, AClockMovingBetweenReadsNeverSleepsPastTheTick) {
  // Steps of 1 to 7 units per read land the wait's first read on the due time itself in some
  // passes, so the second read is already past it.
  for (uint64_t step : {1, 2, 3, 4, 5, 7}) {
    g_moving_units = 4000000000u;  // near the 32-bit wrap of the timer's low word
    g_moving_step = step;
    g_longest_sleep = 0;
    g_ticks = 0;
    core::set_timer_source(moving_clock);
    shell::set_sleep_function(sleep_on_moving_clock);
    g_tick_cost = g_draw_cost = 0;
    shell::TickOptions o;
    o.max_ticks = 600;
    const uint64_t start = core::timer_now();
    const shell::TickReport r = shell::run_tick_loop(steps_, o);
    EXPECT_EQ(r.ticks, 600) << step;
    EXPECT_LE(g_longest_sleep, 150u) << step;
    EXPECT_NEAR(double(core::timer_now() - start), 599 * 150.0, 150) << step;
  }
}

}  // namespace
