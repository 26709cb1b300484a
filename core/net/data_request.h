#ifndef CORE_NET_DATA_REQUEST_H_
#define CORE_NET_DATA_REQUEST_H_

#include "base/basictypes.h"
#include "base/caller_loop.h"
#include "base/once_callback.h"
#include "base/ref_counted.h"
#include "core/net/reply_collector.h"

namespace Brindle {

// One web-service request whose reply is plain text or JSON. The raw body
// comes back on the thread that set the callbacks: to the success callback
// when the request completed with HTTP status 200 (an empty body is an
// empty string), otherwise to the error callback with the HTTP status, or 0
// when the request failed, was cancelled, could not start or its body could
// not be deciphered.
class DataRequest : public base::RefCountedThreadSafe<DataRequest>, private ReplyCollector::Owner {
 public:
  using SuccessCallback = base::OnceCallback<void(void*, scoped_refptr<base::RefCountedString>)>;
  using ErrorCallback = base::OnceCallback<void(void*, int32)>;

  explicit DataRequest(const scoped_refptr<Transfer::WSClient>& client);

  // Take the callback (the previous one is destroyed); the calling thread's
  // loop receives the answer, and the callback that answers is destroyed
  // there once run.
  void SetCallback(SuccessCallback callback);
  void SetErrorCallback(ErrorCallback callback);

  // Whether the reply body is deciphered with the transfer key (default on).
  void set_decrypt_reply(bool decrypt) { decrypt_reply_ = decrypt; }
  void set_priority(int32 priority) { priority_ = priority; }

  // Sends the request from the Worker thread. False when the Worker does
  // not run; the error callback then gets 0.
  bool Start();

 private:
  friend class base::RefCountedThreadSafe<DataRequest>;
  ~DataRequest();

  void StartOnWorker();
  // ReplyCollector::Owner (Worker thread).
  void OnReplyCompleted(ReplyCollector* reply) override;
  void NotifySuccess(scoped_refptr<base::RefCountedString> body);
  void NotifyError(int32 code);

  void* context_;
  SuccessCallback callback_;
  ErrorCallback error_callback_;
  scoped_refptr<ReplyCollector> request_;
  CallerLoop owner_loop_;
  int32 priority_;
  bool decrypt_reply_;
  scoped_refptr<Transfer::WSClient> client_;

  DISALLOW_COPY_AND_ASSIGN(DataRequest);
};

}  // namespace Brindle

#endif  // CORE_NET_DATA_REQUEST_H_
