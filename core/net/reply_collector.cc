/*
 * Turns the transport's callbacks for one request into stored state and one verdict, passing each
 * event on to the owner as it comes. Rule breaks met on the way set a single wrong-data flag that
 * is never cleared. Every ending, be it the transport's, a body over its cap or a failed start,
 * goes through OnCompletedRequest, which makes the last checks, notes the outcome with
 * ServiceAnswers and only then tells the owner. What the reply must look like has to be set before
 * the start, since arriving data is judged against it at once.
 */
#include "core/net/reply_collector.h"

#include <algorithm>
#include <utility>

#include "base/logging.h"
#include "core/net/net_errors.h"
#include "core/net/network_retry.h"
#include "core/net/ssl_error_handler.h"

namespace Brindle {

// The owner is kept as a plain pointer: unless HoldOwner keeps it alive, it must detach or drop
// the collector before it dies.
ReplyCollector::ReplyCollector(Owner* owner, int kind)
    : m_owner(owner),
      m_kind(kind),
      m_bodyCap(0),
      m_keepBody(false),
      m_statusOnly(false),
      m_bodyOverCap(false),
      m_statusCode(0),
      m_wrongData(false),
      m_sslError(false),
      m_completed(false) {}

ReplyCollector::~ReplyCollector() { ReleaseClient(); }

void ReplyCollector::KeepBody(size_t cap) {
  m_keepBody = true;
  m_bodyCap = cap;
}

void ReplyCollector::ExpectMessage(const std::string& type_name) {
  m_expectedTypes.insert(type_name);
}

// Replaces a cap set earlier by KeepBody, so the order of the two calls matters.
void ReplyCollector::ExpectStatusOnly() {
  m_statusOnly = true;
  KeepBody(kMaxStatusBodyBytes);
}

namespace {

bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

}  // namespace

// static
bool ReplyCollector::HoldsReplyCode(const std::string& body) {
  if (body.empty()) return true;
  // Only the first digit is checked: " -12" skips the space and the sign and passes at '1', "7abc"
  // passes too, while "<html>" or white space alone does not.
  size_t i = 0;
  while (i < body.size() && IsSpace(body[i])) ++i;
  if (i < body.size() && (body[i] == '+' || body[i] == '-')) ++i;
  return i < body.size() && body[i] >= '0' && body[i] <= '9';
}

// static
bool ReplyCollector::IsWebPage(const std::string& mime_type) {
  return mime_type == "text/html" || mime_type == "application/xhtml+xml";
}

bool ReplyCollector::Start(const scoped_refptr<Transfer::WSClient>& client) {
  // Taken before the client starts, so that StartOrFail has a loop to post to even when the start
  // fails.
  m_ownerLoop = CallerLoop::Current();
  m_client = client;
  if (m_client && m_client->Start(this)) return true;
  m_client = nullptr;
  return false;
}

bool ReplyCollector::StartOrFail(const scoped_refptr<Transfer::WSClient>& client, int error) {
  if (Start(client)) return true;
  // The reference keeps the collector alive until the posted task runs. If the owner detaches
  // meanwhile, the completion still runs but finds no owner to tell.
  scoped_refptr<ReplyCollector> self(this);
  if (!m_ownerLoop.Post(FROM_HERE, [self, error]() {
        self->OnCompletedRequest(net::URLRequestStatus(net::URLRequestStatus::FAILED, error),
                                 std::string(), base::Time());
      })) {
    // No loop to tell the owner on: it hears nothing, and is not held.
    m_owner = nullptr;
    m_heldOwner = nullptr;
  }
  return false;
}

void ReplyCollector::StartForTesting(const scoped_refptr<Transfer::WSClient>& client) {
  m_ownerLoop = CallerLoop::Current();
  m_client = client;
}

// The owner pointer goes first, so nothing that the cancelling sets off can reach the owner. The
// held reference goes last because it may be the one that destroys the owner.
void ReplyCollector::Detach() {
  m_owner = nullptr;
  ReleaseClient();
  m_heldOwner = nullptr;
}

// The swap empties m_client before the client is called, so a nested call returns early, and the
// local reference keeps the client alive through both calls.
void ReplyCollector::ReleaseClient() {
  scoped_refptr<Transfer::WSClient> client;
  client.swap(m_client);
  if (!client) return;
  client->Cancel();
  client->DetachDelegate();
}

std::string ReplyCollector::Header(const std::string& name) const {
  std::string value;
  if (m_response.headers) m_response.headers->GetNormalizedHeader(name, &value);
  return value;
}

bool ReplyCollector::succeeded() const {
  return !m_wrongData && m_statusCode == 200 && m_requestStatus.is_success();
}

scoped_refptr<google::protobuf::Message> ReplyCollector::MessageOfType(
    const std::string& type_name) const {
  auto it = m_messages.find(type_name);
  return it == m_messages.end() ? nullptr : it->second;
}

void ReplyCollector::MarkWrongData() {
  if (m_wrongData) return;
  m_wrongData = true;
  // The owner may drop its last reference from inside the call; this one keeps the collector alive
  // until the call returns. The other callbacks do the same.
  scoped_refptr<ReplyCollector> self(this);
  if (m_owner) m_owner->OnReplyWrongData(this);
}

void ReplyCollector::OnUploadProgress(uint64 position, uint64 size) {
  scoped_refptr<ReplyCollector> self(this);
  if (m_owner) m_owner->OnReplyUploadProgress(this, position, size);
}

void ReplyCollector::OnReceivedResponse(const Transfer::ResourceResponseInfo& info) {
  m_response = info;
  m_statusCode = info.response_code();
  // Only recorded here: whether a web page is wrong also depends on how the transfer ends, so it
  // is judged at completion.
  m_webPage = IsWebPage(info.mime_type);
  scoped_refptr<ReplyCollector> self(this);
  if (m_owner) m_owner->OnReplyResponse(this);
}

void ReplyCollector::OnReceivedMessage(const std::string& name,
                                       const scoped_refptr<google::protobuf::Message>& message) {
  if (!message) {
    MarkWrongData();
    return;
  }
  const std::string type = message->GetTypeName();
  // With no expectation set every type is accepted; with ExpectStatusOnly and no named type none
  // is.
  if ((m_statusOnly || !m_expectedTypes.empty()) && !m_expectedTypes.count(type)) {
    LOG(WARNING) << "A reply carried a message of the unexpected type " << type;
    MarkWrongData();
    return;
  }
  // A later message of the same type replaces the earlier one, though the owner hears of each.
  m_messages[type] = message;
  scoped_refptr<ReplyCollector> self(this);
  if (m_owner) m_owner->OnReplyMessage(this, message);
}

void ReplyCollector::OnReceivedSertor(const std::string& name, const std::string& content_type,
                                      int32 length) {
  scoped_refptr<ReplyCollector> self(this);
  if (m_owner) m_owner->OnReplySector(this, name, content_type, length);
}

void ReplyCollector::OnRawdataCompleted(std::string name) {
  scoped_refptr<ReplyCollector> self(this);
  if (m_owner) m_owner->OnReplySectorCompleted(this, name);
}

void ReplyCollector::OnReceivedData(const char* data, int32 length) {
  if (!data || length <= 0 || m_completed) return;
  scoped_refptr<ReplyCollector> self(this);
  if (m_keepBody && !m_bodyOverCap) {
    // With a cap of 4096 and 4000 bytes kept, room is 96: a piece of 200 adds 96 bytes and passes
    // the cap, while a piece of exactly 96 fills it and is still fine.
    const size_t room = m_bodyCap - m_body.size();
    m_body.append(data, std::min(room, static_cast<size_t>(length)));
    if (static_cast<size_t>(length) > room) {
      LOG(WARNING) << "A reply body passed its cap of " << m_bodyCap << " bytes";
      m_bodyOverCap = true;
      MarkWrongData();
      // Nothing more of it would be kept: the request ends here.
      ReleaseClient();
      OnCompletedRequest(
          net::URLRequestStatus(net::URLRequestStatus::FAILED, net::ERR_RESPONSE_BODY_TOO_BIG),
          std::string(), base::Time());
      return;
    }
  }
  if (m_owner) m_owner->OnReplyData(this, data, length);
}

void ReplyCollector::OnReceivedWrongData() { MarkWrongData(); }

void ReplyCollector::OnCompletedRequest(const net::URLRequestStatus& status,
                                        const std::string& security_info,
                                        const base::Time& completion_time) {
  // The first ending wins, so a second completion changes nothing and the owner is told once.
  if (m_completed) return;
  m_completed = true;
  m_requestStatus = status;
  if (m_statusOnly && !m_wrongData && m_statusCode == 200 && status.is_success() &&
      !HoldsReplyCode(m_body)) {
    LOG(WARNING) << "A status reply holds no code: it is not the service's answer";
    MarkWrongData();
  }
  // A web page where the service's own reply is expected was put in its
  // place by something between (a proxy, a front end): the service is in
  // trouble, this request was not refused.
  const bool expects_service_reply =
      m_statusOnly || m_serviceAnswerOnly || !m_expectedTypes.empty();
  // A web page with status 404 is wrong data for the probe, but for other requests it stays an
  // error status; a 503 page is left to count as a service error in both cases.
  const bool answered_status =
      m_statusCode == 200 || (m_serviceAnswerOnly && m_statusCode > 0 && m_statusCode < 500);
  if (expects_service_reply && m_webPage && !m_wrongData && answered_status &&
      status.is_success()) {
    LOG(WARNING) << "A reply is a web page with status " << m_statusCode
                 << ": it is not the service's answer";
    MarkWrongData();
  }
  // Before the owner hears it: an owner that fails now sees the network as
  // this request found it.
  // A "200" that makes no sense (junk in the service's place) is the
  // service's error, not its answer.
  if (m_wrongData && status.is_success() &&
      (m_statusCode == 200 || (m_serviceAnswerOnly && m_statusCode > 0 && m_statusCode < 500)))
    ServiceAnswers::NoteOddReply();
  else
    ServiceAnswers::NoteRequestEnded(m_statusCode, status, RefusalCode(*this) != 0);
  // The owner pointer is cleared before the last call, so no later event reaches the owner, even
  // one set off from inside that call. The client stays until the call returns.
  scoped_refptr<ReplyCollector> self(this);
  Owner* owner = m_owner;
  m_owner = nullptr;
  if (owner) owner->OnReplyCompleted(this);
  // The client served the owner's deciphering; the request is over.
  m_client = nullptr;
  m_heldOwner = nullptr;
}

void ReplyCollector::OnSSLCertificateError(Transfer::SSLErrorHandler* handler) {
  m_sslError = true;
  LOG(WARNING) << "The server certificate of " << (handler ? handler->host() : std::string())
               << " was rejected (error " << (handler ? handler->error() : 0)
               << "); the request fails";
}

}  // namespace Brindle
