#ifndef CORE_LIBRARY_CHANGE_ALBUM_FACE_H_
#define CORE_LIBRARY_CHANGE_ALBUM_FACE_H_

#include <set>

#include "base/basictypes.h"
#include "base/ref_counted.h"
#include "base/repeating_callback.h"
#include "core/cache/cache_answer.h"
#include "core/library/pending_edits.h"
#include "core/proto/message_ref.h"
#include "core/runtime/unique_id.h"

namespace cache {
class CacheManager;
}

namespace Brindle {

// What a cover re-choice is built with (its albums operation hands them
// on): the cache it reads, the album changes still pending (a cover change
// counts before the service has it), and how it asks for a cover change
// (the photo provider's ChangeAlbumFaceID, which makes the operation that
// sends it). Each outlives the re-choice, which runs on Worker (see
// PhotoProvider::Parts).
struct AlbumFaceParts {
  cache::CacheManager* cache = nullptr;
  AlbumEdits* edits = nullptr;
  base::RepeatingCallback<void(const UniqueID& album, const UniqueID& photo)> change_cover;
};

// Cover re-choice after photos entered an album: an album without a cover
// gets the first added photo. Lives as long as the callbacks it hands out.
class ChangeAlbumFaceForAppend : public base::RefCountedThreadSafe<ChangeAlbumFaceForAppend> {
 public:
  typedef CacheAnswerBinder<ChangeAlbumFaceForAppend,
                            void (ChangeAlbumFaceForAppend::*)(
                                const scoped_refptr<Protobuf::Collection>&)>
      CollectionCallback;

  ChangeAlbumFaceForAppend(const AlbumFaceParts& parts,
                           const scoped_refptr<Protobuf::IdList>& added);

  // The answer of the cache's album read (its cover changes still pending
  // count).
  void OnGetCollection(const scoped_refptr<Protobuf::Collection>& album);
  // A callback for the cache's album read that keeps this object alive.
  CollectionCallback NewGetCollectionCallback();

  const UniqueID& first_photo_id() const { return m_firstPhotoId; }

 private:
  friend class base::RefCountedThreadSafe<ChangeAlbumFaceForAppend>;
  ~ChangeAlbumFaceForAppend();

  const AlbumFaceParts m_parts;
  UniqueID m_firstPhotoId;
  scoped_refptr<Protobuf::Collection> m_album;

  DISALLOW_COPY_AND_ASSIGN(ChangeAlbumFaceForAppend);
};

// Cover re-choice after photos left an album: when the cover went with them
// (or there was none), the first remaining photo becomes the cover, the
// null id when none remains.
class ChangeAlbumFaceForDelete : public base::RefCountedThreadSafe<ChangeAlbumFaceForDelete> {
 public:
  typedef CacheAnswerBinder<ChangeAlbumFaceForDelete,
                            void (ChangeAlbumFaceForDelete::*)(
                                const scoped_refptr<Protobuf::Collection>&)>
      CollectionCallback;

  ChangeAlbumFaceForDelete(const AlbumFaceParts& parts,
                           const scoped_refptr<Protobuf::IdList>& removed);

  // The answers of the cache's album and photo-list reads (the album's
  // cover changes still pending count).
  void OnGetCollection(const scoped_refptr<Protobuf::Collection>& album);
  void OnGetCollectionPhotoList(const UniqueID& album, const scoped_refptr<Protobuf::IdList>& ids);
  // A callback for the cache's album read that keeps this object alive.
  CollectionCallback NewGetCollectionCallback();

  const std::set<UniqueID>& removed_photo_ids() const { return m_removedPhotoIds; }

 private:
  friend class base::RefCountedThreadSafe<ChangeAlbumFaceForDelete>;
  ~ChangeAlbumFaceForDelete();

  const AlbumFaceParts m_parts;
  std::set<UniqueID> m_removedPhotoIds;
  scoped_refptr<Protobuf::Collection> m_album;

  DISALLOW_COPY_AND_ASSIGN(ChangeAlbumFaceForDelete);
};

}  // namespace Brindle

#endif  // CORE_LIBRARY_CHANGE_ALBUM_FACE_H_
