// The reply judgement of the profile, configuration and invitation
// operations and the profile manager's callback cells, driven without a
// network: replies are fed to the operations' reply collectors as the
// transport would.

#include <climits>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/account/config_operation.h"
#include "core/account/head_portrait_view.h"
#include "core/account/invite_manager.h"
#include "core/account/invite_operation.h"
#include "core/account/profile_manager.h"
#include "core/account/profile_operation.h"
#include "core/context/manager_registry.h"
#include "core/net/http_response_headers.h"
#include "core/net/resource_loader_bridge.h"
#include "core/net/transfer_encryptor.h"
#include "core/net/ws_client.h"
#include "tests/account/account_fixtures.h"
#include "tests/common/ui_loop_test.h"

namespace {

using account_test::ProfileManagerTest;
using Brindle::ProfileManager;
using data_layer_test::Recorder;
using data_layer_test::RecordInto;

// Key() is the one place that uses this, so bodies made by Encipher() and clients made by
// Client(true) work with the same key.
const char kKey[] = "0123456789abcdef";

// Builds a new object on each call. Two of them are interchangeable because both start from kKey,
// so a text enciphered with one can be deciphered with another.
scoped_refptr<TransferEncryptor> Key() {
  scoped_refptr<TransferEncryptor> key(new TransferEncryptor);
  EXPECT_TRUE(key->InitWithRawKey(kKey));
  return key;
}

// Makes a body as a server holding the same key would send it. A failed encryption is reported by
// EXPECT, which lets the test go on with whatever |cipher| then holds.
std::string Encipher(const std::string& plain) {
  std::string cipher;
  EXPECT_TRUE(Key()->Encrypt(plain, &cipher));
  return cipher;
}

// A request that is never sent: the delegates use it for its transfer key.
scoped_refptr<Transfer::WSClient> Client(bool with_key) {
  Transfer::ResourceLoaderBridge::RequestInfo info;
  info.method = "GET";
  info.url = GURL("http://127.0.0.1:1/brindle/getHeadPortrait");
  // Without a key the client gets null, which is how the "no transfer key" case makes a good
  // picture undecipherable.
  return new Transfer::WSClient(info, with_key ? Key().get() : nullptr);
}

// Builds a status line such as "HTTP/1.1 404 X". Status 0 leaves |headers| unset.
Transfer::ResourceResponseInfo Head(int status) {
  Transfer::ResourceResponseInfo info;
  if (status)
    info.headers = new net::HttpResponseHeaders("HTTP/1.1 " + std::to_string(status) + " X", {});
  return info;
}

// The default-constructed status stands for success. The failed one is independent of the HTTP
// status, so a case can combine a 200 head with a failed request.
net::URLRequestStatus Status(bool ok) {
  return ok ? net::URLRequestStatus() : net::URLRequestStatus(net::URLRequestStatus::FAILED, -102);
}

// How the transport reports one reply.
struct Reply {
  // The tables fill this struct by position, so the order of the fields matters: {200, "", false,
  // true, space} means status 200, no body, no wrong data, a successful request and a message.
  // Fields left out keep the defaults given here.
  int http = 200;  // 0: no response head
  std::string body = std::string();
  bool wrong_data = false;
  bool ok = true;  // request status
  scoped_refptr<google::protobuf::Message> message = nullptr;
};

// Plays one reply into |delegate| in the order head, message, body, wrong-data notice, completion.
// Completion comes last and is sent in every case, since the result is judged from what was
// collected up to then.
void Feed(Transfer::WSResponseDelegate* delegate, const Reply& reply) {
  if (reply.http) delegate->OnReceivedResponse(Head(reply.http));
  if (reply.message) delegate->OnReceivedMessage(reply.message->GetTypeName(), reply.message);
  // An empty body makes no data call, so the "empty body" cases test a collector that has received
  // nothing, not one that was handed zero bytes.
  if (!reply.body.empty())
    delegate->OnReceivedData(reply.body.data(), static_cast<int32>(reply.body.size()));
  if (reply.wrong_data) delegate->OnReceivedWrongData();
  delegate->OnCompletedRequest(Status(reply.ok), std::string(), base::Time());
}

// The parser skips leading white space, takes one optional sign and reads digits up to the first
// other character: " 12ab" gives 12, while "- 5" gives 0 because no digit follows the sign. Text
// without a number gives 0, the same as a real "0". Values out of range stop at INT_MAX or INT_MIN
// instead of wrapping round, so 2147483648 gives 2147483647.
TEST(ParseReplyCodeTest, Table) {
  const struct {
    const char* body;
    int code;
  } cases[] = {
      {"0", 0},
      {" 12ab", 12},
      {"", 0},
      {"-5", -5},
      {"+7", 7},
      {"abc", 0},
      {"\n\t 3", 3},
      {"- 5", 0},
      {"12 34", 12},
      {"2147483647", INT_MAX},
      {"2147483648", INT_MAX},
      {"99999999999999999999999", INT_MAX},
      {"-2147483648", INT_MIN},
      {"-2147483649", INT_MIN},
      {"-99999999999999999999999", INT_MIN},
      {"007", 7},
  };
  // The quotes around the body make leading white space and an empty text visible in a failure
  // message.
  for (const auto& c : cases) EXPECT_EQ(c.code, ParseReplyCode(c.body)) << '"' << c.body << '"';
}

// Keeps each image it is given, in order of arrival, so that tests can check the number and the
// sequence of updates as well as their content.
class FakeTopBar : public Brindle::HeadPortraitView {
 public:
  void SetAvatarImage(const std::string& image_bytes) override { images.push_back(image_bytes); }
  std::vector<std::string> images;
};

// Takes each reply from the collector to the callback. The manager call stores the callback for
// one kind of operation, a separately built operation of that kind is then fed the reply, and the
// outcome finds its way back through the manager. |success| reflects the transport and, for
// pictures, the deciphering; a refusal code such as 12 still counts as success.
TEST_F(ProfileManagerTest, ConfigReplyTable) {
  typedef Recorder<bool, int> CodeRecorder;
  typedef Recorder<bool, int, std::string> PhotoRecorder;
  const std::string image = "\xFF\xD8\xFF\xE0 a picture with\0zero bytes";
  // Enciphered with the key that Client(true) carries; the download cases expect |image| back from
  // it.
  const std::string cipher = Encipher(image);
  // Ten bytes is the limit for a download body: "123456789" with nine is read as a reply code,
  // while this text is taken for an enciphered picture although it consists of digits.
  const std::string ten_bytes = "0123456789";
  const std::string junk(32, 'j');

  const struct {
    const char* name;
    ConfigOperation::Kind kind;
    Reply reply;
    bool with_key;
    bool success;
    int code;
    // Used by the download cases only. A picture that could be deciphered is delivered even when
    // |success| is false, as with status 404 or wrong data; a body that could not be deciphered
    // gives an empty string.
    std::string image;
  } cases[] = {
      {"password: 200 \"0\"", ConfigOperation::UPDATE_PASSWORD, {200, "0"}, true, true, 0, ""},
      {"password: 500 \"0\"", ConfigOperation::UPDATE_PASSWORD, {500, "0"}, true, false, 0, ""},
      {"password: code 12", ConfigOperation::UPDATE_PASSWORD, {200, " 12ab"}, true, true, 12, ""},
      {"password: empty body", ConfigOperation::UPDATE_PASSWORD, {200, ""}, true, true, 0, ""},
      {"password: no connection",
       ConfigOperation::UPDATE_PASSWORD,
       {0, "", false, false},
       true,
       false,
       0,
       ""},
      {"e-mail code: -5", ConfigOperation::VERIFY_CODE_FOR_EMAIL, {200, "-5"}, true, true, -5, ""},
      {"e-mail code: wrong data",
       ConfigOperation::VERIFY_CODE_FOR_EMAIL,
       {200, "3", true},
       true,
       false,
       3,
       ""},
      {"verify e-mail: failed request keeps the code",
       ConfigOperation::VERIFY_EMAIL,
       {200, "2", false, false},
       true,
       false,
       2,
       ""},
      {"upload: code 0", ConfigOperation::UPLOAD_PHOTO, {200, "0"}, true, true, 0, ""},
      {"download: 9 bytes are a code",
       ConfigOperation::DOWNLOAD_PHOTO,
       {200, "123456789"},
       true,
       true,
       123456789,
       ""},
      {"download: enciphered picture",
       ConfigOperation::DOWNLOAD_PHOTO,
       {200, cipher},
       true,
       true,
       -1,
       image},
      {"download: picture with 404",
       ConfigOperation::DOWNLOAD_PHOTO,
       {404, cipher},
       true,
       false,
       -1,
       image},
      {"download: exactly 10 bytes are deciphered (and fail)",
       ConfigOperation::DOWNLOAD_PHOTO,
       {200, ten_bytes},
       true,
       false,
       -1,
       ""},
      {"download: undecipherable body",
       ConfigOperation::DOWNLOAD_PHOTO,
       {200, junk},
       true,
       false,
       -1,
       ""},
      {"download: no transfer key",
       ConfigOperation::DOWNLOAD_PHOTO,
       {200, cipher},
       false,
       false,
       -1,
       ""},
      {"download: wrong data",
       ConfigOperation::DOWNLOAD_PHOTO,
       {200, cipher, true},
       true,
       false,
       -1,
       image},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CodeRecorder::Log code_log;
    PhotoRecorder::Log photo_log;
    // The callback has to be stored before the reply is fed, or the result would find no one to
    // run. Downloads use a log of their own because their callback takes the image as a third
    // argument.
    switch (c.kind) {
      case ConfigOperation::UPDATE_PASSWORD:
        manager_->UpdatePasswordUI(L"t", L"l", L"old", L"new", RecordInto<bool, int>(&code_log));
        break;
      case ConfigOperation::VERIFY_CODE_FOR_EMAIL:
        manager_->RequestVerifyCodeForEmailUI(L"a@b", RecordInto<bool, int>(&code_log));
        break;
      case ConfigOperation::VERIFY_EMAIL:
        manager_->VerifyEmailUI(L"t", L"l", L"a@b", L"1", RecordInto<bool, int>(&code_log));
        break;
      case ConfigOperation::UPLOAD_PHOTO:
        manager_->UploadPhotoUI(L"t", L"l", image, RecordInto<bool, int>(&code_log));
        break;
      case ConfigOperation::DOWNLOAD_PHOTO:
        manager_->DownloadPhotoUI(L"t", L"l", RecordInto<bool, int, std::string>(&photo_log));
        break;
      // FAIL returns from the whole test, so a kind added to the table without a branch here
      // cannot pass unnoticed.
      default: FAIL();
    }
    scoped_refptr<ConfigOperation> operation(new ConfigOperation(c.kind));
    scoped_refptr<Brindle::ReplyCollector> request = operation->NewRequest();
    // Attaches the client without sending anything. The client matters for its transfer key, which
    // the download cases need for deciphering.
    request->StartForTesting(Client(c.with_key));
    Feed(request.get(), c.reply);
    // The callback runs from a task on the UI loop, so the logs are read only after the loop has
    // been drained.
    RunPending();
    if (c.kind == ConfigOperation::DOWNLOAD_PHOTO) {
      // Exactly one run is expected, and the ASSERT also guards the runs[0] accesses below.
      ASSERT_EQ(1u, photo_log.runs.size());
      EXPECT_EQ(c.success, std::get<0>(photo_log.runs[0]));
      EXPECT_EQ(c.code, std::get<1>(photo_log.runs[0]));
      EXPECT_EQ(c.image, std::get<2>(photo_log.runs[0]));
      // The callback is used once: it must be gone after its run, not kept for a later reply.
      EXPECT_TRUE(photo_log.deleted);
    } else {
      ASSERT_EQ(1u, code_log.runs.size());
      EXPECT_EQ(c.success, std::get<0>(code_log.runs[0]));
      EXPECT_EQ(c.code, std::get<1>(code_log.runs[0]));
      EXPECT_TRUE(code_log.deleted);
    }
  }
}

// These replies carry a parsed message instead of a text body. Success needs status 200, a sound
// transfer and a message of the type asked for. A message of the right type is passed on even when
// the reply failed, but one of another type comes out as null.
TEST_F(ProfileManagerTest, MessageRepliesTable) {
  typedef Recorder<bool, scoped_refptr<Protobuf::SpaceInfo>> SpaceRecorder;
  typedef Recorder<bool, scoped_refptr<Protobuf::User>> UserRecorder;
  // The same two objects serve all cases. Each is the right answer for one kind of request and the
  // wrong type for the other, which is how the "another type" cases are made.
  scoped_refptr<Protobuf::SpaceInfo> space(new Protobuf::SpaceInfo);
  space->set_ownerid(42);
  space->set_totalsize(100);
  scoped_refptr<Protobuf::User> user(new Protobuf::User);
  user->set_login_id("u@x");
  user->set_nick_name("张三");

  const struct {
    const char* name;
    bool space_kind;  // else a profile download
    Reply reply;
    bool success;
    // Separate from |success| because a failed reply may still deliver its message: "profile: 404
    // with a message" expects false together with the user object.
    bool has_message;
  } cases[] = {
      {"space: 200 and a message", true, {200, "", false, true, space}, true, true},
      // A 200 without the answer's message is no answer.
      {"space: 200 without a message", true, {200}, false, false},
      {"space: a message of another type", true, {200, "", false, true, user}, false, false},
      {"space: wrong data", true, {200, "", true, true, space}, false, true},
      {"profile: 200 and a message", false, {200, "", false, true, user}, true, true},
      {"profile: 404 with a message", false, {404, "", false, true, user}, false, true},
      {"profile: a message of another type", false, {200, "", false, true, space}, false, false},
      {"profile: wrong data", false, {200, "", true, true, user}, false, true},
      {"profile: failed request", false, {0, "", false, false}, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SpaceRecorder::Log space_log;
    UserRecorder::Log user_log;
    scoped_refptr<Transfer::WSClient> client = Client(true);
    if (c.space_kind) {
      manager_->GetSpaceInfoUI(42,
                               RecordInto<bool, scoped_refptr<Protobuf::SpaceInfo>>(&space_log));
      scoped_refptr<ConfigOperation> operation(new ConfigOperation(ConfigOperation::SPACE_INFO));
      scoped_refptr<Brindle::ReplyCollector> request = operation->NewRequest();
      request->StartForTesting(client);
      Feed(request.get(), c.reply);
    } else {
      manager_->DownloadProfileUI(L"u@x", L"mail",
                                  RecordInto<bool, scoped_refptr<Protobuf::User>>(&user_log));
      // The empty User is only the request's input; the answer comes from the message in
      // |c.reply|.
      scoped_refptr<ProfileOperation> operation(
          new ProfileOperation(ProfileOperation::DOWNLOAD_PROFILE, Protobuf::User()));
      scoped_refptr<Brindle::ReplyCollector> request = operation->NewRequest();
      request->StartForTesting(client);
      Feed(request.get(), c.reply);
    }
    RunPending();
    if (c.space_kind) {
      ASSERT_EQ(1u, space_log.runs.size());
      EXPECT_EQ(c.success, std::get<0>(space_log.runs[0]));
      // Compares addresses, not contents: the callback must receive the very object that was fed
      // in, or null.
      EXPECT_EQ(c.has_message ? space.get() : nullptr, std::get<1>(space_log.runs[0]).get());
    } else {
      ASSERT_EQ(1u, user_log.runs.size());
      EXPECT_EQ(c.success, std::get<0>(user_log.runs[0]));
      EXPECT_EQ(c.has_message ? user.get() : nullptr, std::get<1>(user_log.runs[0]).get());
    }
  }
}

// The manager keeps one callback per kind of call. A new callback replaces the stored one, and a
// result takes it out, so at most one callback answers each result.
TEST_F(ProfileManagerTest, CallbackCells) {
  typedef Recorder<bool, int> CodeRecorder;
  CodeRecorder::Log first, second;
  // Two calls before a reply: the first callback goes unrun.
  manager_->UpdatePasswordUI(L"t", L"l", L"o", L"n", RecordInto<bool, int>(&first));
  manager_->UpdatePasswordUI(L"t", L"l", L"o", L"n", RecordInto<bool, int>(&second));
  // The replaced callback is deleted at once, during the second call, before the loop has run.
  EXPECT_TRUE(first.deleted);
  EXPECT_TRUE(first.runs.empty());
  manager_->OnUpdatePasswordWork(true, 0);
  manager_->OnUpdatePasswordWork(false, 7);  // finds the cell empty: dropped
  RunPending();
  ASSERT_EQ(1u, second.runs.size());
  // The values are those of the first result. Had the second result reached the callback, there
  // would be another run with (false, 7).
  EXPECT_EQ(std::make_tuple(true, 0), second.runs[0]);
  EXPECT_TRUE(second.deleted);

  // A null callback leaves the stored one, which gets this call's result.
  typedef Recorder<bool, int, std::string> PhotoRecorder;
  PhotoRecorder::Log photo;
  manager_->DownloadPhotoUI(L"t", L"l", RecordInto<bool, int, std::string>(&photo));
  manager_->DownloadPhotoUI(L"t", L"l", nullptr);
  // Passing null must not clear the cell, otherwise the result below would reach nobody.
  EXPECT_FALSE(photo.deleted);
  manager_->OnDownloadPhotoWork(true, -1, "img");
  RunPending();
  ASSERT_EQ(1u, photo.runs.size());
  EXPECT_EQ("img", std::get<2>(photo.runs[0]));
}

// Checks when a picture reaches the registered view, which happens beside the callback and does
// not depend on one being given.
TEST_F(ProfileManagerTest, TopBarAvatar) {
  typedef Recorder<bool, int> CodeRecorder;
  FakeTopBar top_bar;
  // An upload changes the avatar only if it succeeded and its code is 0. "refused by code" is the
  // case to watch: the transport succeeded, but code 3 means that the old picture stays.
  const struct {
    const char* name;
    bool success;
    int code;
    bool updated;
  } uploads[] = {
      {"accepted", true, 0, true},
      {"refused by code", true, 3, false},
      {"failed", false, 0, false},
  };
  // The view is a local object and is unregistered further down, before it goes out of scope.
  manager_->SetHeadPortraitView(&top_bar);
  for (const auto& c : uploads) {
    SCOPED_TRACE(c.name);
    top_bar.images.clear();
    CodeRecorder::Log log;
    // The length is given explicitly because the text holds a zero byte after "jpeg": 4 + 1 + 5
    // makes 10 bytes. Without the length the string would end at that zero.
    manager_->UploadPhotoUI(L"t", L"l", std::string("jpeg\0bytes", 10),
                            RecordInto<bool, int>(&log));
    // Hands the result over directly, with the uploaded bytes, since these are what the view is to
    // show.
    manager_->OnUploadPhotoWork(c.success, c.code, std::string("jpeg\0bytes", 10));
    RunPending();
    // The callback runs whether or not the avatar changes.
    EXPECT_EQ(1u, log.runs.size());
    if (c.updated) {
      ASSERT_EQ(1u, top_bar.images.size());
      EXPECT_EQ(std::string("jpeg\0bytes", 10), top_bar.images[0]);
    } else {
      EXPECT_TRUE(top_bar.images.empty());
    }
  }

  // Every download reaches the top bar, also a failed one and one without
  // a callback.
  top_bar.images.clear();
  manager_->DownloadPhotoUI(L"t", L"l", nullptr);
  manager_->OnDownloadPhotoWork(true, -1, "picture");
  manager_->OnDownloadPhotoWork(false, 5, "");
  RunPending();
  // The failed download arrives as an empty image, after the good one.
  EXPECT_EQ((std::vector<std::string>{"picture", ""}), top_bar.images);

  // Unregistered: nothing but the callback.
  manager_->ResetHeadPortraitView(nullptr);  // not the registered view: kept
  EXPECT_EQ(&top_bar, manager_->head_portrait_view());
  // Called without an argument it unregisters whichever view is set, unlike the call above, which
  // names a view that does not match.
  manager_->ResetHeadPortraitView();
  top_bar.images.clear();
  manager_->OnDownloadPhotoWork(true, -1, "picture");
  manager_->OnUploadPhotoWork(true, 0, "jpeg");
  RunPending();
  EXPECT_TRUE(top_bar.images.empty());
}

// The order of steps is the point here: callbacks are stored, results are posted, and the manager
// is destroyed before the loop gets to run them.
TEST_F(ProfileManagerTest, ResultsAfterLogOutAreDropped) {
  typedef Recorder<bool, int> CodeRecorder;
  typedef Recorder<bool, scoped_refptr<Protobuf::User>> UserRecorder;
  CodeRecorder::Log code;
  UserRecorder::Log user;
  manager_->VerifyEmailUI(L"t", L"l", L"a@b", L"1", RecordInto<bool, int>(&code));
  manager_->DownloadProfileUI(L"l", L"t", RecordInto<bool, scoped_refptr<Protobuf::User>>(&user));
  // Results already on their way to the UI thread ...
  manager_->OnVerifyEmailWork(true, 0);
  manager_->OnDownloadProfileWork(true, new Protobuf::User);
  // ... when log-out deletes the manager.
  Brindle::ManagerRegistry::GetInstance()->DestroyManagers(false);
  EXPECT_EQ(nullptr, ProfileManager::GetInstance());
  // Destroying the manager frees the callbacks it still holds, without running them.
  EXPECT_TRUE(code.deleted);
  EXPECT_TRUE(user.deleted);
  RunPending();  // must not reach the deleted manager
  EXPECT_TRUE(code.runs.empty());
  EXPECT_TRUE(user.runs.empty());
  // The next session's manager starts empty.
  BeginSession();
  ProfileManager* next = ProfileManager::GetInstance();
  ASSERT_TRUE(next);
  // No callback was stored in this session, so the result must pass without effect; the log from
  // the earlier session is not touched again.
  next->OnVerifyEmailWork(true, 0);
  RunPending();
}

// Invitations -----------------------------------------------------------

class Observer : public Brindle::InviteObserver {
 public:
  explicit Observer(Brindle::InviteID id) : id(id) {}
  void OnInviteFriend(bool success, int code, const std::string& text) override {
    answers.emplace_back(success, code, text);
  }
  Brindle::InviteID GetInviteID() override { return id; }

  Brindle::InviteID id;
  std::vector<std::tuple<bool, int, std::string>> answers;
};

class InviteManagerTest : public data_layer_test::UILoopTest {
 protected:
  // Runs one invitation for |id| through a delegate fed with |reply|.
  void Answer(Brindle::InviteID id, const Reply& reply) {
    // The operation is not tied to an observer here; the id alone leads the answer to one. The
    // loop is drained before returning, so callers can check the answers straight away.
    scoped_refptr<Brindle::InviteOperation> operation(new Brindle::InviteOperation(id));
    scoped_refptr<Brindle::ReplyCollector> request = operation->NewRequest();
    request->StartForTesting(Client(true));
    Feed(request.get(), reply);
    RunPending();
  }
};

// |success| and |code| are judged separately. The code comes from the whole body, compared
// exactly: "ERROR" gives -1 and "NOT_LOGIN" gives -2, while "error" or "ERROR" with a newline
// counts as ordinary text with code 0. So a 200 reply with "ERROR" is a success with code -1, and
// a 500 reply with the same body fails with that same code.
TEST_F(InviteManagerTest, ReplyTable) {
  Brindle::InviteManager* manager = Brindle::InviteManager::GetInstance();
  Observer observer(Brindle::INVITE_FROM_CONTACTS);
  ASSERT_TRUE(manager->AddObserver(&observer));
  const struct {
    const char* name;
    Reply reply;
    bool success;
    int code;
    std::string text;
  } cases[] = {
      {"200 address", {200, "http://example.com/i?x=1"}, true, 0, "http://example.com/i?x=1"},
      {"200 ERROR", {200, "ERROR"}, true, -1, "ERROR"},
      {"200 NOT_LOGIN", {200, "NOT_LOGIN"}, true, -2, "NOT_LOGIN"},
      {"200 error (other case)", {200, "error"}, true, 0, "error"},
      {"200 ERROR with a newline", {200, "ERROR\n"}, true, 0, "ERROR\n"},
      {"500 ERROR", {500, "ERROR"}, false, -1, "ERROR"},
      {"no network", {0, "", false, false}, false, 0, ""},
      {"wrong data", {200, "x", true}, false, 0, "x"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The observer stays registered through all cases, so earlier answers are cleared to let the
    // count of 1 hold for each.
    observer.answers.clear();
    Answer(Brindle::INVITE_FROM_CONTACTS, c.reply);
    ASSERT_EQ(1u, observer.answers.size());
    EXPECT_EQ(std::make_tuple(c.success, c.code, c.text), observer.answers[0]);
  }
  // The observer lives on the stack and the manager was given its address, so it has to be removed
  // before the test returns.
  manager->RemoveObserver(&observer);
}

TEST_F(InviteManagerTest, RequestThatCannotStartIsAnsweredAsFailed) {
  Brindle::InviteManager* manager = Brindle::InviteManager::GetInstance();
  Observer observer(Brindle::INVITE_FROM_HOME_SPACE);
  manager->AddObserver(&observer);
  scoped_refptr<Brindle::InviteOperation> operation(
      new Brindle::InviteOperation(Brindle::INVITE_FROM_HOME_SPACE));
  // With no client there is no reply to judge. The observer must still hear of it, with code 0 and
  // empty text, or it would wait for an answer that cannot come.
  operation->StartClient(nullptr);
  RunPending();
  ASSERT_EQ(1u, observer.answers.size());
  EXPECT_EQ(std::make_tuple(false, 0, std::string()), observer.answers[0]);
  manager->RemoveObserver(&observer);
}

// Follows one list through adding and removing. An answer goes to the earliest added observer with
// the matching id, and to that one alone.
TEST_F(InviteManagerTest, ObserverList) {
  Brindle::InviteManager* manager = Brindle::InviteManager::GetInstance();
  Observer first(Brindle::INVITE_FROM_HOME_TASKS);
  Observer second(Brindle::INVITE_FROM_HOME_TASKS);
  Observer other(Brindle::INVITE_FROM_SHARE_DIALOG);
  EXPECT_FALSE(manager->AddObserver(nullptr));
  EXPECT_FALSE(manager->RemoveObserver(nullptr));
  EXPECT_TRUE(manager->RemoveObserver(&first));  // not registered: true, no change
  EXPECT_TRUE(manager->AddObserver(&first));
  EXPECT_TRUE(manager->AddObserver(&second));
  EXPECT_TRUE(manager->AddObserver(&other));

  Answer(Brindle::INVITE_FROM_HOME_TASKS, {200, "a"});
  EXPECT_EQ(1u, first.answers.size());  // only the one added first
  EXPECT_TRUE(second.answers.empty());
  EXPECT_TRUE(other.answers.empty());

  // With |first| gone, |second| becomes the earliest match and gets the next answer.
  manager->RemoveObserver(&first);
  Answer(Brindle::INVITE_FROM_HOME_TASKS, {200, "b"});
  EXPECT_EQ(1u, first.answers.size());
  EXPECT_EQ(1u, second.answers.size());

  // Added twice: removing it once leaves it registered.
  manager->AddObserver(&first);
  // The list now reads second, other, first, first. The two removals below take out |second| and
  // one entry of |first|, so the next answer still has a receiver.
  manager->AddObserver(&first);
  manager->RemoveObserver(&second);
  manager->RemoveObserver(&first);
  Answer(Brindle::INVITE_FROM_HOME_TASKS, {200, "c"});
  // One answer came from "a" and one from "c"; "b" went to |second|.
  EXPECT_EQ(2u, first.answers.size());

  // No observer for the place: dropped.
  Answer(Brindle::INVITE_FROM_ACCOUNT_SPACE, {200, "d"});
  EXPECT_TRUE(other.answers.empty());
  // Takes out the entry of |first| that was left, so that no pointer to a local observer stays in
  // the manager.
  manager->RemoveObserver(&first);
  manager->RemoveObserver(&other);
}

}  // namespace
