// Where the UI thread's wall time went when it was not running: waiting for
// a core (ready, but the machine's other threads had them), asleep in the
// event loop's poll (nothing to do until a timer or a wake-up), or asleep
// somewhere else (a lock, a reply of the X server, a page brought in). A
// gap of the stall probe that the UI thread spent mostly waiting for a core
// is the machine's load, not the program's; one spent asleep elsewhere is a
// wait of ours to find; one whose poll slept past its own timeout is a timer
// or a wake-up come late.
//
//   ThreadWaits waits;            // on the UI thread, after the QApplication
//   waits.Install();              // hooks the loop's poll (glib's, Qt's default)
//   ThreadWaits::Sample a = waits.Now();
//   ... ;
//   ThreadWaits::Sample b = waits.Now();
//   ThreadWaits::Split split = ThreadWaits::Between(a, b);
//   waits.Uninstall();
//
// The run-queue delay is the kernel's own count for the thread
// (/proc/thread-self/schedstat); the CPU time is the thread's clock; the
// poll is timed in glib's poll function of the thread's default context,
// which Qt's loop uses on the main thread. Without glib's loop (QT_NO_GLIB)
// no poll is seen and its time counts as asleep elsewhere; polls_seen()
// tells.

#ifndef BENCH_GUI_E2E_THREAD_WAITS_H_
#define BENCH_GUI_E2E_THREAD_WAITS_H_

#include <fcntl.h>
#include <glib.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

class ThreadWaits {
 public:
  // The thread's counters at one moment, in ms but the switches.
  struct Sample {
    double wall_ms = 0;
    double cpu_ms = 0;
    double run_delay_ms = 0;   // ready to run, waiting for a core
    double poll_ms = 0;        // in the loop's poll, wall
    double poll_delay_ms = 0;  // of that, waiting for a core after the poll woke
    long involuntary_switches = 0;
  };
  // The longest single poll of a stretch and the timeout it was given
  // (-1: none).
  struct LongestPoll {
    double ms = 0;
    int timeout_ms = 0;
  };
  // A stretch of wall time split by what the thread did in it.
  struct Split {
    double wall_ms = 0;
    double cpu_ms = 0;
    double waiting_for_core_ms = 0;
    double poll_sleep_ms = 0;   // asleep in the loop's poll
    double other_sleep_ms = 0;  // asleep anywhere else
    long involuntary_switches = 0;
    LongestPoll longest_poll;  // the longest single poll that ended in the stretch, if told

    // The largest share, in words.
    const char* Cause() const {
      const double most = std::max({cpu_ms, waiting_for_core_ms, poll_sleep_ms, other_sleep_ms});
      if (most == waiting_for_core_ms) return "waiting for a core: the machine's load";
      if (most == cpu_ms) return "running";
      if (most == other_sleep_ms) return "asleep outside the loop's poll: a wait of ours";
      if (longest_poll.timeout_ms >= 0 && longest_poll.ms > longest_poll.timeout_ms + 2)
        return "asleep in the loop's poll past its timeout";
      return "asleep in the loop's poll: nothing was due";
    }
  };

  ThreadWaits() = default;
  ~ThreadWaits() { Uninstall(); }
  ThreadWaits(const ThreadWaits&) = delete;
  ThreadWaits& operator=(const ThreadWaits&) = delete;

  void Install() {
    if (installed_) return;
    schedstat_ = open("/proc/thread-self/schedstat", O_RDONLY | O_CLOEXEC);
    active_ = this;
    g_main_context_set_poll_func(g_main_context_default(), &ThreadWaits::Poll);
    installed_ = true;
  }
  void Uninstall() {
    if (!installed_) return;
    g_main_context_set_poll_func(g_main_context_default(), nullptr);
    active_ = nullptr;
    if (schedstat_ >= 0) close(schedstat_);
    schedstat_ = -1;
    installed_ = false;
  }
  long polls_seen() const { return polls_; }

  // Now, on the installing thread.
  Sample Now() {
    Sample sample;
    sample.poll_ms = poll_ms_;
    sample.poll_delay_ms = poll_delay_ms_;
    sample.wall_ms = WallMs();
    sample.cpu_ms = CpuMs();
    sample.run_delay_ms = RunDelayMs();
    rusage usage;
    if (getrusage(RUSAGE_THREAD, &usage) == 0) sample.involuntary_switches = usage.ru_nivcsw;
    return sample;
  }
  // The longest poll since the last call.
  LongestPoll TakeLongestPoll() {
    const LongestPoll longest = longest_poll_;
    longest_poll_ = LongestPoll();
    return longest;
  }
  // From |start| to |now|, two samples one after the other.
  static Split Between(const Sample& start, const Sample& now) {
    Split split;
    split.wall_ms = now.wall_ms - start.wall_ms;
    split.cpu_ms = now.cpu_ms - start.cpu_ms;
    split.waiting_for_core_ms = std::max(0.0, now.run_delay_ms - start.run_delay_ms);
    split.poll_sleep_ms =
        std::max(0.0, (now.poll_ms - start.poll_ms) - (now.poll_delay_ms - start.poll_delay_ms));
    split.other_sleep_ms = std::max(
        0.0, split.wall_ms - split.cpu_ms - split.waiting_for_core_ms - split.poll_sleep_ms);
    split.involuntary_switches = now.involuntary_switches - start.involuntary_switches;
    return split;
  }

 private:
  static double WallMs() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
  }
  static double CpuMs() {
    timespec now;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
  }
  // The second field of schedstat: ns spent ready on a run queue.
  double RunDelayMs() const {
    if (schedstat_ < 0) return 0;
    char text[96];
    const ssize_t length = pread(schedstat_, text, sizeof(text) - 1, 0);
    if (length <= 0) return 0;
    text[length] = '\0';
    char* end = nullptr;
    std::strtoull(text, &end, 10);
    return std::strtoull(end, nullptr, 10) / 1e6;
  }

  static gint Poll(GPollFD* fds, guint count, gint timeout_ms) {
    ThreadWaits* self = active_;
    if (!self) return g_poll(fds, count, timeout_ms);
    const double wall = WallMs();
    const double delay = self->RunDelayMs();
    const gint result = g_poll(fds, count, timeout_ms);
    const double took = WallMs() - wall;
    self->poll_ms_ += took;
    self->poll_delay_ms_ += self->RunDelayMs() - delay;
    if (took > self->longest_poll_.ms) self->longest_poll_ = LongestPoll{took, timeout_ms};
    ++self->polls_;
    return result;
  }

  static inline ThreadWaits* active_ = nullptr;
  bool installed_ = false;
  int schedstat_ = -1;
  long polls_ = 0;
  double poll_ms_ = 0;
  double poll_delay_ms_ = 0;
  LongestPoll longest_poll_;
};

#endif  // BENCH_GUI_E2E_THREAD_WAITS_H_
