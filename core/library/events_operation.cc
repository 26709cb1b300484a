#include "core/library/events_operation.h"

#include <utility>

#include "base/logging.h"
#include "core/cache/cache_answer.h"
#include "core/cache/cache_manager.h"
#include "core/library/hub_notices.h"
#include "core/library/kept_changes.h"
#include "core/library/waiting_look_ups.h"
#include "core/net/network_retry.h"
#include "core/net/ws_wrapper.h"
#include "core/runtime/event_notification.h"

namespace Brindle {

EventsOperation::EventsOperation(const Parts& parts)
    : m_parts(parts), m_changeKind(MODIFY_CONTACT), m_searchAnswered(false) {}

EventsOperation::~EventsOperation() {}

void EventsOperation::SetCallback(ContactCallback callback, const CallerLoop& loop) {
  m_contactCallback = HeldContact::Hold(std::move(callback));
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
  if (kind == ADD_CONTACT)
    m_request->ExpectMessage("Protobuf.Contact");
  else if (kind == FIND_ADDED_CONTACT)
    m_request->ExpectMessage("Protobuf.ContactList");
  else if (kind == SEARCH_USERS)
    m_request->ExpectMessage("Protobuf.AccountList");
  else
    m_request->ExpectStatusOnly();
  // A request that can't start is answered as a failed one.
  m_request->StartOrFail(client, -2);
}

scoped_refptr<Protobuf::Contact> EventsOperation::MessageAsContact() {
  if (!CHECKED(m_message && m_message->GetTypeName() == "Protobuf.Contact")) return nullptr;
  return scoped_refptr<Protobuf::Contact>(static_cast<Protobuf::Contact*>(m_message.get()));
}

// Entry methods ---------------------------------------------------------------

void EventsOperation::AddNewContact(const scoped_refptr<Protobuf::Contact>& contact) {
  if (!contact) return;
  m_message = contact;
  StartRequest(m_parts.transport->AddContact(*contact), ADD_CONTACT);
}

void EventsOperation::ModifyNewContact(const scoped_refptr<Protobuf::Contact>& contact) {
  if (!contact) return;
  m_message = contact;
  // The nickname is what the user changes; the rest is the service's.
  m_change = new Protobuf::Contact;
  m_change->set_ownerid(contact->ownerid());
  m_change->set_contractid(contact->contractid());
  m_change->set_memo(contact->memo());
  QueueContactChange(MODIFY_CONTACT);
}

void EventsOperation::DeleteNewContact(const scoped_refptr<Protobuf::Contact>& contact) {
  if (!contact) return;
  m_message = contact;
  m_change = new Protobuf::Contact;
  m_change->set_ownerid(contact->ownerid());
  m_change->set_contractid(contact->contractid());
  QueueContactChange(DELETE_CONTACT);
}

void EventsOperation::QueueContactChange(EventsRequestKind kind) {
  m_changeKind = kind;
  // Goes out once the contact's changes before it are answered: an edit
  // answered late never lands on a contact deleted after it.
  scoped_refptr<EventsOperation> self(this);
  m_parts.edits->Add(m_change->contractid(), this, m_change,
                     SendOnceKept(m_parts.cache,
                                  kind == DELETE_CONTACT ? KeptChangeKind::kContactDelete
                                                         : KeptChangeKind::kContactName,
                                  *m_change, &m_keptId, [self] { self->SendContactChange(); }));
}

void EventsOperation::SendContactChange() {
  if (m_changeKind == DELETE_CONTACT) {
    StartRequest(m_parts.transport->DeleteContact(*m_change), DELETE_CONTACT);
    return;
  }
  // The body is the contact as the service confirmed it, with the new
  // nickname.
  m_parts.cache->GetAllNewContacts(CacheAnswer(this, &EventsOperation::OnContactBeforeChange));
}

namespace {

scoped_refptr<Protobuf::Contact> FindContact(const scoped_refptr<Protobuf::ContactList>& contacts,
                                             int64 user_id) {
  for (int i = 0; contacts && i < contacts->contacts_size(); ++i) {
    if (contacts->contacts(i).contractid() == user_id)
      return new Protobuf::Contact(contacts->contacts(i));
  }
  return nullptr;
}

}  // namespace

void EventsOperation::OnContactBeforeChange(const scoped_refptr<Protobuf::ContactList>& contacts) {
  // A contact the cache does not hold yet (just added) goes as the caller
  // has it.
  scoped_refptr<Protobuf::Contact> body = FindContact(contacts, m_change->contractid());
  if (!body) body = new Protobuf::Contact(*MessageAsContact());
  body->MergeFrom(*m_change);
  StartRequest(m_parts.transport->ModifyContact(*body), MODIFY_CONTACT);
}

void EventsOperation::ResolveContactChange() {
  ForgetKeptChange(m_parts.cache, &m_keptId);
  m_parts.edits->Resolve(m_change->contractid(), this);
}

void EventsOperation::SearchContacts(const std::string& keyword) {
  // The builder escapes the keyword as a query value.
  StartRequest(m_parts.transport->SearchUsers(keyword), SEARCH_USERS);
}

void EventsOperation::GetAllNewContacts() {
  m_parts.cache->GetAllNewContacts(CacheAnswer(this, &EventsOperation::OnGetAllNewContacts));
}

void EventsOperation::OnGetAllNewContacts(const scoped_refptr<Protobuf::ContactList>& contacts) {
  // The contacts as the user left them: their pending changes laid over.
  if (CHECKED(m_contactListCallback)) {
    m_contactListCallback->Answer(FROM_HERE, m_loop, ContactsAsShown(*m_parts.edits, contacts));
  }
}

// Replies ---------------------------------------------------------------------------

void EventsOperation::OnAddNewContact(const scoped_refptr<Protobuf::Contact>& contact) {
  if (!contact) {
    // The caller's callback hears only of a contact the service made; the
    // failure goes to the hub (a page may show the contact already).
    if (scoped_refptr<Protobuf::Contact> asked = MessageAsContact())
      PostNotice(m_parts.hub, FROM_HERE, &EventNotification::NotifyAddContactError, asked);
    return;
  }
  m_parts.cache->AddNewContact(contact);
  if (m_contactCallback) {
    m_contactCallback->Answer(FROM_HERE, m_loop, contact);
    m_contactCallback = nullptr;
  }
}

void EventsOperation::FindAddedContact() {
  if (scoped_refptr<Protobuf::Contact> asked = MessageAsContact())
    StartRequest(m_parts.transport->GetContacts(*asked), FIND_ADDED_CONTACT);
}

void EventsOperation::OnFindAddedContact(ReplyCollector* reply) {
  scoped_refptr<Protobuf::ContactList> contacts = reply->Message<Protobuf::ContactList>();
  if (WaitingLookUps* look_ups = m_parts.look_ups) {
    // No list: the service could not say yet. Asked again, the add stays
    // unanswered meanwhile.
    scoped_refptr<EventsOperation> self(this);
    if (!contacts && look_ups->AskAgain(FROM_HERE, this, KindOfFailure(*reply),
                                        [self] { self->FindAddedContact(); })) {
      return;
    }
    look_ups->Answered(this);
  }
  // Not there (or the service would not say): the add failed as far as
  // anyone can tell, and the user may ask again.
  scoped_refptr<Protobuf::Contact> asked = MessageAsContact();
  scoped_refptr<Protobuf::Contact> found =
      asked ? FindContact(contacts, asked->contractid()) : nullptr;
  if (found) LOG(INFO) << "The contact whose add had no reply is at the service";
  OnAddNewContact(found);
}

void EventsOperation::OnModifyNewContact(bool ok) {
  if (!ok)
    LOG(WARNING) << "The service did not take the nickname of contact " << m_change->contractid();
  // The cache's contact is read again: the nickname goes over it as it is
  // now (a contact gone meanwhile stays gone), or the GUI hears it back.
  m_parts.cache->GetAllNewContacts(CacheAnswer(
      this, ok ? &EventsOperation::OnModifyTakenCached : &EventsOperation::OnModifyRefusedCached));
}

void EventsOperation::OnModifyTakenCached(const scoped_refptr<Protobuf::ContactList>& contacts) {
  scoped_refptr<Protobuf::Contact> stored = FindContact(contacts, m_change->contractid());
  if (!stored) {
    ResolveContactChange();
    return;
  }
  stored->MergeFrom(*m_change);
  cache::CacheManager* cache = m_parts.cache;
  cache->ChangeNewContact(stored);
  // Laid over the contact until the cache answers a read posted after the
  // write: a read answered meanwhile still shows the change.
  ForgetKeptChange(m_parts.cache, &m_keptId);
  m_settleToken = m_parts.edits->ResolveTaken(m_change->contractid(), this);
  cache->GetAllNewContacts(CacheAnswer(this, &EventsOperation::OnContactChangeStored));
}

void EventsOperation::OnContactChangeStored(const scoped_refptr<Protobuf::ContactList>&) {
  m_parts.edits->Settled(m_change->contractid(), m_settleToken);
}

void EventsOperation::OnModifyRefusedCached(const scoped_refptr<Protobuf::ContactList>& contacts) {
  ResolveContactChange();
  // What the user sees now: the cache's contact with the contact's other
  // changes still pending over it (a newer nickname stays).
  scoped_refptr<Protobuf::Contact> stored = FindContact(contacts, m_change->contractid());
  if (stored) m_parts.edits->Overlay(stored->contractid(), stored.get());
  PostNotice(m_parts.hub, FROM_HERE, &EventNotification::NotifyModifyContactError,
             MessageAsContact(), stored);
}

void EventsOperation::OnDeleteNewContact(bool ok) {
  scoped_refptr<Protobuf::Contact> contact = MessageAsContact();
  if (contact && ok)
    m_parts.cache->RemoveNewContact(contact);
  else if (contact)
    PostNotice(m_parts.hub, FROM_HERE, &EventNotification::NotifyDeleteContactError, contact);
  ResolveContactChange();
}

void EventsOperation::OnSearchContacts(const scoped_refptr<Protobuf::AccountList>& accounts) {
  if (m_searchAnswered) return;
  m_searchAnswered = true;
  if (CHECKED(m_accountListCallback)) m_accountListCallback->Answer(FROM_HERE, m_loop, accounts);
}

void EventsOperation::OnReplyCompleted(ReplyCollector* reply) {
  switch (reply->kind()) {
    case ADD_CONTACT: {
      // The service's contact counts whatever else the reply says.
      scoped_refptr<Protobuf::Contact> added = reply->Message<Protobuf::Contact>();
      scoped_refptr<Protobuf::Contact> asked = MessageAsContact();
      if (!added && asked && reply->request_status().may_have_been_applied()) {
        FindAddedContact();
        break;
      }
      OnAddNewContact(added);
      break;
    }
    case FIND_ADDED_CONTACT: OnFindAddedContact(reply); break;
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
