/*
 * Runs a loopback TCP server that hands each accepted socket to a script on a thread of its own.
 * Start opens a listener and a pipe, one thread accepts, and the script reads, pauses and sends
 * through its connection. Nothing is written to the pipe: Stop closes its write end, and the
 * hang-up seen at the read end wakes the polls that watch it. ReadHead has to come before
 * ReadBody, which counts on from the bytes that arrived with the head.
 */
#include "tests/hostile/raw_server.h"

#include <arpa/inet.h>
#include <errno.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace hostile_test {

bool RawConnection::WaitReadable() {
  pollfd fds[2] = {{fd_, POLLIN, 0}, {stop_fd_, POLLIN, 0}};
  for (;;) {
    int n = poll(fds, 2, -1);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 || (fds[1].revents & (POLLIN | POLLHUP))) return false;
    return true;
  }
}

bool RawConnection::ReadHead() {
  std::string head;
  char buffer[4096];
  while (head.find("\r\n\r\n") == std::string::npos) {
    if (!WaitReadable()) return false;
    ssize_t n = recv(fd_, buffer, sizeof(buffer), 0);
    if (n <= 0) return false;
    head.append(buffer, static_cast<size_t>(n));
  }
  // One recv can bring the head and some of the body: of 120 bytes with the blank line ending at
  // 100, the other 20 count towards ReadBody's length.
  body_read_ = head.size() - (head.find("\r\n\r\n") + 4);
  return true;
}

bool RawConnection::ReadBody(size_t length) {
  char buffer[65536];
  while (body_read_ < length) {
    if (!WaitReadable()) return false;
    ssize_t n = recv(fd_, buffer, sizeof(buffer), 0);
    if (n <= 0) return false;
    body_read_ += static_cast<size_t>(n);
  }
  return true;
}

bool RawConnection::Pause(int ms) {
  pollfd fds[1] = {{stop_fd_, POLLIN, 0}};
  for (;;) {
    int n = poll(fds, 1, ms);
    if (n < 0 && errno == EINTR) continue;
    // Only a full timeout gives 0; a stop or a failed poll gives another value and so false.
    return n == 0;
  }
}

bool RawConnection::Send(const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    // MSG_NOSIGNAL makes a send to a closed peer return an error; the SIGPIPE raised otherwise
    // would by default end the process.
    ssize_t n = send(fd_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

void RawConnection::Hold() {
  char buffer[4096];
  while (WaitReadable()) {
    if (recv(fd_, buffer, sizeof(buffer), 0) <= 0) return;
  }
}

RawServer::RawServer(Script script) : script_(std::move(script)) {}

RawServer::~RawServer() { Stop(); }

bool RawServer::Start(bool accept_connections, int backlog) {
  if (pipe(stop_pipe_) != 0) return false;
  listen_fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listen_fd_ < 0) return false;
  sockaddr_in address = {};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = 0;
  if (bind(listen_fd_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) return false;
  if (listen(listen_fd_, backlog) != 0) return false;
  socklen_t length = sizeof(address);
  // Port 0 left the choice to the kernel, so the real port is read back for Url.
  if (getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) return false;
  port_ = ntohs(address.sin_port);
  if (accept_connections) acceptor_ = std::thread([this] { AcceptLoop(); });
  return true;
}

void RawServer::AcceptLoop() {
  for (;;) {
    pollfd fds[2] = {{listen_fd_, POLLIN, 0}, {stop_pipe_[0], POLLIN, 0}};
    int n = poll(fds, 2, -1);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 || (fds[1].revents & (POLLIN | POLLHUP))) return;
    int fd = accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    ++accepted_;
    std::lock_guard<std::mutex> lock(mutex_);
    connections_.emplace_back([this, fd] {
      RawConnection connection(fd, stop_pipe_[0]);
      script_(&connection);
      close(fd);
    });
  }
}

void RawServer::Stop() {
  if (stop_pipe_[1] >= 0) {
    close(stop_pipe_[1]);
    stop_pipe_[1] = -1;
  }
  // The acceptor is joined first, so no connection thread can be added after the swap below. The
  // descriptors are closed last because the threads still poll them until they are joined.
  if (acceptor_.joinable()) acceptor_.join();
  std::vector<std::thread> connections;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    connections.swap(connections_);
  }
  for (std::thread& t : connections) t.join();
  if (listen_fd_ >= 0) close(listen_fd_);
  listen_fd_ = -1;
  if (stop_pipe_[0] >= 0) close(stop_pipe_[0]);
  stop_pipe_[0] = -1;
}

std::string RawServer::Url(const std::string& scheme, const std::string& path) const {
  return scheme + "://127.0.0.1:" + std::to_string(port_) + path;
}

}  // namespace hostile_test
