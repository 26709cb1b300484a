// Replies no well-behaved server sends, and servers that say nothing: every
// request ends, with an error that says what happened, and what a reply
// makes the client keep in memory stays within its cap.

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/message_loop.h"
#include "base/task.h"
#include "base/waitable_event.h"
#include "core/Net/brindle_request_context.h"
#include "core/Net/cookie_monster.h"
#include "core/Net/io_thread.h"
#include "core/Net/net_errors.h"
#include "core/Net/resource_loader_bridge.h"
#include "core/Net/url_request.h"
#include "core/Net/ws_client.h"
#include "core/proto/Protobuf.pb.h"
#include "tests/hostile/raw_server.h"
#include "tests/transport/transport_test_util.h"

namespace {

using hostile_test::RawConnection;
using hostile_test::RawServer;
using Transfer::ResourceLoaderBridge;
using transport_test::FlushIOThread;
using transport_test::MakeInfo;
using transport_test::RunOnIOThread;

// The request context's time-outs for one test.
class ScopedTimeouts {
 public:
  ScopedTimeouts(base::TimeDelta connect, base::TimeDelta stall) { Set(connect, stall); }
  ~ScopedTimeouts() {
    Set(base::TimeDelta::FromSeconds(net::URLRequestContext::kDefaultConnectTimeoutSeconds),
        base::TimeDelta::FromSeconds(net::URLRequestContext::kDefaultStallTimeoutSeconds));
  }

 private:
  static void Set(base::TimeDelta connect, base::TimeDelta stall) {
    RunOnIOThread([connect, stall] {
      Transfer::GetRequestContext()->set_connect_timeout(connect);
      Transfer::GetRequestContext()->set_stall_timeout(stall);
    });
  }
};

// Takes every chunk at once and records how the request ended.
class EndPeer : public ResourceLoaderBridge::Peer {
 public:
  EndPeer() : completed_(true, false) {}

  void OnUploadProgress(uint64, uint64) override {}
  bool OnReceivedRedirect(const GURL&, const Transfer::ResourceResponseInfo&, bool*,
                          GURL*) override {
    return false;
  }
  void OnReceivedResponse(const Transfer::ResourceResponseInfo&) override {}
  void OnDownloadedData(int) override {}
  void OnReceivedData(const char*, int) override {
    MessageLoop::current()->PostTask(FROM_HERE, base::NewClosureTask([this] {
                                       std::lock_guard<std::mutex> lock(mutex_);
                                       if (bridge_) bridge_->ReadData();
                                     }));
  }
  void OnCompletedRequest(const net::URLRequestStatus& status, const std::string&,
                          const base::Time&) override {
    status_ = status;
    completed_.Signal();
  }
  void OnSSLCertificateError(Transfer::SSLErrorHandler*) override {}

  // Runs |info| to its end; false when it did not end within a minute.
  bool Run(const ResourceLoaderBridge::RequestInfo& info) {
    std::unique_ptr<ResourceLoaderBridge> bridge(ResourceLoaderBridge::Create(info));
    {
      std::lock_guard<std::mutex> lock(mutex_);
      bridge_ = bridge.get();
    }
    RunOnIOThread([&] { EXPECT_TRUE(bridge->Start(this)); });
    const bool ended = completed_.TimedWait(base::TimeDelta::FromSeconds(60));
    FlushIOThread();
    {
      std::lock_guard<std::mutex> lock(mutex_);
      bridge_ = nullptr;
    }
    bridge.reset();
    FlushIOThread();
    return ended;
  }

  const net::URLRequestStatus& status() const { return status_; }

 private:
  std::mutex mutex_;
  ResourceLoaderBridge* bridge_ = nullptr;
  base::WaitableEvent completed_;
  net::URLRequestStatus status_;
};

int ErrorOf(const net::URLRequestStatus& status) {
  return status.is_success() ? net::OK : status.os_error();
}

std::string ErrorName(int error) { return net::ErrorToString(error); }

TEST(StallWatchTest, OnlyTimeWithoutAMovedByteCounts) {
  const base::TimeTicks t0 = base::TimeTicks::FromInternalValue(1000000);
  auto at = [t0](int64 ms) { return t0 + base::TimeDelta::FromMilliseconds(ms); };
  struct Step {
    int64 ms;
    uint64 moved;
    bool held;
    bool stalled;
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
  } cases[] = {
      {"silent", {{30000, 0, false, false}, {59999, 0, false, false}, {60000, 0, false, true}}},
      {"a byte now and then",
       {{50000, 1, false, false}, {100000, 2, false, false}, {150000, 3, false, false},
        {209999, 3, false, false}, {210000, 3, false, true}}},
      {"held back by its reader",
       {{50000, 0, true, false}, {100000, 0, true, false}, {159999, 0, false, false},
        {160000, 0, false, true}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    net::StallWatch watch(base::TimeDelta::FromSeconds(60));
    watch.Start(t0);
    for (const Step& s : c.steps) {
      EXPECT_EQ(s.stalled, watch.Stalled(s.moved, s.held, at(s.ms))) << s.ms;
    }
  }
}

// A reply script per case; the stall limit is one second.
TEST(HostileRepliesTest, EveryRequestEndsWithWhatHappened) {
  ScopedTimeouts timeouts(base::TimeDelta::FromSeconds(30), base::TimeDelta::FromSeconds(1));
  std::string many_lines = "HTTP/1.1 200 OK\r\n";
  for (int i = 0; i < 300; ++i) many_lines += "X-Pad-" + std::to_string(i) + ": " + std::string(1000, 'p') + "\r\n";
  many_lines += "\r\n";
  std::string interim;
  for (int i = 0; i < 12000; ++i) interim += "HTTP/1.1 100 Continue\r\n\r\n";
  struct Case {
    const char* name;
    std::string reply;
    bool hold;  // stay open and silent after the reply (else close)
    int error;
  } cases[] = {
      {"sound reply", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello", false, net::OK},
      {"silent after the request", "", true, net::ERR_TIMED_OUT},
      {"silent inside the body", "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nabc", true,
       net::ERR_TIMED_OUT},
      {"switch of protocols",
       "HTTP/1.1 101 Switching Protocols\r\nUpgrade: other\r\nConnection: Upgrade\r\n\r\nxyz",
       true, net::ERR_INVALID_RESPONSE},
      {"head of many lines", many_lines, true, net::ERR_RESPONSE_HEADERS_TOO_BIG},
      {"one giant head line",
       "HTTP/1.1 200 OK\r\nX-Big: " + std::string(200000, 'b') + "\r\n\r\n", true,
       net::ERR_RESPONSE_HEADERS_TOO_BIG},
      {"endless interim heads", interim, true, net::ERR_RESPONSE_HEADERS_TOO_BIG},
      {"broken chunked coding",
       "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\nabc\r\n", true,
       net::ERR_INVALID_CHUNKED_ENCODING},
      {"chunked body cut short",
       "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n", false,
       net::ERR_INCOMPLETE_CHUNKED_ENCODING},
      {"body shorter than its length", "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nabc",
       false, net::ERR_CONTENT_LENGTH_MISMATCH},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RawServer server([&c](RawConnection* connection) {
      if (!connection->ReadHead()) return;
      if (!c.reply.empty() && !connection->Send(c.reply)) return;
      if (c.hold) connection->Hold();
    });
    ASSERT_TRUE(server.Start());
    EndPeer peer;
    ASSERT_TRUE(peer.Run(MakeInfo("GET", server.Url())));
    EXPECT_EQ(ErrorName(c.error), ErrorName(ErrorOf(peer.status())));
    server.Stop();
  }
}

TEST(HostileRepliesTest, ConnectionsThatNeverCompleteTimeOut) {
  ScopedTimeouts timeouts(base::TimeDelta::FromSeconds(1), base::TimeDelta::FromSeconds(60));
  // TLS: the server accepts and never answers the handshake.
  {
    RawServer server([](RawConnection* connection) { connection->Hold(); });
    ASSERT_TRUE(server.Start());
    EndPeer peer;
    ASSERT_TRUE(peer.Run(MakeInfo("GET", server.Url("https"))));
    EXPECT_EQ(ErrorName(net::ERR_CONNECTION_TIMED_OUT), ErrorName(ErrorOf(peer.status())));
  }
  // TCP: the listener's queue is full, so the request's SYNs go unanswered.
  {
    RawServer server([](RawConnection*) {});
    ASSERT_TRUE(server.Start(false, 0));
    int filler = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(server.port()));
    ASSERT_EQ(0, connect(filler, reinterpret_cast<sockaddr*>(&address), sizeof(address)));
    EndPeer peer;
    ASSERT_TRUE(peer.Run(MakeInfo("GET", server.Url())));
    EXPECT_EQ(ErrorName(net::ERR_CONNECTION_TIMED_OUT), ErrorName(ErrorOf(peer.status())));
    close(filler);
  }
}

// --- Replies kept in memory ------------------------------------------------------

class Listener final : public Transfer::WSResponseDelegate,
                       public base::RefCountedThreadSafe<Listener> {
 public:
  void OnReceivedResponse(const Transfer::ResourceResponseInfo&) override {
    events.push_back("response");
  }
  void OnReceivedWrongData() override { events.push_back("wrong"); }
  void OnCompletedRequest(const net::URLRequestStatus& s, const std::string&,
                          const base::Time&) override {
    events.push_back("completed");
    status = s;
    MessageLoop::current()->Quit();
  }
  std::vector<std::string> events;
  net::URLRequestStatus status;

 private:
  friend class base::RefCountedThreadSafe<Listener>;
  ~Listener() = default;
};

std::string PackageHeaderBytes(int32 sector_length) {
  Protobuf::PackageHeader header;
  header.set_package_id("p");
  header.set_number_sectors(1);
  Protobuf::PackageSector* sector = header.add_sector_list();
  sector->set_name("ids");
  sector->set_length(sector_length);
  sector->set_content_type("application/vnd.google.protobuf");
  sector->set_class_name("Protobuf.IdList");
  return header.SerializeAsString();
}

TEST(HostileRepliesTest, RepliesKeptInMemoryHaveACap) {
  const int64 cap = Transfer::WSClient::kMaxKeptReplyBytes;
  const std::string protobuf = "Content-Type: application/vnd.google.protobuf\r\n"
                               "protobuf-type: Protobuf.IdList\r\n";
  const std::string sector_header = PackageHeaderBytes(static_cast<int32>(cap + 1));
  struct Case {
    const char* name;
    std::string head;
    std::string body;     // sent after the head
    int64 stream = 0;     // then this many bytes in chunked coding
    bool keep_raw = false;
    std::vector<std::string> events;
  } cases[] = {
      {"message announced past the cap",
       "HTTP/1.1 200 OK\r\n" + protobuf + "Content-Length: " + std::to_string(cap + 1) + "\r\n\r\n",
       "", 0, false, {"completed"}},
      {"kept raw reply announced past the cap",
       "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: " +
           std::to_string(cap + 1) + "\r\n\r\n",
       "", 0, true, {"completed"}},
      {"package header past its cap",
       "HTTP/1.1 200 OK\r\nContent-Type: image/package\r\nPackage-header-length: " +
           std::to_string(Transfer::WSClient::kMaxPackageHeaderBytes + 1) +
           "\r\nContent-Length: 100000000\r\n\r\n",
       "", 0, false, {"completed"}},
      {"message sector announced past the cap",
       "HTTP/1.1 200 OK\r\nContent-Type: image/package\r\nPackage-header-length: " +
           std::to_string(sector_header.size()) + "\r\nTransfer-Encoding: chunked\r\n\r\n",
       "", -1, false, {"response", "wrong", "completed"}},
      {"message streaming past the cap",
       "HTTP/1.1 200 OK\r\n" + protobuf + "Transfer-Encoding: chunked\r\n\r\n", "", cap + 65536,
       false, {"response", "wrong", "completed"}},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    const bool sector = c.stream < 0;
    RawServer server([&c, &sector_header, sector](RawConnection* connection) {
      if (!connection->ReadHead() || !connection->Send(c.head)) return;
      auto chunk = [](const std::string& bytes) {
        char size[32];
        snprintf(size, sizeof(size), "%zx\r\n", bytes.size());
        return size + bytes + "\r\n";
      };
      if (sector && !connection->Send(chunk(sector_header))) return;
      const std::string piece(65536, '\0');
      for (int64 sent = 0; sent < c.stream; sent += static_cast<int64>(piece.size())) {
        if (!connection->Send(chunk(piece))) return;
      }
      connection->Hold();
    });
    ASSERT_TRUE(server.Start());
    MessageLoop loop;
    scoped_refptr<Transfer::WSClient> client =
        new Transfer::WSClient(MakeInfo("GET", server.Url()), nullptr);
    client->SetKeepRawData(c.keep_raw);
    scoped_refptr<Listener> listener(new Listener);
    ASSERT_TRUE(client->Start(listener.get()));
    // A bound so that a lost completion fails the test instead of hanging it.
    loop.PostDelayedTask(FROM_HERE, new MessageLoop::QuitTask, 60000);
    loop.Run();
    EXPECT_EQ(c.events, listener->events);
    EXPECT_EQ(ErrorName(net::ERR_RESPONSE_BODY_TOO_BIG), ErrorName(ErrorOf(listener->status)));
    EXPECT_TRUE(client->GetResponseData().empty());
    FlushIOThread();
    loop.RunAllPending();
    server.Stop();
  }
}

// --- Cookies ---------------------------------------------------------------------

TEST(HostileCookiesTest, OneDomainsCookiesHaveAByteCap) {
  scoped_refptr<net::CookieMonster> cookies(new net::CookieMonster(nullptr));
  const GURL url("https://service.example.com/");
  const std::string value(4000, 'v');
  for (int i = 0; i < 100; ++i) {
    EXPECT_TRUE(cookies->SetCookie(url, "big" + std::to_string(i) + "=" + value));
  }
  const std::string header = cookies->GetCookieHeader(url);
  EXPECT_LE(header.size(), net::CookieMonster::kDomainMaxBytes + 100 * 4);
  // The newest stay; the least recently used went.
  EXPECT_NE(std::string::npos, header.find("big99="));
  EXPECT_EQ(std::string::npos, header.find("big0="));
  // Another domain keeps its own allowance.
  EXPECT_TRUE(cookies->SetCookie(GURL("https://other.example.org/"), "small=1"));
  EXPECT_EQ("small=1", cookies->GetCookieHeader(GURL("https://other.example.org/")));
}

}  // namespace
