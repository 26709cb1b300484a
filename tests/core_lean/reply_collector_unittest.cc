// One request's reply as its owner hears it: what is gathered, when the
// reply is wrong data, and that the owner is told once or, once gone, not
// at all.

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/logging.h"
#include "core/net/http_response_headers.h"
#include "core/net/net_errors.h"
#include "core/net/reply_collector.h"
#include "core/net/ssl_error_handler.h"
#include "core/proto/message_ref.h"
#include "tests/common/ui_loop_test.h"

namespace {

using Brindle::ReplyCollector;

// Writes down what it hears, in order.
class RecordingOwner : public ReplyCollector::Owner {
 public:
  // The word is chosen from succeeded() as it reads inside the callback, so the collector must
  // have settled its result before it tells the owner.
  void OnReplyCompleted(ReplyCollector* reply) override {
    heard.push_back(reply->succeeded() ? "completed" : "failed");
  }
  void OnReplyResponse(ReplyCollector* reply) override {
    // The status comes from the collector, not from an argument, so this also shows that the head
    // is stored before the owner hears of it.
    heard.push_back("response " + std::to_string(reply->status_code()));
  }
  void OnReplyMessage(ReplyCollector* reply,
                      const scoped_refptr<google::protobuf::Message>& message) override {
    heard.push_back("message " + message->GetTypeName());
  }
  void OnReplyData(ReplyCollector* reply, const char* data, int32 length) override {
    // Only the length is written down; the bytes themselves are compared through body() at the end
    // of each case.
    heard.push_back("data " + std::to_string(length));
  }
  void OnReplyWrongData(ReplyCollector* reply) override { heard.push_back("wrong data"); }

  std::vector<std::string> heard;
};

// The fixture's UI loop is what lets a test separate a call that tells the owner at once from one
// that posts the news for a later turn.
class ReplyCollectorTest : public data_layer_test::UILoopTest {};

// Builds a response head with the given status and one header, k with the value v, which the table
// test reads back through Header().
Transfer::ResourceResponseInfo Head(int status) {
  Transfer::ResourceResponseInfo info;
  info.headers =
      new net::HttpResponseHeaders("HTTP/1.1 " + std::to_string(status) + " X", {{"k", "v"}});
  return info;
}

// One row of the table below. The rows fill these fields by position, and several bools stand side
// by side, so a field moved or added here without changing each row can still compile and mean
// something else.
struct Case {
  const char* name;
  // What the transport does: status (0: no response head), messages by
  // type name, raw body, its own wrong-data notice, a rejected certificate,
  // whether the transfer ended well, and whether the owner leaves first.
  int status;
  // Delivered in this order, after the head and before the body.
  std::vector<std::string> messages;
  // When empty, OnReceivedData is not called at all; otherwise the whole text arrives in one call.
  std::string body;
  bool transport_wrong_data;
  // Also the value expected from ssl_error(), and it picks the error code of a transfer that
  // failed.
  bool ssl_error;
  bool transfer_ok;
  // The owner detaches after the start and before the first event. It then hears nothing, yet the
  // collector still gathers the body and the message and ends as succeeded.
  bool owner_leaves;
  // What the owner hears and what the collector holds.
  std::vector<std::string> heard;
  // Takes both a good status and a good end: the 404 row ends well as a transfer and the
  // broken-off row has status 200, and both expect false.
  bool succeeded;
  bool wrong_data;
  // Over the cap the beginning is kept: nine bytes against a cap of eight leave "12345678".
  std::string kept_body;
  // Order does not matter here, since each type is looked up by name.
  std::vector<std::string> kept_types;
};

TEST_F(ReplyCollectorTest, WhatTheOwnerHears) {
  const Case cases[] = {
      {"200 with a message",
       200,
       {"Protobuf.Collection"},
       "",
       false,
       false,
       true,
       false,
       {"response 200", "message Protobuf.Collection", "completed"},
       true,
       false,
       "",
       {"Protobuf.Collection"}},
      {"200 without a body",
       200,
       {},
       "",
       false,
       false,
       true,
       false,
       {"response 200", "completed"},
       true,
       false,
       "",
       {}},
      {"404",
       404,
       {},
       "",
       false,
       false,
       true,
       false,
       {"response 404", "failed"},
       false,
       false,
       "",
       {}},
      {"500 with a code",
       500,
       {},
       "126",
       false,
       false,
       true,
       false,
       {"response 500", "data 3", "failed"},
       false,
       false,
       "126",
       {}},
      {"no response head", 0, {}, "", false, false, false, false, {"failed"}, false, false, "", {}},
      {"200, then the transfer broke off",
       200,
       {},
       "ab",
       false,
       false,
       false,
       false,
       {"response 200", "data 2", "failed"},
       false,
       false,
       "ab",
       {}},
      {"a body at the cap",
       200,
       {},
       "12345678",
       false,
       false,
       true,
       false,
       {"response 200", "data 8", "completed"},
       true,
       false,
       "12345678",
       {}},
      // The request ends at the cap: the owner hears no more data.
      {"a body over the cap",
       200,
       {},
       "123456789",
       false,
       false,
       true,
       false,
       {"response 200", "wrong data", "failed"},
       false,
       true,
       "12345678",
       {}},
      {"a rejected certificate",
       0,
       {},
       "",
       false,
       true,
       false,
       false,
       {"failed"},
       false,
       false,
       "",
       {}},
      {"the transport's wrong data",
       200,
       {},
       "",
       true,
       false,
       true,
       false,
       {"response 200", "wrong data", "failed"},
       false,
       true,
       "",
       {}},
      {"messages by type",
       200,
       {"Protobuf.ShareToList", "Protobuf.Collection"},
       "",
       false,
       false,
       true,
       false,
       {"response 200", "message Protobuf.ShareToList", "message Protobuf.Collection", "completed"},
       true,
       false,
       "",
       {"Protobuf.Collection", "Protobuf.ShareToList"}},
      {"a message of an unexpected type",
       200,
       {"Protobuf.Photo"},
       "",
       false,
       false,
       true,
       false,
       {"response 200", "wrong data", "failed"},
       false,
       true,
       "",
       {}},
      {"the owner leaves before the reply",
       200,
       {"Protobuf.Collection"},
       "x",
       false,
       false,
       true,
       true,
       {},
       true,
       false,
       "x",
       {"Protobuf.Collection"}},
  };
  // The types each case asks the collector about. A type named in a row's kept_types but absent
  // from this list would go unchecked.
  const std::vector<std::string> all_types = {"Protobuf.Collection", "Protobuf.ShareToList",
                                              "Protobuf.Photo"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingOwner owner;
    scoped_refptr<ReplyCollector> reply(new ReplyCollector(&owner, 7));
    // Protobuf.Photo is deliberately left unannounced, so the row that delivers one ends in wrong
    // data and keeps no message.
    reply->ExpectMessage("Protobuf.Collection");
    reply->ExpectMessage("Protobuf.ShareToList");
    reply->KeepBody(8);
    // From here the test plays the transport itself, calling the collector's On methods in the
    // order a reply would arrive.
    reply->StartForTesting(nullptr);
    if (c.owner_leaves) reply->Detach();

    // Taken before the events, because only the difference matters: failures counted earlier must
    // not spoil this case.
    const int checks = logging::GetCheckFailureCount();
    if (c.ssl_error) {
      scoped_refptr<Transfer::SSLErrorHandler> handler(
          new Transfer::SSLErrorHandler("127.0.0.1", net::ERR_CERT_AUTHORITY_INVALID, nullptr));
      reply->OnSSLCertificateError(handler.get());
    }
    if (c.status) reply->OnReceivedResponse(Head(c.status));
    for (const std::string& type : c.messages)
      reply->OnReceivedMessage(type, Protobuf::CreateMessageByTypeName(type));
    if (!c.body.empty()) reply->OnReceivedData(c.body.data(), static_cast<int32>(c.body.size()));
    if (c.transport_wrong_data) reply->OnReceivedWrongData();
    // The error code counts only when the transfer failed. The wrong-data rows pass a successful
    // end, so the "failed" they expect comes from the collector's own verdict and not from this
    // status.
    const net::URLRequestStatus end =
        c.transfer_ok ? net::URLRequestStatus()
                      : net::URLRequestStatus(net::URLRequestStatus::FAILED,
                                              c.ssl_error ? net::ERR_CERT_AUTHORITY_INVALID
                                                          : net::ERR_CONNECTION_RESET);
    reply->OnCompletedRequest(end, std::string(), base::Time());
    // A second end (a transport that repeats itself) tells nothing more.
    reply->OnCompletedRequest(end, std::string(), base::Time());

    // In the row over the cap, the head gives "response 200", the nine bytes give "wrong data" in
    // place of "data 9", and the end gives "failed" once, although it was reported twice.
    EXPECT_EQ(c.heard, owner.heard);
    EXPECT_EQ(c.succeeded, reply->succeeded());
    EXPECT_EQ(c.wrong_data, reply->wrong_data());
    EXPECT_EQ(c.kept_body, reply->body());
    EXPECT_EQ(c.ssl_error, reply->ssl_error());
    // Without a head the collector must report 0, the same value the row uses for "no head".
    EXPECT_EQ(c.status, reply->status_code());
    EXPECT_EQ(7, reply->kind());
    EXPECT_TRUE(reply->completed());
    for (const std::string& type : all_types) {
      const bool kept =
          std::find(c.kept_types.begin(), c.kept_types.end(), type) != c.kept_types.end();
      // Both directions are checked: an expected type that never arrived must give null, as must
      // one that arrived unannounced.
      EXPECT_EQ(kept, reply->MessageOfType(type) != nullptr) << type;
    }
    // A rejected certificate is the network's doing, not a fault of the
    // program.
    EXPECT_EQ(checks, logging::GetCheckFailureCount());
    if (c.status) {
      EXPECT_EQ("v", reply->Header("k"));
    }
  }
}

// StartOrFail reports the failure twice over: at once by returning false, and to the owner through
// a task on the UI loop. Running that loop by hand leaves a gap in which the owner can detach, and
// the posted task must then stay silent.
TEST_F(ReplyCollectorTest, ARequestThatCannotStartFailsOnALaterTurn) {
  for (bool owner_leaves : {false, true}) {
    SCOPED_TRACE(owner_leaves ? "the owner leaves first" : "the owner stays");
    RecordingOwner owner;
    scoped_refptr<ReplyCollector> reply(new ReplyCollector(&owner));
    EXPECT_FALSE(reply->StartOrFail(nullptr, net::ERR_FAILED));
    EXPECT_TRUE(owner.heard.empty());  // not inside the call
    if (owner_leaves) reply->Detach();
    RunPending();
    EXPECT_EQ(owner_leaves ? std::vector<std::string>() : std::vector<std::string>{"failed"},
              owner.heard);
    // The error handed to StartOrFail is kept in the request status whether or not an owner is
    // left to hear of it.
    EXPECT_EQ(net::ERR_FAILED, reply->request_status().os_error());
  }
  // Plain Start tells nothing: the owner decides.
  RecordingOwner owner;
  scoped_refptr<ReplyCollector> reply(new ReplyCollector(&owner));
  // A caller of Start has to act on the false it returns, because even a later turn of the loop
  // brings no callback.
  EXPECT_FALSE(reply->Start(nullptr));
  RunPending();
  EXPECT_TRUE(owner.heard.empty());
}

// A ref-counted owner that counts its deletion.
class CountedOwner : public base::RefCountedThreadSafe<CountedOwner>, public ReplyCollector::Owner {
 public:
  explicit CountedOwner(bool* deleted) : deleted_(deleted) {}
  void OnReplyCompleted(ReplyCollector* reply) override { ++told; }
  int told = 0;

 private:
  // The destructor is private, so the owner can go only by its last reference being released,
  // which the base class does through this friendship.
  friend class base::RefCountedThreadSafe<CountedOwner>;
  ~CountedOwner() override { *deleted_ = true; }
  bool* deleted_;
};

// The collector's own reference is the only one left once the inner block ends, so the deleted
// flag shows exactly when the collector lets go.
TEST_F(ReplyCollectorTest, AHeldOwnerLivesUntilItIsTold) {
  bool deleted = false;
  scoped_refptr<ReplyCollector> reply;
  {
    scoped_refptr<CountedOwner> owner(new CountedOwner(&deleted));
    reply = new ReplyCollector(owner.get());
    // The constructor is also given plain stack owners in the tests above; this call is what adds
    // a reference and keeps the owner alive past the block.
    reply->HoldOwner(owner.get());
    reply->StartForTesting(nullptr);
  }
  EXPECT_FALSE(deleted);
  reply->OnReceivedResponse(Head(200));
  reply->OnCompletedRequest(net::URLRequestStatus(), std::string(), base::Time());
  // The test still holds the collector here, so the owner was released by the completed reply and
  // not by the collector's own destruction.
  EXPECT_TRUE(deleted);
}

}  // namespace
