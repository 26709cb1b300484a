#include "core/account/config_operation.h"

#include <climits>
#include <list>

#include "base/logging.h"
#include "base/message_loop.h"
#include "base/once_closure.h"
#include "core/net/net_errors.h"
#include "core/net/ws_wrapper.h"
#include "core/runtime/brindle_thread.h"

namespace {

bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

}  // namespace

int ParseReplyCode(const std::string& body) {
  size_t i = 0;
  while (i < body.size() && IsSpace(body[i])) ++i;
  bool negative = false;
  if (i < body.size() && (body[i] == '+' || body[i] == '-')) {
    negative = body[i] == '-';
    ++i;
  }
  int64 value = 0;
  bool clamped = false;
  for (; i < body.size() && body[i] >= '0' && body[i] <= '9'; ++i) {
    if (clamped) continue;
    value = value * 10 + (body[i] - '0');
    if (value > static_cast<int64>(INT_MAX) + 1) clamped = true;
  }
  if (negative) {
    value = -value;
    if (clamped || value < INT_MIN) return INT_MIN;
    return static_cast<int>(value);
  }
  if (clamped || value > INT_MAX) return INT_MAX;
  return static_cast<int>(value);
}

// ConfigOperation ------------------------------------------------------------

ConfigOperation::ConfigOperation(Kind kind, const Brindle::ProfileOperationParts& parts)
    : m_kind(kind), m_parts(parts) {}

ConfigOperation::~ConfigOperation() {}

void ConfigOperation::GetSpaceInfo(int64 owner_id) {
  scoped_refptr<Transfer::WSClient> client = m_parts.transport->GetSpaceInfo(owner_id);
  StartRequest(client);
}

void ConfigOperation::UpdatePassword(const std::wstring& account_type, const std::wstring& login_id,
                                     const std::wstring& old_password,
                                     const std::wstring& new_password) {
  scoped_refptr<Transfer::WSClient> client =
      m_parts.transport->ModifyPassword(login_id, account_type, old_password, new_password);
  StartRequest(client);
}

void ConfigOperation::RequestVerifyCodeForEmail(const std::wstring& email) {
  scoped_refptr<Transfer::WSClient> client = m_parts.transport->SendMail(email);
  StartRequest(client);
}

void ConfigOperation::VerifyEmail(const std::wstring& account_type, const std::wstring& login_id,
                                  const std::wstring& email, const std::wstring& code) {
  scoped_refptr<Transfer::WSClient> client =
      m_parts.transport->VerifyEmail(login_id, account_type, email, code);
  StartRequest(client);
}

void ConfigOperation::UploadPhoto(const std::wstring& account_type, const std::wstring& login_id,
                                  const std::string& image) {
  m_image = image;
  scoped_refptr<Transfer::WSClient> client =
      m_parts.transport->UploadHeadPortrait(image, login_id, account_type);
  StartRequest(client);
}

void ConfigOperation::DownloadPhoto(const std::wstring& account_type,
                                    const std::wstring& login_id) {
  scoped_refptr<Transfer::WSClient> client;
  // The signed-in user's own avatar: no user id is sent.
  client = m_parts.transport->GetHeadPortrait(0);
  StartRequest(client);
}

scoped_refptr<Brindle::ReplyCollector> ConfigOperation::NewRequest() {
  m_request = new Brindle::ReplyCollector(this, m_kind);
  m_request->HoldOwner(this);
  m_request->KeepBody();
  return m_request;
}

void ConfigOperation::StartRequest(const scoped_refptr<Transfer::WSClient>& client) {
  // A request that cannot start (no client, no network thread) is answered
  // as failed, on a later turn of this loop.
  NewRequest()->StartOrFail(client, net::ERR_FAILED);
}

void ConfigOperation::OnReplyCompleted(Brindle::ReplyCollector* reply) {
  bool success = reply->succeeded();
  Brindle::ProfileHandBacks* manager = m_parts.manager;
  const std::string& body = reply->body();
  if (success && m_kind != SPACE_INFO && m_kind != DOWNLOAD_PHOTO &&
      !Brindle::ReplyCollector::HoldsReplyCode(body)) {
    LOG(WARNING) << "A code reply (request " << m_kind << ") holds no code";
    success = false;
  }
  switch (m_kind) {
    case SPACE_INFO: {
      // A 200 without the figures (a page, a message of another type) is
      // no answer.
      scoped_refptr<Protobuf::SpaceInfo> info = reply->Message<Protobuf::SpaceInfo>();
      manager->OnGetSpaceInfoWork(success && info.get() != nullptr, info);
      break;
    }
    case UPDATE_PASSWORD: manager->OnUpdatePasswordWork(success, ParseReplyCode(body)); break;
    case VERIFY_CODE_FOR_EMAIL:
      manager->OnRequestVerifyCodeForEmailWork(success, ParseReplyCode(body));
      break;
    case VERIFY_EMAIL: manager->OnVerifyEmailWork(success, ParseReplyCode(body)); break;
    case UPLOAD_PHOTO:
      manager->OnUploadPhotoWork(success, ParseReplyCode(body), m_image);
      m_image.clear();
      break;
    case DOWNLOAD_PHOTO: {
      // An avatar arrives enciphered; a body of fewer bytes is the
      // service's code. A body that does not decipher is no picture.
      int code = -1;
      std::string image;
      if (body.size() < kMinImageSize) {
        code = ParseReplyCode(body);
      } else {
        image = body;
        if (!reply->client() || !reply->client()->DecryptData(&image)) {
          image.clear();
          success = false;
        }
      }
      manager->OnDownloadPhotoWork(success, code, image);
      break;
    }
  }
  m_request = nullptr;
}

// ContactOperation -----------------------------------------------------------

namespace {

typedef std::list<scoped_refptr<ContactOperation> > PendingList;

// The requests waiting for a face photo, in request order (UI thread only).
// Never destroyed: it may still hold requests when the process exits.
PendingList& Pending() {
  static PendingList* pending = new PendingList;
  return *pending;
}

}  // namespace

ContactOperation::ContactOperation(int64 user_id, FacePhotoCallback* callback, WSWrapper* transport)
    : m_transport(transport), m_callback(callback), m_userId(user_id) {}

ContactOperation::~ContactOperation() { ReleaseRequest(); }

void ContactOperation::ReleaseRequest() {
  scoped_refptr<Brindle::ReplyCollector> request;
  request.swap(m_request);
  if (request) request->Detach();
}

// static
void ContactOperation::S_DownloadFacePhoto(int64 user_id, FacePhotoCallback* callback,
                                           WSWrapper* transport) {
  if (!callback || user_id == 0) return;
  PendingList& pending = Pending();
  bool running = false;
  for (const scoped_refptr<ContactOperation>& entry : pending) {
    if (entry->m_userId == user_id) {
      running = true;
      break;
    }
  }
  scoped_refptr<ContactOperation> operation(new ContactOperation(user_id, callback, transport));
  pending.push_back(operation);
  if (running) return;  // waits for the download that is running
  bool posted =
      BrindleThread::PostTask(BrindleThread::WORKER,
                              tracked_objects::Location("ContactOperation::S_DownloadFacePhoto",
                                                        "ConfigOperation", __LINE__),
                              [operation, user_id] { operation->DownloadFacePhoto(user_id); });
  if (!posted) {
    // No Worker thread: this download will never run, so its waiters are
    // answered now (on the next turn of this loop, not inside this call).
    MessageLoop* loop = MessageLoop::current();
    if (loop)
      loop->PostTask(tracked_objects::Location("ContactOperation::S_DownloadFacePhoto",
                                               "ConfigOperation", __LINE__),
                     [operation] { operation->RunFacePhotoCallbacks(false); });
  }
}

// static
void ContactOperation::FailPendingDownloads() {
  PendingList waiting;
  waiting.swap(Pending());
  for (const scoped_refptr<ContactOperation>& entry : waiting) entry->ReleaseRequest();
  for (const scoped_refptr<ContactOperation>& entry : waiting) {
    if (entry->m_callback)
      entry->m_callback->OnFacePhotoDownloaded(entry->m_userId, false, std::string());
  }
}

// static
size_t ContactOperation::PendingCountForTesting() { return Pending().size(); }

void ContactOperation::DownloadFacePhoto(int64 user_id) {
  scoped_refptr<Transfer::WSClient> client = m_transport->GetHeadPortrait(user_id);
  StartRequest(client);
}

void ContactOperation::StartRequest(const scoped_refptr<Transfer::WSClient>& client) {
  m_request = new Brindle::ReplyCollector(this);
  m_request->KeepBody();
  if (m_request->Start(client)) return;
  // The request cannot start: answer its waiters as failed.
  m_request = nullptr;
  BrindleThread::PostTask(
      BrindleThread::UI, FROM_HERE,
      [self = scoped_refptr<ContactOperation>(this)] { self->RunFacePhotoCallbacks(false); });
}

void ContactOperation::OnReplyCompleted(Brindle::ReplyCollector* reply) {
  // The HTTP status is not consulted: the service answers a missing face
  // photo with a short body, whatever the status.
  m_data = reply->body();
  bool success = reply->request_status().is_success() && m_data.size() > kMinFacePhotoSize;
  if (success) {
    // The picture arrives enciphered; a body that does not decipher is none.
    std::string picture = m_data;
    if (reply->client() && reply->client()->DecryptData(&picture))
      m_data.swap(picture);
    else
      success = false;
  }
  // The request is over: let go of it here, on the thread that started it,
  // so the UI thread never touches it while it finishes.
  m_request = nullptr;
  BrindleThread::PostTask(BrindleThread::UI, FROM_HERE,
                          [self = scoped_refptr<ContactOperation>(this), success] {
                            self->RunFacePhotoCallbacks(success);
                          });
}

void ContactOperation::RunFacePhotoCallbacks(bool success) {
  // Take every request for this user id out of the list first, so that a
  // callback asking again starts a new download instead of waiting for
  // this finished one.
  PendingList done;
  PendingList& pending = Pending();
  for (auto it = pending.begin(); it != pending.end();) {
    if ((*it)->m_userId == m_userId) {
      auto next = std::next(it);
      done.splice(done.end(), pending, it);
      it = next;
    } else {
      ++it;
    }
  }
  scoped_refptr<ContactOperation> self(this);
  const std::string data = m_data;  // the callbacks may drop the last reference
  for (const scoped_refptr<ContactOperation>& entry : done) {
    entry->ReleaseRequest();
    if (entry->m_callback) entry->m_callback->OnFacePhotoDownloaded(m_userId, success, data);
  }
}
