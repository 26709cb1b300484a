/*
 * Forks a child that runs a callback under a CPU-time limit; the callback's answer comes back as
 * the exit status and the memory growth through a pipe. The parent reads the pipe before it reaps
 * the child, and a child that dies before writing leaves the growth at -1. If the pipe or the fork
 * fails, the caller gets the default outcome.
 */
#include "tests/hostile/limited_child.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace hostile_test {

namespace {

// A "VmRSS:" or "VmHWM:" figure of /proc/self/status, in bytes; -1 if none.
int64_t StatusBytes(const char* field) {
  FILE* status = fopen("/proc/self/status", "r");
  if (!status) return -1;
  char line[256];
  int64_t bytes = -1;
  const size_t field_length = strlen(field);
  while (fgets(line, sizeof(line), status)) {
    if (strncmp(line, field, field_length) == 0) {
      // The kernel gives kB, so a line with 2048 kB yields 2097152; strtoll skips the blanks
      // before the number.
      bytes = static_cast<int64_t>(strtoll(line + field_length, nullptr, 10)) * 1024;
      break;
    }
  }
  fclose(status);
  return bytes;
}

// Sets the peak to the current resident size; false where that can't be done.
bool ResetPeak() {
  int fd = open("/proc/self/clear_refs", O_WRONLY | O_CLOEXEC);
  if (fd < 0) return false;
  bool ok = write(fd, "5", 1) == 1;
  close(fd);
  return ok;
}

}  // namespace

std::string ChildOutcome::Describe() const {
  if (!exited) return "killed by signal " + std::to_string(signal);
  return "exit " + std::to_string(exit_code) + ", peak growth " +
         std::to_string(peak_growth / (1024 * 1024)) + " MiB";
}

ChildOutcome RunLimited(const std::function<int()>& work, int cpu_seconds) {
  ChildOutcome outcome;
  int report[2];
  if (pipe(report) != 0) return outcome;
  fflush(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    close(report[0]);
    // Passing the soft limit raises SIGXCPU; the hard limit, a second later, kills even work that
    // handles that signal.
    rlimit limit = {static_cast<rlim_t>(cpu_seconds), static_cast<rlim_t>(cpu_seconds + 1)};
    setrlimit(RLIMIT_CPU, &limit);
    const bool reset = ResetPeak();
    const int64_t start = reset ? StatusBytes("VmHWM:") : StatusBytes("VmRSS:");
    const int answer = work();
    const int64_t peak = StatusBytes("VmHWM:");
    const int64_t growth = start >= 0 && peak >= 0 ? peak - start : -1;
    ssize_t written = write(report[1], &growth, sizeof(growth));
    (void)written;
    _exit(answer & 0xFF);
  }
  // With this copy of the write end left open, the read below would never see the end of the pipe
  // when the child dies without writing.
  close(report[1]);
  if (pid < 0) {
    close(report[0]);
    return outcome;
  }
  int64_t growth = -1;
  if (read(report[0], &growth, sizeof(growth)) == sizeof(growth)) outcome.peak_growth = growth;
  close(report[0]);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status)) {
    outcome.exited = true;
    outcome.exit_code = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    outcome.signal = WTERMSIG(status);
  }
  return outcome;
}

}  // namespace hostile_test
