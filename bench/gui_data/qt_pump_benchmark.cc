// 100,000 tasks posted from 4 threads to thread 0, through the plain message
// pump and through the Qt pump, several rounds each; prints the median time
// of each from the first post to the last task run, and their ratio.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>
#include <vector>

#include <QCoreApplication>

#include "base/at_exit.h"
#include "base/message_loop.h"
#include "bench/common/bench_report.h"
#include "brindle/shell/qt_message_pump.h"
#include "core/runtime/brindle_thread.h"

namespace {

const int kThreads = 4;
const int kTasksPerThread = 25000;
const int kRounds = 7;

// One round on the calling thread's loop: seconds from the first post to the
// last task.
double RunRound(MessageLoop* loop) {
  scoped_refptr<base::MessageLoopProxy> proxy = loop->message_loop_proxy();
  int ran = 0;
  const int total = kThreads * kTasksPerThread;
  auto start = std::chrono::steady_clock::now();
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([proxy, &ran, total]() {
      for (int i = 0; i < kTasksPerThread; ++i) {
        proxy->PostTask(FROM_HERE, base::OnceClosure([&ran, total]() {
                          if (++ran == total) MessageLoop::current()->QuitNow();
                        }));
      }
    });
  }
  loop->Run();
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  for (std::thread& thread : threads) thread.join();
  return seconds;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

template <class MakeLoop>
double Measure(MakeLoop make_loop) {
  std::vector<double> rounds;
  for (int round = 0; round < kRounds; ++round) {
    auto holder = make_loop();
    rounds.push_back(RunRound(holder->loop()));
  }
  return Median(rounds);
}

struct PlainLoop {
  PlainLoop() : message_loop(MessageLoop::TYPE_UI), thread(BrindleThread::UI, &message_loop) {}
  MessageLoop* loop() { return &message_loop; }
  MessageLoop message_loop;
  BrindleThread thread;
};

}  // namespace

int main(int argc, char** argv) {
  std::printf("load average at the start: %s\n", bench_report::LoadAverage().c_str());
  QCoreApplication app(argc, argv);
  base::AtExitManager at_exit;
  const int total = kThreads * kTasksPerThread;

  double plain = Measure([]() { return std::make_unique<PlainLoop>(); });
  double qt = Measure([]() { return std::make_unique<QtUiThread>(); });

  std::printf("%d tasks from %d threads, median of %d rounds\n", total, kThreads, kRounds);
  std::printf("  plain pump: %8.2f ms  %10.0f tasks/s\n", plain * 1000, total / plain);
  std::printf("  Qt pump:    %8.2f ms  %10.0f tasks/s\n", qt * 1000, total / qt);
  std::printf("  Qt / plain: %8.2fx (goal: within 2x)\n", qt / plain);
  std::printf("load average at the end: %s\n", bench_report::LoadAverage().c_str());
  return 0;
}
