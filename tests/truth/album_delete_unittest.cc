// An album delete and the album's queued uploads: they go with the album
// only once the service has let it go. Against the loopback fake service.

#include <atomic>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/library/photo_provider.h"
#include "tests/image/test_images.h"
#include "tests/upload/upload_test_util.h"

namespace upload_test {
namespace {

using Brindle::PhotoImporter;

const UniqueID kAlbum(2001, 77);
const UniqueID kFace(5, 5);

class AlbumDeleteTest : public UploadTest {
 protected:
  void SetUp() override {
    UploadTest::SetUp();
    // A signed-in user: the accepted delete goes to the user's photo cache.
    OnWorker([]() { DataManagerContext::OnLogin(L"42"); });
    cache_.AddCollection(kAlbum, "旅行", false, kFace);
    // The album's delete: answered as the test says.
    service_.SetInterceptor([this](const fake::FakeRequest& request, const fake::Handler& next) {
      if (request.method == "DELETE" && request.path == "album/" + kAlbum.ToHexString())
        return fake::FakeResponse::Text(delete_status_.load(), "");
      return next(request);
    });
  }
  void TearDown() override {
    service_.SetInterceptor(fake::Interceptor());
    UploadTest::TearDown();
  }

  size_t QueuedJobs() {
    return ReadOnWorker<size_t>([]() {
      return static_cast<size_t>(importer()->import_job_count()) + importer()->upload_jobs().size();
    });
  }

  std::atomic<int> delete_status_{500};
};

TEST_F(AlbumDeleteTest, ARefusedDeleteKeepsTheAlbumsUploads) {
  // The first upload hangs: the three photos stay queued.
  fake::UploadFault stall;
  stall.request = fake::UploadRequest::kMetadata;
  stall.action = fake::UploadFault::kStall;
  stall.times = 1;
  upload_->AddFault(stall);
  std::vector<FilePath> files;
  for (int i = 0; i < 3; ++i)
    files.push_back(
        WriteFile("p" + std::to_string(i) + ".jpg", image_test::MakeJpeg(320 + 8 * i, 240, 60)));
  Append(kAlbum, files);
  ASSERT_TRUE(service_.WaitForHangingCount(1));
  RunUntil([this]() { return recorder_.Count(Heard::PHOTO_IMPORTED) == 3 && QueuedJobs() == 3; });

  Brindle::PhotoProvider::GetInstance()->DeleteAlbum(kAlbum);
  RunUntil([this]() { return recorder_.Count("delete error") == 1; });
  RunPending();
  EXPECT_EQ(0, recorder_.CountStatus(Brindle::UPLOAD_CANCELLED));
  EXPECT_EQ(3u, QueuedJobs());

  delete_status_ = 200;
  Brindle::PhotoProvider::GetInstance()->DeleteAlbum(kAlbum);
  RunUntil([this]() { return recorder_.Count("deleted " + kAlbum.ToHexString()) == 1; });
  RunUntil([this]() { return recorder_.CountStatus(Brindle::UPLOAD_CANCELLED) == 3; });
  EXPECT_EQ(0u, QueuedJobs());
}

}  // namespace
}  // namespace upload_test
