/*
 * Carries one web-service request from the caller's thread to the Worker and its answer back.
 * Start posts StartOnWorker, which gives the client a delegate; the delegate gathers the HTTP
 * status, the bad-data mark and the body, and OnCompletedRequest turns them into a success or an
 * error code. That result is posted to the loop recorded when a callback was set, so callbacks
 * must be set before Start. While the request runs, it and its delegate hold references to each
 * other, and each way out has to break that cycle.
 */
#include "core/data_request.h"

#include "base/logging.h"
#include "base/message_loop.h"
#include "base/task.h"
#include "core/Net/resource_response_info.h"
#include "core/Net/url_request_status.h"
#include "core/Net/ws_client.h"
#include "core/brindle_thread.h"

namespace Brindle {

namespace internal {

// Hears the reply of one data request on the Worker thread.
class DataRequestDelegate final : public Transfer::WSResponseDelegate,
                                  public base::RefCountedThreadSafe<DataRequestDelegate> {
 public:
  DataRequestDelegate(DataRequest* request, Transfer::WSClient* client)
      : m_request(request), m_client(client), m_httpStatus(0), m_wrongData(false) {}

  void OnReceivedResponse(const Transfer::ResourceResponseInfo& info) override {
    m_httpStatus = info.response_code();
  }

  void OnReceivedWrongData() override { m_wrongData = true; }

  void OnCompletedRequest(const net::URLRequestStatus& status, const std::string& security_info,
                          const base::Time& completion_time) override {
    // The request drops its reference to this delegate during the call below; self keeps the
    // object alive until the last line.
    scoped_refptr<DataRequestDelegate> self(this);
    scoped_refptr<Transfer::WSClient> client;
    // With m_client emptied, the destructor will not cancel a request that has already finished.
    client.swap(m_client);
    if (client) m_body = new base::RefCountedString(client->GetResponseData());
    m_completedClient = client;
    scoped_refptr<DataRequest> request;
    // Emptied before the call, so a second completion would find no request to report to.
    request.swap(m_request);
    if (request) request->OnCompletedRequest(this, status);
    m_completedClient = nullptr;
  }

  void OnSSLCertificateError(Transfer::SSLErrorHandler* handler) override {
    // The transport fails the request after this notice.
    NOTREACHED();
  }

  // The start was refused: nothing will ever answer, so let go of both.
  void Abandon() {
    // Also keeps the destructor from cancelling a client that never started.
    m_client = nullptr;
    m_request = nullptr;
  }

  int http_status() const { return m_httpStatus; }
  bool wrong_data() const { return m_wrongData; }
  const scoped_refptr<base::RefCountedString>& body() const { return m_body; }
  // The client during OnCompletedRequest, for deciphering the body.
  Transfer::WSClient* completed_client() const { return m_completedClient.get(); }

 private:
  friend class base::RefCountedThreadSafe<DataRequestDelegate>;
  ~DataRequestDelegate() {
    // A client still held here neither completed nor was abandoned, so its request is cancelled
    // and its tie to this object cut.
    if (m_client) {
      m_client->Cancel();
      m_client->DetachDelegate();
    }
  }

  scoped_refptr<DataRequest> m_request;
  scoped_refptr<Transfer::WSClient> m_client;
  scoped_refptr<Transfer::WSClient> m_completedClient;
  int m_httpStatus;
  bool m_wrongData;
  scoped_refptr<base::RefCountedString> m_body;
};

}  // namespace internal

DataRequest::DataRequest(const scoped_refptr<Transfer::WSClient>& client)
    : m_context(nullptr), m_priority(3), m_decryptReply(true), m_client(client) {}

DataRequest::~DataRequest() {}

void DataRequest::SetCallback(SuccessCallback* callback) {
  m_callback = callback ? NewObjectStorage(callback) : nullptr;
  m_context = nullptr;
  // Both setters record the calling thread's loop in the same field, so the later call decides
  // where success and error alike arrive.
  m_ownerLoop = CallerLoop::Current();
}

void DataRequest::SetErrorCallback(ErrorCallback* callback) {
  error_callback_ = callback ? NewObjectStorage(callback) : nullptr;
  m_context = nullptr;
  m_ownerLoop = CallerLoop::Current();
}

bool DataRequest::Start() {
  if (BrindleThread::PostTask(BrindleThread::WORKER, FROM_HERE,
                              NewRunnableMethod(this, &DataRequest::StartOnWorker))) {
    return true;
  }
  // The Worker did not take the task. The error is posted rather than run here, so the callback is
  // not entered from inside Start.
  m_ownerLoop.Post(FROM_HERE, NewRunnableMethod(this, &DataRequest::NotifyError, 0));
  return false;
}

void DataRequest::StartOnWorker() {
  scoped_refptr<Transfer::WSClient> client;
  // Taking the client out makes the request good for one start: a second Start finds none and ends
  // in error 0.
  client.swap(m_client);
  if (!client) {
    m_ownerLoop.Post(FROM_HERE, NewRunnableMethod(this, &DataRequest::NotifyError, 0));
    return;
  }
  scoped_refptr<internal::DataRequestDelegate> delegate(
      new internal::DataRequestDelegate(this, client.get()));
  client->SetPriority(m_priority);
  // The body is deciphered here, where a failure can be told from a body
  // that was never enciphered.
  client->SetDecryptRawData(false);
  client->SetKeepRawData(true);
  // Set before the client starts, because completion clears it; set afterwards, it could restore
  // the cycle if the answer came from within Start.
  m_delegate = delegate;
  if (!client->Start(delegate.get())) {
    // Nothing will answer: break the cycle between the request and its
    // delegate and report the failure.
    delegate->Abandon();
    m_delegate = nullptr;
    m_ownerLoop.Post(FROM_HERE, NewRunnableMethod(this, &DataRequest::NotifyError, 0));
  }
}

void DataRequest::OnCompletedRequest(internal::DataRequestDelegate* delegate,
                                     const net::URLRequestStatus& status) {
  // Without a loop there is nowhere to post an answer, but the delegate must still be dropped to
  // break the cycle.
  if (!CHECKED(m_ownerLoop)) {
    m_delegate = nullptr;
    return;
  }
  scoped_refptr<internal::DataRequestDelegate> keep(delegate);
  m_delegate = nullptr;

  // The order of the tests decides the code: a failed transport gives 0 whatever status had come
  // in, a 404 gives 404 even if the data was also marked wrong, and wrong data under a 200 gives
  // 0.
  if (!status.is_success()) {
    m_ownerLoop.Post(FROM_HERE, NewRunnableMethod(this, &DataRequest::NotifyError, 0));
    return;
  }
  if (delegate->http_status() != 200) {
    m_ownerLoop.Post(FROM_HERE,
                     NewRunnableMethod(this, &DataRequest::NotifyError, delegate->http_status()));
    return;
  }
  if (delegate->wrong_data()) {
    m_ownerLoop.Post(FROM_HERE, NewRunnableMethod(this, &DataRequest::NotifyError, 0));
    return;
  }
  scoped_refptr<base::RefCountedString> body = delegate->body();
  if (!body) body = new base::RefCountedString;
  Transfer::WSClient* client = delegate->completed_client();
  if (m_decryptReply && body->size() > 0 && client && client->transfer_key()) {
    // DecryptData works in place, so it gets a copy and the delegate's shared body stays as
    // received.
    std::string plain = body->data();
    if (!client->DecryptData(&plain)) {
      LOG(ERROR) << "decrypt data error.";
      m_ownerLoop.Post(FROM_HERE, NewRunnableMethod(this, &DataRequest::NotifyError, 0));
      return;
    }
    body = new base::RefCountedString(std::move(plain));
  }
  m_ownerLoop.Post(FROM_HERE, NewRunnableMethod(this, &DataRequest::NotifySuccess, body));
}

void DataRequest::NotifySuccess(scoped_refptr<base::RefCountedString> body) {
  if (!m_callback) return;
  SuccessCallback* call = nullptr;
  if (!m_callback->QueryObject(&call)) {
    CHECK(m_callback->QueryObject(&call));
    return;
  }
  if (!body) body = new base::RefCountedString;
  // The first argument is null here: the constructor and both setters store null in m_context.
  call->Run(m_context, body);
}

void DataRequest::NotifyError(int32 code) {
  // Without an error callback a failure ends here unreported, so a caller that set only the
  // success callback hears nothing.
  if (!error_callback_) return;
  ErrorCallback* call = nullptr;
  if (!error_callback_->QueryObject(&call)) {
    CHECK(error_callback_->QueryObject(&call));
    return;
  }
  call->Run(m_context, code);
}

}  // namespace Brindle
