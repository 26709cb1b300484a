// What the data-layer tests share: callbacks that record their runs, a
// fixture with its own owner of the data layer and a UI loop on the test
// thread (registered as thread 0), and one that adds a temporary folder
// standing in for the executable's folder.

#ifndef TESTS_COMMON_UI_LOOP_TEST_H_
#define TESTS_COMMON_UI_LOOP_TEST_H_

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <tuple>
#include <type_traits>
#include <vector>

#include <gtest/gtest.h>

#include "base/at_exit.h"
#include "base/basictypes.h"
#include "base/file_path.h"
#include "base/file_util.h"
#include "base/message_loop.h"
#include "base/once_callback.h"
#include "base/once_closure.h"
#include "base/path_service.h"
#include "base/repeating_callback.h"
#include "base/retry_backoff.h"
#include "base/waitable_event.h"
#include "core/context/data_layer_owner.h"
#include "core/net/network_retry.h"
#include "core/runtime/brindle_thread.h"

namespace data_layer_test {

// What a Recorder saw.
template <typename... Args>
struct RecorderLog {
  std::vector<std::tuple<std::decay_t<Args>...> > runs;
  bool deleted = false;
  bool deleted_elsewhere = false;
};

// Records the runs it is given (by value) and its deletion, and whether it
// was deleted on another thread than the one that made it (a caller's
// callback belongs to the caller's thread). The callbacks below hold one;
// a test may hold one in a callback of its own.
template <typename... Args>
class Recorder {
 public:
  using Log = RecorderLog<Args...>;
  explicit Recorder(Log* log) : log_(log), thread_(std::this_thread::get_id()) {}
  ~Recorder() {
    if (std::this_thread::get_id() != thread_) log_->deleted_elsewhere = true;
    log_->deleted = true;
  }
  Recorder(const Recorder&) = delete;
  Recorder& operator=(const Recorder&) = delete;

  void Run(const std::decay_t<Args>&... args) { log_->runs.emplace_back(args...); }

 private:
  Log* log_;
  const std::thread::id thread_;
};

// A base::OnceCallback that records into |log| like a Recorder: its runs, and
// its destruction (run or not) and on which thread.
template <typename... Args>
base::OnceCallback<void(Args...)> RecordInto(RecorderLog<Args...>* log) {
  return [recorder = std::make_unique<Recorder<Args...> >(log)](Args... args) {
    recorder->Run(args...);
  };
}

// A base::RepeatingCallback that records every run into |log|; its copies
// share one Recorder, destroyed with the last copy.
template <typename... Args>
base::RepeatingCallback<void(Args...)> RecordEachInto(RecorderLog<Args...>* log) {
  return [recorder = std::make_shared<Recorder<Args...> >(log)](Args... args) {
    recorder->Run(args...);
  };
}

// The text of "data/ProviderConfig.json" pointing the data layer at
// |server_path| and trusting |ca_bundle| (and, in the second form, with the
// transfer IV).
inline std::string ProviderConfigJson(const std::string& server_path,
                                      const std::string& ca_bundle) {
  return "{\"server_path\": \"" + server_path + "\", \"ca_bundle\": \"" + ca_bundle + "\"}";
}
inline std::string ProviderConfigJson(const std::string& server_path, const std::string& ca_bundle,
                                      const std::string& transfer_iv) {
  return "{\"server_path\": \"" + server_path + "\", \"ca_bundle\": \"" + ca_bundle +
         "\", \"transfer_iv\": \"" + transfer_iv + "\"}";
}

// A numbered thread whose loop never runs: what is posted to it waits and
// is destroyed unrun with it. It stands for a busy thread, so that work the
// code under test hands it is neither run nor refused.
class ParkedThread {
 public:
  explicit ParkedThread(BrindleThread::ID id) {
    base::WaitableEvent ready(true, false);
    thread_ = std::thread([this, &ready]() {
      loop_.reset(new MessageLoop);
      ready.Signal();
      release_.Wait();
      loop_.reset();  // its tasks go unrun, on this thread
    });
    ready.Wait();
    numbered_.reset(new BrindleThread(id, loop_.get()));
  }
  ~ParkedThread() {
    numbered_.reset();
    release_.Signal();
    thread_.join();
  }

 private:
  std::unique_ptr<MessageLoop> loop_;
  base::WaitableEvent release_{true, false};
  std::thread thread_;
  std::unique_ptr<BrindleThread> numbered_;
};

// A test with its own owner of the data layer (data_owner_: the managers'
// GetInstance() answer from it; starting the data layer begins a user's
// session in it, stopping ends it) and a UI loop on the test thread that is
// registered as thread 0. A test that uses the per-user managers without
// starting the data layer begins a session itself (BeginSession); TearDown
// ends what is left. Work that waits to try again after a pause waits for
// the test: retry_clock_ holds it until the test moves time on.
class UILoopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    exit_manager_.reset(new base::AtExitManager);
    retry_clock_ = std::make_unique<base::ManualRetryClock>();
    Brindle::ServiceAnswers::ResetForTesting();
    loop_.reset(new MessageLoop(MessageLoop::TYPE_UI));
    ui_thread_.reset(new BrindleThread(BrindleThread::UI, loop_.get()));
    data_owner_ = std::make_unique<Brindle::DataLayerOwner>(&keyring_);
  }
  void TearDown() override {
    // A session the test began without the data layer's threads.
    if (data_owner_ && !data_owner_->context()->running()) data_owner_->EndSession(false);
    data_owner_.reset();
    ui_thread_.reset();
    loop_.reset();
    Brindle::ServiceAnswers::ResetForTesting();
    retry_clock_.reset();
    exit_manager_.reset();
  }

  // Runs the UI loop until |done| holds, letting every retry that waits come
  // due (time moves on to the next one whenever one waits); the same safety
  // limit as RunUntil.
  void RunUntilWithRetries(const std::function<bool()>& done) {
    const bool before = advance_retries_while_waiting_;
    advance_retries_while_waiting_ = true;
    RunUntil(done);
    advance_retries_while_waiting_ = before;
  }
  // Runs the UI loop until |count| reaches |expected|, then checks that it
  // did not pass it. Things that happen together can land in one round of
  // the loop, so a wait for an exact count could step over it and spin to
  // the safety limit; a count beyond the one waited for fails at once here.
  void RunUntilCountIs(const std::function<int64()>& count, int64 expected) {
    RunUntil([&] { return count() >= expected; });
    ASSERT_EQ(expected, count()) << "more came than waited for";
  }
  // The same, letting every retry that waits come due meanwhile.
  void RunUntilCountIsWithRetries(const std::function<int64()>& count, int64 expected) {
    RunUntilWithRetries([&] { return count() >= expected; });
    ASSERT_EQ(expected, count()) << "more came than waited for";
  }
  // Moves the retry clock on to the next waiting retry, when the test lets
  // time pass while it waits. Never while a probe of the service is on its
  // way: its answer comes in real time, and the clock moved past its pause
  // would call it off as hung.
  void LetRetryTimePass() {
    if (advance_retries_while_waiting_ && retry_clock_->pending() > 0 &&
        !Brindle::ServiceAnswers::ProbeOnItsWay())
      retry_clock_->AdvanceToNext();
  }

  // Runs tasks already posted to the UI loop.
  void RunPending() { loop_->RunAllPending(); }

  // Runs the UI loop until |done| holds or a generous safety limit of
  // rounds passes, so that a broken test fails, not hangs. |done| is read
  // once before the first round and once after each, and the reading that
  // ended the wait is the one reported: a condition that holds only for a
  // moment (or does something each time it is read) is never read again
  // to decide.
  void RunUntil(const std::function<bool()>& done) {
    bool held = done();
    for (int round = 0; round < run_until_rounds_ && !held; ++round) {
      LetRetryTimePass();
      loop_->PostDelayedTask(
          FROM_HERE, [this]() { loop_->QuitNow(); }, 1);
      loop_->Run();
      held = done();
    }
    ASSERT_TRUE(held) << "the condition did not hold within " << run_until_rounds_
                      << " rounds of the loop";
  }

  // Runs the UI loop until |done| holds (checked after every task) or
  // |limit| passes; false on time-out, for callers that report it
  // themselves. The limit only stops a broken test; it is never the
  // expected way out.
  bool WaitUntil(const std::function<bool()>& done,
                 std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      LetRetryTimePass();
      loop_->PostDelayedTask(
          FROM_HERE, [this]() { loop_->QuitNow(); }, 2);
      loop_->Run();
    }
    return true;
  }

  // Runs |work| on a numbered thread and waits for it; false when that
  // thread takes no tasks.
  static bool RunOn(BrindleThread::ID id, std::function<void()> work) {
    base::WaitableEvent done(true, false);
    if (!BrindleThread::PostTask(id, FROM_HERE, [&]() {
          work();
          done.Signal();
        }))
      return false;
    done.Wait();
    return true;
  }

  MessageLoop* loop() { return loop_.get(); }

  // Begins a user's session without starting the data layer (its managers
  // then work without the Worker and DB threads, or with a test's own).
  void BeginSession() { data_owner_->BeginSession(); }
  Brindle::UserSession* session() const { return data_owner_->session(); }

  // The parts of this test's own data layer: its owner's, and its session's
  // managers (null outside a session, the provider also before the
  // sign-in). A test reads them here, never through the classes' GetInstance().
  WSWrapper* transport() const { return data_owner_->transport(); }
  Brindle::EventNotification* event_hub() const { return data_owner_->hub(); }
  PushMessageManager* push_manager() const { return data_owner_->push(); }
  Brindle::AccountManager* account_manager() const {
    return session() ? session()->account() : nullptr;
  }
  Brindle::ProfileManager* profile_manager() const {
    return session() ? session()->profile() : nullptr;
  }
  Brindle::SyncManager* sync_manager() const { return session() ? session()->sync() : nullptr; }
  Brindle::PhotoImporter* importer() const { return session() ? session()->importer() : nullptr; }
  Brindle::PhotoExporter* exporter() const { return session() ? session()->exporter() : nullptr; }
  Brindle::PhotoProvider* provider() const { return session() ? session()->provider() : nullptr; }

  // How many 1 ms rounds RunUntil gives its condition.
  int run_until_rounds_ = 30000;
  // Whether RunUntil and WaitUntil let the retry clock's time pass while
  // they wait (tests of a whole day, where hours go by).
  bool advance_retries_while_waiting_ = false;
  std::unique_ptr<base::AtExitManager> exit_manager_;
  std::unique_ptr<base::ManualRetryClock> retry_clock_;
  std::unique_ptr<MessageLoop> loop_;
  std::unique_ptr<BrindleThread> ui_thread_;
  // The remembered passwords of the owner's account manager.
  Brindle::InMemoryPasswordKeyring keyring_;
  std::unique_ptr<Brindle::DataLayerOwner> data_owner_;
};

// A UI loop test with a temporary folder (named after |prefix|) whose
// "exe" folder stands in for the executable's folder; |data_folder| in it
// is free for the user's data.
class TempExeDirTest : public UILoopTest {
 protected:
  explicit TempExeDirTest(const char* prefix = "data_layer_test",
                          const char* data_folder = "data folder")
      : prefix_(prefix), data_folder_(data_folder) {}

  void SetUp() override {
    UILoopTest::SetUp();
    ASSERT_TRUE(file_util::CreateNewTempDirectory(prefix_, &temp_dir_));
    exe_dir_ = temp_dir_.Append("exe");
    data_dir_ = temp_dir_.Append(data_folder_);
    ASSERT_TRUE(file_util::CreateDirectory(exe_dir_));
    ASSERT_TRUE(PathService::Override(base::DIR_EXE, exe_dir_));
  }

  void TearDown() override {
    PathService::RemoveOverride(base::DIR_EXE);
    UILoopTest::TearDown();
    file_util::Delete(temp_dir_, true);
  }

  // Writes "data/ProviderConfig.json" beside the stand-in executable.
  void WriteProviderConfig(const std::string& text) {
    FilePath folder = exe_dir_.Append("data");
    ASSERT_TRUE(file_util::CreateDirectory(folder));
    ASSERT_EQ(static_cast<int>(text.size()),
              file_util::WriteFile(folder.Append("ProviderConfig.json"), text.data(),
                                   static_cast<int>(text.size())));
  }

  FilePath temp_dir_;
  FilePath exe_dir_;
  FilePath data_dir_;

 private:
  std::string prefix_;
  std::string data_folder_;
};

}  // namespace data_layer_test

#endif  // TESTS_COMMON_UI_LOOP_TEST_H_
