#ifndef BRINDLE_DATA_NOTIFICATION_MODEL_H_
#define BRINDLE_DATA_NOTIFICATION_MODEL_H_

#include "base/basictypes.h"
#include "base/observer_list.h"
#include "brindle/data/data_module.h"
#include "brindle/data/gui_data_records.h"

class AlbumsModel;

// Told about finished imports and upload progress.
class NotificationModelObserver {
 public:
  // An import ended with |refused| files it could not take.
  virtual void OnImportReport(int32 asked, int32 imported,
                              const scoped_refptr<RefusedFileList>& refused) {}
  // Told once for every album that holds the photo; |percent| is 0 to 100.
  virtual void OnUploadProgress(const UniqueID& album, const UniqueID& photo, int32 percent) {}
  // A new contact list is kept (GetContactList).
  virtual void OnContactListKept() {}

 protected:
  virtual ~NotificationModelObserver() {}
};

// The notification module: import reports and upload progress for the GUI,
// and the latest contact list the data layer delivered.
class NotificationModel : public DataModule {
 public:
  NotificationModel();

  // The modules this one works with (not owned; the manager keeps them
  // as long as this one): given once by GuiDataManager before the first
  // Init, taken up again by every Init.
  void Connect(AlbumsModel* albums);
  // Keeps the albums module.
  bool Init() override;
  // Releases the contact list.
  void Shutdown() override;

  void AddObserver(NotificationModelObserver* observer);
  void RemoveObserver(NotificationModelObserver* observer);

  // |refused| lists the files the import refused.
  virtual void NotifyImportReport(int32 asked, int32 imported,
                                  const scoped_refptr<RefusedFileList>& refused);
  // |percent| is 0 to 100; told per album holding the photo, in id order.
  virtual void NotifyUploadProgress(const UniqueID& photo, int32 percent);
  // Replaces the kept contact list and tells the observers.
  virtual void SetContactList(const scoped_refptr<Protobuf::ContactList>& contacts);
  // The latest contact list, or null before the first.
  scoped_refptr<Protobuf::ContactList> GetContactList() const { return contact_list_; }

 protected:
  ~NotificationModel() override;

 private:
  ObserverList<NotificationModelObserver> observers_;
  AlbumsModel* albums_;
  scoped_refptr<Protobuf::ContactList> contact_list_;
  // Given by Connect.
  AlbumsModel* connected_albums_ = nullptr;
};

#endif  // BRINDLE_DATA_NOTIFICATION_MODEL_H_
