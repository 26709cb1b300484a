// An album made during an import that the service will not create yet (it
// refuses the request): the queue asks for it again after growing pauses, at
// once when the network comes back after a cut (not when only its own
// requests break), and its photos go once it exists.

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/net/network_retry.h"
#include "core/net/url_request_status.h"
#include "core/transfer/photo_import_job.h"
#include "tests/image/test_images.h"
#include "tests/outages/outage.h"
#include "tests/upload/upload_test_util.h"

namespace upload_test {
namespace {

using outage_test::Outage;

const UniqueID kFresh(4711, 5);

class AlbumRetryTest : public outage_test::DeadlinesOnRetryClock<UploadTest> {
 protected:
  void SetUp() override {
    outage_test::DeadlinesOnRetryClock<UploadTest>::SetUp();
    cache_.AddCollection(kFresh, "新建", true);
    // Only the creation of the album meets the outage, unless the whole
    // network is cut.
    outage_ = std::make_unique<Outage>(&service_, [this](const fake::FakeRequest& request) {
      return whole_network_.load() || request.path == "album";
    });
  }
  void TearDown() override {
    service_.Stop();
    outage_.reset();
    outage_test::DeadlinesOnRetryClock<UploadTest>::TearDown();
  }

  // One retry waits on the test's clock, and no probe is on its way (time
  // moved now would end it).
  bool ClockWaits() {
    return retry_clock_->pending() == 1 && !Brindle::ServiceAnswers::ProbeOnItsWay();
  }

  void AppendPhotos(int count, const UniqueID& album = kFresh) {
    std::vector<FilePath> files;
    for (int i = 0; i < count; ++i) {
      files.push_back(WriteFile("a" + std::to_string(album.low) + "_" + std::to_string(i) + ".jpg",
                                image_test::MakeJpeg(64 + i, 48, 60)));
    }
    Append(album, files);
  }

  size_t QueuedJobs() {
    return ReadOnWorker<size_t>([]() { return importer()->upload_job_count(); });
  }

  std::unique_ptr<Outage> outage_;
  std::atomic<bool> whole_network_{false};
};

// The service refuses the album for six rounds: each pause is longer than
// the one before, nothing fails, the photos say that the service refuses,
// stay queued and go once the album is made.
TEST_F(AlbumRetryTest, ARefusedAlbumIsAskedForAgainAfterGrowingPauses) {
  outage_->Refuse(400);
  AppendPhotos(2);
  RunUntil([&]() { return outage_->hit() == 1 && ClockWaits(); });
  EXPECT_TRUE(recorder_.uploads_waiting);
  // The album's photos say that the service refuses, once.
  RunUntilCountIs([&] { return recorder_.CountStatus(Brindle::UPLOAD_ALBUM_REFUSED); }, 2);
  for (int round = 2; round <= 6; ++round) {
    SCOPED_TRACE(round);
    ASSERT_EQ(1u, retry_clock_->pending());
    retry_clock_->AdvanceToNext();
    RunUntil([&]() { return outage_->hit() == round && ClockWaits(); });
  }
  const std::vector<int64> pauses = retry_clock_->requested_delays();
  ASSERT_EQ(6u, pauses.size());
  for (size_t i = 1; i < pauses.size(); ++i) EXPECT_GT(pauses[i], pauses[i - 1]) << i;
  EXPECT_EQ(0, recorder_.Count(Heard::UPLOAD_ERROR));
  EXPECT_EQ(2u, QueuedJobs());
  EXPECT_TRUE(upload_->PhotoIds().empty());

  outage_->Restore();
  RunUntilCountIsWithRetries([&] { return recorder_.CountStatus(Brindle::UPLOAD_DONE); }, 2);
  WaitUntilQueueEmpty();
  EXPECT_EQ(1u, upload_->Collections().count(kFresh.ToBytes()));
  EXPECT_EQ(0, recorder_.Count(Heard::UPLOAD_ERROR));
  EXPECT_FALSE(recorder_.uploads_waiting);
  EXPECT_EQ(2, recorder_.CountStatus(Brindle::UPLOAD_ALBUM_REFUSED));
  EXPECT_EQ(2, recorder_.CountStatus(Brindle::UPLOAD_QUEUED));
}

// The service refuses to make an album: only its own photos wait. The
// photos of the album queued behind go up meanwhile; the refused album's
// photos are not read again while the album is asked for, round after round;
// once it is made they go up, each read once more, whole.
TEST_F(AlbumRetryTest, ARefusedAlbumHoldsOnlyItsOwnPhotos) {
  std::mutex mutex;
  std::map<std::string, int> loads;
  auto loads_of = [&](const FilePath& file) {
    std::lock_guard<std::mutex> hold(mutex);
    return loads[file.BaseName().value()];
  };
  Brindle::PhotoUploadJob::SetLoadWorkHookForTesting([&](const FilePath& file) {
    std::lock_guard<std::mutex> hold(mutex);
    ++loads[file.BaseName().value()];
  });
  const UniqueID known(4901, 5);
  cache_.AddCollection(known, "旅行", false, UniqueID(5, 5));
  outage_->Refuse(400);
  std::vector<FilePath> refused_files, other_files;
  for (int i = 0; i < 2; ++i) {
    refused_files.push_back(
        WriteFile("r" + std::to_string(i) + ".jpg", image_test::MakeJpeg(80 + i, 60, 60)));
  }
  for (int i = 0; i < 3; ++i) {
    other_files.push_back(
        WriteFile("k" + std::to_string(i) + ".jpg", image_test::MakeJpeg(90 + i, 60, 70)));
  }
  Append(kFresh, refused_files);
  Append(known, other_files);

  // The other album's photos go up while the refused album waits.
  RunUntilCountIs([&] { return recorder_.CountStatus(Brindle::UPLOAD_DONE); }, 3);
  EXPECT_EQ(2, recorder_.CountStatus(Brindle::UPLOAD_ALBUM_REFUSED));
  EXPECT_EQ(2u, QueuedJobs());
  EXPECT_TRUE(ReadOnWorker<bool>([]() { return importer()->waiting_for_retry(); }));
  RunUntil([&]() { return outage_->hit() == 1 && ClockWaits(); });
  const int head_loads = loads_of(refused_files[0]);
  const int second_loads = loads_of(refused_files[1]);
  EXPECT_EQ(1, head_loads);

  // Round after round only the album is asked for: nothing of its photos
  // is read again.
  for (int round = 2; round <= 5; ++round) {
    SCOPED_TRACE(round);
    retry_clock_->AdvanceToNext();
    RunUntil([&]() { return outage_->hit() == round && ClockWaits(); });
  }
  OnWorker([]() {});
  EXPECT_EQ(head_loads, loads_of(refused_files[0]));
  EXPECT_EQ(second_loads, loads_of(refused_files[1]));

  // The album is made: its photos go up, each read once more.
  outage_->Restore();
  retry_clock_->AdvanceToNext();
  RunUntilCountIs([&] { return recorder_.CountStatus(Brindle::UPLOAD_DONE); }, 5);
  WaitUntilQueueEmpty();
  Brindle::PhotoUploadJob::SetLoadWorkHookForTesting(nullptr);
  EXPECT_EQ(head_loads + 1, loads_of(refused_files[0]));
  EXPECT_EQ(second_loads + 1, loads_of(refused_files[1]));
  EXPECT_EQ(1u, upload_->Collections().count(kFresh.ToBytes()));
  EXPECT_EQ(0, recorder_.Count(Heard::UPLOAD_ERROR));
  EXPECT_EQ(2, recorder_.CountStatus(Brindle::UPLOAD_QUEUED));
  for (size_t i = 0; i < refused_files.size(); ++i) ExpectHeldOnce(ImportedId(i), refused_files[i]);
}

// The service refuses photos of an album as one it no longer has (deleted
// elsewhere): the album leaves the cache and the screens (told as a
// deletion, once, however many of its photos hear the refusal); its photos
// stay for their tasks, and another album's photos go up meanwhile.
TEST_F(AlbumRetryTest, AnAlbumTheServiceNoLongerHasLeavesTheCacheAtItsRefusal) {
  const UniqueID doomed(4902, 5);
  const UniqueID kept(4903, 5);
  cache_.AddCollection(doomed, "旧", false, UniqueID(6, 6));
  cache_.AddCollection(kept, "旅行", false, UniqueID(5, 5));
  importer()->Pause();
  AppendPhotos(2, doomed);
  RunUntilCountIs([&] { return recorder_.Count(Heard::IMPORT_COMPLETED); }, 1);
  for (size_t i = 0; i < 2; ++i) {
    fake::UploadFault gone;
    gone.request = fake::UploadRequest::kMetadata;
    gone.status = 500;
    gone.body = "127";
    gone.times = -1;
    gone.photo = ImportedId(i).ToBytes();
    upload_->AddFault(gone);
  }
  AppendPhotos(3, kept);
  RunUntilCountIs([&] { return recorder_.Count(Heard::IMPORT_COMPLETED); }, 2);
  importer()->Continue();
  RunUntil([&]() {
    return recorder_.Count(Heard::UPLOAD_ERROR) == 2 &&
           recorder_.CountStatus(Brindle::UPLOAD_DONE) == 3 && recorder_.Count("deleted ") == 1;
  });
  WaitUntilQueueEmpty();
  for (const Heard& heard : recorder_.Of(Heard::UPLOAD_ERROR))
    EXPECT_EQ(error_code::ALBUM_GONE, heard.value);
  EXPECT_FALSE(cache_.HasCollection(doomed));
  EXPECT_TRUE(cache_.HasCollection(kept));
  EXPECT_EQ(1, recorder_.Count("deleted " + doomed.ToHexString()));
  EXPECT_EQ(1, recorder_.Count("deleted "));
  for (size_t i = 0; i < 2; ++i) EXPECT_TRUE(cache_.HasPhoto(ImportedId(i))) << i;
}

// Cut off, the queue waits its pause; once the probe found the network cut,
// the first answer of the service says it is back: the album is asked for at
// once. When only the album's own requests break while the service answers
// the rest, an answer elsewhere brings nothing sooner: the album is asked
// again at its pause.
TEST_F(AlbumRetryTest, AnAnswerAsksForTheAlbumAtOnceOnlyAfterTheNetworkWasCut) {
  struct Case {
    const char* name;
    bool whole_network;
  };
  const Case cases[] = {{"the network cut", true}, {"only the album's requests break", false}};
  int done = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const UniqueID album(4800 + done, 5);
    cache_.AddCollection(album, "新建", true);
    whole_network_ = c.whole_network;
    outage_->Cut();
    const size_t asked = service_.RequestsFor("album").size();
    AppendPhotos(2, album);
    RunUntilCountIs([&] { return service_.RequestsFor("album").size(); }, asked + 1);
    RunUntil([]() { return ReadOnWorker<bool>([]() { return importer()->waiting_for_retry(); }); });
    // The probe's verdict: cut, or the service answers.
    RunUntil([&]() {
      return c.whole_network ? Brindle::ServiceAnswers::ServiceUnreachable()
                             : !Brindle::ServiceAnswers::NetworkDown();
    });
    RunUntil([]() { return !Brindle::ServiceAnswers::ProbeOnItsWay(); });
    outage_->Restore();
    const int64 now = retry_clock_->now_ms();
    Brindle::ServiceAnswers::NoteRequestEnded(200, net::URLRequestStatus());
    if (!c.whole_network) {
      // Nothing is asked before the pause.
      OnWorker([]() {});
      RunPending();
      EXPECT_EQ(asked + 1, service_.RequestsFor("album").size());
      EXPECT_EQ(done, recorder_.CountStatus(Brindle::UPLOAD_DONE));
      retry_clock_->AdvanceToNext();
    }
    done += 2;
    RunUntilCountIs([&] { return recorder_.CountStatus(Brindle::UPLOAD_DONE); }, done);
    WaitUntilQueueEmpty();
    EXPECT_EQ(c.whole_network, retry_clock_->now_ms() == now);
    EXPECT_EQ(1u, upload_->Collections().count(album.ToBytes()));
    EXPECT_EQ(0, recorder_.Count(Heard::UPLOAD_ERROR));
    // A cut is no refusal: the photos only wait.
    EXPECT_EQ(0, recorder_.CountStatus(Brindle::UPLOAD_ALBUM_REFUSED));
  }
}

}  // namespace
}  // namespace upload_test
