/*
 * Sends DataRequest objects to a local fake service and checks which callback answers, how often
 * and with what. The fixture starts the service, writes its address into the provider
 * configuration and then starts the data layer, which reads it. Send builds a client, starts the
 * request and runs the UI loop until the Answer is marked done. A non-200 reply is reported with
 * its HTTP status, while failures with no usable reply, such as a refused connection, a cut body
 * or bytes that do not decipher, are reported as 0.
 */
#include <memory>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "base/base64.h"
#include "core/context/data_manager_context.h"
#include "core/net/data_request.h"
#include "core/net/resource_loader_bridge.h"
#include "core/net/ws_client.h"
#include "core/net/ws_wrapper.h"
#include "tests/fake_service/fake_service.h"
#include "tests/login/login_test_util.h"

namespace {

using Brindle::DataRequest;

// What a data request answered.
struct Answer {
  bool done = false;
  bool success = false;
  std::string body;
  // Stays -1 until OnError runs, which keeps "no error reported" apart from the real error code 0.
  int code = -1;
  int calls = 0;

  void OnSuccess(void* context, scoped_refptr<base::RefCountedString> reply) {
    // This is set before the ASSERT below, which leaves the method on a null reply; set later, the
    // wait in Send would not end.
    done = true;
    success = true;
    ++calls;
    EXPECT_EQ(nullptr, context);
    ASSERT_TRUE(reply);
    body = reply->data();
  }
  void OnError(void* context, int32 error) {
    done = true;
    ++calls;
    code = error;
  }

  // Callbacks into this answer, which outlives the request's answer.
  DataRequest::SuccessCallback Success() {
    return [this](void* context, scoped_refptr<base::RefCountedString> reply) {
      OnSuccess(context, reply);
    };
  }
  DataRequest::ErrorCallback Error() {
    return [this](void* context, int32 error) { OnError(context, error); };
  }
};

class DataRequestTest : public login_test::DataLayerTest {
 protected:
  // The order matters: the service must be running before its path and certificate bundle can be
  // written down, and the configuration must exist before Initialize reads it.
  void SetUp() override {
    login_test::DataLayerTest::SetUp();
    ASSERT_TRUE(service_.Start());
    WriteProviderConfig(
        data_layer_test::ProviderConfigJson(service_.server_path(), service_.ca_bundle_path()));
    ASSERT_TRUE(DataManagerContext::Initialize(data_dir_));
  }
  // The data layer goes down while the service still answers. TruncatedBodyIsAnError has stopped
  // the service already, so a second Stop must be harmless.
  void TearDown() override {
    DataManagerContext::Shutdown();
    service_.Stop();
    login_test::DataLayerTest::TearDown();
  }

  scoped_refptr<Transfer::WSClient> Client(const std::string& url) {
    Transfer::ResourceLoaderBridge::RequestInfo info;
    info.method = "GET";
    info.url = GURL(url);
    info.headers = "Accept: text/plain";
    return WSWrapper::GetInstance()->CreateClient(info);
  }

  // Sends a request for |url| and runs the UI loop until it is answered.
  void Send(const std::string& url, bool decrypt, Answer* answer, bool error_callback = true) {
    scoped_refptr<DataRequest> request(new DataRequest(Client(url)));
    request->SetCallback(answer->Success());
    if (error_callback) request->SetErrorCallback(answer->Error());
    request->set_decrypt_reply(decrypt);
    request->Start();
    // From here on the test holds no reference, so the request has to be kept alive by those
    // working on it until the callback has run.
    request = nullptr;
    RunUntil([answer]() { return answer->done; });
    // Gives a wrongly repeated callback the chance to arrive, so that a check for exactly one call
    // means something.
    RunPending();
  }

  void InstallKey(const std::string& raw_key) {
    ASSERT_TRUE(WSWrapper::GetInstance()->SetTransferKey(base::Base64Encode(raw_key)));
  }

  fake::FakeService service_;
};

TEST_F(DataRequestTest, RepliesTable) {
  const std::string kKey = "0123456789abcdef";
  std::string cipher;
  ASSERT_TRUE(service_.Encrypt(kKey, "[{\"status\":true}]", &cipher));
  service_.AddHandler("GET", "t/plain", [](const fake::FakeRequest&) {
    return fake::FakeResponse::Text(200, "hello 你好");
  });
  service_.AddHandler("GET", "t/empty",
                      [](const fake::FakeRequest&) { return fake::FakeResponse::Text(200, ""); });
  service_.AddHandler("GET", "t/missing", [](const fake::FakeRequest&) {
    return fake::FakeResponse::Text(404, "not here");
  });
  service_.AddHandler("GET", "t/cipher", [cipher](const fake::FakeRequest&) {
    return fake::FakeResponse::Text(200, cipher);
  });
  service_.AddHandler("GET", "t/garbage", [](const fake::FakeRequest&) {
    return fake::FakeResponse::Text(200, "12345");
  });

  // The body is compared only for successes and the code only for failures; the other field is a
  // filler, "" or -1. Deciphering happens only when a key is installed and decrypt is on: "12345"
  // fails with 0 under a key although the status was 200, and comes through unchanged without one.
  struct Case {
    const char* name;
    std::string path;
    bool with_key;
    bool decrypt;
    bool success;
    std::string body;
    int code;
  };
  const Case cases[] = {
      {"plain 200", "t/plain", false, true, true, "hello 你好", -1},
      {"empty 200", "t/empty", false, true, true, "", -1},
      {"empty 200 under a key", "t/empty", true, true, true, "", -1},
      {"404 with a body", "t/missing", false, true, false, "", 404},
      {"500", "status/500", false, true, false, "", 500},
      {"enciphered body", "t/cipher", true, true, true, "[{\"status\":true}]", -1},
      {"decipher off", "t/cipher", true, false, true, cipher, -1},
      {"bytes that do not decipher", "t/garbage", true, true, false, "", 0},
      {"no key: body as received", "t/garbage", false, true, true, "12345", -1},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    if (test.with_key) InstallKey(kKey);
    Answer answer;
    // Clients built before a key is installed carry none; so build after.
    Send(service_.http_root() + test.path, test.decrypt, &answer);
    EXPECT_EQ(1, answer.calls);
    EXPECT_EQ(test.success, answer.success);
    if (test.success) {
      EXPECT_EQ(test.body, answer.body);
    } else {
      EXPECT_EQ(test.code, answer.code);
    }
    if (test.with_key) {
      // Back to no key: a fresh owner, with a fresh factory.
      DataManagerContext::Shutdown();
      // The old owner is destroyed before the new one is built. With the assignment alone, the new
      // owner would be constructed while the old one still existed.
      data_owner_.reset();
      data_owner_ = std::make_unique<Brindle::DataLayerOwner>(&keyring_);
      ASSERT_TRUE(DataManagerContext::Initialize(data_dir_));
    }
  }
}

TEST_F(DataRequestTest, RefusedConnectionGivesZero) {
  // A port that was free a moment ago.
  fake::FakeService closed;
  ASSERT_TRUE(closed.Start());
  std::string root = closed.http_root();
  closed.Stop();
  Answer answer;
  Send(root + "anything", true, &answer);
  EXPECT_FALSE(answer.success);
  EXPECT_EQ(0, answer.code);
}

TEST_F(DataRequestTest, TruncatedBodyIsAnError) {
  service_.AddHandler("GET", "t/cut", [](const fake::FakeRequest&) {
    // The body is 1000 bytes long but stalls after 10, so stopping the service leaves the client
    // with an incomplete reply, which must not count as a success.
    fake::FakeResponse response = fake::FakeResponse::Text(200, std::string(1000, 'x'));
    response.hang = true;
    response.hang_after = 10;
    return response;
  });
  // Send keeps the test thread busy with the UI loop, so another thread has to stop the service.
  // It waits until the response is hanging; stopping earlier could refuse the connection and test
  // something else.
  std::thread stopper([this]() {
    service_.WaitForHangingCount(1);
    service_.Stop();
  });
  Answer answer;
  Send(service_.http_root() + "t/cut", true, &answer);
  // A std::thread destroyed while still joinable ends the process, so the join comes before the
  // checks.
  stopper.join();
  EXPECT_FALSE(answer.success);
  EXPECT_EQ(0, answer.code);
}

TEST_F(DataRequestTest, WithoutErrorCallbackAFailureIsSilent) {
  Answer answer;
  scoped_refptr<DataRequest> request(new DataRequest(Client(service_.http_root() + "status/404")));
  request->SetCallback(answer.Success());
  request->Start();
  // The request is let go by the transport and the answer task once it has
  // been answered (here: silently).
  RunUntil([&request]() { return request->HasOneRef(); });
  RunPending();
  // Shows that the silence comes from an answered request and not from one that was never sent.
  EXPECT_EQ(1u, service_.RequestsFor("status/404").size());
  EXPECT_FALSE(answer.done);
}

TEST_F(DataRequestTest, StoppedWorkerGivesZero) {
  scoped_refptr<Transfer::WSClient> client = Client(service_.http_root() + "status/200");
  DataManagerContext::Shutdown();
  Answer answer;
  scoped_refptr<DataRequest> request(new DataRequest(client));
  request->SetCallback(answer.Success());
  request->SetErrorCallback(answer.Error());
  // The false return does not replace the callback: the error callback still arrives, with 0. A
  // caller that acts on both would handle one failure twice.
  EXPECT_FALSE(request->Start());
  request = nullptr;
  RunUntil([&answer]() { return answer.done; });
  EXPECT_EQ(0, answer.code);
  ASSERT_TRUE(DataManagerContext::Initialize(data_dir_));
}

}  // namespace
