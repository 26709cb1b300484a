// Answers of the real data layer (the photo cache on its DB thread) reaching
// a page through a weak callback on the page's loop, and answers held for an
// operation's caller.

#include <memory>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "base/caller_loop.h"
#include "base/logging.h"
#include "base/message_loop.h"
#include "base/thread.h"
#include "base/waitable_event.h"
#include "base/weak_ptr.h"
#include "core/cache/cache_manager.h"
#include "core/runtime/brindle_thread.h"
#include "core/runtime/held_callback.h"
#include "tests/common/cache_fixture.h"

namespace {

// Stands for a page: it asks the cache and may be closed before the answer.
class Page {
 public:
  explicit Page(int* answers) : answers_(answers) {}
  void OnTimestamp(int64 value) {
    ++*answers_;
    last_ = value;
  }
  base::WeakPtr<Page> AsWeakPtr() { return weak_factory_.GetWeakPtr(); }

 private:
  int* answers_;
  int64 last_ = 0;
  base::WeakPtrFactory<Page> weak_factory_{this};
};

// Records whether it ran and whether it was destroyed (not moved from).
class Tracked {
 public:
  Tracked(bool* ran, bool* deleted) : ran_(ran), deleted_(deleted) {}
  Tracked(Tracked&& other) noexcept
      : ran_(other.ran_), deleted_(std::exchange(other.deleted_, nullptr)) {}
  ~Tracked() {
    if (deleted_) *deleted_ = true;
  }
  void operator()(int64) { *ran_ = true; }

 private:
  bool* ran_;
  bool* deleted_;
};

class DataLayerAnswerTest : public cache_fixture::CacheManagerFixture {
 protected:
  DataLayerAnswerTest() : cache_fixture::CacheManagerFixture("pagekit_") {}

  // Waits until every body posted to the DB thread so far has run (and
  // posted its answer), then runs the answers on the page's loop.
  void DeliverAnswers() {
    OnDB([] {});
    loop_.RunAllPending();
  }

  MessageLoop loop_;  // The page's loop.
};

TEST_F(DataLayerAnswerTest, AWeakCallbackReachesOnlyAPageStillOpen) {
  struct Case {
    const char* name;
    bool close_before_answer;
    int answers;
  };
  const Case cases[] = {
      {"open", false, 1},
      {"closed", true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int answers = 0;
    auto page = std::make_unique<Page>(&answers);
    manager_->SetPhotoTimestamp(42);
    manager_->GetPhotoTimestamp(base::BindWeak(page->AsWeakPtr(), &Page::OnTimestamp));
    // The answer cannot have run yet: it runs on this loop, which has not
    // turned since the request.
    if (c.close_before_answer) page.reset();
    DeliverAnswers();
    EXPECT_EQ(c.answers, answers);
    // ASan reports a closed page that was called or a callback that leaked.
  }
}

TEST_F(DataLayerAnswerTest, AnAnswerToALoopThatHasEndedIsDestroyedUnrun) {
  base::WaitableEvent release(true, false);
  ASSERT_TRUE(BrindleThread::PostTask(BrindleThread::DB, FROM_HERE, [&] { release.Wait(); }));
  bool ran = false, deleted = false;
  {
    base::Thread asker("asker");
    ASSERT_TRUE(asker.Start());
    base::WaitableEvent asked(true, false);
    asker.message_loop_proxy()->PostTask(FROM_HERE, [&] {
      manager_->GetPhotoTimestamp(Tracked(&ran, &deleted));
      asked.Signal();
    });
    asked.Wait();
    asker.Stop();  // The asking loop ends before the cache has read anything.
  }
  release.Signal();
  OnDB([] {});  // The body has run and found the asking loop gone.
  EXPECT_FALSE(ran);
  EXPECT_TRUE(deleted);
}

// A HeldCallback is how an operation answers the callback it keeps for its
// caller.
TEST(HeldCallbackTest, AnswersOnTheCallersLoopHereWithoutOneAndNeverTwice) {
  typedef HeldCallback<void(int)> HeldInt;
  struct Counter {
    int runs = 0;
    int value = 0;
    void OnInt(int v) {
      ++runs;
      value = v;
    }
  };
  struct Case {
    const char* name;
    bool caller_has_loop;
    bool taken_before;
    bool answered;
    int runs_at_once;
    int runs_after_loop_turns;
    int check_failures;
  };
  const Case cases[] = {
      {"caller's loop", true, false, true, 0, 1, 0},
      {"no loop: at once, here", false, false, true, 1, 1, 0},
      {"taken before: nothing held", true, true, false, 0, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MessageLoop loop;
    CallerLoop caller = c.caller_has_loop ? CallerLoop::Current() : CallerLoop();
    Counter counter;
    scoped_refptr<HeldInt> holder = HeldInt::Hold([&counter](int value) { counter.OnInt(value); });
    ASSERT_TRUE(holder.get() != nullptr);
    if (c.taken_before) holder->Take();
    int checks = logging::GetCheckFailureCount();
    EXPECT_EQ(c.answered, holder->Answer(FROM_HERE, caller, 7));
    EXPECT_EQ(c.runs_at_once, counter.runs);
    loop.RunAllPending();
    EXPECT_EQ(c.runs_after_loop_turns, counter.runs);
    if (counter.runs) {
      EXPECT_EQ(7, counter.value);
    }
    EXPECT_EQ(checks + c.check_failures, logging::GetCheckFailureCount());
    // Answered, the callback has left the holder: a second answer finds none.
    EXPECT_FALSE(holder->has_callback());
  }
}

}  // namespace
