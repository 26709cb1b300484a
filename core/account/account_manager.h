#ifndef CORE_ACCOUNT_ACCOUNT_MANAGER_H_
#define CORE_ACCOUNT_ACCOUNT_MANAGER_H_

#include <atomic>
#include <string>
#include <vector>

#include "base/basictypes.h"
#include "base/lock.h"
#include "base/once_callback.h"
#include "base/ref_counted.h"
#include "base/repeating_callback.h"
#include "base/weak_ptr.h"
#include "core/net/reply_collector.h"
#include "core/proto/message_ref.h"

class AccountDB;
namespace Protobuf {
class Account;
}
namespace base {
class WaitableEvent;
}
namespace sql {
class MetaTable;
}

class WSWrapper;

namespace Brindle {

class AccountPlaces;
class PasswordKeyring;

namespace internal {
class LoginRequest;
class UninitializeTask;
}  // namespace internal

// The names of the first-use tasks still open.
class UserTaskNames : public base::RefCountedThreadSafe<UserTaskNames> {
 public:
  UserTaskNames() {}
  std::vector<std::wstring> names;

 private:
  friend class base::RefCountedThreadSafe<UserTaskNames>;
  ~UserTaskNames() {}
};

// Signs the user in, keeps the signed-in account, remembers the last account
// in "system.db" (its password, when asked, in the desktop keyring) and
// fetches the first-use task list. Public calls are made on the UI thread and
// answer there: a log-in once, to its one-shot callback; the last account and
// the task list to the callback kept for them, on every answer until a later
// call replaces it (an empty one drops it). The request runs on Worker, the
// database on DB. The manager is deleted on the UI thread once Worker and DB
// have stopped, so the work it posts there runs while it lives; what it posts
// to the UI thread reaches it through its weak pointers.
//
// Built with its parts: the places of the data layer it runs in (the account
// database's folder, the switch to the signed-in user), the service's
// request factory and the keyring of remembered passwords; all outlive it.
class AccountManager : private ReplyCollector::Owner {
 public:
  enum LoginStatus : int {
    LOGIN_STATUS_OK = 0,
    LOGIN_STATUS_FAILED = 1,
    LOGIN_STATUS_VERSION_UNSUPPORTED = 2,
    LOGIN_STATUS_NETWORK_ERROR = 3,
    LOGIN_STATUS_SERVER_ERROR = 4,
    LOGIN_STATUS_SECURITY_ERROR = 5,
    LOGIN_STATUS_WRONG_PASSWORD = 6,
    // The service's certificates are not valid at the local time, none of
    // them (net::ERR_CERT_CLOCK_WRONG): the machine's clock is wrong.
    LOGIN_STATUS_CLOCK_WRONG = 7,
  };

  using LoginCallback = base::OnceCallback<void(LoginStatus, scoped_refptr<Protobuf::Account>)>;
  // (login id, account-type key, token). The token is non-empty exactly when
  // the account's password is remembered.
  using LastAccountCallback =
      base::RepeatingCallback<void(const std::wstring&, const std::string&, const std::string&)>;
  using UserTasksCallback = base::RepeatingCallback<void(scoped_refptr<UserTaskNames>)>;

  AccountManager(AccountPlaces* places, WSWrapper* transport, PasswordKeyring* keyring);
  ~AccountManager();

  static AccountManager* GetInstance();

  void Login(const std::wstring& version, const std::wstring& login_id,
             const std::wstring& account_type, const std::wstring& password, bool remember,
             LoginCallback callback);
  // Signs in with the remembered password of the account that
  // GetLastAccount delivered (|token| is what it delivered).
  void LoginWithToken(const std::wstring& version, const std::wstring& login_id,
                      const std::wstring& account_type, const std::string& token, bool remember,
                      LoginCallback callback);
  void GetLastAccount(LastAccountCallback callback);
  // From the signed-in account; before a log-in -1 and empty texts.
  void GetCurrentAccount(int64* user_id, std::wstring* login_id, std::wstring* account_type);
  void GetCurrentAccount(std::wstring* login_id, std::wstring* account_type);
  void GetUserTasks(UserTasksCallback callback);
  // UI thread, at data-layer shut-down: drops every held callback and closes
  // the database; waits for the Worker (when it runs).
  void Final();

  // DB thread: whether "system.db" is open, opening it on first use.
  bool EnsureAccountDB();
  // DB thread: where the system database's meta table is found.
  sql::MetaTable** meta_table_place() { return &m_metaTable; }

 private:
  friend class internal::UninitializeTask;

  void AsyncLogin(std::wstring version, scoped_refptr<Protobuf::Account> account, bool remember);
  void AsyncLoginWithToken(std::wstring version, scoped_refptr<Protobuf::Account> account,
                           std::string token, bool remember);
  // |remember| and |password| decide what the keyring keeps.
  void OnLoginOK(scoped_refptr<Protobuf::Account> account, bool remember,
                 const std::string& password);
  void OnLoginFailed(int status, scoped_refptr<Protobuf::Account> account);
  void RunLoginCallback(int status, scoped_refptr<Protobuf::Account> account);
  // Judges the reply of the log-in request (Worker thread).
  void OnReplyCompleted(ReplyCollector* reply) override;
  // The log-in request in flight goes; it tells nothing any more.
  void DropLoginRequest();
  void SaveAccount(scoped_refptr<Protobuf::Account> account, bool remember, std::string password);
  void AsyncGetLastAccount();
  void OnGetLastAccount(std::wstring login_id, std::string account_type, std::string token);
  void OnGetUserTasks(void* context, scoped_refptr<base::RefCountedString> body);
  void Uninitialize(base::WaitableEvent* event);
  void CloseAccountDB();

  AccountPlaces* const m_places;
  WSWrapper* const m_transport;
  PasswordKeyring* const m_keyring;
  AccountDB* m_accountDB;
  bool m_accountDBOpened;
  sql::MetaTable* m_metaTable;
  // Empty when none waits.
  LoginCallback m_loginCallback;
  LastAccountCallback m_lastAccountCallback;
  UserTasksCallback m_userTasksCallback;
  scoped_refptr<internal::LoginRequest> m_loginRequest;
  std::atomic<bool> m_uninitialize;
  base::Lock m_accountLock;  // guards m_account and m_userId
  scoped_refptr<Protobuf::Account> m_account;
  // The id of the signed-in user; -1 until a log-in succeeds.
  int64 m_userId = -1;
  // Looked at on the UI thread only.
  base::WeakPtrFactory<AccountManager> m_weakFactory;

  DISALLOW_COPY_AND_ASSIGN(AccountManager);
};

}  // namespace Brindle

#endif  // CORE_ACCOUNT_ACCOUNT_MANAGER_H_
