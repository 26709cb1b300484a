// The account services against the loopback fake service: push polling and
// the activity log, invitations, profile and configuration requests, and
// contacts' face photos.

#include <chrono>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "base/file_path.h"
#include "base/file_util.h"
#include "base/path_service.h"
#include "core/account/config_operation.h"
#include "core/account/head_portrait_view.h"
#include "core/account/invite_manager.h"
#include "core/account/profile_manager.h"
#include "core/account/push_message_manager.h"
#include "core/context/data_manager_context.h"
#include "core/context/manager_registry.h"
#include "core/net/ws_wrapper.h"
#include "tests/account/account_fixtures.h"
#include "tests/common/data_layer_test_env.h"
#include "tests/fake_service/account_handlers.h"
#include "tests/fake_service/fake_service.h"

namespace {

using account_test::AccountServiceTest;
using account_test::kTransferKey;
using account_test::kUserId;
using account_test::TopBar;
using Brindle::ProfileManager;
using data_layer_test::Recorder;
using data_layer_test::RecordInto;

// Receives face photos.
class FaceRecorder : public FacePhotoCallback {
 public:
  // Answers are kept in order of arrival and never merged, so a test can catch a second answer to
  // one request as well as a wrong one.
  void OnFacePhotoDownloaded(int64 user_id, bool success, const std::string& image) override {
    answers.emplace_back(user_id, success, image);
  }
  std::vector<std::tuple<int64, bool, std::string>> answers;

 private:
  // Private, so a recorder cannot sit on the stack or be deleted directly; the tests hold it
  // through scoped_refptr.
  ~FaceRecorder() override {}
};

// Asks for |user_id|'s face photo with requests built by the request
// factory the service was pointed at.
void DownloadFacePhoto(int64 user_id, FacePhotoCallback* callback) {
  ContactOperation::S_DownloadFacePhoto(user_id, callback, WSWrapper::GetInstance());
}

class InviteObserver : public Brindle::InviteObserver {
 public:
  void OnInviteFriend(bool success, int code, const std::string& text) override {
    answers.emplace_back(success, code, text);
  }
  Brindle::InviteID GetInviteID() override { return Brindle::INVITE_FROM_ACCOUNT_SPACE; }
  std::vector<std::tuple<bool, int, std::string>> answers;
};

// Keeps lists and failure codes apart, so a test can wait on one kind and read it by index.
struct PushReceiver {
  std::vector<scoped_refptr<PushNotificationList>> lists;
  std::vector<int32> failures;
  void OnMessages(scoped_refptr<PushNotificationList> list) { lists.push_back(list); }
  void OnFailure(int32 code) { failures.push_back(code); }
  // Callbacks into this receiver, which outlives the polling it hears.
  PushMessageManager::MessageCallback Messages() {
    // The lambda captures the receiver's address, so the receiver must not be copied, moved or
    // destroyed while a poll may still answer.
    return [this](scoped_refptr<PushNotificationList> list) { OnMessages(list); };
  }
  PushMessageManager::FailureCallback Failures() {
    return [this](int32 code) { OnFailure(code); };
  }
};

const char kNoviceRecord[] =
    "{\"id\":\"1\",\"type\":0,\"event\":\"novice\",\"message\":\"欢迎\",\"createTime\":1}";
// The service sends records inside a JSON array; this is the array with a single record.
const std::string kNovice = std::string("[") + kNoviceRecord + "]";

// Follows two polls: the first delivers a list and leads to the second, which is left waiting so
// that Stop can be tried while a request is open.
TEST_F(AccountServiceTest, PushPollingDeliversAndPollsAgain) {
  PushReceiver receiver;
  push_manager()->Start(receiver.Messages(), nullptr);
  account_->QueuePush(kNovice);
  RunUntil([&] { return receiver.lists.size() == 1; });
  ASSERT_EQ(1u, receiver.lists[0]->size());
  EXPECT_EQ(L"欢迎", receiver.lists[0]->list().front()->message);
  // The next poll follows at once and waits at the service.
  RunUntil([&] { return account_->waiting_polls() == 1 && account_->push_polls() == 2; });
  EXPECT_EQ("GET", service_.RequestsFor("userrss/test").back().method);

  // Stopped while that poll waits: its answer still arrives.
  push_manager()->Stop();
  // This answers the poll that was already waiting when Stop ran. The list count going from 1 to 2
  // shows that Stop does not drop an open poll's answer, so callbacks must stay valid after it.
  account_->QueuePush(kNovice);
  RunUntil([&] { return receiver.lists.size() == 2; });
}

TEST_F(AccountServiceTest, PushFailureIsReported) {
  PushReceiver receiver;
  // Queued before Start so that the very first poll meets the 503, with no earlier success to wait
  // through.
  account_->QueuePushReply({503, "busy"});
  push_manager()->Start(receiver.Messages(), receiver.Failures());
  RunUntil([&] { return !receiver.failures.empty(); });
  // The HTTP status itself is what the failure callback receives.
  EXPECT_EQ(503, receiver.failures[0]);
  push_manager()->Stop();
}

TEST_F(AccountServiceTest, DailyUpdatesAreDeciphered) {
  // The array ends in a comma after its second record. The parser has to accept that and yield two
  // entries, neither failing nor adding an empty third.
  account_->SetHomeLog(std::string("[") + kNoviceRecord + "," + kNoviceRecord + ",]");
  typedef Recorder<scoped_refptr<PushNotificationList>> ListRecorder;
  ListRecorder::Log log;
  // The recorder sits in a shared_ptr so that every copy made of the callback reports through the
  // same recorder.
  DailyUpdateManager::GetInstance()->GetDailyUpdates(
      100, 0, 0,
      [recorder = std::make_shared<ListRecorder>(&log)](scoped_refptr<PushNotificationList> list) {
        recorder->Run(list);
      });
  RunUntil([&] { return log.runs.size() == 1; });
  ASSERT_EQ(2u, std::get<0>(log.runs[0])->size());
  fake::FakeRequest request = service_.RequestsFor("homelog/getByTime").back();
  // The three arguments 100, 0, 0 go out in this order, and zero times are sent rather than left
  // out.
  EXPECT_EQ("count=100&startTime=0&endTime=0", request.raw_query);
}

TEST_F(AccountServiceTest, Invitations) {
  InviteObserver observer;
  Brindle::InviteManager* manager = Brindle::InviteManager::GetInstance();
  manager->AddObserver(&observer);
  // Case one, an HTTP failure: status 500 gives success false and code -1, with the reply body
  // handed on as the text.
  account_->SetInviteReply(500, "ERROR");
  manager->InviteFriendUI(Brindle::INVITE_FROM_ACCOUNT_SPACE);
  RunUntil([&] { return observer.answers.size() == 1; });
  EXPECT_EQ(std::make_tuple(false, -1, std::string("ERROR")), observer.answers[0]);

  // Case two, a refusal inside a 200 reply: success is true because the request was answered, and
  // only the code -2 tells that there is no link. Callers must look at both values.
  account_->SetInviteReply(200, "NOT_LOGIN");
  manager->InviteFriendUI(Brindle::INVITE_FROM_ACCOUNT_SPACE);
  RunUntil([&] { return observer.answers.size() == 2; });
  EXPECT_EQ(std::make_tuple(true, -2, std::string("NOT_LOGIN")), observer.answers[1]);

  // No reply is set this time: the one above served a single request, and the fake is back to its
  // usual answer, a link carrying the signed-in user's id with code 0.
  manager->InviteFriendUI(Brindle::INVITE_FROM_ACCOUNT_SPACE);
  RunUntil([&] { return observer.answers.size() == 3; });
  EXPECT_EQ(std::make_tuple(true, 0, std::string("http://127.0.0.1/invite?from=42")),
            observer.answers[2]);
  EXPECT_EQ("POST", service_.RequestsFor("token/tgs").back().method);
  // The observer is a local registered by address, so it has to be taken out before the test
  // returns.
  manager->RemoveObserver(&observer);
}

TEST_F(AccountServiceTest, ProfileAndSpace) {
  fake::FakeProfile profile;
  profile.login_id = "u@x.com";
  profile.account_type = "mail";
  profile.nick_name = "张三";
  profile.user_id = kUserId;
  account_->SetProfile(profile);
  // Only the last of the four numbers, 2048, is checked below, as the total size.
  account_->SetSpace(kUserId, {1024, 10, 20, 2048});
  ProfileManager* manager = profile_manager();

  typedef Recorder<bool, scoped_refptr<Protobuf::User>> UserRecorder;
  UserRecorder::Log download;
  manager->DownloadProfileUI(L"u@x.com", L"mail",
                             RecordInto<bool, scoped_refptr<Protobuf::User>>(&download));
  RunUntil([&] { return download.runs.size() == 1; });
  ASSERT_TRUE(std::get<0>(download.runs[0]));
  ASSERT_TRUE(std::get<1>(download.runs[0]).get());
  EXPECT_EQ("张三", std::get<1>(download.runs[0])->nick_name());

  UserRecorder::Log upload;
  // A copy of the message, so the new nickname does not alter the downloaded record held in the
  // log.
  Protobuf::User changed = *std::get<1>(download.runs[0]);
  changed.set_nick_name("李四");
  manager->UploadProfileUI(changed, RecordInto<bool, scoped_refptr<Protobuf::User>>(&upload));
  RunUntil([&] { return upload.runs.size() == 1; });
  EXPECT_TRUE(std::get<0>(upload.runs[0]));
  ASSERT_TRUE(std::get<1>(upload.runs[0]).get());
  EXPECT_EQ("李四", std::get<1>(upload.runs[0])->nick_name());
  // Reads the name back from the service's own store. The uploaded reply alone could be an echo of
  // what was sent.
  fake::FakeProfile stored;
  ASSERT_TRUE(account_->GetProfile(kUserId, &stored));
  EXPECT_EQ("李四", stored.nick_name);

  typedef Recorder<bool, scoped_refptr<Protobuf::SpaceInfo>> SpaceRecorder;
  SpaceRecorder::Log space;
  manager->GetSpaceInfoUI(kUserId, RecordInto<bool, scoped_refptr<Protobuf::SpaceInfo>>(&space));
  RunUntil([&] { return space.runs.size() == 1; });
  EXPECT_TRUE(std::get<0>(space.runs[0]));
  ASSERT_TRUE(std::get<1>(space.runs[0]).get());
  EXPECT_EQ(2048, std::get<1>(space.runs[0])->totalsize());

  SpaceRecorder::Log unknown;
  // User 7 was given no space at the service, so the callback must still run, with false and a
  // null record.
  manager->GetSpaceInfoUI(7, RecordInto<bool, scoped_refptr<Protobuf::SpaceInfo>>(&unknown));
  RunUntil([&] { return unknown.runs.size() == 1; });
  EXPECT_FALSE(std::get<0>(unknown.runs[0]));
  EXPECT_EQ(nullptr, std::get<1>(unknown.runs[0]).get());
}

TEST_F(AccountServiceTest, PasswordAndEmail) {
  // The space and the ampersand here, and the equals sign in the new password, would break a form
  // body if they were sent unescaped.
  account_->SetPassword("u@x.com", "secret 1&2");
  ProfileManager* manager = profile_manager();
  typedef Recorder<bool, int> CodeRecorder;
  // The order of the cases matters: the accepted one changes the stored password, so the wrong one
  // runs first and proves that a refusal leaves the old password working.
  const struct {
    const char* name;
    std::wstring old_password;
    int code;
  } cases[] = {
      {"wrong old password", L"nope", fake::AccountService::kWrongPassword},
      {"accepted", L"secret 1&2", fake::AccountService::kOk},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CodeRecorder::Log log;
    manager->UpdatePasswordUI(L"mail", L"u@x.com", c.old_password, L"n3w=pass",
                              RecordInto<bool, int>(&log));
    RunUntil([&] { return log.runs.size() == 1; });
    // The flag is true in both cases, since the service answered both times; the refusal shows
    // only in the code.
    EXPECT_EQ(std::make_tuple(true, c.code), log.runs[0]);
    // Passwords must travel over TLS, which is checked for the refused request as well.
    EXPECT_TRUE(service_.RequestsFor("modifyPassword").back().tls);
  }
  EXPECT_EQ("n3w=pass", account_->Password("u@x.com"));

  CodeRecorder::Log mail;
  manager->RequestVerifyCodeForEmailUI(L"u@x.com", RecordInto<bool, int>(&mail));
  RunUntil([&] { return mail.runs.size() == 1; });
  EXPECT_EQ(std::make_tuple(true, 0), mail.runs[0]);
  EXPECT_EQ(1, account_->mails_sent());

  CodeRecorder::Log wrong, right;
  // The wrong code is tried first, so the success that follows also shows that a failed try does
  // not use up the mailed code.
  manager->VerifyEmailUI(L"mail", L"u@x.com", L"u@x.com", L"000000", RecordInto<bool, int>(&wrong));
  RunUntil([&] { return wrong.runs.size() == 1; });
  EXPECT_EQ(std::make_tuple(true, int(fake::AccountService::kWrongCode)), wrong.runs[0]);
  manager->VerifyEmailUI(L"mail", L"u@x.com", L"u@x.com", L"246810", RecordInto<bool, int>(&right));
  RunUntil([&] { return right.runs.size() == 1; });
  EXPECT_EQ(std::make_tuple(true, 0), right.runs[0]);
}

TEST_F(AccountServiceTest, AvatarUploadAndDownload) {
  // The explicit length 8 covers the PNG signature, then come 300 zero bytes and "end", 311 bytes
  // in all. Code that treated the image as a C string would stop at the first zero and lose the
  // tail.
  const std::string image = std::string("\x89PNG\r\n\x1a\n", 8) + std::string(300, '\0') + "end";
  ProfileManager* manager = profile_manager();
  TopBar top_bar;
  // The manager is given the address of a local, which is why the view is reset at the end of the
  // test.
  manager->SetHeadPortraitView(&top_bar);

  typedef Recorder<bool, int> CodeRecorder;
  CodeRecorder::Log upload;
  manager->UploadPhotoUI(L"mail", L"u@x.com", image, RecordInto<bool, int>(&upload));
  RunUntil([&] { return upload.runs.size() == 1; });
  EXPECT_EQ(std::make_tuple(true, 0), upload.runs[0]);
  EXPECT_EQ(image, account_->Avatar(kUserId));
  EXPECT_NE(image, service_.RequestsFor("uploadHeadPortrait").back().body);  // enciphered
  // A successful upload also hands the picture to the view, exactly once and in its plain form.
  EXPECT_EQ(std::vector<std::string>{image}, top_bar.images);

  typedef Recorder<bool, int, std::string> PhotoRecorder;
  PhotoRecorder::Log download;
  // The account type and login passed here match nobody. The request still goes out with an empty
  // query and brings back the signed-in user's picture, so these arguments do not choose whose
  // picture is fetched.
  manager->DownloadPhotoUI(L"other type", L"someone else",
                           RecordInto<bool, int, std::string>(&download));
  RunUntil([&] { return download.runs.size() == 1; });
  // With a picture in hand the code is -1; other codes come with an empty image, as in the last
  // case below.
  EXPECT_EQ(std::make_tuple(true, -1, image), download.runs[0]);
  EXPECT_EQ("", service_.RequestsFor("getHeadPortrait").back().raw_query);
  // One image came from the upload and one from the download.
  EXPECT_EQ(2u, top_bar.images.size());

  // A user without an avatar: the short reply is a code.
  service_.set_current_user(9);
  // User 9 gets the same key as user 42, so the client can still decipher the replies after the
  // switch without signing in again.
  service_.SetUserKey(9, kTransferKey);
  PhotoRecorder::Log none;
  manager->DownloadPhotoUI(L"t", L"l", RecordInto<bool, int, std::string>(&none));
  RunUntil([&] { return none.runs.size() == 1; });
  EXPECT_EQ(std::make_tuple(true, int(fake::AccountService::kNoPicture), std::string()),
            none.runs[0]);
  manager->ResetHeadPortraitView();
}

TEST_F(AccountServiceTest, FacePhotosOneDownloadPerUser) {
  const std::string seven(100, '7');
  account_->SetAvatar(7, seven);
  account_->SetAvatar(8, std::string(50, '8'));
  account_->SetAvatar(9, "tiny");  // enciphered to 16 bytes: not a picture
  // Held replies keep the first downloads open, so the later requests for user 7 find one in
  // flight and join it.
  account_->HoldAvatars(true);
  scoped_refptr<FaceRecorder> a(new FaceRecorder), b(new FaceRecorder), c(new FaceRecorder);
  DownloadFacePhoto(7, a.get());
  DownloadFacePhoto(8, b.get());
  DownloadFacePhoto(7, b.get());
  DownloadFacePhoto(7, c.get());
  DownloadFacePhoto(0, c.get());  // ignored
  DownloadFacePhoto(7, nullptr);  // ignored
  // Counts waiting callbacks, not downloads: three for user 7 and one for user 8. The two ignored
  // calls add nothing.
  EXPECT_EQ(4u, ContactOperation::PendingCountForTesting());
  // Four waiters led to only two requests at the service, one per user.
  RunUntil([&] { return account_->waiting_avatar_requests() == 2; });
  account_->HoldAvatars(false);
  // The sum is one answer for a, two for b and one for c. Waiting on the total avoids assuming
  // which user's download ends first.
  RunUntil([&] { return a->answers.size() + b->answers.size() + c->answers.size() == 4; });
  EXPECT_EQ(1, account_->avatar_downloads(7));
  EXPECT_EQ(1, account_->avatar_downloads(8));
  ASSERT_EQ(1u, a->answers.size());
  ASSERT_EQ(1u, c->answers.size());
  EXPECT_EQ(std::make_tuple(int64(7), true, seven), a->answers[0]);
  EXPECT_EQ(std::make_tuple(int64(7), true, seven), c->answers[0]);
  ASSERT_EQ(2u, b->answers.size());  // one for 8, one for 7
  EXPECT_EQ(0u, ContactOperation::PendingCountForTesting());

  // Finished downloads are not cached: the next request downloads again.
  DownloadFacePhoto(7, a.get());
  // A picture of 20 bytes or fewer, and a user without one, fail.
  DownloadFacePhoto(9, a.get());
  DownloadFacePhoto(10, a.get());
  // One answer is left from the first round, and users 7, 9 and 10 add three more.
  RunUntil([&] { return a->answers.size() == 4; });
  EXPECT_EQ(2, account_->avatar_downloads(7));
  // Index 0 belongs to the first round. The rest may arrive in any order, so each is judged by its
  // user id: 7 succeeds, 9 and 10 fail.
  for (size_t i = 1; i < a->answers.size(); ++i) {
    int64 user = std::get<0>(a->answers[i]);
    EXPECT_EQ(user == 7, std::get<1>(a->answers[i])) << user;
  }
  EXPECT_EQ(0u, ContactOperation::PendingCountForTesting());
}

TEST_F(AccountServiceTest, FacePhotoWaitersAnsweredAtLogOut) {
  account_->SetAvatar(7, std::string(100, '7'));
  // The reply is held so that the download cannot finish before the log-out below.
  account_->HoldAvatars(true);
  scoped_refptr<FaceRecorder> a(new FaceRecorder), b(new FaceRecorder);
  DownloadFacePhoto(7, a.get());
  DownloadFacePhoto(7, b.get());
  RunUntil([&] { return account_->waiting_avatar_requests() == 1; });
  // Log-out while the download is in flight.
  DataManagerContext::Shutdown();
  // Called after Shutdown, the same order the fixture's TearDown uses. It answers the callbacks
  // still waiting, which would otherwise never hear the end of their request.
  ContactOperation::FailPendingDownloads();
  RunUntil([&] { return a->answers.size() == 1 && b->answers.size() == 1; });
  EXPECT_FALSE(std::get<1>(a->answers[0]));
  EXPECT_FALSE(std::get<1>(b->answers[0]));
  EXPECT_EQ(0u, ContactOperation::PendingCountForTesting());
  // Runs whatever is still queued for this thread, so that a second, late answer would show in the
  // count below.
  RunPending();
  EXPECT_EQ(1u, a->answers.size());  // exactly once
  account_->HoldAvatars(false);
}

// Uses the bare UI loop fixture and sets up no data manager context or Worker thread, so a
// download has nowhere to run.
class FacePhotoWithoutWorkerTest : public data_layer_test::UILoopTest {};

TEST_F(FacePhotoWithoutWorkerTest, WaitersFailAtOnceWhenTheDownloadCannotBePosted) {
  scoped_refptr<FaceRecorder> a(new FaceRecorder), b(new FaceRecorder);
  DownloadFacePhoto(5, a.get());
  DownloadFacePhoto(5, b.get());
  // The failure is delivered through the UI loop, so a caller is never re-entered from its own
  // request; it shows up only after RunPending.
  EXPECT_TRUE(a->answers.empty());  // not inside the call
  RunPending();
  ASSERT_EQ(1u, a->answers.size());
  ASSERT_EQ(1u, b->answers.size());
  EXPECT_FALSE(std::get<1>(a->answers[0]));
  // Failing also removes the waiters. If they stayed, the next request for user 5 would join a
  // download that never started and wait for good.
  EXPECT_EQ(0u, ContactOperation::PendingCountForTesting());
  // A later request for the same user is not stuck behind the failed one.
  DownloadFacePhoto(5, a.get());
  RunPending();
  EXPECT_EQ(2u, a->answers.size());
}

}  // namespace
