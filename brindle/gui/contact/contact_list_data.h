#ifndef BRINDLE_GUI_CONTACT_CONTACT_LIST_DATA_H_
#define BRINDLE_GUI_CONTACT_CONTACT_LIST_DATA_H_

#include <string>

#include "base/basictypes.h"
#include "base/ref_counted.h"
#include "brindle/data/contacts_model.h"
#include "brindle/gui/frame/page_context.h"
#include "core/proto/message_ref.h"

namespace Protobuf {
class Contact;
class ContactList;
}  // namespace Protobuf

// Whether two UTF-8 texts are equal when ASCII letters are compared without
// case (other characters as they are).
bool EqualIgnoringAsciiCase(const std::string& a, const std::string& b);

// The page under the contact list: its placeholder follows the number of
// contacts.
class ContactPageHost {
 public:
  virtual void ShowEmptyTip(bool show) = 0;

 protected:
  virtual ~ContactPageHost() {}
};

// What the contact model changes along with its contacts: the contacts
// page's list (rows in the model's order).
class ContactListSink {
 public:
  virtual void AddItem(const scoped_refptr<Protobuf::Contact>& contact) = 0;
  virtual void RemoveItem(const scoped_refptr<Protobuf::Contact>& contact) = 0;
  // The contact's row shows the contact's fields again (they changed).
  virtual void UpdateItem(const scoped_refptr<Protobuf::Contact>& contact) = 0;
  // Removes every contact row.
  virtual void RemoveAllItems() = 0;
  virtual void DeselectOthers(const scoped_refptr<Protobuf::Contact>& contact) = 0;
  // The page's placeholder follows the number of contacts.
  virtual void ShowEmptyTip(bool show) = 0;

 protected:
  virtual ~ContactListSink() {}
};

// The contacts page's side of the contacts model (ContactsModel, which
// every view reads): the model's contacts shown in the page's list as they
// change, the checks before one is added, the contacts chosen in the
// add-contact dialog, and the user's changes handed to the model (which sends
// them, and undoes what the service refuses).
//
// UI thread only. The page owns it (shared with an open add-contact dialog);
// it observes the model from construction to destruction.
class ContactListData : public ContactsObserver {
 public:
  typedef ContactsModel::ContactRefs ContactRefs;

  // Reads and changes the contacts through `data`, the page's door.
  explicit ContactListData(const PageDataDoor& data);
  ~ContactListData() override;

  const PageDataDoor& data() const { return data_; }

  // The list the contacts show in; null once it is gone.
  void SetSink(ContactListSink* sink) { sink_ = sink; }

  // The model takes the contact list the notification model keeps again
  // (the list's rows follow); false when it keeps none.
  bool RequestContacts();
  // Appends copies of the list's contacts to the model (an id already
  // listed is skipped).
  void AppendContacts(const Protobuf::ContactList& contacts);

  // An empty model accepts every id, the user's own included; else the own
  // id and ids already listed are refused.
  bool CanAddContact(int64 user_id) const;
  // Asks the service to add the user; the contact shows when it answers.
  void AddContact(int64 user_id);
  void DeleteContact(const scoped_refptr<Protobuf::Contact>& contact);
  // Sends a changed contact (the caller changed the message).
  void ModifyContact(const scoped_refptr<Protobuf::Contact>& contact);
  void SelectContact(const scoped_refptr<Protobuf::Contact>& contact);

  // The contacts chosen in the add-contact dialog.
  void ClearPending() { pending_.clear(); }
  void AddPending(const Protobuf::Contact& contact);
  // Adds every pending contact that can be added, at once.
  void AddPendingContacts();

  // The listed contact with that id, or null.
  scoped_refptr<Protobuf::Contact> FindContact(int64 user_id) const;
  // The model's contacts, in display order.
  const ContactRefs& contacts() const;
  const ContactRefs& pending() const { return pending_; }

  // ContactsObserver: the list's rows follow the model.
  void OnContactsReloaded() override;
  void OnContactAdded(const scoped_refptr<Protobuf::Contact>& contact) override;
  void OnContactRemoved(const scoped_refptr<Protobuf::Contact>& contact) override;
  void OnContactChanged(const scoped_refptr<Protobuf::Contact>& contact) override;

 private:
  const PageDataDoor data_;
  ContactsModel* const model_;
  ContactRefs pending_;
  ContactListSink* sink_ = nullptr;

  DISALLOW_COPY_AND_ASSIGN(ContactListData);
};

#endif  // BRINDLE_GUI_CONTACT_CONTACT_LIST_DATA_H_
