// Uploads through a network that is cut for minutes or an hour, and through
// a service that answers errors (time on the test clock): nothing is tried
// and no try is used while the service cannot be reached or answers the
// probe with errors, a light probe asks meanwhile, and within seconds of the
// return every queued photo arrives, whole and once, without a click,
// whatever the push poll does. When only the photo's own requests break or
// meet errors while the service answers the rest, the photo is tried again
// at pauses of a few seconds at most, never sooner for the other answers,
// and uses no try either.

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/account/push_message_manager.h"
#include "core/net/load_flags.h"
#include "core/net/net_errors.h"
#include "core/net/network_retry.h"
#include "core/net/reply_collector.h"
#include "core/net/ws_wrapper.h"
#include "tests/image/test_images.h"
#include "tests/outages/cut_clock.h"
#include "tests/outages/outage.h"
#include "tests/upload/upload_test_util.h"

namespace upload_test {
namespace {

using Brindle::ServiceAnswers;
using outage_test::kHourMs;
using outage_test::Outage;
using outage_test::OwnRequest;

const UniqueID kAlbum(3101, 9);
// The steps in which time passes while the network is out.
const int64 kStepMs = 60000;

bool StartsWith(const std::string& text, const std::string& prefix) {
  return text.rfind(prefix, 0) == 0;
}

class LongOutageTest : public outage_test::DeadlinesOnRetryClock<UploadTest> {
 protected:
  void SetUp() override {
    outage_test::DeadlinesOnRetryClock<UploadTest>::SetUp();
    cache_.AddCollection(kAlbum, "长时间断网", false, UniqueID(5, 5));
    // The photo's own requests (those under |scope_|) meet the outage;
    // with |whole_network_| every request does.
    // Requests under |spared_| never meet it.
    outage_ = std::make_unique<Outage>(&service_, [this](const fake::FakeRequest& request) {
      std::lock_guard<std::mutex> lock(scope_mutex_);
      if (!spared_.empty() && StartsWith(request.path, spared_)) return false;
      if (whole_network_.load()) return true;
      for (const std::string& scope : scopes_) {
        if (StartsWith(request.path, scope)) return true;
      }
      return false;
    });
  }
  void TearDown() override {
    service_.Stop();
    outage_.reset();
    outage_test::DeadlinesOnRetryClock<UploadTest>::TearDown();
  }

  // |count| photos imported into the paused queue; their files.
  std::vector<FilePath> ImportPaused(const std::string& prefix, int count) {
    importer()->Pause();
    std::vector<FilePath> files;
    for (int i = 0; i < count; ++i) {
      files.push_back(
          WriteFile(prefix + std::to_string(i) + ".jpg", image_test::MakeJpeg(64 + i, 48, 60 + i)));
    }
    const int completed = recorder_.Count(Heard::IMPORT_COMPLETED);
    Append(kAlbum, files);
    RunUntil([&]() { return recorder_.Count(Heard::IMPORT_COMPLETED) > completed; });
    return files;
  }

  // Lets |ms| pass on the test clock while the network stays out, a step at
  // a time; each step brings the probe then due, which meets the cut.
  void LetTimePass(int64 ms) {
    const int64 end = retry_clock_->now_ms() + ms;
    while (retry_clock_->now_ms() < end) {
      RunUntil([]() { return ServiceAnswers::NextProbeWaits(); });
      retry_clock_->Advance(std::min(kStepMs, end - retry_clock_->now_ms()));
      // The probe's turn, posted to the Worker, has run.
      OnWorker([]() {});
    }
    RunUntil([]() { return ServiceAnswers::NextProbeWaits(); });
  }

  // The network comes back: the time on the test clock until the queue
  // sends again, moved on only to the probes due.
  int64 TimeToResume() {
    outage_->Restore();
    const int64 restored = retry_clock_->now_ms();
    for (;;) {
      RunUntil([this]() { return !recorder_.uploads_waiting || ServiceAnswers::NextProbeWaits(); });
      if (!recorder_.uploads_waiting) break;
      EXPECT_EQ(1, retry_clock_->AdvanceToNext());
      OnWorker([]() {});
    }
    return retry_clock_->now_ms() - restored;
  }

  // Whatever waits on the test clock (the probe's next turn, the photo's
  // next try) is there and nothing is on its way.
  bool ClockWaits() { return retry_clock_->pending() > 0 && !ServiceAnswers::ProbeOnItsWay(); }
  // The photo at the head has met the outage and waits for its next try,
  // and the clock waits with nothing on its way.
  bool OwnTryWaits() {
    return ClockWaits() && ReadOnWorker<bool>([]() {
             Brindle::PhotoImportJob* head = importer()->Head();
             return head && head->upload() && head->upload()->waiting_for_retry();
           });
  }
  // Lets |ms| pass on the test clock while only the photo's own requests
  // meet the outage: time moves from pause to pause, each time the photo
  // waits again. What comes due is not always the photo's try (the probe's
  // turn may be sooner), so the test waits for the photo's state, never for
  // a pause to be asked for. A state seen once is enough: a part still on
  // its way may end the next moment and start a probe.
  void LetTimePassForOwnRequests(int64 ms) {
    const int64 end = retry_clock_->now_ms() + ms;
    ASSERT_TRUE(WaitUntil([this]() { return OwnTryWaits(); }, std::chrono::minutes(2)));
    while (retry_clock_->now_ms() < end) {
      retry_clock_->AdvanceToNext();
      OnWorker([]() {});
      ASSERT_TRUE(WaitUntil([this]() { return OwnTryWaits(); }, std::chrono::minutes(2)));
    }
  }
  // The outage ends: the time on the test clock until the queue sends
  // again, moved on only to what waits on it.
  int64 TimeToResumeWhateverWaits() {
    outage_->Restore();
    const int64 restored = retry_clock_->now_ms();
    for (;;) {
      // Seen once: the state may move on by itself the next moment.
      if (!WaitUntil([this]() { return !recorder_.uploads_waiting || ClockWaits(); },
                     std::chrono::minutes(2))) {
        ADD_FAILURE() << "the queue neither sent nor waited on the clock";
        return kHourMs;
      }
      if (!recorder_.uploads_waiting) break;
      retry_clock_->AdvanceToNext();
      OnWorker([]() {});
    }
    return retry_clock_->now_ms() - restored;
  }

  // The photos of |files|, imported after |*imported| others, all go up,
  // each whole and once, and nothing failed; |*imported| counts them.
  void ExpectAllArrived(const std::vector<FilePath>& files, size_t* imported) {
    const int done = static_cast<int>(*imported + files.size());
    RunUntilCountIs([&] { return recorder_.CountStatus(Brindle::UPLOAD_DONE); }, done);
    WaitUntilQueueEmpty();
    EXPECT_EQ(0, recorder_.Count(Heard::UPLOAD_ERROR));
    EXPECT_FALSE(recorder_.uploads_waiting);
    for (size_t i = 0; i < files.size(); ++i) ExpectHeldOnce(ImportedId(*imported + i), files[i]);
    *imported += files.size();
  }

  void SetScope(const std::string& scope) { SetScopes({scope}); }
  void SetScopes(const std::vector<std::string>& scopes) {
    std::lock_guard<std::mutex> lock(scope_mutex_);
    scopes_ = scopes;
  }
  void Spare(const std::string& prefix) {
    std::lock_guard<std::mutex> lock(scope_mutex_);
    spared_ = prefix;
  }

  // Sends |method| |path| (under the service's plain root) with
  // |load_flags| for |own|, from the Worker.
  void Send(OwnRequest* own, const std::string& method, const std::string& path,
            int load_flags = 0) {
    OnWorker([&]() {
      outage_test::StartOwnRequest(own, method, service_.http_root() + path, load_flags);
    });
  }
  void Drop(OwnRequest* own) {
    OnWorker([own]() { outage_test::DropOwnRequest(own); });
  }

  // Requests under "lost/" are answered when the network lets them through;
  // one it drops stays lost until the service's return.
  void AnswerRequestsUnderLost() {
    outage_test::KeepLostRequestsUntilTheReturn();
    service_.AddHandler("", "lost", [](const fake::FakeRequest&) {
      return fake::FakeResponse::Text(200, "answered");
    });
  }
  // The network drops what is sent under "lost/"; the rest breaks off.
  void DropWhatIsSentUnderLost() {
    outage_->Swallow(
        [](const fake::FakeRequest& request) { return StartsWith(request.path, "lost/"); });
  }

  // The whole network goes out: work waits on it, a request breaks off, and
  // the probe finds the service unreachable.
  void TheNetworkGoesOut() {
    whole_network_ = true;
    outage_->Cut();
    OnWorker([]() { ServiceAnswers::WaitForAnswer(FROM_HERE, []() {}); });
    OwnRequest broken;
    Send(&broken, "GET", "albums");
    RunUntil([&]() { return broken.ended.load(); });
    Drop(&broken);
    RunUntil([]() { return ServiceAnswers::ServiceUnreachable(); });
  }
  // The network returns: the probe then due is answered.
  void TheNetworkReturns() {
    outage_->Restore();
    RunUntil([]() { return ServiceAnswers::NextProbeWaits(); });
    retry_clock_->AdvanceToNext();
    OnWorker([]() {});
    RunUntil([]() { return !ServiceAnswers::ServiceUnreachable(); });
  }

  // The outage ends: the time on the test clock until |done| photos in all
  // are up, moved on only to what waits on it.
  int64 TimeToUpload(int done) {
    outage_->Restore();
    const int64 restored = retry_clock_->now_ms();
    for (;;) {
      const auto all_done = [&]() { return recorder_.CountStatus(Brindle::UPLOAD_DONE) >= done; };
      if (!WaitUntil([&]() { return all_done() || ClockWaits(); }, std::chrono::minutes(2))) {
        ADD_FAILURE() << "the queue neither finished nor waited on the clock";
        return kHourMs;
      }
      if (all_done()) break;
      retry_clock_->AdvanceToNext();
      OnWorker([]() {});
    }
    return retry_clock_->now_ms() - restored;
  }

  // Another request of the program (the push poll, a thumbnail) goes to the
  // service and gets its answer.
  void AnotherRequestIsAnswered() {
    struct Ended : public Brindle::ReplyCollector::Owner {
      void OnReplyCompleted(Brindle::ReplyCollector* reply) override {
        answered = reply->status_code() == 404;
        ended = true;
      }
      std::atomic<bool> ended{false};
      std::atomic<bool> answered{false};
    } owner;
    scoped_refptr<Brindle::ReplyCollector> request;
    OnWorker([&]() {
      request = new Brindle::ReplyCollector(&owner);
      request->Start(WSWrapper::GetInstance()->GetAlbums());
    });
    RunUntil([&]() { return owner.ended.load(); });
    EXPECT_TRUE(owner.answered.load());
    OnWorker([&]() { request = nullptr; });
  }

  size_t MetadataRequests(const UniqueID& photo) {
    return service_.RequestsFor("photo/metadata/" + photo.ToHexString()).size();
  }

  std::unique_ptr<Outage> outage_;
  std::atomic<bool> whole_network_{true};
  std::mutex scope_mutex_;
  std::vector<std::string> scopes_ = {"photo/"};
  std::string spared_;
};

// The network is cut for ten minutes, then for an hour: the photo being sent
// waits without a try (the probe asks), nothing fails, and within five
// seconds of the return the twenty photos go up, each whole and once. The
// service holds the push poll, sent before the cut, all along: nothing waits
// for its answer.
TEST_F(LongOutageTest, EveryQueuedPhotoArrivesAfterCutsOfMinutesAndAnHour) {
  service_.AddHandler("GET", "userrss/test", [](const fake::FakeRequest&) {
    fake::FakeResponse held = fake::FakeResponse::Text(200, std::string(64, ' '));
    held.hang = true;
    return held;
  });
  PushMessageManager::GetInstance()->Start(nullptr, nullptr);
  ASSERT_TRUE(service_.WaitForHangingCount(1));
  const struct {
    const char* name;
    int64 outage_ms;
  } cases[] = {{"ten minutes", 10 * 60000}, {"an hour", 60 * 60000}};
  const int kPhotos = 20;
  size_t imported = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<FilePath> files = ImportPaused(c.name, kPhotos);
    const UniqueID head = ImportedId(imported);
    outage_->Cut();
    importer()->Continue();
    RunUntil([this]() { return recorder_.uploads_waiting; });
    RunUntil([]() { return ServiceAnswers::ServiceUnreachable(); });

    LetTimePass(c.outage_ms);
    EXPECT_EQ(0, recorder_.Count(Heard::UPLOAD_ERROR));
    EXPECT_TRUE(recorder_.uploads_waiting);
    EXPECT_EQ(static_cast<size_t>(kPhotos),
              ReadOnWorker<size_t>([]() { return importer()->upload_job_count(); }));
    // Not one more try of the photo while the network was out: the probe
    // asked instead.
    EXPECT_EQ(1u, MetadataRequests(head));
    EXPECT_GT(outage_->hit(), 10);

    EXPECT_LE(TimeToResume(), 5000);
    ExpectAllArrived(files, &imported);
  }
  PushMessageManager::GetInstance()->Stop();
}

// The service answers errors (5xx) or resets, to the photos' parts, their
// messages, or everything, for minutes or an hour: no photo fails, none uses
// a try, the queue waits its turn, and within five seconds of the service
// answering well again the twenty photos go up, each whole and once, without
// a click. The queue says it waits for the service while it answers errors.
TEST_F(LongOutageTest, ServiceErrorsAreWaitedOutAndEveryPhotoArrives) {
  struct Case {
    const char* name;
    const char* scope;  // null: every request
    int status;         // 0: the connection breaks
    int64 outage_ms;
  } cases[] = {
      {"parts answered 500 for nine minutes", "photo/original/", 500, 9 * 60000},
      {"parts reset for nine minutes", "photo/original/", 0, 9 * 60000},
      {"messages answered 503 for five minutes", "photo/metadata/", 503, 5 * 60000},
      {"the whole service answers 500 for an hour", nullptr, 500, 60 * 60000},
  };
  const int kPhotos = 20;
  size_t imported = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    whole_network_ = c.scope == nullptr;
    if (c.scope) SetScope(c.scope);
    const std::vector<FilePath> files = ImportPaused(c.name, kPhotos);
    if (c.status)
      outage_->Refuse(c.status);
    else
      outage_->Cut();
    const size_t asked_before = retry_clock_->requested_delays().size();
    importer()->Continue();
    RunUntil([this]() { return recorder_.uploads_waiting; });

    if (c.scope) {
      LetTimePassForOwnRequests(c.outage_ms);
    } else {
      RunUntil([]() { return ServiceAnswers::ServiceUnreachable(); });
      EXPECT_EQ(Brindle::WaitReason::kServiceErrors, ServiceAnswers::Trouble());
      LetTimePass(c.outage_ms);
    }
    OnWorker([]() {});
    RunPending();
    EXPECT_EQ(0, recorder_.Count(Heard::UPLOAD_ERROR));
    EXPECT_TRUE(recorder_.uploads_waiting);
    EXPECT_EQ(static_cast<size_t>(kPhotos),
              ReadOnWorker<size_t>([]() { return importer()->upload_job_count(); }));
    EXPECT_EQ(0, ReadOnWorker<int>([]() { return importer()->Head()->upload()->retry_count(); }));
    if (c.status) {
      EXPECT_EQ(Brindle::WaitReason::kServiceErrors,
                recorder_.WaitReasonOf(Brindle::WaitingWork::kUploads));
    }
    // Every pause the outage asked for was a few seconds at most.
    const std::vector<int64> pauses = retry_clock_->requested_delays();
    for (size_t i = asked_before; i < pauses.size(); ++i)
      EXPECT_LE(pauses[i], Brindle::NetworkRetry::kTroubleMaxPauseMs) << i;
    EXPECT_GT(outage_->hit(), 10);

    EXPECT_LE(c.scope ? TimeToResumeWhateverWaits() : TimeToResume(), 5000);
    ExpectAllArrived(files, &imported);
  }
}

// Only the photo's requests break off; the service answers everything else
// meanwhile, again and again. No answer brings a try sooner than its pause,
// the pauses grow to a few seconds and stay there, and the photo uses no
// try however long it lasts; its first try after the outage goes.
TEST_F(LongOutageTest, APartialOutageIsTriedAtShortPausesThatNoOtherAnswerShortens) {
  whole_network_ = false;
  ImportPaused("p", 2);
  const UniqueID first = ImportedId(0);
  outage_->Cut();
  importer()->Continue();
  std::vector<int64> pauses;
  const size_t kTries = 16;
  for (size_t tried = 1; tried <= kTries; ++tried) {
    SCOPED_TRACE(tried);
    RunUntilCountIs([&] { return MetadataRequests(first); }, tried);
    RunUntil([this]() { return retry_clock_->pending() == 1; });
    const int64 now = retry_clock_->now_ms();
    for (int i = 0; i < 3; ++i) AnotherRequestIsAnswered();
    OnWorker([]() {});
    RunPending();
    EXPECT_EQ(tried, MetadataRequests(first));
    EXPECT_FALSE(ServiceAnswers::ServiceUnreachable());
    EXPECT_EQ(now, retry_clock_->now_ms());
    EXPECT_EQ(0, recorder_.Count(Heard::UPLOAD_ERROR));
    pauses = retry_clock_->requested_delays();
    if (tried < kTries) retry_clock_->AdvanceToNext();
  }
  EXPECT_EQ(0, ReadOnWorker<int>([]() { return importer()->Head()->upload()->retry_count(); }));
  ASSERT_EQ(kTries, pauses.size());
  outage_test::ExpectPausesGrowUpToTheCap(pauses, 1, Brindle::NetworkRetry::kTroubleMaxPauseMs);
  for (int64 pause : pauses) EXPECT_LE(pause, Brindle::NetworkRetry::kTroubleMaxPauseMs);

  outage_->Restore();
  retry_clock_->AdvanceToNext();
  RunUntilCountIs([&] { return recorder_.CountStatus(Brindle::UPLOAD_DONE); }, 2);
  WaitUntilQueueEmpty();
  EXPECT_EQ(0, recorder_.Count(Heard::UPLOAD_ERROR));
  // Its first message went at the first try after the outage, then its
  // final one.
  EXPECT_EQ(kTries + 2, MetadataRequests(first));
}

// The network starts to drop what is sent while the photos' parts are on
// their way: they reach the service and nothing comes back, and the next
// connection (the thumbnail's) breaks. Then it is out for ten minutes. At
// its return the parts lost on their silent connections go again at once
// with the rest, instead of waiting for those connections to give up: the
// photos are up within five seconds, each whole and once.
TEST_F(LongOutageTest, RequestsLostInADroppingNetworkGoAgainAtItsReturn) {
  outage_test::KeepLostRequestsUntilTheReturn();
  const int kPhotos = 3;
  size_t imported = 0;
  const std::vector<FilePath> files = ImportPaused("lost", kPhotos);
  whole_network_ = false;
  SetScopes({"photo/original/", "photo/thumbnail/"});
  outage_->Swallow(
      [](const fake::FakeRequest& request) { return StartsWith(request.path, "photo/original/"); });
  importer()->Continue();
  ASSERT_TRUE(WaitUntil([this]() { return outage_->swallowed() >= 1 && OwnTryWaits(); },
                        std::chrono::minutes(2)));
  // Now nothing gets through: the thumbnail's next try breaks, and the probe.
  whole_network_ = true;
  outage_->Cut();
  retry_clock_->AdvanceToNext();
  OnWorker([]() {});
  RunUntil([]() { return ServiceAnswers::ServiceUnreachable(); });
  LetTimePass(10 * 60000);
  EXPECT_EQ(0, recorder_.Count(Heard::UPLOAD_ERROR));
  EXPECT_EQ(0, recorder_.CountStatus(Brindle::UPLOAD_DONE));

  EXPECT_LE(TimeToUpload(kPhotos), 5000);
  ExpectAllArrived(files, &imported);
}

// At the service's return, what went unanswered before it goes again: a
// request with no byte of its reply. Requests whose reply has begun (its
// head, or some of its body) are on live connections of a slow service and
// go on as they are.
TEST_F(LongOutageTest, AtTheReturnOnlyRequestsWithoutAByteGoAgain) {
  AnswerRequestsUnderLost();
  const struct Row {
    const char* path;
    int64_t body_bytes;  // sent before the reply stops; -1: not even its head
  } rows[] = {{"lost/nothing", -1}, {"slow/head", 0}, {"slow/some-body", 16}};
  for (const Row& row : rows) {
    if (row.body_bytes < 0) continue;
    const int64_t sent = row.body_bytes;
    service_.AddHandler("GET", row.path, [sent](const fake::FakeRequest&) {
      fake::FakeResponse stops = fake::FakeResponse::Text(200, std::string(64, 's'));
      stops.hang = true;
      stops.hang_after = sent;
      return stops;
    });
  }
  Spare("slow/");
  TheNetworkGoesOut();
  DropWhatIsSentUnderLost();
  OwnRequest own[3];
  for (size_t i = 0; i < 3; ++i) Send(&own[i], "GET", rows[i].path);
  ASSERT_TRUE(service_.WaitForHangingCount(3));

  TheNetworkReturns();
  RunUntil([&]() { return own[0].ended.load(); });
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(rows[i].path);
    const bool lost = rows[i].body_bytes < 0;
    EXPECT_EQ(lost ? 2u : 1u, service_.RequestsFor(rows[i].path).size());
    EXPECT_EQ(lost, own[i].ended.load());
    if (lost) {
      EXPECT_EQ(200, own[i].status_code.load());
    }
  }
  for (OwnRequest& request : own) Drop(&request);
}

// At the service's return a request lost on a silent connection goes again
// only when that cannot apply it twice: by its method, or as the builder
// marked it. Another ends as a network failure of its own, and one that
// waited for a connection meanwhile was never sent: it goes in its turn.
TEST_F(LongOutageTest, AtTheReturnALostRequestGoesAgainOnlyWhenItCannotBeAppliedTwice) {
  AnswerRequestsUnderLost();
  const struct Row {
    const char* method;
    int load_flags;
    const char* path;
    bool again;
  } rows[] = {
      {"GET", 0, "lost/get", true},
      {"HEAD", 0, "lost/head", true},
      {"PUT", 0, "lost/put", true},
      {"DELETE", 0, "lost/delete", true},
      {"POST", net::LOAD_SAFE_TO_REPEAT, "lost/post-marked", true},
      {"POST", 0, "lost/post", false},
  };
  constexpr size_t kRows = sizeof(rows) / sizeof(rows[0]);
  TheNetworkGoesOut();
  DropWhatIsSentUnderLost();
  OwnRequest own[kRows];
  for (size_t i = 0; i < kRows; ++i)
    Send(&own[i], rows[i].method, rows[i].path, rows[i].load_flags);
  ASSERT_TRUE(service_.WaitForHangingCount(kRows));
  // Every connection of the origin is taken: this one waits for its turn.
  OwnRequest waited;
  Send(&waited, "POST", "lost/waited");

  TheNetworkReturns();
  RunUntil([&]() {
    for (const OwnRequest& request : own)
      if (!request.ended) return false;
    return waited.ended.load();
  });
  for (size_t i = 0; i < kRows; ++i) {
    SCOPED_TRACE(rows[i].path);
    if (rows[i].again) {
      EXPECT_EQ(2u, service_.RequestsFor(rows[i].path).size());
      EXPECT_EQ(200, own[i].status_code.load());
    } else {
      EXPECT_EQ(1u, service_.RequestsFor(rows[i].path).size());
      EXPECT_EQ(net::ERR_REPLY_LOST, own[i].error.load());
      // For its sender a network failure, waited out and tried again.
      EXPECT_EQ(Brindle::FailureKind::kNetwork, own[i].kind.load());
    }
  }
  EXPECT_EQ(1u, service_.RequestsFor("lost/waited").size());
  EXPECT_EQ(200, waited.status_code.load());
  for (OwnRequest& request : own) Drop(&request);
  Drop(&waited);
}

}  // namespace
}  // namespace upload_test
