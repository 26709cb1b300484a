#ifndef BRINDLE_GUI_CONTACT_CONTACT_LIST_DATA_H_
#define BRINDLE_GUI_CONTACT_CONTACT_LIST_DATA_H_

#include <list>
#include <set>
#include <string>

#include "base/basictypes.h"
#include "base/ref_counted.h"
#include "base/weak_ptr.h"
#include "brindle/gui/frame/page_context.h"
#include "core/proto/message_ref.h"
#include "core/runtime/event_notification.h"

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

// The contacts page's model: the user's contacts in display order, one entry
// per contact id, the checks before one is added and the requests to the
// data layer's contact calls.
//
// A change the list shows at once (a delete, an edit, an add of the
// add-contact dialog) that the service refuses is undone: the data layer's
// failure notice brings the contact back, its stored nickname, or takes the
// added contact away.
//
// UI thread only. The page owns it; add answers reach it through weak
// callbacks, failures through the data layer's operation results (from
// construction to destruction).
class ContactListData : public Brindle::OperationResultObserver {
 public:
  typedef std::list<scoped_refptr<Protobuf::Contact> > ContactRefs;

  // Asks and hears the data layer through `data`, the page's door.
  explicit ContactListData(const PageDataDoor& data);
  ~ContactListData();

  const PageDataDoor& data() const { return data_; }

  // The list the contacts show in; null once it is gone.
  void SetSink(ContactListSink* sink) { sink_ = sink; }

  // Replaces the contacts (and the list's rows) with the contact list the
  // notification model keeps; false when it keeps none.
  bool RequestContacts();
  // Appends copies of the list's contacts (an id already listed is skipped).
  void AppendContacts(const Protobuf::ContactList& contacts);

  // An empty model accepts every id, the user's own included; else the own
  // id and ids already listed are refused.
  bool CanAddContact(int64 user_id) const;
  // Asks the service to add the user; the contact shows when it answers.
  void AddContact(int64 user_id);
  void OnContactAdded(scoped_refptr<Protobuf::Contact> contact);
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
  const ContactRefs& contacts() const { return contacts_; }
  const ContactRefs& pending() const { return pending_; }

  // Brindle::OperationResultObserver.
  void OnAddContactError(const scoped_refptr<Protobuf::Contact>& contact) override;
  void OnModifyContactError(const scoped_refptr<Protobuf::Contact>& sent,
                            const scoped_refptr<Protobuf::Contact>& stored) override;
  void OnDeleteContactError(const scoped_refptr<Protobuf::Contact>& contact) override;

 private:
  // The service's answer to an add shown at once.
  void OnPendingContactAdded(scoped_refptr<Protobuf::Contact> contact);
  // Takes the listed contact with that id out of the list; false when none.
  bool Remove(int64 user_id);

  // Appends a contact not listed yet; false for an id already listed.
  bool Append(const scoped_refptr<Protobuf::Contact>& contact);

  const PageDataDoor data_;
  ContactRefs contacts_;
  ContactRefs pending_;
  // Ids of contacts listed at once by AddPendingContacts that the service
  // has not taken yet.
  std::set<int64> unconfirmed_;
  ContactListSink* sink_ = nullptr;

  base::WeakPtrFactory<ContactListData> weak_factory_;

  DISALLOW_COPY_AND_ASSIGN(ContactListData);
};

#endif  // BRINDLE_GUI_CONTACT_CONTACT_LIST_DATA_H_
