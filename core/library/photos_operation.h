#ifndef CORE_LIBRARY_PHOTOS_OPERATION_H_
#define CORE_LIBRARY_PHOTOS_OPERATION_H_

#include <atomic>
#include <list>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "base/basictypes.h"
#include "base/caller_loop.h"
#include "base/once_callback.h"
#include "base/ref_counted.h"
#include "base/repeating_callback.h"
#include "core/library/operation_parts.h"
#include "core/library/pending_edits.h"
#include "core/net/reply_collector.h"
#include "core/net/ws_client.h"
#include "core/proto/message_ref.h"
#include "core/runtime/held_callback.h"
#include "core/runtime/unique_id.h"

namespace Brindle {

class PhotoImporter;
class PhotosRequest;

// One photo request of the photo provider, carried out on the Worker thread:
// photo records, thumbnails, display copies and originals come from the
// cache, else from the service (deciphered with the photo's own key and
// written to the cache); a changed record goes to the cache and the service.
// Results reach the caller's loop.
class PhotosOperation : public base::RefCountedThreadSafe<PhotosOperation>,
                        public ReplyCollector::Owner {
 public:
  enum PhotosRequestKind {
    Thumbnails = 0,
    Display,
    Original,
    Metadata,
    ChangeMetadata,
    // The record as the service holds it, fetched just before a change of
    // it is sent.
    CurrentMetadata
  };

  // The caller's callbacks, each answered once: photo records, and the
  // bytes of one photo (a display copy, an original or one thumbnail).
  using PhotosCallback = base::OnceCallback<void(scoped_refptr<Protobuf::PhotoList>)>;
  using PhotoDataCallback =
      base::OnceCallback<void(UniqueID, scoped_refptr<base::RefCountedString>)>;

  // The holders of the caller's callbacks answered once: photo records, and
  // a display copy or original.
  typedef HeldCallback<void(scoped_refptr<Protobuf::PhotoList>)> HeldPhotos;
  typedef HeldCallback<void(UniqueID, scoped_refptr<base::RefCountedString>)> HeldPhotoData;
  // Thumbnails keep coming, one answer each.
  typedef base::RepeatingCallback<void(UniqueID, scoped_refptr<base::RefCountedString>)>
      ThumbnailCallback;

  static const int kDefaultPriority = 3;
  // The most thumbnails found in the cache that one task on the caller's
  // loop hands over: a batch read together reaches the caller as several
  // tasks, so that none holds its loop for long.
  static constexpr size_t kThumbnailsPerTask = 4;

  // How a fetch of a display copy or an original that brings no bytes
  // failed: kNone when the service answered without them (a photo it does
  // not have, bytes that do not decipher). Told, when the asker gave a note,
  // before the answer is posted.
  enum class FetchFailure { kNone = 0, kNetwork, kPassing };
  using FailureNote = std::shared_ptr<std::atomic<FetchFailure> >;

  // What a photos operation is built with (the photo provider hands them
  // out): each outlives it (see PhotoProvider::Parts).
  struct Parts : OperationParts {
    // Knows the photos still waiting for their upload.
    PhotoImporter* importer = nullptr;
    // The photo records' changes the service has not answered yet.
    PhotoEdits* edits = nullptr;
  };

  explicit PhotosOperation(const Parts& parts);

  // Caller's thread, before the entry method is posted: the callback the
  // entry method answers (an empty one: no answer), and the caller's loop.
  void SetCallback(HeldPhotos::Callback callback, const CallerLoop& loop);
  void SetCallback(HeldPhotoData::Callback callback, const CallerLoop& loop);
  void SetThumbnailCallback(ThumbnailCallback callback, const CallerLoop& loop);
  void SetLoop(const CallerLoop& loop) { m_loop = loop; }
  // Caller's thread, before the entry method is posted: the change is one
  // kept from the last run (core/library/kept_changes.h), under |id|.
  void set_kept_id(const UniqueID& id) { m_keptId = id; }
  // Lets go of the caller's callbacks on the caller's loop.
  void ReleaseCallback();
  void set_priority(int priority) { m_priority = priority; }
  // Caller's thread, before the entry method is posted.
  void SetFailureNote(FailureNote note) { m_failureNote = std::move(note); }
  int priority() const { return m_priority; }

  // Entry methods (Worker thread).
  void GetPhotos(const scoped_refptr<Protobuf::IdList>& ids);
  void GetPhotoThumbnails(const scoped_refptr<Protobuf::IdList>& ids);
  void GetPhotoDisplay(const UniqueID& id);
  void GetPhotoOriginal(const UniqueID& id);
  void ChangePhotoMetadata(const scoped_refptr<Protobuf::Photo>& photo);
  // Posts no result from now on, cancels the requests in flight and lets
  // go of the callback.
  void Cancel();

  // Answers of the cache (Worker thread).
  void GetPhotosCallback(const scoped_refptr<Protobuf::PhotoList>& found,
                         const scoped_refptr<Protobuf::IdList>& missing);
  void GetNotExistPhotosSharePathCallback(const scoped_refptr<Protobuf::IdList>& ids,
                                          const std::string& share_path);
  void GetPhotoThumbnailsCallback(const UniqueID& id,
                                  const scoped_refptr<base::RefCountedString>& data,
                                  const std::string& share_path);
  void GetPhotoDisplayCallback(const UniqueID& id,
                               const scoped_refptr<base::RefCountedString>& data,
                               const std::string& share_path);
  void GetPhotoOriginalCallback(const UniqueID& id,
                                const scoped_refptr<base::RefCountedString>& data,
                                const std::string& share_path);
  void OnPhotoBeforeChange(const scoped_refptr<Protobuf::PhotoList>& found,
                           const scoped_refptr<Protobuf::IdList>& missing);
  void OnPhotoChangeTaken(const scoped_refptr<Protobuf::PhotoList>& found,
                          const scoped_refptr<Protobuf::IdList>& missing);
  void OnPhotoChangeStored(const scoped_refptr<Protobuf::PhotoList>& found,
                           const scoped_refptr<Protobuf::IdList>& missing);
  void OnPhotoChangeRefused(const scoped_refptr<Protobuf::PhotoList>& found,
                            const scoped_refptr<Protobuf::IdList>& missing);
  void OnPhotoChangeQueued(const scoped_refptr<Protobuf::PhotoList>& found,
                           const scoped_refptr<Protobuf::IdList>& missing);
  // Posts the changed photo's record (as the cache holds it) with its
  // pending changes laid over it, as the photo-changed notice.
  void NotifyPhotoAsShown(const scoped_refptr<Protobuf::PhotoList>& found,
                          const scoped_refptr<Protobuf::IdList>& missing);

  // ReplyCollector::Owner (Worker thread).
  void OnReplyMessage(ReplyCollector* reply,
                      const scoped_refptr<google::protobuf::Message>& message) override;
  void OnReplySector(ReplyCollector* reply, const std::string& name,
                     const std::string& content_type, int32 length) override;
  void OnReplySectorCompleted(ReplyCollector* reply, const std::string& name) override;
  void OnReplyData(ReplyCollector* reply, const char* data, int32 length) override;
  void OnReplyWrongData(ReplyCollector* reply) override;
  void OnReplyCompleted(ReplyCollector* reply) override;

  // Caller's loop: runs the thumbnail callback with |id| and |data| (empty
  // bytes for none).
  static void RunThumbnailCallback(const UniqueID& id,
                                   const scoped_refptr<base::RefCountedString>& data,
                                   const ThumbnailCallback& callback);

  size_t request_count() const { return m_requests.size(); }

 private:
  friend class base::RefCountedThreadSafe<PhotosOperation>;
  ~PhotosOperation();

  void RequestPhotoMetadata(const scoped_refptr<Protobuf::IdList>& ids,
                            const std::string& share_path);
  // Posts the thumbnails found in the cache to the caller's loop, a piece
  // of at most kThumbnailsPerTask to a task, in the order found.
  void PostFoundThumbnails();
  void RequestThumbnails(const scoped_refptr<Protobuf::IdList>& ids, const std::string& share_path);
  void StartRequest(const scoped_refptr<Transfer::WSClient>& client, PhotosRequestKind kind,
                    const UniqueID& photo_id, const scoped_refptr<Protobuf::IdList>& ids);
  void OnGetThumbnail(const UniqueID& id, const scoped_refptr<base::RefCountedString>& data);
  void OnGetPhotoDisplay(const UniqueID& id, const scoped_refptr<base::RefCountedString>& data);
  void OnGetPhotoOriginal(const UniqueID& id, const scoped_refptr<base::RefCountedString>& data);
  // The bytes of one answer of |request| (a sector, a plain body, or null).
  void OnRequestData(PhotosRequest* request, const scoped_refptr<base::RefCountedString>& data);
  void OnRequestCompleted(PhotosRequest* request);
  // A metadata change, its turn come (core/library/pending_edits.h): the
  // service's record is fetched, and the body is that record with only
  // this change over it.
  void SendPhotoChange();
  // The fetch of the service's record is over (|answered|: the service
  // answered it; m_serviceRecord holds the photo's record when it has one).
  void OnServiceRecord(bool answered);
  // The photo is no longer there (deleted here, by a synchronisation or at
  // the service): the change has nothing to change and nothing is told.
  void OnPhotoChangeGone();
  // The service says the photo is no longer there (another device deleted
  // it before this computer's next sync): it leaves the albums of the cache
  // that hold it, and the screen, as when a synchronisation finds it gone
  // from them; then as OnPhotoChangeGone, so that a change queued behind
  // this one finds it gone too and is not sent.
  void OnPhotoGoneAtService();
  void OnAlbumsOfGonePhoto(const scoped_refptr<Protobuf::CollectionList>& albums);
  void OnAlbumPhotosOfGonePhoto(const UniqueID& album, const scoped_refptr<Protobuf::IdList>& ids);
  void RemoveGonePhoto();
  // Reads the changed photo's record from the cache, for |answer|.
  void ReadChangedPhoto(void (PhotosOperation::*answer)(const scoped_refptr<Protobuf::PhotoList>&,
                                                        const scoped_refptr<Protobuf::IdList>&));
  // The service took the change (the cache gets it) or did not (the GUI
  // hears the record as it stands, then the failure); the photo's next
  // change goes out.
  void OnPhotoChangeAnswered(bool taken);
  void RemoveRequest(PhotosRequest* request);
  void NotifyDownloadProgress(const UniqueID& id, uint64 received, uint64 expected);
  void NotifyGetPhotoOriginalError(const UniqueID& id, int32 code);
  // Answers (id, data) once on the caller's loop and lets go of the callback.
  void AnswerPhotoDataOnce(const UniqueID& id, const scoped_refptr<base::RefCountedString>& data);
  // Deciphers |data| in place with the photo's key. False when a key came
  // for the photo but the bytes can't be read with it.
  bool DecryptPhotoData(const UniqueID& id, scoped_refptr<base::RefCountedString>* data);

  const Parts m_parts;
  scoped_refptr<HeldPhotos> m_photosCallback;
  scoped_refptr<HeldPhotoData> m_photoDataCallback;
  ThumbnailCallback m_thumbnailCallback;
  std::list<scoped_refptr<PhotosRequest> > m_requests;
  CallerLoop m_loop;
  int m_priority;
  FailureNote m_failureNote;
  std::map<UniqueID, scoped_refptr<Protobuf::PhotoEncryptKey> > m_keys;
  int32 m_expected;
  int32 m_answered;
  // Thumbnails the cache held, answered once it answered every id, in
  // pieces of kThumbnailsPerTask.
  using FoundThumbnail = std::pair<UniqueID, scoped_refptr<base::RefCountedString> >;
  std::vector<FoundThumbnail> m_found;
  scoped_refptr<Protobuf::IdList> m_pendingIds;
  std::string m_sharePath;
  bool m_gotReply;
  // A metadata change: the photo's id and the fields it sets.
  scoped_refptr<Protobuf::Photo> m_change;
  UniqueID m_changeId;
  // A change the service took: its token while it settles in the cache.
  uint64 m_settleToken = 0;
  // The photo's record as the service holds it, fetched just before the
  // change is sent (null until then, and when the service has none).
  scoped_refptr<Protobuf::Photo> m_serviceRecord;
  // The change as kept over an exit until it is answered
  // (core/library/kept_changes.h); unset when none is kept.
  UniqueID m_keptId;
  // A photo gone at the service: the albums whose photo lists are still to
  // be read, and those found holding it.
  int m_albumsToRead = 0;
  std::vector<UniqueID> m_albumsHoldingGone;

  DISALLOW_COPY_AND_ASSIGN(PhotosOperation);
};

}  // namespace Brindle

#endif  // CORE_LIBRARY_PHOTOS_OPERATION_H_
