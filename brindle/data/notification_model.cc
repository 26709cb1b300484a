#include "brindle/data/notification_model.h"

NotificationModel::NotificationModel() {}
NotificationModel::~NotificationModel() {}

bool NotificationModel::Init() { return true; }

void NotificationModel::Shutdown() { contact_list_ = nullptr; }

void NotificationModel::NotifyImportReport(int32 asked, int32 imported,
                                           const scoped_refptr<FilePathList>& refused) {}

void NotificationModel::NotifyUploadProgress(const UniqueID& photo, int32 percent) {}

void NotificationModel::SetContactList(const scoped_refptr<Protobuf::ContactList>& contacts) {
  contact_list_ = contacts;
}
