#ifndef BRINDLE_DATA_NEW_CONTACTS_MODEL_H_
#define BRINDLE_DATA_NEW_CONTACTS_MODEL_H_

#include <map>
#include <vector>

#include "base/basictypes.h"
#include "base/observer_list.h"
#include "brindle/data/data_module.h"
#include "brindle/data/gui_data_records.h"

class DataProxy;

// Told when the contacts arrived.
class NewContactsObserver {
 public:
  virtual void OnNewContacts(const std::vector<NewContactRecord>* contacts) = 0;

 protected:
  virtual ~NewContactsObserver() {}
};

// The new-contacts module: the user's contacts, looked up by user id. The
// list is asked for once, by the first lookup.
class NewContactsModel : public DataModule {
 public:
  NewContactsModel();

  // The modules this one works with (not owned; the manager keeps them
  // as long as this one): given once by GuiDataManager before the first
  // Init, taken up again by every Init.
  void Connect(DataProxy* proxy);
  // Keeps the data proxy.
  bool Init() override;
  // Forgets the contacts and the request.
  void Shutdown() override;

  void AddObserver(NewContactsObserver* observer);
  void RemoveObserver(NewContactsObserver* observer);

  // The first contact with |user_id|; null until the list arrived (the
  // first call asks for it) and for an unknown id. Valid until the next
  // list arrives.
  const NewContactRecord* FindNewContact(int64 user_id);
  virtual void OnNewContacts(const std::vector<NewContactRecord>& contacts);

 protected:
  ~NewContactsModel() override;

 private:
  ObserverList<NewContactsObserver> observers_;
  bool requested_;
  bool loaded_;
  // In the data layer's order, and each user id's first place in it.
  std::vector<NewContactRecord> contacts_;
  std::map<int64, size_t> by_user_;
  DataProxy* proxy_;
  // Given by Connect.
  DataProxy* connected_proxy_ = nullptr;
};

#endif  // BRINDLE_DATA_NEW_CONTACTS_MODEL_H_
