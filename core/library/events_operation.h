#ifndef CORE_LIBRARY_EVENTS_OPERATION_H_
#define CORE_LIBRARY_EVENTS_OPERATION_H_

#include <string>
#include <utility>

#include "base/basictypes.h"
#include "base/caller_loop.h"
#include "base/once_callback.h"
#include "base/ref_counted.h"
#include "core/library/operation_parts.h"
#include "core/library/pending_edits.h"
#include "core/net/reply_collector.h"
#include "core/net/ws_client.h"
#include "core/proto/message_ref.h"
#include "core/runtime/held_callback.h"
#include "core/runtime/unique_id.h"

namespace Brindle {

class WaitingLookUps;

// One contact request of the photo provider, carried out on the Worker
// thread: adding, changing and deleting a contact on the service (and then
// in the cached contacts), reading the cached contacts and searching users.
class EventsOperation : public base::RefCountedThreadSafe<EventsOperation>,
                        public ReplyCollector::Owner {
 public:
  enum EventsRequestKind {
    ADD_CONTACT = 0,
    MODIFY_CONTACT,
    DELETE_CONTACT,
    SEARCH_USERS,
    // The user's contacts at the service, asked for after an add whose
    // reply was lost.
    FIND_ADDED_CONTACT
  };

  // The caller's callbacks.
  using ContactCallback = base::OnceCallback<void(scoped_refptr<Protobuf::Contact>)>;
  using AccountListCallback = base::OnceCallback<void(scoped_refptr<Protobuf::AccountList>)>;
  using ContactListCallback = base::OnceCallback<void(scoped_refptr<Protobuf::ContactList>)>;

  // The holders of the caller's callbacks, one for each kind of answer.
  typedef HeldCallback<void(scoped_refptr<Protobuf::Contact>)> HeldContact;
  typedef HeldCallback<void(scoped_refptr<Protobuf::AccountList>)> HeldAccountList;
  typedef HeldCallback<void(scoped_refptr<Protobuf::ContactList>)> HeldContactList;

  // What a contacts operation is built with (the photo provider hands
  // them out): each outlives it (see PhotoProvider::Parts).
  struct Parts : OperationParts {
    // The contacts' changes the service has not answered yet.
    ContactEdits* edits = nullptr;
    // Where the look-up of an add whose reply was lost waits through the
    // service's trouble (null: a failed look-up fails the add).
    WaitingLookUps* look_ups = nullptr;
  };

  explicit EventsOperation(const Parts& parts);

  // Caller's thread, before the entry method is posted: the callback the
  // entry method answers (an empty one: no answer), and the caller's loop.
  void SetCallback(ContactCallback callback, const CallerLoop& loop);
  void SetCallback(AccountListCallback callback, const CallerLoop& loop);
  void SetCallback(ContactListCallback callback, const CallerLoop& loop);
  void SetLoop(const CallerLoop& loop) { m_loop = loop; }
  // Caller's thread, before the entry method is posted: the change is one
  // kept from the last run (core/library/kept_changes.h), under |id|.
  void set_kept_id(const UniqueID& id) { m_keptId = id; }

  // Entry methods (Worker thread).
  void AddNewContact(const scoped_refptr<Protobuf::Contact>& contact);
  void ModifyNewContact(const scoped_refptr<Protobuf::Contact>& contact);
  void DeleteNewContact(const scoped_refptr<Protobuf::Contact>& contact);
  void SearchContacts(const std::string& keyword);
  void GetAllNewContacts();

  // Answers of the cache (Worker thread).
  void OnGetAllNewContacts(const scoped_refptr<Protobuf::ContactList>& contacts);
  void OnContactBeforeChange(const scoped_refptr<Protobuf::ContactList>& contacts);
  void OnModifyTakenCached(const scoped_refptr<Protobuf::ContactList>& contacts);
  void OnContactChangeStored(const scoped_refptr<Protobuf::ContactList>& contacts);
  void OnModifyRefusedCached(const scoped_refptr<Protobuf::ContactList>& contacts);

  // ReplyCollector::Owner (Worker thread).
  void OnReplyCompleted(ReplyCollector* reply) override;

 private:
  friend class base::RefCountedThreadSafe<EventsOperation>;
  ~EventsOperation();

  void StartRequest(const scoped_refptr<Transfer::WSClient>& client, EventsRequestKind kind);
  // A nickname change or a delete waits for the contact's changes before
  // it (core/library/pending_edits.h); SendContactChange sends it, and its answer
  // resolves it.
  void QueueContactChange(EventsRequestKind kind);
  void SendContactChange();
  void ResolveContactChange();

  void OnAddNewContact(const scoped_refptr<Protobuf::Contact>& contact);
  // The add's reply was lost (or it timed out after sending): the service
  // may have added the contact, which is looked for among the user's
  // contacts at the service before the add is told failed. A look-up that
  // fails for the service's trouble is asked again, however long that lasts
  // (core/library/waiting_look_ups.h).
  void FindAddedContact();
  void OnFindAddedContact(ReplyCollector* reply);
  void OnModifyNewContact(bool ok);
  void OnDeleteNewContact(bool ok);
  void OnSearchContacts(const scoped_refptr<Protobuf::AccountList>& accounts);
  scoped_refptr<Protobuf::Contact> MessageAsContact();

  const Parts m_parts;
  scoped_refptr<HeldContact> m_contactCallback;
  scoped_refptr<HeldAccountList> m_accountListCallback;
  scoped_refptr<HeldContactList> m_contactListCallback;
  // The caller's loop: results are answered there (at once, on the Worker,
  // when the caller had none).
  CallerLoop m_loop;
  scoped_refptr<google::protobuf::Message> m_message;
  // A nickname change or a delete: the contact's ids and the nickname it
  // sets, and which of the two it is.
  scoped_refptr<Protobuf::Contact> m_change;
  // A change the service took: its token while it settles in the cache.
  uint64 m_settleToken = 0;
  // The change as kept over an exit until it is answered
  // (core/library/kept_changes.h); unset when none is kept.
  UniqueID m_keptId;
  EventsRequestKind m_changeKind;
  scoped_refptr<ReplyCollector> m_request;
  // A search: its answer went to the caller.
  bool m_searchAnswered;

  DISALLOW_COPY_AND_ASSIGN(EventsOperation);
};

}  // namespace Brindle

#endif  // CORE_LIBRARY_EVENTS_OPERATION_H_
