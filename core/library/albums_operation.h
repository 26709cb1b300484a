#ifndef CORE_LIBRARY_ALBUMS_OPERATION_H_
#define CORE_LIBRARY_ALBUMS_OPERATION_H_

#include <string>
#include <utility>

#include "base/basictypes.h"
#include "base/caller_loop.h"
#include "base/once_callback.h"
#include "base/ref_counted.h"
#include "core/library/change_album_face.h"
#include "core/library/operation_parts.h"
#include "core/library/pending_edits.h"
#include "core/net/reply_collector.h"
#include "core/net/ws_client.h"
#include "core/proto/message_ref.h"
#include "core/runtime/held_callback.h"
#include "core/runtime/unique_id.h"

namespace Brindle {

class AlbumsRequest;
class PhotoImporter;
class WaitingLookUps;

// One album request of the photo provider, carried out on the Worker thread:
// album lists, photo lists and share lists come from the cache; creating,
// changing, deleting and declining albums, deleting and moving photos,
// covers and share lists go to the service, and what it confirms is written
// to the cache and announced through the event hub.
class AlbumsOperation : public base::RefCountedThreadSafe<AlbumsOperation>,
                        public ReplyCollector::Owner {
 public:
  enum AlbumsRequestKind {
    DELETE_ALBUM = 0,
    DENY_SHARED_ALBUM,
    DELETE_PHOTOS,
    MOVE_PHOTOS,
    CREATE_ALBUM,
    CHANGE_ALBUM,
    CHANGE_FACE,
    ADD_SHARERS,
    DELETE_SHARERS,
    GET_SHARERS,
    // The service's albums, asked for after a create whose reply was lost.
    FIND_CREATED_ALBUM
  };

  // The caller's callbacks.
  using AlbumListCallback = base::OnceCallback<void(scoped_refptr<Protobuf::CollectionList>)>;
  using AlbumPhotoListCallback =
      base::OnceCallback<void(UniqueID, scoped_refptr<Protobuf::IdList>)>;
  using ShareToListCallback =
      base::OnceCallback<void(UniqueID, scoped_refptr<Protobuf::ShareToList>)>;
  using CreateAlbumCallback = base::OnceCallback<void(bool, scoped_refptr<Protobuf::Collection>)>;
  using MovePhotosCallback =
      base::OnceCallback<void(bool, UniqueID, UniqueID, scoped_refptr<Protobuf::IdList>)>;

  // The holders of the caller's callbacks, one for each kind of answer.
  typedef HeldCallback<void(scoped_refptr<Protobuf::CollectionList>)> HeldAlbumList;
  typedef HeldCallback<void(UniqueID, scoped_refptr<Protobuf::IdList>)> HeldAlbumPhotoList;
  typedef HeldCallback<void(UniqueID, scoped_refptr<Protobuf::ShareToList>)> HeldShareToList;
  typedef HeldCallback<void(bool, scoped_refptr<Protobuf::Collection>)> HeldCreateAlbum;
  typedef HeldCallback<void(bool, UniqueID, UniqueID, scoped_refptr<Protobuf::IdList>)>
      HeldMovePhotos;

  // What an albums operation is built with (the photo provider hands
  // them out): each outlives it (see PhotoProvider::Parts).
  struct Parts : OperationParts {
    // Its imports and uploads end with a deleted album.
    PhotoImporter* importer = nullptr;
    // The albums' changes the service has not answered yet.
    AlbumEdits* edits = nullptr;
    // Where the look-up of a create whose reply was lost waits through the
    // service's trouble (null: a failed look-up fails the create).
    WaitingLookUps* look_ups = nullptr;
    // Asks for a cover change (a cover re-chosen after photos left or
    // entered an album).
    base::RepeatingCallback<void(const UniqueID& album, const UniqueID& photo)> change_cover;

    AlbumFaceParts face() const { return AlbumFaceParts{cache, edits, change_cover}; }
  };

  explicit AlbumsOperation(const Parts& parts);

  // Caller's thread, before the entry method is posted: the callback the
  // entry method answers (an empty one: no answer), and the caller's loop.
  void SetCallback(AlbumListCallback callback, const CallerLoop& loop);
  void SetCallback(AlbumPhotoListCallback callback, const CallerLoop& loop);
  void SetCallback(ShareToListCallback callback, const CallerLoop& loop);
  void SetCallback(CreateAlbumCallback callback, const CallerLoop& loop);
  void SetCallback(MovePhotosCallback callback, const CallerLoop& loop);
  void SetLoop(const CallerLoop& loop) { m_loop = loop; }
  // Caller's thread, before the entry method is posted: the change is one
  // kept from the last run (core/library/kept_changes.h), under |id|.
  void set_kept_id(const UniqueID& id) { m_keptId = id; }

  // Entry methods (Worker thread).
  void GetAllAlbums();
  void GetAlbumPhotoList(const UniqueID& album);
  void GetAlbumShareToList(const UniqueID& album);
  void CreateAlbum(const UniqueID& id, const std::string& name);
  void ChangeAlbum(const scoped_refptr<Protobuf::Collection>& collection);
  void DeleteAlbum(const UniqueID& album);
  void DenySharedAlbum(const UniqueID& album);
  void DeletePhotoFromAlbum(const UniqueID& album, const scoped_refptr<Protobuf::IdList>& photos);
  void MovePhotos(const UniqueID& from, const UniqueID& to,
                  const scoped_refptr<Protobuf::IdList>& photos);
  void ChangeAlbumFaceID(const UniqueID& album, const UniqueID& photo);
  void ChangeAlbumShareToList(const UniqueID& album,
                              const scoped_refptr<Protobuf::ShareToList>& requested);
  void GetSharedAlbumShareToListFromServer(const UniqueID& album, const std::wstring& path);

  // Answers of the cache (Worker thread).
  void GetAllAlbumsCallback(const scoped_refptr<Protobuf::CollectionList>& albums);
  void GetAlbumPhotoListCallback(const UniqueID& album, const scoped_refptr<Protobuf::IdList>& ids);
  void GetAlbumShareToListCallback(const UniqueID& album,
                                   const scoped_refptr<Protobuf::ShareToList>& list);
  void DenySharedAlbumCallback(const scoped_refptr<Protobuf::Collection>& collection);
  // The album as cached when its rename or cover goes (null: gone).
  void ChangeAlbumFaceIDCallback(const scoped_refptr<Protobuf::Collection>& collection);
  void OnGetOldShareToList(const UniqueID& album, const scoped_refptr<Protobuf::ShareToList>& old);
  void OnAppendCollection(const bool& ok) {}
  void OnCoverAlbum(const scoped_refptr<Protobuf::Collection>& album);
  void OnAlbumChangeQueued(const scoped_refptr<Protobuf::Collection>& album);
  void OnAlbumChangeStored(const scoped_refptr<Protobuf::Collection>& album);
  void OnAlbumChangeRefused(const scoped_refptr<Protobuf::Collection>& album);
  void OnShareListNow(const UniqueID& album, const scoped_refptr<Protobuf::ShareToList>& now);

  // ReplyCollector::Owner (Worker thread).
  void OnReplyCompleted(ReplyCollector* reply) override;

  // The index of the first user of |list| with the same login id and
  // account type as |user| (ASCII case ignored), or -1.
  static int FindShareTarget(const Protobuf::ShareToList& list, const Protobuf::User& user);

 private:
  friend class base::RefCountedThreadSafe<AlbumsOperation>;
  ~AlbumsOperation();

  scoped_refptr<AlbumsRequest> StartRequest(const scoped_refptr<Transfer::WSClient>& client,
                                            AlbumsRequestKind kind, const UniqueID& album,
                                            const UniqueID& second = UniqueID());

  void OnCreateAlbum(const scoped_refptr<Protobuf::Collection>& album);
  void OnCreateAlbumError();
  // The create's reply was lost (or it timed out after sending): the
  // service may have made the album. It is looked for among the service's
  // albums before the caller hears: found, the create succeeded; a look-up
  // that fails for the service's trouble is asked again, however long that
  // lasts (core/library/waiting_look_ups.h).
  void FindCreatedAlbum(const UniqueID& album);
  void OnFindCreatedAlbum(ReplyCollector* reply);
  // A rename or cover, its turn come (core/library/pending_edits.h).
  void SendAlbumChange();
  // The service took the change (the cache gets it) or did not (the GUI
  // hears the album as it stands, then the failure); the album's next
  // change goes out.
  void OnAlbumChangeAnswered(bool taken);
  // The service refused the change because the album is no longer there
  // (another device deleted it before this computer's next sync): nothing
  // failed that the user could still see; the album goes as below, and its
  // changes queued behind find it gone and are not sent.
  void OnAlbumChangeGone();
  // The album is gone from the service: it leaves the cache (its photos
  // kept) and the screen, as when a synchronisation finds it gone.
  void OnAlbumGone(const UniqueID& album);
  // Posts |album| (as the cache holds it) with the album's pending changes
  // laid over it, as the album-changed notice.
  void NotifyAlbumAsShown(const scoped_refptr<Protobuf::Collection>& album);
  void OnDeleteAlbum(const UniqueID& album, bool cancel_imports);
  void OnDeleteAlbumError(const UniqueID& album);
  void OnDeletePhotoFromAlbum(const UniqueID& album, const std::string& removed_size);
  void OnDeletePhotoFromAlbumError(const UniqueID& album);
  void DeletePhotoFromAlbumInCache(const UniqueID& album,
                                   const scoped_refptr<Protobuf::IdList>& photos);
  void OnMovePhotos(const UniqueID& from, const UniqueID& to, bool ok);
  // Answers the caller of a move once (no caller's callback: nothing).
  void AnswerMovePhotos(bool ok, const UniqueID& from, const UniqueID& to,
                        const scoped_refptr<Protobuf::IdList>& photos);
  // |gone|: the request was refused because the album is no longer there.
  void OnShareRequestCompleted(const UniqueID& album, bool adding, bool success, bool gone);
  void OnGetSharedAlbumShareToListFromServer(const scoped_refptr<Protobuf::ShareToList>& list);
  scoped_refptr<Protobuf::IdList> MessageAsIdList();

  const Parts m_parts;
  scoped_refptr<HeldAlbumList> m_albumListCallback;
  scoped_refptr<HeldAlbumPhotoList> m_albumPhotoListCallback;
  scoped_refptr<HeldShareToList> m_shareToListCallback;
  scoped_refptr<HeldCreateAlbum> m_createAlbumCallback;
  scoped_refptr<HeldMovePhotos> m_movePhotosCallback;
  // The caller's loop: results are answered there (at once, on the Worker,
  // when the caller had none).
  CallerLoop m_loop;
  scoped_refptr<google::protobuf::Message> m_message;
  scoped_refptr<AlbumsRequest> m_request;
  scoped_refptr<AlbumsRequest> m_secondRequest;
  // A create: the service's album arrived.
  bool m_albumCreated;
  // A rename or cover change: the album, the album's id and the fields the
  // change sets, and which of the two it is (CHANGE_ALBUM, CHANGE_FACE).
  UniqueID m_album;
  scoped_refptr<Protobuf::Collection> m_change;
  AlbumsRequestKind m_changeKind;
  // A change the service took: its token while it settles in the cache.
  uint64 m_settleToken = 0;
  // The change as kept over an exit until it is answered
  // (core/library/kept_changes.h); unset when none is kept.
  UniqueID m_keptId;
  // A share-list change: the users it removes and adds, the requests still
  // out and whether each kind went through.
  scoped_refptr<Protobuf::ShareToList> m_shareRemoved;
  scoped_refptr<Protobuf::ShareToList> m_shareAdded;
  scoped_refptr<Protobuf::ShareToList> m_shareBefore;
  int m_shareRequestsOut;
  bool m_shareRemoveFailed;
  bool m_shareAddFailed;
  // A share request was refused because the album is gone.
  bool m_shareAlbumGone = false;

  DISALLOW_COPY_AND_ASSIGN(AlbumsOperation);
};

}  // namespace Brindle

#endif  // CORE_LIBRARY_ALBUMS_OPERATION_H_
