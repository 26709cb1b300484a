// Replies no well-behaved server sends, and servers that say nothing: every
// request ends, with an error that says what happened, and what a reply
// makes the client keep in memory stays within its cap.

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/logging.h"
#include "base/message_loop.h"
#include "base/once_closure.h"
#include "base/waitable_event.h"
#include "core/net/brindle_request_context.h"
#include "core/net/cookie_monster.h"
#include "core/net/io_thread.h"
#include "core/net/net_errors.h"
#include "core/net/reply_collector.h"
#include "core/net/resource_loader_bridge.h"
#include "core/net/url_request.h"
#include "core/net/ws_client.h"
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

// The request context's low-speed limits for one test.
class ScopedLowSpeed {
 public:
  ScopedLowSpeed(net::LowSpeedLimit message, net::LowSpeedLimit bulk) { Set(message, bulk); }
  ~ScopedLowSpeed() {
    Set(net::URLRequestContext::kDefaultMessageLowSpeed,
        net::URLRequestContext::kDefaultBulkLowSpeed);
  }

 private:
  static void Set(net::LowSpeedLimit message, net::LowSpeedLimit bulk) {
    RunOnIOThread([message, bulk] {
      Transfer::GetRequestContext()->set_low_speed_limit(net::MESSAGE_TRANSFER, message);
      Transfer::GetRequestContext()->set_low_speed_limit(net::BULK_TRANSFER, bulk);
    });
  }
};

net::LowSpeedLimit Pace(int64 bytes_per_second, int64 period_ms) {
  net::LowSpeedLimit limit;
  limit.bytes_per_second = bytes_per_second;
  limit.period = base::TimeDelta::FromMilliseconds(period_ms);
  return limit;
}

// Takes every chunk at once and records how the request ended.
class EndPeer : public transport_test::QuietPeer {
 public:
  EndPeer() : completed_(true, false) {}

  void OnReceivedData(const char*, int length) override {
    if (received_ == 0 && on_first_data_) on_first_data_();
    received_ += length;
    MessageLoop::current()->PostTask(FROM_HERE, [this] {
      std::lock_guard<std::mutex> lock(mutex_);
      if (bridge_) bridge_->ReadData();
    });
  }
  void OnCompletedRequest(const net::URLRequestStatus& status, const std::string&,
                          const base::Time&) override {
    status_ = status;
    completed_.Signal();
  }

  // A body for the request.
  void set_upload(const std::string& body) { upload_ = body; }
  // Runs on the network thread when the first bytes of the body arrive.
  void set_on_first_data(std::function<void()> run) { on_first_data_ = std::move(run); }

  // Runs |info| to its end; false when it did not end within a minute.
  bool Run(const ResourceLoaderBridge::RequestInfo& info) {
    std::unique_ptr<ResourceLoaderBridge> bridge(ResourceLoaderBridge::Create(info));
    if (!upload_.empty()) {
      std::string body = upload_;
      bridge->AppendUploadString(&body);
    }
    {
      std::lock_guard<std::mutex> lock(mutex_);
      bridge_ = bridge.get();
    }
    const base::TimeTicks start = base::TimeTicks::Now();
    RunOnIOThread([&] { EXPECT_TRUE(bridge->Start(this)); });
    const bool ended = completed_.TimedWait(base::TimeDelta::FromSeconds(60));
    took_ = base::TimeTicks::Now() - start;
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
  // Body bytes delivered (network thread, read after the end).
  int64 received() const { return received_; }
  // From the start to the end (for the record, never asserted).
  base::TimeDelta took() const { return took_; }

 private:
  std::mutex mutex_;
  std::atomic<int64> received_{0};
  base::TimeDelta took_;
  std::string upload_;
  std::function<void()> on_first_data_;
  ResourceLoaderBridge* bridge_ = nullptr;
  base::WaitableEvent completed_;
  net::URLRequestStatus status_;
};

// Runs one request of |kind| (a POST of |upload| unless it is empty) against
// a server that runs |script|; false when the request did not end.
bool RunAgainst(RawServer::Script script, net::TransferKind kind, const std::string& upload,
                EndPeer* peer) {
  RawServer server(std::move(script));
  if (!server.Start()) return false;
  ResourceLoaderBridge::RequestInfo info = MakeInfo(upload.empty() ? "GET" : "POST", server.Url());
  info.transfer_kind = kind;
  if (!upload.empty()) peer->set_upload(upload);
  const bool ended = peer->Run(info);
  server.Stop();
  return ended;
}

int ErrorOf(const net::URLRequestStatus& status) {
  return status.is_success() ? net::OK : status.os_error();
}

std::string ErrorName(int error) { return net::ErrorToString(error); }

TEST(StallWatchTest, TooLittleMovedWithinTheLimitIsAStall) {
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
    uint64 min_bytes = 1;  // a stall; more: a pace per 60 s
  } cases[] = {
      {"silent", {{30000, 0, false, false}, {59999, 0, false, false}, {60000, 0, false, true}}},
      {"a byte now and then",
       {{50000, 1, false, false},
        {100000, 2, false, false},
        {150000, 3, false, false},
        {209999, 3, false, false},
        {210000, 3, false, true}}},
      {"held back by its reader",
       {{50000, 0, true, false},
        {100000, 0, true, false},
        {159999, 0, false, false},
        {160000, 0, false, true}}},
      // 30 KB a minute: a trickle of a byte a second, or a byte every 50 s,
      // is cut after a minute, however long it would go on.
      {"a byte a second below the pace",
       {{1000, 1, false, false},
        {30000, 30, false, false},
        {59000, 59, false, false},
        {60000, 60, false, true}},
       30720},
      {"a byte every 50 s below the pace",
       {{50000, 1, false, false}, {60000, 1, false, true}},
       30720},
      // A long transfer that keeps its pace is never cut: an hour at 1 KB/s.
      {"an hour at the pace", {}, 30720},
      // Bursts between quiet spells keep the pace as long as each minute
      // moves enough.
      {"bursts",
       {{10000, 40000, false, false},
        {69999, 40000, false, false},
        {70000, 80000, false, false},
        {129999, 80000, false, false},
        {130000, 80000, false, true}},
       30720},
      // Waiting for the other side is held time: it never counts.
      {"a long wait, then a quick reply",
       {{1000, 5000, false, false},
        {300000, 5000, true, false},
        {301000, 900000, false, false},
        {361000, 900000, false, true}},
       30720},
  };
  for (Case& c : cases) {
    if (c.steps.empty()) {
      for (int64 s = 1; s <= 3600; ++s)
        c.steps.push_back({s * 1000, uint64(s) * 1024, false, false});
    }
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    net::StallWatch watch(base::TimeDelta::FromSeconds(60), c.min_bytes);
    watch.Start(t0);
    for (const Step& s : c.steps) {
      EXPECT_EQ(s.stalled, watch.Stalled(s.moved, s.held, at(s.ms))) << s.ms;
    }
  }
}

// How long transfers may go on: the allowance, then their bytes at the
// pace; a reply without a length counts what it delivered, so that its
// average must keep the pace. Each case is a list of looks at the transfer.
TEST(TransferDeadlineTest, ATransferHasItsAllowanceAndItsBytesAtThePace) {
  const base::TimeTicks t0 = base::TimeTicks::FromInternalValue(1000000);
  auto at = [t0](int64 ms) { return t0 + base::TimeDelta::FromMilliseconds(ms); };
  const net::TransferPace pace = {1000, base::TimeDelta::FromSeconds(10)};
  struct Step {
    int64 ms;
    uint64 moved;
    bool passed;
    int hold = 0;  // 1: the reader holds the transfer from here on, -1: lets it go
  };
  struct Case {
    const char* name;
    net::TransferPace pace;
    uint64 body;
    int64 reply_length;
    std::vector<Step> steps;
  } cases[] = {
      {"nothing to move: the allowance", pace, 0, -1, {{10000, 0, false}, {10001, 0, true}}},
      {"a body of 5 KB", pace, 5000, -1, {{15000, 5000, false}, {15001, 5000, true}}},
      // What it announces adds nothing: what arrived does.
      {"a reply announced at 100 KB, arriving at the rate",
       pace,
       0,
       100000,
       {{60000, 60000, false}, {110000, 100000, false}, {110001, 100000, true}}},
      {"a reply announced at 100 KB, of which nothing arrives",
       pace,
       0,
       100000,
       {{10000, 0, false}, {10001, 0, true}}},
      {"a reply without a length, at a pace above the rate",
       pace,
       0,
       -1,
       {{100000, 110000, false}, {1000000, 1100000, false}, {3600000, 3960000, false}}},
      // 900 B/s: 10 s + 90 KB at 1000 B/s is 100 s.
      {"a reply without a length, at 9/10 of the rate",
       pace,
       0,
       -1,
       {{99000, 89100, false}, {101000, 90900, true}}},
      {"held by its reader",
       pace,
       0,
       -1,
       {{5000, 0, false, 1},
        {500000, 0, false},
        {505000, 0, false, -1},
        {510000, 0, false},
        {510001, 0, true}}},
      {"no pace, no deadline", {0, base::TimeDelta()}, 0, -1, {{86400000, 0, false}}},
      // The drips against the default paces: a message at 1,100 B/s
      // ends within three minutes, a photo at 600 B/s too.
      {"a message dripping at 1,100 B/s",
       net::URLRequestContext::kDefaultMessagePace,
       200,
       -1,
       {{160000, 176000, false}, {170000, 187000, true}}},
      {"a photo dripping at 600 B/s",
       net::URLRequestContext::kDefaultBulkPace,
       200,
       -1,
       {{160000, 96000, false}, {180000, 108000, true}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    net::TransferDeadline deadline(c.pace);
    deadline.Start(t0, c.body);
    deadline.SetReplyLength(c.reply_length);
    for (const Step& step : c.steps) {
      if (step.hold) deadline.Hold(step.hold > 0, at(step.ms));
      EXPECT_EQ(step.passed, deadline.Passed(step.moved, at(step.ms))) << step.ms;
    }
  }
}

// The deadlines' clock, moved by the tests' servers.
std::atomic<int64> g_deadline_clock_us{0};
base::TimeTicks DeadlineClockNow() {
  return base::TimeTicks::FromInternalValue(g_deadline_clock_us.load());
}

// Replies that drip on and on, and a sound one that the clock takes close to
// its deadline: the deadlines' clock is the test's, moved once the request
// has the reply's head and first bytes, so the outcome does not depend on
// how long anything takes.
TEST(HostileRepliesTest, DrippingRepliesEndAtTheirDeadline) {
  // Only the deadline ends these transfers.
  ScopedLowSpeed pace(Pace(0, 1000), Pace(0, 1000));
  const int64 kStart = 1000000000;
  net::SetDeadlineClockForTesting(&DeadlineClockNow);
  const int64 kLength = 1000000;
  auto seconds = [](int64 s) { return s * 1000000; };
  // The announced length moves no deadline: what arrived does. A drip of a
  // few bytes ends soon after the allowance, whatever it announced.
  const int64 message_allowance =
      seconds(net::URLRequestContext::kDefaultMessagePace.allowance.InSeconds());
  const int64 bulk_allowance =
      seconds(net::URLRequestContext::kDefaultBulkPace.allowance.InSeconds());
  auto announced = [](int64 length) {
    return "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(length) + "\r\n\r\n";
  };
  const std::string chunked_head = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
  struct Case {
    const char* name;
    net::TransferKind kind;
    std::string head;
    int64 clock;  // where the deadlines' clock goes, from the start
    bool finish;  // then the server sends the rest of the body (else drips on)
    int error;
  } cases[] = {
      {"a message announced at 1 MB, dripping past its allowance", net::MESSAGE_TRANSFER,
       announced(kLength), message_allowance + seconds(1), false, net::ERR_TIMED_OUT},
      {"a message announced at 64 MB, dripping past its allowance", net::MESSAGE_TRANSFER,
       announced(64 << 20), message_allowance + seconds(1), false, net::ERR_TIMED_OUT},
      {"a photo announced at 58 MB, dripping past its allowance", net::BULK_TRANSFER,
       announced(58 << 20), bulk_allowance + seconds(1), false, net::ERR_TIMED_OUT},
      {"a message without a length, dripping past its allowance", net::MESSAGE_TRANSFER,
       chunked_head, message_allowance + seconds(1), false, net::ERR_TIMED_OUT},
      {"a photo without a length, dripping past its allowance", net::BULK_TRANSFER, chunked_head,
       bulk_allowance + seconds(1), false, net::ERR_TIMED_OUT},
      {"a message without a length, ten hours on", net::MESSAGE_TRANSFER, chunked_head,
       seconds(36000), false, net::ERR_TIMED_OUT},
      {"a message announced at 1 MB, whole within its allowance", net::MESSAGE_TRANSFER,
       announced(kLength), message_allowance - seconds(1), true, net::OK},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g_deadline_clock_us = kStart;
    const bool chunked = c.head.find("chunked") != std::string::npos;
    EndPeer peer;
    peer.set_on_first_data([&c, kStart] { g_deadline_clock_us = kStart + c.clock; });
    ASSERT_TRUE(RunAgainst(
        [&c, chunked, kStart](RawConnection* connection) {
          if (!connection->ReadHead()) return;
          const std::string drop = chunked ? "1\r\nx\r\n" : "x";
          if (!connection->Send(c.head + drop)) return;
          // Drips until the clock has moved, then on or to the end.
          int64 sent = 1;
          while (connection->Pause(20)) {
            if (c.finish && g_deadline_clock_us != kStart) {
              connection->Send(std::string(kLength - sent, 'x'));
              return;
            }
            if (!connection->Send(drop)) return;
            ++sent;
          }
        },
        c.kind, std::string(), &peer));
    EXPECT_EQ(ErrorName(c.error), ErrorName(ErrorOf(peer.status())));
    if (c.finish) {
      EXPECT_EQ(kLength, peer.received());
    }
  }
  net::SetDeadlineClockForTesting(nullptr);
}

// A reply script per case; the stall limit is one second.
TEST(HostileRepliesTest, EveryRequestEndsWithWhatHappened) {
  ScopedTimeouts timeouts(base::TimeDelta::FromSeconds(30), base::TimeDelta::FromSeconds(1));
  std::string many_lines = "HTTP/1.1 200 OK\r\n";
  for (int i = 0; i < 300; ++i)
    many_lines += "X-Pad-" + std::to_string(i) + ": " + std::string(1000, 'p') + "\r\n";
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
       "HTTP/1.1 101 Switching Protocols\r\nUpgrade: other\r\nConnection: Upgrade\r\n\r\nxyz", true,
       net::ERR_INVALID_RESPONSE},
      {"head of many lines", many_lines, true, net::ERR_RESPONSE_HEADERS_TOO_BIG},
      {"one giant head line", "HTTP/1.1 200 OK\r\nX-Big: " + std::string(200000, 'b') + "\r\n\r\n",
       true, net::ERR_RESPONSE_HEADERS_TOO_BIG},
      {"endless interim heads", interim, true, net::ERR_RESPONSE_HEADERS_TOO_BIG},
      {"broken chunked coding",
       "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\nabc\r\n", true,
       net::ERR_INVALID_CHUNKED_ENCODING},
      {"chunked body cut short",
       "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n", false,
       net::ERR_INCOMPLETE_CHUNKED_ENCODING},
      {"body shorter than its length", "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nabc", false,
       net::ERR_CONTENT_LENGTH_MISMATCH},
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

// Replies and uploads that crawl end with a time-out once their kind's pace
// is missed; the limits are shrunk to a second or two.
TEST(HostileRepliesTest, CrawlingTransfersTimeOut) {
  ScopedLowSpeed pace(Pace(1000, 1000), Pace(1000, 2000));
  // More than the sockets between the two ends hold.
  const std::string upload(48 * 1024 * 1024, 'u');
  struct Case {
    const char* name;
    net::TransferKind kind;
    bool upload;
    std::function<void(RawConnection*)> script;
  } cases[] = {
      {"body trickled a byte a second", net::MESSAGE_TRANSFER, false,
       [](RawConnection* c) {
         if (!c->Send("HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n")) return;
         while (c->Send("x") && c->Pause(1000)) {
         }
       }},
      // Head lines count once complete: the first one comes at once.
      {"head trickled a byte a second", net::MESSAGE_TRANSFER, false,
       [](RawConnection* c) {
         if (!c->Send("HTTP/1.1 200 OK\r\n")) return;
         const std::string head = "Content-Length: 5\r\n\r\nhello";
         for (char byte : head) {
           if (!c->Send(std::string(1, byte)) || !c->Pause(1000)) return;
         }
       }},
      {"a byte, then one every 50 s", net::MESSAGE_TRANSFER, false,
       [](RawConnection* c) {
         if (!c->Send("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nx")) return;
         while (c->Pause(50000) && c->Send("x")) {
         }
       }},
      {"download trickled", net::BULK_TRANSFER, false,
       [](RawConnection* c) {
         if (!c->Send("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n")) return;
         while (c->Send("1\r\nx\r\n") && c->Pause(1000)) {
         }
       }},
      {"upload the service stops reading", net::BULK_TRANSFER, true,
       [](RawConnection* c) { c->Pause(120000); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EndPeer peer;
    ASSERT_TRUE(RunAgainst(
        [&c](RawConnection* connection) {
          // The upload's service takes nothing, not even the head.
          if (!c.upload && !connection->ReadHead()) return;
          c.script(connection);
        },
        c.kind, c.upload ? upload : std::string(), &peer));
    EXPECT_EQ(ErrorName(net::ERR_TIMED_OUT), ErrorName(ErrorOf(peer.status())));
    std::printf("[ crawl    ] %s: ended after %.1f s with %lld body bytes\n", c.name,
                peer.took().InMillisecondsF() / 1000.0, static_cast<long long>(peer.received()));
  }
}

// What keeps its pace is not cut, however long the service thinks between
// the request and its reply.
TEST(HostileRepliesTest, TransfersThatKeepTheirPaceAreNotCut) {
  ScopedLowSpeed pace(Pace(16 * 1024, 1000), Pace(16 * 1024, 1000));
  const std::string upload(2 * 1024 * 1024, 'u');
  const std::string reply(1024 * 1024, 'r');
  const std::string reply_head =
      "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(reply.size()) + "\r\n\r\n";
  struct Case {
    const char* name;
    net::TransferKind kind;
    bool upload;
  } cases[] = {
      {"a message the service thinks about", net::MESSAGE_TRANSFER, false},
      {"an upload the service thinks about", net::BULK_TRANSFER, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EndPeer peer;
    ASSERT_TRUE(RunAgainst(
        [&](RawConnection* connection) {
          if (!connection->ReadHead()) return;
          if (c.upload && !connection->ReadBody(upload.size())) return;
          // Longer than the limit's period: waiting for the reply is no crawl.
          if (!connection->Pause(2500)) return;
          connection->Send(reply_head + reply);
        },
        c.kind, c.upload ? upload : std::string(), &peer));
    EXPECT_EQ(ErrorName(net::OK), ErrorName(ErrorOf(peer.status())));
    EXPECT_EQ(static_cast<int64>(reply.size()), peer.received());
  }
}

// --- Replies kept in memory ------------------------------------------------------

class Listener final : public Transfer::WSResponseDelegate,
                       public base::RefCountedThreadSafe<Listener> {
 public:
  void OnReceivedResponse(const Transfer::ResourceResponseInfo&) override {
    events.push_back("response");
  }
  void OnReceivedSertor(const std::string& name, const std::string&, int32) override {
    events.push_back("sector " + name);
  }
  void OnRawdataCompleted(std::string name) override { events.push_back("rawdone " + name); }
  void OnReceivedData(const char* bytes, int32 length) override {
    data.append(bytes, std::min<size_t>(static_cast<size_t>(length), 4096));
    received += length;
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
  std::string data;  // the first bytes of each piece
  int64 received = 0;

 private:
  friend class base::RefCountedThreadSafe<Listener>;
  ~Listener() = default;
};

// Runs |client| with |listener| to its end on a loop of this thread; false
// when it did not end within a minute.
bool RunClient(Transfer::WSClient* client, Listener* listener, base::TimeDelta* took = nullptr) {
  MessageLoop loop;
  const base::TimeTicks start = base::TimeTicks::Now();
  if (!client->Start(listener)) return false;
  // A bound so that a lost completion fails the test instead of hanging it.
  loop.PostDelayedTask(FROM_HERE, MessageLoop::QuitClosure(), 60000);
  loop.Run();
  if (took) *took = base::TimeTicks::Now() - start;
  FlushIOThread();
  loop.RunAllPending();
  return !listener->events.empty() && listener->events.back() == "completed";
}

std::string Chunk(const std::string& bytes) {
  char size[32];
  snprintf(size, sizeof(size), "%zx\r\n", bytes.size());
  return size + bytes + "\r\n";
}

std::string PackageHeader(const std::vector<std::pair<std::string, int32> >& raw_sectors) {
  Protobuf::PackageHeader header;
  header.set_package_id("p");
  header.set_number_sectors(static_cast<int32>(raw_sectors.size()));
  for (const auto& sector : raw_sectors) {
    Protobuf::PackageSector* entry = header.add_sector_list();
    entry->set_name(sector.first);
    entry->set_length(sector.second);
    entry->set_content_type("image/jpeg");
  }
  return header.SerializeAsString();
}

// Log lines may come from any thread.
std::mutex g_warnings_mutex;
std::vector<std::string>* g_warnings = nullptr;

void CaptureWarnings(int severity, const std::string& message) {
  std::lock_guard<std::mutex> lock(g_warnings_mutex);
  if (g_warnings && severity >= logging::LOG_WARNING) g_warnings->push_back(message);
}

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
  const std::string protobuf =
      "Content-Type: application/vnd.google.protobuf\r\n"
      "protobuf-type: Protobuf.IdList\r\n";
  const std::string sector_header = PackageHeaderBytes(static_cast<int32>(cap + 1));
  struct Case {
    const char* name;
    std::string head;
    std::string body;  // sent after the head
    int64 stream = 0;  // then this many bytes in chunked coding
    bool keep_raw = false;
    std::vector<std::string> events;
  } cases[] = {
      {"message announced past the cap",
       "HTTP/1.1 200 OK\r\n" + protobuf + "Content-Length: " + std::to_string(cap + 1) + "\r\n\r\n",
       "",
       0,
       false,
       {"completed"}},
      {"kept raw reply announced past the cap",
       "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: " + std::to_string(cap + 1) +
           "\r\n\r\n",
       "",
       0,
       true,
       {"completed"}},
      {"package header past its cap",
       "HTTP/1.1 200 OK\r\nContent-Type: image/package\r\nPackage-header-length: " +
           std::to_string(Transfer::WSClient::kMaxPackageHeaderBytes + 1) +
           "\r\nContent-Length: 100000000\r\n\r\n",
       "",
       0,
       false,
       {"completed"}},
      {"message sector announced past the cap",
       "HTTP/1.1 200 OK\r\nContent-Type: image/package\r\nPackage-header-length: " +
           std::to_string(sector_header.size()) + "\r\nTransfer-Encoding: chunked\r\n\r\n",
       "",
       -1,
       false,
       {"response", "wrong", "completed"}},
      {"message streaming past the cap",
       "HTTP/1.1 200 OK\r\n" + protobuf + "Transfer-Encoding: chunked\r\n\r\n",
       "",
       cap + 65536,
       false,
       {"response", "wrong", "completed"}},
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
    // Runs until the listener hears the completion (every request ends by
    // itself), however long 64 MB take on a slow build; no wall-clock bound.
    loop.Run();
    EXPECT_EQ(c.events, listener->events);
    EXPECT_EQ(ErrorName(net::ERR_RESPONSE_BODY_TOO_BIG), ErrorName(ErrorOf(listener->status)));
    EXPECT_TRUE(client->GetResponseData().empty());
    FlushIOThread();
    loop.RunAllPending();
    server.Stop();
  }
}

// A reply that never ends, fast: it ends at the cap of what the request may
// receive, with what it delivered bounded by that cap.
TEST(HostileRepliesTest, EndlessRepliesEndAtTheirCap) {
  const int64 cap = 1024 * 1024;
  const std::string big_package = PackageHeader({{"photo", static_cast<int32>(2 * cap)}});
  struct Case {
    const char* name;
    std::string head;
    std::string first;  // sent after the head, then endless chunks
    std::vector<std::string> events;
  } cases[] = {
      {"raw body streamed without end",
       "HTTP/1.1 200 OK\r\nContent-Type: image/jpeg\r\nTransfer-Encoding: chunked\r\n\r\n",
       "",
       {"response", "wrong", "completed"}},
      {"raw body announced past the cap",
       "HTTP/1.1 200 OK\r\nContent-Type: image/jpeg\r\nContent-Length: " + std::to_string(2 * cap) +
           "\r\n\r\n",
       "",
       {"completed"}},
      {"package announcing more than the cap",
       "HTTP/1.1 200 OK\r\nContent-Type: image/package\r\nPackage-header-length: " +
           std::to_string(big_package.size()) + "\r\nTransfer-Encoding: chunked\r\n\r\n",
       Chunk(big_package),
       {"response", "wrong", "completed"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RawServer server([&c](RawConnection* connection) {
      if (!connection->ReadHead() || !connection->Send(c.head + c.first)) return;
      const std::string piece = Chunk(std::string(65536, 'z'));
      while (connection->Send(piece)) {
      }
    });
    ASSERT_TRUE(server.Start());
    scoped_refptr<Transfer::WSClient> client =
        new Transfer::WSClient(MakeInfo("GET", server.Url()), nullptr);
    client->SetMaxReplyBytes(cap);
    scoped_refptr<Listener> listener(new Listener);
    base::TimeDelta took;
    ASSERT_TRUE(RunClient(client.get(), listener.get(), &took));
    EXPECT_EQ(c.events, listener->events);
    EXPECT_EQ(ErrorName(net::ERR_RESPONSE_BODY_TOO_BIG), ErrorName(ErrorOf(listener->status)));
    EXPECT_LE(listener->received, cap);
    std::printf("[ endless  ] %s: ended after %.1f s with %lld bytes delivered\n", c.name,
                took.InMillisecondsF() / 1000.0, static_cast<long long>(listener->received));
    server.Stop();
  }
}

// An image package whose service keeps sending after the last sector: the
// package is whole, the request ends there with it, and the log has one line
// for the fault, not one per piece.
TEST(HostileRepliesTest, PackageThatSendsOnAfterItsLastSectorEnds) {
  const std::string photo(3000, 'j');
  const std::string header = PackageHeader({{"photo", static_cast<int32>(photo.size())}});
  RawServer server([&](RawConnection* connection) {
    if (!connection->ReadHead()) return;
    const std::string head =
        "HTTP/1.1 200 OK\r\nContent-Type: image/package\r\nPackage-header-length: " +
        std::to_string(header.size()) + "\r\nTransfer-Encoding: chunked\r\n\r\n";
    if (!connection->Send(head + Chunk(header + photo))) return;
    const std::string piece = Chunk(std::string(1000, 's'));
    while (connection->Send(piece)) {
    }
  });
  ASSERT_TRUE(server.Start());
  std::vector<std::string> warnings;
  {
    std::lock_guard<std::mutex> lock(g_warnings_mutex);
    g_warnings = &warnings;
  }
  logging::SetLogMessageHandler(&CaptureWarnings);
  const int checks = logging::GetCheckFailureCount();
  scoped_refptr<Transfer::WSClient> client =
      new Transfer::WSClient(MakeInfo("GET", server.Url()), nullptr);
  scoped_refptr<Listener> listener(new Listener);
  base::TimeDelta took;
  const bool ended = RunClient(client.get(), listener.get(), &took);
  logging::SetLogMessageHandler(nullptr);
  {
    std::lock_guard<std::mutex> lock(g_warnings_mutex);
    g_warnings = nullptr;
  }
  ASSERT_TRUE(ended);
  EXPECT_EQ(std::vector<std::string>({"response", "sector photo", "rawdone photo", "completed"}),
            listener->events);
  EXPECT_TRUE(listener->status.is_success());
  EXPECT_EQ(photo, listener->data);
  EXPECT_EQ(checks, logging::GetCheckFailureCount());
  EXPECT_EQ(1u, warnings.size()) << (warnings.empty() ? "" : warnings.back());
  std::printf("[ surplus  ] ended after %.1f s with %lld sector bytes; %zu log lines\n",
              took.InMillisecondsF() / 1000.0, static_cast<long long>(listener->received),
              warnings.size());
  server.Stop();
}

// A body the owner keeps past its cap ends the request there.
class KeepingOwner : public Brindle::ReplyCollector::Owner {
 public:
  void OnReplyCompleted(Brindle::ReplyCollector* reply) override {
    completed = true;
    status = reply->request_status();
    wrong_data = reply->wrong_data();
    kept = reply->body().size();
    MessageLoop::current()->Quit();
  }
  bool completed = false;
  bool wrong_data = false;
  size_t kept = 0;
  net::URLRequestStatus status;
};

TEST(HostileRepliesTest, KeptBodyPastItsCapEndsTheRequest) {
  RawServer server([](RawConnection* connection) {
    if (!connection->ReadHead()) return;
    if (!connection->Send("HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n"
                          "Transfer-Encoding: chunked\r\n\r\n"))
      return;
    const std::string piece = Chunk(std::string(8192, 't'));
    while (connection->Send(piece)) {
    }
  });
  ASSERT_TRUE(server.Start());
  MessageLoop loop;
  KeepingOwner owner;
  scoped_refptr<Brindle::ReplyCollector> reply(new Brindle::ReplyCollector(&owner));
  reply->KeepBody(100000);
  ASSERT_TRUE(reply->Start(new Transfer::WSClient(MakeInfo("GET", server.Url()), nullptr)));
  loop.PostDelayedTask(FROM_HERE, MessageLoop::QuitClosure(), 60000);
  loop.Run();
  ASSERT_TRUE(owner.completed);
  EXPECT_EQ(ErrorName(net::ERR_RESPONSE_BODY_TOO_BIG), ErrorName(ErrorOf(owner.status)));
  EXPECT_TRUE(owner.wrong_data);
  EXPECT_EQ(100000u, owner.kept);
  reply = nullptr;
  FlushIOThread();
  loop.RunAllPending();
  server.Stop();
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
