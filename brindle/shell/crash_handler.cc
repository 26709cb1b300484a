/*
 * Turns a fatal signal into a record on disk and a reporter process, then lets the process die by
 * that signal. The install does the allocating and string building up front and leaves the result
 * in one shared state. The handler and its helpers read that state and format on the stack,
 * because the heap may be broken or locked when a crash arrives. The first thread to crash claims
 * the handler and others park. The record is closed before the reporter starts, and the signal is
 * raised again last.
 */
#include "brindle/shell/crash_handler.h"

#include <errno.h>
#include <execinfo.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <vector>

extern char** environ;

namespace crash {

namespace {

const int kSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
const size_t kAltStackSize = 256 * 1024;
const int kMaxFrames = 64;

// Built at install, read by the handler; never freed.
struct HandlerState {
  std::string version;
  std::string record_path;
  std::string record_name;
  int folder_fd = -1;
  std::vector<std::string> reporter_args;
  // The strings must not be changed, nor their vector grown, once these are taken: short strings
  // live inside the string objects and would move.
  std::vector<char*> reporter_argv;  // pointers into reporter_args, null-ended
};
HandlerState* g_state = nullptr;
// The alternate signal stack, kept for the rest of the process.
void* g_alt_stack = nullptr;
// 0 means no thread has crashed yet, as no thread id is 0. It is never set back, so at most one
// thread does the handling.
std::atomic<long> g_handling_thread{0};

const char* SignalName(int signo) {
  switch (signo) {
    case SIGSEGV: return "SIGSEGV";
    case SIGBUS: return "SIGBUS";
    case SIGILL: return "SIGILL";
    case SIGFPE: return "SIGFPE";
    case SIGABRT: return "SIGABRT";
  }
  return "?";
}

// A line builder on the stack: only copies and integer formatting.
class Line {
 public:
  Line& Text(const char* text) {
    while (*text && used_ < sizeof(buffer_)) buffer_[used_++] = *text++;
    return *this;
  }
  Line& Decimal(long long value) {
    char digits[24];
    int count = 0;
    // Subtracting as unsigned also gives the magnitude of the lowest long long, whose signed
    // negation would overflow.
    unsigned long long magnitude = value < 0 ? 0ULL - static_cast<unsigned long long>(value)
                                             : static_cast<unsigned long long>(value);
    do {
      digits[count++] = static_cast<char>('0' + magnitude % 10);
      magnitude /= 10;
    } while (magnitude);
    if (value < 0) Text("-");
    while (count > 0 && used_ < sizeof(buffer_)) buffer_[used_++] = digits[--count];
    return *this;
  }
  // Zero-padded to |width| digits.
  Line& Padded(long long value, int width) {
    // Takes a value of 0 or more and a width below 24, and keeps only the low digits: at width 2,
    // 7 gives 07 and 123 gives 23.
    char digits[24];
    for (int i = width - 1; i >= 0; --i) {
      digits[i] = static_cast<char>('0' + value % 10);
      value /= 10;
    }
    digits[width] = '\0';
    return Text(digits);
  }
  Line& Hex(uintptr_t value) {
    static const char kDigits[] = "0123456789abcdef";
    char digits[2 * sizeof(value) + 1];
    int count = 0;
    do {
      digits[count++] = kDigits[value & 15];
      value >>= 4;
    } while (value);
    Text("0x");
    while (count > 0 && used_ < sizeof(buffer_)) buffer_[used_++] = digits[--count];
    return *this;
  }
  void WriteTo(int fd) {
    size_t done = 0;
    while (done < used_) {
      ssize_t n = write(fd, buffer_ + done, used_ - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      done += static_cast<size_t>(n);
    }
    used_ = 0;
  }

 private:
  char buffer_[512];
  size_t used_ = 0;
};

// Civil date from days since 1970-01-01 (proleptic Gregorian).
void CivilFromDays(long long days, long long* year, int* month, int* day) {
  // Counts from 1 March of year 0, so that a leap day falls at the end of a year. Day 0 becomes
  // 719468: era 4, day 135080 of the era, year 369 of it, day 306 of that year. That is month 10
  // counted from March as 0, so January, day 1, and the year is 369 + 1600 + 1 = 1970.
  days += 719468;
  long long era = (days >= 0 ? days : days - 146096) / 146097;
  long long doe = days - era * 146097;
  long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  long long mp = (5 * doy + 2) / 153;
  *day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  *month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  *year = yoe + era * 400 + (*month <= 2 ? 1 : 0);
}

void CopyFile(const char* path, int to_fd) {
  int from = open(path, O_RDONLY | O_CLOEXEC);
  if (from < 0) return;
  char buffer[4096];
  for (;;) {
    ssize_t n = read(from, buffer, sizeof(buffer));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    ssize_t done = 0;
    while (done < n) {
      ssize_t written = write(to_fd, buffer + done, static_cast<size_t>(n - done));
      if (written < 0 && errno == EINTR) continue;
      if (written <= 0) break;
      done += written;
    }
    if (done < n) break;
  }
  close(from);
}

// Lines go out one at a time, simple facts first and the stack walk later, so a fault during the
// walk still leaves the version, signal and address in the file.
void WriteRecord(int fd, int signo, siginfo_t* info, long tid) {
  Line line;
  line.Text("Brindle crash record\n").WriteTo(fd);
  line.Text("version: ").Text(g_state->version.c_str()).Text("\n").WriteTo(fd);
  line.Text("signal: ").Decimal(signo).Text(" (").Text(SignalName(signo)).Text(")");
  line.Text(" code: ").Decimal(info ? info->si_code : 0).Text("\n").WriteTo(fd);
  line.Text("fault address: ").Hex(reinterpret_cast<uintptr_t>(info ? info->si_addr : nullptr));
  line.Text("\n").WriteTo(fd);
  char name[17] = {0};
  prctl(PR_GET_NAME, name, 0, 0, 0);
  line.Text("process: ").Decimal(getpid()).Text("\n").WriteTo(fd);
  line.Text("thread: ").Decimal(tid).Text(" (").Text(name).Text(")\n").WriteTo(fd);

  struct timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  long long seconds = now.tv_sec;
  long long days = seconds / 86400;
  long long rest = seconds % 86400;
  // Before 1970 the remainder is negative: -1 second gives day 0 and rest -1, corrected to day -1
  // and rest 86399, that is 23:59:59.
  if (rest < 0) {
    rest += 86400;
    --days;
  }
  long long year;
  int month, day;
  CivilFromDays(days, &year, &month, &day);
  line.Text("time: ").Decimal(year).Text("-").Padded(month, 2).Text("-").Padded(day, 2);
  line.Text(" ").Padded(rest / 3600, 2).Text(":").Padded(rest / 60 % 60, 2).Text(":");
  line.Padded(rest % 60, 2).Text(" UTC\n").WriteTo(fd);

  line.Text("\nbacktrace:\n").WriteTo(fd);
  void* frames[kMaxFrames];
  int count = backtrace(frames, kMaxFrames);
  // Writes straight to the descriptor; backtrace_symbols would allocate.
  backtrace_symbols_fd(frames, count, fd);

  line.Text("\nmaps:\n").WriteTo(fd);
  CopyFile("/proc/self/maps", fd);
}

// Starts the reporter in a child of its own, not waited for.
void StartReporter(bool with_record) {
  if (g_state->reporter_argv.size() < 2) return;
  // _Fork skips the atfork handlers, which could wait for a lock the crashed thread holds. A
  // failed fork returns like the parent.
  pid_t pid = _Fork();
  if (pid != 0) return;
  // The child: a session of its own, only the standard descriptors.
  setsid();
  syscall(SYS_close_range, 3U, ~0U, 0U);
  // The signal mask passes through execve, and the crash signal is blocked while the handler runs;
  // without this the reporter would start with it blocked.
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  char** argv = g_state->reporter_argv.data();
  if (!with_record) {
    // Drop the record path: argv[3] is it, argv[4] the end.
    argv[3] = nullptr;
  }
  execve(argv[0], argv, environ);
  // Reached only when execve fails. _exit leaves without running the exit handlers or flushing the
  // stdio buffers copied from the crashed parent.
  _exit(127);
}

void OnFatalSignal(int signo, siginfo_t* info, void* /*context*/) {
  long tid = syscall(SYS_gettid);
  long expected = 0;
  // On failure the exchange stores the owner's id in |expected|, which tells a fault inside this
  // handler from a crash on another thread.
  if (!g_handling_thread.compare_exchange_strong(expected, tid)) {
    if (expected == tid) {
      // A fault inside the handler: die by the default action.
      signal(signo, SIG_DFL);
      return;
    }
    // Another thread crashed too: let the first one finish and end us.
    for (;;) pause();
  }

  bool with_record = false;
  if (g_state && g_state->folder_fd >= 0) {
    int fd = openat(g_state->folder_fd, g_state->record_name.c_str(),
                    O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) {
      WriteRecord(fd, signo, info, tid);
      fsync(fd);
      close(fd);
      with_record = true;
    }
  }
  if (g_state) StartReporter(with_record);

  // Die by the original signal: default action, then the signal again. It
  // is blocked while the handler runs and arrives as the handler returns.
  struct sigaction action;
  memset(&action, 0, sizeof(action));
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(signo, &action, nullptr);
  syscall(SYS_tgkill, getpid(), tid, signo);
}

// mkdir -p, each made component 0700; false unless |path| ends as a
// directory (not a link).
bool MakeFolder(const std::string& path) {
  if (path.empty() || path[0] != '/') return false;
  // For /a/b this makes /a, then /a/b, where no further slash is found. An existing plain file
  // passes the EEXIST test but fails at the next mkdir or at the last check.
  for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
    std::string part = path.substr(0, slash);
    if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
    if (slash == std::string::npos) break;
  }
  struct stat info;
  return lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The time is that of the install, not of the crash; the process id keeps apart programs started
// in the same second.
std::string RecordName() {
  time_t now = time(nullptr);
  struct tm parts;
  gmtime_r(&now, &parts);
  char name[64];
  strftime(name, sizeof(name), "crash-%Y%m%d-%H%M%S-", &parts);
  return std::string(name) + std::to_string(getpid()) + ".txt";
}

}  // namespace

std::string DefaultReporterPath() {
  char exe[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", exe, sizeof(exe) - 1);
  if (n <= 0) return std::string();
  std::string path(exe, static_cast<size_t>(n));
  // Keeps the last slash: /opt/app/main gives /opt/app/CrashReport.
  return path.substr(0, path.rfind('/') + 1) + "CrashReport";
}

std::string DefaultRecordFolder() {
  const char* state = getenv("XDG_STATE_HOME");
  std::string base;
  if (state && state[0] == '/') {
    base = state;
  } else {
    const char* home = getenv("HOME");
    // With no absolute path the result is empty, which MakeFolder refuses, so the install goes on
    // without a record.
    if (!home || home[0] != '/') return std::string();
    base = std::string(home) + "/.local/state";
  }
  return base + "/Driftframe/crashes";
}

bool InstallCrashHandler(const std::string& version) {
  CrashHandlerSettings settings;
  settings.version = version;
  settings.reporter_path = DefaultReporterPath();
  settings.record_folder = DefaultRecordFolder();
  return InstallCrashHandlerWith(settings);
}

bool InstallCrashHandlerWith(const CrashHandlerSettings& settings) {
  if (g_state) return false;  // once per process
  HandlerState* state = new HandlerState;
  state->version = settings.version;
  if (MakeFolder(settings.record_folder)) {
    state->folder_fd =
        open(settings.record_folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (state->folder_fd >= 0) {
      state->record_name = RecordName();
      state->record_path = settings.record_folder + "/" + state->record_name;
    }
  }
  if (!settings.reporter_path.empty() && settings.reporter_path[0] == '/') {
    state->reporter_args = {settings.reporter_path, "--ver=" + settings.version, "--user=_unknown",
                            state->record_path};
    for (std::string& arg : state->reporter_args) state->reporter_argv.push_back(arg.data());
    state->reporter_argv.push_back(nullptr);
    // Ends the list before the empty path, so the reporter gets no empty argument.
    if (state->record_path.empty()) state->reporter_argv[3] = nullptr;
  }

  // Loads the unwinder now, so that the handler's backtrace does not.
  void* frames[4];
  backtrace(frames, 4);

  stack_t stack;
  memset(&stack, 0, sizeof(stack));
  stack.ss_sp = malloc(kAltStackSize);
  stack.ss_size = kAltStackSize;
  if (!stack.ss_sp || sigaltstack(&stack, nullptr) != 0) {
    free(stack.ss_sp);
    return false;
  }
  // Kept for the rest of the process.
  g_alt_stack = stack.ss_sp;

  // Set before the handlers are registered, since the handler skips both the record and the
  // reporter while this is null.
  g_state = state;
  struct sigaction action;
  memset(&action, 0, sizeof(action));
  action.sa_sigaction = OnFatalSignal;
  action.sa_flags = SA_SIGINFO | SA_ONSTACK;
  sigemptyset(&action.sa_mask);
  bool all = true;
  // The call stands before the && so that one signal that fails does not keep the later ones from
  // being tried.
  for (int signo : kSignals) all = sigaction(signo, &action, nullptr) == 0 && all;
  return all;
}

std::string CrashRecordPath() { return g_state ? g_state->record_path : std::string(); }

}  // namespace crash
