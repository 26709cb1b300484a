// Runs a piece of work in a child process under a CPU-time limit and
// measures how far its resident memory rose: time and memory bounds without
// a clock in the test (CPU seconds are the work's own, however busy the
// machine is).

#ifndef TESTS_HOSTILE_LIMITED_CHILD_H_
#define TESTS_HOSTILE_LIMITED_CHILD_H_

#include <stdint.h>

#include <functional>
#include <string>

#include "base/sanitizer_annotations.h"

namespace hostile_test {

struct ChildOutcome {
  bool exited = false;  // ended by itself (else killed, e.g. past the CPU limit)
  int exit_code = -1;   // what the work answered
  int signal = 0;
  int64_t peak_growth = -1;  // bytes the resident set rose above its start

  std::string Describe() const;
};

// The most a child may grow for work whose own allocations stay below
// |bytes|. ThreadSanitizer keeps shadow memory beside every byte a program
// touches (about three bytes more for each), which the resident set counts.
inline int64_t PeakAllowance(int64_t bytes) {
#if defined(BASE_THREAD_SANITIZER)
  return bytes * 4;
#else
  return bytes;
#endif
}

// Forks; the child sets RLIMIT_CPU to |cpu_seconds|, runs |work| (its answer
// becomes the exit code) and reports its peak resident growth. Call it only
// while the process runs no other threads of its own that the work needs.
ChildOutcome RunLimited(const std::function<int()>& work, int cpu_seconds);

}  // namespace hostile_test

#endif  // TESTS_HOSTILE_LIMITED_CHILD_H_
