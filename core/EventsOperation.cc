#include "core/EventsOperation.h"

#include <utility>

#include "base/logging.h"
#include "core/CacheManager.h"
#include "core/WSWrapper.h"
#include "core/cache_answer.h"

namespace Brindle {

EventsOperation::EventsOperation() : m_searchAnswered(false) {}

EventsOperation::~EventsOperation() {}

void EventsOperation::SetCallback(const scoped_refptr<ObjectStorage>& callback,
                                  const CallerLoop& loop) {
  m_callback = callback;
  m_loop = loop;
}

void EventsOperation::StartRequest(const scoped_refptr<Transfer::WSClient>& client,
                                   EventsRequestKind kind) {
  scoped_refptr<EventsOperationDelegate> delegate(
      new EventsOperationDelegate(this, client.get(), kind));
  m_delegate = delegate;
  if (!client || !client->Start(delegate.get())) {
    // A request that can't start is answered as a failed one.
    delegate->OnCompletedRequest(net::URLRequestStatus(net::URLRequestStatus::FAILED, -2),
                                 std::string(), base::Time());
  }
}

scoped_refptr<Protobuf::Contact> EventsOperation::MessageAsContact() {
  if (!CHECKED(m_message && m_message->GetTypeName() == "Protobuf.Contact")) return nullptr;
  return scoped_refptr<Protobuf::Contact>(static_cast<Protobuf::Contact*>(m_message.get()));
}

// Entry methods ---------------------------------------------------------------

void EventsOperation::AddNewContact(const scoped_refptr<Protobuf::Contact>& contact) {
  if (!contact) return;
  m_message = contact;
  StartRequest(WSWrapper::GetInstance()->AddContact(*contact), ADD_CONTACT);
}

void EventsOperation::ModifyNewContact(const scoped_refptr<Protobuf::Contact>& contact) {
  if (!contact) return;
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
  AnswerHeldCallback<ContactListCallback>(FROM_HERE, &m_callback, m_loop,
                                          "m_callback->QueryObject(callback)", contacts);
}

// Replies ---------------------------------------------------------------------------

void EventsOperation::OnAddNewContact(const scoped_refptr<Protobuf::Contact>& contact) {
  // A failed add is silent.
  if (!contact) return;
  cache::CacheManager::GetInstance()->AddNewContact(contact);
  AnswerHeldCallback<ContactCallback>(FROM_HERE, &m_callback, m_loop, nullptr, contact);
}

void EventsOperation::OnModifyNewContact(bool ok) {
  scoped_refptr<Protobuf::Contact> contact = MessageAsContact();
  if (ok && contact) cache::CacheManager::GetInstance()->ChangeNewContact(contact);
}

void EventsOperation::OnDeleteNewContact(bool ok) {
  scoped_refptr<Protobuf::Contact> contact = MessageAsContact();
  if (ok && contact) cache::CacheManager::GetInstance()->RemoveNewContact(contact);
}

void EventsOperation::OnSearchContacts(const scoped_refptr<Protobuf::AccountList>& accounts) {
  if (m_searchAnswered) return;
  m_searchAnswered = true;
  AnswerHeldCallback<AccountListCallback>(FROM_HERE, &m_callback, m_loop,
                                          "m_callback->QueryObject(callback)", accounts);
}

void EventsOperation::OnReplyMessage(EventsOperationDelegate* delegate,
                                     const scoped_refptr<google::protobuf::Message>& message) {
  switch (delegate->kind()) {
    case ADD_CONTACT:
      if (!CHECKED(message) || !CHECKED(message->GetTypeName() == "Protobuf.Contact")) return;
      OnAddNewContact(
          scoped_refptr<Protobuf::Contact>(static_cast<Protobuf::Contact*>(message.get())));
      break;
    case SEARCH_USERS:
      if (!message || message->GetTypeName() != "Protobuf.AccountList") return;
      OnSearchContacts(
          scoped_refptr<Protobuf::AccountList>(static_cast<Protobuf::AccountList*>(message.get())));
      break;
    default:
      break;
  }
}

void EventsOperation::OnRequestCompleted(EventsOperationDelegate* delegate, bool success) {
  switch (delegate->kind()) {
    case ADD_CONTACT:
      if (!success) OnAddNewContact(nullptr);
      break;
    case MODIFY_CONTACT:
      OnModifyNewContact(success);
      break;
    case DELETE_CONTACT:
      OnDeleteNewContact(success);
      break;
    case SEARCH_USERS:
      if (!success) OnSearchContacts(nullptr);
      break;
  }
}

// EventsOperationDelegate -----------------------------------------------------------

EventsOperationDelegate::EventsOperationDelegate(EventsOperation* operation,
                                                 Transfer::WSClient* client,
                                                 EventsOperation::EventsRequestKind kind)
    : m_operation(operation), m_client(client), m_kind(kind), m_status(0), m_wrongData(false) {}

EventsOperationDelegate::~EventsOperationDelegate() {
  if (m_client) {
    m_client->Cancel();
    m_client->DetachDelegate();
  }
}

void EventsOperationDelegate::OnReceivedResponse(const Transfer::ResourceResponseInfo& info) {
  m_status = info.response_code();
}

void EventsOperationDelegate::OnReceivedMessage(
    const std::string& name, const scoped_refptr<google::protobuf::Message>& message) {
  if (m_operation) m_operation->OnReplyMessage(this, message);
}

void EventsOperationDelegate::OnReceivedWrongData() { m_wrongData = true; }

void EventsOperationDelegate::OnCompletedRequest(const net::URLRequestStatus& status,
                                                 const std::string& security_info,
                                                 const base::Time& completion_time) {
  scoped_refptr<EventsOperationDelegate> self(this);
  m_client = nullptr;
  bool success =
      !m_wrongData && m_status == 200 && status.status() == net::URLRequestStatus::SUCCESS;
  scoped_refptr<EventsOperation> operation;
  operation.swap(m_operation);
  if (operation) operation->OnRequestCompleted(this, success);
}

void EventsOperationDelegate::OnSSLCertificateError(Transfer::SSLErrorHandler* handler) {
  NOTREACHED();
}

}  // namespace Brindle
