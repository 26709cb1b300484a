#ifndef BRINDLE_DATA_NOTIFICATION_MODEL_H_
#define BRINDLE_DATA_NOTIFICATION_MODEL_H_

#include "base/basictypes.h"
#include "brindle/data/data_module.h"
#include "brindle/data/gui_data_records.h"

// The notification module: import reports and upload progress for the GUI,
// and the latest contact list the data layer delivered.
class NotificationModel : public DataModule {
 public:
  NotificationModel();

  bool Init() override;
  // Releases the contact list.
  void Shutdown() override;

  // |refused| lists the files the import refused.
  virtual void NotifyImportReport(int32 asked, int32 imported,
                                  const scoped_refptr<FilePathList>& refused);
  // |percent| is 0 to 100.
  virtual void NotifyUploadProgress(const UniqueID& photo, int32 percent);
  // Replaces the kept contact list.
  virtual void SetContactList(const scoped_refptr<Protobuf::ContactList>& contacts);
  // The latest contact list, or null before the first.
  scoped_refptr<Protobuf::ContactList> GetContactList() const { return contact_list_; }

 protected:
  ~NotificationModel() override;

 private:
  scoped_refptr<Protobuf::ContactList> contact_list_;
};

#endif  // BRINDLE_DATA_NOTIFICATION_MODEL_H_
