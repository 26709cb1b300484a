#ifndef TESTS_ACCOUNT_ACCOUNT_TEST_UTIL_H_
#define TESTS_ACCOUNT_ACCOUNT_TEST_UTIL_H_

#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "base/at_exit.h"
#include "base/callback.h"
#include "base/message_loop.h"
#include "base/task.h"
#include "core/brindle_thread.h"

namespace account_test {

// A one-shot callback that records its runs and its deletion.
template <typename... Args>
class Recorder : public CallbackRunner<Tuple<Args...> > {
 public:
  struct Log {
    std::vector<std::tuple<Args...> > runs;
    bool deleted = false;
  };
  explicit Recorder(Log* log) : log_(log) {}
  ~Recorder() override { log_->deleted = true; }
  void RunWithParams(const Tuple<Args...>& params) override {
    params.apply([this](const auto&... xs) { log_->runs.emplace_back(xs...); });
  }

 private:
  Log* log_;
};

// A test with fresh singletons and a UI loop on the test thread that is
// registered as thread 0.
class UILoopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    exit_manager_.reset(new base::AtExitManager);
    loop_.reset(new MessageLoop(MessageLoop::TYPE_UI));
    ui_thread_.reset(new BrindleThread(BrindleThread::UI, loop_.get()));
  }
  void TearDown() override {
    ui_thread_.reset();
    loop_.reset();
    exit_manager_.reset();
  }

  void RunPending() { loop_->RunAllPending(); }

  // Runs the UI loop until |done| holds (checked after every task) or a
  // generous safety limit passes, so that a broken test fails, not hangs.
  void RunUntil(const std::function<bool()>& done) {
    for (int round = 0; round < 30000 && !done(); ++round) {
      loop_->PostDelayedTask(FROM_HERE, base::NewClosureTask([this]() { loop_->QuitNow(); }), 1);
      loop_->Run();
    }
    ASSERT_TRUE(done());
  }

  MessageLoop* loop() { return loop_.get(); }

  std::unique_ptr<base::AtExitManager> exit_manager_;
  std::unique_ptr<MessageLoop> loop_;
  std::unique_ptr<BrindleThread> ui_thread_;
};

}  // namespace account_test

#endif  // TESTS_ACCOUNT_ACCOUNT_TEST_UTIL_H_
