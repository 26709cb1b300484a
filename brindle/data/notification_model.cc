/*
 * Passes import reports, upload progress and contact lists on to its observers. Progress comes in
 * per photo and goes out per album, with the albums module naming the albums that hold the photo.
 * Only the contact list is kept, until the next one or Shutdown.
 */
#include "brindle/data/notification_model.h"

#include <set>

#include "brindle/data/albums.h"

NotificationModel::NotificationModel() : albums_(nullptr) {}
NotificationModel::~NotificationModel() {}

void NotificationModel::Connect(AlbumsModel* albums) { connected_albums_ = albums; }

bool NotificationModel::Init() {
  albums_ = connected_albums_;
  return true;
}

void NotificationModel::Shutdown() {
  contact_list_ = nullptr;
  albums_ = nullptr;
}

void NotificationModel::AddObserver(NotificationModelObserver* observer) {
  observers_.AddObserver(observer);
}

void NotificationModel::RemoveObserver(NotificationModelObserver* observer) {
  observers_.RemoveObserver(observer);
}

void NotificationModel::NotifyImportReport(int32 asked, int32 imported,
                                           const scoped_refptr<RefusedFileList>& refused) {
  // Each call holds its own reference, whatever the observers drop.
  FOR_EACH_OBSERVER(NotificationModelObserver, observers_,
                    OnImportReport(asked, imported, scoped_refptr<RefusedFileList>(refused)));
}

void NotificationModel::NotifyUploadProgress(const UniqueID& photo, int32 percent) {
  // A local set, so the loop does not depend on what observers do to the albums module. A photo in
  // two albums at 40 percent gives each observer two calls, both with 40.
  std::set<UniqueID> albums;
  if (!albums_ || !albums_->FindAlbumsWithPhoto(photo, &albums)) return;
  for (const UniqueID& album : albums)
    FOR_EACH_OBSERVER(NotificationModelObserver, observers_,
                      OnUploadProgress(album, photo, percent));
}

void NotificationModel::SetContactList(const scoped_refptr<Protobuf::ContactList>& contacts) {
  // Stored before the observers are told, so GetContactList called from OnContactListKept returns
  // the new list.
  contact_list_ = contacts;
  FOR_EACH_OBSERVER(NotificationModelObserver, observers_, OnContactListKept());
}
