#ifndef CORE_DATA_REQUEST_H_
#define CORE_DATA_REQUEST_H_

#include "base/basictypes.h"
#include "base/callback.h"
#include "base/caller_loop.h"
#include "base/ref_counted.h"
#include "core/object_storage.h"

namespace Transfer {
class WSClient;
}
namespace net {
class URLRequestStatus;
}

namespace Brindle {

namespace internal {
class DataRequestDelegate;
}

// One web-service request whose reply is plain text or JSON. The raw body
// comes back on the thread that set the callbacks: to the success callback
// when the request completed with HTTP status 200 (an empty body is an
// empty string), otherwise to the error callback with the HTTP status, or 0
// when the request failed, was cancelled, could not start or its body could
// not be deciphered.
class DataRequest : public base::RefCountedThreadSafe<DataRequest> {
 public:
  typedef Callback2<void*, scoped_refptr<base::RefCountedString> >::Type SuccessCallback;
  typedef Callback2<void*, int32>::Type ErrorCallback;

  explicit DataRequest(const scoped_refptr<Transfer::WSClient>& client);

  // Take ownership of the callback (the previous one is deleted); the
  // calling thread's loop receives the answer.
  void SetCallback(SuccessCallback* callback);
  void SetErrorCallback(ErrorCallback* callback);

  // Whether the reply body is deciphered with the transfer key (default on).
  void set_decrypt_reply(bool decrypt) { m_decryptReply = decrypt; }
  void set_priority(int32 priority) { m_priority = priority; }

  // Sends the request from the Worker thread. False when the Worker does
  // not run; the error callback then gets 0.
  bool Start();

 private:
  friend class base::RefCountedThreadSafe<DataRequest>;
  friend class internal::DataRequestDelegate;
  ~DataRequest();

  void StartOnWorker();
  void OnCompletedRequest(internal::DataRequestDelegate* delegate,
                          const net::URLRequestStatus& status);
  void NotifySuccess(scoped_refptr<base::RefCountedString> body);
  void NotifyError(int32 code);

  void* m_context;
  scoped_refptr<ObjectStorage> m_callback;
  scoped_refptr<ObjectStorage> error_callback_;
  scoped_refptr<internal::DataRequestDelegate> m_delegate;
  CallerLoop m_ownerLoop;
  int32 m_priority;
  bool m_decryptReply;
  scoped_refptr<Transfer::WSClient> m_client;

  DISALLOW_COPY_AND_ASSIGN(DataRequest);
};

}  // namespace Brindle

#endif  // CORE_DATA_REQUEST_H_
