// The export jobs' way to the photo provider and the photo cache.

#include <atomic>
#include <memory>
#include <utility>

#include "base/once_callback.h"
#include "core/cache/cache_manager.h"
#include "core/library/photo_provider.h"
#include "core/proto/Protobuf.pb.h"
#include "core/transfer/photo_export_job.h"

namespace Brindle {

namespace {

// Turns the provider's fetch handle into the cancel interface the export jobs know. The handle is
// held by value, so a job owns it through the unique_ptr it gets from GetPhotoOriginal.
class ProviderFetch : public PhotoExportSource::Fetch {
 public:
  explicit ProviderFetch(const PhotoFetch& fetch) : m_fetch(fetch) {}
  void Cancel() override { m_fetch.Cancle(); }

 private:
  PhotoFetch m_fetch;
};

// Keeps no state: each call looks the provider or the cache up again through GetInstance, so one
// object can serve one user's session after another.
class LibraryExportSource : public PhotoExportSource {
 public:
  void GetPhoto(const UniqueID& photo_id, PhotoCallback callback, int priority) override {
    // The record fetch is never cancelled; its handle is let go at once.
    PhotoProvider::GetInstance()->GetPhoto(photo_id, std::move(callback), priority);
  }

  std::unique_ptr<Fetch> GetPhotoOriginal(const UniqueID& photo_id, OriginalCallback callback,
                                          int priority) override {
    // The fetch's own outcome, told before its answer: whether the network
    // broke it off is never guessed from other requests.
    PhotosOperation::FailureNote failure =
        std::make_shared<std::atomic<PhotosOperation::FetchFailure> >(
            PhotosOperation::FetchFailure::kNone);
    // The note is shared between this lambda and the provider's fetch, so it lives until both have
    // let go of it.
    auto answer = [callback = std::move(callback), failure](
                      UniqueID id, scoped_refptr<base::RefCountedString> bytes) mutable {
      FetchEnd end = FetchEnd::kAnswered;
      // Only missing or empty bytes need a reason. With kNetwork noted, an empty reply ends as
      // kNetworkDown; with kNone it stays kAnswered. Bytes that did arrive count as answered
      // whatever the note says.
      if (!bytes || bytes->size() == 0) {
        switch (failure->load()) {
          case PhotosOperation::FetchFailure::kNetwork: end = FetchEnd::kNetworkDown; break;
          case PhotosOperation::FetchFailure::kPassing: end = FetchEnd::kServiceBusy; break;
          case PhotosOperation::FetchFailure::kNone: break;
        }
      }
      // The callback is moved from as it runs, so the lambda must be mutable and can answer only
      // once.
      std::move(callback).Run(id, std::move(bytes), end);
    };
    return std::unique_ptr<Fetch>(new ProviderFetch(PhotoProvider::GetInstance()->GetPhotoOriginal(
        photo_id, std::move(answer), priority, failure)));
  }

  void GetCollection(const UniqueID& collection_id,
                     cache::CacheManager::CollectionCallback callback) override {
    cache::CacheManager::GetInstance()->GetCollection(collection_id, std::move(callback));
  }

  void GetCollectionPhotoList(const UniqueID& collection_id,
                              cache::CacheManager::CollectionPhotoListCallback callback) override {
    cache::CacheManager::GetInstance()->GetCollectionPhotoList(collection_id, std::move(callback));
  }

  void AppendDownload(const scoped_refptr<Protobuf::TaskList>& tasks) override {
    cache::CacheManager::GetInstance()->AppendDownload(tasks);
  }

  void DeleteDownloadPhoto(const UniqueID& task_id) override {
    cache::CacheManager::GetInstance()->DeleteDownloadPhoto(task_id);
  }

  bool StoreDownloads() override {
    cache::CacheManager* cache = cache::CacheManager::GetInstance();
    // Without a cache this is false, just as for a failed flush, so the caller does not take the
    // downloads as stored.
    return cache && cache->Flush();
  }
};

}  // namespace

PhotoExportSource* GetDefaultExportSource() {
  // Made at the first call, once even if threads race to it, and never deleted, so no destructor
  // at exit takes it from a job still running.
  static PhotoExportSource* source = new LibraryExportSource;
  return source;
}

}  // namespace Brindle
