// A loopback fake of the cloud photo service for tests.
//
// FakeService listens on 127.0.0.1 only, on a port the kernel chooses. One
// port answers both plain HTTP/1.1 and HTTP/1.1 over TLS: the first byte a
// client sends tells them apart (0x16 opens a TLS handshake). The TLS side
// uses a certificate authority made for this run; its PEM file is what tests
// hand to the client as its CA bundle. Three extra listeners present broken
// certificates (self-signed, issued for another host, expired) for
// certificate-error tests.
//
// Requests are dispatched to handlers by method and path under the service
// root ("/brindle/" unless changed before Start). Every request is logged.
//
//   fake::FakeService service;
//   ASSERT_TRUE(service.Start());
//   service.AddHandler("GET", "albums", [](const fake::FakeRequest& r) {
//     return fake::FakeResponse::Text(200, "0");
//   });
//   ... client talks to service.http_root() + "albums" ...

#ifndef TESTS_FAKE_SERVICE_FAKE_SERVICE_H_
#define TESTS_FAKE_SERVICE_FAKE_SERVICE_H_

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace fake {

// Case-insensitive ordering for header names.
struct HeaderNameLess {
  bool operator()(const std::string& a, const std::string& b) const;
};

// Header map; repeated headers are joined with ", " (Set-Cookie excepted,
// which a client never sends).
using HeaderMap = std::map<std::string, std::string, HeaderNameLess>;

struct FakeRequest {
  std::string method;
  // Path relative to the service root, without the query ("login",
  // "album/photos/0102..."); for requests outside the root, the full path.
  std::string path;
  std::string full_path;                     // the request target's path, as sent
  std::string raw_query;                     // text after "?", as sent (no "?")
  std::map<std::string, std::string> query;  // %-decoded keys and values
  HeaderMap headers;
  std::string body;        // empty when the handler discards bodies
  uint64_t body_size = 0;  // bytes of body received (also when discarded)
  // SHA-256 of the body as received (32 raw bytes), when the handler's
  // options ask for it; empty otherwise.
  std::string body_sha256;
  bool chunked_body = false;  // the body came with chunked encoding
  bool tls = false;           // arrived over TLS
  int port = 0;               // the listener's port
  std::string version;        // "HTTP/1.1"

  // Value of a header, or "" when absent.
  std::string Header(const std::string& name) const;
  bool HasHeader(const std::string& name) const;
  // Value of a query key (decoded), or "" when absent.
  std::string Query(const std::string& key) const;
  // Value of a query key read as a decimal integer; |fallback| when absent
  // or not wholly a number.
  int64_t QueryInt(const std::string& key, int64_t fallback) const;
};

// What a handler answers. A body is either |body|, or streamed: when
// |stream_fill| is set, |stream_size| bytes are produced by it in pieces
// (offset, buffer, count) and sent without being held in memory.
struct FakeResponse {
  int status = 200;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;

  int64_t stream_size = -1;
  std::function<void(uint64_t offset, char* buffer, size_t count)> stream_fill;

  bool chunked = false;  // Transfer-Encoding: chunked instead of Content-Length
  // Send the head and the first |hang_after| body bytes, then hold the
  // connection open without finishing the body until the client closes it
  // or the service stops. The head still announces the full body length.
  bool hang = false;
  int64_t hang_after = 0;
  int head_delay_ms = 0;   // wait before the head (ends early on Stop)
  int chunk_delay_ms = 0;  // wait between body pieces of |piece_size|
  size_t piece_size = 16384;
  bool close = false;  // close the connection after this response
  // Answer nothing at all: the request was read, and the connection stays
  // open and silent until the client closes it or the service stops, as
  // when a network drops what is sent (counted with the hanging ones).
  bool swallow = false;
  // Answer nothing and end the connection once the request was read, as a
  // service or a box on the way that gives up on it: kClose closes it in
  // order (the client reads the end of the stream), kReset aborts it (the
  // client's next read fails with a reset).
  enum class HangUp { kNo, kClose, kReset };
  HangUp hang_up = HangUp::kNo;

  static FakeResponse Text(int status, const std::string& text);
  static FakeResponse Bytes(int status, const std::string& content_type, const std::string& bytes);
  FakeResponse& Header(const std::string& name, const std::string& value);
  // First value of a header this response sets, or "".
  std::string GetHeader(const std::string& name) const;
};

using Handler = std::function<FakeResponse(const FakeRequest&)>;
// Sees every dispatched request before its handler (fault injection across
// all operations): answers it itself, or calls |next| (the request's handler,
// a 404 when there is none) and may change that reply.
using Interceptor = std::function<FakeResponse(const FakeRequest&, const Handler& next)>;

struct HandlerOptions {
  // Count the body while reading it and keep none of it (large uploads).
  bool discard_body = false;
  // Digest the body (SHA-256) while reading it, kept or not, into
  // FakeRequest::body_sha256: a sink can then tell every byte arrived
  // without holding them.
  bool digest_body = false;
};

enum class CertError { kSelfSigned, kWrongHost, kExpired };

// An account the log-in accepts.
struct FakeAccount {
  std::string login_id;
  std::string account_type;  // empty: any account type
  std::string password;
  int64_t user_id = 0;
  std::string nick_name;
  int login_code = 0;   // when not 0, sent in the reply's Account
  bool locked = false;  // log-in answered with "122"
};

// Byte |offset| of the deterministic content of "large" bodies.
inline char LargeBodyByte(uint64_t offset) { return static_cast<char>(offset % 251); }
// |size| bytes of that content, starting at offset 0.
std::string LargeBody(size_t size);

// Percent-decodes |text| ("+" stays "+"). Malformed escapes stay as they are.
std::string PercentDecode(const std::string& text);

class TestCertificates;
class Listener;

class FakeService {
 public:
  FakeService();
  ~FakeService();  // Stop()
  FakeService(const FakeService&) = delete;
  FakeService& operator=(const FakeService&) = delete;

  // Before Start: the service root path; begins and ends with "/".
  void set_root_path(const std::string& root_path);
  // Before Start: the port to listen on (0 = any free port).
  void set_port(int port) { requested_port_ = port; }

  // Makes the certificates, opens the listeners and starts serving. False
  // when a listener cannot be opened or the certificates cannot be made.
  bool Start();
  // Stops accepting, wakes every waiting handler, closes every connection
  // and joins all threads. Safe to call twice.
  void Stop();
  bool running() const { return running_; }

  int port() const { return port_; }
  const std::string& root_path() const { return root_path_; }
  std::string http_root() const { return root_on("127.0.0.1", false); }
  std::string https_root() const { return root_on("127.0.0.1", true); }
  // The root under another host name that reaches this service, such as
  // "localhost" (another origin for the client; the certificate covers it).
  std::string root_on(const std::string& host, bool https) const;
  // The root of a listener whose certificate fails verification.
  std::string cert_error_root(CertError kind) const;
  int cert_error_port(CertError kind) const;

  // PEM file of the certificate authority of this run.
  const std::string& ca_bundle_path() const { return ca_bundle_path_; }
  const std::string& ca_pem() const;

  // Registers a handler for requests whose method is |method| (empty = any)
  // and whose path equals |path| or continues it after a "/". |path| is
  // relative to the root unless it starts with "/". The most specific match
  // wins (longest path, then a handler with a method over one without); a
  // later registration replaces an earlier one with the same key. Safe while
  // running.
  void AddHandler(const std::string& method, const std::string& path, Handler handler,
                  HandlerOptions options = HandlerOptions());
  void RemoveHandler(const std::string& method, const std::string& path);
  // Installs (or, with an empty function, removes) the interceptor. Safe
  // while running.
  void SetInterceptor(Interceptor interceptor);

  // The request log, oldest first.
  std::vector<FakeRequest> requests() const;
  // The last request logged; an empty request when none.
  FakeRequest LastRequest() const;
  // The requests whose relative path is |path|.
  std::vector<FakeRequest> RequestsFor(const std::string& path) const;
  void ClearRequests();
  // Waits until at least |count| requests were logged (handlers run after
  // the request is logged), at most |limit|. True when reached.
  bool WaitForRequestCount(size_t count,
                           std::chrono::milliseconds limit = std::chrono::seconds(30)) const;
  // Whether logged requests keep their bodies (the default). Benchmarks
  // that send many megabytes turn it off: the log then keeps each request's
  // head and body size only, and the service neither copies nor holds the
  // bodies it was sent.
  void set_log_bodies(bool keep);

  // Waits until at least |count| responses with |hang| set have been sent
  // as far as they go (head and the first bytes written), or with |swallow|
  // set held without a byte, at most |limit|.
  bool WaitForHangingCount(size_t count,
                           std::chrono::milliseconds limit = std::chrono::seconds(30)) const;
  size_t hanging_count() const;

  // Sleeps up to |duration|; returns false early when the service stops.
  // For handlers that delay.
  bool SleepUnlessStopped(std::chrono::milliseconds duration) const;
  bool stopping() const { return stopping_; }

  // Transfer encryption as the service does it: AES-128-CBC with PKCS#7
  // padding under |key| (16 bytes) and the transfer IV.
  void set_transfer_iv(const std::string& iv16);
  const std::string& transfer_iv() const { return transfer_iv_; }
  bool Encrypt(const std::string& key, const std::string& plain, std::string* cipher) const;
  bool Decrypt(const std::string& key, const std::string& cipher, std::string* plain) const;

  // Per-user transfer keys (16 raw bytes): the key of the user's latest
  // sign-in, the one requests without a session cookie go with. Set here,
  // it is the key of the user's sessions too.
  void SetUserKey(int64_t user_id, const std::string& raw_key);
  // The user's key, or "" when the user has none.
  std::string UserKey(int64_t user_id) const;
  // The user of requests without a session cookie (-1 = none, the default).
  void set_current_user(int64_t user_id);
  // The user a request belongs to, from its session cookie, else the
  // current user.
  int64_t UserOf(const FakeRequest& request) const;
  // The transfer key of the request: its session's, else the current
  // user's; "" when none.
  std::string KeyOf(const FakeRequest& request) const;
  // Starts a session for |user_id| with the user's key as it is now (each
  // sign-in its own: one user may be signed in from several clients at
  // once, each with the key its log-in handed out); returns the Set-Cookie
  // value that binds the client to it.
  std::string NewSession(int64_t user_id);
  // A sign-in of |user_id| that handed out |raw_key|: the user's key from
  // now on and the current user, in a session of its own (the user's
  // other sessions keep their keys). Returns the Set-Cookie value.
  std::string SignInSession(int64_t user_id, const std::string& raw_key);

  // The log-in ("login", PUT, https only). A successful log-in makes a fresh
  // random transfer key for the user, starts a session (cookie) and makes
  // the user the current user. Wrong name or password: "120"; a locked
  // account: "122"; a refused client version: "125" (all text/plain).
  void AddAccount(const FakeAccount& account);
  void RefuseVersion(const std::string& version);
  bool AccountFor(const std::string& login_id, const std::string& account_type,
                  FakeAccount* account) const;
  // The password the log-in then takes for every account of |login_id|;
  // false when there is none.
  bool SetAccountPassword(const std::string& login_id, const std::string& password);
  bool IsVersionRefused(const std::string& version) const;
  // The JSON text of "users/default/task" for a user (sent enciphered).
  void SetUserTasks(int64_t user_id, const std::string& json);
  std::string UserTasks(int64_t user_id) const;
  // "127.0.0.1:P/brindle/": the root without a scheme, as the provider
  // configuration's "server_path" holds it.
  std::string server_path() const;

  // Handles one request as the listeners do (tests of handlers only).
  FakeResponse Dispatch(const FakeRequest& request, bool log);
  // Finds the handler options for a request (before its body is read).
  HandlerOptions OptionsFor(const std::string& method, const std::string& full_path) const;
  // Splits the request target into path, relative path and query.
  void FillTarget(const std::string& target, FakeRequest* request) const;

 private:
  friend class Listener;
  struct Route {
    std::string method;
    std::string path;  // absolute
    Handler handler;
    HandlerOptions options;
  };

  void AddBuiltinHandlers();
  std::string AbsolutePath(const std::string& path) const;
  const Route* FindRoute(const std::string& method,
                         const std::string& full_path) const;  // under mutex_
  void LogRequest(const FakeRequest& request);
  void NoteHanging();  // called by the listeners

  std::string root_path_ = "/brindle/";
  int requested_port_ = 0;
  int port_ = 0;
  std::atomic<bool> running_{false};
  std::atomic<bool> stopping_{false};

  std::unique_ptr<TestCertificates> certificates_;
  std::string temp_dir_;
  std::string ca_bundle_path_;
  std::unique_ptr<Listener> main_listener_;
  std::map<CertError, std::unique_ptr<Listener>> bad_listeners_;

  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;  // log growth and stopping
  std::vector<Route> routes_;
  Interceptor interceptor_;
  std::vector<FakeRequest> log_;
  std::atomic<bool> log_bodies_{true};
  size_t hanging_ = 0;
  std::map<int64_t, std::string> user_keys_;
  struct Session {
    int64_t user_id;
    std::string key;
  };
  // Under mutex_: the session of the request's cookie, or null.
  const Session* SessionOf(const FakeRequest& request) const;
  // Under mutex_: a new session; its Set-Cookie value.
  std::string AddSession(int64_t user_id, const std::string& key);
  std::map<std::string, Session> sessions_;
  uint64_t next_session_ = 1;
  int64_t current_user_ = -1;
  std::vector<FakeAccount> accounts_;
  std::vector<std::string> refused_versions_;
  std::map<int64_t, std::string> user_tasks_;
  std::string transfer_iv_;
};

}  // namespace fake

#endif  // TESTS_FAKE_SERVICE_FAKE_SERVICE_H_
