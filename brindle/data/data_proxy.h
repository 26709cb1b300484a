#ifndef BRINDLE_DATA_DATA_PROXY_H_
#define BRINDLE_DATA_DATA_PROXY_H_

#include <set>
#include <string>
#include <vector>

#include "base/observer_list.h"
#include "base/weak_ptr.h"
#include "brindle/data/data_layer.h"
#include "brindle/data/data_module.h"
#include "brindle/data/gui_data_records.h"
#include "brindle/data/thumb_request.h"

class AlbumsModel;
class DailyUpdateModel;
class NewContactsModel;
class NewbieTaskModel;
class NotificationModel;
class PhotosModel;
class PushMessageModel;
class SpaceInfoModel;
class ThumbCache;
class UserProfileModel;

// Told how many photos are still to be uploaded and downloaded.
class DataProxyObserver {
 public:
  // Photos still to be imported or uploaded.
  virtual void OnUploadCount(int count) {}
  // Photos still to be downloaded.
  virtual void OnDownloadCount(int count) {}
  // The upload or the export queue waits to try a transfer again that
  // failed for a passing reason (the network, a busy service), or neither
  // does any more (what they wait for: OnWaitReason).
  virtual void OnTransfersWaiting(bool waiting) {}
  // What |work| waits for changed (see DataProxy::wait_reason).
  virtual void OnWaitReason(Brindle::WaitingWork work, Brindle::WaitReason reason) {}
  // A synchronisation brought the contact list (the notification model
  // holds it already): whoever shows contacts reads again.
  virtual void OnContactListArrived() {}
  // The photo cache tells the user something, once (a damaged database set
  // aside and made anew, work of the last run that could not be kept).
  virtual void OnCacheNotice(const scoped_refptr<cache::CacheNotice>& notice) {}

 protected:
  virtual ~DataProxyObserver() {}
};

// The GUI data modules' one path into the data layer. Init works out the
// data folder and starts the data layer; Shutdown stops it. Requests go to
// the data layer at once; answers and data events come back on the UI
// thread, become records and go to the module that wants them. An answer
// that arrives after Shutdown, or after the module is gone, is dropped (also
// when the modules have been started again since: log-out and log-in).
//
// Built for albums of many thousand photos: RequestPhoto calls of one loop
// turn go out together, up to kMaxPhotosPerRequest ids per request, and an
// id asked and not yet answered is not asked again; the upload and download
// counts keep one query in flight and ask once more on its answer when asked
// meanwhile.
class DataProxy : public DataModule, public Brindle::DataEventObserver {
 public:
  static const size_t kMaxPhotosPerRequest = 200;
  // The most photo records of an answer handed to the photos module in one
  // turn of the loop; the rest follow in the next turns. Each record reaches
  // the pages showing it, and a whole request's worth in one turn held the
  // UI thread for several milliseconds.
  static const int kMaxPhotosPerTurn = 50;

  DataProxy();

  // The modules answers and events go to (not owned; the manager keeps
  // them as long as the proxy).
  struct Receivers {
    // The data layer the proxy starts, stops and asks.
    DataLayer* layer = nullptr;
    NotificationModel* notification = nullptr;
    ThumbCache* thumbnails = nullptr;
    UserProfileModel* user_profile = nullptr;
    NewContactsModel* new_contacts = nullptr;
    SpaceInfoModel* space_info = nullptr;
    DailyUpdateModel* daily_updates = nullptr;
    NewbieTaskModel* newbie_tasks = nullptr;
    PushMessageModel* push_messages = nullptr;
    AlbumsModel* albums = nullptr;
    PhotosModel* photos = nullptr;
  };

  // Given once by GuiDataManager before the first Init, taken up again by
  // every Init.
  void Connect(const Receivers& receivers);
  bool Init() override;
  void Shutdown() override;

  // Whether the data layer started in the last Init (false when the data
  // folder could not be made); the shell tells the user.
  bool data_layer_started() const { return data_layer_started_; }

  // Observers are added to and removed from the list directly.
  ObserverList<DataProxyObserver>& observers() { return observers_; }
  // A queue waits to try a transfer again (see OnTransfersWaiting).
  bool transfers_waiting() const { return uploads_waiting_ || exports_waiting_; }
  // What |work| (the sync, the uploads, the exports) waits for while it
  // waits: the network (kNetwork), or the service answering errors
  // (kServiceErrors); kNone when it does not wait.
  Brindle::WaitReason wait_reason(Brindle::WaitingWork work) const;
  // What the waiting transfer queues wait for: the network when one waits
  // for it, the service's errors when those are all they wait for.
  Brindle::WaitReason transfers_wait_reason() const;

  // --- Requests ---
  void GetAllAlbums();
  void GetAlbumPhotoList(const UniqueID& album);
  // The new album's id.
  UniqueID CreateAlbum(const std::wstring& name);
  void RenameAlbum(const UniqueID& album, const std::wstring& name);
  void DeleteAlbum(const UniqueID& album);
  void DenySharedAlbum(const UniqueID& album);
  void ChangeAlbumFaceID(const UniqueID& album, const UniqueID& photo);
  void GetSharedAlbumShareToListFromServer(const UniqueID& album, const std::wstring& share_path);
  // Takes the photos out of the albums module at once.
  void DeletePhotosFromAlbum(const UniqueID& album, const std::vector<UniqueID>& photos);
  void MovePhotos(const UniqueID& from, const UniqueID& to,
                  const scoped_refptr<Protobuf::IdList>& photos);
  // The photo's record goes to the photos module.
  void RequestPhoto(const UniqueID& photo);
  // Asks for the photo's record too, unless the photos module holds it.
  void RequestThumbnail(const UniqueID& album, const UniqueID& photo);
  // Thumbnails asked together: one ask of the data layer for each run of
  // keys of one album (a photo at most once in a run), in the order given,
  // at |priority| (DataLayer::kVisibleThumbnailPriority for tiles on
  // screen); each key's answer and record ask as RequestThumbnail's.
  void RequestThumbnails(const std::vector<AlbumPhotoKey>& keys,
                         int priority = DataLayer::kMetadataPriority);
  // The photo's display copy or original, answered to |reply| alone, once,
  // with the bytes or without them (the data layer had none, or let go of
  // the ask); nothing after Shutdown.
  void RequestDisplay(const UniqueID& photo, ThumbRequest::ReplyCallback reply);
  void RequestOriginal(const UniqueID& photo, ThumbRequest::ReplyCallback reply);
  // The photo's display copy (else the larger picture the data layer
  // holds) for a sharper tile on a dense screen, at |priority|: answered to
  // |callback| alone, once, bytes or none (the thumbnail cache's image
  // observers hear nothing of it). Cancel on the handle stops it.
  Brindle::PhotoFetch RequestLargerPicture(const UniqueID& photo, int priority,
                                           ThumbRequest::ReplyCallback callback);
  // A turn or a note goes as the photo's id and the changed field only: the
  // data layer sends the record as the service confirmed it with the change
  // over it. A copy of the photos module's record could carry a value the
  // service has not taken (or has refused) into this change.
  void SetPhotoOrientation(const UniqueID& photo, int orientation);
  void SetPhotoComment(const UniqueID& photo, const std::wstring& comment);
  void AppendPhotos(const UniqueID& album, const std::vector<std::wstring>& files);
  void ExportAlbum(const UniqueID& album, const std::wstring& folder);
  void ExportPhotoToFile(const UniqueID& photo, const std::wstring& file);
  void ExportPhotosToFolder(const std::vector<UniqueID>& photos, const std::wstring& folder);
  // Blocks until the import and export queues answered.
  bool HasPendingTransfers();
  void RefreshUploadCount();
  void RefreshDownloadCount();
  void DownloadProfile();
  // The signed-in user's profile as an account page fetched or saved it:
  // the profile module (and with it the top bar's name) has it at once.
  void ProfileChanged(const Protobuf::User& user);
  // False (asking nothing) while the user id is unknown.
  bool GetSpaceInfo();
  void GetAllNewContacts();
  void RequestNewbieTasks();
  void RequestDailyUpdates(int count, int64 start_time, int64 end_time);
  bool StartPushMessages();
  bool StopPushMessages();
  void StartSync();
  // A page that needs fresh data opens: a sync waiting for its retry runs
  // now.
  void RunWaitingSync();

  // --- Data events ---
  void OnAlbumImported(const scoped_refptr<Protobuf::Collection>& album) override;
  void OnPhotoImported(const UniqueID& album, const scoped_refptr<Protobuf::Photo>& photo) override;
  void OnAlbumAdded(const scoped_refptr<Protobuf::Collection>& album) override;
  void OnAlbumDeleted(const UniqueID& album) override;
  void OnAlbumChanged(const UniqueID& album,
                      const scoped_refptr<Protobuf::Collection>& data) override;
  void OnAlbumPhotosAdded(const UniqueID& album, const UniqueID& photo) override;
  void OnAlbumPhotosRemoved(const UniqueID& album, const UniqueID& photo) override;
  void OnPhotoChanged(const scoped_refptr<Protobuf::Photo>& photo) override;
  void OnUploadStatus(const UniqueID& photo, int32 status) override;
  void OnUploadProgress(const UniqueID& photo, uint64 sent, uint64 total) override;
  void OnImportCompleted(const scoped_refptr<Brindle::ImportReport>& report) override;
  void OnAlbumSharedCount(const UniqueID& album, int32 count) override;
  void OnSyncStarted() override;
  void OnSyncCompleted() override;
  void OnSyncWaiting(int64 delay_ms) override;
  void OnUploadsWaiting(bool waiting) override;
  void OnExportsWaiting(bool waiting) override;
  void OnWaitReason(Brindle::WaitingWork work, Brindle::WaitReason reason) override;
  void OnExportStatus(const UniqueID& task, const UniqueID& photo, int32 status) override;
  void OnContactList(const scoped_refptr<Protobuf::ContactList>& contacts) override;
  void OnSharedAlbumShareToList(const scoped_refptr<Protobuf::ShareToList>& share_to) override;
  // A new cache made for a damaged one is filled from the service at once.
  void OnCacheNotice(const scoped_refptr<cache::CacheNotice>& notice) override;

  // The upload percentage of |sent| of |total| bytes, 0 to 100 (0 for an
  // empty total).
  static int UploadPercent(uint64 sent, uint64 total);

 protected:
  ~DataProxy() override;

 private:
  class PhotoBatchReply;
  // One query of the upload or the download count.
  struct CountQuery {
    bool in_flight = false;
    bool ask_again = false;
  };

  // Replies.
  void OnAllAlbums(scoped_refptr<Protobuf::CollectionList> albums);
  void OnAlbumPhotoList(UniqueID album, scoped_refptr<Protobuf::IdList> photos);
  void OnAlbumCreated(bool success, scoped_refptr<Protobuf::Collection> album);
  void OnPhotos(const std::vector<UniqueID>& asked, const scoped_refptr<Protobuf::PhotoList>& list);
  // Hands the records of |list| from |start| on to the photos module, at
  // most kMaxPhotosPerTurn now and the rest in later turns; after the last
  // one, the ids of |asked| not answered are told as not found.
  void AddPhotoRecords(const std::vector<UniqueID>& asked,
                       const scoped_refptr<Protobuf::PhotoList>& list, int start);
  void OnPhotoThumbnail(UniqueID album, UniqueID photo,
                        scoped_refptr<base::RefCountedString> bytes);
  // Hand a display copy's or an original's answer to whoever asked.
  void OnPhotoDisplay(const ThumbRequest::ReplyCallback& reply, UniqueID album, UniqueID photo,
                      scoped_refptr<base::RefCountedString> bytes);
  void OnPhotoOriginal(const ThumbRequest::ReplyCallback& reply, UniqueID album, UniqueID photo,
                       scoped_refptr<base::RefCountedString> bytes);
  void OnUploadInformation(const scoped_refptr<Brindle::UploadInformation>& information);
  void OnExportInformation(scoped_refptr<Brindle::ExportInformation> information);
  void OnProfile(bool success, scoped_refptr<Protobuf::User> user);
  void OnSpaceInfo(bool success, scoped_refptr<Protobuf::SpaceInfo> info);
  void OnNewContacts(scoped_refptr<Protobuf::ContactList> contacts);
  void OnNewbieTasks(scoped_refptr<Brindle::UserTaskNames> tasks);
  void OnDailyUpdates(scoped_refptr<PushNotificationList> updates);
  void OnPushMessages(scoped_refptr<PushNotificationList> messages);

  // Sends the photo ids queued this turn.
  void SendPhotoRequests();
  // Asks for one photo's bytes of |type| (ThumbRequest::Type), answered to
  // |reply|; |priority| < 0: the request's own by type.
  void SubmitThumbRequest(int type, const UniqueID& album, const UniqueID& photo,
                          ThumbRequest::ReplyCallback reply, int priority = -1);
  // Asks for the photo's record unless the photos module holds it.
  void RequestRecordOf(const UniqueID& photo);
  // Asks for the count unless a query of it is out (then once more on its
  // answer).
  void RefreshCount(CountQuery* query);
  void OnCountAnswered(CountQuery* query);
  // Tells the observers when transfers_waiting() changed from |before|.
  void TellTransfersWaiting(bool before);
  base::WeakPtr<DataProxy> weak() { return weak_factory_.GetWeakPtr(); }

  ObserverList<DataProxyObserver> observers_;
  Receivers connected_;
  scoped_refptr<NotificationModel> notification_;
  scoped_refptr<ThumbCache> thumbnails_;
  DataLayer* data_layer_;
  DailyUpdateModel* daily_updates_;
  NewbieTaskModel* newbie_tasks_;
  PushMessageModel* push_messages_;
  AlbumsModel* albums_;
  PhotosModel* photos_;
  UserProfileModel* user_profile_;
  NewContactsModel* new_contacts_;
  SpaceInfoModel* space_info_;

  bool data_layer_started_;
  // Photo ids asked this turn, in order, and those asked and not answered.
  std::vector<UniqueID> photos_to_send_;
  std::set<UniqueID> photos_asked_;
  bool photo_send_posted_;
  CountQuery upload_count_;
  CountQuery download_count_;
  bool uploads_waiting_ = false;
  bool exports_waiting_ = false;
  bool sync_waiting_ = false;
  // By WaitingWork: what each waits for, as last told.
  Brindle::WaitReason wait_reasons_[3] = {Brindle::WaitReason::kNone, Brindle::WaitReason::kNone,
                                          Brindle::WaitReason::kNone};

  // Invalidated at Shutdown: nothing asked before reaches the modules.
  base::WeakPtrFactory<DataProxy> weak_factory_{this};

  DISALLOW_COPY_AND_ASSIGN(DataProxy);
};

#endif  // BRINDLE_DATA_DATA_PROXY_H_
