/*
 * Carries one request to the HTTP stack on the network thread and reports its events to a peer.
 * The bridge gathers method, headers, body and priority in a parameter block; Start moves that
 * block into a reference-counted proxy, which builds the URLRequest and acts as its delegate. Data
 * is pulled: the first read follows the response head, each later one waits for ReadData. The end
 * of the body, failures and cancellation meet in Finish, which hands back the body, sends the
 * completion and forgets the peer. A global set of proxies allows cancelling whatever still runs
 * when the network thread ends.
 */
#include "core/net/resource_loader_bridge.h"

#include <memory>
#include <set>
#include <thread>

#include "base/lock.h"
#include "base/logging.h"
#include "base/message_loop.h"
#include "base/once_closure.h"
#include "core/net/brindle_request_context.h"
#include "core/net/io_thread.h"
#include "core/net/load_flags.h"
#include "core/net/net_errors.h"
#include "core/net/ssl_error_handler.h"
#include "core/net/upload_data.h"
#include "core/net/url_request.h"

namespace Transfer {

namespace {

// The bridge's own copy of a request.
struct RequestParams {
  std::string method;
  GURL url;
  GURL first_party_for_cookies;
  GURL referrer;
  std::string headers;
  int load_flags = 0;
  int priority = net::LOWEST;
  net::TransferKind transfer_kind = net::MESSAGE_TRANSFER;
  scoped_refptr<net::UploadData> upload;
};

// Text made only of blanks lets b meet e and gives an empty string. ParseHeaderText relies on this
// to skip a nameless line such as " : x".
std::string TrimBlanksAndTabs(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
  while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t')) --e;
  return s.substr(b, e - b);
}

// Header text: lines separated by "\n" (an "\r" before it is dropped). Each
// line "name: value" sets one header, a later line replacing an earlier
// one of the same name; lines without a name or a colon are skipped.
net::HttpRequestHeaders ParseHeaderText(const std::string& text) {
  net::HttpRequestHeaders headers;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t nl = text.find('\n', pos);
    if (nl == std::string::npos) nl = text.size();
    std::string line = text.substr(pos, nl - pos);
    pos = nl + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    std::string name = TrimBlanksAndTabs(line.substr(0, colon));
    if (name.empty()) continue;
    // Only the first colon splits the line, so "Host: a:80" keeps "a:80" as its value. With the
    // colon at the very end, substr starts at the line's length and yields an empty value.
    headers.SetHeader(name, TrimBlanksAndTabs(line.substr(colon + 1)));
  }
  return headers;
}

// Tells whether one host equals the other or lies beneath it, in either direction. Without a
// usable first party the answer is yes. Siblings such as a.shop.test and b.shop.test do not match,
// since neither is a suffix of the other.
bool SameSite(const GURL& url, const GURL& first_party) {
  if (first_party.is_empty() || !first_party.is_valid()) return true;
  const std::string& a = url.host();
  const std::string& b = first_party.host();
  auto is_suffix = [](const std::string& host, const std::string& domain) {
    // The character before the suffix must be a dot. For cdn.shop.test (13 characters) and
    // shop.test (9), index 13 - 9 - 1 = 3 is the dot, a match; for myshop.test (11), index 1 is
    // 'y', no match. The size test comes first so that the subtractions cannot wrap.
    return host == domain ||
           (host.size() > domain.size() &&
            host.compare(host.size() - domain.size(), domain.size(), domain) == 0 &&
            host[host.size() - domain.size() - 1] == '.');
  };
  return is_suffix(a, b) || is_suffix(b, a);
}

class RequestProxy;

// The live proxies of the network thread (to abort them at shut-down).
std::set<RequestProxy*>* g_live_proxies = nullptr;

// Carries one request through the HTTP stack on the network thread and
// reports to the peer. The peer pointer may be cleared from the client's
// thread (when the bridge goes) while a callback runs here: every callback
// is made under |peer_lock_|, and clearing takes the same lock, so the peer
// stays valid until no callback can reach it.
class RequestProxy : public net::URLRequest::Delegate,
                     public base::RefCountedThreadSafe<RequestProxy> {
 public:
  // Must run on the network thread: the id of the constructing thread is what ClearPeer and the
  // destructor later compare with.
  RequestProxy()
      : io_thread_id_(std::this_thread::get_id()),
        read_buffer_(new char[ResourceLoaderBridge::kReadBufferSize]) {}

  void Start(ResourceLoaderBridge::Peer* peer, std::unique_ptr<RequestParams> params) {
    {
      base::AutoLock lock(peer_lock_);
      peer_ = peer;
    }
    BeginRequest(std::move(params));
  }

  // From the bridge's destructor, on any thread.
  void ClearPeer() {
    if (std::this_thread::get_id() == io_thread_id_) {
      // On the network thread no callback can run concurrently; when we are
      // inside one (the peer let go of its bridge), the lock is ours already.
      peer_ = nullptr;
      return;
    }
    base::AutoLock lock(peer_lock_);
    peer_ = nullptr;
  }

  void Cancel() {
    if (!request_) return;
    // Finish calls the peer, which may let go of its bridge and so of the bridge's reference. This
    // one keeps the proxy alive until the method is done.
    scoped_refptr<RequestProxy> keep(this);
    request_->Cancel();
    Finish();
  }

  // Read has three outcomes: bytes at once go to the peer, a pending read is continued by
  // OnReadCompleted, and zero bytes or an error falls through to Finish. One call delivers at most
  // one chunk, so the single buffer is not overwritten before the peer asks again.
  void ReadNextChunk() {
    if (!request_) return;
    scoped_refptr<RequestProxy> keep(this);
    if (request_->status().is_success()) {
      int bytes_read = 0;
      if (request_->Read(read_buffer_.get(), ResourceLoaderBridge::kReadBufferSize, &bytes_read)) {
        if (bytes_read > 0) {
          DeliverChunk(bytes_read);
          return;
        }
      } else if (request_->status().is_io_pending()) {
        return;
      }
    }
    Finish();
  }

 private:
  friend class base::RefCountedThreadSafe<RequestProxy>;

  // A proxy that still has a request must die on the network thread; after Finish it has none and
  // may go elsewhere. Leaving the set here keeps CancelAllRequestsOnIOThread from meeting a
  // dangling pointer.
  ~RequestProxy() override {
    CHECK(!request_.get() || std::this_thread::get_id() == io_thread_id_);
    StopUploadTimer();
    if (g_live_proxies) g_live_proxies->erase(this);
  }

  void BeginRequest(std::unique_ptr<RequestParams> params) {
    if (!g_live_proxies) g_live_proxies = new std::set<RequestProxy*>;
    g_live_proxies->insert(this);
    request_ = std::make_unique<net::URLRequest>(params->url, this);
    request_->set_method(params->method);
    request_->set_first_party_for_cookies(params->first_party_for_cookies);
    request_->set_referrer(params->referrer.is_valid() ? params->referrer.spec() : std::string());
    request_->SetExtraRequestHeaders(ParseHeaderText(params->headers));
    request_->set_load_flags(params->load_flags);
    request_->set_transfer_kind(params->transfer_kind);
    if (params->upload) request_->set_upload(params->upload.get());
    request_->set_context(GetRequestContext());
    int priority = params->priority;
    // SetPriority stores its argument unchecked, so the range is enforced here, before the cast to
    // the enum: 7 or -1 becomes 3 (LOWEST).
    if (priority < net::HIGHEST || priority > net::IDLE) priority = net::LOWEST;
    request_->set_priority(static_cast<net::RequestPriority>(priority));
    request_->Start();
    // Should the request already have ended inside Start, the first tick finds no request and
    // stops the timer.
    if (params->upload && (params->load_flags & net::LOAD_ENABLE_UPLOAD_PROGRESS))
      StartUploadTimer();
  }

  template <class F>
  void CallPeer(F f) {
    // With the peer cleared, f is not run. Callers must therefore give their result variables a
    // meaningful default first.
    base::AutoLock lock(peer_lock_);
    if (peer_) f(peer_);
  }

  void FillResponseInfo(net::URLRequest* request, ResourceResponseInfo* info) {
    info->request_time = request->request_time();
    info->response_time = request->response_time();
    info->headers = request->response_headers();
    request->GetMimeType(&info->mime_type);
    request->GetCharset(&info->charset);
    info->content_length = request->GetExpectedContentSize();
  }

  // net::URLRequest::Delegate
  void OnReceivedRedirect(net::URLRequest* request, const GURL& new_url,
                          bool* defer_redirect) override {
    CHECK(request->status().is_success());
    scoped_refptr<RequestProxy> keep(this);
    *defer_redirect = true;
    ResourceResponseInfo info;
    FillResponseInfo(request, &info);
    bool has_new_first_party = false;
    GURL new_first_party;
    // Stays false when the peer has gone, so a redirect that nobody can answer for ends the
    // request.
    bool follow = false;
    CallPeer([&](ResourceLoaderBridge::Peer* peer) {
      follow = peer->OnReceivedRedirect(new_url, info, &has_new_first_party, &new_first_party);
    });
    if (!request_) return;
    if (follow) {
      // Set before following, because CanGetCookies and CanSetCookie judge the next hop against
      // this value.
      if (has_new_first_party) request_->set_first_party_for_cookies(new_first_party);
      request_->FollowDeferredRedirect();
    } else {
      request_->Cancel();
      Finish();
    }
  }

  void OnSSLCertificateError(net::URLRequest* request, int cert_error,
                             net::X509Certificate* cert) override {
    scoped_refptr<RequestProxy> keep(this);
    {
      // The inner block drops this method's reference to the handler before the request is
      // cancelled; a peer that needs it longer must hold its own.
      scoped_refptr<SSLErrorHandler> handler(
          new SSLErrorHandler(request->url().host(), cert_error, cert));
      CallPeer(
          [&](ResourceLoaderBridge::Peer* peer) { peer->OnSSLCertificateError(handler.get()); });
    }
    // A certificate error always fails the request.
    if (request_) request_->CancelWithError(cert_error);
  }

  bool CanGetCookies(net::URLRequest* request) override {
    return GetAcceptAllCookies() || SameSite(request->url(), request->first_party_for_cookies());
  }

  bool CanSetCookie(net::URLRequest* request, const std::string& cookie_line) override {
    return GetAcceptAllCookies() || SameSite(request->url(), request->first_party_for_cookies());
  }

  void OnResponseStarted(net::URLRequest* request) override {
    scoped_refptr<RequestProxy> keep(this);
    if (request->status().is_success()) {
      ResourceResponseInfo info;
      FillResponseInfo(request, &info);
      CallPeer([&](ResourceLoaderBridge::Peer* peer) { peer->OnReceivedResponse(info); });
      // The first read needs no ReadData from the peer. If the request ended during the callback,
      // ReadNextChunk finds none and returns.
      ReadNextChunk();
    } else {
      Finish();
    }
  }

  void OnReadCompleted(net::URLRequest* request, int bytes_read) override {
    scoped_refptr<RequestProxy> keep(this);
    if (request->status().is_success() && bytes_read > 0)
      DeliverChunk(bytes_read);
    else
      Finish();
  }

  void DeliverChunk(int bytes_read) {
    const char* data = read_buffer_.get();
    CallPeer([&](ResourceLoaderBridge::Peer* peer) { peer->OnReceivedData(data, bytes_read); });
  }

  void Finish() {
    scoped_refptr<RequestProxy> keep(this);
    // The closing report must come while the request still has its body; once set_upload(nullptr)
    // has run, ReportUploadProgress has nothing to measure.
    if (upload_timer_running_) {
      ReportUploadProgress();
      StopUploadTimer();
    }
    CHECK(request_.get());
    if (!request_) return;
    net::URLRequestStatus status = request_->status();
    // The request is over: its body is never sent again.
    scoped_refptr<net::UploadData> body(request_->get_upload());
    request_->set_upload(nullptr);
    {
      base::AutoLock lock(peer_lock_);
      if (peer_) {
        // Both calls use this local copy, because a peer that deletes its bridge in the first one
        // sets peer_ to null through ClearPeer. Holding the lock across both keeps another thread
        // from clearing the peer between body and completion.
        ResourceLoaderBridge::Peer* peer = peer_;
        if (body) peer->TakeRequestBody(std::move(body));
        peer->OnCompletedRequest(status, std::string(), base::Time());
        peer_ = nullptr;
      }
    }
    // An empty request_ marks the proxy as finished: Cancel, ReadNextChunk and the upload tick
    // test for it and do nothing more.
    request_.reset();
    if (g_live_proxies) g_live_proxies->erase(this);
  }

  void StartUploadTimer() {
    upload_timer_running_ = true;
    ScheduleUploadTick();
  }

  void StopUploadTimer() {
    upload_timer_running_ = false;
    // A posted tick is not withdrawn, only made stale: one posted under generation 0 returns at
    // once when the number has become 1, even if the timer has been started again.
    ++upload_timer_generation_;
  }

  void ScheduleUploadTick() {
    MessageLoop* loop = MessageLoop::current();
    if (!loop) return;
    scoped_refptr<RequestProxy> self(this);
    int generation = upload_timer_generation_;
    loop->PostDelayedTask(
        FROM_HERE, [self, generation] { self->OnUploadTick(generation); }, kUploadProgressPeriodMs);
  }

  void OnUploadTick(int generation) {
    if (!upload_timer_running_ || generation != upload_timer_generation_) return;
    ReportUploadProgress();
    if (upload_timer_running_ && generation == upload_timer_generation_) ScheduleUploadTick();
  }

  void ReportUploadProgress() {
    if (!request_ || !request_->get_upload()) {
      if (upload_timer_running_) StopUploadTimer();
      return;
    }
    uint64 size = request_->GetUploadSize();
    uint64 position = request_->GetUploadProgress();
    if (position == last_upload_position_) return;
    int64 now = base::TimeTicks::Now().ToInternalValue();
    // Thins out the reports. The end of the body passes at any time; otherwise more than 1/200 of
    // the body or more than a second must lie between two reports. For 1,000,000 bytes a step of
    // 5,001 passes on size alone, 5,000 does not; below 200 bytes the quotient is 0 and every step
    // passes.
    bool report = position == size || position - last_upload_position_ > size / 200 ||
                  now - last_upload_ticks_ > 1000000;
    if (!report) return;
    CallPeer([&](ResourceLoaderBridge::Peer* peer) { peer->OnUploadProgress(position, size); });
    last_upload_ticks_ = now;
    last_upload_position_ = position;
  }

  static const int kUploadProgressPeriodMs = 100;

  const std::thread::id io_thread_id_;
  std::unique_ptr<net::URLRequest> request_;
  base::Lock peer_lock_;
  ResourceLoaderBridge::Peer* peer_ = nullptr;
  std::unique_ptr<char[]> read_buffer_;
  bool upload_timer_running_ = false;
  int upload_timer_generation_ = 0;
  // The position last reported, not last seen, so small steps add up until they pass the
  // threshold.
  uint64 last_upload_position_ = 0;
  int64 last_upload_ticks_ = 0;
};

class ResourceLoaderBridgeImpl : public ResourceLoaderBridge {
 public:
  explicit ResourceLoaderBridgeImpl(const RequestInfo& info) : params_(new RequestParams) {
    params_->method = info.method;
    params_->url = info.url;
    params_->first_party_for_cookies = info.first_party_for_cookies;
    params_->referrer = info.referrer;
    params_->headers = info.headers;
    params_->load_flags = info.load_flags;
    params_->transfer_kind = info.transfer_kind;
    params_->priority = net::LOWEST;
  }

  ~ResourceLoaderBridgeImpl() override {
    if (proxy_) {
      // Comes first, so that no callback reaches the peer while the proxy waits for its release on
      // the network thread.
      proxy_->ClearPeer();
      // The proxy is always destroyed on the network thread. When that
      // thread is gone the task is refused and the reference is dropped
      // here; the proxy has no request left by then.
      scoped_refptr<RequestProxy> proxy;
      proxy.swap(proxy_);
      if (io_loop_) {
        // A refused task is deleted at once, dropping the reference here.
        io_loop_->PostTask(FROM_HERE, [held = std::move(proxy)] {});
      }
    }
  }

  void AppendUploadBytes(const char* data, int data_len) override {
    CHECK(params_.get());
    if (!params_) return;
    if (!params_->upload) params_->upload = new net::UploadData;
    params_->upload->AppendBytes(data, data_len);
  }

  void AppendUploadString(std::string* data) override {
    CHECK(params_.get());
    if (!params_) return;
    if (!params_->upload) params_->upload = new net::UploadData;
    params_->upload->AppendString(data);
  }

  void AppendUploadSharedBytes(scoped_refptr<base::RefCountedString> bytes, uint64 offset,
                               uint64 length) override {
    CHECK(params_.get());
    if (!params_) return;
    if (!params_->upload) params_->upload = new net::UploadData;
    params_->upload->AppendSharedBytes(std::move(bytes), offset, length);
  }

  void AppendRequestHeader(const std::string& header_line) override {
    CHECK(params_.get());
    if (!params_) return;
    // The separator is added even to empty text, as ParseHeaderText skips blank lines. Since later
    // lines win there, an appended header replaces one of the same name from RequestInfo.
    params_->headers += "\n";
    params_->headers += header_line;
  }

  void AppendUploadFileRange(const FilePath& file_path, uint64 offset, uint64 length,
                             const base::Time& expected_modification_time) override {
    CHECK(params_.get());
    if (!params_) return;
    if (!params_->upload) params_->upload = new net::UploadData;
    params_->upload->AppendFileRange(file_path, offset, length, expected_modification_time);
  }

  bool Start(Peer* peer) override {
    CHECK(!proxy_);
    CHECK(params_.get());
    if (proxy_ || !params_) return false;
    if (!EnsureIOThread()) return false;
    io_loop_ = GetIOThreadProxy();
    proxy_ = new RequestProxy;
    // Moving params_ away ends the building phase: the Append methods, SetPriority and a second
    // Start all test it. When EnsureIOThread fails above, params_ is still there and Start can be
    // tried again.
    proxy_->Start(peer, std::move(params_));
    return true;
  }

  void Cancel() override {
    CHECK(proxy_);
    if (proxy_) proxy_->Cancel();
  }

  void SetPriority(int priority) override {
    CHECK(params_.get());
    if (params_) params_->priority = priority;
  }

  void ReadData() override {
    CHECK(proxy_);
    if (proxy_) proxy_->ReadNextChunk();
  }

 private:
  std::unique_ptr<RequestParams> params_;
  scoped_refptr<RequestProxy> proxy_;
  scoped_refptr<base::MessageLoopProxy> io_loop_;
};

}  // namespace

ResourceLoaderBridge* ResourceLoaderBridge::Create(const RequestInfo& request_info) {
  return new ResourceLoaderBridgeImpl(request_info);
}

// Aborts every request still running when the network thread ends: each
// peer hears OnCompletedRequest with a cancelled status.
void CancelAllRequestsOnIOThread() {
  if (!g_live_proxies) return;
  std::set<RequestProxy*> proxies = *g_live_proxies;
  // Cancel leads to Finish, which erases the proxy from the global set, so the loop needs its own
  // list. The references keep each proxy alive through the loop, and they are dropped before the
  // set is deleted because the proxies' destructors still use it.
  std::vector<scoped_refptr<RequestProxy> > held(proxies.begin(), proxies.end());
  for (auto& p : held) p->Cancel();
  held.clear();
  delete g_live_proxies;
  g_live_proxies = nullptr;
}

}  // namespace Transfer
