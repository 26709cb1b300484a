/*
 * Carries one request from the caller's thread to the Worker and its answer back. Start posts
 * StartOnWorker, which hands the client to a ReplyCollector; OnReplyCompleted then sorts the
 * outcome, deciphers the body if needed, and posts NotifySuccess or NotifyError to the loop
 * recorded by the setters. Each posted task holds a reference to the request, so it lives until
 * the task has run.
 */
#include "core/net/data_request.h"

#include <utility>

#include "base/logging.h"
#include "base/message_loop.h"
#include "base/once_closure.h"
#include "core/net/resource_response_info.h"
#include "core/net/url_request_status.h"
#include "core/net/ws_client.h"
#include "core/runtime/brindle_thread.h"

namespace Brindle {

DataRequest::DataRequest(const scoped_refptr<Transfer::WSClient>& client)
    : context_(nullptr), priority_(3), decrypt_reply_(true), client_(client) {}

DataRequest::~DataRequest() {}

// Set the callbacks before Start, since the Worker reads owner_loop_. Both setters record the
// loop, so the one called last decides where either answer arrives.
void DataRequest::SetCallback(SuccessCallback callback) {
  callback_ = std::move(callback);
  context_ = nullptr;
  owner_loop_ = CallerLoop::Current();
}

void DataRequest::SetErrorCallback(ErrorCallback callback) {
  error_callback_ = std::move(callback);
  context_ = nullptr;
  owner_loop_ = CallerLoop::Current();
}

bool DataRequest::Start() {
  if (BrindleThread::PostTask(
          BrindleThread::WORKER, FROM_HERE,
          [self = scoped_refptr<DataRequest>(this)] { self->StartOnWorker(); })) {
    return true;
  }
  // Posted rather than called, so the error callback does not run inside Start.
  owner_loop_.Post(FROM_HERE, [self = scoped_refptr<DataRequest>(this)] { self->NotifyError(0); });
  return false;
}

void DataRequest::StartOnWorker() {
  scoped_refptr<Transfer::WSClient> client;
  // Takes the client out of the request, so a second Start finds none and reports 0.
  client.swap(client_);
  if (!client) {
    owner_loop_.Post(FROM_HERE,
                     [self = scoped_refptr<DataRequest>(this)] { self->NotifyError(0); });
    return;
  }
  client->SetPriority(priority_);
  // The body is deciphered here, where a failure can be told from a body
  // that was never enciphered.
  client->SetDecryptRawData(false);
  // request_ keeps the collector referenced until OnReplyCompleted drops it. The collector is set
  // up fully before its Start.
  request_ = new ReplyCollector(this);
  request_->HoldOwner(this);
  request_->KeepBody();
  if (!request_->Start(client)) {
    // Nothing will answer: report the failure.
    request_ = nullptr;
    owner_loop_.Post(FROM_HERE,
                     [self = scoped_refptr<DataRequest>(this)] { self->NotifyError(0); });
  }
}

void DataRequest::OnReplyCompleted(ReplyCollector* reply) {
  // The reply is still read below, so the caller must hold its own reference to it during this
  // call.
  request_ = nullptr;
  if (!CHECKED(owner_loop_)) return;

  if (!reply->request_status().is_success()) {
    owner_loop_.Post(FROM_HERE,
                     [self = scoped_refptr<DataRequest>(this)] { self->NotifyError(0); });
    return;
  }
  if (reply->status_code() != 200) {
    // An HTTP failure passes its status on, such as 404; the failures around it report 0.
    owner_loop_.Post(FROM_HERE, [self = scoped_refptr<DataRequest>(this),
                                 arg = reply->status_code()] { self->NotifyError(arg); });
    return;
  }
  if (reply->wrong_data()) {
    owner_loop_.Post(FROM_HERE,
                     [self = scoped_refptr<DataRequest>(this)] { self->NotifyError(0); });
    return;
  }
  scoped_refptr<base::RefCountedString> body(new base::RefCountedString(reply->body()));
  Transfer::WSClient* client = reply->client();
  // An empty body, or a client without a transfer key, skips deciphering and the body goes on as
  // received.
  if (decrypt_reply_ && body->size() > 0 && client && client->transfer_key()) {
    std::string plain = body->data();
    if (!client->DecryptData(&plain)) {
      LOG(ERROR) << "decrypt data error.";
      owner_loop_.Post(FROM_HERE,
                       [self = scoped_refptr<DataRequest>(this)] { self->NotifyError(0); });
      return;
    }
    body = new base::RefCountedString(std::move(plain));
  }
  owner_loop_.Post(FROM_HERE,
                   [self = scoped_refptr<DataRequest>(this), body] { self->NotifySuccess(body); });
}

void DataRequest::NotifySuccess(scoped_refptr<base::RefCountedString> body) {
  if (!callback_) return;
  if (!body) body = new base::RefCountedString;
  // Moving the callback out makes it run at most once; a later call finds it empty and returns.
  std::move(callback_).Run(context_, body);
}

void DataRequest::NotifyError(int32 code) {
  if (!error_callback_) return;
  std::move(error_callback_).Run(context_, code);
}

}  // namespace Brindle
