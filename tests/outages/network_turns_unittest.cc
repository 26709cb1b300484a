// The network thread runs the tasks queued together before it drives
// libcurl again: a request's next step (its start, the read that ends it)
// never waits behind a turn of the other transfers' writing, and a task that
// keeps posting itself still lets libcurl turn.

#include <algorithm>
#include <string>

#include <gtest/gtest.h>

#include "base/ref_counted.h"
#include "core/net/curl_message_pump.h"

namespace outage_test {
namespace {

using net::CurlMessagePump;

// Stands for the network thread's loop with |tasks| queued. Records the
// pump's calls: 'W' a task ran, 'w' none was left, 'D' the delayed tasks
// were looked at (each turn of libcurl comes just before), 'I' idle, which
// ends the run.
class RecordingLoop : public base::MessagePump::Delegate {
 public:
  RecordingLoop(base::MessagePump* pump, int tasks) : pump_(pump), tasks_(tasks) {}

  bool DoWork() override {
    if (tasks_ == 0) {
      calls_ += 'w';
      return false;
    }
    --tasks_;
    calls_ += 'W';
    return true;
  }
  bool DoDelayedWork(base::TimeTicks* next_delayed_work_time) override {
    calls_ += 'D';
    *next_delayed_work_time = base::TimeTicks();
    return false;
  }
  bool DoIdleWork() override {
    calls_ += 'I';
    pump_->Quit();
    return false;
  }

  const std::string& calls() const { return calls_; }

 private:
  base::MessagePump* const pump_;
  int tasks_;
  std::string calls_;
};

std::string RunWithTasks(int tasks) {
  scoped_refptr<CurlMessagePump> pump(new CurlMessagePump);
  RecordingLoop loop(pump.get(), tasks);
  pump->Run(&loop);
  return loop.calls();
}

TEST(NetworkTurnsTest, TasksQueuedTogetherRunBeforeLibcurlTurns) {
  const struct {
    int tasks;
    const char* calls;
  } kCases[] = {
      {0, "wDI"},
      {1, "WwDwDI"},
      {3, "WWWwDwDI"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.tasks);
    EXPECT_EQ(c.calls, RunWithTasks(c.tasks));
  }
}

TEST(NetworkTurnsTest, LibcurlTurnsBetweenRunsOfAtMostTheBound) {
  const int bound = CurlMessagePump::kMaxTasksPerTurn;
  for (int tasks : {bound, bound + 1, 3 * bound}) {
    SCOPED_TRACE(tasks);
    const std::string calls = RunWithTasks(tasks);
    // Every task ran, and no run between two turns of libcurl is longer
    // than the bound.
    size_t ran = 0, longest = 0, run = 0;
    for (char call : calls) {
      if (call == 'W') {
        ++ran;
        longest = std::max(longest, ++run);
      } else if (call == 'D') {
        run = 0;
      }
    }
    EXPECT_EQ(static_cast<size_t>(tasks), ran);
    EXPECT_EQ(static_cast<size_t>(bound), longest);
    EXPECT_EQ("DI", calls.substr(calls.size() - 2));
  }
}

}  // namespace
}  // namespace outage_test
