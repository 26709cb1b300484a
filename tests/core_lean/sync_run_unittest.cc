// The skeleton every synchronisation run shares, with a recording host: a
// run's replies reach it, any failed request ends it once, held GUI notices
// go out when the gate opens or the run ends, and a stopped or deleted run
// tells nothing.

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/once_closure.h"
#include "core/net/http_response_headers.h"
#include "core/net/net_errors.h"
#include "core/proto/message_ref.h"
#include "core/sync/sync_run.h"
#include "tests/common/ui_loop_test.h"

namespace {

using Brindle::ReplyCollector;
using Brindle::SyncRun;

// Writes down how runs end.
class RecordingHost : public SyncRun::Host {
 public:
  void OnSyncRunCompleted(SyncRun* run) override { ends.push_back("completed"); }
  void OnSyncRunFailed(SyncRun* run) override { ends.push_back("failed"); }
  std::vector<std::string> ends;
};

// A run whose requests the test answers. Kind 1 expects an id list, every
// other kind a photo list.
class TestRun : public SyncRun {
 public:
  explicit TestRun(Host* host) : SyncRun(host, ALBUMS, Brindle::SyncParts()) {}

  void Send(int kind) { SendRequest(nullptr, kind); }
  ReplyCollector* request(size_t index) const { return started_[index].get(); }
  void Notify(std::vector<std::string>* log, const std::string& text) {
    PostNotification(FROM_HERE, [log, text]() { log->push_back(text); });
  }
  using SyncRun::Complete;
  using SyncRun::OpenGate;

  // Requests the test does not answer itself start for real (and fail, as
  // there is no client).
  bool real_start = false;
  std::vector<std::string> replies;
  int cleared = 0;

 private:
  const char* ExpectedReplyType(int kind) const override {
    return kind == 1 ? "Protobuf.IdList" : "Protobuf.PhotoList";
  }
  void HandleReply(int kind, const scoped_refptr<google::protobuf::Message>& message) override {
    replies.push_back(std::to_string(kind) + " " + message->GetTypeName());
  }
  void ClearWork() override { ++cleared; }
  void StartRequest(ReplyCollector* request,
                    const scoped_refptr<Transfer::WSClient>& client) override {
    if (real_start) {
      SyncRun::StartRequest(request, client);
      return;
    }
    request->StartForTesting(nullptr);
    started_.push_back(request);
  }

  std::vector<scoped_refptr<ReplyCollector> > started_;
};

class SyncRunTest : public data_layer_test::UILoopTest {};

void Answer(ReplyCollector* request, int status, const std::string& type, const std::string& raw,
            bool transfer_ok) {
  if (status) {
    Transfer::ResourceResponseInfo head;
    head.headers = new net::HttpResponseHeaders("HTTP/1.1 " + std::to_string(status) + " X", {});
    request->OnReceivedResponse(head);
  }
  if (!type.empty()) request->OnReceivedMessage(type, Protobuf::CreateMessageByTypeName(type));
  if (!raw.empty()) request->OnReceivedData(raw.data(), static_cast<int32>(raw.size()));
  request->OnCompletedRequest(
      transfer_ok ? net::URLRequestStatus()
                  : net::URLRequestStatus(net::URLRequestStatus::FAILED, net::ERR_CONNECTION_RESET),
      std::string(), base::Time());
}

TEST_F(SyncRunTest, OneRequestsReply) {
  const struct {
    const char* name;
    int status;
    std::string type;
    std::string raw;
    bool transfer_ok;
    // The replies the run handles and how it ends.
    std::vector<std::string> replies;
    std::vector<std::string> ends;
  } cases[] = {
      {"a reply of the expected type", 200, "Protobuf.IdList", "", true, {"1 Protobuf.IdList"}, {}},
      {"another status than 200",
       500,
       "Protobuf.IdList",
       "",
       true,
       {"1 Protobuf.IdList"},
       {"failed"}},
      {"a message of another type", 200, "Protobuf.PhotoList", "", true, {}, {"failed"}},
      {"a raw body", 200, "", "text", true, {}, {"failed"}},
      {"a transfer that broke off", 200, "", "", false, {}, {"failed"}},
      {"no response at all", 0, "", "", false, {}, {"failed"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingHost host;
    TestRun run(&host);
    run.Send(1);
    run.Send(2);
    ASSERT_EQ(2u, run.request_count());
    Answer(run.request(0), c.status, c.type, c.raw, c.transfer_ok);
    EXPECT_EQ(c.replies, run.replies);
    EXPECT_EQ(c.ends, host.ends);
    const bool failed = !c.ends.empty();
    EXPECT_EQ(failed, run.ended());
    EXPECT_EQ(failed, run.failed());
    EXPECT_EQ(failed ? 1 : 0, run.cleared);
    // A failure lets go of every request; a success of the one that ended.
    EXPECT_EQ(failed ? 0u : 1u, run.request_count());
    // The other request ends badly too: a failed run hears nothing of it,
    // a running one fails now, once.
    Answer(run.request(1), 500, "", "", true);
    EXPECT_EQ(std::vector<std::string>{"failed"}, host.ends);
  }
}

TEST_F(SyncRunTest, HeldNoticesGoOutWhenTheGateOpensOrTheRunEnds) {
  enum End { OPEN_GATE, FAIL, COMPLETE, STOP };
  const struct {
    const char* name;
    End end;
    std::vector<std::string> notices;
    std::vector<std::string> ends;
  } cases[] = {
      {"the gate opens", OPEN_GATE, {"first", "second", "after"}, {}},
      {"a failure", FAIL, {"first", "second"}, {"failed"}},
      {"completion", COMPLETE, {"first", "second"}, {"completed"}},
      {"a stop drops them", STOP, {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingHost host;
    TestRun run(&host);
    std::vector<std::string> notices;
    run.Notify(&notices, "first");
    run.Notify(&notices, "second");
    run.Send(1);
    RunPending();
    EXPECT_TRUE(notices.empty());  // held
    switch (c.end) {
      case OPEN_GATE:
        run.OpenGate();
        run.Notify(&notices, "after");
        break;
      case FAIL: Answer(run.request(0), 404, "", "", true); break;
      case COMPLETE: run.Complete(); break;
      case STOP:
        run.Stop();
        EXPECT_TRUE(run.ended());
        EXPECT_EQ(0u, run.request_count());
        break;
    }
    RunPending();
    EXPECT_EQ(c.notices, notices);
    EXPECT_EQ(c.ends, host.ends);
  }
}

TEST_F(SyncRunTest, ARequestThatCannotStartEndsTheRunUnlessTheRunIsGone) {
  for (bool delete_run : {false, true}) {
    SCOPED_TRACE(delete_run ? "the run is deleted first" : "the run lives");
    RecordingHost host;
    std::unique_ptr<TestRun> run(new TestRun(&host));
    run->real_start = true;
    run->Send(1);
    EXPECT_TRUE(host.ends.empty());  // on a later turn
    if (delete_run) run.reset();
    RunPending();
    EXPECT_EQ(delete_run ? std::vector<std::string>() : std::vector<std::string>{"failed"},
              host.ends);
  }
}

}  // namespace
