/*
 * Runs a web service inside the test process. Start makes certificates, writes the CA file clients
 * need, and opens the main listener plus one for each kind of bad certificate. Dispatch logs a
 * request, finds the longest matching route by the path FillTarget split out, and runs its
 * handler, through the interceptor if one is set. Handlers call back for sessions, keys, accounts
 * and body encryption, all kept here under mutex_. Log entries, hanging requests and Stop signal
 * changed_, which wakes the waiting methods.
 */
#include "tests/fake_service/fake_service.h"

#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <openssl/evp.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "core/net/transfer_encryptor.h"
#include "tests/fake_service/handler_util.h"
#include "tests/fake_service/listener.h"
#include "tests/fake_service/test_certificates.h"

namespace fake {

namespace {

// Changes ASCII letters only, whatever the locale, as header names need; other bytes pass through.
char LowerChar(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Returns 0 to 15, or -1 for a character that is no hex digit, which PercentDecode takes as "not
// an escape".
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Ignores SIGPIPE once: writes to a connection the client has dropped must
// fail, not end the test process.
void IgnoreSigpipe() {
  struct sigaction current {};
  // The first call only reads the current setting. A handler the test program has installed itself
  // is left in place; just the default action is replaced.
  if (sigaction(SIGPIPE, nullptr, &current) == 0 && current.sa_handler == SIG_DFL)
    signal(SIGPIPE, SIG_IGN);
}

constexpr const char kSessionCookie[] = "BrindleSession";

}  // namespace

// Orders names without regard to case, so "content-type" and "Content-Type" count as one key:
// neither is less than the other. GetHeader uses the same rule to test for equality.
bool HeaderNameLess::operator()(const std::string& a, const std::string& b) const {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                      [](char x, char y) { return LowerChar(x) < LowerChar(y); });
}

// An absent header and an empty one both give an empty string; HasHeader tells them apart.
std::string FakeRequest::Header(const std::string& name) const {
  auto it = headers.find(name);
  return it == headers.end() ? std::string() : it->second;
}

bool FakeRequest::HasHeader(const std::string& name) const { return headers.count(name) != 0; }

std::string FakeRequest::Query(const std::string& key) const {
  auto it = query.find(key);
  return it == query.end() ? std::string() : it->second;
}

// A missing parameter is parsed as empty text. |fallback| is returned whenever ParseInt64 reports
// failure.
int64_t FakeRequest::QueryInt(const std::string& key, int64_t fallback) const {
  int64_t value = 0;
  return ParseInt64(Query(key), &value) ? value : fallback;
}

FakeResponse FakeResponse::Text(int status, const std::string& text) {
  return Bytes(status, "text/plain", text);
}

// An empty |content_type| leaves the header out altogether, for tests that need a response without
// one.
FakeResponse FakeResponse::Bytes(int status, const std::string& content_type,
                                 const std::string& bytes) {
  FakeResponse response;
  response.status = status;
  response.body = bytes;
  if (!content_type.empty()) response.Header("Content-Type", content_type);
  return response;
}

// Appends and never replaces, so a name can be sent several times, as Set-Cookie may need. Returns
// the response itself so that calls can be chained.
FakeResponse& FakeResponse::Header(const std::string& name, const std::string& value) {
  headers.emplace_back(name, value);
  return *this;
}

// Gives the first value when the name was added more than once.
std::string FakeResponse::GetHeader(const std::string& name) const {
  HeaderNameLess less;
  for (const auto& [key, value] : headers)
    if (!less(key, name) && !less(name, key)) return value;
  return std::string();
}

// Each byte depends on its position alone, so a test can check any part of a transfer with
// LargeBodyByte, without keeping the whole body.
std::string LargeBody(size_t size) {
  std::string body(size, '\0');
  for (size_t i = 0; i < size; ++i) body[i] = LargeBodyByte(i);
  return body;
}

// Decodes %XX and copies everything else as it is, including '+', which does not become a space.
// "%2F" gives 2 * 16 + 15 = 47, a '/'. A malformed escape such as "%zz", or one cut off at the end
// such as "%4", stays as literal text.
std::string PercentDecode(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size()) {
      int high = HexValue(text[i + 1]);
      int low = HexValue(text[i + 2]);
      if (high >= 0 && low >= 0) {
        out.push_back(static_cast<char>(high * 16 + low));
        // Skips the two digits; the loop's own step passes the '%'.
        i += 2;
        continue;
      }
    }
    out.push_back(text[i]);
  }
  return out;
}

// The size is given because the IV is raw bytes: without it, a zero byte would end the string
// early.
FakeService::FakeService() : transfer_iv_(kDefaultTransferIV, kTransferIVSize) {
  AddBuiltinHandlers();
}

// The listeners must be stopped before the members they use go away. Errors while deleting the
// directory are ignored, as a destructor has nobody to report them to.
FakeService::~FakeService() {
  Stop();
  if (!temp_dir_.empty()) {
    std::error_code ignored;
    std::filesystem::remove_all(temp_dir_, ignored);
  }
}

// Brings the root into the form the rest relies on, with a slash at both ends: "api" becomes
// "/api/" and an empty root becomes "/". Routes registered with an absolute path outside the old
// root stay where they are.
void FakeService::set_root_path(const std::string& root_path) {
  std::string root = root_path;
  if (root.empty() || root.front() != '/') root.insert(root.begin(), '/');
  if (root.back() != '/') root.push_back('/');
  std::lock_guard<std::mutex> lock(mutex_);
  // Routes registered relative to the old root move with it.
  for (Route& route : routes_)
    if (route.path.rfind(root_path_, 0) == 0)
      route.path = root + route.path.substr(root_path_.size());
  root_path_ = root;
}

// Returns true at once if already running. Each real start generates new certificates, so after a
// restart clients must load the CA file again.
bool FakeService::Start() {
  if (running_) return true;
  IgnoreSigpipe();
  certificates_ = std::make_unique<TestCertificates>();
  if (!certificates_->Generate()) return false;

  // The directory is made once and kept across restarts, so the path of the CA file stays the same
  // and only its content is replaced.
  if (temp_dir_.empty()) {
    std::string pattern = (std::filesystem::temp_directory_path() / "brindle-fake-XXXXXX").string();
    // mkdtemp writes the chosen name over the X characters, so it needs a writable buffer ending
    // in a zero byte.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (!mkdtemp(buffer.data())) return false;
    temp_dir_ = buffer.data();
  }
  ca_bundle_path_ = temp_dir_ + "/ca.pem";
  {
    std::ofstream out(ca_bundle_path_, std::ios::binary | std::ios::trunc);
    out << certificates_->ca_pem();
    if (!out) return false;
  }

  // Clears what an earlier Stop left behind; otherwise the waiting methods would return at once
  // after a restart.
  stopping_ = false;
  main_listener_ = std::make_unique<Listener>(this, certificates_->NewServerContext());
  if (!main_listener_->Start(requested_port_)) {
    main_listener_.reset();
    return false;
  }
  // Takes the port the listener reports rather than the requested one; root_on and server_path
  // build their addresses from it.
  port_ = main_listener_->port();
  for (CertError kind : {CertError::kSelfSigned, CertError::kWrongHost, CertError::kExpired}) {
    auto listener = std::make_unique<Listener>(this, certificates_->NewBadServerContext(kind));
    if (!listener->Start(0)) {
      // running_ is still false here, but Stop does not look at it, so the main listener and the
      // bad ones opened so far are closed too.
      Stop();
      return false;
    }
    bad_listeners_[kind] = std::move(listener);
  }
  running_ = true;
  return true;
}

// May be called when nothing is running, and again after a failed start. Waiting handlers are
// woken before the listeners are stopped, so that a long SleepUnlessStopped ends early instead of
// holding up the shutdown.
void FakeService::Stop() {
  {
    // The flag is set under the mutex so that a thread which has just tested it, but is not yet
    // asleep, cannot miss the notification.
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  if (main_listener_) main_listener_->Stop();
  for (auto& [kind, listener] : bad_listeners_) listener->Stop();
  main_listener_.reset();
  bad_listeners_.clear();
  running_ = false;
}

std::string FakeService::root_on(const std::string& host, bool https) const {
  return std::string(https ? "https://" : "http://") + host + ":" + std::to_string(port_) +
         root_path_;
}

// Gives 0 while no listener of this kind is open, so call it after Start.
int FakeService::cert_error_port(CertError kind) const {
  auto it = bad_listeners_.find(kind);
  return it == bad_listeners_.end() ? 0 : it->second->port();
}

std::string FakeService::cert_error_root(CertError kind) const {
  return "https://127.0.0.1:" + std::to_string(cert_error_port(kind)) + root_path_;
}

// Before the first Start there are no certificates; the static empty string gives the returned
// reference something lasting to refer to.
const std::string& FakeService::ca_pem() const {
  static const std::string empty;
  return certificates_ ? certificates_->ca_pem() : empty;
}

// A leading slash marks a path as complete; anything else is taken relative to the root. With root
// "/api/", "photos" becomes "/api/photos" and "/other" stays as it is.
std::string FakeService::AbsolutePath(const std::string& path) const {
  if (!path.empty() && path.front() == '/') return path;
  return root_path_ + path;
}

// Registering the same method and path again replaces the handler and options, so a test can
// override a built-in handler. An empty method serves every method and counts as a route of its
// own.
void FakeService::AddHandler(const std::string& method, const std::string& path, Handler handler,
                             HandlerOptions options) {
  std::lock_guard<std::mutex> lock(mutex_);
  std::string absolute = AbsolutePath(path);
  for (Route& route : routes_) {
    if (route.method == method && route.path == absolute) {
      route.handler = std::move(handler);
      route.options = options;
      return;
    }
  }
  routes_.push_back(Route{method, absolute, std::move(handler), options});
}

// Removes only the route with exactly this method and path. Taking away a "GET" route leaves one
// registered for any method, which then answers GET.
void FakeService::RemoveHandler(const std::string& method, const std::string& path) {
  std::lock_guard<std::mutex> lock(mutex_);
  std::string absolute = AbsolutePath(path);
  routes_.erase(std::remove_if(routes_.begin(), routes_.end(),
                               [&](const Route& route) {
                                 return route.method == method && route.path == absolute;
                               }),
                routes_.end());
}

// The caller must hold mutex_, and the pointer is good only until the lock is released or routes_
// changes. A route also covers what lies below it, but only at a slash: "/api/photos" matches
// "/api/photos/7" and not "/api/photoset".
const FakeService::Route* FakeService::FindRoute(const std::string& method,
                                                 const std::string& full_path) const {
  const Route* best = nullptr;
  for (const Route& route : routes_) {
    if (!route.method.empty() && route.method != method) continue;
    const std::string& path = route.path;
    bool match = full_path == path || (full_path.rfind(path, 0) == 0 &&
                                       (path.back() == '/' || full_path[path.size()] == '/'));
    if (!match) continue;
    // The longest path wins. Two matching routes of equal length have the same path, so the one
    // naming the method beats the one for any method, whatever the order of registration.
    if (!best || path.size() > best->path.size() ||
        (path.size() == best->path.size() && best->method.empty() && !route.method.empty()))
      best = &route;
  }
  return best;
}

// Returns a copy, since the route may be changed once the lock is gone. Without a route the
// default options apply.
HandlerOptions FakeService::OptionsFor(const std::string& method,
                                       const std::string& full_path) const {
  std::lock_guard<std::mutex> lock(mutex_);
  const Route* route = FindRoute(method, full_path);
  return route ? route->options : HandlerOptions();
}

// Splits "/api/photos?id=7#top" by first cutting the fragment, then the query: raw_query is "id=7"
// and full_path "/api/photos". The path itself is not percent-decoded.
void FakeService::FillTarget(const std::string& target, FakeRequest* request) const {
  std::string path = target;
  // An absolute-form target ("http://host/path") keeps only its path.
  size_t scheme = path.find("://");
  if (scheme != std::string::npos && path.front() != '/') {
    size_t slash = path.find('/', scheme + 3);
    path = slash == std::string::npos ? "/" : path.substr(slash);
  }
  size_t hash = path.find('#');
  if (hash != std::string::npos) path.resize(hash);
  size_t question = path.find('?');
  request->raw_query.clear();
  request->query.clear();
  if (question != std::string::npos) {
    request->raw_query = path.substr(question + 1);
    path.resize(question);
    size_t start = 0;
    const std::string& raw = request->raw_query;
    // An |amp| at the end of the text makes |start| one more than the size, which ends the loop.
    // Empty pairs, as in "a=1&&b=2", are skipped.
    while (start <= raw.size()) {
      size_t amp = raw.find('&', start);
      if (amp == std::string::npos) amp = raw.size();
      std::string pair = raw.substr(start, amp - start);
      if (!pair.empty()) {
        // Splitting comes before decoding, so an encoded '&' or '=' stays part of its key or
        // value. A pair without '=' becomes a key with an empty value, and the last of several
        // equal keys wins.
        size_t equals = pair.find('=');
        std::string key = pair.substr(0, equals);
        std::string value = equals == std::string::npos ? std::string() : pair.substr(equals + 1);
        request->query[PercentDecode(key)] = PercentDecode(value);
      }
      start = amp + 1;
    }
  }
  request->full_path = path;
  std::lock_guard<std::mutex> lock(mutex_);
  // Handlers see the path relative to the root, "photos" for "/api/photos". Outside the root it
  // keeps its leading slash, the same convention AbsolutePath reads.
  if (path.rfind(root_path_, 0) == 0)
    request->path = path.substr(root_path_.size());
  else
    request->path = path;
}

// Without log_bodies_, large uploads would all stay in memory through the log; the size and
// SHA-256 are still kept for checks.
void FakeService::LogRequest(const FakeRequest& request) {
  FakeRequest entry;
  if (log_bodies_.load()) {
    entry = request;
  } else {
    // The head only: the body stays with the handler.
    entry.method = request.method;
    entry.path = request.path;
    entry.full_path = request.full_path;
    entry.raw_query = request.raw_query;
    entry.query = request.query;
    entry.headers = request.headers;
    entry.body_size = request.body_size;
    entry.body_sha256 = request.body_sha256;
    entry.chunked_body = request.chunked_body;
    entry.tls = request.tls;
    entry.port = request.port;
    entry.version = request.version;
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    log_.push_back(std::move(entry));
  }
  changed_.notify_all();
}

void FakeService::set_log_bodies(bool keep) { log_bodies_.store(keep); }

// The request is logged before its handler runs, so WaitForRequestCount can return while the
// answer is still being made.
FakeResponse FakeService::Dispatch(const FakeRequest& request, bool log) {
  if (log) LogRequest(request);
  Handler handler;
  Interceptor interceptor;
  {
    // Handler and interceptor are copied and called without the lock. They may call the service's
    // own methods, which take mutex_ again, and a handler replaced meanwhile stays alive until it
    // returns.
    std::lock_guard<std::mutex> lock(mutex_);
    const Route* route = FindRoute(request.method, request.full_path);
    if (route) handler = route->handler;
    interceptor = interceptor_;
  }
  if (!handler) {
    handler = [](const FakeRequest&) { return FakeResponse::Text(404, "no handler"); };
  }
  // The interceptor receives the 404 handler too, so it can also answer paths that have no route.
  if (interceptor) return interceptor(request, handler);
  return handler(request);
}

void FakeService::SetInterceptor(Interceptor interceptor) {
  std::lock_guard<std::mutex> lock(mutex_);
  interceptor_ = std::move(interceptor);
}

std::vector<FakeRequest> FakeService::requests() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return log_;
}

FakeRequest FakeService::LastRequest() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return log_.empty() ? FakeRequest() : log_.back();
}

// |path| is compared with the root-relative path FillTarget made, so give "photos", not
// "/api/photos".
std::vector<FakeRequest> FakeService::RequestsFor(const std::string& path) const {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<FakeRequest> matching;
  for (const FakeRequest& request : log_)
    if (request.path == path) matching.push_back(request);
  return matching;
}

void FakeService::ClearRequests() {
  std::lock_guard<std::mutex> lock(mutex_);
  log_.clear();
}

// Counts the entries now in the log, so ClearRequests starts the count again. Stop ends the wait
// early, and the second test then makes the result false unless the count had been reached.
bool FakeService::WaitForRequestCount(size_t count, std::chrono::milliseconds limit) const {
  std::unique_lock<std::mutex> lock(mutex_);
  return changed_.wait_for(lock, limit, [&] { return log_.size() >= count || stopping_; }) &&
         log_.size() >= count;
}

// Only adds to the count: WaitForHangingCount waits for a running total, not for the number of
// requests hanging at the moment.
void FakeService::NoteHanging() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    ++hanging_;
  }
  changed_.notify_all();
}

size_t FakeService::hanging_count() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return hanging_;
}

bool FakeService::WaitForHangingCount(size_t count, std::chrono::milliseconds limit) const {
  std::unique_lock<std::mutex> lock(mutex_);
  return changed_.wait_for(lock, limit, [&] { return hanging_ >= count || stopping_; }) &&
         hanging_ >= count;
}

// Returns true when the full time has passed and false when Stop cut it short, so a handler knows
// whether to go on with its answer.
bool FakeService::SleepUnlessStopped(std::chrono::milliseconds duration) const {
  std::unique_lock<std::mutex> lock(mutex_);
  return !changed_.wait_for(lock, duration, [&] { return stopping_.load(); });
}

// The length is not checked here; with anything but 16 bytes, Encrypt and Decrypt return false.
void FakeService::set_transfer_iv(const std::string& iv16) {
  std::lock_guard<std::mutex> lock(mutex_);
  transfer_iv_ = iv16;
}

namespace {

// AES-128-CBC with OpenSSL's default padding. |out| is cleared first, so it must not be the same
// string as |in|, and it stays empty on failure.
bool RunCipher(bool encrypt, const std::string& key, const std::string& iv, const std::string& in,
               std::string* out) {
  out->clear();
  if (key.size() != 16 || iv.size() != 16) return false;
  // Padding always adds 1 to 16 bytes, so valid encrypted data is never empty and is always whole
  // blocks.
  if (!encrypt && (in.empty() || in.size() % 16 != 0)) return false;
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  if (!ctx) return false;
  // Leaves room for the padding: 16 plain bytes become 32, while 5 become 16. The resize below
  // cuts the buffer to what was really written.
  std::string result(in.size() + 16, '\0');
  int written = 0;
  int final_written = 0;
  const auto* key_bytes = reinterpret_cast<const unsigned char*>(key.data());
  const auto* iv_bytes = reinterpret_cast<const unsigned char*>(iv.data());
  auto* result_bytes = reinterpret_cast<unsigned char*>(result.data());
  bool ok = EVP_CipherInit_ex(ctx, EVP_aes_128_cbc(), nullptr, key_bytes, iv_bytes,
                              encrypt ? 1 : 0) == 1 &&
            EVP_CipherUpdate(ctx, result_bytes, &written,
                             reinterpret_cast<const unsigned char*>(in.data()),
                             static_cast<int>(in.size())) == 1 &&
            EVP_CipherFinal_ex(ctx, result_bytes + written, &final_written) == 1;
  EVP_CIPHER_CTX_free(ctx);
  if (!ok) return false;
  result.resize(static_cast<size_t>(written + final_written));
  out->swap(result);
  return true;
}

}  // namespace

// Copies the IV and encrypts outside the lock, so a large body does not block other requests.
// Returns false for a key that is not 16 bytes, such as the empty one KeyOf gives when there is
// none.
bool FakeService::Encrypt(const std::string& key, const std::string& plain,
                          std::string* cipher) const {
  std::string iv;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    iv = transfer_iv_;
  }
  return RunCipher(true, key, iv, plain, cipher);
}

// A wrong key usually shows up as bad padding and returns false, but it can by chance pass and
// give garbage, so true does not prove the key was right.
bool FakeService::Decrypt(const std::string& key, const std::string& cipher,
                          std::string* plain) const {
  std::string iv;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    iv = transfer_iv_;
  }
  return RunCipher(false, key, iv, cipher, plain);
}

// Sessions hold their own copy of the key, so those already open must be updated as well, or KeyOf
// would go on returning the old one.
void FakeService::SetUserKey(int64_t user_id, const std::string& raw_key) {
  std::lock_guard<std::mutex> lock(mutex_);
  user_keys_[user_id] = raw_key;
  for (auto& session : sessions_) {
    if (session.second.user_id == user_id) session.second.key = raw_key;
  }
}

std::string FakeService::UserKey(int64_t user_id) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = user_keys_.find(user_id);
  return it == user_keys_.end() ? std::string() : it->second;
}

// The caller must hold mutex_ for as long as it uses the pointer, which refers into sessions_.
// From "a=1; BrindleSession=1001x5" it drops the space after the semicolon, matches the whole
// cookie name and looks up "1001x5". An unknown token does not end the search.
const FakeService::Session* FakeService::SessionOf(const FakeRequest& request) const {
  const std::string cookies = request.Header("Cookie");
  size_t start = 0;
  while (start < cookies.size()) {
    size_t end = cookies.find(';', start);
    if (end == std::string::npos) end = cookies.size();
    std::string pair = cookies.substr(start, end - start);
    size_t first = pair.find_first_not_of(' ');
    if (first != std::string::npos) pair.erase(0, first);
    size_t equals = pair.find('=');
    if (equals != std::string::npos && pair.compare(0, equals, kSessionCookie) == 0) {
      auto it = sessions_.find(pair.substr(equals + 1));
      if (it != sessions_.end()) return &it->second;
    }
    start = end + 1;
  }
  return nullptr;
}

// The session cookie decides first; a request without a known session counts as the current
// user's. That fallback cannot tell two users apart, so tests with several users need the cookies.
int64_t FakeService::UserOf(const FakeRequest& request) const {
  std::lock_guard<std::mutex> lock(mutex_);
  if (const Session* session = SessionOf(request)) return session->user_id;
  return current_user_;
}

// Follows the same order as UserOf, so user and key belong together. A negative current user means
// nobody is signed in and gives an empty key.
std::string FakeService::KeyOf(const FakeRequest& request) const {
  std::lock_guard<std::mutex> lock(mutex_);
  if (const Session* session = SessionOf(request)) return session->key;
  if (current_user_ < 0) return std::string();
  auto it = user_keys_.find(current_user_);
  return it == user_keys_.end() ? std::string() : it->second;
}

// Opens a session without making the user the current one. It takes the key stored at this moment,
// empty if there is none.
std::string FakeService::NewSession(int64_t user_id) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto key = user_keys_.find(user_id);
  return AddSession(user_id, key == user_keys_.end() ? std::string() : key->second);
}

// Also makes the user current, for later requests without a cookie. Unlike SetUserKey, it leaves
// the user's other sessions with the keys they had.
std::string FakeService::SignInSession(int64_t user_id, const std::string& raw_key) {
  std::lock_guard<std::mutex> lock(mutex_);
  user_keys_[user_id] = raw_key;
  current_user_ = user_id;
  return AddSession(user_id, raw_key);
}

// The caller must hold mutex_. The running number makes tokens differ even for one user, as in
// "1001x5" and "1001x6". Returns the value for a Set-Cookie header, not the bare token.
std::string FakeService::AddSession(int64_t user_id, const std::string& key) {
  std::string token = std::to_string(user_id) + "x" + std::to_string(next_session_++);
  sessions_[token] = Session{user_id, key};
  return std::string(kSessionCookie) + "=" + token + "; Path=/";
}

void FakeService::set_current_user(int64_t user_id) {
  std::lock_guard<std::mutex> lock(mutex_);
  current_user_ = user_id;
}

// Login and account type together identify an account: the same pair replaces the old entry, while
// the same login with another type is added beside it.
void FakeService::AddAccount(const FakeAccount& account) {
  std::lock_guard<std::mutex> lock(mutex_);
  for (FakeAccount& existing : accounts_) {
    if (existing.login_id == account.login_id && existing.account_type == account.account_type) {
      existing = account;
      return;
    }
  }
  accounts_.push_back(account);
}

bool FakeService::AccountFor(const std::string& login_id, const std::string& account_type,
                             FakeAccount* account) const {
  std::lock_guard<std::mutex> lock(mutex_);
  for (const FakeAccount& existing : accounts_) {
    // An account stored with an empty type accepts any requested type. The first match in order of
    // adding wins, so add a specific account before a general one with the same login.
    if (existing.login_id == login_id &&
        (existing.account_type.empty() || existing.account_type == account_type)) {
      *account = existing;
      return true;
    }
  }
  return false;
}

// Changes the password for every account type of this login. Returns false if the login is
// unknown.
bool FakeService::SetAccountPassword(const std::string& login_id, const std::string& password) {
  std::lock_guard<std::mutex> lock(mutex_);
  bool found = false;
  for (FakeAccount& existing : accounts_) {
    if (existing.login_id != login_id) continue;
    existing.password = password;
    found = true;
  }
  return found;
}

void FakeService::RefuseVersion(const std::string& version) {
  std::lock_guard<std::mutex> lock(mutex_);
  refused_versions_.push_back(version);
}

// Versions are compared as exact text: refusing "1.2" does not refuse "1.2.0".
bool FakeService::IsVersionRefused(const std::string& version) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return std::find(refused_versions_.begin(), refused_versions_.end(), version) !=
         refused_versions_.end();
}

void FakeService::SetUserTasks(int64_t user_id, const std::string& json) {
  std::lock_guard<std::mutex> lock(mutex_);
  user_tasks_[user_id] = json;
}

// A user without tasks gets an empty JSON array, so the answer is still valid JSON.
std::string FakeService::UserTasks(int64_t user_id) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = user_tasks_.find(user_id);
  return it == user_tasks_.end() ? std::string("[]") : it->second;
}

std::string FakeService::server_path() const {
  return "127.0.0.1:" + std::to_string(port_) + root_path_;
}

}  // namespace fake
