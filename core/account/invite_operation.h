#ifndef CORE_ACCOUNT_INVITE_OPERATION_H_
#define CORE_ACCOUNT_INVITE_OPERATION_H_

#include <string>

#include "base/basictypes.h"
#include "base/ref_counted.h"
#include "core/account/invite_manager.h"
#include "core/net/reply_collector.h"
#include "core/net/ws_client.h"

class WSWrapper;

namespace Brindle {

// One invitation request ("token/tgs"), run on the Worker thread, built with
// the manager it answers and the request factory (both outlive it).
class InviteOperation : public base::RefCountedThreadSafe<InviteOperation>,
                        public ReplyCollector::Owner {
 public:
  InviteOperation(InviteID id, InviteManager* manager, WSWrapper* transport);

  // Worker thread: builds and starts the request.
  void Start();
  // Starts |client|. A request that cannot be started is answered, on a
  // later turn, as failed (no reply, no text).
  void StartClient(const scoped_refptr<Transfer::WSClient>& client);
  // The collector of the request, made ready (StartClient starts it).
  scoped_refptr<ReplyCollector> NewRequest();

  // ReplyCollector::Owner (Worker thread): the result goes to the invite
  // manager.
  void OnReplyCompleted(ReplyCollector* reply) override;

  InviteID id() const { return m_id; }

 private:
  friend class base::RefCountedThreadSafe<InviteOperation>;
  ~InviteOperation();

  scoped_refptr<ReplyCollector> m_request;
  InviteID m_id;
  InviteManager* const m_manager;
  WSWrapper* const m_transport;

  DISALLOW_COPY_AND_ASSIGN(InviteOperation);
};

}  // namespace Brindle

#endif  // CORE_ACCOUNT_INVITE_OPERATION_H_
