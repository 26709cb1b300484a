#ifndef CORE_TRANSFER_IMPORT_CACHE_H_
#define CORE_TRANSFER_IMPORT_CACHE_H_

#include <functional>
#include <string>

#include "base/basictypes.h"
#include "base/file_path.h"
#include "base/ref_counted.h"
#include "core/proto/message_ref.h"
#include "core/runtime/unique_id.h"

namespace Brindle {

// What the import and upload of photos ask of the photo cache and of the
// photo provider, handed to the importer with its parts. The program's
// instance forwards to cache::CacheManager and Brindle::PhotoProvider; a
// test may install another one, which the program then hands in instead.
//
// Calls may come from the Worker or the Importer thread; every answer runs
// on the loop of the thread that asked, in the order the questions were
// asked. Writes are queued and answer nothing.
class ImportCache {
 public:
  typedef std::function<void(const scoped_refptr<Protobuf::Collection>&)> CollectionCallback;
  typedef std::function<void(const scoped_refptr<Protobuf::PhotoList>&,
                             const scoped_refptr<Protobuf::IdList>&)>
      PhotosCallback;
  // (photo id, bytes or null, share path)
  typedef std::function<void(const UniqueID&, const scoped_refptr<base::RefCountedString>&,
                             const std::string&)>
      BytesCallback;
  typedef std::function<void(const scoped_refptr<Protobuf::TaskList>&, bool)> TaskListCallback;
  typedef std::function<void(const scoped_refptr<Protobuf::IdList>&)> IdListCallback;

  virtual ~ImportCache() {}

  // Installs |cache| for the importers made from now on (null: back to the
  // program's).
  static void SetForTesting(ImportCache* cache);
  // The one a test installed; null when none is.
  static ImportCache* InstalledForTesting();

  // Collections.
  virtual void AppendCollection(const scoped_refptr<Protobuf::Collection>& collection) = 0;
  virtual void GetCollection(const UniqueID& id, CollectionCallback callback) = 0;
  virtual void DeleteCollection(const UniqueID& id, bool keep_photos) = 0;
  virtual void SetCollectionUploaded(const UniqueID& id, bool uploaded, int64 time) = 0;
  virtual void AppendPhotoToCollection(const UniqueID& collection, const UniqueID& photo) = 0;
  virtual void DeletePhotoFromCollection(const UniqueID& collection,
                                         const scoped_refptr<Protobuf::IdList>& photos,
                                         bool keep_photos) = 0;

  // Photos.
  virtual void AppendPhoto(const UniqueID& collection, const UniqueID& photo_id,
                           const scoped_refptr<Protobuf::Photo>& photo, const FilePath& file) = 0;
  virtual void UpdatePhoto(const scoped_refptr<Protobuf::Photo>& photo) = 0;
  // The whole record of a photo waiting for its upload, imported again
  // from its changed file (with what identifies that file now).
  virtual void ReplaceUploadPhoto(const scoped_refptr<Protobuf::Photo>& photo) = 0;
  virtual void SetPhotoThumbnail(const UniqueID& photo,
                                 const scoped_refptr<base::RefCountedString>& bytes) = 0;
  virtual void SetPhotoDisplay(const UniqueID& photo,
                               const scoped_refptr<base::RefCountedString>& bytes) = 0;
  virtual void GetPhotos(const scoped_refptr<Protobuf::IdList>& ids, PhotosCallback callback) = 0;
  // Answers once per id, in order.
  virtual void GetPhotoThumbnails(const scoped_refptr<Protobuf::IdList>& ids,
                                  BytesCallback callback) = 0;
  virtual void GetPhotoDisplayOnly(const UniqueID& photo, BytesCallback callback) = 0;
  virtual void SetPhotoUploaded(const UniqueID& photo, int64 time) = 0;
  virtual void DeleteUploadPhoto(const UniqueID& photo) = 0;

  // Upload lists.
  virtual void GetUploadList(TaskListCallback callback) = 0;
  virtual void GetUploadCollectionList(IdListCallback callback) = 0;

  // Photo provider: makes |photo| the album's cover, on the service and in
  // the cache.
  virtual void ChangeAlbumFaceID(const UniqueID& album, const UniqueID& photo) = 0;
};

}  // namespace Brindle

#endif  // CORE_TRANSFER_IMPORT_CACHE_H_
