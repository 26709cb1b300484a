#ifndef CORE_NET_REPLY_COLLECTOR_H_
#define CORE_NET_REPLY_COLLECTOR_H_

#include <functional>
#include <map>
#include <set>
#include <string>

#include "base/basictypes.h"
#include "base/caller_loop.h"
#include "base/ref_counted.h"
#include "core/net/resource_response_info.h"
#include "core/net/url_request_status.h"
#include "core/net/ws_client.h"
#include "core/proto/message_ref.h"

namespace Brindle {

// Gathers the reply of one web-service request for the object that sent it
// (its owner) and tells the owner once, when the request is over.
//
// What it gathers:
// - the HTTP status code (0 without a response head) and the response head;
// - the raw body, when the owner asks for it (KeepBody), up to a cap: a body
//   that passes it makes the reply wrong data, and the request ends there
//   (ERR_RESPONSE_BODY_TOO_BIG) with what was kept;
// - the protocol-buffer messages, by type: a message of a type the owner
//   does not expect (ExpectMessage) is not kept and makes the reply wrong
//   data;
// - for a request whose reply only says how it went (ExpectStatusOnly): a
//   body that is not the service's code makes the reply wrong data;
// - for a request that expects the service's own reply (a message, a code,
//   or the probe's answer): a "200" that is a web page (a proxy's or front
//   end's, put in the service's place) is not the service's answer and makes
//   the reply wrong data; for the probe (ExpectServiceAnswer) so is such a
//   page of any status below 500;
// - the wrong-data flag: the transport could not use the body (it did not
//   decipher or parse, an image package broke off), or one of the rules
//   above;
// - how the transfer ended (request_status()).
//
// A rejected server certificate: the transport always fails the request
// after it. That is the network's or the service's doing, not the program's:
// it is logged as a warning and marked (ssl_error()); the owner hears the
// failure with the completion like any other.
//
// Every call to the owner comes on the owner's loop, the loop that called
// Start. OnReplyCompleted comes exactly once, last, unless the owner
// detaches first; then nothing more comes. A request that cannot start is
// told as failed through the owner's loop on a later turn (StartOrFail), or
// not at all (Start returns false and the owner decides). The owner keeps
// its collector (scoped_refptr) while the request runs: letting the last
// reference go cancels a request still running.
class ReplyCollector : public Transfer::WSResponseDelegate,
                       public base::RefCountedThreadSafe<ReplyCollector> {
 public:
  // The owner's side. Only OnReplyCompleted is needed; the others let an
  // owner act while the reply arrives.
  class Owner {
   public:
    // Last call: the request is over; |reply| holds what arrived.
    virtual void OnReplyCompleted(ReplyCollector* reply) = 0;

    virtual void OnReplyUploadProgress(ReplyCollector* reply, uint64 position, uint64 size) {}
    virtual void OnReplyResponse(ReplyCollector* reply) {}
    // A message of an expected type (already kept by type).
    virtual void OnReplyMessage(ReplyCollector* reply,
                                const scoped_refptr<google::protobuf::Message>& message) {}
    // A sector of an image package begins / its raw bytes are complete.
    virtual void OnReplySector(ReplyCollector* reply, const std::string& name,
                               const std::string& content_type, int32 length) {}
    virtual void OnReplySectorCompleted(ReplyCollector* reply, const std::string& name) {}
    // Raw bytes as they arrive (a raw body, or a piece of a raw sector).
    virtual void OnReplyData(ReplyCollector* reply, const char* data, int32 length) {}
    // The reply became wrong data (told the first time).
    virtual void OnReplyWrongData(ReplyCollector* reply) {}

   protected:
    virtual ~Owner() {}
  };

  // |owner| hears this request until it detaches. |kind| is the owner's own
  // name of the request.
  explicit ReplyCollector(Owner* owner, int kind = 0);

  // --- Before the start ---
  // Keeps the raw body, at most |cap| bytes.
  void KeepBody(size_t cap = Transfer::WSClient::kMaxKeptReplyBytes);
  // Messages of |type_name| ("Protobuf.Collection") are expected; once one
  // type is named, messages of every other type are wrong data.
  void ExpectMessage(const std::string& type_name);
  // The reply only says how the request went: its body, when there is one,
  // is the service's code (HoldsReplyCode; an empty body is the code 0),
  // and a message comes only of a type expected (none unless ExpectMessage
  // names one). Any other body (a page some proxy or front end put in the
  // service's place, junk) or message makes the reply wrong data, so that
  // a 200 that is not the service's answer counts as a failure. Keeps the
  // body, up to kMaxStatusBodyBytes.
  void ExpectStatusOnly();
  static constexpr size_t kMaxStatusBodyBytes = 4096;
  // The request asks only whether the service answers (the probe): an
  // answer counts only in the service's own form, whatever its status; a
  // web page in its place makes the reply wrong data.
  void ExpectServiceAnswer() { m_serviceAnswerOnly = true; }
  // Whether |mime_type| (lower case, as the response head gave it) is a web
  // page, which the service never answers with.
  static bool IsWebPage(const std::string& mime_type);
  // Whether |body| is a code reply: empty (the code 0), or a number after
  // white space and one optional sign.
  static bool HoldsReplyCode(const std::string& body);
  // Holds a reference to a ref-counted owner until it has been told or has
  // detached, so that a request keeps its owner alive.
  template <class T>
  void HoldOwner(T* owner) {
    scoped_refptr<T> held(owner);
    m_heldOwner = [held]() {};
  }

  // Starts |client| with this collector as its delegate; the calling loop
  // is the owner's. False (and nothing told) when there is no client or it
  // cannot start.
  bool Start(const scoped_refptr<Transfer::WSClient>& client);
  // Start, and when that fails the owner is told, on a later turn of its
  // loop, that the request failed with network error |error|.
  bool StartOrFail(const scoped_refptr<Transfer::WSClient>& client, int error);
  // The owner goes: the request is cancelled and the owner hears nothing
  // more. Owner's loop.
  void Detach();
  // Tests: the request counts as started on the calling loop, with |client|
  // (may be null) for deciphering, but nothing is sent: the test plays the
  // transport.
  void StartForTesting(const scoped_refptr<Transfer::WSClient>& client);

  // --- The reply ---
  int kind() const { return m_kind; }
  int status_code() const { return m_statusCode; }
  const Transfer::ResourceResponseInfo& response() const { return m_response; }
  // The value of the response header |name| ("" when absent).
  std::string Header(const std::string& name) const;
  const std::string& body() const { return m_body; }
  bool body_over_cap() const { return m_bodyOverCap; }
  bool wrong_data() const { return m_wrongData; }
  bool ssl_error() const { return m_sslError; }
  const net::URLRequestStatus& request_status() const { return m_requestStatus; }
  bool completed() const { return m_completed; }
  // Status 200, a transfer that ended well and no wrong data.
  bool succeeded() const;
  // The last message of type T (or of |type_name|) that arrived, or null.
  template <class T>
  scoped_refptr<T> Message() const {
    scoped_refptr<google::protobuf::Message> message = MessageOfType(T::descriptor()->full_name());
    return scoped_refptr<T>(static_cast<T*>(message.get()));
  }
  scoped_refptr<google::protobuf::Message> MessageOfType(const std::string& type_name) const;
  // The client while the request runs and while the owner is told of its
  // end (to decipher the body); null otherwise.
  Transfer::WSClient* client() const { return m_client.get(); }

  // Transfer::WSResponseDelegate (owner's loop).
  void OnUploadProgress(uint64 position, uint64 size) override;
  void OnReceivedResponse(const Transfer::ResourceResponseInfo& info) override;
  void OnReceivedMessage(const std::string& name,
                         const scoped_refptr<google::protobuf::Message>& message) override;
  void OnReceivedSertor(const std::string& name, const std::string& content_type,
                        int32 length) override;
  void OnRawdataCompleted(std::string name) override;
  void OnReceivedData(const char* data, int32 length) override;
  void OnReceivedWrongData() override;
  void OnCompletedRequest(const net::URLRequestStatus& status, const std::string& security_info,
                          const base::Time& completion_time) override;
  void OnSSLCertificateError(Transfer::SSLErrorHandler* handler) override;

 protected:
  friend class base::RefCountedThreadSafe<ReplyCollector>;
  virtual ~ReplyCollector();

 private:
  void MarkWrongData();
  // Lets go of the client, cancelling a request still running.
  void ReleaseClient();

  Owner* m_owner;
  std::function<void()> m_heldOwner;
  const int m_kind;
  CallerLoop m_ownerLoop;
  scoped_refptr<Transfer::WSClient> m_client;
  std::set<std::string> m_expectedTypes;
  std::map<std::string, scoped_refptr<google::protobuf::Message> > m_messages;
  Transfer::ResourceResponseInfo m_response;
  std::string m_body;
  size_t m_bodyCap;
  bool m_keepBody;
  bool m_statusOnly;
  bool m_serviceAnswerOnly = false;
  // The response head announced a web page.
  bool m_webPage = false;
  bool m_bodyOverCap;
  int m_statusCode;
  bool m_wrongData;
  bool m_sslError;
  bool m_completed;
  net::URLRequestStatus m_requestStatus;

  DISALLOW_COPY_AND_ASSIGN(ReplyCollector);
};

}  // namespace Brindle

#endif  // CORE_NET_REPLY_COLLECTOR_H_
