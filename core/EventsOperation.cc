/*
 * Sends contact changes and user searches to the web service and passes each outcome to the
 * caller, the local cache or the notification hub. An entry method keeps the contact in m_message
 * and starts a ReplyCollector, which comes back through OnReplyCompleted and is routed by its kind
 * to the matching handler. The handlers read m_message again, so an object should carry one
 * request at a time. Callbacks have to be set before the entry method whose result they receive.
 * Listing the contacts asks only the cache.
 */
#include "core/EventsOperation.h"

#include <utility>

#include "base/logging.h"
#include "core/CacheManager.h"
#include "core/EventNotification.h"
#include "core/WSWrapper.h"
#include "core/cache_answer.h"

namespace Brindle {

EventsOperation::EventsOperation() : m_searchAnswered(false) {}

EventsOperation::~EventsOperation() {}

void EventsOperation::SetCallback(ContactCallback callback, const CallerLoop& loop) {
  m_contactCallback = HeldContact::Hold(std::move(callback));
  // The three overloads share m_loop, so the loop passed last is used for whichever callback is
  // answered.
  m_loop = loop;
}

void EventsOperation::SetCallback(AccountListCallback callback, const CallerLoop& loop) {
  m_accountListCallback = HeldAccountList::Hold(std::move(callback));
  m_loop = loop;
}

void EventsOperation::SetCallback(ContactListCallback callback, const CallerLoop& loop) {
  m_contactListCallback = HeldContactList::Hold(std::move(callback));
  m_loop = loop;
}

void EventsOperation::StartRequest(const scoped_refptr<Transfer::WSClient>& client,
                                   EventsRequestKind kind) {
  m_request = new ReplyCollector(this, kind);
  m_request->HoldOwner(this);
  // Only these two kinds have a message read from their reply in OnReplyCompleted, and the name
  // must match the type asked for there. Modify and delete are judged by success alone.
  if (kind == ADD_CONTACT) m_request->ExpectMessage("Protobuf.Contact");
  if (kind == SEARCH_USERS) m_request->ExpectMessage("Protobuf.AccountList");
  // A request that can't start is answered as a failed one.
  m_request->StartOrFail(client, -2);
}

scoped_refptr<Protobuf::Contact> EventsOperation::MessageAsContact() {
  // The type name is compared first because the static_cast below checks nothing at run time.
  // Handlers treat the null result as nothing to do.
  if (!CHECKED(m_message && m_message->GetTypeName() == "Protobuf.Contact")) return nullptr;
  return scoped_refptr<Protobuf::Contact>(static_cast<Protobuf::Contact*>(m_message.get()));
}

// Entry methods ---------------------------------------------------------------

void EventsOperation::AddNewContact(const scoped_refptr<Protobuf::Contact>& contact) {
  // A null contact ends here: no request is sent and neither callback nor notification follows.
  if (!contact) return;
  m_message = contact;
  StartRequest(WSWrapper::GetInstance()->AddContact(*contact), ADD_CONTACT);
}

void EventsOperation::ModifyNewContact(const scoped_refptr<Protobuf::Contact>& contact) {
  if (!contact) return;
  // Kept because the reply brings back only success or failure; OnModifyNewContact takes the
  // contact itself from here.
  m_message = contact;
  StartRequest(WSWrapper::GetInstance()->ModifyContact(*contact), MODIFY_CONTACT);
}

void EventsOperation::DeleteNewContact(const scoped_refptr<Protobuf::Contact>& contact) {
  if (!contact) return;
  m_message = contact;
  StartRequest(WSWrapper::GetInstance()->DeleteContact(*contact), DELETE_CONTACT);
}

void EventsOperation::SearchContacts(const std::string& keyword) {
  // The builder escapes the keyword as a query value.
  StartRequest(WSWrapper::GetInstance()->SearchUsers(keyword), SEARCH_USERS);
}

void EventsOperation::GetAllNewContacts() {
  cache::CacheManager::GetInstance()->GetAllNewContacts(
      CacheAnswer(this, &EventsOperation::OnGetAllNewContacts));
}

void EventsOperation::OnGetAllNewContacts(const scoped_refptr<Protobuf::ContactList>& contacts) {
  if (CHECKED(m_contactListCallback)) m_contactListCallback->Answer(FROM_HERE, m_loop, contacts);
}

// Replies ---------------------------------------------------------------------------

void EventsOperation::OnAddNewContact(const scoped_refptr<Protobuf::Contact>& contact) {
  if (!contact) {
    // The caller's callback hears only of a contact the service made; the
    // failure goes to the hub (a page may show the contact already).
    if (scoped_refptr<Protobuf::Contact> asked = MessageAsContact())
      EventNotification::PostNotify(FROM_HERE, &EventNotification::NotifyAddContactError, asked);
    return;
  }
  // What gets cached is the contact from the reply, not the one that was sent.
  cache::CacheManager::GetInstance()->AddNewContact(contact);
  if (m_contactCallback) {
    m_contactCallback->Answer(FROM_HERE, m_loop, contact);
    // Dropped once answered, so a later add on this object cannot answer it again.
    m_contactCallback = nullptr;
  }
}

void EventsOperation::OnModifyNewContact(bool ok) {
  scoped_refptr<Protobuf::Contact> contact = MessageAsContact();
  if (!contact) return;
  if (ok) {
    // The cache changes only after the service has accepted the edit, which is why a refused edit
    // can still find the earlier contact there.
    cache::CacheManager::GetInstance()->ChangeNewContact(contact);
    return;
  }
  // The cache still holds the contact as it was: that goes with the failure.
  cache::CacheManager::GetInstance()->GetAllNewContacts(
      CacheAnswer(this, &EventsOperation::OnModifyRefusedCached));
}

void EventsOperation::OnModifyRefusedCached(const scoped_refptr<Protobuf::ContactList>& contacts) {
  scoped_refptr<Protobuf::Contact> sent = MessageAsContact();
  if (!sent) return;
  // Stays null when the list is null or has no matching id; the failure is posted all the same,
  // without a stored contact.
  scoped_refptr<Protobuf::Contact> stored;
  for (int i = 0; contacts && i < contacts->contacts_size(); ++i) {
    if (contacts->contacts(i).contractid() == sent->contractid()) {
      // Copied into an object of its own, since the entry belongs to the list. With ids 4, 7, 9
      // and 7 sent, the entry at index 1 is copied and the loop stops.
      stored = new Protobuf::Contact(contacts->contacts(i));
      break;
    }
  }
  EventNotification::PostNotify(FROM_HERE, &EventNotification::NotifyModifyContactError, sent,
                                stored);
}

void EventsOperation::OnDeleteNewContact(bool ok) {
  scoped_refptr<Protobuf::Contact> contact = MessageAsContact();
  if (!contact) return;
  // A refused delete leaves the cache as it is and only posts the error.
  if (ok)
    cache::CacheManager::GetInstance()->RemoveNewContact(contact);
  else
    EventNotification::PostNotify(FROM_HERE, &EventNotification::NotifyDeleteContactError, contact);
}

void EventsOperation::OnSearchContacts(const scoped_refptr<Protobuf::AccountList>& accounts) {
  if (m_searchAnswered) return;
  // Set before the callback is looked at and not reset by a new search, so only the first result
  // on this object is delivered.
  m_searchAnswered = true;
  if (CHECKED(m_accountListCallback)) m_accountListCallback->Answer(FROM_HERE, m_loop, accounts);
}

void EventsOperation::OnReplyCompleted(ReplyCollector* reply) {
  switch (reply->kind()) {
    case ADD_CONTACT:
      // The service's contact counts whatever else the reply says.
      OnAddNewContact(reply->Message<Protobuf::Contact>());
      break;
    case MODIFY_CONTACT: OnModifyNewContact(reply->succeeded()); break;
    case DELETE_CONTACT: OnDeleteNewContact(reply->succeeded()); break;
    case SEARCH_USERS:
      // Answered whatever came: a reply without the list (an empty body,
      // plain text) is answered without one, as a failed request is.
      OnSearchContacts(reply->Message<Protobuf::AccountList>());
      break;
  }
}

}  // namespace Brindle
