#ifndef CORE_RUNTIME_EVENT_NOTIFICATION_H_
#define CORE_RUNTIME_EVENT_NOTIFICATION_H_

#include <tuple>
#include <type_traits>
#include <utility>

#include "base/basictypes.h"
#include "base/file_path.h"
#include "base/location.h"
#include "base/observer_list.h"
#include "base/once_closure.h"
#include "base/ref_counted.h"
#include "core/proto/message_ref.h"
#include "core/runtime/brindle_thread.h"
#include "core/runtime/unique_id.h"
#include "core/runtime/wait_reason.h"

namespace Protobuf {
class Collection;
class Photo;
class IdList;
class User;
class ContactList;
class ShareToList;
class Contact;
}  // namespace Protobuf

namespace cache {
struct CacheNotice;
}  // namespace cache

namespace Brindle {

class ImportReport;

// Background events of the data layer, heard on the UI thread.
class DataEventObserver {
 public:
  virtual void OnAlbumImported(const scoped_refptr<Protobuf::Collection>& album) {}
  virtual void OnPhotoImported(const UniqueID& album, const scoped_refptr<Protobuf::Photo>& photo) {
  }
  virtual void OnAlbumAdded(const scoped_refptr<Protobuf::Collection>& album) {}
  virtual void OnAlbumDeleted(const UniqueID& album) {}
  virtual void OnAlbumChanged(const UniqueID& album,
                              const scoped_refptr<Protobuf::Collection>& data) {}
  virtual void OnAlbumPhotosAdded(const UniqueID& album, const UniqueID& photo) {}
  virtual void OnAlbumPhotosRemoved(const UniqueID& album, const UniqueID& photo) {}
  virtual void OnPhotoChanged(const scoped_refptr<Protobuf::Photo>& photo) {}
  // |status| is a Brindle::PhotoStatus.
  virtual void OnUploadStatus(const UniqueID& photo, int32 status) {}
  virtual void OnUploadProgress(const UniqueID& photo, uint64 sent, uint64 total) {}
  virtual void OnImportCompleted(const scoped_refptr<ImportReport>& report) {}
  virtual void OnSyncStarted() {}
  virtual void OnSyncCompleted() {}
  virtual void OnSyncError() {}
  // The synchronisation failed and starts again by itself |delay_ms| from
  // now at the latest (sooner when the service answers again).
  virtual void OnSyncWaiting(int64 delay_ms) {}
  // The upload / export queue waits to try a transfer that failed for a
  // passing reason (the network, a busy service) again, or no longer does.
  virtual void OnUploadsWaiting(bool waiting) {}
  virtual void OnExportsWaiting(bool waiting) {}
  // What |work| waits for (the network, or the service answering errors),
  // told just before each of its waiting notices that starts or goes on
  // waiting (OnSyncWaiting, OnUploadsWaiting(true), OnExportsWaiting(true)),
  // and again when it changes while the work waits.
  virtual void OnWaitReason(WaitingWork work, WaitReason reason) {}
  virtual void OnAlbumSharedCount(const UniqueID& album, int32 count) {}
  // |status| is a Brindle::PhotoExportStatus.
  virtual void OnExportStatus(const UniqueID& task, const UniqueID& photo, int32 status) {}
  virtual void OnDownloadProgress(const UniqueID& photo, uint64 received, uint64 total) {}
  virtual void OnContactList(const scoped_refptr<Protobuf::ContactList>& contacts) {}
  virtual void OnSharedAlbumShareToList(const scoped_refptr<Protobuf::ShareToList>& share_to) {}
  // Something about the photo cache the user is told once: its database was
  // set aside and a new one is filled, or work of the last run was not kept.
  virtual void OnCacheNotice(const scoped_refptr<cache::CacheNotice>& notice) {}

 protected:
  ~DataEventObserver() {}
};

// Failures (and results) of album and photo operations, heard on the UI
// thread.
class OperationResultObserver {
 public:
  virtual void OnCreateAlbumError(const scoped_refptr<Protobuf::Collection>& album) {}
  virtual void OnDeleteAlbumError(const UniqueID& album) {}
  virtual void OnDeletePhotosError(const UniqueID& album,
                                   const scoped_refptr<Protobuf::IdList>& photos) {}
  virtual void OnChangeAlbumError(const UniqueID& album) {}
  virtual void OnPhotosMoved(const UniqueID& from, const UniqueID& to,
                             const scoped_refptr<Protobuf::IdList>& photos) {}
  // |code| is an error_code::ErrorCode.
  virtual void OnPhotoImportError(const FilePath& file, int32 code) {}
  virtual void OnPhotoUploadError(const UniqueID& photo, const FilePath& file, int32 code) {}
  virtual void OnContactAdded(const scoped_refptr<Protobuf::User>& user) {}
  virtual void OnGetPhotoOriginalError(const UniqueID& photo, int32 code) {}
  // A photo of an export could not be exported (after its EXPORT_FAILED
  // status); |code| is a Brindle::ExportErrorCode.
  virtual void OnExportError(const UniqueID& task, const UniqueID& photo, int32 code) {}
  // Changes the service refused or that failed on the way. Each comes after
  // the data layer has put the previous value back in the cache and told it
  // the way it told the change (album changed, photo changed, share count).
  virtual void OnShareAlbumError(const UniqueID& album) {}
  virtual void OnChangePhotoError(const UniqueID& photo) {}
  // |contact| as it was asked for.
  virtual void OnAddContactError(const scoped_refptr<Protobuf::Contact>& contact) {}
  // |sent| as it was asked for; |stored| the contact as the cache holds it
  // (the value before the change), or null when the cache holds none.
  virtual void OnModifyContactError(const scoped_refptr<Protobuf::Contact>& sent,
                                    const scoped_refptr<Protobuf::Contact>& stored) {}
  virtual void OnDeleteContactError(const scoped_refptr<Protobuf::Contact>& contact) {}

 protected:
  ~OperationResultObserver() {}
};

// The event hub. Lists are changed and notified on the UI thread only;
// observers are called in the order they were added. Producers on other
// threads are handed the hub and use PostToHub, which copies the arguments
// into a task for thread 0 (a post after the UI loop has ended reaches
// nobody).
class EventNotification {
 public:
  EventNotification();
  ~EventNotification();

  static EventNotification* GetInstance();

  void AddObserver(DataEventObserver* observer);
  void RemoveObserver(DataEventObserver* observer);
  void AddObserver(OperationResultObserver* observer);
  void RemoveObserver(OperationResultObserver* observer);

  void NotifyAlbumImported(const scoped_refptr<Protobuf::Collection>& album);
  void NotifyPhotoImported(const UniqueID& album, const scoped_refptr<Protobuf::Photo>& photo);
  void NotifyAlbumAdded(const scoped_refptr<Protobuf::Collection>& album);
  void NotifyAlbumDeleted(const UniqueID& album);
  void NotifyAlbumChanged(const UniqueID& album, const scoped_refptr<Protobuf::Collection>& data);
  void NotifyAlbumPhotosAdded(const UniqueID& album, const UniqueID& photo);
  void NotifyAlbumPhotosRemoved(const UniqueID& album, const UniqueID& photo);
  void NotifyPhotoChanged(const scoped_refptr<Protobuf::Photo>& photo);
  void NotifyUploadStatus(const UniqueID& photo, int32 status);
  void NotifyUploadProgress(const UniqueID& photo, uint64 sent, uint64 total);
  void NotifyImportCompleted(const scoped_refptr<ImportReport>& report);
  void NotifySyncStarted();
  void NotifySyncCompleted();
  void NotifySyncError();
  void NotifySyncWaiting(int64 delay_ms);
  void NotifyUploadsWaiting(bool waiting);
  void NotifyExportsWaiting(bool waiting);
  void NotifyWaitReason(WaitingWork work, WaitReason reason);
  void NotifyAlbumSharedCount(const UniqueID& album, int32 count);
  void NotifyExportStatus(const UniqueID& task, const UniqueID& photo, int32 status);
  void NotifyDownloadProgress(const UniqueID& photo, uint64 received, uint64 total);
  void NotifyContactList(const scoped_refptr<Protobuf::ContactList>& contacts);
  void NotifySharedAlbumShareToList(const scoped_refptr<Protobuf::ShareToList>& share_to);
  void NotifyCacheNotice(const scoped_refptr<cache::CacheNotice>& notice);

  void NotifyCreateAlbumError(const scoped_refptr<Protobuf::Collection>& album);
  void NotifyDeleteAlbumError(const UniqueID& album);
  void NotifyDeletePhotosError(const UniqueID& album,
                               const scoped_refptr<Protobuf::IdList>& photos);
  void NotifyChangeAlbumError(const UniqueID& album);
  void NotifyPhotosMoved(const UniqueID& from, const UniqueID& to,
                         const scoped_refptr<Protobuf::IdList>& photos);
  void NotifyPhotoImportError(const FilePath& file, int32 code);
  void NotifyPhotoUploadError(const UniqueID& photo, const FilePath& file, int32 code);
  void NotifyContactAdded(const scoped_refptr<Protobuf::User>& user);
  void NotifyGetPhotoOriginalError(const UniqueID& photo, int32 code);
  void NotifyExportError(const UniqueID& task, const UniqueID& photo, int32 code);
  void NotifyShareAlbumError(const UniqueID& album);
  void NotifyChangePhotoError(const UniqueID& photo);
  void NotifyAddContactError(const scoped_refptr<Protobuf::Contact>& contact);
  void NotifyModifyContactError(const scoped_refptr<Protobuf::Contact>& sent,
                                const scoped_refptr<Protobuf::Contact>& stored);
  void NotifyDeleteContactError(const scoped_refptr<Protobuf::Contact>& contact);

 private:
  ObserverList<DataEventObserver> m_dataObservers;
  ObserverList<OperationResultObserver> m_resultObservers;

  DISALLOW_COPY_AND_ASSIGN(EventNotification);
};

// A closure that calls |method| of |hub| with copies of |args|; it does
// nothing when there is no hub.
template <class Method, class... Args>
base::OnceClosure BindToHub(EventNotification* hub, Method method, Args&&... args) {
  return [hub, method,
          stored = std::tuple<std::decay_t<Args>...>(std::forward<Args>(args)...)]() mutable {
    if (hub) std::apply([&](auto&... xs) { (hub->*method)(xs...); }, stored);
  };
}

// Posts |method| of |hub| with copies of |args| to the UI thread; false when
// there is no hub or the post was refused.
template <class Method, class... Args>
bool PostToHub(EventNotification* hub, const tracked_objects::Location& from_here, Method method,
               Args&&... args) {
  if (!hub) return false;
  return BrindleThread::PostTask(BrindleThread::UI, from_here,
                                 BindToHub(hub, method, std::forward<Args>(args)...));
}

}  // namespace Brindle

#endif  // CORE_RUNTIME_EVENT_NOTIFICATION_H_
