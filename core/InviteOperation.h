#ifndef CORE_INVITEOPERATION_H_
#define CORE_INVITEOPERATION_H_

#include <string>

#include "base/basictypes.h"
#include "base/ref_counted.h"
#include "core/InviteManager.h"
#include "core/Net/ws_client.h"

namespace Brindle {

class InviteOperationDelegate;

// One invitation request ("token/tgs"), run on the Worker thread.
class InviteOperation : public base::RefCountedThreadSafe<InviteOperation> {
 public:
  explicit InviteOperation(InviteID id);

  // Worker thread: builds and starts the request.
  void Start();
  // Starts |client| with a new delegate. A request that cannot be started
  // is answered at once as failed (no reply, no text).
  void StartClient(const scoped_refptr<Transfer::WSClient>& client);

  // Called by the delegate at completion (Worker thread).
  void OnRequestCompleted(InviteOperationDelegate* delegate, const net::URLRequestStatus& status);

  InviteID id() const { return m_id; }

 private:
  friend class base::RefCountedThreadSafe<InviteOperation>;
  ~InviteOperation();

  scoped_refptr<InviteOperationDelegate> m_delegate;
  InviteID m_id;

  DISALLOW_COPY_AND_ASSIGN(InviteOperation);
};

// Collects the reply of one invitation request.
class InviteOperationDelegate : public Transfer::WSResponseDelegate,
                                public base::RefCountedThreadSafe<InviteOperationDelegate> {
 public:
  InviteOperationDelegate(InviteOperation* operation, Transfer::WSClient* client);

  void OnReceivedResponse(const Transfer::ResourceResponseInfo& info) override;
  void OnReceivedData(const char* data, int32 length) override;
  void OnReceivedWrongData() override;
  void OnCompletedRequest(const net::URLRequestStatus& status, const std::string& security_info,
                          const base::Time& completion_time) override;
  void OnSSLCertificateError(Transfer::SSLErrorHandler* handler) override;

  int status_code() const { return m_statusCode; }
  bool data_good() const { return m_dataGood; }
  const std::string& body() const { return m_body; }

 private:
  friend class base::RefCountedThreadSafe<InviteOperationDelegate>;
  virtual ~InviteOperationDelegate();

  scoped_refptr<InviteOperation> m_operation;
  scoped_refptr<Transfer::WSClient> m_client;
  int m_statusCode;
  bool m_dataGood;
  std::string m_body;

  DISALLOW_COPY_AND_ASSIGN(InviteOperationDelegate);
};

}  // namespace Brindle

#endif  // CORE_INVITEOPERATION_H_
