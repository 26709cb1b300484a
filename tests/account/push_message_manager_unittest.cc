#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/once_closure.h"
#include "base/ref_counted.h"
#include "base/repeating_callback.h"
#include "core/account/push_message_manager.h"

namespace {

const char kOneRecord[] =
    "[{\"id\":\"1\",\"type\":0,\"event\":\"novice\",\"message\":\"x\",\"createTime\":1}]";

// A transport with a clock the test moves: polls are recorded, posted tasks
// wait until their time comes.
class ClockTransport : public NotificationTransport {
 public:
  struct Poll {
    int32 chain;
    bool answered;
  };
  struct Timer {
    int64 due;
    base::OnceClosure task;
  };
  struct DailyRequest {
    int32 count;
    int64 start;
    int64 end;
  };

  void SendPushPoll(PushMessageManager* manager, int32 chain) override {
    polls.push_back({chain, false});
  }
  void SendDailyUpdates(DailyUpdateManager* manager, int32 count, int64 start, int64 end) override {
    daily.push_back({count, start, end});
  }
  void PostTask(const tracked_objects::Location& from_here, base::OnceClosure task,
                int64 delay_ms) override {
    timers.push_back({now + delay_ms, std::move(task)});
    locations.push_back(from_here.function_name());
  }

  // Runs every task that is due, in the order posted (also those posted
  // while running).
  void RunDue() {
    for (size_t i = 0; i < timers.size();) {
      if (timers[i].due <= now) {
        base::OnceClosure task = std::move(timers[i].task);
        timers.erase(timers.begin() + i);
        std::move(task).Run();
        i = 0;
      } else {
        ++i;
      }
    }
  }
  void Advance(int64 ms) {
    now += ms;
    RunDue();
  }
  // The oldest poll not answered yet, or null.
  Poll* Outstanding() {
    for (Poll& poll : polls)
      if (!poll.answered) return &poll;
    return nullptr;
  }
  int outstanding_count() const {
    int count = 0;
    for (const Poll& poll : polls) count += poll.answered ? 0 : 1;
    return count;
  }

  int64 now = 0;
  std::vector<Poll> polls;
  std::vector<Timer> timers;
  std::vector<std::string> locations;
  std::vector<DailyRequest> daily;
};

struct Receiver {
  std::vector<size_t> lists;
  std::vector<int32> failures;
  void OnMessages(scoped_refptr<PushNotificationList> list) { lists.push_back(list->size()); }
  void OnFailure(int32 code) { failures.push_back(code); }
};

PushMessageManager::MessageCallback MessagesTo(Receiver* receiver) {
  return [receiver](scoped_refptr<PushNotificationList> list) { receiver->OnMessages(list); };
}
PushMessageManager::FailureCallback FailuresTo(Receiver* receiver) {
  return [receiver](int32 code) { receiver->OnFailure(code); };
}

// What a list callback heard; notes its deletion (with the callback's last
// copy).
class Tracker {
 public:
  Tracker(int* runs, bool* deleted) : runs_(runs), deleted_(deleted) {}
  ~Tracker() { *deleted_ = true; }
  void Run(const scoped_refptr<PushNotificationList>& list) {
    ++*runs_;
    last_size = list->size();
  }
  size_t last_size = 0;

 private:
  int* runs_;
  bool* deleted_;
};

// A list callback that runs |tracker| (and owns it, with its copies).
base::RepeatingCallback<void(scoped_refptr<PushNotificationList>)> TrackedCallback(
    Tracker* tracker) {
  return [owned = std::shared_ptr<Tracker>(tracker)](scoped_refptr<PushNotificationList> list) {
    owned->Run(list);
  };
}

// Each manager is built over the test's transport.
class PushMessageManagerTest : public ::testing::Test {
 protected:
  // Plays a script: T start, S stop, R answer the oldest poll with one
  // record, r answer it with an empty list, E fail it (code 500), +N move
  // the clock N ms. Tasks due now run after every step.
  void Play(PushMessageManager* manager, Receiver* receiver, const std::string& script) {
    for (size_t i = 0; i < script.size(); ++i) {
      char step = script[i];
      if (step == ' ') continue;
      if (step == '+') {
        size_t end = script.find(' ', i);
        if (end == std::string::npos) end = script.size();
        transport_.Advance(std::stoll(script.substr(i + 1, end - i - 1)));
        i = end;
        continue;
      }
      ClockTransport::Poll* poll = transport_.Outstanding();
      switch (step) {
        case 'T': manager->Start(MessagesTo(receiver), FailuresTo(receiver)); break;
        case 'S': manager->Stop(); break;
        case 'R':
        case 'r':
        case 'E': {
          ASSERT_TRUE(poll) << "no poll to answer at step " << i << " of " << script;
          poll->answered = true;
          if (step == 'E') {
            manager->NotifyGetPushMessagesFailed(poll->chain, 500);
          } else {
            manager->NotifyGetPushMessages(
                poll->chain, new base::RefCountedString(step == 'R' ? kOneRecord : "[]"));
          }
          break;
        }
        default: FAIL() << "bad script step " << step;
      }
      transport_.RunDue();
    }
  }

  ClockTransport transport_;
};

TEST_F(PushMessageManagerTest, PollChainTable) {
  const struct {
    const char* name;
    const char* script;
    size_t polls;     // requests sent
    int outstanding;  // requests not answered at the end
    size_t messages;  // message callback calls
    size_t failures;  // failure callback calls
  } cases[] = {
      {"reply: next poll at once", "T R R", 3, 1, 2, 0},
      {"empty reply: not reported, next poll at once", "T r", 2, 1, 0, 0},
      {"failure: next poll only after 5000 ms", "T E +4999", 1, 0, 0, 1},
      {"failure then 5000 ms", "T E +4999 +1", 2, 1, 0, 1},
      {"stop during a poll: answer delivered, no further poll", "T S R +10000", 1, 0, 1, 0},
      {"stop before a failure: no retry", "T S E +10000", 1, 0, 0, 1},
      {"stop while waiting to retry", "T E S +10000", 1, 0, 0, 1},
      {"second start during a poll keeps one chain", "T T R R", 3, 1, 2, 0},
      {"second start while waiting to retry", "T E T +5000", 2, 1, 0, 1},
      {"retry left from before a log-out is dropped", "T E S T +5000 R", 3, 1, 1, 1},
      {"reply left from before a log-out is dropped", "T S T R R", 3, 1, 1, 0},
      {"failure left from before a log-out is dropped", "T S T E +5000", 2, 1, 0, 0},
      {"restart after stop with nothing outstanding", "T S R T R", 3, 1, 2, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    transport_ = ClockTransport();
    Receiver receiver;
    {
      PushMessageManager manager(&transport_);
      Play(&manager, &receiver, c.script);
      EXPECT_EQ(c.polls, transport_.polls.size());
      EXPECT_EQ(c.outstanding, transport_.outstanding_count());
      EXPECT_EQ(c.messages, receiver.lists.size());
      EXPECT_EQ(c.failures, receiver.failures.size());
      // Never two chains: at most one poll out and no retry beside it.
      EXPECT_LE(transport_.outstanding_count(), 1);
      manager.Stop();
      transport_.timers.clear();
    }
  }
}

// The stop is each manager's own: one stopped leaves another polling.
TEST_F(PushMessageManagerTest, StopIsTheManagersOwn) {
  ClockTransport other_transport;
  Receiver receiver;
  PushMessageManager stopped(&transport_);
  PushMessageManager polling(&other_transport);
  stopped.Start(MessagesTo(&receiver), nullptr);
  polling.Start(MessagesTo(&receiver), nullptr);
  stopped.Stop();
  EXPECT_TRUE(stopped.IsStopped());
  EXPECT_FALSE(polling.IsStopped());

  polling.NotifyGetPushMessages(other_transport.polls[0].chain,
                                new base::RefCountedString(kOneRecord));
  other_transport.RunDue();
  EXPECT_EQ(2u, other_transport.polls.size());
  stopped.NotifyGetPushMessages(transport_.polls[0].chain, new base::RefCountedString(kOneRecord));
  transport_.RunDue();
  EXPECT_EQ(1u, transport_.polls.size());
  EXPECT_EQ((std::vector<size_t>{1, 1}), receiver.lists);
  polling.Stop();
}

TEST_F(PushMessageManagerTest, FailureCodeAndPostingLocations) {
  Receiver receiver;
  PushMessageManager manager(&transport_);
  manager.Start(MessagesTo(&receiver), FailuresTo(&receiver));
  ASSERT_EQ(1u, transport_.polls.size());
  manager.NotifyGetPushMessagesFailed(transport_.polls[0].chain, 0);
  ASSERT_EQ(1u, transport_.timers.size());
  EXPECT_EQ(PushMessageManager::kRetryDelayMs, transport_.timers[0].due);
  EXPECT_EQ(std::vector<int32>{0}, receiver.failures);
  EXPECT_STREQ("PushMessageManager::NotifyGetPushMessagesFailed",
               transport_.locations.back().c_str());
  transport_.Advance(5000);
  manager.NotifyGetPushMessages(transport_.polls[1].chain, new base::RefCountedString(kOneRecord));
  EXPECT_STREQ("PushMessageManager::NotifyGetPushMessages", transport_.locations.back().c_str());
  manager.Stop();
}

TEST_F(PushMessageManagerTest, CallbacksAreReplacedAsDocumented) {
  int runs1 = 0, runs2 = 0;
  bool deleted1 = false, deleted2 = false;
  Receiver receiver;
  {
    PushMessageManager manager(&transport_);
    Tracker* first_tracker = new Tracker(&runs1, &deleted1);
    PushMessageManager::MessageCallback first = TrackedCallback(first_tracker);
    manager.Start(first, FailuresTo(&receiver));
    manager.NotifyGetPushMessages(transport_.polls[0].chain,
                                  new base::RefCountedString(kOneRecord));
    EXPECT_EQ(1, runs1);
    EXPECT_EQ(1u, first_tracker->last_size);

    // The same callback again is kept; an empty failure callback keeps the
    // stored one.
    manager.Stop();
    manager.Start(first, nullptr);
    first.Reset();  // Only the manager's copy is left.
    EXPECT_FALSE(deleted1);
    manager.NotifyGetPushMessagesFailed(transport_.polls.back().chain, 404);
    EXPECT_EQ(std::vector<int32>{404}, receiver.failures);

    // A new message callback deletes the old one.
    manager.Stop();
    manager.Start(TrackedCallback(new Tracker(&runs2, &deleted2)), nullptr);
    EXPECT_TRUE(deleted1);
    manager.NotifyGetPushMessages(transport_.polls.back().chain,
                                  new base::RefCountedString(kOneRecord));
    EXPECT_EQ(1, runs2);

    // Empty is stored as given: polling goes on, nothing is reported.
    manager.Stop();
    manager.Start(nullptr, nullptr);
    EXPECT_TRUE(deleted2);
    size_t polls = transport_.polls.size();
    manager.NotifyGetPushMessages(transport_.polls.back().chain,
                                  new base::RefCountedString(kOneRecord));
    transport_.RunDue();
    EXPECT_EQ(polls + 1, transport_.polls.size());
    manager.Stop();
  }
}

TEST_F(PushMessageManagerTest, MalformedReplyIsNotReportedAndPollingGoesOn) {
  Receiver receiver;
  PushMessageManager manager(&transport_);
  manager.Start(MessagesTo(&receiver), nullptr);
  const char* const bodies[] = {"", "not json", "{}", "[1,2]", "[{\"id\":\"1\"}]"};
  // (What is no list waits the pause of a failed poll before the next.)
  for (const char* body : bodies) {
    manager.NotifyGetPushMessages(transport_.polls.back().chain, new base::RefCountedString(body));
    transport_.Advance(PushMessageManager::kRetryDelayMs);
  }
  manager.NotifyGetPushMessages(transport_.polls.back().chain, nullptr);
  transport_.Advance(PushMessageManager::kRetryDelayMs);
  EXPECT_TRUE(receiver.lists.empty());
  EXPECT_EQ(7u, transport_.polls.size());
  manager.Stop();
}

TEST(DailyUpdateManagerTest, EveryReplyGoesToTheLastCallback) {
  ClockTransport transport;
  int runs1 = 0, runs2 = 0;
  bool deleted1 = false, deleted2 = false;
  {
    DailyUpdateManager manager(&transport);
    Tracker* first_tracker = new Tracker(&runs1, &deleted1);
    DailyUpdateManager::UpdatesCallback first = TrackedCallback(first_tracker);
    manager.GetDailyUpdates(100, 0, 0, first);
    ASSERT_EQ(1u, transport.daily.size());
    EXPECT_EQ(100, transport.daily[0].count);
    manager.OnGetDailyUpdates(nullptr, new base::RefCountedString("[]"));
    EXPECT_EQ(1, runs1);  // also an empty list is reported
    EXPECT_EQ(0u, first_tracker->last_size);
    manager.OnGetDailyUpdates(nullptr, new base::RefCountedString(kOneRecord));
    EXPECT_EQ(2, runs1);  // the callback stays stored
    EXPECT_EQ(1u, first_tracker->last_size);

    manager.GetDailyUpdates(5, 1390000000000LL, 1400000000000LL, first);  // same: kept
    first.Reset();  // Only the manager's copy is left.
    EXPECT_FALSE(deleted1);
    EXPECT_EQ(1390000000000LL, transport.daily[1].start);
    EXPECT_EQ(1400000000000LL, transport.daily[1].end);
    Tracker* second = new Tracker(&runs2, &deleted2);
    manager.GetDailyUpdates(5, 0, 0, TrackedCallback(second));
    EXPECT_TRUE(deleted1);
    // A reply of an earlier request goes to the callback stored last.
    manager.OnGetDailyUpdates(nullptr, new base::RefCountedString("garbage"));
    EXPECT_EQ(2, runs1);
    EXPECT_EQ(1, runs2);
    EXPECT_EQ(0u, second->last_size);
  }
  EXPECT_TRUE(deleted2);
}

}  // namespace
