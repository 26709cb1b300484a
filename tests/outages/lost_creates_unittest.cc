// A user's album or contact whose create was sent and whose reply never came
// (the service's return ended it, its deadline passed, or its connection was
// reset or closed once the create was read) may have been made
// at the service: it is looked up there before the user hears. Found, it is
// a success, kept in the cache as any other; not found, the create failed as
// before, and it is not sent a second time. Time is the test's: the
// transfers' deadlines run on its retry clock.

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <tuple>

#include <gtest/gtest.h>

#include "base/time.h"
#include "core/net/curl_message_pump.h"
#include "core/net/url_request_context.h"
#include "tests/fake_service/sync_handlers.h"
#include "tests/library/library_test_util.h"
#include "tests/outages/outage.h"

namespace library_test {
namespace {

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
      if (request.method != "POST" || request.path != LostPath() || lost_.load() > 0)
        return next(request);
      if (applied_) next(request);
      ++lost_;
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

  std::string LostPath() {
    std::lock_guard<std::mutex> lock(mutex_);
    return lost_path_;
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
};

struct Row {
  const char* name;
  Loss loss;
  bool applied;  // the service made it
};

const Row kRows[] = {
    {"made, lost at the return", Loss::kAtTheReturn, true},
    {"made, lost at its deadline", Loss::kAtItsDeadline, true},
    {"never made, lost at the return", Loss::kAtTheReturn, false},
    {"never made, lost at its deadline", Loss::kAtItsDeadline, false},
    {"made, its connection reset", Loss::kReset, true},
    {"made, its connection closed", Loss::kClosed, true},
    {"never made, its connection reset", Loss::kReset, false},
};

TEST_F(LostCreatesTest, AnAlbumWhoseReplyWasLostIsASuccessWhenTheServiceHasIt) {
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.name);
    const size_t posts = Posts("album");
    const int errors = hub_.Count("create error");
    LoseTheNextCreateOf("album", row.loss, row.applied);
    CreateRecorder::Log log;
    const UniqueID id = provider()->CreateAlbum(
        L"旅行", RecordInto<bool, scoped_refptr<Protobuf::Collection> >(&log));
    LoseTheReply(row.loss);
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
  }
}

TEST_F(LostCreatesTest, AContactWhoseReplyWasLostIsASuccessWhenTheServiceHasIt) {
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.name);
    world_.SetContacts(kUserId, {});
    const size_t posts = Posts("users/default/contacts");
    const int errors = hub_.Count("add contact error " + std::to_string(kContactId));
    LoseTheNextCreateOf("users/default/contacts", row.loss, row.applied);
    scoped_refptr<Protobuf::Contact> asked(new Protobuf::Contact);
    asked->set_ownerid(kUserId);
    asked->set_contractid(kContactId);
    asked->set_memo("老王");
    ContactRecorder::Log log;
    provider()->AddNewContact(asked, RecordInto<scoped_refptr<Protobuf::Contact> >(&log));
    LoseTheReply(row.loss);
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
  }
}

}  // namespace
}  // namespace library_test
