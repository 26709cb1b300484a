/*
 * Signs a user in, by password or by one kept in the keyring, and answers questions about the last
 * account, the current account and the user's tasks. A log-in moves to the Worker thread, which
 * sends the request and turns the reply into a status; the callback then runs on the UI thread
 * while the DB thread saves the account. The signed-in account and its user id are shared between
 * threads under a lock. Final ends all this: it stops the Worker side first and then has the
 * database closed on the DB thread.
 */
#include "core/account/account_manager.h"

#include <cctype>
#include <memory>
#include <utility>

#include "base/base64.h"
#include "base/json_reader.h"
#include "base/logging.h"
#include "base/once_closure.h"
#include "base/string_number_conversions.h"
#include "base/utf_string_conversions.h"
#include "base/waitable_event.h"
#include "base/weak_ptr.h"
#include "core/account/account_db.h"
#include "core/account/account_places.h"
#include "core/account/password_keyring.h"
#include "core/net/data_request.h"
#include "core/net/net_errors.h"
#include "core/net/resource_response_info.h"
#include "core/net/url_request_status.h"
#include "core/net/ws_client.h"
#include "core/net/ws_wrapper.h"
#include "core/runtime/brindle_thread.h"
#include "core/runtime/instance_slot.h"
#include "core/sql/meta_table.h"

namespace Brindle {

namespace {

const char kAccountTypeName[] = "Protobuf.Account";
const size_t kTransferKeySize = 16;

// The leading decimal integer of a reply text: white space skipped, an
// optional sign, then digits; 0 when there is none.
int LeadingInteger(const std::string& body) {
  // For example, " 120 denied" gives 120, "-5x" gives -5, and a text that starts with a letter
  // gives 0.
  size_t i = 0;
  while (i < body.size() && isspace(static_cast<unsigned char>(body[i]))) ++i;
  bool negative = false;
  if (i < body.size() && (body[i] == '+' || body[i] == '-')) negative = body[i++] == '-';
  int64 value = 0;
  for (; i < body.size() && isdigit(static_cast<unsigned char>(body[i])); ++i) {
    value = value * 10 + (body[i] - '0');
    // The test follows each digit, so value was at most 2147483647 before the last step and is at
    // most 21474836479 now, far from overflowing 64 bits.
    if (value > 0x7fffffff) break;  // no code is that long
  }
  return static_cast<int>(negative ? -value : value);
}

// Whether |text| is the Base64 form of a 16-byte transfer key.
bool IsTransferKey(const std::string& text) {
  std::string raw;
  // The length is checked on the decoded bytes: 16 of them take 24 Base64 characters, padding
  // included.
  return base::Base64Decode(text, &raw) && raw.size() == kTransferKeySize;
}

}  // namespace

namespace internal {

// One log-in request: its reply, and what a successful log-in hands to the
// keyring.
class LoginRequest : public ReplyCollector {
 public:
  LoginRequest(ReplyCollector::Owner* manager, bool remember, const std::string& password)
      : ReplyCollector(manager), remember(remember), password(password) {}

  // Both travel with the request because OnReplyCompleted receives nothing but the reply;
  // SaveAccount needs them once the log-in has succeeded.
  const bool remember;
  const std::string password;

 private:
  ~LoginRequest() override {}
};

// Runs Uninitialize on the Worker for Final, which waits for the event. The
// event is also signalled when the step is destroyed unrun, so Final never
// waits for ever.
class UninitializeTask {
 public:
  UninitializeTask(AccountManager* manager, base::WaitableEvent* event)
      : m_manager(manager), m_event(event) {}
  ~UninitializeTask() {
    if (m_event) m_event->Signal();
  }
  void Run() {
    // The pointer is cleared before the call because Uninitialize signals the event itself. The
    // event lives on the stack of Final, which may return as soon as it is signalled, so the
    // destructor must not touch it afterwards.
    base::WaitableEvent* event = m_event;
    m_event = nullptr;
    m_manager->Uninitialize(event);
  }

 private:
  AccountManager* m_manager;
  base::WaitableEvent* m_event;
};

}  // namespace internal

AccountManager::AccountManager(AccountPlaces* places, WSWrapper* transport,
                               PasswordKeyring* keyring)
    : m_places(places),
      m_transport(transport),
      m_keyring(keyring),
      m_accountDB(nullptr),
      m_accountDBOpened(false),
      m_metaTable(nullptr),
      m_uninitialize(false),
      m_weakFactory(this) {}

AccountManager::~AccountManager() {
  // Detaching keeps a request that outlives the manager from reporting to it.
  DropLoginRequest();
  // Normally closed on DB by Final; by now every data-layer thread is gone.
  m_metaTable = nullptr;
  delete m_accountDB;
}

void AccountManager::Login(const std::wstring& version, const std::wstring& login_id,
                           const std::wstring& account_type, const std::wstring& password,
                           bool remember, LoginCallback callback) {
  m_loginCallback = std::move(callback);
  LOG(INFO) << "AccountManager::Login";

  // The step on the Worker shares this message by reference count. It holds the manager by a plain
  // pointer, though, so the manager must outlive the step; the steps posted to the UI thread use a
  // weak pointer instead.
  scoped_refptr<Protobuf::Account> account(new Protobuf::Account);
  account->set_login_id(WideToUTF8(login_id));
  account->set_account_type(WideToUTF8(account_type));
  account->set_password(WideToUTF8(password));
  if (!BrindleThread::PostTask(
          BrindleThread::WORKER, FROM_HERE,
          [this, version, account, remember] { AsyncLogin(version, account, remember); })) {
    // No Worker: the log-in cannot start; the caller still hears of it.
    BrindleThread::PostTask(
        BrindleThread::UI, FROM_HERE,
        base::BindWeak(m_weakFactory.GetWeakPtr(), &AccountManager::RunLoginCallback,
                       static_cast<int>(LOGIN_STATUS_NETWORK_ERROR),
                       scoped_refptr<Protobuf::Account>()));
  }
}

void AccountManager::LoginWithToken(const std::wstring& version, const std::wstring& login_id,
                                    const std::wstring& account_type, const std::string& token,
                                    bool remember, LoginCallback callback) {
  // One log-in at a time: the program stops here if an earlier callback is still waiting.
  // RunLoginCallback empties the member before it runs the callback, so the callback itself may
  // call this method.
  CHECK(!m_loginCallback);
  m_loginCallback = std::move(callback);
  LOG(INFO) << "AccountManager::LoginWithToken";

  scoped_refptr<Protobuf::Account> account(new Protobuf::Account);
  account->set_login_id(WideToUTF8(login_id));
  account->set_account_type(WideToUTF8(account_type));
  // The keyring may block (D-Bus), so it is asked on the Worker.
  if (!BrindleThread::PostTask(BrindleThread::WORKER, FROM_HERE,
                               [this, version, account, token, remember] {
                                 AsyncLoginWithToken(version, account, token, remember);
                               })) {
    // No Worker: the log-in cannot start; the caller still hears of it.
    BrindleThread::PostTask(
        BrindleThread::UI, FROM_HERE,
        base::BindWeak(m_weakFactory.GetWeakPtr(), &AccountManager::RunLoginCallback,
                       static_cast<int>(LOGIN_STATUS_NETWORK_ERROR),
                       scoped_refptr<Protobuf::Account>()));
  }
}

void AccountManager::AsyncLoginWithToken(std::wstring version,
                                         scoped_refptr<Protobuf::Account> account,
                                         std::string token, bool remember) {
  std::string password;
  // The token is no password, only a sign that the keyring should hold one. An empty token skips
  // the lookup, and both cases end as a wrong password without a request to the service.
  if (token.empty() ||
      !m_keyring->Lookup(account->login_id(), account->account_type(), &password)) {
    LOG(WARNING) << "No remembered password is kept for the account.";
    OnLoginFailed(LOGIN_STATUS_WRONG_PASSWORD, nullptr);
    return;
  }
  // From here on the log-in is the same as one with a typed password, so with remember set
  // SaveAccount stores this password again, and without it the keyring entry is removed.
  account->set_password(password);
  AsyncLogin(version, account, remember);
}

void AccountManager::AsyncLogin(std::wstring version, scoped_refptr<Protobuf::Account> account,
                                bool remember) {
  LOG(INFO) << "AccountManager::AsyncLogin";
  // After shut-down has begun no request may start. The callback is not told, as Uninitialize
  // drops it.
  if (m_uninitialize.load()) return;
  scoped_refptr<Transfer::WSClient> client = m_transport->Login(version, account.get());
  // An earlier request still under way is detached before the new one takes its place, so its late
  // reply cannot be taken for the answer to this log-in.
  DropLoginRequest();
  m_loginRequest = new internal::LoginRequest(this, remember, account->password());
  // What to collect from the reply is set before Start: the account message for the result, and
  // the raw body for the numeric code that OnReplyCompleted looks for.
  m_loginRequest->ExpectMessage(kAccountTypeName);
  m_loginRequest->KeepBody();
  if (!m_loginRequest->Start(client)) {
    DropLoginRequest();
    OnLoginFailed(LOGIN_STATUS_NETWORK_ERROR, nullptr);
  }
}

void AccountManager::DropLoginRequest() {
  // The member is emptied first, and the local reference keeps the request alive until Detach has
  // returned.
  scoped_refptr<internal::LoginRequest> request;
  request.swap(m_loginRequest);
  if (request) request->Detach();
}

void AccountManager::OnReplyCompleted(ReplyCollector* reply) {
  // The cast holds only while each collector started with this manager as its owner is a
  // LoginRequest; another kind would need a way to tell them apart.
  const internal::LoginRequest* request = static_cast<internal::LoginRequest*>(reply);
  scoped_refptr<Protobuf::Account> account = reply->Message<Protobuf::Account>();
  // The result is settled in two passes. The first, from the reply's form and its HTTP status, is
  // provisional, and the chain after it may replace it.
  int result = LOGIN_STATUS_OK;
  if (reply->wrong_data())
    result = LOGIN_STATUS_SERVER_ERROR;
  else if (reply->status_code() != 0 && reply->status_code() != 200)
    result = LOGIN_STATUS_WRONG_PASSWORD;
  // A code in the body outranks both the HTTP status and the transport result: status 401 with the
  // body "125" is first taken for a wrong password and ends as LOGIN_STATUS_VERSION_UNSUPPORTED.
  // Only without a known code do a failed request and then a missing account message decide.
  const int code = LeadingInteger(reply->body());
  if (code == 120)
    result = LOGIN_STATUS_WRONG_PASSWORD;
  else if (code == 125)
    result = LOGIN_STATUS_VERSION_UNSUPPORTED;
  else if (code == 122)
    result = LOGIN_STATUS_FAILED;
  else if (!reply->request_status().is_success())
    result = reply->request_status().os_error() == net::ERR_CERT_CLOCK_WRONG
                 ? LOGIN_STATUS_CLOCK_WRONG
                 : LOGIN_STATUS_NETWORK_ERROR;
  else if (!account)
    result = LOGIN_STATUS_SERVER_ERROR;

  if (result != LOGIN_STATUS_OK) {
    OnLoginFailed(result, nullptr);
  } else if (account->has_login_code() && account->login_code() != 0) {
    // A nonzero login code refuses the log-in although the account arrived. This is the one
    // failure that passes the account on, so the callback can read the details.
    OnLoginFailed(LOGIN_STATUS_VERSION_UNSUPPORTED, account);
  } else if (!IsTransferKey(account->encrypt_key())) {
    // Without the user's own key the session would go on under the
    // previous user's key: the log-in fails instead.
    LOG(ERROR) << "The log-in reply carries no usable transfer key.";
    OnLoginFailed(LOGIN_STATUS_SERVER_ERROR, nullptr);
  } else {
    OnLoginOK(account, request->remember, request->password);
  }
}

void AccountManager::OnLoginOK(scoped_refptr<Protobuf::Account> account, bool remember,
                               const std::string& password) {
  {
    // Account and user id change under one lock, so GetCurrentAccount cannot see the new account
    // with the previous id.
    base::AutoLock lock(m_accountLock);
    m_account = account;
    m_userId = account->user_id();
  }
  LOG(INFO) << "AccountManager::OnLoginOK";
  // The user's places and transfer key are set before the callback is posted, so whatever it
  // starts already works with the new user's.
  m_places->OpenSignedInUser(UTF8ToWide(base::Int64ToString(account->user_id())));
  m_transport->SetTransferKey(account->encrypt_key());

  BrindleThread::PostTask(
      BrindleThread::UI, FROM_HERE,
      base::BindWeak(m_weakFactory.GetWeakPtr(), &AccountManager::RunLoginCallback,
                     static_cast<int>(LOGIN_STATUS_OK), account));
  // The step takes its own copy of the password. It is not ordered against the UI step above: the
  // callback may run before the account has been saved.
  BrindleThread::PostTask(BrindleThread::DB, FROM_HERE, [this, account, remember, password] {
    SaveAccount(account, remember, password);
  });
  // This comes last because password refers into the request, and this may be the last reference
  // to it.
  m_loginRequest = nullptr;
}

void AccountManager::OnLoginFailed(int status, scoped_refptr<Protobuf::Account> account) {
  LOG(INFO) << "AccountManager::OnLoginFailed";
  BrindleThread::PostTask(BrindleThread::UI, FROM_HERE,
                          base::BindWeak(m_weakFactory.GetWeakPtr(),
                                         &AccountManager::RunLoginCallback, status, account));
  m_loginRequest = nullptr;
}

void AccountManager::RunLoginCallback(int status, scoped_refptr<Protobuf::Account> account) {
  // Taken out first: the callback may start the next log-in.
  LoginCallback callback = std::move(m_loginCallback);
  std::move(callback).Run(static_cast<LoginStatus>(status), account);
}

void AccountManager::SaveAccount(scoped_refptr<Protobuf::Account> account, bool remember,
                                 std::string password) {
  if (!EnsureAccountDB()) return;
  // The message is shared with the UI thread: it is only read here.
  const std::string& login_id = account->login_id();
  const std::string& account_type = account->account_type();
  PasswordKeyring* keyring = m_keyring;
  std::string token;
  // The marker is written only after the keyring has taken the password, so a row does not promise
  // one that was refused.
  if (remember && !password.empty() && keyring->Store(login_id, account_type, password)) {
    token = AccountDB::kKeyringTokenMarker;
  } else {
    if (remember)
      LOG(WARNING) << "The password could not be kept in the keyring; it is not remembered.";
    // An entry from an earlier log-in goes too: signing in without remember forgets a password
    // that was remembered before.
    keyring->Remove(login_id, account_type);
  }
  m_accountDB->SaveAccount(login_id, account_type, account->nick_name(), token);
  m_metaTable->SetValue("curAccount", login_id);
  m_metaTable->SetValue("curAccountType", account_type);
}

void AccountManager::GetLastAccount(LastAccountCallback callback) {
  m_lastAccountCallback = std::move(callback);
  BrindleThread::PostTask(BrindleThread::DB, FROM_HERE, [this] { AsyncGetLastAccount(); });
}

void AccountManager::AsyncGetLastAccount() {
  // If the database cannot be used, no answer is posted and the callback does not run.
  if (!EnsureAccountDB()) return;
  std::string login_id;
  std::string account_type;
  m_metaTable->GetValue("curAccount", &login_id);
  m_metaTable->GetValue("curAccountType", &account_type);
  std::string token;
  // Without a row the callback gets an empty token, which LoginWithToken treats as no remembered
  // password.
  if (!m_accountDB->GetAccount(login_id, account_type, nullptr, &token)) token.clear();
  BrindleThread::PostTask(
      BrindleThread::UI, FROM_HERE,
      base::BindWeak(m_weakFactory.GetWeakPtr(), &AccountManager::OnGetLastAccount,
                     UTF8ToWide(login_id), account_type, token));
}

void AccountManager::OnGetLastAccount(std::wstring login_id, std::string account_type,
                                      std::string token) {
  // A copy runs: the callback may replace the kept one.
  LastAccountCallback callback = m_lastAccountCallback;
  callback.Run(login_id, account_type, token);
}

void AccountManager::GetCurrentAccount(int64* user_id, std::wstring* login_id,
                                       std::wstring* account_type) {
  // Only the reference and the id are copied under the lock; the text conversions run after it is
  // released, on a message the local reference keeps alive.
  scoped_refptr<Protobuf::Account> account;
  int64 signed_in = -1;
  {
    base::AutoLock lock(m_accountLock);
    account = m_account;
    signed_in = m_userId;
  }
  if (!account) {
    // Without an account the id still comes from the stored member, while the names are cleared.
    // Each output may be null.
    if (user_id) *user_id = signed_in;
    if (login_id) login_id->clear();
    if (account_type) account_type->clear();
    return;
  }
  if (user_id) *user_id = account->user_id();
  if (login_id) *login_id = UTF8ToWide(account->login_id());
  if (account_type) *account_type = UTF8ToWide(account->account_type());
}

void AccountManager::GetCurrentAccount(std::wstring* login_id, std::wstring* account_type) {
  GetCurrentAccount(nullptr, login_id, account_type);
}

void AccountManager::GetUserTasks(UserTasksCallback callback) {
  m_userTasksCallback = std::move(callback);
  scoped_refptr<DataRequest> request(new DataRequest(m_transport->GetUserTasks()));
  request->SetCallback(base::BindWeak(m_weakFactory.GetWeakPtr(), &AccountManager::OnGetUserTasks));
  request->Start();
}

void AccountManager::OnGetUserTasks(void* context, scoped_refptr<base::RefCountedString> body) {
  // Uninitialize may have dropped the callback while the request was under way.
  if (!m_userTasksCallback) return;
  nlohmann::json root;
  // A missing body, invalid JSON or a root that is no array ends here without running the
  // callback; an empty array goes on and yields an empty list.
  if (!body || !base::JSONReader::Read(body->data(), &root) || !root.is_array()) return;
  scoped_refptr<UserTaskNames> tasks(new UserTaskNames);
  for (const nlohmann::json& element : root) {
    if (!element.is_object()) continue;
    bool status = false;
    std::string name;
    // Only tasks with a true status and a name count:
    // [{"status":true,"taskName":"a"},{"status":false,"taskName":"b"},7] yields just "a".
    if (base::JSONGetBool(element, "status", &status) && status &&
        base::JSONGetString(element, "taskName", &name)) {
      tasks->names.push_back(UTF8ToWide(name));
    }
  }
  // A copy runs, so the callback may call GetUserTasks again and replace the member meanwhile.
  UserTasksCallback callback = m_userTasksCallback;
  callback.Run(tasks);
}

void AccountManager::Final() {
  // The event is on the stack, so Final must not return while the step can still signal it. Final
  // must not be called on the Worker either: it would wait for a step that only its own thread can
  // run.
  base::WaitableEvent event(true, false);
  auto step = std::make_unique<internal::UninitializeTask>(this, &event);
  if (BrindleThread::PostTask(BrindleThread::WORKER, FROM_HERE,
                              [step = std::move(step)] { step->Run(); })) {
    event.Wait();
  } else {
    // No Worker: nothing runs beside us, so finish here.
    Uninitialize(nullptr);
  }
}

void AccountManager::Uninitialize(base::WaitableEvent* event) {
  // The flag goes up before anything is torn down, so that a later AsyncLogin starts no request
  // and EnsureAccountDB does not open the database again once it is closed.
  m_uninitialize.store(true);
  DropLoginRequest();
  // The database belongs to the DB thread and is closed there. Final does not wait for this step,
  // so the manager has to stay alive until the DB thread has run it.
  BrindleThread::PostTask(BrindleThread::DB, FROM_HERE, [this] { CloseAccountDB(); });
  m_loginCallback.Reset();
  m_lastAccountCallback.Reset();
  m_userTasksCallback.Reset();
  // This must stay the last statement: once signalled, Final may return and the event is gone.
  if (event) event->Signal();
}

void AccountManager::CloseAccountDB() {
  // The meta table is a member of the database object, so this pointer would dangle after the
  // delete. Clearing m_accountDB as well keeps the destructor from deleting it twice.
  m_metaTable = nullptr;
  delete m_accountDB;
  m_accountDB = nullptr;
}

bool AccountManager::EnsureAccountDB() {
  // The database is opened at first use. A failed Init is not tried again: the object stays, and
  // later calls get the remembered false.
  if (m_accountDB) return m_accountDBOpened;
  if (m_uninitialize.load()) {
    CHECK(!m_uninitialize);
    return false;
  }
  m_accountDB = new AccountDB(m_places->AccountDataFolder(), m_keyring);
  m_metaTable = m_accountDB->meta_table();
  m_accountDBOpened = m_accountDB->Init();
  return m_accountDBOpened;
}

// static
AccountManager* AccountManager::GetInstance() { return InstanceSlot<AccountManager>::Get(); }

}  // namespace Brindle
