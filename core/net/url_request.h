#ifndef CORE_NET_URL_REQUEST_H_
#define CORE_NET_URL_REQUEST_H_

#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/basictypes.h"
#include "base/ref_counted.h"
#include "base/time.h"
#include "base/weak_ptr.h"
#include "core/net/gurl.h"
#include "core/net/http_response_headers.h"
#include "core/net/request_priority.h"
#include "core/net/upload_data.h"
#include "core/net/url_request_context.h"
#include "core/net/url_request_status.h"
#include "core/net/x509_certificate.h"

typedef void CURL;

namespace net {

class CurlMessagePump;

// Request headers in the order they were set; names compare without regard
// to case and a later value replaces an earlier one.
class HttpRequestHeaders {
 public:
  void SetHeader(const std::string& name, const std::string& value);
  bool GetHeader(const std::string& name, std::string* value) const;
  bool HasHeader(const std::string& name) const { return GetHeader(name, nullptr); }
  void RemoveHeader(const std::string& name);
  const std::vector<std::pair<std::string, std::string> >& headers() const { return headers_; }
  bool IsEmpty() const { return headers_.empty(); }

 private:
  std::vector<std::pair<std::string, std::string> > headers_;
};

// Tells when a transfer has stalled or crawls: fewer than |min_bytes| moved
// (both ways together) within |limit|. With one byte that is a stall:
// nothing moved for the limit. Each time the transfer has moved its
// |min_bytes| the limit starts again, so a long transfer that keeps its pace
// is never cut. Time in which the transfer is held (by its own reader, or
// while it waits for the other side) does not count.
class StallWatch {
 public:
  explicit StallWatch(base::TimeDelta limit, uint64 min_bytes = 1)
      : limit_(limit), min_bytes_(min_bytes) {}

  // The transfer starts (nothing moved yet).
  void Start(base::TimeTicks now);
  // |moved|: bytes moved so far, both ways together; |held|: the transfer
  // is held. True once too little moved within the limit.
  bool Stalled(uint64 moved, bool held, base::TimeTicks now);
  // The limit starts again at |now| (the transfer was held until now).
  void Restart(base::TimeTicks now) { last_move_ = now; }

 private:
  base::TimeDelta limit_;
  uint64 min_bytes_;
  base::TimeTicks last_move_;
  uint64 moved_ = 0;
};

// Tells when a transfer has gone on too long: longer than its pace's
// allowance plus its bytes at the pace's rate. Its bytes are the request's
// body and what the reply delivered so far, never the length the reply
// announces (outside input: a reply that announces much and drips would
// hold its request for hours), so that a reply ends once its average pace
// falls below the rate. Time in which the transfer is held by its own reader
// does not count.
class TransferDeadline {
 public:
  TransferDeadline() = default;
  explicit TransferDeadline(const TransferPace& pace) : pace_(pace) {}

  // The transfer starts with a body of |body_bytes|.
  void Start(base::TimeTicks now, uint64 body_bytes);
  // The reply's head announced |length| bytes (below 0: none): outside
  // input, it moves the deadline by nothing.
  void SetReplyLength(int64 length);
  // The reader holds the transfer back from |now| on, or lets it go.
  void Hold(bool held, base::TimeTicks now);
  // True once the transfer, |moved| bytes so far (both ways together), is
  // past its deadline.
  bool Passed(uint64 moved, base::TimeTicks now) const;

 private:
  TransferPace pace_;
  base::TimeTicks start_;
  uint64 body_bytes_ = 0;
  int64 reply_length_ = -1;
  bool holding_ = false;
  base::TimeTicks held_since_;
  base::TimeDelta held_;  // held before held_since_
};

// The clock of the transfers' deadlines, base::TimeTicks::Now unless a test
// sets its own (null: back to Now). Set it while no request runs.
typedef base::TimeTicks (*DeadlineClock)();
void SetDeadlineClockForTesting(DeadlineClock clock);

// One HTTP/1.1 request, run by libcurl's multi interface on the network
// thread (the thread whose loop runs on a CurlMessagePump). Everything,
// including destruction, happens on that thread; the delegate is called from
// the loop, never from inside libcurl.
//
// Notifications, in order: redirects (each may be deferred), at most one
// certificate error, then OnResponseStarted once (also for a failure before
// the head), then one OnReadCompleted per Read that returned pending.
//
// Every reply is outside input: a transfer that does not connect, stalls,
// crawls below the low-speed limit of its kind or goes on past its deadline
// (see URLRequestContext) fails with a time-out, a head larger than
// kMaxResponseHeaderBytes (interim heads included) with
// ERR_RESPONSE_HEADERS_TOO_BIG, and a switch of protocols (101), which no
// request asks for, with ERR_INVALID_RESPONSE.
class URLRequest {
 public:
  static constexpr size_t kMaxResponseHeaderBytes = 256 * 1024;

  class Delegate {
   public:
    // A redirect to |new_url|. Set *defer_redirect to decide later
    // (FollowDeferredRedirect or Cancel); otherwise it is followed at once.
    virtual void OnReceivedRedirect(URLRequest* request, const GURL& new_url,
                                    bool* defer_redirect) {}
    // The server certificate failed verification. The default fails the
    // request with |cert_error|; there is no way to go on.
    virtual void OnSSLCertificateError(URLRequest* request, int cert_error, X509Certificate* cert);
    // Cookie decisions for this request.
    virtual bool CanGetCookies(URLRequest* request) { return true; }
    virtual bool CanSetCookie(URLRequest* request, const std::string& cookie_line) { return true; }
    // The head arrived, or the request failed before it (see status()).
    virtual void OnResponseStarted(URLRequest* request) = 0;
    // A pending Read ended: n > 0 bytes, 0 at the end of the body, or -1
    // on failure (see status()).
    virtual void OnReadCompleted(URLRequest* request, int bytes_read) = 0;

   protected:
    virtual ~Delegate() = default;
  };

  // Upper bound of redirects followed for one request.
  static const int kMaxRedirects = 20;

  URLRequest(const GURL& url, Delegate* delegate);
  // Aborts a transfer still running; no notification follows.
  ~URLRequest();

  const GURL& original_url() const { return url_chain_.front(); }
  const GURL& url() const { return url_chain_.back(); }
  const std::string& method() const { return method_; }
  void set_method(const std::string& method) { method_ = method; }
  const GURL& first_party_for_cookies() const { return first_party_for_cookies_; }
  void set_first_party_for_cookies(const GURL& url) { first_party_for_cookies_ = url; }
  const std::string& referrer() const { return referrer_; }
  void set_referrer(const std::string& referrer) { referrer_ = referrer; }
  void SetExtraRequestHeaders(const HttpRequestHeaders& headers) { extra_headers_ = headers; }
  const HttpRequestHeaders& extra_request_headers() const { return extra_headers_; }
  int load_flags() const { return load_flags_; }
  void set_load_flags(int flags) { load_flags_ = flags; }
  void set_upload(UploadData* upload) { upload_ = upload; }
  UploadData* get_upload() const { return upload_.get(); }
  URLRequestContext* context() const { return context_.get(); }
  void set_context(URLRequestContext* context) { context_ = context; }
  RequestPriority priority() const { return priority_; }
  void set_priority(RequestPriority priority) { priority_ = priority; }
  TransferKind transfer_kind() const { return transfer_kind_; }
  void set_transfer_kind(TransferKind kind) { transfer_kind_ = kind; }

  void Start();
  // Cancels with net::ERR_ABORTED (status CANCELED).
  void Cancel();
  // Ends the request with |error| (status FAILED; CANCELED for ERR_ABORTED).
  void CancelWithError(int error);
  void FollowDeferredRedirect();

  // Copies up to |max_bytes| of the body into |buf|. True when the read
  // completed at once (*bytes_read > 0: data; 0: end of the body); false on
  // failure or when pending (status IO_PENDING; OnReadCompleted follows).
  bool Read(char* buf, int max_bytes, int* bytes_read);

  const URLRequestStatus& status() const { return status_; }
  bool is_pending() const { return started_ && !finished_; }

  HttpResponseHeaders* response_headers() const { return response_headers_.get(); }
  int GetResponseCode() const {
    return response_headers_ ? response_headers_->response_code() : -1;
  }
  void GetMimeType(std::string* mime_type) const;
  void GetCharset(std::string* charset) const;
  int64 GetExpectedContentSize() const;
  base::Time request_time() const { return request_time_; }
  base::Time response_time() const { return response_time_; }

  // Body bytes sent so far and the body's total length.
  uint64 GetUploadProgress() const;
  uint64 GetUploadSize() const { return upload_size_; }

  // For the pump (network thread).
  void OnTransferDone(int curl_result);
  void DispatchEvents();
  CURL* easy_handle() const { return easy_; }
  std::string origin_key() const;
  int64 start_sequence() const { return start_sequence_; }
  void AttachTransfer();
  void OnPumpDestroyed();
  // The service answered again at |returned_at| after trouble, having last
  // answered at |heard_before| (null: never): a transfer attached before
  // then that has received no byte of its reply is called off (see
  // CurlMessagePump::SendAgainUnanswered) and goes again on a fresh
  // connection, or ends with ERR_REPLY_LOST when it may have been sent and
  // could be applied twice. Answers whether it was called off.
  bool SendAgainIfUnanswered(base::TimeTicks returned_at, base::TimeTicks heard_before);

 private:
  struct TransferState;

  // Sets up a new easy handle for url() and hands it to the pump.
  void StartTransfer();
  void DetachTransfer();
  void Fail(int error);
  void FollowRedirect();
  int PrepareUpload();
  void MaybeUnpause();
  std::vector<std::string> BuildHeaderLines();
  int MapCurlError(int curl_result) const;
  // The current reply's body comes in chunked coding.
  bool IsChunkedReply() const;

  static size_t HeaderCallback(char* buffer, size_t size, size_t nitems, void* userdata);
  static size_t WriteCallback(char* ptr, size_t size, size_t nmemb, void* userdata);
  static size_t ReadCallback(char* buffer, size_t size, size_t nitems, void* userdata);
  static int SslCtxCallback(CURL* curl, void* ssl_ctx, void* userdata);
  static int PrereqCallback(void* userdata, char* conn_primary_ip, char* conn_local_ip,
                            int conn_primary_port, int conn_local_port);
  // Whether sending this request twice does what sending it once does.
  bool SafeToRepeat() const;
  // The status of a finished request, from final_error_.
  URLRequestStatus FinalStatus() const;

 public:
  // Tests: certificates are checked at |time| instead of the local clock's
  // time, as on a machine whose clock shows it (a null time: the clock's).
  static void SetCertificateTimeForTesting(base::Time time);

 private:
  static int SeekCallback(void* userdata, int64 offset, int origin);
  static int ProgressCallback(void* userdata, int64 dltotal, int64 dlnow, int64 ultotal,
                              int64 ulnow);

  size_t OnHeaderLine(const char* data, size_t length);
  size_t OnBodyBytes(const char* data, size_t length);
  size_t OnUploadRead(char* buffer, size_t length);
  bool SeekUpload(uint64 offset);
  // Ends the transfer from a libcurl callback with |error| as its outcome.
  void AbortTransfer(int error);

 public:
  // Set from the TLS layer's verification callback.
  void RecordServerCertificate(scoped_refptr<X509Certificate> cert) {
    if (!server_cert_) server_cert_ = std::move(cert);
  }
  void RecordCertificateError(int net_error) {
    if (!cert_verify_error_) cert_verify_error_ = net_error;
  }

 private:
  Delegate* delegate_;
  std::vector<GURL> url_chain_;
  std::string method_ = "GET";
  GURL first_party_for_cookies_;
  std::string referrer_;
  HttpRequestHeaders extra_headers_;
  int load_flags_ = 0;
  scoped_refptr<UploadData> upload_;
  scoped_refptr<URLRequestContext> context_;
  RequestPriority priority_ = LOWEST;
  TransferKind transfer_kind_ = MESSAGE_TRANSFER;

  URLRequestStatus status_;
  bool started_ = false;
  bool finished_ = false;  // transfer over (done, failed or cancelled)
  int final_error_ = 0;    // the outcome once finished_

  // Per transfer.
  CURL* easy_ = nullptr;
  CurlMessagePump* pump_ = nullptr;
  void* header_list_ = nullptr;  // curl_slist*
  bool attached_ = false;
  bool in_scheduler_ = false;
  int64 start_sequence_ = 0;
  base::TimeTicks attached_at_;  // when the current transfer got its handle
  // Something of the current transfer may have gone out (its connection
  // was made or reused and the request was about to be written), from
  // |sent_at_| on (the attachment's time when libcurl cannot tell).
  bool may_have_sent_ = false;
  base::TimeTicks sent_at_;
  // The next transfer opens a connection of its own instead of reusing one.
  bool fresh_connection_ = false;
  std::string header_block_;  // the lines of the current response head
  bool in_header_block_ = false;
  bool head_ready_ = false;  // a final head is parsed, not yet notified
  bool head_notified_ = false;
  bool redirect_pending_ = false;  // a redirect head ended the transfer
  GURL redirect_url_;
  int redirect_code_ = 0;
  bool redirect_deferred_ = false;
  int redirect_count_ = 0;
  scoped_refptr<HttpResponseHeaders> response_headers_;
  base::Time request_time_;
  base::Time response_time_;
  size_t header_bytes_ = 0;  // head bytes of the current transfer
  int transfer_error_ = 0;   // why a callback ended the transfer
  // The transfer failed after something of it went out, with no reply head
  // (or by timing out), and the request is not safe to repeat
  // (URLRequestStatus::lost_after_sending).
  bool lost_after_sending_ = false;
  StallWatch stall_{base::TimeDelta()};
  StallWatch low_speed_{base::TimeDelta()};
  bool low_speed_limited_ = false;  // the kind has a low-speed limit
  TransferDeadline deadline_;
  char curl_error_[256] = {};  // libcurl's message of the last failure
  bool cert_error_notified_ = false;
  int cert_verify_error_ = 0;
  scoped_refptr<X509Certificate> server_cert_;

  // Body staging: bytes libcurl gave us that the reader has not taken yet.
  std::string staging_;
  size_t staging_offset_ = 0;
  bool paused_ = false;
  bool read_pending_ = false;
  char* read_buf_ = nullptr;
  int read_max_ = 0;
  int read_direct_ = 0;  // bytes put straight into read_buf_, not yet told

  // Upload state.
  uint64 upload_size_ = 0;
  uint64 upload_position_ = 0;          // bytes handed to libcurl
  uint64 upload_sent_ = 0;              // bytes sent by the last transfer
  std::vector<uint64> upload_lengths_;  // bytes each element contributes
  size_t upload_element_ = 0;
  uint64 upload_element_offset_ = 0;
  std::FILE* upload_file_ = nullptr;
  int upload_error_ = 0;

  // Lets DispatchEvents tell that a delegate call deleted the request.
  base::WeakPtrFactory<URLRequest> weak_factory_;

  DISALLOW_COPY_AND_ASSIGN(URLRequest);
};

}  // namespace net

#endif  // CORE_NET_URL_REQUEST_H_
