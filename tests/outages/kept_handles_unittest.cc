// The network thread keeps the libcurl handles of ended transfers for the
// next ones: a handle taken again carries nothing of the request it served
// before (its method, headers, referrer, body, failure), and the service
// hears each request as if its handle were new. A body may also be sent
// from a range of a block the sender holds, without a copy: the service
// gets exactly that range.

#include <string>
#include <vector>

#include "base/message_loop.h"
#include "base/ref_counted.h"
#include "core/net/curl_message_pump.h"
#include "core/net/gurl.h"
#include "core/net/upload_data.h"
#include "core/net/url_request.h"
#include "gtest/gtest.h"
#include "tests/fake_service/fake_service.h"

namespace {

// Reads a request's whole reply and quits the loop at its end.
class WholeReply : public net::URLRequest::Delegate {
 public:
  void OnResponseStarted(net::URLRequest* request) override {
    code = request->GetResponseCode();
    if (!request->status().is_success()) return Done(request);
    ReadOn(request);
  }
  void OnReadCompleted(net::URLRequest* request, int bytes_read) override {
    if (bytes_read <= 0) return Done(request);
    body.append(buffer_, static_cast<size_t>(bytes_read));
    ReadOn(request);
  }

  int code = -1;
  std::string body;
  bool success = false;

 private:
  void ReadOn(net::URLRequest* request) {
    int n = 0;
    while (request->Read(buffer_, sizeof(buffer_), &n)) {
      if (n <= 0) return Done(request);
      body.append(buffer_, static_cast<size_t>(n));
    }
    if (!request->status().is_io_pending()) Done(request);
  }
  void Done(net::URLRequest* request) {
    success = request->status().is_success();
    MessageLoop::current()->Quit();
  }

  char buffer_[4096];
};

struct Sent {
  std::string method = "GET";
  std::string path = "echo";
  std::string header;  // "Name: value", or none
  std::string referrer;
  scoped_refptr<net::UploadData> body;
};

class KeptHandlesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(service_.Start());
    service_.AddHandler("", "echo", [](const fake::FakeRequest& request) {
      return fake::FakeResponse::Text(200, "reply to " + request.method);
    });
    service_.AddHandler("", "hang-up", [](const fake::FakeRequest&) {
      fake::FakeResponse response = fake::FakeResponse::Text(200, "never");
      response.hang_up = fake::FakeResponse::HangUp::kReset;
      return response;
    });
  }

  // Sends |sent| on the test's network loop; what came back.
  WholeReply Send(const Sent& sent) {
    WholeReply reply;
    net::URLRequest request(GURL(service_.http_root() + sent.path), &reply);
    request.set_method(sent.method);
    if (!sent.header.empty()) {
      net::HttpRequestHeaders headers;
      const size_t colon = sent.header.find(':');
      headers.SetHeader(sent.header.substr(0, colon), sent.header.substr(colon + 2));
      request.SetExtraRequestHeaders(headers);
    }
    request.set_referrer(sent.referrer);
    if (sent.body) request.set_upload(sent.body.get());
    loop_.PostTask(FROM_HERE, [&request] { request.Start(); });
    loop_.Run();
    return reply;
  }

  static scoped_refptr<net::UploadData> Bytes(const std::string& text) {
    scoped_refptr<net::UploadData> body(new net::UploadData);
    body->AppendBytes(text.data(), static_cast<int>(text.size()));
    return body;
  }

  fake::FakeService service_;
  net::CurlMessagePump* pump_ = new net::CurlMessagePump;
  MessageLoop loop_{scoped_refptr<base::MessagePump>(pump_), MessageLoop::TYPE_IO};
};

TEST_F(KeptHandlesTest, AHandleTakenAgainCarriesNothingOfItsLastRequest) {
  struct Case {
    const char* name;
    Sent first;
    bool first_succeeds;
  };
  Sent put;
  put.method = "PUT";
  put.header = "X-First: 1";
  put.referrer = "http://referrer.example/";
  put.body = Bytes("the first request's body");
  Sent head;
  head.method = "HEAD";
  Sent failed;
  failed.method = "POST";
  failed.path = "hang-up";
  failed.header = "X-First: 1";
  failed.body = Bytes("lost");
  const Case cases[] = {
      {"a PUT with a body, a header and a referrer", put, true},
      {"a HEAD", head, true},
      {"a POST whose connection broke", failed, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.first_succeeds, Send(c.first).success);
    // One handle at a time: the same one is kept, and taken again below.
    EXPECT_EQ(1u, pump_->idle_easy_handles());

    service_.ClearRequests();
    const WholeReply second = Send(Sent());
    EXPECT_TRUE(second.success);
    EXPECT_EQ(200, second.code);
    EXPECT_EQ("reply to GET", second.body);
    EXPECT_EQ(1u, pump_->idle_easy_handles());
    const std::vector<fake::FakeRequest> heard = service_.requests();
    ASSERT_EQ(1u, heard.size());
    EXPECT_EQ("GET", heard[0].method);
    EXPECT_EQ(0u, heard[0].body_size);
    EXPECT_FALSE(heard[0].HasHeader("X-First"));
    EXPECT_FALSE(heard[0].HasHeader("Referer"));
    EXPECT_FALSE(heard[0].HasHeader("Content-Length"));
  }
}

TEST_F(KeptHandlesTest, ABodyFromASharedBlockSendsItsRange) {
  const scoped_refptr<base::RefCountedString> block(
      new base::RefCountedString("0123456789abcdefghij"));
  struct Case {
    uint64 offset;
    uint64 length;
    const char* expected;  // after "head:"
  };
  const Case cases[] = {
      {0, 20, "0123456789abcdefghij"},  // the whole block
      {3, 5, "34567"},                  // inside it
      {15, 100, "fghij"},               // cut at its end
      {25, 4, ""},                      // past it: nothing
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.offset << "+" << c.length);
    Sent sent;
    sent.method = "PUT";
    sent.body = Bytes("head:");
    sent.body->AppendSharedBytes(block, c.offset, c.length);
    const WholeReply reply = Send(sent);
    EXPECT_TRUE(reply.success);
    const fake::FakeRequest heard = service_.LastRequest();
    EXPECT_EQ(std::string("head:") + c.expected, heard.body);
    // The block is only read: it stays as it was.
    EXPECT_EQ("0123456789abcdefghij", block->data());
  }
}

}  // namespace
