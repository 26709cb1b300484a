// A child process killed at a random moment by a crash-safety test: it
// prints one committed count a line on its stdout, which reaches the test
// through a pipe.

#ifndef TESTS_COMMON_CRASH_CHILD_H_
#define TESTS_COMMON_CRASH_CHILD_H_

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace crash_test {

// Starts |argv| (argv[0] is the program) with its stdout on a pipe whose
// reading end goes to |read_fd|. Returns the child's pid, -1 on failure.
inline pid_t StartChild(const std::vector<std::string>& argv, int* read_fd) {
  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  int fds[2];
  if (pipe(fds) != 0) return -1;
  pid_t pid = fork();
  if (pid == 0) {
    dup2(fds[1], STDOUT_FILENO);
    close(fds[0]);
    close(fds[1]);
    execv(args[0], args.data());
    _exit(127);
  }
  close(fds[1]);
  *read_fd = fds[0];
  return pid;
}

// Reads counts until |lines| have arrived (or the pipe ends); returns the
// last, 0 when none came.
inline long long ReadCounts(int fd, int lines) {
  long long last = 0;
  std::string buffer;
  char c;
  while (lines > 0 && read(fd, &c, 1) == 1) {
    if (c == '\n') {
      last = std::stoll(buffer);
      buffer.clear();
      --lines;
    } else {
      buffer.push_back(c);
    }
  }
  return last;
}

// Kills the child, reaps it and closes the pipe. Counts printed after the
// test's last read may still sit in the pipe: the returned count is the
// larger of |committed| and the last of those.
inline long long KillAndDrain(pid_t pid, int fd, long long committed) {
  kill(pid, SIGKILL);
  int status = 0;
  waitpid(pid, &status, 0);
  long long more = ReadCounts(fd, 1 << 30);
  close(fd);
  return more > committed ? more : committed;
}

}  // namespace crash_test

#endif  // TESTS_COMMON_CRASH_CHILD_H_
