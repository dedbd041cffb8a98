// Watchdog timer of the brain passes.
#include "brain/watchdog.h"

#include <signal.h>
#include <sys/syscall.h>
#include <time.h>
#include <ucontext.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>

#include "brain/codegen_x64.h"
#include "core/config.h"

namespace brain::watchdog {
namespace {

// While the bound is exceeded and the brain has not left yet, the signal comes again this often.
constexpr int64_t kRepeatNs = 10'000'000;

// The watchdog's state, read by the signal handler too: the stop flag, the deadline of the
// bound running, the bound, and the timer once made (reset() keeps the bound and the timer).
struct WatchdogState {
  volatile uint8_t stop = 0;
  std::atomic<int64_t> deadline{0};  // CLOCK_MONOTONIC nanoseconds; 0: no bound running
  int bound_ms = 0;
  bool timer_made = false;
  timer_t timer{};
  pid_t timer_thread = 0;
  void reset() {
    stop = 0;
    deadline = 0;
  }
};
constinit WatchdogState g_watchdog;

int64_t now_ns() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return int64_t(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

int stop_signal() { return SIGRTMIN + 7; }

void on_signal(int, siginfo_t*, void* context) {
  const int64_t deadline = g_watchdog.deadline.load(std::memory_order_relaxed);
  if (deadline == 0 || now_ns() < deadline) return;
  g_watchdog.stop = 1;
#if defined(__x86_64__)
  auto* uc = static_cast<ucontext_t*>(context);
  const uint64_t exit = native_exit_for(uint64_t(uc->uc_mcontext.gregs[REG_RIP]));
  if (exit) uc->uc_mcontext.gregs[REG_RIP] = greg_t(exit);
#else
  (void)context;
#endif
}

// The timer signals the thread that runs the brains; made again when another thread runs them.
bool make_timer() {
  const pid_t self = pid_t(syscall(SYS_gettid));
  if (g_watchdog.timer_made && g_watchdog.timer_thread == self) return true;
  if (g_watchdog.timer_made) {
    timer_delete(g_watchdog.timer);
    g_watchdog.timer_made = false;
  }
  static bool handler_installed = false;
  if (!handler_installed) {
    struct sigaction sa{};
    sa.sa_sigaction = on_signal;
    sa.sa_flags = SA_SIGINFO | SA_RESTART;
    sigemptyset(&sa.sa_mask);
    if (sigaction(stop_signal(), &sa, nullptr) != 0) return false;
    handler_installed = true;
  }
  sigevent ev{};
  ev.sigev_notify = SIGEV_THREAD_ID;
  ev.sigev_signo = stop_signal();
  ev._sigev_un._tid = self;
  if (timer_create(CLOCK_MONOTONIC, &ev, &g_watchdog.timer) != 0) {
    static bool told = false;
    if (!told) std::fprintf(stderr, "zuvel: no brain watchdog timer: brains are stopped only by "
                                    "the interpreter's count\n");
    told = true;
    return false;
  }
  g_watchdog.timer_made = true;
  g_watchdog.timer_thread = self;
  return true;
}

void arm(int64_t ns) {
  if (ns < 1) ns = 1;
  g_watchdog.deadline.store(now_ns() + ns, std::memory_order_relaxed);
  if (!make_timer()) return;
  itimerspec it{};
  it.it_value.tv_sec = time_t(ns / 1'000'000'000);
  it.it_value.tv_nsec = long(ns % 1'000'000'000);
  it.it_interval.tv_nsec = kRepeatNs;
  timer_settime(g_watchdog.timer, 0, &it, nullptr);
}

void disarm() {
  g_watchdog.deadline.store(0, std::memory_order_relaxed);
  if (!g_watchdog.timer_made) return;
  const itimerspec off{};
  timer_settime(g_watchdog.timer, 0, &off, nullptr);
}

}  // namespace

void set_bound_ms(int ms) { g_watchdog.bound_ms = ms; }

int bound_ms() {
  if (g_watchdog.bound_ms > 0) return g_watchdog.bound_ms;
  const int session = core::config().brain_time_limit_ms;
  return session > 0 ? session : kDefaultBoundMs;
}

void start() {
  // The last bound's timer may still be signalling: its signal must not find the old deadline
  // once the stop is cleared, or the next brain would be stopped before it runs.
  g_watchdog.deadline.store(0, std::memory_order_relaxed);
  std::atomic_signal_fence(std::memory_order_seq_cst);
  g_watchdog.stop = 0;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  arm(int64_t(bound_ms()) * 1'000'000);
}

void stop_timer() { disarm(); }

bool stop_requested() { return g_watchdog.stop != 0; }

bool poll() {
  if (g_watchdog.stop) return true;
  const int64_t deadline = g_watchdog.deadline.load(std::memory_order_relaxed);
  if (deadline != 0 && now_ns() >= deadline) g_watchdog.stop = 1;
  return g_watchdog.stop != 0;
}

volatile uint8_t* stop_flag() { return &g_watchdog.stop; }

Suspend::Suspend() {
  const int64_t deadline = g_watchdog.deadline.load(std::memory_order_relaxed);
  if (deadline == 0) return;
  const int64_t left = deadline - now_ns();
  remaining_ns_ = left > 0 ? left : 0;
  disarm();
}

Suspend::~Suspend() {
  if (remaining_ns_ >= 0) arm(remaining_ns_);
}

}  // namespace brain::watchdog
