// The brain watchdog: a brain pass that runs longer than its bound is stopped from outside.
// A timer signal aimed at the brain thread requests the stop; native code caught inside brain
// memory is moved to the exit stub of its entry (and handler calls return there while a stop is
// requested); the interpreter polls the request as it counts instructions. Waits for the user
// (pause, run(, a media clip) do not count against the bound.
#pragma once
#include <cstdint>

namespace brain::watchdog {

constexpr int kDefaultBoundMs = 2000;

// The bound of one pass in milliseconds; 0 or less: the engine session's setting.
void set_bound_ms(int ms);
int bound_ms();

// Starts the bound for a pass (or for the rest of one after a stop), clearing any stop request.
void start();
// Ends it: no stop can be requested until the next start.
void stop_timer();

// True once the running brain has been asked to stop (set from the timer signal).
bool stop_requested();
// The same, but also compares the clock with the bound (the interpreter's counting poll).
bool poll();

// The byte the native adapter tests after every handler call (non-zero: leave the brain).
volatile uint8_t* stop_flag();

// Holds the bound while the brain waits for the user; the remaining time resumes afterwards.
class Suspend {
 public:
  Suspend();
  ~Suspend();
  Suspend(const Suspend&) = delete;
  Suspend& operator=(const Suspend&) = delete;

 private:
  int64_t remaining_ns_ = -1;  // -1: no bound was running
};

}  // namespace brain::watchdog
