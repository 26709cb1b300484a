// Wall and UI-thread CPU time of a benchmark step, for the GUI benchmarks
// that report both (a busy machine stretches wall time, not CPU time).
#ifndef BENCH_COMMON_STEP_TIMING_H_
#define BENCH_COMMON_STEP_TIMING_H_

#include <time.h>

#include <algorithm>
#include <chrono>
#include <functional>

namespace bench_timing {

inline double ThreadCpuSeconds() {
  timespec now;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return now.tv_sec + now.tv_nsec * 1e-9;
}

// Wall and calling-thread CPU seconds of a step (or the longest of several).
struct Timing {
  double wall = 0;
  double cpu = 0;
  void KeepLongest(const Timing& other) {
    wall = std::max(wall, other.wall);
    cpu = std::max(cpu, other.cpu);
  }
};

inline Timing Measure(const std::function<void()>& step) {
  const double cpu_start = ThreadCpuSeconds();
  const auto start = std::chrono::steady_clock::now();
  step();
  Timing timing;
  timing.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  timing.cpu = ThreadCpuSeconds() - cpu_start;
  return timing;
}

}  // namespace bench_timing

#endif  // BENCH_COMMON_STEP_TIMING_H_
