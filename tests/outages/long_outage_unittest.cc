// Uploads through a network that is cut for minutes or an hour (time on the
// test clock): nothing is tried and no try is used while the service cannot
// be reached, a light probe asks meanwhile, and within seconds of the
// network's return every queued photo arrives, whole and once, without a
// click, whatever the push poll does. When only the photo's own requests
// break while the service answers the rest, the photo spends its tries at
// the pace of its pauses, not at the pace of the other answers.

#include <algorithm>
#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/account/push_message_manager.h"
#include "core/net/network_retry.h"
#include "core/net/reply_collector.h"
#include "core/net/ws_wrapper.h"
#include "tests/image/test_images.h"
#include "tests/outages/outage.h"
#include "tests/upload/upload_test_util.h"

namespace upload_test {
namespace {

using Brindle::ServiceAnswers;
using outage_test::Outage;

const UniqueID kAlbum(3101, 9);
// The steps in which time passes while the network is out.
const int64 kStepMs = 60000;

class LongOutageTest : public UploadTest {
 protected:
  void SetUp() override {
    UploadTest::SetUp();
    cache_.AddCollection(kAlbum, "长时间断网", false, UniqueID(5, 5));
    // The photo's own requests meet the outage; with |whole_network_| every
    // request does.
    outage_ = std::make_unique<Outage>(&service_, [this](const fake::FakeRequest& request) {
      return whole_network_.load() || request.path.rfind("photo/", 0) == 0;
    });
  }
  void TearDown() override {
    service_.Stop();
    outage_.reset();
    UploadTest::TearDown();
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
    RunUntil([&]() {
      return recorder_.CountStatus(Brindle::UPLOAD_DONE) == static_cast<int>(imported) + kPhotos;
    });
    WaitUntilQueueEmpty();
    EXPECT_EQ(0, recorder_.Count(Heard::UPLOAD_ERROR));
    EXPECT_FALSE(recorder_.uploads_waiting);
    for (size_t i = 0; i < files.size(); ++i) ExpectHeldOnce(ImportedId(imported + i), files[i]);
    imported += kPhotos;
  }
  PushMessageManager::Stop();
}

// Only the photo's requests break off; the service answers everything else
// meanwhile, again and again. No answer brings a try sooner than its pause:
// the photo's ten rounds take their growing pauses (about five minutes),
// then it fails as before and the next photo takes its turn.
TEST_F(LongOutageTest, APartialOutageSpendsTheTriesAtThePaceOfThePauses) {
  whole_network_ = false;
  ImportPaused("p", 2);
  const UniqueID first = ImportedId(0);
  outage_->Cut();
  importer()->Continue();
  // The pauses the first photo asked for, read before its last try: once it
  // has failed the second photo goes and asks for pauses of its own.
  std::vector<int64> pauses;
  for (size_t tried = 1; tried <= 11; ++tried) {
    SCOPED_TRACE(tried);
    RunUntil([&]() { return MetadataRequests(first) == tried; });
    if (tried == 11) break;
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
    retry_clock_->AdvanceToNext();
  }
  RunUntil([this]() { return recorder_.Count(Heard::UPLOAD_ERROR) == 1; });
  EXPECT_EQ(first, recorder_.Of(Heard::UPLOAD_ERROR)[0].photo);
  EXPECT_EQ(error_code::NETWORK_ERROR, recorder_.Of(Heard::UPLOAD_ERROR)[0].value);
  EXPECT_GT(retry_clock_->now_ms(), 240000);
  // Ten pauses asked for, each longer than the one before up to the cap.
  ASSERT_EQ(10u, pauses.size());
  outage_test::ExpectPausesGrowUpToTheCap(pauses);
}

}  // namespace
}  // namespace upload_test
