#include "core/net/url_request.h"

#include <atomic>

#include <openssl/bio.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>
#include <strings.h>
#include "core/net/curl_library.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <ctime>

#include "base/file_util.h"
#include "base/logging.h"
#include "core/net/curl_message_pump.h"
#include "core/net/load_flags.h"
#include "core/net/net_errors.h"

namespace net {

namespace {

// Body bytes that may wait in a request beyond what the reader has taken;
// above this libcurl is paused, so a slow reader slows the transfer.
const size_t kBodyHighWater = 64 * 1024;
const long kReceiveBufferSize = 16 * 1024;
const long kUploadBufferSize = 512 * 1024;

int64 g_next_start_sequence = 1;

std::string NameToString(X509_NAME* name) {
  if (!name) return std::string();
  BIO* bio = BIO_new(BIO_s_mem());
  X509_NAME_print_ex(bio, name, 0, XN_FLAG_RFC2253);
  char* data = nullptr;
  long len = BIO_get_mem_data(bio, &data);
  std::string result(data ? data : "", data ? static_cast<size_t>(len) : 0);
  BIO_free(bio);
  return result;
}

base::Time Asn1TimeToTime(const ASN1_TIME* t) {
  if (!t) return base::Time();
  struct tm tm_value;
  std::memset(&tm_value, 0, sizeof(tm_value));
  if (ASN1_TIME_to_tm(t, &tm_value) != 1) return base::Time();
  return base::Time::FromTimeT(timegm(&tm_value));
}

scoped_refptr<X509Certificate> MakeCertificate(X509* x509) {
  int len = i2d_X509(x509, nullptr);
  std::string der;
  if (len > 0) {
    der.resize(static_cast<size_t>(len));
    unsigned char* out = reinterpret_cast<unsigned char*>(&der[0]);
    i2d_X509(x509, &out);
  }
  return new X509Certificate(
      der, NameToString(X509_get_subject_name(x509)), NameToString(X509_get_issuer_name(x509)),
      Asn1TimeToTime(X509_get0_notBefore(x509)), Asn1TimeToTime(X509_get0_notAfter(x509)));
}

int MapX509Error(int x509_error) {
  switch (x509_error) {
    case X509_V_ERR_CERT_HAS_EXPIRED:
    case X509_V_ERR_CERT_NOT_YET_VALID:
    case X509_V_ERR_CRL_HAS_EXPIRED:
    case X509_V_ERR_CRL_NOT_YET_VALID: return ERR_CERT_DATE_INVALID;
    case X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT:
    case X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN:
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT:
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY:
    case X509_V_ERR_UNABLE_TO_VERIFY_LEAF_SIGNATURE:
    case X509_V_ERR_CERT_UNTRUSTED:
    case X509_V_ERR_INVALID_CA: return ERR_CERT_AUTHORITY_INVALID;
    case X509_V_ERR_CERT_REVOKED: return ERR_CERT_REVOKED;
    case X509_V_ERR_HOSTNAME_MISMATCH:
    case X509_V_ERR_IP_ADDRESS_MISMATCH: return ERR_CERT_COMMON_NAME_INVALID;
    default: return ERR_CERT_INVALID;
  }
}

std::atomic<int64> g_certificate_time_for_testing{0};

// Whether the time a date error of |store_ctx| was judged at lies outside
// the validity of every certificate of the chain, on one side.
bool ClockOutsideChain(X509_STORE_CTX* store_ctx) {
  STACK_OF(X509)* chain = X509_STORE_CTX_get0_chain(store_ctx);
  if (!chain || sk_X509_num(chain) == 0) return false;
  X509_VERIFY_PARAM* param = X509_STORE_CTX_get0_param(store_ctx);
  time_t now = (X509_VERIFY_PARAM_get_flags(param) & X509_V_FLAG_USE_CHECK_TIME)
                   ? X509_VERIFY_PARAM_get_time(param)
                   : time(nullptr);
  bool all_later = true, all_ended = true;
  for (int i = 0; i < sk_X509_num(chain); ++i) {
    X509* cert = sk_X509_value(chain, i);
    // X509_cmp_time: -1 when the certificate's time is before |now|, 1 after.
    if (X509_cmp_time(X509_get0_notBefore(cert), &now) <= 0) all_later = false;
    if (X509_cmp_time(X509_get0_notAfter(cert), &now) >= 0) all_ended = false;
  }
  return all_later || all_ended;
}

int CertCaptureIndex() {
  static const int index = SSL_CTX_get_ex_new_index(0, nullptr, nullptr, nullptr, nullptr);
  return index;
}

// Runs for each certificate of the chain during the handshake. It changes
// no verdict: it only remembers the server's certificate and the first
// error for the request that opened the connection.
int VerifyCallback(int preverify_ok, X509_STORE_CTX* store_ctx) {
  SSL* ssl = static_cast<SSL*>(
      X509_STORE_CTX_get_ex_data(store_ctx, SSL_get_ex_data_X509_STORE_CTX_idx()));
  if (!ssl) return preverify_ok;
  URLRequest* request =
      static_cast<URLRequest*>(SSL_CTX_get_ex_data(SSL_get_SSL_CTX(ssl), CertCaptureIndex()));
  if (!request) return preverify_ok;
  if (X509* leaf = X509_STORE_CTX_get0_cert(store_ctx))
    request->RecordServerCertificate(MakeCertificate(leaf));
  if (!preverify_ok) {
    const int error = X509_STORE_CTX_get_error(store_ctx);
    const bool date =
        error == X509_V_ERR_CERT_NOT_YET_VALID || error == X509_V_ERR_CERT_HAS_EXPIRED;
    request->RecordCertificateError(date && ClockOutsideChain(store_ctx) ? ERR_CERT_CLOCK_WRONG
                                                                         : MapX509Error(error));
  }
  return preverify_ok;
}

bool IsMethod(const std::string& method, const char* name) {
  return strcasecmp(method.c_str(), name) == 0;
}

static_assert(CURL_ERROR_SIZE == 256, "the request keeps libcurl's message in 256 bytes");

std::atomic<DeadlineClock> g_deadline_clock{nullptr};

base::TimeTicks DeadlineNow() {
  const DeadlineClock clock = g_deadline_clock.load();
  return clock ? clock() : base::TimeTicks::Now();
}

}  // namespace

void SetDeadlineClockForTesting(DeadlineClock clock) { g_deadline_clock.store(clock); }

// ---------------------------------------------------------------------------
// StallWatch

void StallWatch::Start(base::TimeTicks now) {
  last_move_ = now;
  moved_ = 0;
}

bool StallWatch::Stalled(uint64 moved, bool held, base::TimeTicks now) {
  // |moved| starts again from 0 with each transfer of a request.
  if (held || moved < moved_ || moved - moved_ >= min_bytes_) {
    moved_ = moved;
    last_move_ = now;
    return false;
  }
  return now - last_move_ >= limit_;
}

// ---------------------------------------------------------------------------
// TransferDeadline

void TransferDeadline::Start(base::TimeTicks now, uint64 body_bytes) {
  start_ = now;
  body_bytes_ = body_bytes;
  reply_length_ = -1;
  holding_ = false;
  held_ = base::TimeDelta();
}

void TransferDeadline::SetReplyLength(int64 length) { reply_length_ = length; }

void TransferDeadline::Hold(bool held, base::TimeTicks now) {
  if (held == holding_) return;
  holding_ = held;
  if (held) {
    held_since_ = now;
  } else {
    held_ += now - held_since_;
  }
}

bool TransferDeadline::Passed(uint64 moved, base::TimeTicks now) const {
  if (pace_.bytes_per_second <= 0) return false;
  // |moved| counts the body as it goes and the reply as it arrives.
  const uint64 bytes = std::max(body_bytes_, moved);
  base::TimeDelta taken = now - start_ - held_;
  if (holding_) taken -= now - held_since_;
  // In whole milliseconds; a length of 2^63 bytes still fits.
  const uint64 rate = static_cast<uint64>(pace_.bytes_per_second);
  const uint64 span_ms = bytes / rate * 1000 + bytes % rate * 1000 / rate;
  return taken.InMilliseconds() > pace_.allowance.InMilliseconds() &&
         static_cast<uint64>(taken.InMilliseconds() - pace_.allowance.InMilliseconds()) > span_ms;
}

// ---------------------------------------------------------------------------
// HttpRequestHeaders

void HttpRequestHeaders::SetHeader(const std::string& name, const std::string& value) {
  for (auto& h : headers_) {
    if (strcasecmp(h.first.c_str(), name.c_str()) == 0) {
      h.second = value;
      return;
    }
  }
  headers_.emplace_back(name, value);
}

bool HttpRequestHeaders::GetHeader(const std::string& name, std::string* value) const {
  for (const auto& h : headers_) {
    if (strcasecmp(h.first.c_str(), name.c_str()) == 0) {
      if (value) *value = h.second;
      return true;
    }
  }
  return false;
}

void HttpRequestHeaders::RemoveHeader(const std::string& name) {
  headers_.erase(std::remove_if(headers_.begin(), headers_.end(),
                                [&](const std::pair<std::string, std::string>& h) {
                                  return strcasecmp(h.first.c_str(), name.c_str()) == 0;
                                }),
                 headers_.end());
}

// ---------------------------------------------------------------------------
// URLRequest

void URLRequest::Delegate::OnSSLCertificateError(URLRequest* request, int cert_error,
                                                 X509Certificate* cert) {
  request->CancelWithError(cert_error);
}

URLRequest::URLRequest(const GURL& url, Delegate* delegate)
    : delegate_(delegate), weak_factory_(this) {
  url_chain_.push_back(url);
}

URLRequest::~URLRequest() {
  if (pump_) {
    DetachTransfer();
    pump_->RemoveRequest(this);
  }
  if (upload_file_) std::fclose(upload_file_);
}

std::string URLRequest::origin_key() const {
  const GURL& u = url();
  return u.scheme() + "://" + u.host() + ":" + std::to_string(u.EffectiveIntPort());
}

void URLRequest::Start() {
  if (!CHECKED(!started_)) return;
  started_ = true;
  request_time_ = base::Time::Now();
  pump_ = CurlMessagePump::current();
  if (!pump_) {
    LOG(ERROR) << "A request was started off the network thread.";
    finished_ = true;
    final_error_ = ERR_FAILED;
    status_ = URLRequestStatus(URLRequestStatus::FAILED, ERR_FAILED);
    return;
  }
  pump_->AddRequest(this);
  const GURL& u = url();
  if (!u.is_valid()) {
    Fail(ERR_INVALID_URL);
    return;
  }
  if (!u.SchemeIsHTTPOrHTTPS()) {
    Fail(ERR_UNKNOWN_URL_SCHEME);
    return;
  }
  int error = PrepareUpload();
  if (error != OK) {
    Fail(error);
    return;
  }
  StartTransfer();
}

void URLRequest::Cancel() { CancelWithError(ERR_ABORTED); }

void URLRequest::CancelWithError(int error) {
  if (!started_) return;
  if (finished_ && final_error_ != OK) return;
  staging_.clear();
  staging_offset_ = 0;
  // Bytes already in a waiting reader's buffer are not reported any more:
  // the read ends with the failure.
  read_direct_ = 0;
  redirect_pending_ = false;
  redirect_deferred_ = false;
  Fail(error);
}

void URLRequest::Fail(int error) {
  if (error == OK) error = ERR_FAILED;
  DetachTransfer();
  finished_ = true;
  final_error_ = error;
  // Ended here, not by its transfer: what the service heard is told by the
  // error itself (ERR_REPLY_LOST).
  lost_after_sending_ = false;
  status_ = FinalStatus();
  if (pump_) pump_->MarkDirty(this);
}

int URLRequest::PrepareUpload() {
  upload_size_ = 0;
  upload_lengths_.clear();
  if (!upload_) return OK;
  for (const UploadData::Element& e : upload_->elements()) {
    uint64 length = 0;
    if (e.type == UploadData::TYPE_BYTES) {
      length = e.bytes.size();
    } else if (e.type == UploadData::TYPE_SHARED_BYTES) {
      length = e.shared_length;
    } else {
      file_util::FileInfo info;
      if (!file_util::GetFileInfo(e.file_path, &info) || info.is_directory) {
        LOG(ERROR) << "Upload file is missing.";
        return ERR_FILE_NOT_FOUND;
      }
      if (!e.expected_file_modification_time.is_null() &&
          e.expected_file_modification_time.ToTimeT() != info.last_modified.ToTimeT()) {
        LOG(ERROR) << "Upload file has changed.";
        return ERR_UPLOAD_FILE_CHANGED;
      }
      uint64 size = info.size > 0 ? static_cast<uint64>(info.size) : 0;
      uint64 avail = size > e.file_range_offset ? size - e.file_range_offset : 0;
      length = std::min(e.file_range_length, avail);
    }
    upload_lengths_.push_back(length);
    upload_size_ += length;
  }
  return OK;
}

void URLRequest::StartTransfer() {
  start_sequence_ = g_next_start_sequence++;
  header_block_.clear();
  in_header_block_ = false;
  head_ready_ = false;
  redirect_pending_ = false;
  response_headers_ = nullptr;
  staging_.clear();
  staging_offset_ = 0;
  cert_verify_error_ = 0;
  server_cert_ = nullptr;
  upload_error_ = 0;
  header_bytes_ = 0;
  transfer_error_ = 0;
  curl_error_[0] = '\0';
  upload_sent_ = 0;
  SeekUpload(0);
  in_scheduler_ = true;
  pump_->QueueTransfer(this);
}

std::vector<std::string> URLRequest::BuildHeaderLines() {
  std::vector<std::string> lines;
  for (const auto& h : extra_headers_.headers()) {
    // libcurl drops "Name:"; "Name;" sends the header with an empty value.
    if (h.second.empty())
      lines.push_back(h.first + ";");
    else
      lines.push_back(h.first + ": " + h.second);
  }
  if (context_) {
    if (!context_->accept_language().empty() && !extra_headers_.HasHeader("Accept-Language"))
      lines.push_back("Accept-Language: " + context_->accept_language());
    if (!context_->accept_charset().empty() && !extra_headers_.HasHeader("Accept-Charset"))
      lines.push_back("Accept-Charset: " + context_->accept_charset());
    if (!extra_headers_.HasHeader("Cookie") && delegate_->CanGetCookies(this)) {
      std::string cookies = context_->GetCookieHeader(url());
      if (!cookies.empty()) lines.push_back("Cookie: " + cookies);
    }
  }
  if (!extra_headers_.HasHeader("Expect")) lines.push_back("Expect:");
  return lines;
}

void URLRequest::AttachTransfer() {
  // A handle of an earlier transfer comes reset: every option is set here.
  easy_ = pump_->TakeEasyHandle();
  if (!easy_) {
    Fail(ERR_FAILED);
    return;
  }
  CURL* e = easy_;
  Curl().easy_setopt(e, CURLOPT_PRIVATE, this);
  std::string spec = url().SpecWithoutRef();
  Curl().easy_setopt(e, CURLOPT_URL, spec.c_str());
  Curl().easy_setopt(e, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
  Curl().easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
  Curl().easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);
  Curl().easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
  Curl().easy_setopt(e, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
  // Server certificates are always verified; nothing turns this off.
  Curl().easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
  Curl().easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
  // Every TLS connection is verified in a whole handshake (the callbacks
  // below see its chain): a handle kept from an earlier transfer resumes
  // no session of its own.
  Curl().easy_setopt(e, CURLOPT_SSL_SESSIONID_CACHE, 0L);
  if (context_ && !context_->ca_bundle_path().empty())
    Curl().easy_setopt(e, CURLOPT_CAINFO, context_->ca_bundle_path().c_str());
  Curl().easy_setopt(e, CURLOPT_SSL_CTX_FUNCTION, &URLRequest::SslCtxCallback);
  Curl().easy_setopt(e, CURLOPT_SSL_CTX_DATA, this);
  Curl().easy_setopt(e, CURLOPT_HEADERFUNCTION, &URLRequest::HeaderCallback);
  Curl().easy_setopt(e, CURLOPT_HEADERDATA, this);
  Curl().easy_setopt(e, CURLOPT_WRITEFUNCTION, &URLRequest::WriteCallback);
  Curl().easy_setopt(e, CURLOPT_WRITEDATA, this);
  Curl().easy_setopt(e, CURLOPT_BUFFERSIZE, kReceiveBufferSize);
  Curl().easy_setopt(e, CURLOPT_ERRORBUFFER, curl_error_);

  // No hang: a connect time-out, and a stall limit and the kind's low-speed
  // limit watched from libcurl's progress callback (the pump looks at
  // running transfers every second).
  base::TimeDelta connect_timeout =
      base::TimeDelta::FromSeconds(URLRequestContext::kDefaultConnectTimeoutSeconds);
  base::TimeDelta stall_timeout =
      base::TimeDelta::FromSeconds(URLRequestContext::kDefaultStallTimeoutSeconds);
  if (context_) {
    connect_timeout = context_->connect_timeout();
    stall_timeout = context_->stall_timeout();
  }
  Curl().easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS,
                     static_cast<long>(std::max<int64>(1, connect_timeout.InMilliseconds())));
  LowSpeedLimit low_speed = transfer_kind_ == BULK_TRANSFER
                                ? URLRequestContext::kDefaultBulkLowSpeed
                                : URLRequestContext::kDefaultMessageLowSpeed;
  if (context_) low_speed = context_->low_speed_limit(transfer_kind_);
  const base::TimeTicks now = base::TimeTicks::Now();
  stall_ = StallWatch(stall_timeout);
  stall_.Start(now);
  low_speed_limited_ = low_speed.min_bytes() > 0;
  low_speed_ = StallWatch(low_speed.period, low_speed.min_bytes());
  low_speed_.Start(now);
  TransferPace pace = transfer_kind_ == BULK_TRANSFER    ? URLRequestContext::kDefaultBulkPace
                      : transfer_kind_ == PROBE_TRANSFER ? URLRequestContext::kDefaultProbePace
                                                         : URLRequestContext::kDefaultMessagePace;
  if (context_) pace = context_->transfer_pace(transfer_kind_);
  deadline_ = TransferDeadline(pace);
  deadline_.Start(DeadlineNow(), upload_size_);
  Curl().easy_setopt(e, CURLOPT_NOPROGRESS, 0L);
  Curl().easy_setopt(e, CURLOPT_XFERINFOFUNCTION, &URLRequest::ProgressCallback);
  Curl().easy_setopt(e, CURLOPT_XFERINFODATA, this);

  const bool has_body = upload_.get() != nullptr;
  if (IsMethod(method_, "GET") && !has_body) {
    Curl().easy_setopt(e, CURLOPT_HTTPGET, 1L);
  } else if (IsMethod(method_, "HEAD")) {
    Curl().easy_setopt(e, CURLOPT_NOBODY, 1L);
  } else if (has_body || IsMethod(method_, "POST") || IsMethod(method_, "PUT")) {
    // Every body is sent with its Content-Length (0 for an empty one).
    Curl().easy_setopt(e, CURLOPT_UPLOAD, 1L);
    Curl().easy_setopt(e, CURLOPT_READFUNCTION, &URLRequest::ReadCallback);
    Curl().easy_setopt(e, CURLOPT_READDATA, this);
    Curl().easy_setopt(e, CURLOPT_SEEKFUNCTION, &URLRequest::SeekCallback);
    Curl().easy_setopt(e, CURLOPT_SEEKDATA, this);
    Curl().easy_setopt(e, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(upload_size_));
    Curl().easy_setopt(e, CURLOPT_UPLOAD_BUFFERSIZE, kUploadBufferSize);
    Curl().easy_setopt(e, CURLOPT_CUSTOMREQUEST, method_.c_str());
  } else {
    Curl().easy_setopt(e, CURLOPT_CUSTOMREQUEST, method_.c_str());
  }

  if (context_ && !extra_headers_.HasHeader("User-Agent")) {
    const std::string& ua = context_->GetUserAgent(url());
    if (!ua.empty()) Curl().easy_setopt(e, CURLOPT_USERAGENT, ua.c_str());
  }
  if (!referrer_.empty() && !extra_headers_.HasHeader("Referer"))
    Curl().easy_setopt(e, CURLOPT_REFERER, referrer_.c_str());

  curl_slist* list = nullptr;
  for (const std::string& line : BuildHeaderLines()) list = Curl().slist_append(list, line.c_str());
  header_list_ = list;
  Curl().easy_setopt(e, CURLOPT_HTTPHEADER, list);

  // Whether anything went out is known once the connection is there and
  // the request is about to be written; a libcurl that cannot say counts
  // everything as sent.
  may_have_sent_ =
      Curl().easy_setopt(e, CURLOPT_PREREQFUNCTION, &URLRequest::PrereqCallback) != CURLE_OK ||
      Curl().easy_setopt(e, CURLOPT_PREREQDATA, this) != CURLE_OK;
  // libcurl sends a request again by itself when a reused connection dies
  // before any reply; one with a body is stopped at its rewind (see
  // SeekCallback), one without has only a connection of its own for that.
  if (fresh_connection_ || (!upload_ && !SafeToRepeat())) {
    Curl().easy_setopt(e, CURLOPT_FRESH_CONNECT, 1L);
    fresh_connection_ = false;
  }
  attached_at_ = base::TimeTicks::Now();
  sent_at_ = may_have_sent_ ? attached_at_ : base::TimeTicks();

  CURLMcode rc = Curl().multi_add_handle(pump_->multi(), e);
  if (rc != CURLM_OK) {
    LOG(ERROR) << "curl_multi_add_handle: " << Curl().multi_strerror(rc);
    Fail(ERR_FAILED);
    return;
  }
  attached_ = true;
  pump_->ScheduleWork();
}

void URLRequest::DetachTransfer() {
  if (easy_) {
    curl_off_t sent = 0;
    if (Curl().easy_getinfo(easy_, CURLINFO_SIZE_UPLOAD_T, &sent) == CURLE_OK && sent > 0)
      upload_sent_ = static_cast<uint64>(sent);
    if (attached_ && pump_) Curl().multi_remove_handle(pump_->multi(), easy_);
    attached_ = false;
    // Reset as it goes back: nothing of this request (its error buffer,
    // header list, callbacks' data) stays with the handle.
    if (pump_) {
      pump_->GiveBackEasyHandle(easy_);
    } else {
      Curl().easy_cleanup(easy_);
    }
    easy_ = nullptr;
  }
  if (header_list_) {
    Curl().slist_free_all(static_cast<curl_slist*>(header_list_));
    header_list_ = nullptr;
  }
  if (upload_file_) {
    std::fclose(upload_file_);
    upload_file_ = nullptr;
  }
  paused_ = false;
  if (in_scheduler_ && pump_) {
    in_scheduler_ = false;
    pump_->TransferEnded(this);
  }
}

void URLRequest::OnPumpDestroyed() {
  if (easy_) {
    if (attached_ && pump_) Curl().multi_remove_handle(pump_->multi(), easy_);
    Curl().easy_cleanup(easy_);
    easy_ = nullptr;
  }
  attached_ = false;
  in_scheduler_ = false;
  pump_ = nullptr;
  if (!finished_) {
    finished_ = true;
    final_error_ = ERR_ABORTED;
    status_ = URLRequestStatus(URLRequestStatus::CANCELED, ERR_ABORTED);
  }
}

URLRequestStatus URLRequest::FinalStatus() const {
  URLRequestStatus status(
      final_error_ == ERR_ABORTED ? URLRequestStatus::CANCELED : URLRequestStatus::FAILED,
      final_error_);
  // A request we called off ourselves is not in doubt.
  status.set_lost_after_sending(lost_after_sending_ && final_error_ != ERR_ABORTED);
  return status;
}

bool URLRequest::SafeToRepeat() const {
  return IsMethod(method_, "GET") || IsMethod(method_, "HEAD") || IsMethod(method_, "PUT") ||
         IsMethod(method_, "DELETE") || (load_flags_ & LOAD_SAFE_TO_REPEAT) != 0;
}

bool URLRequest::SendAgainIfUnanswered(base::TimeTicks returned_at, base::TimeTicks heard_before) {
  // Only a transfer under way, begun before the return, with no byte of a
  // reply: one that heard from the other side has a live connection, and
  // its own limits watch it.
  if (!easy_ || !attached_ || finished_ || redirect_pending_ || header_bytes_ > 0 ||
      attached_at_ >= returned_at) {
    return false;
  }
  if (may_have_sent_ && !SafeToRepeat()) {
    // Its bytes went out to a service that answered after them (before the
    // trouble, or at the return itself): they reached it, and it may still
    // be working on them. Called off, it could be applied twice by whoever
    // sends it again; its own limits watch it.
    if (sent_at_ >= returned_at || (!heard_before.is_null() && sent_at_ < heard_before)) {
      LOG(INFO) << "Request to " << url().SpecForLogging()
                << " went out to a live service and waits for its reply.";
      return false;
    }
    LOG(WARNING) << "Request to " << url().SpecForLogging()
                 << " had no reply when the service answered again; it is not sent twice.";
    Fail(ERR_REPLY_LOST);
    return true;
  }
  LOG(INFO) << "Request to " << url().SpecForLogging()
            << " had no reply when the service answered again; it goes again.";
  // Its connection is closed with it: nothing more comes on it.
  DetachTransfer();
  const int error = PrepareUpload();
  if (error != OK) {
    Fail(error);
    return true;
  }
  fresh_connection_ = true;
  StartTransfer();
  return true;
}

int URLRequest::MapCurlError(int curl_result) const {
  switch (curl_result) {
    case CURLE_OK: return OK;
    case CURLE_UNSUPPORTED_PROTOCOL: return ERR_UNKNOWN_URL_SCHEME;
    case CURLE_URL_MALFORMAT: return ERR_INVALID_URL;
    case CURLE_COULDNT_RESOLVE_PROXY: return ERR_PROXY_CONNECTION_FAILED;
    case CURLE_COULDNT_RESOLVE_HOST: return ERR_NAME_NOT_RESOLVED;
    case CURLE_COULDNT_CONNECT: return ERR_CONNECTION_REFUSED;
    case CURLE_OPERATION_TIMEDOUT:
      // The only time-out libcurl keeps is the connect time-out; stalls are
      // our own (transfer_error_).
      return ERR_CONNECTION_TIMED_OUT;
    case CURLE_PEER_FAILED_VERIFICATION:
      // A chain error was seen by the verification callback; otherwise the
      // chain was fine and the name did not match.
      return cert_verify_error_ ? cert_verify_error_ : ERR_CERT_COMMON_NAME_INVALID;
    case CURLE_SSL_CONNECT_ERROR:
      return cert_verify_error_ ? cert_verify_error_ : ERR_SSL_PROTOCOL_ERROR;
    case CURLE_SEND_ERROR: return ERR_CONNECTION_RESET;
    case CURLE_RECV_ERROR:
      // libcurl reports broken chunked coding as a receive error; its
      // message tells the two apart.
      if (IsChunkedReply() && strstr(curl_error_, "chunked-encod")) {
        return ERR_INVALID_CHUNKED_ENCODING;
      }
      if (!head_notified_ && !head_ready_ && strstr(curl_error_, "header")) {
        return ERR_RESPONSE_HEADERS_TOO_BIG;
      }
      return ERR_CONNECTION_RESET;
    case CURLE_OUT_OF_MEMORY:
      // What libcurl answers for a single head line past its own limit.
      return !head_notified_ && !head_ready_ ? ERR_RESPONSE_HEADERS_TOO_BIG : ERR_FAILED;
    case CURLE_GOT_NOTHING: return ERR_EMPTY_RESPONSE;
    case CURLE_PARTIAL_FILE:
      return IsChunkedReply() ? ERR_INCOMPLETE_CHUNKED_ENCODING : ERR_CONTENT_LENGTH_MISMATCH;
    case CURLE_WEIRD_SERVER_REPLY: return ERR_INVALID_RESPONSE;
    case CURLE_ABORTED_BY_CALLBACK:
    case CURLE_READ_ERROR: return upload_error_ ? upload_error_ : ERR_FAILED;
    default: return ERR_FAILED;
  }
}

bool URLRequest::IsChunkedReply() const {
  if (!response_headers_) return false;
  size_t iter = 0;
  std::string coding;
  while (response_headers_->EnumerateHeader(&iter, "Transfer-Encoding", &coding)) {
    if (strcasestr(coding.c_str(), "chunked")) return true;
  }
  return false;
}

void URLRequest::OnTransferDone(int curl_result) {
  if (redirect_pending_) {
    // The redirect head ended the transfer on purpose.
    DetachTransfer();
    pump_->MarkDirty(this);
    return;
  }
  int error = OK;
  if (curl_result != CURLE_OK) {
    error = transfer_error_ ? transfer_error_
            : upload_error_ ? upload_error_
                            : MapCurlError(curl_result);
  } else if (!response_headers_) {
    error = ERR_EMPTY_RESPONSE;
  }
  if (error != OK) {
    LOG(WARNING) << "Request to " << url().SpecForLogging() << " failed: " << ErrorToString(error)
                 << " ("
                 << (curl_error_[0] ? curl_error_
                                    : Curl().easy_strerror(static_cast<CURLcode>(curl_result)))
                 << ")";
  }
  // Failed after it went out with no word from the service: timed out, or
  // its connection broke before a byte of a reply head came. It may have
  // been carried out, and only its sender can find out (a request safe to
  // repeat is simply repeated). One whose body we could not read to the end
  // never went whole.
  lost_after_sending_ = error != OK && may_have_sent_ && !SafeToRepeat() && !upload_error_ &&
                        (error == ERR_TIMED_OUT || header_bytes_ == 0);
  DetachTransfer();
  finished_ = true;
  final_error_ = error;
  pump_->MarkDirty(this);
}

void URLRequest::DispatchEvents() {
  // A delegate may delete the request from inside any of its calls.
  base::WeakPtr<URLRequest> alive = weak_factory_.GetWeakPtr();
  for (;;) {
    if (redirect_pending_) {
      redirect_pending_ = false;
      ++redirect_count_;
      if (redirect_count_ > kMaxRedirects) {
        Fail(ERR_TOO_MANY_REDIRECTS);
        continue;
      }
      if (!redirect_url_.is_valid() || !redirect_url_.SchemeIsHTTPOrHTTPS()) {
        Fail(ERR_UNSAFE_REDIRECT);
        continue;
      }
      bool defer = false;
      // The delegate may follow (FollowDeferredRedirect) from inside the call.
      redirect_deferred_ = true;
      delegate_->OnReceivedRedirect(this, redirect_url_, &defer);
      if (!alive) return;
      if (finished_) continue;
      if (!defer && redirect_deferred_) {
        redirect_deferred_ = false;
        FollowRedirect();
      }
      return;
    }
    if (!head_notified_) {
      if (head_ready_) {
        head_ready_ = false;
        head_notified_ = true;
        status_ = URLRequestStatus();
        delegate_->OnResponseStarted(this);
        if (!alive) return;
        continue;
      }
      if (finished_) {
        if (IsCertificateError(final_error_) && !cert_error_notified_) {
          cert_error_notified_ = true;
          delegate_->OnSSLCertificateError(this, final_error_, server_cert_.get());
          if (!alive) return;
        }
        head_notified_ = true;
        response_headers_ = nullptr;
        status_ = FinalStatus();
        delegate_->OnResponseStarted(this);
        if (!alive) return;
        continue;
      }
      return;
    }
    if (read_pending_ && read_direct_ > 0) {
      int n = read_direct_;
      read_direct_ = 0;
      read_pending_ = false;
      read_buf_ = nullptr;
      status_ = URLRequestStatus();
      delegate_->OnReadCompleted(this, n);
      if (!alive) return;
      continue;
    }
    if (read_pending_) {
      size_t avail = staging_.size() - staging_offset_;
      if (avail > 0) {
        int n = static_cast<int>(std::min<size_t>(avail, static_cast<size_t>(read_max_)));
        std::memcpy(read_buf_, staging_.data() + staging_offset_, static_cast<size_t>(n));
        staging_offset_ += static_cast<size_t>(n);
        read_pending_ = false;
        read_buf_ = nullptr;
        status_ = URLRequestStatus();
        MaybeUnpause();
        delegate_->OnReadCompleted(this, n);
        if (!alive) return;
        continue;
      }
      if (finished_) {
        read_pending_ = false;
        read_buf_ = nullptr;
        if (final_error_ == OK) {
          status_ = URLRequestStatus();
          delegate_->OnReadCompleted(this, 0);
        } else {
          status_ = FinalStatus();
          delegate_->OnReadCompleted(this, -1);
        }
        if (!alive) return;
        continue;
      }
    }
    return;
  }
}

void URLRequest::FollowDeferredRedirect() {
  if (!redirect_deferred_) return;
  redirect_deferred_ = false;
  FollowRedirect();
}

void URLRequest::FollowRedirect() {
  // A 303, and a 301 or 302 answering a POST, turn the request into a GET
  // without a body.
  if ((redirect_code_ == 303 && !IsMethod(method_, "HEAD")) ||
      ((redirect_code_ == 301 || redirect_code_ == 302) && IsMethod(method_, "POST"))) {
    method_ = "GET";
    upload_ = nullptr;
  }
  url_chain_.push_back(redirect_url_);
  int error = PrepareUpload();
  if (error != OK) {
    Fail(error);
    return;
  }
  StartTransfer();
}

bool URLRequest::Read(char* buf, int max_bytes, int* bytes_read) {
  CHECK(head_notified_ && !read_pending_);
  *bytes_read = 0;
  if (read_pending_ || max_bytes <= 0) return false;
  size_t avail = staging_.size() - staging_offset_;
  if (avail > 0) {
    size_t n = std::min<size_t>(avail, static_cast<size_t>(max_bytes));
    std::memcpy(buf, staging_.data() + staging_offset_, n);
    staging_offset_ += n;
    MaybeUnpause();
    status_ = URLRequestStatus();
    *bytes_read = static_cast<int>(n);
    return true;
  }
  if (finished_) {
    if (final_error_ == OK) {
      status_ = URLRequestStatus();
      return true;
    }
    status_ = FinalStatus();
    *bytes_read = -1;
    return false;
  }
  read_pending_ = true;
  read_buf_ = buf;
  read_max_ = max_bytes;
  status_ = URLRequestStatus(URLRequestStatus::IO_PENDING, 0);
  return false;
}

void URLRequest::MaybeUnpause() {
  if (staging_offset_ >= staging_.size()) {
    staging_.clear();
    staging_offset_ = 0;
  } else if (staging_offset_ > kBodyHighWater) {
    staging_.erase(0, staging_offset_);
    staging_offset_ = 0;
  }
  if (paused_ && easy_ && attached_ && staging_.size() - staging_offset_ < kBodyHighWater) {
    paused_ = false;
    // The time the reader held the transfer does not count against it.
    const base::TimeTicks now = base::TimeTicks::Now();
    stall_.Restart(now);
    low_speed_.Restart(now);
    deadline_.Hold(false, DeadlineNow());
    // May deliver buffered bytes through WriteCallback right away.
    Curl().easy_pause(easy_, CURLPAUSE_CONT);
    if (pump_) pump_->ScheduleWork();
  }
}

void URLRequest::GetMimeType(std::string* mime_type) const {
  std::string charset;
  mime_type->clear();
  if (response_headers_) response_headers_->GetMimeTypeAndCharset(mime_type, &charset);
}

void URLRequest::GetCharset(std::string* charset) const {
  std::string mime;
  charset->clear();
  if (response_headers_) response_headers_->GetMimeTypeAndCharset(&mime, charset);
}

int64 URLRequest::GetExpectedContentSize() const {
  return response_headers_ ? response_headers_->GetContentLength() : -1;
}

uint64 URLRequest::GetUploadProgress() const {
  if (easy_) {
    curl_off_t sent = 0;
    if (Curl().easy_getinfo(easy_, CURLINFO_SIZE_UPLOAD_T, &sent) == CURLE_OK && sent > 0)
      return std::min<uint64>(static_cast<uint64>(sent), upload_size_);
    return 0;
  }
  return std::min<uint64>(upload_sent_, upload_size_);
}

// --- libcurl callbacks: they only record; the loop tells the delegate. ---

size_t URLRequest::HeaderCallback(char* buffer, size_t size, size_t nitems, void* userdata) {
  return static_cast<URLRequest*>(userdata)->OnHeaderLine(buffer, size * nitems);
}

size_t URLRequest::WriteCallback(char* ptr, size_t size, size_t nmemb, void* userdata) {
  return static_cast<URLRequest*>(userdata)->OnBodyBytes(ptr, size * nmemb);
}

size_t URLRequest::ReadCallback(char* buffer, size_t size, size_t nitems, void* userdata) {
  return static_cast<URLRequest*>(userdata)->OnUploadRead(buffer, size * nitems);
}

int URLRequest::SeekCallback(void* userdata, int64 offset, int origin) {
  if (origin != SEEK_SET || offset < 0) return CURL_SEEKFUNC_CANTSEEK;
  URLRequest* request = static_cast<URLRequest*>(userdata);
  // libcurl sends a request again by itself when a reused connection dies
  // before any reply: one that could be applied twice must not go again
  // unasked; its transfer ends as the broken connection would.
  if (request->may_have_sent_ && request->header_bytes_ == 0 && !request->SafeToRepeat()) {
    request->AbortTransfer(ERR_CONNECTION_CLOSED);
    return CURL_SEEKFUNC_FAIL;
  }
  return request->SeekUpload(static_cast<uint64>(offset)) ? CURL_SEEKFUNC_OK : CURL_SEEKFUNC_FAIL;
}

int URLRequest::ProgressCallback(void* userdata, int64 dltotal, int64 dlnow, int64 ultotal,
                                 int64 ulnow) {
  URLRequest* request = static_cast<URLRequest*>(userdata);
  const uint64 received = request->header_bytes_ + static_cast<uint64>(std::max<int64>(0, dlnow));
  const uint64 sent = static_cast<uint64>(std::max<int64>(0, ulnow));
  const uint64 moved = received + sent;
  const base::TimeTicks now = base::TimeTicks::Now();
  // No byte is due while the request waits for the other side: before the
  // first byte moved (the connect time-out covers it), and from the end of
  // the request's body to the first byte of the reply (the stall limit
  // covers the service's thinking).
  const bool waiting = received == 0 && (sent == 0 || sent >= request->upload_size_);
  const bool stalled = request->stall_.Stalled(moved, request->paused_, now);
  const bool crawls = request->low_speed_limited_ &&
                      request->low_speed_.Stalled(moved, request->paused_ || waiting, now);
  const bool overdue = request->deadline_.Passed(moved, DeadlineNow());
  if (!stalled && !crawls && !overdue) return 0;
  if (crawls && !stalled) {
    LOG(WARNING) << "Request to " << request->url().SpecForLogging()
                 << " moves less than its low-speed limit (" << moved << " bytes so far).";
  } else if (overdue && !stalled) {
    LOG(WARNING) << "Request to " << request->url().SpecForLogging()
                 << " goes on past its deadline (" << moved << " bytes so far).";
  }
  request->AbortTransfer(ERR_TIMED_OUT);
  return 1;
}

void URLRequest::AbortTransfer(int error) {
  if (!transfer_error_) transfer_error_ = error;
}

// static
void URLRequest::SetCertificateTimeForTesting(base::Time time) {
  g_certificate_time_for_testing = time.is_null() ? 0 : static_cast<int64>(time.ToTimeT());
}

int URLRequest::PrereqCallback(void* userdata, char* conn_primary_ip, char* conn_local_ip,
                               int conn_primary_port, int conn_local_port) {
  URLRequest* request = static_cast<URLRequest*>(userdata);
  if (!request->may_have_sent_) {
    request->may_have_sent_ = true;
    request->sent_at_ = base::TimeTicks::Now();
  }
  return CURL_PREREQFUNC_OK;
}

int URLRequest::SslCtxCallback(CURL* curl, void* ssl_ctx, void* userdata) {
  SSL_CTX* ctx = static_cast<SSL_CTX*>(ssl_ctx);
  SSL_CTX_set_ex_data(ctx, CertCaptureIndex(), userdata);
  if (const int64 time = g_certificate_time_for_testing.load())
    X509_VERIFY_PARAM_set_time(SSL_CTX_get0_param(ctx), static_cast<time_t>(time));
  // Keep peer verification on; the callback only observes.
  SSL_CTX_set_verify(ctx, SSL_VERIFY_PEER, &VerifyCallback);
  return CURLE_OK;
}

size_t URLRequest::OnHeaderLine(const char* data, size_t length) {
  header_bytes_ += length;
  if (header_bytes_ > kMaxResponseHeaderBytes) {
    AbortTransfer(ERR_RESPONSE_HEADERS_TOO_BIG);
    return 0;
  }
  std::string line(data, length);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  if (line.compare(0, 5, "HTTP/") == 0) {
    header_block_ = line;
    in_header_block_ = true;
    return length;
  }
  if (!in_header_block_) return length;
  if (!line.empty()) {
    header_block_ += "\n";
    header_block_ += line;
    return length;
  }
  in_header_block_ = false;
  scoped_refptr<HttpResponseHeaders> headers = HttpResponseHeaders::Parse(header_block_);
  int code = headers->response_code();
  if (code == 101) {
    // No request asks to switch protocols; what follows is no HTTP reply.
    LOG(WARNING) << "Reply from " << url().SpecForLogging() << " switches protocols.";
    AbortTransfer(ERR_INVALID_RESPONSE);
    return 0;
  }
  if (code >= 100 && code < 200) return length;  // an interim head
  response_time_ = base::Time::Now();
  if (context_) {
    size_t iter = 0;
    std::string value;
    while (headers->EnumerateHeader(&iter, "Set-Cookie", &value)) {
      if (delegate_->CanSetCookie(this, value)) context_->SetCookieFromResponse(url(), value);
    }
  }
  response_headers_ = headers;
  deadline_.SetReplyLength(headers->GetContentLength());
  std::string location;
  if (!IsMethod(method_, "HEAD") && headers->IsRedirect(&location)) {
    redirect_url_ = url().Resolve(location);
    redirect_code_ = code;
    redirect_pending_ = true;
    return 0;  // ends this transfer; its body is of no use
  }
  head_ready_ = true;
  pump_->MarkDirty(this);
  return length;
}

size_t URLRequest::OnBodyBytes(const char* data, size_t length) {
  if (staging_.size() - staging_offset_ >= kBodyHighWater) {
    paused_ = true;
    deadline_.Hold(true, DeadlineNow());
    return CURL_WRITEFUNC_PAUSE;
  }
  if (read_pending_ && staging_offset_ == staging_.size() && read_direct_ < read_max_) {
    // A reader waits and nothing is staged: its buffer takes what fits
    // (without a copy through the staging buffer). The read completes when
    // the loop dispatches, with everything that arrived until then.
    size_t direct = std::min<size_t>(length, static_cast<size_t>(read_max_ - read_direct_));
    std::memcpy(read_buf_ + read_direct_, data, direct);
    read_direct_ += static_cast<int>(direct);
    staging_.clear();
    staging_offset_ = 0;
    staging_.append(data + direct, length - direct);
    pump_->MarkDirty(this);
    return length;
  }
  staging_.append(data, length);
  if (read_pending_) pump_->MarkDirty(this);
  return length;
}

bool URLRequest::SeekUpload(uint64 offset) {
  if (upload_file_) {
    std::fclose(upload_file_);
    upload_file_ = nullptr;
  }
  upload_element_ = 0;
  upload_element_offset_ = 0;
  upload_position_ = 0;
  while (offset > 0 && upload_element_ < upload_lengths_.size()) {
    uint64 step = std::min(offset, upload_lengths_[upload_element_]);
    offset -= step;
    upload_position_ += step;
    if (step == upload_lengths_[upload_element_]) {
      ++upload_element_;
    } else {
      upload_element_offset_ = step;
    }
  }
  return offset == 0;
}

size_t URLRequest::OnUploadRead(char* buffer, size_t length) {
  if (!upload_) return 0;
  const std::vector<UploadData::Element>& elements = upload_->elements();
  size_t copied = 0;
  while (copied < length && upload_element_ < elements.size() &&
         upload_element_ < upload_lengths_.size()) {
    const UploadData::Element& e = elements[upload_element_];
    uint64 remaining = upload_lengths_[upload_element_] - upload_element_offset_;
    if (remaining == 0) {
      ++upload_element_;
      upload_element_offset_ = 0;
      if (upload_file_) {
        std::fclose(upload_file_);
        upload_file_ = nullptr;
      }
      continue;
    }
    size_t n = static_cast<size_t>(std::min<uint64>(remaining, length - copied));
    if (e.type == UploadData::TYPE_BYTES) {
      std::memcpy(buffer + copied, e.bytes.data() + upload_element_offset_, n);
    } else if (e.type == UploadData::TYPE_SHARED_BYTES) {
      std::memcpy(buffer + copied,
                  e.shared->data().data() + e.shared_offset + upload_element_offset_, n);
    } else {
      if (!upload_file_) {
        file_util::FileInfo info;
        if (!file_util::GetFileInfo(e.file_path, &info) ||
            (!e.expected_file_modification_time.is_null() &&
             e.expected_file_modification_time.ToTimeT() != info.last_modified.ToTimeT())) {
          upload_error_ = ERR_UPLOAD_FILE_CHANGED;
          return CURL_READFUNC_ABORT;
        }
        upload_file_ = std::fopen(e.file_path.value().c_str(), "rb");
        if (!upload_file_ ||
            fseeko(upload_file_, static_cast<off_t>(e.file_range_offset + upload_element_offset_),
                   SEEK_SET) != 0) {
          upload_error_ = ERR_UPLOAD_FILE_CHANGED;
          return CURL_READFUNC_ABORT;
        }
      }
      size_t r = std::fread(buffer + copied, 1, n, upload_file_);
      if (r == 0) {
        // The file shrank while it was being sent.
        upload_error_ = ERR_UPLOAD_FILE_CHANGED;
        return CURL_READFUNC_ABORT;
      }
      n = r;
    }
    upload_element_offset_ += n;
    upload_position_ += n;
    copied += n;
  }
  return copied;
}

}  // namespace net
