/*
 * Links the contact list on screen with the ContactsModel: requests pass down to the model, and
 * its notices come back to the sink that shows the rows. Either end may be absent. Without a model
 * requests do nothing and the list reads as empty; without a sink the notices are dropped.
 * Contacts to be added together are gathered in pending_ first.
 */
#include "brindle/gui/contact/contact_list_data.h"

#include "base/string_util.h"

#include "core/proto/Protobuf.pb.h"

bool EqualIgnoringAsciiCase(const std::string& a, const std::string& b) {
  // LowerCaseEqualsASCII() lowers only its first argument, so the second must be lowered
  // beforehand.
  return LowerCaseEqualsASCII(a, StringToLowerASCII(b));
}

namespace {

const ContactsModel::ContactRefs& NoContacts() {
  // Never deleted, so the reference that contacts() returns stays valid until the program ends.
  static const ContactsModel::ContactRefs* const none = new ContactsModel::ContactRefs;
  return *none;
}

}  // namespace

ContactListData::ContactListData(const PageDataDoor& data) : data_(data), model_(data.contacts()) {
  if (model_) model_->AddObserver(this);
}

ContactListData::~ContactListData() {
  // Otherwise the model would go on notifying a destroyed object.
  if (model_) model_->RemoveObserver(this);
}

bool ContactListData::RequestContacts() { return model_ && model_->Reload(); }

void ContactListData::AppendContacts(const Protobuf::ContactList& contacts) {
  if (!model_) return;
  model_->AppendContacts(contacts);
  if (sink_) sink_->ShowEmptyTip(model_->contacts().empty());
}

bool ContactListData::CanAddContact(int64 user_id) const {
  return !model_ || model_->CanAddContact(user_id);
}

void ContactListData::AddContact(int64 user_id) {
  if (model_) model_->AddContact(user_id);
}

void ContactListData::DeleteContact(const scoped_refptr<Protobuf::Contact>& contact) {
  if (model_) model_->DeleteContact(contact);
}

void ContactListData::ModifyContact(const scoped_refptr<Protobuf::Contact>& contact) {
  if (model_) model_->ModifyContact(contact);
}

void ContactListData::SelectContact(const scoped_refptr<Protobuf::Contact>& contact) {
  if (sink_) sink_->DeselectOthers(contact);
}

void ContactListData::AddPending(const Protobuf::Contact& contact) {
  // A copy, so later changes to the caller's message do not reach the pending one.
  scoped_refptr<Protobuf::Contact> copy(new Protobuf::Contact);
  copy->CopyFrom(contact);
  pending_.push_back(copy);
}

void ContactListData::AddPendingContacts() {
  // The pending list is not emptied here; callers clear it before they fill it anew.
  if (model_) model_->AddContactsAtOnce(pending_);
}

scoped_refptr<Protobuf::Contact> ContactListData::FindContact(int64 user_id) const {
  return model_ ? model_->FindContact(user_id) : nullptr;
}

const ContactListData::ContactRefs& ContactListData::contacts() const {
  return model_ ? model_->contacts() : NoContacts();
}

void ContactListData::OnContactsReloaded() {
  if (!sink_) return;
  // Every row is replaced, even for unchanged contacts, so row pointers held elsewhere do not
  // survive a reload.
  sink_->RemoveAllItems();
  for (const scoped_refptr<Protobuf::Contact>& contact : contacts()) sink_->AddItem(contact);
  sink_->ShowEmptyTip(contacts().empty());
}

void ContactListData::OnContactAdded(const scoped_refptr<Protobuf::Contact>& contact) {
  if (sink_) sink_->AddItem(contact);
}

void ContactListData::OnContactRemoved(const scoped_refptr<Protobuf::Contact>& contact) {
  if (sink_) sink_->RemoveItem(contact);
}

void ContactListData::OnContactChanged(const scoped_refptr<Protobuf::Contact>& contact) {
  if (sink_) sink_->UpdateItem(contact);
}
