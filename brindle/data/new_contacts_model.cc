/*
 * Caches the contact list in the order it was delivered and answers lookups through an index from
 * user id to vector position. The first FindNewContact sends the request and returns null.
 * OnNewContacts later fills both containers and tells the observers, so that lookups then read
 * from memory.
 */
#include "brindle/data/new_contacts_model.h"

#include "brindle/data/data_proxy.h"

NewContactsModel::NewContactsModel() : requested_(false), loaded_(false), proxy_(nullptr) {}
NewContactsModel::~NewContactsModel() {}

void NewContactsModel::Connect(DataProxy* proxy) { connected_proxy_ = proxy; }

bool NewContactsModel::Init() {
  proxy_ = connected_proxy_;
  return true;
}

void NewContactsModel::Shutdown() {
  requested_ = false;
  loaded_ = false;
  contacts_.clear();
  by_user_.clear();
  proxy_ = nullptr;
}

void NewContactsModel::AddObserver(NewContactsObserver* observer) {
  observers_.AddObserver(observer);
}

void NewContactsModel::RemoveObserver(NewContactsObserver* observer) {
  observers_.RemoveObserver(observer);
}

const NewContactRecord* NewContactsModel::FindNewContact(int64 user_id) {
  if (!loaded_ && !requested_) {
    requested_ = true;
    if (proxy_) proxy_->GetAllNewContacts();
    return nullptr;
  }
  if (!loaded_) return nullptr;
  auto found = by_user_.find(user_id);
  return found == by_user_.end() ? nullptr : &contacts_[found->second];
}

void NewContactsModel::OnNewContacts(const std::vector<NewContactRecord>& contacts) {
  requested_ = false;
  loaded_ = true;
  contacts_ = contacts;
  by_user_.clear();
  // emplace leaves an existing key alone: user ids 7, 9, 7 give 7 at 0 and 9 at 1, so a lookup
  // finds the first 7.
  for (size_t i = 0; i < contacts_.size(); ++i) by_user_.emplace(contacts_[i].userId, i);
  FOR_EACH_OBSERVER(NewContactsObserver, observers_, OnNewContacts(&contacts_));
}
