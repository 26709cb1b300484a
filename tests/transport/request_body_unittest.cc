// A request's body once the request has ended: the network thread, which
// every transfer shares, keeps no reference to it. The bridge hands it to
// its peer before the end is told, and the peer frees it where it chooses
// (WSClient: with the client, on its owner's side, after the answer).

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/message_loop.h"
#include "base/time.h"
#include "base/waitable_event.h"
#include "core/net/resource_loader_bridge.h"
#include "core/net/upload_data.h"
#include "tests/fake_service/fake_service.h"
#include "tests/transport/transport_test_util.h"

namespace {

using Transfer::ResourceLoaderBridge;
using transport_test::FlushIOThread;
using transport_test::MakeInfo;
using transport_test::RunOnIOThread;
using transport_test::TransportEnvironment;

fake::FakeService* service() { return TransportEnvironment::service(); }

// Keeps the body handed over and the order of what it heard.
class BodyPeer : public transport_test::QuietPeer {
 public:
  BodyPeer() : completed_(true, false) {}

  void OnReceivedData(const char*, int) override {
    // Read on from a task of its own, as the bridge asks.
    MessageLoop::current()->PostTask(FROM_HERE, [this] {
      std::lock_guard<std::mutex> lock(bridge_mutex_);
      if (bridge_) bridge_->ReadData();
    });
  }
  void TakeRequestBody(scoped_refptr<net::UploadData> body) override {
    std::lock_guard<std::mutex> lock(mutex_);
    events_.push_back("body");
    body_ = std::move(body);
  }
  void OnCompletedRequest(const net::URLRequestStatus& status, const std::string&,
                          const base::Time&) override {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      events_.push_back("completed");
      status_ = status;
    }
    completed_.Signal();
  }

  void set_bridge(ResourceLoaderBridge* bridge) {
    std::lock_guard<std::mutex> lock(bridge_mutex_);
    bridge_ = bridge;
  }
  bool WaitForCompletion() { return completed_.TimedWait(base::TimeDelta::FromSeconds(30)); }

  // The bridge may call back from inside ReadData: it has a lock of its own.
  std::mutex bridge_mutex_;
  ResourceLoaderBridge* bridge_ = nullptr;
  std::mutex mutex_;
  std::vector<std::string> events_;
  scoped_refptr<net::UploadData> body_;
  net::URLRequestStatus status_;
  base::WaitableEvent completed_;
};

// Every way a request with a body ends: answered, refused by the service,
// never connected, called off while it waits for its answer.
TEST(RequestBodyTest, NetworkThreadKeepsNoBodyOnceTheRequestEnded) {
  service()->AddHandler("PUT", "body_ok", [](const fake::FakeRequest& request) {
    return fake::FakeResponse::Text(200, std::to_string(request.body_size));
  });
  service()->AddHandler("PUT", "body_refused", [](const fake::FakeRequest&) {
    return fake::FakeResponse::Text(500, "no");
  });
  const std::string body(300 * 1024 + 7, 'b');
  struct Case {
    const char* what;
    std::string url;
    bool cancel;
    bool success;
  } cases[] = {
      {"answered over TLS", service()->https_root() + "body_ok", false, true},
      {"answered", service()->http_root() + "body_ok", false, true},
      {"refused", service()->http_root() + "body_refused", false, true},
      // Port 1 on the loopback: nothing listens there.
      {"never connected", "http://127.0.0.1:1/body_ok", false, false},
      {"called off", service()->http_root() + "body_ok", true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BodyPeer peer;
    std::unique_ptr<ResourceLoaderBridge> bridge(
        ResourceLoaderBridge::Create(MakeInfo("PUT", c.url)));
    std::string bytes = body;
    bridge->AppendUploadString(&bytes);
    peer.set_bridge(bridge.get());
    RunOnIOThread([&] {
      EXPECT_TRUE(bridge->Start(&peer));
      // Before any byte could have gone out.
      if (c.cancel) bridge->Cancel();
    });
    ASSERT_TRUE(peer.WaitForCompletion());
    FlushIOThread();
    {
      std::lock_guard<std::mutex> lock(peer.mutex_);
      EXPECT_EQ(c.success, peer.status_.is_success());
      EXPECT_EQ((std::vector<std::string>{"body", "completed"}), peer.events_);
      ASSERT_TRUE(peer.body_);
      ASSERT_EQ(1u, peer.body_->elements().size());
      EXPECT_EQ(body, peer.body_->elements()[0].bytes);
      // With the bridge still alive, the peer's is the only reference left.
      EXPECT_TRUE(peer.body_->HasOneRef());
    }
    peer.set_bridge(nullptr);
    RunOnIOThread([&] { bridge.reset(); });
  }
}

}  // namespace
