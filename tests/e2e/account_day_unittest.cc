// A user's day with the account services, end to end: log in over TLS,
// profile, storage space, avatar and a push message; log out and log in as
// another user in the same process, whose cache is separate; and the same
// road with the fake answering badly.

#include <chrono>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "base/file_util.h"
#include "core/account/config_operation.h"
#include "core/account/head_portrait_view.h"
#include "core/account/profile_manager.h"
#include "core/account/push_message_manager.h"
#include "core/cache/cache_manager.h"
#include "core/context/data_manager_context.h"
#include "core/net/ws_wrapper.h"
#include "core/proto/Protobuf.pb.h"
#include "tests/e2e/e2e_test_util.h"
#include "tests/fake_service/message_handlers.h"

namespace {

using Brindle::AccountManager;
using Brindle::ProfileManager;
using data_layer_test::RecordInto;
using e2e::Recorder;

// The id of the signed-in user, as |account| answers it.
int64 SignedInUserId(AccountManager* account) {
  int64 id = -2;
  account->GetCurrentAccount(&id, nullptr, nullptr);
  return id;
}

const int64 kAlice = 42;
const int64 kBob = 77;

class TopBar : public Brindle::HeadPortraitView {
 public:
  void SetAvatarImage(const std::string& image_bytes) override { images.push_back(image_bytes); }
  std::vector<std::string> images;
};

struct PushReceiver {
  std::vector<scoped_refptr<PushNotificationList>> lists;
  std::vector<int32> failures;
  void OnMessages(scoped_refptr<PushNotificationList> list) { lists.push_back(list); }
  void OnFailure(int32 code) { failures.push_back(code); }
  // Callbacks into this receiver, which outlives the polling it hears.
  PushMessageManager::MessageCallback Messages() {
    return [this](scoped_refptr<PushNotificationList> list) { OnMessages(list); };
  }
  PushMessageManager::FailureCallback Failures() {
    return [this](int32 code) { OnFailure(code); };
  }
};

typedef Recorder<bool, scoped_refptr<Protobuf::User>> ProfileRecorder;
typedef Recorder<bool, scoped_refptr<Protobuf::SpaceInfo>> SpaceRecorder;
typedef Recorder<bool, int> CodeRecorder;
typedef Recorder<bool, int, std::string> PhotoRecorder;
typedef Recorder<const scoped_refptr<Protobuf::CollectionList>&> CollectionsRecorder;
typedef Recorder<bool> QueuedRecorder;

const char kPushRecord[] =
    "[{\"id\":\"7\",\"type\":0,\"event\":\"novice\",\"message\":\"早上好\",\"createTime\":1}]";

std::string PngLikeAvatar() {
  return std::string("\x89PNG\r\n\x1a\n", 8) + std::string(200, '\x11') + "avatar";
}

class AccountDayTest : public e2e::E2ETest {
 protected:
  // Alice and bob with their profiles and storage space; the data layer
  // starts with nobody signed in.
  void AddServices() override {
    e2e::E2ETest::AddServices();
    AddUser("alice@x.cn", "pass一二", kAlice, "爱丽丝");
    AddUser("13800000000", "bobpass", kBob, "bob");
    fake::FakeProfile alice;
    alice.login_id = "alice@x.cn";
    alice.account_type = "mail";
    alice.nick_name = "爱丽丝";
    alice.user_id = kAlice;
    account_service_->SetProfile(alice);
    account_service_->SetSpace(kAlice, {1024, 300, 20, 2048});
    account_service_->SetSpace(kBob, {512, 0, 0, 512});
  }

  // The albums the cache holds for the signed-in user.
  std::vector<std::string> CachedAlbumNames() {
    CollectionsRecorder::Log log;
    cache()->GetAllCollection(
        data_layer_test::RecordInto<const scoped_refptr<Protobuf::CollectionList>&>(&log));
    EXPECT_TRUE(WaitUntil([&log]() { return !log.runs.empty(); }));
    std::vector<std::string> names;
    if (log.runs.empty() || !std::get<0>(log.runs[0])) return names;
    const Protobuf::CollectionList& list = *std::get<0>(log.runs[0]);
    for (int i = 0; i < list.collection_size(); ++i) names.push_back(list.collection(i).name());
    return names;
  }

  scoped_refptr<Protobuf::SpaceInfo> Space(int64 owner, bool* success) {
    SpaceRecorder::Log log;
    profile_manager()->GetSpaceInfoUI(owner,
                                      RecordInto<bool, scoped_refptr<Protobuf::SpaceInfo>>(&log));
    EXPECT_TRUE(WaitUntil([&log]() { return !log.runs.empty(); }));
    EXPECT_EQ(1u, log.runs.size());
    if (log.runs.empty()) {
      *success = false;
      return nullptr;
    }
    *success = std::get<0>(log.runs[0]);
    return std::get<1>(log.runs[0]);
  }
};

TEST_F(AccountDayTest, TwoUsersDay) {
  // Log in over TLS.
  scoped_refptr<Protobuf::Account> account;
  ASSERT_EQ(AccountManager::LOGIN_STATUS_OK, LogIn(L"alice@x.cn", L"mail", L"pass一二", &account));
  ASSERT_TRUE(account);
  EXPECT_EQ(kAlice, account->user_id());
  EXPECT_TRUE(service_.RequestsFor("login").back().tls);
  EXPECT_EQ(data_dir_.Append("42"), DataManagerContext::GetCurUserFolder());
  EXPECT_TRUE(file_util::DirectoryExists(DataManagerContext::GetCacheFolder()));

  // Profile: fetched, changed, stored at the service.
  ProfileManager* profiles = profile_manager();
  ProfileRecorder::Log profile;
  profiles->DownloadProfileUI(L"alice@x.cn", L"mail",
                              RecordInto<bool, scoped_refptr<Protobuf::User>>(&profile));
  ASSERT_TRUE(WaitUntil([&profile]() { return !profile.runs.empty(); }));
  ASSERT_TRUE(std::get<0>(profile.runs[0]));
  ASSERT_TRUE(std::get<1>(profile.runs[0]));
  EXPECT_EQ("爱丽丝", std::get<1>(profile.runs[0])->nick_name());
  Protobuf::User changed = *std::get<1>(profile.runs[0]);
  changed.set_nick_name("艾莉");
  ProfileRecorder::Log uploaded;
  profiles->UploadProfileUI(changed, RecordInto<bool, scoped_refptr<Protobuf::User>>(&uploaded));
  ASSERT_TRUE(WaitUntil([&uploaded]() { return !uploaded.runs.empty(); }));
  EXPECT_TRUE(std::get<0>(uploaded.runs[0]));
  fake::FakeProfile stored;
  ASSERT_TRUE(account_service_->GetProfile(kAlice, &stored));
  EXPECT_EQ("艾莉", stored.nick_name);

  // Storage space.
  bool space_ok = false;
  scoped_refptr<Protobuf::SpaceInfo> space = Space(kAlice, &space_ok);
  EXPECT_TRUE(space_ok);
  ASSERT_TRUE(space);
  EXPECT_EQ(2048, space->totalsize());
  EXPECT_EQ(300, space->albumusedsize());

  // Avatar: uploaded enciphered, shown in the top bar, downloaded again.
  TopBar top_bar;
  profiles->SetHeadPortraitView(&top_bar);
  const std::string avatar = PngLikeAvatar();
  CodeRecorder::Log avatar_up;
  profiles->UploadPhotoUI(L"mail", L"alice@x.cn", avatar, RecordInto<bool, int>(&avatar_up));
  ASSERT_TRUE(WaitUntil([&avatar_up]() { return !avatar_up.runs.empty(); }));
  EXPECT_EQ(std::make_tuple(true, 0), avatar_up.runs[0]);
  EXPECT_EQ(avatar, account_service_->Avatar(kAlice));
  PhotoRecorder::Log avatar_down;
  profiles->DownloadPhotoUI(L"mail", L"alice@x.cn",
                            RecordInto<bool, int, std::string>(&avatar_down));
  ASSERT_TRUE(WaitUntil([&avatar_down]() { return !avatar_down.runs.empty(); }));
  EXPECT_TRUE(std::get<0>(avatar_down.runs[0]));
  EXPECT_EQ(avatar, std::get<2>(avatar_down.runs[0]));
  EXPECT_EQ(std::vector<std::string>({avatar, avatar}), top_bar.images);
  profiles->ResetHeadPortraitView(&top_bar);

  // A push message arrives once.
  PushReceiver push;
  push_manager()->Start(push.Messages(), push.Failures());
  account_service_->QueuePush(kPushRecord);
  ASSERT_TRUE(WaitUntil([&push]() { return !push.lists.empty(); }));
  ASSERT_EQ(1u, push.lists[0]->size());
  EXPECT_EQ(L"早上好", push.lists[0]->list().front()->message);

  // Alice's cache holds an album of hers.
  scoped_refptr<Protobuf::Collection> album(new Protobuf::Collection);
  album->set_name("alice only");
  album->set_id(UniqueID::Generate().ToBytes());
  album->set_type(Protobuf::NONE);
  QueuedRecorder::Log queued;
  cache()->AppendCollection(album, data_layer_test::RecordInto<bool>(&queued));
  ASSERT_TRUE(WaitUntil([&queued]() { return !queued.runs.empty(); }));
  EXPECT_EQ(std::vector<std::string>{"alice only"}, CachedAlbumNames());

  // Log out; the pending cache write reaches alice's database.
  StopDataLayer();
  // The poll cut by the log-out reaches the failure callback as a failed
  // connection (the GUI polls without one).
  EXPECT_TRUE(push.failures.empty() || push.failures == std::vector<int32>{0});
  EXPECT_EQ(1u, push.lists.size());

  // Bob, in the same process: his own folder, an empty cache.
  StartDataLayer();
  ASSERT_EQ(AccountManager::LOGIN_STATUS_OK, LogIn(L"13800000000", L"phone", L"bobpass"));
  EXPECT_EQ(kBob, SignedInUserId(account_manager()));
  EXPECT_EQ(data_dir_.Append("77").Append("data"), DataManagerContext::GetCacheFolder());
  EXPECT_TRUE(CachedAlbumNames().empty());
  space = Space(kBob, &space_ok);
  EXPECT_TRUE(space_ok);
  ASSERT_TRUE(space);
  EXPECT_EQ(512, space->totalsize());
  // Bob's requests carry his session: the avatar asked for is his (none).
  PhotoRecorder::Log bob_avatar;
  profiles = profile_manager();
  profiles->DownloadPhotoUI(L"phone", L"13800000000",
                            RecordInto<bool, int, std::string>(&bob_avatar));
  ASSERT_TRUE(WaitUntil([&bob_avatar]() { return !bob_avatar.runs.empty(); }));
  EXPECT_EQ(std::make_tuple(true, int(fake::AccountService::kNoPicture), std::string()),
            bob_avatar.runs[0]);

  // Back to alice: her album is still there, written before the log-out.
  StopDataLayer();
  StartDataLayer();
  ASSERT_EQ(AccountManager::LOGIN_STATUS_OK, LogIn(L"alice@x.cn", L"mail", L"pass一二"));
  EXPECT_EQ(std::vector<std::string>{"alice only"}, CachedAlbumNames());

  // The account services report no event of their own on the hub.
  EXPECT_TRUE(hub_.HeardNothing());
}

// The log-in against faults of the service: each fails with its status,
// never as a success, and changes nobody's session; the next good log-in
// works.
TEST_F(AccountDayTest, LogInFaults) {
  e2e::FaultInjector faults(&service_);
  auto cert_root = [this](fake::CertError kind) {
    std::string root = service_.cert_error_root(kind);
    return root.substr(root.find("://") + 3);
  };
  const struct {
    const char* name;
    int fault;                // a FaultInjector::Kind, or -1 for none
    std::string server_path;  // empty: the fake's good root
    int status;
  } cases[] = {
      {"500", e2e::FaultInjector::kStatus500, "", AccountManager::LOGIN_STATUS_SERVER_ERROR},
      {"wrong message type", e2e::FaultInjector::kWrongType, "",
       AccountManager::LOGIN_STATUS_SERVER_ERROR},
      {"truncated message", e2e::FaultInjector::kTruncated, "",
       AccountManager::LOGIN_STATUS_SERVER_ERROR},
      {"self-signed certificate", -1, cert_root(fake::CertError::kSelfSigned),
       AccountManager::LOGIN_STATUS_NETWORK_ERROR},
      {"certificate of another host", -1, cert_root(fake::CertError::kWrongHost),
       AccountManager::LOGIN_STATUS_NETWORK_ERROR},
      {"expired certificate", -1, cert_root(fake::CertError::kExpired),
       AccountManager::LOGIN_STATUS_NETWORK_ERROR},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    if (test.fault >= 0)
      faults.Add("PUT", "login", static_cast<e2e::FaultInjector::Kind>(test.fault));
    if (!test.server_path.empty()) {
      StopDataLayer();
      StartDataLayerAt(test.server_path);
    }
    int64 user_before = SignedInUserId(account_manager());
    scoped_refptr<Protobuf::Account> account;
    EXPECT_EQ(test.status, LogIn(L"alice@x.cn", L"mail", L"pass一二", &account));
    EXPECT_FALSE(account);
    EXPECT_EQ(user_before, SignedInUserId(account_manager()));
    EXPECT_FALSE(file_util::DirectoryExists(data_dir_.Append("42")));
    if (!test.server_path.empty()) {
      StopDataLayer();
      StartDataLayer();
    }
  }
  EXPECT_EQ(3, faults.injected());
  // A slow but good reply still logs in.
  faults.Add("PUT", "login", e2e::FaultInjector::kSlow);
  EXPECT_EQ(AccountManager::LOGIN_STATUS_OK, LogIn(L"alice@x.cn", L"mail", L"pass一二"));
  EXPECT_EQ(kAlice, SignedInUserId(account_manager()));
  EXPECT_TRUE(hub_.HeardNothing());
}

// Account services answered badly: each failure is reported as one, once.
TEST_F(AccountDayTest, AccountServiceFaults) {
  ASSERT_EQ(AccountManager::LOGIN_STATUS_OK, LogIn(L"alice@x.cn", L"mail", L"pass一二"));
  e2e::FaultInjector faults(&service_);
  const struct {
    const char* name;
    e2e::FaultInjector::Kind kind;
  } cases[] = {
      {"500", e2e::FaultInjector::kStatus500},
      {"wrong message type", e2e::FaultInjector::kWrongType},
      {"truncated message", e2e::FaultInjector::kTruncated},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    faults.Add("GET", "users/default/spaceinfo", test.kind);
    bool success = true;
    scoped_refptr<Protobuf::SpaceInfo> space = Space(kAlice, &success);
    // A reply of another message type is no answer: a failure, like the
    // others. No space reaches the page.
    EXPECT_FALSE(success);
    EXPECT_FALSE(space);
  }
  EXPECT_EQ(3, faults.injected());
  // A slow reply is still a good one.
  faults.Add("GET", "users/default/spaceinfo", e2e::FaultInjector::kSlow);
  bool success = false;
  EXPECT_TRUE(Space(kAlice, &success));
  EXPECT_TRUE(success);

  // Profile and avatar answered badly.
  faults.Add("", "userinfo", e2e::FaultInjector::kTruncated);
  ProfileRecorder::Log profile;
  profile_manager()->DownloadProfileUI(L"alice@x.cn", L"mail",
                                       RecordInto<bool, scoped_refptr<Protobuf::User>>(&profile));
  ASSERT_TRUE(WaitUntil([&profile]() { return !profile.runs.empty(); }));
  EXPECT_FALSE(std::get<0>(profile.runs[0]));
  account_service_->SetAvatar(kAlice, PngLikeAvatar());
  faults.Add("", "getHeadPortrait", e2e::FaultInjector::kStatus500);
  PhotoRecorder::Log avatar;
  profile_manager()->DownloadPhotoUI(L"mail", L"alice@x.cn",
                                     RecordInto<bool, int, std::string>(&avatar));
  ASSERT_TRUE(WaitUntil([&avatar]() { return !avatar.runs.empty(); }));
  EXPECT_FALSE(std::get<0>(avatar.runs[0]));
  EXPECT_EQ("", std::get<2>(avatar.runs[0]));

  // Push polling: a failure is reported, then polling goes on and delivers.
  PushReceiver push;
  account_service_->QueuePushReply({500, "down"});
  account_service_->QueuePush(kPushRecord);
  push_manager()->Start(push.Messages(), push.Failures());
  ASSERT_TRUE(WaitUntil([&push]() { return !push.failures.empty(); }));
  EXPECT_EQ(std::vector<int32>{500}, push.failures);
  EXPECT_TRUE(push.lists.empty());
  // The retry comes 5 s after a failure, on the test's clock.
  retry_clock_->Advance(PushMessageManager::kRetryDelayMs - 1);
  RunPending();
  EXPECT_TRUE(push.lists.empty());
  retry_clock_->Advance(1);
  ASSERT_TRUE(WaitUntil([&push]() { return !push.lists.empty(); }));
  EXPECT_EQ(1u, push.lists.size());
  EXPECT_EQ(1u, push.failures.size());
  EXPECT_TRUE(hub_.HeardNothing());
  // The receiver goes with this test; the data layer goes first.
  StopDataLayer();
}

}  // namespace
