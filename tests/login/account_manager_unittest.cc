/*
 * Drives the account manager through real log-ins against a fake service on this machine, with the
 * data layer's threads running. The fixture starts the service, writes a configuration that points
 * at it, and then starts the data layer. Log-in answers arrive through callbacks, so each test
 * runs its loop until a recorder has been called, and flushes the Worker before it looks at what
 * the log-in saved. Restart stops and starts the data layer over the same data folder, which is
 * how the tests sign out and see what was remembered. Recorders are bound by plain pointer and
 * have to outlive their callbacks.
 */
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/base64.h"
#include "base/file_util.h"
#include "base/waitable_event.h"
#include "core/account/account_db.h"
#include "core/account/account_manager.h"
#include "core/account/account_places.h"
#include "core/context/configuration.h"
#include "core/context/data_manager_context.h"
#include "core/context/manager_registry.h"
#include "core/net/transfer_encryptor.h"
#include "core/net/ws_wrapper.h"
#include "core/proto/message_ref.h"
#include "tests/common/data_layer_test_env.h"
#include "tests/fake_service/fake_service.h"
#include "tests/fake_service/message_handlers.h"
#include "tests/login/login_test_util.h"

namespace {

using Brindle::AccountManager;

const std::wstring kVersion = L"1.0.0";

// The id of the signed-in user, as |account| answers it.
int64 SignedInUserId(AccountManager* account) {
  // Starts at -2 so that an id the manager never wrote differs from -1, its answer when nobody is
  // signed in.
  int64 id = -2;
  account->GetCurrentAccount(&id, nullptr, nullptr);
  return id;
}

// Records what the account manager answered; counts its own deletion.
struct LoginResult {
  bool done = false;
  // Differs from each status the tests expect, so a check cannot pass on a result that was never
  // filled in.
  int status = -1;
  scoped_refptr<Protobuf::Account> account;
  void OnLogin(AccountManager::LoginStatus s, scoped_refptr<Protobuf::Account> a) {
    done = true;
    status = s;
    account = a;
  }
};

// The call count tells an answer made of empty strings, as a fresh database gives, from no answer
// yet.
struct LastAccount {
  int calls = 0;
  std::wstring login_id;
  std::string type;
  std::string token;
  void OnLastAccount(const std::wstring& l, const std::string& t, const std::string& k) {
    ++calls;
    login_id = l;
    type = t;
    token = k;
  }
};

// Counts its calls because one callback may receive the answers to several requests.
struct Tasks {
  int calls = 0;
  std::vector<std::wstring> names;
  void OnTasks(scoped_refptr<Brindle::UserTaskNames> tasks) {
    ++calls;
    names = tasks->names;
  }
};

class AccountManagerTest : public login_test::DataLayerTest {
 protected:
  void SetUp() override {
    login_test::DataLayerTest::SetUp();
    // The service has to run first: its path, certificate bundle and transfer IV all go into the
    // configuration the data layer starts with.
    ASSERT_TRUE(service_.Start());
    StartDataLayer(service_.server_path());
  }
  void TearDown() override {
    // The data layer stops before the service, so its threads are gone by the time the server they
    // talk to disappears.
    DataManagerContext::Shutdown();
    service_.Stop();
    login_test::DataLayerTest::TearDown();
  }

  void StartDataLayer(const std::string& server_path) {
    WriteProviderConfig(data_layer_test::ProviderConfigJson(server_path, service_.ca_bundle_path(),
                                                            service_.transfer_iv()));
    ASSERT_TRUE(DataManagerContext::Initialize(data_dir_));
  }

  // The data folder and the fixture's keyring outlive the restart, so saved accounts and
  // remembered passwords are still there for the next log-in.
  void Restart(const std::string& server_path) {
    DataManagerContext::Shutdown();
    StartDataLayer(server_path);
  }

  LoginResult Login(const std::wstring& login, const std::wstring& type,
                    const std::wstring& password, bool remember) {
    LoginResult result;
    account_manager()->Login(kVersion, login, type, password, remember,
                             std::bind_front(&LoginResult::OnLogin, &result));
    // The callback writes into the local |result|, so the loop has to run until the answer has
    // come before this method returns.
    RunUntil([&result]() { return result.done; });
    FlushWorker();
    return result;
  }

  // The log-in callback may run before the Worker has queued the saving of
  // the account on DB; once the Worker has run a later task, anything posted
  // to DB from here comes after that save.
  static void FlushWorker() {
    base::WaitableEvent done(true, false);
    // With no Worker to post to, PostTask answers false and the wait is skipped; nothing would
    // ever signal the event. Log-ins made while the data layer is stopped depend on this.
    if (BrindleThread::PostTask(BrindleThread::WORKER, FROM_HERE, [&done]() { done.Signal(); }))
      done.Wait();
  }

  LastAccount GetLastAccount() {
    LastAccount last;
    account_manager()->GetLastAccount(std::bind_front(&LastAccount::OnLastAccount, &last));
    RunUntil([&last]() { return last.calls > 0; });
    // The callback stays with the manager; take it back before |last| goes.
    account_manager()->GetLastAccount(nullptr);
    // Runs what is still queued on this loop while |last| exists.
    RunPending();
    return last;
  }

  void AddUser(const std::string& login, const std::string& password, int64 id,
               const std::string& nick) {
    data_layer_test::AddAccount(&service_, login, password, id, nick);
  }

  // Replaces the log-in handler by one answering |response|.
  void AnswerLoginWith(const fake::FakeResponse& response) {
    // The lambda holds its own copy of the response and gives it for each log-in request until the
    // handler is replaced.
    service_.AddHandler("PUT", "login", [response](const fake::FakeRequest&) { return response; });
  }

  // Builds an otherwise complete reply in which only the id and the key vary. The login and type
  // are the ones LogInStatusTable signs in with.
  scoped_refptr<Protobuf::Account> ReplyAccount(int64 id, const std::string& key_base64) {
    scoped_refptr<Protobuf::Account> account(new Protobuf::Account);
    account->set_user_id(id);
    account->set_login_id("odd@x.cn");
    account->set_account_type("mail");
    account->set_nick_name("odd");
    account->set_encrypt_key(key_base64);
    return account;
  }

  fake::FakeService service_;
};

TEST_F(AccountManagerTest, LogInStatusTable) {
  // Sixteen bytes make an acceptable key; the table below has one of 15 bytes, which must end in
  // status 4.
  const std::string kGoodKey = base::Base64Encode(std::string(16, 'k'));
  // A well-formed message of a type other than Account, for the case where the reply parses but is
  // not what a log-in expects.
  scoped_refptr<Protobuf::User> user(new Protobuf::User);
  user->set_login_id("x");
  user->set_account_type("y");
  scoped_refptr<Protobuf::Account> coded = ReplyAccount(9, kGoodKey);
  // This code comes back as the status, and it is the one case in the table where a failed log-in
  // still passes its account to the caller.
  coded->set_login_code(static_cast<Protobuf::LoginCode>(2));

  struct Case {
    const char* name;
    fake::FakeResponse response;
    int status;
    bool account_passed;
  };
  // A numeric text decides the status even when the HTTP status is 500 and the text has blanks
  // around it: " 122\n" gives 1, just as "122" does. Text that is no known number gives 4, and so
  // do replies that cannot be used as an account.
  std::vector<Case> cases = {
      {"text 120", fake::FakeResponse::Text(200, "120"), 6, false},
      {"text 125", fake::FakeResponse::Text(200, "125"), 2, false},
      {"text 122", fake::FakeResponse::Text(200, "122"), 1, false},
      {"text 122 with status 500", fake::FakeResponse::Text(500, " 122\n"), 1, false},
      {"text 121", fake::FakeResponse::Text(200, "121"), 4, false},
      {"500 without a message", fake::FakeResponse::Text(500, "oops"), 4, false},
      {"500 with an account", fake::MessageResponse(service_, *ReplyAccount(9, kGoodKey), ""), 6,
       false},
      {"login code set", fake::MessageResponse(service_, *coded, ""), 2, true},
      {"message of another type", fake::MessageResponse(service_, *user, ""), 4, false},
      {"key of 15 bytes",
       fake::MessageResponse(service_, *ReplyAccount(9, base::Base64Encode(std::string(15, 'k'))),
                             ""),
       4, false},
      {"key that is not Base64", fake::MessageResponse(service_, *ReplyAccount(9, "%%%"), ""), 4,
       false},
      {"unknown message type",
       fake::FakeResponse::Bytes(200, "application/vnd.google.protobuf", "xx")
           .Header("protobuf-type", "Protobuf.NoSuchThing"),
       4, false},
  };
  // Index 6 is "500 with an account": the body alone would be a good log-in, but the HTTP status
  // must win. A case added above it shifts this index.
  cases[6].response.status = 500;
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    AnswerLoginWith(test.response);
    // Taken before each log-in, so the check below holds whoever is signed in at that point.
    int64 user_before = SignedInUserId(account_manager());
    LoginResult result = Login(L"odd@x.cn", L"mail", L"secret", false);
    EXPECT_EQ(test.status, result.status);
    EXPECT_EQ(test.account_passed, result.account.get() != nullptr);
    if (test.account_passed) {
      EXPECT_EQ(2, result.account->login_code());
    }
    // A failed log-in switches to nobody.
    EXPECT_EQ(user_before, SignedInUserId(account_manager()));
  }
  // The request carried the account, over TLS, with the version.
  fake::FakeRequest request = service_.RequestsFor("login").back();
  // This is the request of the table's last case; the service records requests whatever it
  // answers.
  EXPECT_TRUE(request.tls);
  EXPECT_EQ("1.0.0", request.Query("version"));
  scoped_refptr<Protobuf::Account> sent(new Protobuf::Account);
  ASSERT_TRUE(fake::ParseRequestMessage(service_, request, "", sent.get()));
  EXPECT_EQ("odd@x.cn", sent->login_id());
  EXPECT_EQ("secret", sent->password());
}

TEST_F(AccountManagerTest, FailedTransportIsNetworkError) {
  for (fake::CertError kind : {fake::CertError::kSelfSigned, fake::CertError::kWrongHost}) {
    std::string root = service_.cert_error_root(kind);
    Restart(root.substr(root.find("://") + 3));
    LoginResult result = Login(L"u@x.cn", L"mail", L"pw", false);
    EXPECT_EQ(AccountManager::LOGIN_STATUS_NETWORK_ERROR, result.status);
  }
  // A service is started just to get a valid path and then stopped, so that nothing listens there
  // any more.
  fake::FakeService closed;
  ASSERT_TRUE(closed.Start());
  std::string server_path = closed.server_path();
  closed.Stop();
  Restart(server_path);
  EXPECT_EQ(AccountManager::LOGIN_STATUS_NETWORK_ERROR, Login(L"u", L"t", L"p", false).status);

  // With the data layer stopped there is no session, so no manager; one
  // without the data layer's threads cannot start a log-in, and the caller
  // hears so.
  DataManagerContext::Shutdown();
  EXPECT_EQ(nullptr, AccountManager::GetInstance());
  // Makes a manager without starting the data layer. Login's flush then finds no Worker and
  // returns at once.
  BeginSession();
  EXPECT_EQ(AccountManager::LOGIN_STATUS_NETWORK_ERROR, Login(L"u", L"t", L"p", false).status);
  data_owner_->EndSession(false);
  DataManagerContext::Shutdown();
  // Brings the data layer back, so that TearDown meets the state SetUp left.
  StartDataLayer(service_.server_path());
}

TEST_F(AccountManagerTest, NoCurrentAccountBeforeLogIn) {
  // The values are filled in beforehand to show that the manager overwrites all three, rather than
  // leaving them alone when nobody is signed in.
  int64 id = 5;
  std::wstring login = L"x", type = L"y";
  account_manager()->GetCurrentAccount(&id, &login, &type);
  EXPECT_EQ(-1, id);
  EXPECT_EQ(L"", login);
  EXPECT_EQ(L"", type);
}

TEST_F(AccountManagerTest, FreshDatabaseHasNoLastAccount) {
  LastAccount last = GetLastAccount();
  // No saved account is still an answer: the callback runs once, with empty strings, so a caller
  // need not wait in vain.
  EXPECT_EQ(1, last.calls);
  EXPECT_EQ(L"", last.login_id);
  EXPECT_EQ("", last.type);
  EXPECT_EQ("", last.token);
}

// Places of a test's own: a folder, and the users it was told signed in.
class RecordingPlaces : public Brindle::AccountPlaces {
 public:
  explicit RecordingPlaces(const FilePath& folder) : folder_(folder) {}
  FilePath AccountDataFolder() override { return folder_; }
  void OpenSignedInUser(const std::wstring& user_id) override { signed_in.push_back(user_id); }

  std::vector<std::wstring> signed_in;  // written on Worker, read once it is flushed

 private:
  FilePath folder_;
};

// A manager built with places of its own keeps "system.db" in their folder
// and tells them, not the process's data layer, who signed in.
TEST_F(AccountManagerTest, WorksInThePlacesItIsBuiltWith) {
  AddUser("alice@x.cn", "pw", 42, "alice");
  const FilePath folder = data_dir_.Append("own places");
  ASSERT_TRUE(file_util::CreateDirectory(folder));
  // Declared outside the block because the manager is given a pointer to it and must be gone
  // first.
  RecordingPlaces places(folder);
  {
    // Shares the fixture's transport and keyring; only the places differ from those of the
    // process.
    AccountManager manager(&places, transport(), &keyring_);
    LoginResult result;
    manager.Login(kVersion, L"alice@x.cn", L"mail", L"pw", false,
                  std::bind_front(&LoginResult::OnLogin, &result));
    RunUntil([&result]() { return result.done; });
    FlushWorker();
    ASSERT_EQ(AccountManager::LOGIN_STATUS_OK, result.status);
    EXPECT_EQ(std::vector<std::wstring>{L"42"}, places.signed_in);
    // The process's data layer must not have moved to user 42's folder, since the sign-in was
    // reported to |places| instead.
    EXPECT_NE(data_dir_.Append("42"), DataManagerContext::GetCurUserFolder());

    LastAccount last;
    manager.GetLastAccount(std::bind_front(&LastAccount::OnLastAccount, &last));
    RunUntil([&last]() { return last.calls > 0; });
    // Takes the callback back, as GetLastAccount does, because |last| ends before the manager.
    manager.GetLastAccount(nullptr);
    EXPECT_EQ(L"alice@x.cn", last.login_id);
    EXPECT_TRUE(file_util::PathExists(folder.Append("system.db")));

    // Final comes while the data layer's threads still run, before they are shut down.
    manager.Final();
    // The manager goes once DB, where it closes its database, has stopped.
    DataManagerContext::Shutdown();
  }
}

TEST_F(AccountManagerTest, TheRoadOfALogIn) {
  AddUser("alice@x.cn", "pass一", 42, "爱丽丝");
  AddUser("13800000000", "other", 77, "bob");
  // Only the first entry counts. The second has status false, the third has no status, 5 is not an
  // object, and the trailing comma must not spoil the list.
  service_.SetUserTasks(42,
                        "[{\"status\":true,\"taskName\":\"上传照片\"},{\"status\":false,"
                        "\"taskName\":\"b\"},{\"taskName\":\"c\"},5,]");

  // Log in as alice, remembering the password.
  LoginResult result = Login(L"alice@x.cn", L"mail", L"pass一", true);
  ASSERT_EQ(AccountManager::LOGIN_STATUS_OK, result.status);
  ASSERT_TRUE(result.account);
  EXPECT_EQ(42, result.account->user_id());
  EXPECT_EQ("爱丽丝", result.account->nick_name());
  EXPECT_EQ(42, SignedInUserId(account_manager()));
  // Signing in creates the user's own folder, named after the id, with "data" inside it.
  EXPECT_TRUE(file_util::DirectoryExists(data_dir_.Append("42").Append("data")));
  EXPECT_EQ(data_dir_.Append("42"), DataManagerContext::GetCurUserFolder());
  int64 id = 0;
  std::wstring login, type;
  account_manager()->GetCurrentAccount(&id, &login, &type);
  EXPECT_EQ(42, id);
  EXPECT_EQ(L"alice@x.cn", login);
  EXPECT_EQ(L"mail", type);

  // The user's transfer key is installed: the enciphered task list reads.
  Tasks tasks;
  account_manager()->GetUserTasks(std::bind_front(&Tasks::OnTasks, &tasks));
  RunUntil([&tasks]() { return tasks.calls > 0; });
  EXPECT_EQ(std::vector<std::wstring>{L"上传照片"}, tasks.names);

  // The account row and the current-account keys; the password is in the
  // keyring, the file holds only the marker.
  LastAccount last = GetLastAccount();
  EXPECT_EQ(L"alice@x.cn", last.login_id);
  EXPECT_EQ("mail", last.type);
  EXPECT_EQ(AccountDB::kKeyringTokenMarker, last.token);
  std::string kept;
  EXPECT_TRUE(keyring_.Lookup("alice@x.cn", "mail", &kept));
  EXPECT_EQ("pass一", kept);
  std::string account_value;
  // The type is also kept in the configuration, apart from the account row, so it is checked there
  // on its own.
  EXPECT_TRUE(Brindle::Configuration::Create(false)->GetValue("curAccountType", &account_value));
  EXPECT_EQ("mail", account_value);

  // Log out, log in as another user without remembering.
  Restart(service_.server_path());
  // Becomes the last account although nothing is to be remembered: the row is saved with an empty
  // token, and the keyring gets no entry.
  result = Login(L"13800000000", L"phone", L"other", false);
  ASSERT_EQ(AccountManager::LOGIN_STATUS_OK, result.status);
  EXPECT_EQ(77, SignedInUserId(account_manager()));
  EXPECT_EQ(data_dir_.Append("77").Append("data"), DataManagerContext::GetCacheFolder());
  last = GetLastAccount();
  EXPECT_EQ(L"13800000000", last.login_id);
  EXPECT_EQ("phone", last.type);
  EXPECT_EQ("", last.token);
  EXPECT_FALSE(keyring_.Lookup("13800000000", "phone", &kept));

  // Back to alice with the remembered password.
  Restart(service_.server_path());
  LoginResult again;
  // The marker is not a password. The manager has to fetch "pass一" from the keyring, or the
  // service would not accept the log-in.
  account_manager()->LoginWithToken(kVersion, L"alice@x.cn", L"mail",
                                    AccountDB::kKeyringTokenMarker, true,
                                    std::bind_front(&LoginResult::OnLogin, &again));
  RunUntil([&again]() { return again.done; });
  FlushWorker();
  EXPECT_EQ(AccountManager::LOGIN_STATUS_OK, again.status);
  EXPECT_EQ(42, SignedInUserId(account_manager()));

  // Alice again, now without remembering: the keyring forgets her.
  Restart(service_.server_path());
  // The row from the earlier log-in still holds the marker, so this one must both blank the token
  // and remove the keyring entry.
  ASSERT_EQ(AccountManager::LOGIN_STATUS_OK,
            Login(L"alice@x.cn", L"mail", L"pass一", false).status);
  EXPECT_EQ("", GetLastAccount().token);
  EXPECT_FALSE(keyring_.Lookup("alice@x.cn", "mail", &kept));

  // Without a remembered password the token log-in goes nowhere.
  LoginResult no_password;
  account_manager()->LoginWithToken(kVersion, L"alice@x.cn", L"mail",
                                    AccountDB::kKeyringTokenMarker, true,
                                    std::bind_front(&LoginResult::OnLogin, &no_password));
  size_t requests = service_.RequestsFor("login").size();
  RunUntil([&no_password]() { return no_password.done; });
  // The marker now points at an entry that is gone, so the caller is told of a wrong password
  // without the server being asked.
  EXPECT_EQ(AccountManager::LOGIN_STATUS_WRONG_PASSWORD, no_password.status);
  EXPECT_EQ(requests, service_.RequestsFor("login").size());
}

TEST_F(AccountManagerTest, UnreachableKeyringRemembersNothing) {
  AddUser("alice@x.cn", "pw", 42, "a");
  keyring_.set_available(false);
  // The log-in itself must still succeed. The saved token is empty: a marker would promise a
  // password the keyring does not have, and the password itself must not fall back into the file.
  ASSERT_EQ(AccountManager::LOGIN_STATUS_OK, Login(L"alice@x.cn", L"mail", L"pw", true).status);
  EXPECT_EQ("", GetLastAccount().token);
}

TEST_F(AccountManagerTest, UserTasksCallbacks) {
  AddUser("alice@x.cn", "pw", 42, "a");
  ASSERT_EQ(AccountManager::LOGIN_STATUS_OK, Login(L"alice@x.cn", L"mail", L"pw", false).status);

  // Two requests before the first answer: both answers reach the second
  // callback.
  service_.SetUserTasks(42, "[{\"status\":true,\"taskName\":\"a\"}]");
  Tasks first, second;
  AccountManager* manager = account_manager();
  manager->GetUserTasks(std::bind_front(&Tasks::OnTasks, &first));
  manager->GetUserTasks(std::bind_front(&Tasks::OnTasks, &second));
  // The manager keeps one tasks callback, and the later one replaces the earlier. Waiting for two
  // calls shows that the first request's answer was redirected, not dropped.
  RunUntil([&second]() { return second.calls == 2; });
  EXPECT_EQ(0, first.calls);

  // Only the list's true-status objects count; an empty list still answers.
  service_.SetUserTasks(42, "[]");
  Tasks empty;
  // Replaces |second| as the callback, so the empty list is counted here from zero.
  manager->GetUserTasks(std::bind_front(&Tasks::OnTasks, &empty));
  RunUntil([&empty]() { return empty.calls == 1; });
  EXPECT_TRUE(empty.names.empty());
}

TEST_F(AccountManagerTest, FinalDropsALogInInFlight) {
  service_.AddHandler("PUT", "login", [](const fake::FakeRequest&) {
    fake::FakeResponse response = fake::FakeResponse::Text(200, "120");
    // The service holds the request open instead of answering, so the text above never reaches the
    // manager.
    response.hang = true;
    return response;
  });
  using Status = AccountManager::LoginStatus;
  // Unlike LoginResult, this log also notes when the callback itself is destroyed.
  data_layer_test::Recorder<Status, scoped_refptr<Protobuf::Account> >::Log log;
  account_manager()->Login(
      kVersion, L"u", L"t", L"p", false,
      data_layer_test::RecordInto<Status, scoped_refptr<Protobuf::Account> >(&log));
  // Makes sure the request has reached the service; otherwise the shut-down could come before the
  // log-in was under way.
  ASSERT_TRUE(service_.WaitForHangingCount(1));
  DataManagerContext::Shutdown();
  // Gives an answer wrongly posted to this loop the chance to run, so that the check for no runs
  // means something.
  RunPending();
  EXPECT_TRUE(log.runs.empty());
  // The dropped log-in must also let go of its callback, and with it whatever the callback holds.
  EXPECT_TRUE(log.deleted);
  StartDataLayer(service_.server_path());
}

}  // namespace
