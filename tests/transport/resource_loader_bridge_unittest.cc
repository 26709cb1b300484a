/*
 * Runs real requests through ResourceLoaderBridge against a local fake service and checks both
 * what the bridge tells its peer and what the service received. Callbacks on the network thread
 * write into a TestPeer; the test thread waits on the peer's events and flushes the network thread
 * before it reads the record. Fetch covers the plain case of one request run to its end, while the
 * tests of flow control, cancelling and destruction drive the bridge by hand. The tests share one
 * service and one request context, so a test that shuts the context down or changes a setting puts
 * it back.
 */
#include "core/net/resource_loader_bridge.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "base/file_util.h"
#include "base/message_loop.h"
#include "base/once_closure.h"
#include "base/time.h"
#include "base/waitable_event.h"
#include "core/net/brindle_request_context.h"
#include "core/net/io_thread.h"
#include "core/net/load_flags.h"
#include "core/net/net_errors.h"
#include "core/net/ssl_error_handler.h"
#include "tests/fake_service/fake_service.h"
#include "tests/transport/transport_test_util.h"

namespace {

using Transfer::ResourceLoaderBridge;
using transport_test::FlushIOThread;
using transport_test::MakeInfo;
using transport_test::RunOnIOThread;
using transport_test::TransportEnvironment;

fake::FakeService* service() { return TransportEnvironment::service(); }

// Records what the bridge reports (on the network thread). By default it
// takes each chunk and asks for the next one from a task of its own.
class TestPeer : public ResourceLoaderBridge::Peer {
 public:
  // Both events are manual-reset and start unsignalled, so once the first chunk or the end has
  // been reported, later waits return at once.
  TestPeer() : completed_(true, false), got_data_(true, false) {}

  void set_bridge(ResourceLoaderBridge* bridge) { bridge_ = bridge; }
  void set_auto_read(bool auto_read) { auto_read_ = auto_read; }
  void set_redirect_answer(bool follow) { follow_redirects_ = follow; }

  void OnUploadProgress(uint64 position, uint64 size) override {
    std::lock_guard<std::mutex> lock(mutex_);
    progress_.emplace_back(position, size);
  }
  bool OnReceivedRedirect(const GURL& new_url, const Transfer::ResourceResponseInfo& info,
                          bool* has_new_first_party, GURL* new_first_party) override {
    std::lock_guard<std::mutex> lock(mutex_);
    redirects_.push_back(new_url.spec());
    redirect_codes_.push_back(info.response_code());
    return follow_redirects_;
  }
  void OnReceivedResponse(const Transfer::ResourceResponseInfo& info) override {
    std::lock_guard<std::mutex> lock(mutex_);
    events_.push_back("response");
    response_code_ = info.response_code();
    mime_type_ = info.mime_type;
    content_length_ = info.content_length;
    EXPECT_EQ(0, outstanding_);
  }
  void OnDownloadedData(int len) override { ADD_FAILURE() << "download-to-file notice"; }
  // outstanding_ goes up here and down in ReadNow, so it stays at 0 or 1 while the bridge keeps to
  // one chunk per ReadData. A length of 0 fails the test as well: the end is reported through
  // OnCompletedRequest, not as an empty chunk.
  void OnReceivedData(const char* data, int len) override {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      events_.push_back("data");
      EXPECT_EQ(0, outstanding_) << "a chunk arrived before ReadData";
      EXPECT_GE(len, 1);
      EXPECT_LE(len, ResourceLoaderBridge::kReadBufferSize);
      chunks_.push_back(len);
      body_.append(data, static_cast<size_t>(len));
      ++outstanding_;
    }
    got_data_.Signal();
    if (auto_read_) {
      // The task holds a bare this, so a peer has to outlive whatever is still queued; tests flush
      // the network thread before they let such a peer go.
      MessageLoop::current()->PostTask(FROM_HERE, [this] { ReadNow(); });
    }
  }
  void OnCompletedRequest(const net::URLRequestStatus& status, const std::string& security_info,
                          const base::Time& completion_time) override {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      events_.push_back("completed");
      ++completions_;
      status_ = status;
      EXPECT_TRUE(security_info.empty());
      EXPECT_TRUE(completion_time.is_null());
    }
    completed_.Signal();
  }
  void OnSSLCertificateError(Transfer::SSLErrorHandler* handler) override {
    std::lock_guard<std::mutex> lock(mutex_);
    events_.push_back("certificate");
    // Holding a reference keeps the handler readable after the request has failed and its bridge
    // is gone.
    cert_handler_ = handler;
  }

  // Network thread.
  void ReadNow() {
    {
      // The count goes down and mutex_ is released before ReadData, because a chunk delivered from
      // inside that call would make OnReceivedData lock mutex_ again on the same thread and find
      // outstanding_ still at 1.
      std::lock_guard<std::mutex> lock(mutex_);
      --outstanding_;
    }
    // Held across the call so that DestroyBridge can't delete the bridge while ReadData is running
    // in it.
    std::lock_guard<std::mutex> lock(bridge_mutex_);
    if (bridge_) bridge_->ReadData();
  }

  // Destroys |bridge| from the calling thread without racing ReadNow.
  void DestroyBridge(std::unique_ptr<ResourceLoaderBridge>* bridge) {
    // Waits for a ReadNow that is inside the bridge. Once bridge_ is null, a ReadNow still queued
    // lowers its count and leaves the bridge alone.
    std::lock_guard<std::mutex> lock(bridge_mutex_);
    bridge->reset();
    bridge_ = nullptr;
  }
  std::mutex bridge_mutex_;

  bool WaitForCompletion() { return completed_.TimedWait(base::TimeDelta::FromSeconds(30)); }
  bool WaitForData() { return got_data_.TimedWait(base::TimeDelta::FromSeconds(30)); }

  std::vector<std::string> events() {
    std::lock_guard<std::mutex> lock(mutex_);
    return events_;
  }

  ResourceLoaderBridge* bridge_ = nullptr;
  bool auto_read_ = true;
  bool follow_redirects_ = true;
  std::mutex mutex_;
  std::vector<std::string> events_;
  std::vector<int> chunks_;
  std::string body_;
  int outstanding_ = 0;
  std::vector<std::pair<uint64, uint64> > progress_;
  std::vector<std::string> redirects_;
  std::vector<int> redirect_codes_;
  int response_code_ = 0;
  std::string mime_type_;
  // Starts at a value no test expects: -1 already stands for a reply of unknown length, so -2
  // shows that no response was reported.
  int64 content_length_ = -2;
  int completions_ = 0;
  net::URLRequestStatus status_;
  scoped_refptr<Transfer::SSLErrorHandler> cert_handler_;
  base::WaitableEvent completed_;
  base::WaitableEvent got_data_;
};

// Starts |bridge| for |peer| on the network thread.
void StartBridge(ResourceLoaderBridge* bridge, TestPeer* peer) {
  peer->set_bridge(bridge);
  RunOnIOThread([&] { EXPECT_TRUE(bridge->Start(peer)); });
}

// Runs one request to completion and returns its peer's record.
std::unique_ptr<TestPeer> Fetch(const ResourceLoaderBridge::RequestInfo& info,
                                const std::string& body = std::string()) {
  std::unique_ptr<TestPeer> peer(new TestPeer);
  std::unique_ptr<ResourceLoaderBridge> bridge(ResourceLoaderBridge::Create(info));
  if (!body.empty()) bridge->AppendUploadBytes(body.data(), static_cast<int>(body.size()));
  StartBridge(bridge.get(), peer.get());
  EXPECT_TRUE(peer->WaitForCompletion());
  // bridge_ still points at the bridge here, so a ReadNow left over from the last chunk must run
  // before the reset below.
  FlushIOThread();
  bridge.reset();
  // Lets tasks queued by the destruction run first, since callers then read the peer's fields
  // directly, without mutex_.
  FlushIOThread();
  return peer;
}

// The expected sizes follow from a read buffer of 16384 bytes: 16385 leaves 1 over, and 40000 is 2
// * 16384 = 32768 plus 7232. An empty body gives no chunk at all.
TEST(ResourceLoaderBridgeTest, BodyIsDeliveredInChunksUnderFlowControl) {
  struct {
    size_t size;
    std::vector<int> chunks;
  } cases[] = {
      {0, {}},
      {16384, {16384}},
      {16385, {16384, 1}},
      {40000, {16384, 16384, 7232}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    auto peer =
        Fetch(MakeInfo("GET", service()->http_root() + "large?size=" + std::to_string(c.size)));
    EXPECT_EQ(1, peer->completions_);
    EXPECT_TRUE(peer->status_.is_success());
    EXPECT_EQ(200, peer->response_code_);
    EXPECT_EQ(static_cast<int64>(c.size), peer->content_length_);
    EXPECT_EQ(c.chunks, peer->chunks_);
    ASSERT_EQ(c.size, peer->body_.size());
    EXPECT_EQ(fake::LargeBody(c.size), peer->body_);
    std::vector<std::string> events = peer->events();
    ASSERT_FALSE(events.empty());
    EXPECT_EQ("response", events.front());
    EXPECT_EQ("completed", events.back());
  }
}

TEST(ResourceLoaderBridgeTest, LargeChunkedBodyArrivesWhole) {
  const size_t size = 3 * 1024 * 1024 + 17;
  auto peer = Fetch(
      MakeInfo("GET", service()->http_root() + "large?chunked=1&size=" + std::to_string(size)));
  EXPECT_TRUE(peer->status_.is_success());
  // A chunked reply carries no Content-Length, and -1 stands for the unknown length.
  EXPECT_EQ(-1, peer->content_length_);
  ASSERT_EQ(size, peer->body_.size());
  // Compared inside EXPECT_TRUE so that a mismatch doesn't print two bodies of 3 MiB.
  EXPECT_TRUE(peer->body_ == fake::LargeBody(size));
}

TEST(ResourceLoaderBridgeTest, NothingIsReadUntilReadData) {
  // Declared before the bridge, so that the bridge is destroyed first and doesn't outlive the peer
  // it reports to.
  TestPeer peer;
  peer.set_auto_read(false);
  std::unique_ptr<ResourceLoaderBridge> bridge(
      ResourceLoaderBridge::Create(MakeInfo("GET", service()->http_root() + "large?size=100000")));
  StartBridge(bridge.get(), &peer);
  ASSERT_TRUE(peer.WaitForData());
  FlushIOThread();
  // With ReadData not yet called, one buffer's worth has come and the other 83616 bytes wait.
  EXPECT_EQ(std::vector<int>({16384}), peer.chunks_);
  // Each ReadData releases exactly one more chunk.
  for (int i = 0; i < 3; ++i) {
    RunOnIOThread([&] { peer.ReadNow(); });
    FlushIOThread();
  }
  peer.set_auto_read(true);
  // At most four chunks, 65536 bytes, have been released before this. From here on the peer asks
  // for more by itself, and the other 34464 bytes take two full chunks and one of 1696.
  RunOnIOThread([&] { peer.ReadNow(); });
  ASSERT_TRUE(peer.WaitForCompletion());
  EXPECT_EQ(100000u, peer.body_.size());
  EXPECT_EQ(1, peer.completions_);
  FlushIOThread();
}

// Automatic reading stays on here: after the first bytes ReadNow asks for more, so the cancel has
// to end a read that is waiting for the network.
TEST(ResourceLoaderBridgeTest, CancelWhileReadPendingCompletesOnce) {
  TestPeer peer;
  std::unique_ptr<ResourceLoaderBridge> bridge(
      ResourceLoaderBridge::Create(MakeInfo("GET", service()->http_root() + "hang?bytes=10")));
  StartBridge(bridge.get(), &peer);
  ASSERT_TRUE(peer.WaitForData());
  FlushIOThread();  // the next read is pending now: the body never comes
  RunOnIOThread([&] { bridge->Cancel(); });
  ASSERT_TRUE(peer.WaitForCompletion());
  EXPECT_EQ(net::URLRequestStatus::CANCELED, peer.status_.status());
  EXPECT_EQ(net::ERR_ABORTED, peer.status_.os_error());
  // Cancel and ReadData after the end change nothing.
  RunOnIOThread([&] {
    bridge->Cancel();
    bridge->ReadData();
  });
  FlushIOThread();
  EXPECT_EQ(1, peer.completions_);
}

TEST(ResourceLoaderBridgeTest, DestroyedBridgeReachesNoPeer) {
  TestPeer peer;
  peer.set_auto_read(false);  // the bridge goes away: nobody may call it
  std::unique_ptr<ResourceLoaderBridge> bridge(
      ResourceLoaderBridge::Create(MakeInfo("GET", service()->http_root() + "hang?bytes=10")));
  StartBridge(bridge.get(), &peer);
  ASSERT_TRUE(peer.WaitForData());
  bridge.reset();  // from this (the client's) thread, while the request runs
  FlushIOThread();
  // Destroying the bridge gives the peer no completion, so a client that needs to hear of the end
  // has to cancel first and keep the bridge until then.
  EXPECT_EQ(0, peer.completions_);
}

TEST(ResourceLoaderBridgeTest, UploadProgressOnlyWithTheFlag) {
  const std::string body(2 * 1024 * 1024, 'u');
  for (int flags : {0, static_cast<int>(net::LOAD_ENABLE_UPLOAD_PROGRESS)}) {
    SCOPED_TRACE(flags);
    auto peer =
        Fetch(MakeInfo("POST", service()->http_root() + "upload", std::string(), flags), body);
    EXPECT_TRUE(peer->status_.is_success());
    EXPECT_EQ(std::to_string(body.size()), peer->body_);
    if (!flags) {
      EXPECT_TRUE(peer->progress_.empty());
      continue;
    }
    ASSERT_FALSE(peer->progress_.empty());
    uint64 last = 0;
    for (const auto& p : peer->progress_) {
      EXPECT_EQ(body.size(), p.second);
      // Positions rise strictly, and as last starts at 0, a report of 0 bytes fails too.
      EXPECT_GT(p.first, last);
      last = p.first;
    }
    EXPECT_EQ(body.size(), peer->progress_.back().first);
  }
}

TEST(ResourceLoaderBridgeTest, EmptyUploadReportsNoProgress) {
  auto peer = Fetch(MakeInfo("PUT", service()->http_root() + "upload", std::string(),
                             net::LOAD_ENABLE_UPLOAD_PROGRESS));
  EXPECT_TRUE(peer->status_.is_success());
  EXPECT_EQ("0", peer->body_);
  EXPECT_TRUE(peer->progress_.empty());
  EXPECT_EQ("0", service()->LastRequest().Header("Content-Length"));
}

TEST(ResourceLoaderBridgeTest, FileRangesAreSentAndAChangedFileFails) {
  FilePath file = TransportEnvironment::data_folder().Append("upload.bin");
  const std::string content = "0123456789abcdefghij";
  ASSERT_EQ(static_cast<int>(content.size()),
            file_util::WriteFile(file, content.data(), static_cast<int>(content.size())));
  file_util::FileInfo info;
  ASSERT_TRUE(file_util::GetFileInfo(file, &info));

  // bytes, then 5 bytes from offset 10, then bytes.
  {
    TestPeer peer;
    std::unique_ptr<ResourceLoaderBridge> bridge(
        ResourceLoaderBridge::Create(MakeInfo("POST", service()->http_root() + "echo")));
    bridge->AppendUploadBytes("<", 1);
    // Offset 10 is the letter a, since the digits take 0 to 9, so five bytes give abcde and the
    // total length is 1 + 5 + 1 = 7.
    bridge->AppendUploadFileRange(file, 10, 5, info.last_modified);
    bridge->AppendUploadBytes(">", 1);
    StartBridge(bridge.get(), &peer);
    ASSERT_TRUE(peer.WaitForCompletion());
    EXPECT_TRUE(peer.status_.is_success());
    EXPECT_EQ("<abcde>", peer.body_);
    EXPECT_EQ("7", service()->LastRequest().Header("Content-Length"));
    FlushIOThread();
  }
  // The file's time no longer matches: the upload fails before anything is sent.
  {
    // The request of the part above would otherwise still be listed, and the check for an empty
    // log would fail.
    service()->ClearRequests();
    TestPeer peer;
    std::unique_ptr<ResourceLoaderBridge> bridge(
        ResourceLoaderBridge::Create(MakeInfo("POST", service()->http_root() + "echo")));
    bridge->AppendUploadFileRange(file, 0, 5,
                                  info.last_modified - base::TimeDelta::FromSeconds(10));
    StartBridge(bridge.get(), &peer);
    ASSERT_TRUE(peer.WaitForCompletion());
    EXPECT_FALSE(peer.status_.is_success());
    EXPECT_EQ(net::ERR_UPLOAD_FILE_CHANGED, peer.status_.os_error());
    EXPECT_TRUE(service()->requests().empty());
    FlushIOThread();
  }
}

// The header text mixes CRLF and bare LF line ends, spaces around a value, a blank line, a line
// with no colon and one with no name. None of these stops the parsing, since X-Twice after them
// arrives, with the second of its two values.
TEST(ResourceLoaderBridgeTest, HeaderTextAndContextHeaders) {
  auto peer = Fetch(MakeInfo("GET", service()->http_root() + "echo",
                             "Accept: image/package,*/*\r\nContent-Type:  text/x-test \n"
                             "\nno colon line\n: no name\nX-Twice: 1\nX-Twice: 2"));
  EXPECT_TRUE(peer->status_.is_success());
  fake::FakeRequest r = service()->LastRequest();
  EXPECT_EQ("image/package,*/*", r.Header("Accept"));
  EXPECT_EQ("text/x-test", r.Header("Content-Type"));
  EXPECT_EQ("2", r.Header("X-Twice"));
  // User-Agent, Accept-Language and Accept-Charset are missing from the text above, so the values
  // checked here are those the network layer fills in.
  EXPECT_EQ("Brindle 1.0", r.Header("User-Agent"));
  EXPECT_EQ("zh-CN,zh;q=0.8.0a", r.Header("Accept-Language"));
  EXPECT_EQ("GBK,utf-8;q=0.7,*;q=0.3", r.Header("Accept-Charset"));
  EXPECT_EQ("HTTP/1.1", r.version);

  // The request's own values win.
  Fetch(MakeInfo("GET", service()->http_root() + "echo",
                 "User-Agent: mine\nAccept-Language: en\nAccept-Charset: utf-8"));
  r = service()->LastRequest();
  EXPECT_EQ("mine", r.Header("User-Agent"));
  EXPECT_EQ("en", r.Header("Accept-Language"));
  EXPECT_EQ("utf-8", r.Header("Accept-Charset"));
}

TEST(ResourceLoaderBridgeTest, NoCacheEveryGetReachesTheServer) {
  service()->ClearRequests();
  for (int i = 0; i < 2; ++i) Fetch(MakeInfo("GET", service()->http_root() + "large?size=10"));
  // One arrival instead of two would mean that the second GET had been answered without asking the
  // server.
  EXPECT_EQ(2u, service()->RequestsFor("large").size());
}

TEST(ResourceLoaderBridgeTest, ErrorStatusesAreResponses) {
  // status_ tells whether the transfer worked and response_code_ what the server said, so a 500
  // with its whole body is a success here. A caller has to look at both.
  for (int code : {401, 404, 500}) {
    SCOPED_TRACE(code);
    auto peer = Fetch(MakeInfo("GET", service()->http_root() + "status/" + std::to_string(code)));
    EXPECT_TRUE(peer->status_.is_success());
    EXPECT_EQ(code, peer->response_code_);
    EXPECT_EQ("status " + std::to_string(code), peer->body_);
  }
}

TEST(ResourceLoaderBridgeTest, RedirectAskedFollowedOrRefused) {
  std::string target = service()->http_root() + "large?size=5";
  // The ? and = of the target are escaped so that they stay inside the to parameter. The target is
  // given relative to the root, and the peer must be shown the absolute address.
  std::string url = service()->http_root() + "redirect?code=302&to=large%3Fsize%3D5";
  {
    auto peer = Fetch(MakeInfo("GET", url));
    ASSERT_EQ(1u, peer->redirects_.size());
    EXPECT_EQ(target, peer->redirects_[0]);
    EXPECT_EQ(302, peer->redirect_codes_[0]);
    EXPECT_TRUE(peer->status_.is_success());
    EXPECT_EQ(200, peer->response_code_);
    EXPECT_EQ(fake::LargeBody(5), peer->body_);
  }
  {
    std::unique_ptr<TestPeer> peer(new TestPeer);
    peer->set_redirect_answer(false);
    std::unique_ptr<ResourceLoaderBridge> bridge(
        ResourceLoaderBridge::Create(MakeInfo("GET", url)));
    StartBridge(bridge.get(), peer.get());
    ASSERT_TRUE(peer->WaitForCompletion());
    // A refused redirect ends the request as cancelled, with no response event for the 302 itself.
    EXPECT_EQ(std::vector<std::string>({"completed"}), peer->events());
    EXPECT_EQ(net::URLRequestStatus::CANCELED, peer->status_.status());
    FlushIOThread();
  }
}

TEST(ResourceLoaderBridgeTest, ConnectionFailureIsAFailedCompletion) {
  // A port nobody listens on: the fake's port + 1 is not guaranteed free, so
  // ask the fake for a service that is stopped instead.
  fake::FakeService stopped;
  ASSERT_TRUE(stopped.Start());
  std::string root = stopped.http_root();
  stopped.Stop();
  auto peer = Fetch(MakeInfo("GET", root + "echo"));
  EXPECT_EQ(std::vector<std::string>({"completed"}), peer->events());
  EXPECT_EQ(net::URLRequestStatus::FAILED, peer->status_.status());
  EXPECT_EQ(net::ERR_CONNECTION_REFUSED, peer->status_.os_error());
}

TEST(ResourceLoaderBridgeTest, InvalidAndForeignUrlsFailCleanly) {
  struct {
    const char* url;
    int error;
  } cases[] = {
      {"", net::ERR_INVALID_URL},
      {"file:///etc/passwd", net::ERR_UNKNOWN_URL_SCHEME},
      {"ftp://127.0.0.1/x", net::ERR_UNKNOWN_URL_SCHEME},
  };
  // Start still returns true for these, as StartBridge checks. The error comes as the one
  // completion, so a caller handles a bad address like a network error.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    auto peer = Fetch(MakeInfo("GET", c.url));
    EXPECT_EQ(1, peer->completions_);
    EXPECT_EQ(c.error, peer->status_.os_error());
  }
}

TEST(ResourceLoaderBridgeTest, BothSchemesReachTheService) {
  for (const std::string& root : {service()->http_root(), service()->https_root()}) {
    SCOPED_TRACE(root);
    auto peer = Fetch(MakeInfo("POST", root + "echo"), "hello");
    EXPECT_TRUE(peer->status_.is_success()) << peer->status_.os_error();
    EXPECT_EQ("hello", peer->body_);
    // The first five characters of the plain root are http and a colon, so the comparison holds
    // for the https root alone.
    EXPECT_EQ(root.compare(0, 5, "https") == 0, service()->LastRequest().tls);
  }
}

TEST(ResourceLoaderBridgeTest, CertificateErrorsNotifyThenFail) {
  struct {
    fake::CertError kind;
    int error;
  } cases[] = {
      {fake::CertError::kSelfSigned, net::ERR_CERT_AUTHORITY_INVALID},
      {fake::CertError::kWrongHost, net::ERR_CERT_COMMON_NAME_INVALID},
      {fake::CertError::kExpired, net::ERR_CERT_DATE_INVALID},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.kind));
    // A second request fails the same way: nothing is remembered.
    for (int attempt = 0; attempt < 2; ++attempt) {
      auto peer = Fetch(MakeInfo("GET", service()->cert_error_root(c.kind) + "echo"));
      // There is no response event, so the request ended before a reply was accepted. The peer
      // gives the handler no answer, and the failure follows all the same.
      EXPECT_EQ(std::vector<std::string>({"certificate", "completed"}), peer->events());
      ASSERT_TRUE(peer->cert_handler_.get());
      EXPECT_EQ("127.0.0.1", peer->cert_handler_->host());
      EXPECT_EQ(c.error, peer->cert_handler_->error());
      ASSERT_TRUE(peer->cert_handler_->certificate());
      EXPECT_FALSE(peer->cert_handler_->certificate()->der().empty());
      EXPECT_FALSE(peer->status_.is_success());
      EXPECT_EQ(c.error, peer->status_.os_error());
      EXPECT_TRUE(peer->body_.empty());
    }
  }
}

TEST(ResourceLoaderBridgeTest, WaitingRequestsStartHighestPriorityFirst) {
  service()->ClearRequests();
  // As many as the network layer runs at once against this service: with six requests hanging,
  // further ones have to wait.
  const int kConnections = 6;
  std::vector<std::unique_ptr<TestPeer> > hang_peers;
  std::vector<std::unique_ptr<ResourceLoaderBridge> > hang_bridges;
  for (int i = 0; i < kConnections; ++i) {
    hang_peers.emplace_back(new TestPeer);
    hang_bridges.emplace_back(
        ResourceLoaderBridge::Create(MakeInfo("GET", service()->http_root() + "hang")));
    StartBridge(hang_bridges.back().get(), hang_peers.back().get());
  }
  // The service has to hold all six before the echo requests start, or one of those could take a
  // free connection and the order would prove nothing.
  ASSERT_TRUE(service()->WaitForHangingCount(kConnections));

  std::vector<std::unique_ptr<TestPeer> > peers;
  std::vector<std::unique_ptr<ResourceLoaderBridge> > bridges;
  // n records the start order, as bridges.size() is read before the new bridge is added:
  // priorities 4, 0, 2, 0 get n = 0, 1, 2, 3.
  for (int priority : {4, 0, 2, 0}) {
    peers.emplace_back(new TestPeer);
    bridges.emplace_back(ResourceLoaderBridge::Create(
        MakeInfo("GET", service()->http_root() + "echo?p=" + std::to_string(priority) +
                            "&n=" + std::to_string(bridges.size()))));
    bridges.back()->SetPriority(priority);
    StartBridge(bridges.back().get(), peers.back().get());
  }
  FlushIOThread();
  EXPECT_TRUE(service()->RequestsFor("echo").empty());
  // One connection comes free: the waiting requests run through it one by one.
  RunOnIOThread([&] { hang_bridges[0]->Cancel(); });
  for (auto& p : peers) ASSERT_TRUE(p->WaitForCompletion());
  std::vector<std::string> order;
  for (const fake::FakeRequest& r : service()->RequestsFor("echo")) order.push_back(r.raw_query);
  // A lower number goes first and equal numbers keep their start order, so n=1 comes before n=3,
  // and the priority 4 request goes last though it was started first.
  EXPECT_EQ(std::vector<std::string>({"p=0&n=1", "p=0&n=3", "p=2&n=2", "p=4&n=0"}), order);
  // The first of these was cancelled above, and cancelling it again changes nothing. The flush
  // after it lets the completions run while the peers still exist.
  for (auto& b : hang_bridges) RunOnIOThread([&] { b->Cancel(); });
  FlushIOThread();
}

}  // namespace

namespace {

TEST(ResourceLoaderBridgeTest, CookiesTravelWithTheirSite) {
  const std::string http = service()->http_root();
  // This decodes to sid=abc; Path=/ and the path makes the cookie valid for the whole host, so
  // echo gets it too.
  Fetch(MakeInfo("GET", http + "setcookie?c=" + fake::PercentDecode("sid%3Dabc%3B%20Path%3D%2F")));
  Fetch(MakeInfo("GET", http + "echo?after=1"));
  // The whole header is compared, so this holds as long as no earlier test has left another cookie
  // for this host.
  EXPECT_EQ("sid=abc", service()->LastRequest().Header("Cookie"));
  // Another host gets none of them.
  Fetch(MakeInfo("GET", service()->root_on("localhost", false) + "echo?other=1"));
  EXPECT_FALSE(service()->LastRequest().HasHeader("Cookie"));
  // A request's own Cookie header is left alone.
  Fetch(MakeInfo("GET", http + "echo?own=1", "Cookie: mine=1"));
  EXPECT_EQ("mine=1", service()->LastRequest().Header("Cookie"));
}

}  // namespace

namespace {

TEST(ResourceLoaderBridgeTest, BridgesDestroyedWhileDataFlows) {
  // The client's thread lets go of bridges while the network thread is busy
  // calling their peers; no callback may reach a peer after that.
  for (int i = 0; i < 20; ++i) {
    std::unique_ptr<TestPeer> peer(new TestPeer);
    // 4000000 bytes take at least 245 chunks, so more than two hundred are still to come when the
    // first one is reported.
    std::unique_ptr<ResourceLoaderBridge> bridge(ResourceLoaderBridge::Create(
        MakeInfo("GET", service()->http_root() + "large?size=4000000")));
    StartBridge(bridge.get(), peer.get());
    ASSERT_TRUE(peer->WaitForData());
    // Automatic reading is on, so a ReadNow may be inside the bridge at this moment, and a plain
    // reset would race with it.
    peer->DestroyBridge(&bridge);
    // Any ReadNow still queued points at the peer, so it has to run before the peer is destroyed
    // at the end of the round.
    FlushIOThread();
    EXPECT_EQ(0, peer->completions_);
  }
}

TEST(ResourceLoaderBridgeTest, ShutdownAbortsRunningRequestsAndRestarts) {
  TestPeer peer;
  peer.set_auto_read(false);
  std::unique_ptr<ResourceLoaderBridge> bridge(
      ResourceLoaderBridge::Create(MakeInfo("GET", service()->http_root() + "hang")));
  StartBridge(bridge.get(), &peer);
  ASSERT_TRUE(service()->WaitForHangingCount(1));
  Transfer::ShutdownRequestContext();
  // Checked without waiting: the shut-down has to deliver the completion before it returns,
  // because no network thread is left to do it afterwards.
  EXPECT_EQ(1, peer.completions_);
  EXPECT_EQ(net::URLRequestStatus::CANCELED, peer.status_.status());
  bridge.reset();  // its network thread is gone: released here

  // Many threads ask for the network thread at once: one is made.
  Transfer::InitializeRequestContext(TransportEnvironment::data_folder(),
                                     FilePath(service()->ca_bundle_path()));
  // Sized up front, so each thread writes a slot of its own and needs no lock; the slots are read
  // after the joins.
  std::vector<scoped_refptr<base::MessageLoopProxy> > proxies(8);
  std::vector<std::thread> threads;
  for (size_t i = 0; i < proxies.size(); ++i)
    threads.emplace_back([&proxies, i] { proxies[i] = Transfer::GetIOThreadProxy(); });
  for (auto& t : threads) t.join();
  for (const auto& p : proxies) {
    ASSERT_TRUE(p.get());
    EXPECT_EQ(proxies[0].get(), p.get());
  }
  // And it works, with the stored trust settings.
  auto fetched = Fetch(MakeInfo("GET", service()->https_root() + "large?size=3"));
  EXPECT_TRUE(fetched->status_.is_success());
}

}  // namespace

namespace {

TEST(ResourceLoaderBridgeTest, NoNetworkThreadStartsBetweenShutdownAndTheNextInitialisation) {
  // A worker still running after the shut-down began (a sync run, say)
  // starts a request: it is refused, and no network thread starts that
  // would outlive the shut-down. The worker comes after the shut-down's
  // first step here, which is every order the shut-down can't prevent.
  ASSERT_TRUE(Transfer::EnsureIOThread());
  Transfer::ShutdownRequestContext();
  TestPeer peer;
  std::unique_ptr<ResourceLoaderBridge> bridge(
      ResourceLoaderBridge::Create(MakeInfo("GET", service()->http_root() + "large?size=3")));
  // StartBridge can't be used, as it needs a running network thread, so the pointer is set by hand
  // and the worker calls Start itself.
  peer.set_bridge(bridge.get());
  // These begin as true, so the checks for false pass only if the worker has stored its results.
  bool started = true;
  bool ensured = true;
  bool proxy = true;
  std::thread worker([&] {
    started = bridge->Start(&peer);
    ensured = Transfer::EnsureIOThread();
    proxy = Transfer::GetIOThreadProxy().get() != nullptr;
  });
  worker.join();
  EXPECT_FALSE(started);
  EXPECT_FALSE(ensured);
  EXPECT_FALSE(proxy);
  EXPECT_EQ(nullptr, Transfer::GetRequestContext());
  // A refused Start reports through its return value alone, so a caller must not wait for a
  // completion.
  EXPECT_EQ(0, peer.completions_);
  bridge.reset();
  // A second shut-down in a row finds nothing to stop.
  Transfer::ShutdownRequestContext();
  EXPECT_FALSE(Transfer::EnsureIOThread());

  // Initialised again, the network layer opens and works.
  Transfer::InitializeRequestContext(TransportEnvironment::data_folder(),
                                     FilePath(service()->ca_bundle_path()));
  auto fetched = Fetch(MakeInfo("GET", service()->https_root() + "large?size=3"));
  EXPECT_TRUE(fetched->status_.is_success());
}

TEST(ResourceLoaderBridgeTest, ThirdPartyCookiesNeedTheAcceptAllSwitch) {
  const std::string http = service()->http_root();
  Fetch(MakeInfo("GET", http + "setcookie?c=" + fake::PercentDecode("tp%3D1%3B%20Path%3D%2F")));
  auto request_with_first_party = [&](const std::string& first_party) {
    ResourceLoaderBridge::RequestInfo info = MakeInfo("GET", http + "echo?fp=1");
    // The cookie belongs to the service's host, so naming elsewhere.example as the first party
    // makes the same request a third-party one.
    info.first_party_for_cookies = GURL(first_party);
    Fetch(info);
    return service()->LastRequest().Header("Cookie");
  };
  Transfer::SetAcceptAllCookies(false);
  EXPECT_EQ("", request_with_first_party("http://elsewhere.example/"));
  // Searched for rather than compared, since other cookies of this host, such as sid, may travel
  // along.
  EXPECT_NE(std::string::npos, request_with_first_party("http://127.0.0.1/").find("tp=1"));
  // This also brings back the setting made in SetUp, which later tests run with.
  Transfer::SetAcceptAllCookies(true);
  EXPECT_NE(std::string::npos, request_with_first_party("http://elsewhere.example/").find("tp=1"));
}

}  // namespace
