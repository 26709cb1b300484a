/*
 * Keeps the contact list in memory, in step with the service, and tells observers of each change.
 * Lists come whole from the notification model through Reload or piecemeal through AppendContacts,
 * and both skip a contractid already listed. Edits go to the data layer: AddContact lists a
 * contact only once it is answered, while AddContactsAtOnce and DeleteContact change the list
 * right away and rely on the error callbacks to undo it. The ids in unconfirmed_ mark which listed
 * contacts a failed add may still take out.
 */
#include "brindle/data/contacts_model.h"

#include "base/utf_string_conversions.h"
#include "brindle/data/data_layer.h"
#include "core/proto/Protobuf.pb.h"

ContactsModel::ContactsModel() : weak_factory_(this) {}

ContactsModel::~ContactsModel() {}

void ContactsModel::Connect(DataLayer* layer, NotificationModel* notifications) {
  layer_ = layer;
  notifications_ = notifications;
}

bool ContactsModel::Init() {
  // Guards against registering twice when Init is called again without a Shutdown. Connect has to
  // come first, since a layer given later is not observed until the next Shutdown and Init.
  if (!observing_) {
    if (layer_) layer_->AddObserver(static_cast<Brindle::OperationResultObserver*>(this));
    if (notifications_) notifications_->AddObserver(this);
    observing_ = true;
  }
  return true;
}

void ContactsModel::Shutdown() {
  if (observing_) {
    if (layer_) layer_->RemoveObserver(static_cast<Brindle::OperationResultObserver*>(this));
    if (notifications_) notifications_->RemoveObserver(this);
  }
  observing_ = false;
  // Answers to requests made so far find nobody, also after a new Init.
  weak_factory_.InvalidateWeakPtrs();
  unconfirmed_.clear();
  // Clear answers whether there was anything to drop, so shutting down an unloaded model notifies
  // nobody.
  if (Clear()) FOR_EACH_OBSERVER(ContactsObserver, observers_, OnContactsReloaded());
}

void ContactsModel::OnContactListKept() { Reload(); }

void ContactsModel::AddObserver(ContactsObserver* observer) { observers_.AddObserver(observer); }

void ContactsModel::RemoveObserver(ContactsObserver* observer) {
  observers_.RemoveObserver(observer);
}

bool ContactsModel::Clear() {
  const bool held = loaded_ || !contacts_.empty();
  contacts_.clear();
  loaded_ = false;
  return held;
}

bool ContactsModel::Reload() {
  scoped_refptr<Protobuf::ContactList> kept =
      notifications_ ? notifications_->GetContactList() : nullptr;
  // With no kept list the present contacts stay and observers hear nothing.
  if (!kept) return false;
  contacts_.clear();
  loaded_ = true;
  for (const Protobuf::Contact& contact : kept->contacts()) {
    scoped_refptr<Protobuf::Contact> copy(new Protobuf::Contact);
    copy->CopyFrom(contact);
    // The first of several entries with one contractid wins. Observers get a single reload call
    // after the loop, not one call per contact.
    if (!FindContact(copy->contractid())) contacts_.push_back(copy);
  }
  FOR_EACH_OBSERVER(ContactsObserver, observers_, OnContactsReloaded());
  return true;
}

void ContactsModel::AppendContacts(const Protobuf::ContactList& contacts) {
  loaded_ = true;
  for (const Protobuf::Contact& contact : contacts.contacts()) AppendCopy(contact);
}

bool ContactsModel::AppendCopy(const Protobuf::Contact& contact) {
  if (FindContact(contact.contractid())) return false;
  scoped_refptr<Protobuf::Contact> copy(new Protobuf::Contact);
  copy->CopyFrom(contact);
  Append(copy);
  return true;
}

void ContactsModel::Append(const scoped_refptr<Protobuf::Contact>& contact) {
  contacts_.push_back(contact);
  FOR_EACH_OBSERVER(ContactsObserver, observers_, OnContactAdded(contact));
}

bool ContactsModel::Remove(int64 user_id) {
  for (auto it = contacts_.begin(); it != contacts_.end(); ++it) {
    if ((*it)->contractid() != user_id) continue;
    // Holds a reference across the erase, which drops the list's own, so observers still receive a
    // live message.
    scoped_refptr<Protobuf::Contact> listed = *it;
    contacts_.erase(it);
    FOR_EACH_OBSERVER(ContactsObserver, observers_, OnContactRemoved(listed));
    return true;
  }
  return false;
}

scoped_refptr<Protobuf::Contact> ContactsModel::FindContact(int64 user_id) const {
  for (const scoped_refptr<Protobuf::Contact>& contact : contacts_) {
    if (contact->contractid() == user_id) return contact;
  }
  return nullptr;
}

std::wstring ContactsModel::GetContactName(int64 user_id) const {
  scoped_refptr<Protobuf::Contact> contact = FindContact(user_id);
  return contact ? UTF8ToWide(contact->memo()) : std::wstring();
}

bool ContactsModel::CanAddContact(int64 user_id) const {
  if (contacts_.empty()) return true;
  if (layer_ && user_id == layer_->CurrentUserId()) return false;
  return !FindContact(user_id);
}

void ContactsModel::AddContact(int64 user_id) {
  // An add before any list was taken is ignored, because the duplicate check would have nothing to
  // compare with.
  if (!loaded_ || !layer_ || !CanAddContact(user_id)) return;
  scoped_refptr<Protobuf::Contact> contact(new Protobuf::Contact);
  contact->set_ownerid(layer_->CurrentUserId());
  contact->set_contractid(user_id);
  layer_->AddNewContact(
      contact, base::BindWeak(weak_factory_.GetWeakPtr(), &ContactsModel::OnContactAnswered));
}

void ContactsModel::OnContactAnswered(scoped_refptr<Protobuf::Contact> contact) {
  // A list taken meanwhile may hold the contact already.
  if (contact) AppendCopy(*contact);
}

void ContactsModel::AddContactsAtOnce(const ContactRefs& contacts) {
  if (!layer_) return;
  for (const scoped_refptr<Protobuf::Contact>& contact : contacts) {
    // Also catches repeats within `contacts`: the first is appended below before the second is
    // checked.
    if (!contact || !CanAddContact(contact->contractid())) continue;
    contact->set_ownerid(layer_->CurrentUserId());
    // Marked before the request goes out, so that OnAddContactError finds the id whenever it is
    // called.
    unconfirmed_.insert(contact->contractid());
    layer_->AddNewContact(contact, base::BindWeak(weak_factory_.GetWeakPtr(),
                                                  &ContactsModel::OnShownContactAnswered));
    // Lists the caller's own message, not a copy, so later changes to it show in the list.
    Append(contact);
  }
}

void ContactsModel::OnShownContactAnswered(scoped_refptr<Protobuf::Contact> contact) {
  // A null answer leaves the id marked, so an add error can still take the contact out.
  if (contact) unconfirmed_.erase(contact->contractid());
}

void ContactsModel::DeleteContact(const scoped_refptr<Protobuf::Contact>& contact) {
  if (!contact) return;
  Remove(contact->contractid());
  // With the mark gone, a late add error for this id no longer touches the list.
  unconfirmed_.erase(contact->contractid());
  if (layer_) layer_->DeleteNewContact(contact);
}

void ContactsModel::ModifyContact(const scoped_refptr<Protobuf::Contact>& contact) {
  if (!contact) return;
  if (layer_) layer_->ModifyNewContact(contact);
  scoped_refptr<Protobuf::Contact> listed = FindContact(contact->contractid());
  // A contact that is not listed is still sent to the layer, but observers are not told.
  if (listed) FOR_EACH_OBSERVER(ContactsObserver, observers_, OnContactChanged(listed));
}

void ContactsModel::OnAddContactError(const scoped_refptr<Protobuf::Contact>& contact) {
  // Only a contact listed before the service answered goes.
  if (!contact || !unconfirmed_.erase(contact->contractid())) return;
  Remove(contact->contractid());
}

// Undoes a rename the service refused. If "Ann" was sent over a stored "Al", a listed "Ann" goes
// back to "Al", while a listed "Anna" is left alone.
void ContactsModel::OnModifyContactError(const scoped_refptr<Protobuf::Contact>& sent,
                                         const scoped_refptr<Protobuf::Contact>& stored) {
  if (!sent || !stored) return;
  scoped_refptr<Protobuf::Contact> listed = FindContact(sent->contractid());
  // The listed message takes the stored nickname back, unless the user has
  // named the contact again since; that newer name has its own answer to
  // come.
  if (!listed || listed->memo() != sent->memo() || listed->memo() == stored->memo()) return;
  listed->set_memo(stored->memo());
  FOR_EACH_OBSERVER(ContactsObserver, observers_, OnContactChanged(listed));
}

// Undoes DeleteContact: the contact returns as a fresh copy at the end of the list, not at its
// former place.
void ContactsModel::OnDeleteContactError(const scoped_refptr<Protobuf::Contact>& contact) {
  // A list taken meanwhile may hold it again (nothing is added then).
  if (contact) AppendCopy(*contact);
}
