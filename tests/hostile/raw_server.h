// A loopback TCP server whose replies are scripts of raw bytes, for replies
// no well-behaved server sends: broken chunked coding, giant heads, a switch
// of protocols, silence.

#ifndef TESTS_HOSTILE_RAW_SERVER_H_
#define TESTS_HOSTILE_RAW_SERVER_H_

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace hostile_test {

// One accepted connection, handed to the script on a thread of its own.
class RawConnection {
 public:
  RawConnection(int fd, int stop_fd) : fd_(fd), stop_fd_(stop_fd) {}

  // Reads until the end of a request head; false when the peer closed first
  // or the server stops.
  bool ReadHead();
  // Reads until |length| bytes of the request's body have arrived.
  bool ReadBody(size_t length);
  // Waits |ms| milliseconds without reading; false when the server stops
  // first. The pace of a hostile server, not a test's clock.
  bool Pause(int ms);
  // Sends all of |bytes|; false when the peer is gone.
  bool Send(const std::string& bytes);
  // Keeps the connection open and silent (what arrives is read and dropped)
  // until the peer closes it or the server stops.
  void Hold();

 private:
  // Waits until the socket can be read; false on stop.
  bool WaitReadable();

  int fd_;
  int stop_fd_;
  // Body bytes that came with the head.
  size_t body_read_ = 0;
};

class RawServer {
 public:
  using Script = std::function<void(RawConnection* connection)>;

  // Every connection runs |script|; the connection closes when it returns.
  explicit RawServer(Script script);
  ~RawServer();

  // Listens on 127.0.0.1 (a free port). Without |accept_connections| and
  // with |backlog| 0, one connection fills the queue and the SYNs of later
  // ones go unanswered.
  bool Start(bool accept_connections = true, int backlog = 16);
  void Stop();

  int port() const { return port_; }
  std::string Url(const std::string& scheme = "http", const std::string& path = "/x") const;
  // Connections accepted so far.
  int accepted() const { return accepted_.load(); }

 private:
  void AcceptLoop();

  Script script_;
  int listen_fd_ = -1;
  int stop_pipe_[2] = {-1, -1};
  int port_ = 0;
  std::atomic<int> accepted_{0};
  std::thread acceptor_;
  std::mutex mutex_;
  std::vector<std::thread> connections_;
};

}  // namespace hostile_test

#endif  // TESTS_HOSTILE_RAW_SERVER_H_
