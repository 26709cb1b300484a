// One listening socket of the fake service and its connections. Internal to
// the fake service library.

#ifndef TESTS_FAKE_SERVICE_LISTENER_H_
#define TESTS_FAKE_SERVICE_LISTENER_H_

#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

typedef struct ssl_ctx_st SSL_CTX;

namespace fake {

class FakeService;

class Listener {
 public:
  // Takes ownership of |tls_context| (may be null: plain HTTP only).
  Listener(FakeService* service, SSL_CTX* tls_context);
  ~Listener();  // Stop()
  Listener(const Listener&) = delete;
  Listener& operator=(const Listener&) = delete;

  // Binds 127.0.0.1:|port| (0 = any) and starts accepting.
  bool Start(int port);
  // Stops accepting, closes every connection and joins every thread.
  void Stop();
  int port() const { return port_; }

 private:
  struct Connection {
    int fd = -1;
    std::thread thread;
    bool done = false;  // under mutex_
  };

  void AcceptLoop();
  void Serve(Connection* connection);
  void ReapFinished();  // under no lock

  FakeService* service_;
  SSL_CTX* tls_context_;
  int listen_fd_ = -1;
  int wake_fd_ = -1;
  int port_ = 0;
  std::thread accept_thread_;
  std::mutex mutex_;
  bool stopping_ = false;  // under mutex_
  std::list<std::unique_ptr<Connection>> connections_;
};

}  // namespace fake

#endif  // TESTS_FAKE_SERVICE_LISTENER_H_
