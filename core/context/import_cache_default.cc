// The program's ImportCache: forwards to the photo cache of the signed-in
// user and to the photo provider.

#include <functional>
#include <utility>

#include "core/cache/cache_manager.h"
#include "core/context/manager_registry.h"
#include "core/context/transfer_defaults.h"
#include "core/library/photo_provider.h"
#include "core/transfer/import_cache.h"

namespace Brindle {

namespace {

// The cache of the signed-in user; null before a log-in (nothing is
// imported then).
cache::CacheManager* Cache() { return cache::CacheManager::GetInstance(); }

// Keeps no state of its own: the cache is looked up again at each call, so one object can serve
// one session after another. A write made while there is no cache is dropped without a report to
// the caller.
class DefaultImportCache : public ImportCache {
 public:
  void AppendCollection(const scoped_refptr<Protobuf::Collection>& collection) override {
    if (cache::CacheManager* c = Cache()) c->AppendCollection(collection, nullptr);
  }
  // Without a cache, |callback| is destroyed without having run, here and in the other getters
  // below, so a caller must not block until it is answered.
  void GetCollection(const UniqueID& id, CollectionCallback callback) override {
    if (cache::CacheManager* c = Cache()) {
      c->GetCollection(id, std::move(callback));
    }
  }
  void DeleteCollection(const UniqueID& id, bool keep_photos) override {
    if (cache::CacheManager* c = Cache()) c->DeleteCollection(id, keep_photos);
  }
  void SetCollectionUploaded(const UniqueID& id, bool uploaded, int64 time) override {
    if (cache::CacheManager* c = Cache()) c->SetCollectionUploaded(id, uploaded, time);
  }
  void AppendPhotoToCollection(const UniqueID& collection, const UniqueID& photo) override {
    if (cache::CacheManager* c = Cache()) c->AppendPhotoToCollection(collection, photo, nullptr);
  }
  void DeletePhotoFromCollection(const UniqueID& collection,
                                 const scoped_refptr<Protobuf::IdList>& photos,
                                 bool keep_photos) override {
    if (cache::CacheManager* c = Cache())
      c->DeletePhotoFromCollection(collection, photos, keep_photos);
  }
  void AppendPhoto(const UniqueID& collection, const UniqueID& photo_id,
                   const scoped_refptr<Protobuf::Photo>& photo, const FilePath& file) override {
    // One lookup serves both calls, so the append and the flush go to the same cache.
    if (cache::CacheManager* c = Cache()) {
      // The empty lambda discards the append's bool result, so the importer does not learn of it
      // from here. The order matters: a flush ahead of the append would not cover this photo's
      // rows. This is the one write in the class that flushes; the others leave the time of
      // storing to the cache.
      c->AppendPhoto(collection, photo_id, photo, file, [](bool) {});
      // The photo is told imported only once its rows are on the disk.
      c->Flush();
    }
  }
  void UpdatePhoto(const scoped_refptr<Protobuf::Photo>& photo) override {
    if (cache::CacheManager* c = Cache()) c->UpdatePhoto(photo);
  }
  void ReplaceUploadPhoto(const scoped_refptr<Protobuf::Photo>& photo) override {
    if (cache::CacheManager* c = Cache()) c->ReplaceUploadPhoto(photo);
  }
  void SetPhotoThumbnail(const UniqueID& photo,
                         const scoped_refptr<base::RefCountedString>& bytes) override {
    if (cache::CacheManager* c = Cache()) c->SetPhotoThumbnail(photo, bytes);
  }
  void SetPhotoDisplay(const UniqueID& photo,
                       const scoped_refptr<base::RefCountedString>& bytes) override {
    if (cache::CacheManager* c = Cache()) c->SetPhotoDisplay(photo, bytes);
  }
  void GetPhotos(const scoped_refptr<Protobuf::IdList>& ids, PhotosCallback callback) override {
    if (cache::CacheManager* c = Cache()) {
      c->GetPhotos(ids, std::move(callback));
    }
  }
  void GetPhotoThumbnails(const scoped_refptr<Protobuf::IdList>& ids,
                          BytesCallback callback) override {
    if (cache::CacheManager* c = Cache()) {
      c->GetPhotoThumbnails(ids, std::move(callback));
    }
  }
  void GetPhotoDisplayOnly(const UniqueID& photo, BytesCallback callback) override {
    if (cache::CacheManager* c = Cache()) {
      c->GetPhotoDisplayOnly(photo, std::move(callback));
    }
  }
  void SetPhotoUploaded(const UniqueID& photo, int64 time) override {
    if (cache::CacheManager* c = Cache()) c->SetPhotoUploaded(photo, time);
  }
  void DeleteUploadPhoto(const UniqueID& photo) override {
    if (cache::CacheManager* c = Cache()) c->DeleteUploadPhoto(photo);
  }
  // A list asked for while there is no cache never arrives, so loading the uploads has to follow
  // the opening of the cache, as it does in DataManagerContext::OnLogin.
  void GetUploadList(TaskListCallback callback) override {
    if (cache::CacheManager* c = Cache()) {
      c->GetUploadList(std::move(callback));
    }
  }
  void GetUploadCollectionList(IdListCallback callback) override {
    if (cache::CacheManager* c = Cache()) {
      c->GetUploadCollectionList(std::move(callback));
    }
  }
  // Goes to the photo provider instead of the cache, so it depends on a different object being
  // there; without a provider the change is dropped.
  void ChangeAlbumFaceID(const UniqueID& album, const UniqueID& photo) override {
    if (PhotoProvider* provider = PhotoProvider::GetInstance())
      provider->ChangeAlbumFaceID(album, photo);
  }
};

}  // namespace

// Made at the first call, which the language keeps to one construction even when threads race, and
// never deleted, so the pointer in a session's parts stays valid to the end of the process.
// DataLayerOwner::SessionParts asks for it only when no test cache is installed.
ImportCache* GetDefaultImportCache() {
  static DefaultImportCache* instance = new DefaultImportCache;
  return instance;
}

}  // namespace Brindle
