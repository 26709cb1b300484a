#ifndef BRINDLE_DATA_NEW_CONTACTS_MODEL_H_
#define BRINDLE_DATA_NEW_CONTACTS_MODEL_H_

#include <vector>

#include "brindle/data/data_module.h"
#include "brindle/data/gui_data_records.h"

// The new-contacts module: the user's contacts. OnNewContacts receives the
// data proxy's contact-list replies.
class NewContactsModel : public DataModule {
 public:
  NewContactsModel();

  bool Init() override;
  void Shutdown() override;

  virtual void OnNewContacts(const std::vector<NewContactRecord>& contacts);

 protected:
  ~NewContactsModel() override;
};

#endif  // BRINDLE_DATA_NEW_CONTACTS_MODEL_H_
