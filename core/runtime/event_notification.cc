/*
 * Fans each event of the data layer out to the observers registered for it. Two separate lists are
 * kept, one for data events and one for operation results, and a Notify call walks just one of
 * them, synchronously, on the thread it is called on. No event is stored, so an observer added
 * after a notification has ended does not hear it. The lists take no lock in this code, which is
 * why other threads go through PostToHub, whose task makes the same Notify call on the UI thread.
 */
#include "core/runtime/event_notification.h"

#include "core/proto/Protobuf.pb.h"
#include "core/runtime/instance_slot.h"

namespace Brindle {

// With NOTIFY_ALL, an observer added from inside a callback is also reached by the notification
// still running. A callback that adds observers must expect them to be called for the same event.
EventNotification::EventNotification()
    : m_dataObservers(ObserverList<DataEventObserver>::NOTIFY_ALL),
      m_resultObservers(ObserverList<OperationResultObserver>::NOTIFY_ALL) {}

EventNotification::~EventNotification() {}

// The list keeps a plain pointer and takes no ownership, so an observer must be removed before it
// is destroyed. An object implementing both observer interfaces has to be registered once for
// each, with a cast to pick the overload.
void EventNotification::AddObserver(DataEventObserver* observer) {
  m_dataObservers.AddObserver(observer);
}

void EventNotification::RemoveObserver(DataEventObserver* observer) {
  m_dataObservers.RemoveObserver(observer);
}

void EventNotification::AddObserver(OperationResultObserver* observer) {
  m_resultObservers.AddObserver(observer);
}

void EventNotification::RemoveObserver(OperationResultObserver* observer) {
  m_resultObservers.RemoveObserver(observer);
}

// The macro pastes the call expression into a loop, so its arguments are evaluated again for each
// observer. They must therefore stay plain names without side effects: a std::move here would
// leave the second observer with an emptied value.
#define NOTIFY_DATA(call) FOR_EACH_OBSERVER(DataEventObserver, m_dataObservers, call)
#define NOTIFY_RESULT(call) FOR_EACH_OBSERVER(OperationResultObserver, m_resultObservers, call)

void EventNotification::NotifyAlbumImported(const scoped_refptr<Protobuf::Collection>& album) {
  NOTIFY_DATA(OnAlbumImported(album));
}

void EventNotification::NotifyPhotoImported(const UniqueID& album,
                                            const scoped_refptr<Protobuf::Photo>& photo) {
  NOTIFY_DATA(OnPhotoImported(album, photo));
}

void EventNotification::NotifyAlbumAdded(const scoped_refptr<Protobuf::Collection>& album) {
  NOTIFY_DATA(OnAlbumAdded(album));
}

void EventNotification::NotifyAlbumDeleted(const UniqueID& album) {
  NOTIFY_DATA(OnAlbumDeleted(album));
}

void EventNotification::NotifyAlbumChanged(const UniqueID& album,
                                           const scoped_refptr<Protobuf::Collection>& data) {
  NOTIFY_DATA(OnAlbumChanged(album, data));
}

// Despite the plural name, a call carries one photo id, so adding three photos to an album takes
// three calls.
void EventNotification::NotifyAlbumPhotosAdded(const UniqueID& album, const UniqueID& photo) {
  NOTIFY_DATA(OnAlbumPhotosAdded(album, photo));
}

void EventNotification::NotifyAlbumPhotosRemoved(const UniqueID& album, const UniqueID& photo) {
  NOTIFY_DATA(OnAlbumPhotosRemoved(album, photo));
}

void EventNotification::NotifyPhotoChanged(const scoped_refptr<Protobuf::Photo>& photo) {
  NOTIFY_DATA(OnPhotoChanged(photo));
}

void EventNotification::NotifyUploadStatus(const UniqueID& photo, int32 status) {
  NOTIFY_DATA(OnUploadStatus(photo, status));
}

// Counts are passed on unchecked and unthrottled. An observer computing a percentage has to handle
// a total of 0 itself.
void EventNotification::NotifyUploadProgress(const UniqueID& photo, uint64 sent, uint64 total) {
  NOTIFY_DATA(OnUploadProgress(photo, sent, total));
}

// The header only forward-declares ImportReport, which is enough here because the reference is
// passed through without copying the pointer. PostToHub does copy it, so its callers need the full
// type. All observers get the same report object, not one each.
void EventNotification::NotifyImportCompleted(const scoped_refptr<ImportReport>& report) {
  NOTIFY_DATA(OnImportCompleted(report));
}

void EventNotification::NotifySyncStarted() { NOTIFY_DATA(OnSyncStarted()); }

void EventNotification::NotifySyncCompleted() { NOTIFY_DATA(OnSyncCompleted()); }

void EventNotification::NotifySyncError() { NOTIFY_DATA(OnSyncError()); }
void EventNotification::NotifySyncWaiting(int64 delay_ms) { NOTIFY_DATA(OnSyncWaiting(delay_ms)); }
void EventNotification::NotifyUploadsWaiting(bool waiting) {
  NOTIFY_DATA(OnUploadsWaiting(waiting));
}
void EventNotification::NotifyExportsWaiting(bool waiting) {
  NOTIFY_DATA(OnExportsWaiting(waiting));
}
// The hub does not link this to the waiting notices. The order promised in the header holds only
// if the caller makes this call first, then NotifySyncWaiting, NotifyUploadsWaiting(true) or
// NotifyExportsWaiting(true).
void EventNotification::NotifyWaitReason(WaitingWork work, WaitReason reason) {
  NOTIFY_DATA(OnWaitReason(work, reason));
}

void EventNotification::NotifyAlbumSharedCount(const UniqueID& album, int32 count) {
  NOTIFY_DATA(OnAlbumSharedCount(album, count));
}

void EventNotification::NotifyExportStatus(const UniqueID& task, const UniqueID& photo,
                                           int32 status) {
  NOTIFY_DATA(OnExportStatus(task, photo, status));
}

void EventNotification::NotifyDownloadProgress(const UniqueID& photo, uint64 received,
                                               uint64 total) {
  NOTIFY_DATA(OnDownloadProgress(photo, received, total));
}

void EventNotification::NotifyCacheNotice(const scoped_refptr<cache::CacheNotice>& notice) {
  NOTIFY_DATA(OnCacheNotice(notice));
}

void EventNotification::NotifyContactList(const scoped_refptr<Protobuf::ContactList>& contacts) {
  NOTIFY_DATA(OnContactList(contacts));
}

void EventNotification::NotifySharedAlbumShareToList(
    const scoped_refptr<Protobuf::ShareToList>& share_to) {
  NOTIFY_DATA(OnSharedAlbumShareToList(share_to));
}

// From here on the notices go to the result list; an observer registered just for data events
// hears none of them.
void EventNotification::NotifyCreateAlbumError(const scoped_refptr<Protobuf::Collection>& album) {
  NOTIFY_RESULT(OnCreateAlbumError(album));
}

void EventNotification::NotifyDeleteAlbumError(const UniqueID& album) {
  NOTIFY_RESULT(OnDeleteAlbumError(album));
}

void EventNotification::NotifyDeletePhotosError(const UniqueID& album,
                                                const scoped_refptr<Protobuf::IdList>& photos) {
  NOTIFY_RESULT(OnDeletePhotosError(album, photos));
}

void EventNotification::NotifyChangeAlbumError(const UniqueID& album) {
  NOTIFY_RESULT(OnChangeAlbumError(album));
}

// A success, yet it travels on the result list, as NotifyContactAdded does. A screen that follows
// album contents through data events alone will not see the move.
void EventNotification::NotifyPhotosMoved(const UniqueID& from, const UniqueID& to,
                                          const scoped_refptr<Protobuf::IdList>& photos) {
  NOTIFY_RESULT(OnPhotosMoved(from, to, photos));
}

void EventNotification::NotifyPhotoImportError(const FilePath& file, int32 code) {
  NOTIFY_RESULT(OnPhotoImportError(file, code));
}

void EventNotification::NotifyPhotoUploadError(const UniqueID& photo, const FilePath& file,
                                               int32 code) {
  NOTIFY_RESULT(OnPhotoUploadError(photo, file, code));
}

void EventNotification::NotifyContactAdded(const scoped_refptr<Protobuf::User>& user) {
  NOTIFY_RESULT(OnContactAdded(user));
}

void EventNotification::NotifyGetPhotoOriginalError(const UniqueID& photo, int32 code) {
  NOTIFY_RESULT(OnGetPhotoOriginalError(photo, code));
}

// Sends no status of its own. The caller reports the failed status through NotifyExportStatus
// first, and that reaches the other list.
void EventNotification::NotifyExportError(const UniqueID& task, const UniqueID& photo, int32 code) {
  NOTIFY_RESULT(OnExportError(task, photo, code));
}

void EventNotification::NotifyShareAlbumError(const UniqueID& album) {
  NOTIFY_RESULT(OnShareAlbumError(album));
}

void EventNotification::NotifyChangePhotoError(const UniqueID& photo) {
  NOTIFY_RESULT(OnChangePhotoError(photo));
}

void EventNotification::NotifyAddContactError(const scoped_refptr<Protobuf::Contact>& contact) {
  NOTIFY_RESULT(OnAddContactError(contact));
}

// A null |stored| is passed on as it is, so observers must test it before use.
void EventNotification::NotifyModifyContactError(const scoped_refptr<Protobuf::Contact>& sent,
                                                 const scoped_refptr<Protobuf::Contact>& stored) {
  NOTIFY_RESULT(OnModifyContactError(sent, stored));
}

void EventNotification::NotifyDeleteContactError(const scoped_refptr<Protobuf::Contact>& contact) {
  NOTIFY_RESULT(OnDeleteContactError(contact));
}

// static
EventNotification* EventNotification::GetInstance() {
  // Null until the owner has filled the slot and again after it is cleared. PostToHub accepts that
  // null and returns false; code calling a Notify method directly has to check first.
  return InstanceSlot<EventNotification>::Get();
}

}  // namespace Brindle
