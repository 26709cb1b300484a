#ifndef BRINDLE_DATA_CONTACTS_MODEL_H_
#define BRINDLE_DATA_CONTACTS_MODEL_H_

#include <list>
#include <set>
#include <string>

#include "base/basictypes.h"
#include "base/observer_list.h"
#include "base/ref_counted.h"
#include "base/weak_ptr.h"
#include "brindle/data/data_module.h"
#include "brindle/data/notification_model.h"
#include "core/runtime/event_notification.h"

class DataLayer;

namespace Protobuf {
class Contact;
class ContactList;
}  // namespace Protobuf

// Told when the user's contacts change, on the UI thread.
class ContactsObserver {
 public:
  // Every contact was replaced (a contact list was taken, or the model
  // stopped and holds none).
  virtual void OnContactsReloaded() {}
  virtual void OnContactAdded(const scoped_refptr<Protobuf::Contact>& contact) {}
  // `contact` is the listed message that left the list.
  virtual void OnContactRemoved(const scoped_refptr<Protobuf::Contact>& contact) {}
  // The listed contact's fields (its nickname) changed.
  virtual void OnContactChanged(const scoped_refptr<Protobuf::Contact>& contact) {}

 protected:
  virtual ~ContactsObserver() {}
};

// The contacts module: the user's contacts, in display order, one entry per
// contact id, for every view that asks whether a user is a contact and by
// what name (the hub, the news rows, the message bar, the album menus, the
// contacts page). It takes each contact list the notification module keeps
// (the data proxy hands that one every list the data layer delivers, before
// the proxy's observers hear of it), and sends the user's changes (add,
// rename, delete) to the data layer.
//
// A change the list shows at once (a delete, a rename, an add shown before
// the service took it) that the service refuses is undone: the data layer's
// failure notice brings the contact back, its stored nickname, or takes the
// added contact away. Observers hear every change.
//
// The listed messages are shared with the views that show them; a view
// changing one (a new nickname) hands it to ModifyContact at once. UI thread
// only.
class ContactsModel : public DataModule,
                      public NotificationModelObserver,
                      public Brindle::OperationResultObserver {
 public:
  typedef std::list<scoped_refptr<Protobuf::Contact> > ContactRefs;

  ContactsModel();

  // The data layer asked and heard, and the module keeping the delivered
  // list (not owned; both outlive the model): given once by GuiDataManager
  // before the first Init.
  void Connect(DataLayer* layer, NotificationModel* notifications);
  // Hears the data layer's refusals and the notification module's lists.
  bool Init() override;
  // Forgets the contacts (observers hear OnContactsReloaded) and every
  // answer still to come.
  void Shutdown() override;

  void AddObserver(ContactsObserver* observer);
  void RemoveObserver(ContactsObserver* observer);

  // Replaces the contacts with copies of the list the notification module
  // keeps; false (nothing changed) when it keeps none.
  bool Reload();
  // Appends copies of `contacts` (an id already listed is skipped); the
  // model counts as loaded from then on.
  void AppendContacts(const Protobuf::ContactList& contacts);
  // Whether a contact list was taken since the last Init.
  bool loaded() const { return loaded_; }

  const ContactRefs& contacts() const { return contacts_; }
  // The listed contact with that id, or null.
  scoped_refptr<Protobuf::Contact> FindContact(int64 user_id) const;
  bool IsContact(int64 user_id) const { return FindContact(user_id) != nullptr; }
  // The name the user gave the contact (its nickname); empty for a user who
  // is no contact or whose contact has no name.
  std::wstring GetContactName(int64 user_id) const;
  // An empty model (no list yet, or none listed) accepts every id, the
  // user's own included; else the own id and listed ids are refused.
  bool CanAddContact(int64 user_id) const;

  // Asks the service to add the user; the contact shows when it answers.
  // Nothing before the first list (who is a contact is not known yet) or for
  // an id CanAddContact refuses.
  void AddContact(int64 user_id);
  // Lists each of `contacts` CanAddContact accepts at once (as the user's)
  // and asks the service to add it; a refusal takes it away again.
  void AddContactsAtOnce(const ContactRefs& contacts);
  // Takes the listed contact with the id of `contact` away and asks the
  // service to delete it.
  void DeleteContact(const scoped_refptr<Protobuf::Contact>& contact);
  // Sends a changed contact (the caller changed the listed message).
  void ModifyContact(const scoped_refptr<Protobuf::Contact>& contact);

  // NotificationModelObserver: takes the new list (Reload).
  void OnContactListKept() override;

  // Brindle::OperationResultObserver.
  void OnAddContactError(const scoped_refptr<Protobuf::Contact>& contact) override;
  void OnModifyContactError(const scoped_refptr<Protobuf::Contact>& sent,
                            const scoped_refptr<Protobuf::Contact>& stored) override;
  void OnDeleteContactError(const scoped_refptr<Protobuf::Contact>& contact) override;

 protected:
  ~ContactsModel() override;

 private:
  // The service's answer to AddContact.
  void OnContactAnswered(scoped_refptr<Protobuf::Contact> contact);
  // The service's answer to an add shown at once.
  void OnShownContactAnswered(scoped_refptr<Protobuf::Contact> contact);
  // Lists a copy of a contact not listed yet; false for an id already listed.
  bool AppendCopy(const Protobuf::Contact& contact);
  void Append(const scoped_refptr<Protobuf::Contact>& contact);
  // Takes the listed contact with that id away; false when none.
  bool Remove(int64 user_id);
  // Empties the list; true when it held anything or was loaded.
  bool Clear();

  ObserverList<ContactsObserver> observers_;
  ContactRefs contacts_;
  bool loaded_ = false;
  // Ids listed at once by AddContactsAtOnce the service has not taken yet.
  std::set<int64> unconfirmed_;
  // Given by Connect.
  DataLayer* layer_ = nullptr;
  NotificationModel* notifications_ = nullptr;
  bool observing_ = false;

  base::WeakPtrFactory<ContactsModel> weak_factory_;

  DISALLOW_COPY_AND_ASSIGN(ContactsModel);
};

#endif  // BRINDLE_DATA_CONTACTS_MODEL_H_
