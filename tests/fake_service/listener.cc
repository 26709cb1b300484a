/*
 * Serves HTTP/1.x on a loopback port, plain or TLS, with answers from a FakeService. The accept
 * thread polls the listening socket and an eventfd and gives an accepted connection its own thread
 * in Serve. There Stream supplies the head and body, the service makes the response, and the loop
 * repeats while the connection is kept alive. Responses can also be delayed, paced, stalled,
 * dropped or reset. The connection list, the done flags and the stopping flag are shared under one
 * mutex. Stop ends the accept thread first, then shuts down and joins the connections.
 */
#include "tests/fake_service/listener.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/ssl.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <vector>

#include "tests/fake_service/fake_service.h"

namespace fake {

namespace {

// Bounds a single head or trailer line, and also the sum of a request's header lines without their
// line ends.
constexpr size_t kMaxHeaderBytes = 64 * 1024;
// Header lines per request, and also trailer lines after a chunked body.
constexpr size_t kMaxHeaderLines = 200;
// Largest piece of a reply body written at a time when the reply is not paced.
constexpr size_t kIoBuffer = 256 * 1024;
// Connections served at once; more are closed at once.
constexpr size_t kMaxConnections = 256;

// Reads and writes one connection, plain or TLS, with a read buffer.
class Stream {
 public:
  // Both handles are borrowed: Serve frees |ssl| and closes |fd| after the stream is gone. A null
  // |ssl| selects plain socket calls.
  Stream(int fd, SSL* ssl) : fd_(fd), ssl_(ssl) {}

  // Up to |size| bytes; 0 at the end of the stream, -1 on an error.
  long ReadSome(char* data, size_t size) {
    // Bytes that Fill read past the end of a line are handed out first, or the start of a body
    // would be lost. Once they are used up, reads go straight into the caller's memory.
    if (pos_ < buffer_.size()) {
      size_t n = std::min(size, buffer_.size() - pos_);
      std::memcpy(data, buffer_.data() + pos_, n);
      pos_ += n;
      if (pos_ == buffer_.size()) {
        buffer_.clear();
        pos_ = 0;
      }
      return static_cast<long>(n);
    }
    return RawRead(data, size);
  }

  // One line without its "\r\n" or "\n". False at the end of the stream or
  // when the line is longer than |limit|.
  bool ReadLine(std::string* line, size_t limit) {
    line->clear();
    for (;;) {
      size_t end = buffer_.find('\n', pos_);
      if (end != std::string::npos) {
        line->assign(buffer_, pos_, end - pos_);
        pos_ = end + 1;
        if (!line->empty() && line->back() == '\r') line->pop_back();
        return true;
      }
      // Checked only while no line end is buffered. Unread bytes therefore stay within |limit|
      // plus one 16 KB fill, even if the peer never ends its line.
      if (buffer_.size() - pos_ > limit) return false;
      if (!Fill()) return false;
    }
  }

  // Exactly |size| bytes, appended to |out| unless it is null, and fed to
  // |digest| unless it is null. Kept bytes are read straight into |out|,
  // which grows by at most kBodyStep ahead of what arrived (an announced
  // length is not trusted with memory).
  bool ReadExact(uint64_t size, std::string* out, EVP_MD_CTX* digest = nullptr) {
    // With no place to keep it, the body still has to be read off the connection, or its bytes
    // would be taken for the next request's head.
    if (!out) {
      char chunk[65536];
      while (size > 0) {
        long n = ReadSome(chunk, static_cast<size_t>(std::min<uint64_t>(size, sizeof(chunk))));
        if (n <= 0) return false;
        if (digest) EVP_DigestUpdate(digest, chunk, static_cast<size_t>(n));
        size -= static_cast<uint64_t>(n);
      }
      return true;
    }
    constexpr uint64_t kBodyStep = 16 * 1024 * 1024;
    while (size > 0) {
      const size_t start = out->size();
      // A 40 MB body grows |out| in steps of 16, 16 and 8 MB, each filled before the next is
      // allocated.
      const size_t step = static_cast<size_t>(std::min<uint64_t>(size, kBodyStep));
      out->resize(start + step);
      size_t got = 0;
      while (got < step) {
        long n = ReadSome(&(*out)[start + got], step - got);
        if (n <= 0) {
          // Cuts off the part that was never filled, so |out| ends with the last byte received.
          out->resize(start + got);
          return false;
        }
        if (digest) EVP_DigestUpdate(digest, &(*out)[start + got], static_cast<size_t>(n));
        got += static_cast<size_t>(n);
      }
      size -= step;
    }
    return true;
  }

  bool WriteAll(const char* data, size_t size) {
    while (size > 0) {
      long n;
      if (ssl_) {
        // SSL_write takes an int, so larger sizes are clamped to 1 GB and the loop sends the rest.
        int r = SSL_write(ssl_, data, static_cast<int>(std::min<size_t>(size, 1 << 30)));
        if (r <= 0) return false;
        n = r;
      } else {
        // MSG_NOSIGNAL turns a write to a closed peer into an error return; the default SIGPIPE
        // would end the whole test process. A short send is continued by the loop.
        n = ::send(fd_, data, size, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
      }
      data += n;
      size -= static_cast<size_t>(n);
    }
    return true;
  }
  bool WriteAll(const std::string& text) { return WriteAll(text.data(), text.size()); }

  // Blocks until the peer closes the connection or it is shut down.
  void DrainUntilClosed() {
    // Goes past buffer_, since whatever is left there would be thrown away anyway. Listener::Stop
    // ends this wait by shutting the socket down.
    char chunk[4096];
    while (RawRead(chunk, sizeof(chunk)) > 0) {
    }
  }

 private:
  long RawRead(char* data, size_t size) {
    if (ssl_) {
      int r = SSL_read(ssl_, data, static_cast<int>(std::min<size_t>(size, 1 << 30)));
      // Only the peer's orderly TLS close counts as end of stream (0); other failures give -1, in
      // line with recv.
      return r > 0 ? r : (SSL_get_error(ssl_, r) == SSL_ERROR_ZERO_RETURN ? 0 : -1);
    }
    for (;;) {
      long n = ::recv(fd_, data, size, 0);
      if (n < 0 && errno == EINTR) continue;
      return n;
    }
  }

  // Appends one read to buffer_. The used front part is dropped first, so a long-lived connection
  // does not pile up old requests; offsets into buffer_ taken before the call are invalid
  // afterwards.
  bool Fill() {
    if (pos_ > 0) {
      buffer_.erase(0, pos_);
      pos_ = 0;
    }
    char chunk[16384];
    long n = RawRead(chunk, sizeof(chunk));
    if (n <= 0) return false;
    buffer_.append(chunk, static_cast<size_t>(n));
    return true;
  }

  int fd_;
  SSL* ssl_;
  std::string buffer_;
  size_t pos_ = 0;
};

// Strips spaces and tabs only; blank or empty text gives an empty string.
std::string Trim(const std::string& text) {
  size_t begin = text.find_first_not_of(" \t");
  if (begin == std::string::npos) return std::string();
  size_t end = text.find_last_not_of(" \t");
  return text.substr(begin, end - begin + 1);
}

std::string Lower(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

// Looks for |token| as a whole element of a comma-separated value: "Keep-Alive, Close" contains
// "close", but "closed" does not. Only the value is lowered, so |token| must be passed in lower
// case.
bool HeaderHasToken(const std::string& value, const std::string& token) {
  std::string lower = Lower(value);
  size_t start = 0;
  while (start <= lower.size()) {
    size_t comma = lower.find(',', start);
    if (comma == std::string::npos) comma = lower.size();
    if (Trim(lower.substr(start, comma - start)) == token) return true;
    start = comma + 1;
  }
  return false;
}

const char* ReasonPhrase(int status) {
  switch (status) {
    case 100: return "Continue";
    case 200: return "OK";
    case 201: return "Created";
    case 204: return "No Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 303: return "See Other";
    case 304: return "Not Modified";
    case 307: return "Temporary Redirect";
    case 308: return "Permanent Redirect";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 407: return "Proxy Authentication Required";
    case 411: return "Length Required";
    case 413: return "Payload Too Large";
    case 431: return "Request Header Fields Too Large";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    default: return "Status";
  }
}

// For these statuses Serve sends neither a body nor a length or chunked header of its own.
bool StatusHasNoBody(int status) {
  return (status >= 100 && status < 200) || status == 204 || status == 304;
}

// Reads a chunked body; false on a malformed or cut body.
bool ReadChunkedBody(Stream* stream, std::string* body, uint64_t* size, EVP_MD_CTX* digest) {
  std::string line;
  for (;;) {
    if (!stream->ReadLine(&line, 1024)) return false;
    size_t semicolon = line.find(';');
    // Chunk extensions are ignored: "1a;x=1" leaves "1a", a chunk of 26 bytes.
    std::string digits = Trim(line.substr(0, semicolon));
    if (digits.empty()) return false;
    char* end = nullptr;
    unsigned long long chunk = std::strtoull(digits.c_str(), &end, 16);
    // The whole text must be a hexadecimal number; a trailing stray character fails the body.
    if (!end || *end != '\0') return false;
    if (chunk == 0) break;
    if (!stream->ReadExact(chunk, body, digest)) return false;
    *size += chunk;
    // Chunk data must be followed directly by a line end. Data longer than its announced size is
    // caught here.
    if (!stream->ReadLine(&line, 16) || !line.empty()) return false;
  }
  // Trailers, up to the empty line.
  for (size_t i = 0; i < kMaxHeaderLines; ++i) {
    // Trailers are read and dropped; left unread, they would be parsed as the next request's head.
    if (!stream->ReadLine(&line, kMaxHeaderBytes)) return false;
    if (line.empty()) return true;
  }
  return false;
}

void WriteSimpleError(Stream* stream, int status) {
  // The status text doubles as the body, for example "400 Bad Request" with a length of 15. The
  // reply announces a close, so callers must leave the serving loop afterwards.
  std::string text = std::to_string(status) + " " + ReasonPhrase(status);
  stream->WriteAll("HTTP/1.1 " + text + "\r\nContent-Type: text/plain\r\n" + "Content-Length: " +
                   std::to_string(text.size()) + "\r\nConnection: close\r\n\r\n" + text);
}

// Decides how Serve ends the connection: kClosed without a reply, kBad with 400, kTooLarge with
// 431.
enum class ReadResult { kOk, kClosed, kBad, kTooLarge };

ReadResult ReadRequestHead(Stream* stream, FakeRequest* request) {
  std::string line;
  // Tolerate empty lines between requests.
  do {
    // Failing before a request line has arrived is the normal end of a kept-alive connection,
    // hence kClosed and no error reply.
    if (!stream->ReadLine(&line, kMaxHeaderBytes)) return ReadResult::kClosed;
  } while (line.empty());
  // Splitting at the first and the last space keeps spaces inside the target: "GET /a b HTTP/1.1"
  // gives "/a b". A line with fewer than two spaces is bad.
  size_t first = line.find(' ');
  size_t last = line.rfind(' ');
  if (first == std::string::npos || last == first) return ReadResult::kBad;
  request->method = line.substr(0, first);
  std::string target = line.substr(first + 1, last - first - 1);
  request->version = line.substr(last + 1);
  if (request->version.rfind("HTTP/1.", 0) != 0 || target.empty()) return ReadResult::kBad;
  request->full_path = target;  // split later by the service

  size_t total = 0;
  for (size_t count = 0;; ++count) {
    // The count is tested before reading, so 200 header lines and the closing empty line pass,
    // while a 201st header line leads to kTooLarge.
    if (count > kMaxHeaderLines) return ReadResult::kTooLarge;
    if (!stream->ReadLine(&line, kMaxHeaderBytes)) return ReadResult::kBad;
    if (line.empty()) break;
    total += line.size();
    if (total > kMaxHeaderBytes) return ReadResult::kTooLarge;
    size_t colon = line.find(':');
    if (colon == std::string::npos || colon == 0) return ReadResult::kBad;
    std::string name = line.substr(0, colon);
    std::string value = Trim(line.substr(colon + 1));
    // A repeated header is joined to the earlier value with a comma, so HeaderHasToken sees the
    // repeated lines as one list.
    auto it = request->headers.find(name);
    if (it == request->headers.end())
      request->headers.emplace(name, value);
    else
      it->second += ", " + value;
  }
  return ReadResult::kOk;
}

}  // namespace

Listener::Listener(FakeService* service, SSL_CTX* tls_context)
    : service_(service), tls_context_(tls_context) {}

// Stop has to come first, because connection threads may still use the TLS context. The listener
// owns that context and frees it here; a null context means TLS connections are dropped.
Listener::~Listener() {
  Stop();
  if (tls_context_) SSL_CTX_free(tls_context_);
}

bool Listener::Start(int port) {
  listen_fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listen_fd_ < 0) return false;
  int one = 1;
  ::setsockopt(listen_fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one));
  sockaddr_in address{};
  address.sin_family = AF_INET;
  // Binds to loopback only, so other machines cannot connect.
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<uint16_t>(port));
  if (::bind(listen_fd_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
      ::listen(listen_fd_, 128) != 0) {
    ::close(listen_fd_);
    listen_fd_ = -1;
    return false;
  }
  // Reads the port back, since port 0 lets the system choose a free one.
  socklen_t length = sizeof(address);
  ::getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&address), &length);
  port_ = ntohs(address.sin_port);
  // Stop writes to this descriptor to wake the accept thread, whose poll has no timeout.
  wake_fd_ = ::eventfd(0, EFD_CLOEXEC);
  if (wake_fd_ < 0) {
    ::close(listen_fd_);
    listen_fd_ = -1;
    return false;
  }
  // Started last, because the thread uses both descriptors from its first step.
  accept_thread_ = std::thread(&Listener::AcceptLoop, this);
  return true;
}

void Listener::Stop() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // A repeated call, such as the destructor's after an explicit Stop, returns at once.
    if (stopping_) return;
    stopping_ = true;
  }
  if (wake_fd_ >= 0) {
    uint64_t one = 1;
    ssize_t ignored = ::write(wake_fd_, &one, sizeof(one));
    (void)ignored;
  }
  if (accept_thread_.joinable()) accept_thread_.join();
  // No connection is added any more: wake every connection thread.
  std::list<std::unique_ptr<Connection>> connections;
  {
    // Serve closes its socket and sets |done| under this same mutex, so shutdown cannot hit a
    // descriptor number that was already closed and reused.
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto& connection : connections_)
      if (!connection->done) ::shutdown(connection->fd, SHUT_RDWR);
    // The list is moved out so that the joins run without the mutex. Serve needs it to finish, and
    // joining while holding it would deadlock.
    connections.swap(connections_);
  }
  // The shutdown wakes threads blocked on their socket, but a handler still running has to return
  // before its join does.
  for (auto& connection : connections)
    if (connection->thread.joinable()) connection->thread.join();
  // Closed only now, after the thread that polls and accepts on it has ended.
  if (listen_fd_ >= 0) ::close(listen_fd_);
  if (wake_fd_ >= 0) ::close(wake_fd_);
  listen_fd_ = -1;
  wake_fd_ = -1;
}

// Joins connection threads that have finished. They are moved out under the mutex and joined
// outside it; as |done| is set at the very end of Serve, these joins are short.
void Listener::ReapFinished() {
  std::list<std::unique_ptr<Connection>> finished;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto it = connections_.begin(); it != connections_.end();) {
      if ((*it)->done) {
        finished.push_back(std::move(*it));
        it = connections_.erase(it);
      } else {
        ++it;
      }
    }
  }
  for (auto& connection : finished)
    if (connection->thread.joinable()) connection->thread.join();
}

void Listener::AcceptLoop() {
  pollfd fds[2] = {{listen_fd_, POLLIN, 0}, {wake_fd_, POLLIN, 0}};
  for (;;) {
    int ready = ::poll(fds, 2, -1);
    if (ready < 0 && errno == EINTR) continue;
    // The wake-up is looked at before the listening socket, so a stop wins over a connection that
    // is waiting.
    if (ready < 0 || (fds[1].revents & POLLIN)) return;
    if (!(fds[0].revents & POLLIN)) continue;
    int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
    // Finished connections leave the list before it is measured against the limit. Without new
    // connections they stay there until Stop.
    ReapFinished();
    std::lock_guard<std::mutex> lock(mutex_);
    // Stop may have begun after poll returned, so the flag is checked again before a thread is
    // started.
    if (stopping_) {
      ::close(fd);
      return;
    }
    if (connections_.size() >= kMaxConnections) {
      ::close(fd);
      continue;
    }
    auto connection = std::make_unique<Connection>();
    connection->fd = fd;
    // Stays valid after the move: the list owns the object, and it is destroyed only after its
    // thread was joined.
    Connection* raw = connection.get();
    connections_.push_back(std::move(connection));
    raw->thread = std::thread(&Listener::Serve, this, raw);
  }
}

// Runs one connection to its end on its own thread. Leaving the loop, for whatever reason, leads
// to the shared cleanup at the bottom, so a new exit should be a break and not a return.
void Listener::Serve(Connection* connection) {
  const int fd = connection->fd;
  SSL* ssl = nullptr;
  unsigned char first = 0;
  long peeked;
  do {
    // Peeking leaves the byte in the socket, where the TLS handshake or the request parser will
    // need it.
    peeked = ::recv(fd, &first, 1, MSG_PEEK);
  } while (peeked < 0 && errno == EINTR);
  bool ok = peeked == 1;
  // A TLS handshake begins with byte 0x16, whereas an HTTP method begins with a letter, so one
  // port can serve both.
  if (ok && first == 0x16) {
    ok = tls_context_ != nullptr;
    if (ok) {
      ssl = SSL_new(tls_context_);
      ok = ssl && SSL_set_fd(ssl, fd) == 1 && SSL_accept(ssl) == 1;
      // OpenSSL keeps errors in a queue for each thread, and leftovers would confuse a later
      // SSL_get_error.
      ERR_clear_error();
    }
  }

  bool reset = false;  // abort the connection instead of closing it
  if (ok) {
    Stream stream(fd, ssl);
    for (;;) {
      FakeRequest request;
      request.tls = ssl != nullptr;
      request.port = port_;
      ReadResult result = ReadRequestHead(&stream, &request);
      if (result == ReadResult::kClosed) break;
      if (result != ReadResult::kOk) {
        WriteSimpleError(&stream, result == ReadResult::kTooLarge ? 431 : 400);
        break;
      }
      // A copy, because FillTarget is given the request that holds the original string.
      std::string target = request.full_path;
      service_->FillTarget(target, &request);
      // Asked for before the body is read, as the options decide whether the body is stored and
      // whether it is hashed.
      HandlerOptions options = service_->OptionsFor(request.method, request.full_path);

      // The body: chunked, or Content-Length, or none.
      bool chunked = HeaderHasToken(request.Header("Transfer-Encoding"), "chunked");
      uint64_t length = 0;
      if (!chunked && request.HasHeader("Content-Length")) {
        std::string text = request.Header("Content-Length");
        char* end = nullptr;
        length = std::strtoull(text.c_str(), &end, 10);
        // strtoull accepts a minus sign and wraps the value around, so the sign is refused
        // separately. "12x" fails because parsing stops at the x.
        if (text.empty() || !end || *end != '\0' || text[0] == '-') {
          WriteSimpleError(&stream, 400);
          break;
        }
      }
      // A client that sent this header may hold its body back until the interim reply arrives, so
      // it goes out before the body is read.
      if (HeaderHasToken(request.Header("Expect"), "100-continue") &&
          !stream.WriteAll("HTTP/1.1 100 Continue\r\n\r\n"))
        break;
      std::string* sink = options.discard_body ? nullptr : &request.body;
      std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX*)> digest(
          options.digest_body ? EVP_MD_CTX_new() : nullptr, EVP_MD_CTX_free);
      // The digest covers the body data without chunk framing, and works for discarded bodies too.
      if (digest) EVP_DigestInit_ex(digest.get(), EVP_sha256(), nullptr);
      if (chunked) {
        request.chunked_body = true;
        if (!ReadChunkedBody(&stream, sink, &request.body_size, digest.get())) {
          WriteSimpleError(&stream, 400);
          break;
        }
      } else {
        // A body cut short ends the connection without a reply, unlike a bad chunked body, which
        // is answered with 400.
        if (!stream.ReadExact(length, sink, digest.get())) break;
        request.body_size = length;
      }
      if (digest) {
        unsigned char value[EVP_MAX_MD_SIZE];
        unsigned int value_size = 0;
        EVP_DigestFinal_ex(digest.get(), value, &value_size);
        request.body_sha256.assign(reinterpret_cast<const char*>(value), value_size);
      }

      // HTTP/1.1 connections persist unless the client says "close"; other versions close unless
      // it asks for "keep-alive".
      bool keep_alive = request.version == "HTTP/1.1"
                            ? !HeaderHasToken(request.Header("Connection"), "close")
                            : HeaderHasToken(request.Header("Connection"), "keep-alive");

      FakeResponse response;
      // An exception leaving the thread function would terminate the process, so it becomes a 500
      // reply whose text is visible to the test.
      try {
        response = service_->Dispatch(request, true);
      } catch (const std::exception& e) {
        response = FakeResponse::Text(500, std::string("handler threw: ") + e.what());
      }
      if (response.head_delay_ms > 0 &&
          !service_->SleepUnlessStopped(std::chrono::milliseconds(response.head_delay_ms)))
        break;
      // The connection ends before any byte of the reply is written.
      if (response.hang_up != FakeResponse::HangUp::kNo) {
        reset = response.hang_up == FakeResponse::HangUp::kReset;
        break;
      }
      if (response.swallow) {
        // The request was taken but gets no reply at all; the connection stays open until the peer
        // or Stop ends it.
        service_->NoteHanging();
        stream.DrainUntilClosed();
        break;
      }
      if (response.close || response.hang) keep_alive = false;

      const bool head_only = request.method == "HEAD";
      const bool no_body = StatusHasNoBody(response.status);
      const bool streamed = static_cast<bool>(response.stream_fill);
      // A negative stream size counts as an empty body.
      const uint64_t body_size =
          streamed ? static_cast<uint64_t>(std::max<int64_t>(response.stream_size, 0))
                   : response.body.size();

      std::string head = "HTTP/1.1 " + std::to_string(response.status) + " " +
                         ReasonPhrase(response.status) + "\r\n";
      bool has_length = false;
      bool has_connection = false;
      for (const auto& [name, value] : response.headers) {
        // A length or connection header set by the handler is kept and not added a second time.
        if (Lower(name) == "content-length") has_length = true;
        if (Lower(name) == "connection") has_connection = true;
        head += name + ": " + value + "\r\n";
      }
      if (!no_body) {
        if (response.chunked)
          head += "Transfer-Encoding: chunked\r\n";
        else if (!has_length)
          head += "Content-Length: " + std::to_string(body_size) + "\r\n";
      }
      if (!has_connection)
        head += keep_alive ? "Connection: keep-alive\r\n" : "Connection: close\r\n";
      head += "\r\n";
      if (!stream.WriteAll(head)) break;

      bool written = true;
      // A HEAD reply keeps the length the body would have, but sends no body.
      if (!no_body && !head_only) {
        // For a hanging reply the head still announces the full size: with a 1000-byte body and
        // hang_after 300, the client is told 1000 and receives 300.
        const uint64_t limit =
            response.hang
                ? std::min<uint64_t>(
                      body_size, static_cast<uint64_t>(std::max<int64_t>(response.hang_after, 0)))
                : body_size;
        const bool paced = response.chunk_delay_ms > 0;
        // At least one byte, or a paced body would never advance.
        const size_t piece = paced ? std::max<size_t>(response.piece_size, 1) : kIoBuffer;
        // No larger than what will be sent. An unpaced body of 600000 bytes goes out in pieces of
        // 262144, 262144 and 75712.
        std::vector<char> buffer(std::min<uint64_t>(piece, std::max<uint64_t>(limit, 1)));
        uint64_t offset = 0;
        while (written && offset < limit) {
          // The pause falls between pieces, not before the first one; a service stop during it
          // ends the reply.
          if (paced && offset > 0 &&
              !service_->SleepUnlessStopped(std::chrono::milliseconds(response.chunk_delay_ms))) {
            written = false;
            break;
          }
          size_t count = static_cast<size_t>(std::min<uint64_t>(buffer.size(), limit - offset));
          const char* data;
          if (streamed) {
            response.stream_fill(offset, buffer.data(), count);
            data = buffer.data();
          } else {
            data = response.body.data() + offset;
          }
          if (response.chunked) {
            char size_line[32];
            // Chunk sizes are hexadecimal: 262144 bytes are announced as "40000".
            std::snprintf(size_line, sizeof(size_line), "%zx\r\n", count);
            written = stream.WriteAll(size_line) && stream.WriteAll(data, count) &&
                      stream.WriteAll("\r\n");
          } else {
            written = stream.WriteAll(data, count);
          }
          offset += count;
        }
        // A hanging reply leaves out the final empty chunk, so the client keeps waiting for more.
        if (written && response.chunked && !response.hang) written = stream.WriteAll("0\r\n\r\n");
      }
      if (!written) break;
      if (response.hang) {
        // Reported once the partial body is out, just before the connection is held open.
        service_->NoteHanging();
        stream.DrainUntilClosed();
        break;
      }
      if (!keep_alive) break;
    }
  }

  if (ssl) {
    // No close_notify after a failed handshake, nor on an aborted connection.
    if (SSL_is_init_finished(ssl) && !reset) SSL_shutdown(ssl);
    // Freeing the session leaves the socket open, as SSL_set_fd does not hand over the descriptor;
    // it is closed below.
    SSL_free(ssl);
    ERR_clear_error();
  }
  // Closing the socket and setting |done| form one step under the mutex, which Stop relies on when
  // it shuts down unfinished connections.
  std::lock_guard<std::mutex> lock(mutex_);
  if (reset) {
    // Closed with no lingering, the connection ends with a reset, not an
    // orderly end of stream.
    linger abort = {1, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &abort, sizeof(abort));
  } else {
    ::shutdown(fd, SHUT_RDWR);
  }
  ::close(fd);
  // The last use of |connection|; from here on it may be taken out of the list, joined and
  // destroyed.
  connection->done = true;
}

}  // namespace fake
