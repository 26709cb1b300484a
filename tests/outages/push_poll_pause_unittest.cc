// The push-message poll goes out again at once only after a list (the
// service held the poll until it had news, or until its time was up). A
// reply that is no list (a session the service no longer knows may be
// answered at once with a word, a front end with a page) waits the pause of
// a failed poll: answered at once again and again, polling at once would be
// a storm of requests.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/once_closure.h"
#include "base/ref_counted.h"
#include "core/account/push_message_manager.h"

namespace outage_test {
namespace {

// Records the polls; posted tasks wait until the test's clock reaches them.
class ClockedTransport : public NotificationTransport {
 public:
  void SendPushPoll(PushMessageManager* manager, int32 chain) override { chains.push_back(chain); }
  void SendDailyUpdates(DailyUpdateManager*, int32, int64, int64) override {}
  void PostTask(const tracked_objects::Location&, base::OnceClosure task, int64 delay_ms) override {
    timers.push_back({now + delay_ms, std::move(task)});
  }
  void Advance(int64 ms) {
    now += ms;
    for (size_t i = 0; i < timers.size();) {
      if (timers[i].due > now) {
        ++i;
        continue;
      }
      base::OnceClosure task = std::move(timers[i].task);
      timers.erase(timers.begin() + i);
      std::move(task).Run();
      i = 0;
    }
  }

  struct Timer {
    int64 due;
    base::OnceClosure task;
  };
  int64 now = 0;
  std::vector<int32> chains;
  std::vector<Timer> timers;
};

TEST(PushPollPauseTest, OnlyAListIsPolledAgainAtOnce) {
  const struct {
    const char* name;
    const char* body;  // null: no body at all
    bool at_once;
  } cases[] = {
      {"an empty list", "[]", true},
      {"a list", "[{\"id\":\"1\",\"type\":0,\"event\":\"novice\",\"createTime\":1}]", true},
      {"a word", "NOT_LOGIN", false},
      {"a page", "<html><body>upkeep</body></html>", false},
      {"an object", "{}", false},
      {"an empty body", "", false},
      {"no body", nullptr, false},
  };
  ClockedTransport transport;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    transport = ClockedTransport();
    {
      PushMessageManager manager(&transport);
      manager.Start(nullptr, nullptr);
      ASSERT_EQ(1u, transport.chains.size());
      // Answered the same way three times in a row.
      for (int round = 1; round <= 3; ++round) {
        manager.NotifyGetPushMessages(
            transport.chains.back(),
            c.body ? new base::RefCountedString(std::string(c.body)) : nullptr);
        transport.Advance(0);
        if (!c.at_once) {
          EXPECT_EQ(static_cast<size_t>(round), transport.chains.size());
          transport.Advance(PushMessageManager::kRetryDelayMs - 1);
          EXPECT_EQ(static_cast<size_t>(round), transport.chains.size());
          transport.Advance(1);
        }
        EXPECT_EQ(static_cast<size_t>(round + 1), transport.chains.size());
      }
      manager.Stop();
      transport.timers.clear();
    }
  }
}

}  // namespace
}  // namespace outage_test
