#include "brindle/gui/contact/contact_list_data.h"

#include "base/string_util.h"

#include "brindle/data/data_layer.h"
#include "brindle/data/notification_model.h"
#include "core/proto/Protobuf.pb.h"

bool EqualIgnoringAsciiCase(const std::string& a, const std::string& b) {
  return LowerCaseEqualsASCII(a, StringToLowerASCII(b));
}

ContactListData::ContactListData(const PageDataDoor& data) : data_(data), weak_factory_(this) {
  data_.layer()->AddObserver(static_cast<Brindle::OperationResultObserver*>(this));
}

ContactListData::~ContactListData() {
  data_.layer()->RemoveObserver(static_cast<Brindle::OperationResultObserver*>(this));
}

bool ContactListData::RequestContacts() {
  scoped_refptr<Protobuf::ContactList> kept = data_.notifications()->GetContactList();
  if (!kept) return false;
  if (sink_) sink_->RemoveAllItems();
  contacts_.clear();
  AppendContacts(*kept);
  return true;
}

void ContactListData::AppendContacts(const Protobuf::ContactList& contacts) {
  for (const Protobuf::Contact& contact : contacts.contacts()) {
    scoped_refptr<Protobuf::Contact> copy(new Protobuf::Contact);
    copy->CopyFrom(contact);
    Append(copy);
  }
  if (sink_) sink_->ShowEmptyTip(contacts_.empty());
}

bool ContactListData::Append(const scoped_refptr<Protobuf::Contact>& contact) {
  if (FindContact(contact->contractid())) return false;
  contacts_.push_back(contact);
  if (sink_) sink_->AddItem(contact);
  return true;
}

bool ContactListData::CanAddContact(int64 user_id) const {
  if (contacts_.empty()) return true;
  if (user_id == data_.layer()->CurrentUserId()) return false;
  return !FindContact(user_id);
}

void ContactListData::AddContact(int64 user_id) {
  if (!CanAddContact(user_id)) return;
  scoped_refptr<Protobuf::Contact> contact(new Protobuf::Contact);
  contact->set_ownerid(data_.layer()->CurrentUserId());
  contact->set_contractid(user_id);
  data_.layer()->AddNewContact(
      contact, base::BindWeak(weak_factory_.GetWeakPtr(), &ContactListData::OnContactAdded));
}

void ContactListData::OnContactAdded(scoped_refptr<Protobuf::Contact> contact) {
  if (!contact) return;
  scoped_refptr<Protobuf::Contact> copy(new Protobuf::Contact);
  copy->CopyFrom(*contact);
  // A sync may have listed the contact before the answer came.
  Append(copy);
}

void ContactListData::DeleteContact(const scoped_refptr<Protobuf::Contact>& contact) {
  if (!contact) return;
  if (sink_) sink_->RemoveItem(contact);
  for (auto it = contacts_.begin(); it != contacts_.end(); ++it) {
    if ((*it)->contractid() == contact->contractid()) {
      contacts_.erase(it);
      break;
    }
  }
  unconfirmed_.erase(contact->contractid());
  data_.layer()->DeleteNewContact(contact);
}

bool ContactListData::Remove(int64 user_id) {
  for (auto it = contacts_.begin(); it != contacts_.end(); ++it) {
    if ((*it)->contractid() != user_id) continue;
    scoped_refptr<Protobuf::Contact> listed = *it;
    contacts_.erase(it);
    if (sink_) sink_->RemoveItem(listed);
    return true;
  }
  return false;
}

void ContactListData::ModifyContact(const scoped_refptr<Protobuf::Contact>& contact) {
  if (contact) data_.layer()->ModifyNewContact(contact);
}

void ContactListData::SelectContact(const scoped_refptr<Protobuf::Contact>& contact) {
  if (sink_) sink_->DeselectOthers(contact);
}

void ContactListData::AddPending(const Protobuf::Contact& contact) {
  scoped_refptr<Protobuf::Contact> copy(new Protobuf::Contact);
  copy->CopyFrom(contact);
  pending_.push_back(copy);
}

void ContactListData::AddPendingContacts() {
  for (const scoped_refptr<Protobuf::Contact>& contact : pending_) {
    if (!CanAddContact(contact->contractid())) continue;
    contact->set_ownerid(data_.layer()->CurrentUserId());
    contacts_.push_back(contact);
    unconfirmed_.insert(contact->contractid());
    data_.layer()->AddNewContact(contact, base::BindWeak(weak_factory_.GetWeakPtr(),
                                                         &ContactListData::OnPendingContactAdded));
    if (sink_) sink_->AddItem(contact);
  }
}

void ContactListData::OnPendingContactAdded(scoped_refptr<Protobuf::Contact> contact) {
  if (contact) unconfirmed_.erase(contact->contractid());
}

void ContactListData::OnAddContactError(const scoped_refptr<Protobuf::Contact>& contact) {
  // Only a contact this list showed before the service answered goes.
  if (!contact || !unconfirmed_.erase(contact->contractid())) return;
  Remove(contact->contractid());
}

void ContactListData::OnModifyContactError(const scoped_refptr<Protobuf::Contact>& sent,
                                           const scoped_refptr<Protobuf::Contact>& stored) {
  if (!sent || !stored) return;
  scoped_refptr<Protobuf::Contact> listed = FindContact(sent->contractid());
  // The row shows the listed message: it takes the stored nickname back,
  // unless the user has named the contact again since; that newer name has
  // its own answer to come.
  if (!listed || listed->memo() != sent->memo() || listed->memo() == stored->memo()) return;
  listed->set_memo(stored->memo());
  if (sink_) sink_->UpdateItem(listed);
}

void ContactListData::OnDeleteContactError(const scoped_refptr<Protobuf::Contact>& contact) {
  if (!contact) return;
  scoped_refptr<Protobuf::Contact> copy(new Protobuf::Contact(*contact));
  // A sync may have listed it again meanwhile (Append skips it then).
  Append(copy);
}

scoped_refptr<Protobuf::Contact> ContactListData::FindContact(int64 user_id) const {
  for (const scoped_refptr<Protobuf::Contact>& contact : contacts_) {
    if (contact->contractid() == user_id) return contact;
  }
  return nullptr;
}
