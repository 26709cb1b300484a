// Where the UI thread's wall time went when it was not running: waiting for
// a core (ready, but the machine's other threads had them), asleep in the
// event loop's poll (nothing to do until a timer or a wake-up), asleep on a
// reply of the X server (Qt's xcb backing store waits for one before each
// paint, so that the server has read the shared image about to be painted
// into), or asleep somewhere else (a lock, a page brought in). Beside the X
// replies stand what the reply needed from others meanwhile: the X server's
// running and waiting for a core, and the wait for a core of Qt's xcb
// reader thread (which reads the reply off the socket and wakes the UI
// thread).
// A gap of the stall probe that the UI thread spent mostly waiting for a
// core, or waiting on an X server that waited for one, is the machine's
// load, not the program's; one spent asleep elsewhere is a wait of ours to
// find; one whose poll slept past its own timeout is a timer or a wake-up
// come late.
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
// (/proc/thread-self/schedstat); the CPU time is the thread's clock, its
// kernel share and page faults the thread's resource usage (a running
// stretch spent faulting pages in while a full machine reclaims memory is
// the machine's, not the program's work); the
// poll is timed in glib's poll function of the thread's default context,
// which Qt's loop uses on the main thread; the X replies in
// xcb_wait_for_reply, which the benchmark's executable defines over
// libxcb's (it exports the name) and passes on to it. The X server is the
// peer of the application's X connection, its times those of its main
// thread; the reader is the process's thread named QXcbEventQueue. Without glib's loop (QT_NO_GLIB)
// no poll is seen and its time counts as asleep elsewhere; polls_seen() tells.

#ifndef BENCH_GUI_E2E_THREAD_WAITS_H_
#define BENCH_GUI_E2E_THREAD_WAITS_H_

#include <dirent.h>
#include <fcntl.h>
#include <glib.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include <QGuiApplication>

class ThreadWaits {
 public:
  // The thread's counters at one moment, in ms but the counts.
  struct Sample {
    double wall_ms = 0;
    double cpu_ms = 0;
    double run_delay_ms = 0;       // ready to run, waiting for a core
    double poll_ms = 0;            // in the loop's poll, wall
    double poll_delay_ms = 0;      // of that, waiting for a core after the poll woke
    double x_reply_ms = 0;         // waiting for replies of the X server, wall
    double x_reply_delay_ms = 0;   // of that, waiting for a core after the reply came
    long x_replies = 0;            // replies waited for
    double x_server_delay_ms = 0;  // the X server's own run-queue delay
    double x_server_cpu_ms = 0;    // and its running
    double x_reader_delay_ms = 0;  // Qt's xcb reader thread's run-queue delay
    long involuntary_switches = 0;
    double kernel_ms = 0;  // of the CPU time, in the kernel (the kernel's tick-based share)
    long page_faults = 0;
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
    double poll_sleep_ms = 0;      // asleep in the loop's poll
    double x_reply_sleep_ms = 0;   // asleep on replies of the X server
    double other_sleep_ms = 0;     // asleep anywhere else
    long x_replies = 0;            // replies waited for
    double x_server_delay_ms = 0;  // the X server waiting for a core meanwhile
    double x_server_cpu_ms = 0;    // the X server running meanwhile
    double x_reader_delay_ms = 0;  // Qt's xcb reader waiting for a core meanwhile
    long involuntary_switches = 0;
    // Of the running, in the kernel (a page fault that reclaims memory of a
    // full machine, a system call), and the page faults taken.
    double kernel_ms = 0;
    long page_faults = 0;
    LongestPoll longest_poll;  // the longest single poll that ended in the stretch, if told

    // Whether the largest share is the machine's: the thread waiting for a
    // core, or asleep on an X server that (with Qt's reader) mostly did.
    bool OfTheMachine() const {
      const double most = Most();
      return most == waiting_for_core_ms ||
             (most == x_reply_sleep_ms &&
              x_server_delay_ms + x_reader_delay_ms >= x_reply_sleep_ms / 2);
    }
    double Most() const {
      return std::max(
          {cpu_ms, waiting_for_core_ms, poll_sleep_ms, x_reply_sleep_ms, other_sleep_ms});
    }
    // The largest share, in words.
    const char* Cause() const {
      const double most = Most();
      if (most == waiting_for_core_ms) return "waiting for a core: the machine's load";
      if (most == cpu_ms) return "running";
      if (most == x_reply_sleep_ms)
        return OfTheMachine()
                   ? "asleep on the X server, which (or Qt's xcb reader) waited for a core: the "
                     "machine's load"
                   : "asleep on the X server";
      if (most == other_sleep_ms) return "asleep elsewhere (a lock, a page): a wait of ours";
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
    thread_ = gettid();
    schedstat_ = open("/proc/thread-self/schedstat", O_RDONLY | O_CLOEXEC);
    x_server_schedstat_ = OpenXServerSchedstat();
    x_reader_schedstat_ = OpenThreadSchedstat("QXcbEventQueue");
    active_ = this;
    g_main_context_set_poll_func(g_main_context_default(), &ThreadWaits::Poll);
    installed_ = true;
  }
  void Uninstall() {
    if (!installed_) return;
    g_main_context_set_poll_func(g_main_context_default(), nullptr);
    active_ = nullptr;
    for (int* fd : {&schedstat_, &x_server_schedstat_, &x_reader_schedstat_}) {
      if (*fd >= 0) close(*fd);
      *fd = -1;
    }
    installed_ = false;
  }
  long polls_seen() const { return polls_; }
  long x_replies_seen() const { return counted_.x_replies; }
  bool x_server_seen() const { return x_server_schedstat_ >= 0; }
  bool x_reader_seen() const { return x_reader_schedstat_ >= 0; }

  // The one installed, if the calling thread is the one it watches.
  static ThreadWaits* ForThisThread() {
    ThreadWaits* self = active_;
    return self && gettid() == self->thread_ ? self : nullptr;
  }

  // Around one wait for a reply of the X server.
  struct Mark {
    double wall_ms;
    double delay_ms;
  };
  Mark BeginXReply() const { return Mark{WallMs(), RunDelayMs(schedstat_)}; }
  void EndXReply(const Mark& mark) {
    counted_.x_reply_ms += WallMs() - mark.wall_ms;
    counted_.x_reply_delay_ms += RunDelayMs(schedstat_) - mark.delay_ms;
    ++counted_.x_replies;
  }

  // Now, on the installing thread.
  Sample Now() {
    // The waits counted so far, and the thread's and the X side's clocks.
    Sample sample = counted_;
    sample.wall_ms = WallMs();
    sample.cpu_ms = CpuMs();
    sample.run_delay_ms = RunDelayMs(schedstat_);
    sample.x_server_delay_ms = RunDelayMs(x_server_schedstat_);
    sample.x_server_cpu_ms = RunMs(x_server_schedstat_);
    sample.x_reader_delay_ms = RunDelayMs(x_reader_schedstat_);
    rusage usage;
    if (getrusage(RUSAGE_THREAD, &usage) == 0) {
      sample.involuntary_switches = usage.ru_nivcsw;
      sample.kernel_ms = usage.ru_stime.tv_sec * 1e3 + usage.ru_stime.tv_usec / 1e3;
      sample.page_faults = usage.ru_minflt + usage.ru_majflt;
    }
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
    split.x_reply_sleep_ms = std::max(
        0.0, (now.x_reply_ms - start.x_reply_ms) - (now.x_reply_delay_ms - start.x_reply_delay_ms));
    split.other_sleep_ms = std::max(0.0, split.wall_ms - split.cpu_ms - split.waiting_for_core_ms -
                                             split.poll_sleep_ms - split.x_reply_sleep_ms);
    split.x_replies = now.x_replies - start.x_replies;
    split.x_server_delay_ms = std::max(0.0, now.x_server_delay_ms - start.x_server_delay_ms);
    split.x_server_cpu_ms = std::max(0.0, now.x_server_cpu_ms - start.x_server_cpu_ms);
    split.x_reader_delay_ms = std::max(0.0, now.x_reader_delay_ms - start.x_reader_delay_ms);
    split.involuntary_switches = now.involuntary_switches - start.involuntary_switches;
    split.kernel_ms = std::max(0.0, now.kernel_ms - start.kernel_ms);
    split.page_faults = now.page_faults - start.page_faults;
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
  // The X server's main thread's schedstat: the peer of the X connection.
  static int OpenXServerSchedstat() {
    auto* x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection()) return -1;
    ucred peer;
    socklen_t size = sizeof(peer);
    if (getsockopt(xcb_get_file_descriptor(x11->connection()), SOL_SOCKET, SO_PEERCRED, &peer,
                   &size) != 0 ||
        peer.pid <= 0)
      return -1;
    const std::string path =
        "/proc/" + std::to_string(peer.pid) + "/task/" + std::to_string(peer.pid) + "/schedstat";
    return open(path.c_str(), O_RDONLY | O_CLOEXEC);
  }
  // This process's thread of that name.
  static int OpenThreadSchedstat(const char* name) {
    DIR* tasks = opendir("/proc/self/task");
    if (!tasks) return -1;
    int fd = -1;
    while (dirent* task = readdir(tasks)) {
      const std::string dir = std::string("/proc/self/task/") + task->d_name;
      std::ifstream comm(dir + "/comm");
      std::string line;
      if (std::getline(comm, line) && line == name) {
        fd = open((dir + "/schedstat").c_str(), O_RDONLY | O_CLOEXEC);
        break;
      }
    }
    closedir(tasks);
    return fd;
  }
  // schedstat's |field|: 0, ns spent running; 1, ns spent ready on a run
  // queue.
  static double SchedstatMs(int schedstat, int field) {
    if (schedstat < 0) return 0;
    char text[96];
    const ssize_t length = pread(schedstat, text, sizeof(text) - 1, 0);
    if (length <= 0) return 0;
    text[length] = '\0';
    const char* at = text;
    char* end = nullptr;
    for (int skip = 0; skip < field; ++skip, at = end) std::strtoull(at, &end, 10);
    return std::strtoull(at, nullptr, 10) / 1e6;
  }
  static double RunDelayMs(int schedstat) { return SchedstatMs(schedstat, 1); }
  static double RunMs(int schedstat) { return SchedstatMs(schedstat, 0); }

  static gint Poll(GPollFD* fds, guint count, gint timeout_ms) {
    ThreadWaits* self = ForThisThread();
    if (!self) return g_poll(fds, count, timeout_ms);
    const double wall = WallMs();
    const double delay = RunDelayMs(self->schedstat_);
    const gint result = g_poll(fds, count, timeout_ms);
    const double took = WallMs() - wall;
    self->counted_.poll_ms += took;
    self->counted_.poll_delay_ms += RunDelayMs(self->schedstat_) - delay;
    if (took > self->longest_poll_.ms) self->longest_poll_ = LongestPoll{took, timeout_ms};
    ++self->polls_;
    return result;
  }

  static inline std::atomic<ThreadWaits*> active_{nullptr};
  bool installed_ = false;
  pid_t thread_ = 0;
  int schedstat_ = -1;
  int x_server_schedstat_ = -1;
  int x_reader_schedstat_ = -1;
  long polls_ = 0;
  Sample counted_;  // the poll and X reply fields only
  LongestPoll longest_poll_;
};

#endif  // BENCH_GUI_E2E_THREAD_WAITS_H_
