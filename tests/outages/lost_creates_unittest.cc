// A user's album or contact whose create was sent and whose reply never came
// (the service's return ended it, its deadline passed, or its connection was
// reset or closed once the create was read) may have been made
// at the service: it is looked up there before the user hears. Found, it is
// a success, kept in the cache as any other; not found, the create failed as
// before, and it is not sent a second time. A look-up that meets the
// service's trouble (5xx, resets, a cut network) decides nothing: it is
// asked again until the service is back, for seconds or an hour, and the
// caller hears once, after the return. Time is the test's: the transfers'
// deadlines run on its retry clock.

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <tuple>

#include <gtest/gtest.h>

#include "base/time.h"
#include "core/net/curl_message_pump.h"
#include "core/net/network_retry.h"
#include "core/net/url_request_context.h"
#include "tests/fake_service/sync_handlers.h"
#include "tests/library/library_test_util.h"
#include "tests/outages/cut_clock.h"
#include "tests/outages/outage.h"

namespace library_test {
namespace {

using Brindle::ServiceAnswers;
using outage_test::kHourMs;

typedef Recorder<bool, scoped_refptr<Protobuf::Collection> > CreateRecorder;
typedef Recorder<scoped_refptr<Protobuf::Contact> > ContactRecorder;

const int64 kContactId = 7;

// How the create's reply is lost.
enum class Loss {
  kAtTheReturn,    // the service answers again, and the create, sent before
                   // its trouble, has heard nothing
  kAtItsDeadline,  // nothing comes back before the create's deadline
  kReset,          // its connection is reset once the create was read
  kClosed          // its connection is closed once the create was read
};

// How the service is away once the create's reply was lost: every request
// (the look-ups, the probe) meets it until the test ends it.
enum class Away {
  kNo,
  kErrors,  // it answers 503
  kResets,  // each connection is reset once the request was read
  kCut,     // the network breaks each reply off
  kRefuses  // it answers 400 (the request itself is wrong)
};

// Within this long of the service's return the caller has its answer: the
// probe's next turn, then the look-up at once.
const int64 kAnswerAfterReturnMs = ServiceAnswers::kProbeIntervalMs + 2000;

class LostCreatesTest : public LibraryTest {
 protected:
  // The library's and the synchronisation's requests over one world: what
  // a create makes is what the look-ups read.
  void AddServices() override {
    library_.reset(new fake::LibraryService(&service_, &world_));
    sync_.reset(new fake::SyncService(&service_, &world_));
  }
  void RemoveServices() override {
    sync_.reset();
    LibraryTest::RemoveServices();
  }

  void SetUp() override {
    LibraryTest::SetUp();
    library_->AddUser({"wang@x.com", "mail", kContactId, "老王"});
    outage_test::DeadlinesOn(retry_clock_.get());
    // The first create of |lost_path_| is dropped: after the service
    // carried it out (|applied_|), or before it heard of it.
    service_.SetInterceptor([this](const fake::FakeRequest& request, const fake::Handler& next) {
      if (request.method != "POST" || request.path != LostPath() || lost_.load() > 0) {
        if (!away_now_.load()) return next(request);
        if (request.method == "GET" && request.path == LookUpPath()) ++look_ups_;
        return Trouble(away_.load());
      }
      if (applied_) next(request);
      ++lost_;
      // Away from the create's loss on, before anything else can ask.
      if (away_.load() != Away::kNo) away_now_ = true;
      switch (loss_.load()) {
        case Loss::kReset: return outage_test::HungUp(fake::FakeResponse::HangUp::kReset);
        case Loss::kClosed: return outage_test::HungUp(fake::FakeResponse::HangUp::kClose);
        default: return outage_test::Dropped();
      }
    });
  }
  void TearDown() override {
    service_.Stop();
    service_.SetInterceptor(nullptr);
    outage_test::DeadlinesOn(nullptr);
    LibraryTest::TearDown();
  }

  static fake::FakeResponse Trouble(Away away) {
    switch (away) {
      case Away::kErrors: return fake::FakeResponse::Text(503, "busy");
      case Away::kResets: return outage_test::HungUp(fake::FakeResponse::HangUp::kReset);
      case Away::kRefuses: return fake::FakeResponse::Text(400, "bad request");
      default: return outage_test::Broken();
    }
  }

  std::string LostPath() {
    std::lock_guard<std::mutex> lock(mutex_);
    return lost_path_;
  }
  std::string LookUpPath() {
    std::lock_guard<std::mutex> lock(mutex_);
    return look_up_path_;
  }
  // The next create of |path| is lost as |loss| says, after the service
  // made it or not.
  void LoseTheNextCreateOf(const std::string& path, Loss loss, bool applied) {
    std::lock_guard<std::mutex> lock(mutex_);
    lost_path_ = path;
    loss_ = loss;
    applied_ = applied;
    lost_ = 0;
  }

  // Once the create was swallowed, its reply is lost as |loss| says.
  void LoseTheReply(Loss loss) {
    RunUntil([this] { return lost_.load() == 1; });
    if (loss == Loss::kAtTheReturn) {
      // The service answered nothing since before the create went.
      net::CurlMessagePump::ServiceReturned(base::TimeTicks());
    } else if (loss == Loss::kAtItsDeadline) {
      retry_clock_->Advance(net::URLRequestContext::kDefaultMessagePace.allowance.InMilliseconds() +
                            60000);
    }
  }

  // Once the next create is lost the service is away as |away| says, its
  // look-ups being GETs of |look_up_path|, until ServiceBack.
  void AwayAfterTheLoss(Away away, const std::string& look_up_path) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      look_up_path_ = look_up_path;
    }
    look_ups_ = 0;
    away_ = away;
  }
  void ServiceBack() {
    away_now_ = false;
    away_ = Away::kNo;
  }

  // Look-ups of lost creates waiting for their next try.
  size_t LookUpsWaiting() {
    size_t waiting = 0;
    RunOn(BrindleThread::WORKER, [&] { waiting = provider()->look_ups().waiting(); });
    return waiting;
  }
  // The look-up met the service's trouble and waits, and so does the probe
  // (nothing is on its way).
  void UntilTheLookUpWaits() {
    RunUntil([this] { return look_ups_.load() > 0 && LookUpsWaiting() == 1; });
    RunUntil([] { return ServiceAnswers::NextProbeWaits(); });
  }
  // Lets |ms| pass on the test clock while the service stays away, a
  // minute at a time; each step brings the probe and the look-up then due,
  // which meet the trouble.
  void LetTimePass(int64 ms, size_t waiting = 1) {
    const int64 end = retry_clock_->now_ms() + ms;
    while (retry_clock_->now_ms() < end) {
      RunUntil([]() { return ServiceAnswers::NextProbeWaits(); });
      retry_clock_->Advance(std::min<int64>(60000, end - retry_clock_->now_ms()));
      OnWorkerAndUi();
    }
    RunUntil([&] { return LookUpsWaiting() == waiting && ServiceAnswers::NextProbeWaits(); });
  }
  // The service is back: the time on the test clock until |answered|, moved
  // on only to what waits on it.
  int64 TimeToAnswer(const std::function<bool()>& answered) {
    ServiceBack();
    const int64 back = retry_clock_->now_ms();
    for (;;) {
      RunUntil([&] {
        return answered() || (ServiceAnswers::NextProbeWaits() && LookUpsWaiting() == 1);
      });
      if (answered()) break;
      if (retry_clock_->now_ms() - back > 60000) {
        ADD_FAILURE() << "No answer a minute after the service's return";
        break;
      }
      retry_clock_->AdvanceToNext();
      OnWorkerAndUi();
    }
    return retry_clock_->now_ms() - back;
  }
  // With the service away after the loss (|away|), lets |away_ms| pass:
  // nothing is |told| and nothing sent again to |path| (|posts| before the
  // create). Then the service is back, and the answer comes within a few
  // seconds.
  void WaitOutTheService(Away away, int64 away_ms, const std::string& path, size_t posts,
                         const std::function<bool()>& told) {
    if (away == Away::kNo) return;
    UntilTheLookUpWaits();
    LetTimePass(away_ms);
    Settle();
    EXPECT_FALSE(told());
    EXPECT_EQ(posts + 1, Posts(path));
    EXPECT_LE(TimeToAnswer(told), kAnswerAfterReturnMs);
  }

  static scoped_refptr<Protobuf::Contact> AskedContact() {
    scoped_refptr<Protobuf::Contact> asked(new Protobuf::Contact);
    asked->set_ownerid(kUserId);
    asked->set_contractid(kContactId);
    asked->set_memo("老王");
    return asked;
  }

  void OnWorkerAndUi() {
    RunOn(BrindleThread::WORKER, [] {});
    RunPending();
  }

  size_t Posts(const std::string& path) {
    size_t posts = 0;
    for (const fake::FakeRequest& request : service_.RequestsFor(path))
      posts += request.method == "POST";
    return posts;
  }

  fake::PhotoWorld world_;
  std::unique_ptr<fake::SyncService> sync_;
  std::mutex mutex_;
  std::string lost_path_;  // under mutex_
  std::atomic<Loss> loss_{Loss::kAtTheReturn};
  std::atomic<bool> applied_{false};
  std::atomic<int> lost_{0};
  std::atomic<Away> away_{Away::kNo};
  std::atomic<bool> away_now_{false};
  std::string look_up_path_;  // under mutex_
  std::atomic<int> look_ups_{0};
};

struct Row {
  const char* name;
  Loss loss;
  bool applied;  // the service made it
  // Once the reply was lost the service is away so long, and so.
  Away away = Away::kNo;
  int64 away_ms = 0;
};

const Row kRows[] = {
    {"made, lost at the return", Loss::kAtTheReturn, true},
    {"made, lost at its deadline", Loss::kAtItsDeadline, true},
    {"never made, lost at the return", Loss::kAtTheReturn, false},
    {"never made, lost at its deadline", Loss::kAtItsDeadline, false},
    {"made, its connection reset", Loss::kReset, true},
    {"made, its connection closed", Loss::kClosed, true},
    {"never made, its connection reset", Loss::kReset, false},
    {"made, then 503 for seconds", Loss::kReset, true, Away::kErrors, 5000},
    {"made, then 503 for an hour", Loss::kClosed, true, Away::kErrors, kHourMs},
    {"never made, then 503 for an hour", Loss::kReset, false, Away::kErrors, kHourMs},
    {"never made, then resets for seconds", Loss::kClosed, false, Away::kResets, 8000},
    {"made, then resets for an hour", Loss::kReset, true, Away::kResets, kHourMs},
    {"made, then cut for seconds", Loss::kReset, true, Away::kCut, 5000},
    {"made, then cut for an hour", Loss::kClosed, true, Away::kCut, kHourMs},
    {"never made, then cut for an hour", Loss::kReset, false, Away::kCut, kHourMs},
};

// Each create's reply is lost; a row with the service away lets the
// look-ups meet its trouble as long as it lasts before it is back.
TEST_F(LostCreatesTest, AnAlbumWhoseReplyWasLostIsASuccessWhenTheServiceHasIt) {
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.name);
    const size_t posts = Posts("album");
    const int errors = hub_.Count("create error");
    LoseTheNextCreateOf("album", row.loss, row.applied);
    AwayAfterTheLoss(row.away, "albums");
    CreateRecorder::Log log;
    const UniqueID id = provider()->CreateAlbum(
        L"旅行", RecordInto<bool, scoped_refptr<Protobuf::Collection> >(&log));
    LoseTheReply(row.loss);
    WaitOutTheService(row.away, row.away_ms, "album", posts, [&] { return log.deleted; });
    RunUntil([&] { return log.deleted; });
    Settle();

    ASSERT_EQ(1u, log.runs.size());
    EXPECT_EQ(row.applied, std::get<0>(log.runs[0]));
    ASSERT_TRUE(std::get<1>(log.runs[0]).get());
    EXPECT_EQ(id.ToBytes(), std::get<1>(log.runs[0])->id());
    EXPECT_EQ("旅行", std::get<1>(log.runs[0])->name());
    EXPECT_EQ(posts + 1, Posts("album"));  // never sent twice
    EXPECT_EQ(row.applied, library_->HasAlbum(id.ToBytes()));
    EXPECT_EQ(row.applied ? 1 : 0, hub_.Count("added " + id.ToHexString()));
    EXPECT_EQ(row.applied ? errors : errors + 1, hub_.Count("create error"));
    scoped_refptr<Protobuf::Collection> cached = CachedAlbum(id);
    EXPECT_EQ(row.applied, cached.get() != nullptr);
    if (cached) {
      // The service's album, as a create answered at once leaves it.
      EXPECT_EQ("旅行", cached->name());
      EXPECT_EQ(1700000000000LL, cached->create_time());
    }
    EXPECT_EQ(0u, LookUpsWaiting());
  }
}

TEST_F(LostCreatesTest, AContactWhoseReplyWasLostIsASuccessWhenTheServiceHasIt) {
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.name);
    world_.SetContacts(kUserId, {});
    const size_t posts = Posts("users/default/contacts");
    const int errors = hub_.Count("add contact error " + std::to_string(kContactId));
    LoseTheNextCreateOf("users/default/contacts", row.loss, row.applied);
    AwayAfterTheLoss(row.away, "users/default/contacts");
    ContactRecorder::Log log;
    provider()->AddNewContact(AskedContact(), RecordInto<scoped_refptr<Protobuf::Contact> >(&log));
    LoseTheReply(row.loss);
    // The caller hears of a contact the service holds; a failure goes to
    // the hub.
    WaitOutTheService(row.away, row.away_ms, "users/default/contacts", posts, [&] {
      return log.deleted || hub_.Count("add contact error " + std::to_string(kContactId)) > errors;
    });
    RunUntil([&] { return log.deleted; });
    Settle();

    EXPECT_EQ(posts + 1, Posts("users/default/contacts"));  // never sent twice
    EXPECT_EQ(row.applied, library_->HasContact(kUserId, kContactId));
    EXPECT_EQ(row.applied ? errors : errors + 1,
              hub_.Count("add contact error " + std::to_string(kContactId)));
    // The caller hears of a contact the service holds, which is cached.
    ASSERT_EQ(row.applied ? 1u : 0u, log.runs.size());
    scoped_refptr<Protobuf::ContactList> cached = CachedContacts();
    ASSERT_TRUE(cached.get());
    ASSERT_EQ(row.applied ? 1 : 0, cached->contacts_size());
    if (row.applied) {
      EXPECT_EQ("wang@x.com", std::get<0>(log.runs[0])->loginid());
      EXPECT_EQ("wang@x.com", cached->contacts(0).loginid());
      EXPECT_EQ("老王", cached->contacts(0).memo());
      cache()->RemoveNewContact(std::get<0>(log.runs[0]));
    }
    EXPECT_EQ(0u, LookUpsWaiting());
  }
}

// A look-up the service refuses (the request itself is wrong) is asked again
// a few times only, then the create failed; it is never sent again.
TEST_F(LostCreatesTest, ARefusedLookUpFailsTheCreateAfterAFewTries) {
  const size_t posts = Posts("album");
  const int errors = hub_.Count("create error");
  LoseTheNextCreateOf("album", Loss::kReset, true);
  AwayAfterTheLoss(Away::kRefuses, "albums");
  CreateRecorder::Log log;
  provider()->CreateAlbum(L"旅行", RecordInto<bool, scoped_refptr<Protobuf::Collection> >(&log));
  for (int refused = 1; refused <= Brindle::WaitingLookUps::kRefusedTries; ++refused) {
    SCOPED_TRACE(refused);
    RunUntil([&] { return look_ups_.load() == refused && LookUpsWaiting() == 1; });
    EXPECT_TRUE(log.runs.empty());
    retry_clock_->AdvanceToNext();
    OnWorkerAndUi();
  }
  RunUntil([&] { return log.deleted; });
  Settle();
  EXPECT_EQ(Brindle::WaitingLookUps::kRefusedTries + 1, look_ups_.load());
  ASSERT_EQ(1u, log.runs.size());
  EXPECT_FALSE(std::get<0>(log.runs[0]));
  EXPECT_EQ(errors + 1, hub_.Count("create error"));
  EXPECT_EQ(posts + 1, Posts("album"));
  EXPECT_EQ(0u, LookUpsWaiting());
  ServiceBack();
}

// A log-out while the look-ups wait ends them: no caller hears anything,
// nothing is asked after the data layer stopped, nothing is left behind.
TEST_F(LostCreatesTest, ALogOutEndsTheWaitingLookUps) {
  world_.SetContacts(kUserId, {});
  LoseTheNextCreateOf("album", Loss::kReset, true);
  AwayAfterTheLoss(Away::kErrors, "albums");
  CreateRecorder::Log album_log;
  provider()->CreateAlbum(L"旅行",
                          RecordInto<bool, scoped_refptr<Protobuf::Collection> >(&album_log));
  UntilTheLookUpWaits();
  LoseTheNextCreateOf("users/default/contacts", Loss::kReset, true);
  AwayAfterTheLoss(Away::kErrors, "users/default/contacts");
  ContactRecorder::Log contact_log;
  provider()->AddNewContact(AskedContact(),
                            RecordInto<scoped_refptr<Protobuf::Contact> >(&contact_log));
  RunUntil([this] { return look_ups_.load() > 0 && LookUpsWaiting() == 2; });
  LetTimePass(10 * 60 * 1000, 2);
  const int errors = hub_.Count("create error");

  StopDataLayer();
  EXPECT_TRUE(album_log.deleted);
  EXPECT_TRUE(album_log.runs.empty());
  EXPECT_TRUE(contact_log.deleted);
  EXPECT_TRUE(contact_log.runs.empty());
  EXPECT_EQ(errors, hub_.Count("create error"));
  // The service back and every pause over: nothing asks.
  ServiceBack();
  const size_t requests = service_.requests().size();
  retry_clock_->RunAll();
  RunPending();
  EXPECT_EQ(requests, service_.requests().size());
  EXPECT_EQ(1u, Posts("album"));
  EXPECT_EQ(1u, Posts("users/default/contacts"));
}

}  // namespace
}  // namespace library_test
