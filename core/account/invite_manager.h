#ifndef CORE_ACCOUNT_INVITE_MANAGER_H_
#define CORE_ACCOUNT_INVITE_MANAGER_H_

#include <string>
#include <vector>

#include "base/basictypes.h"

class WSWrapper;

namespace Brindle {

// The GUI place that asked for an invitation.
enum InviteID {
  INVITE_FROM_HOME_TASKS = 1,     // the home page's news and first-use tasks
  INVITE_FROM_HOME_SPACE = 2,     // the home page's storage-space panel
  INVITE_FROM_CONTACTS = 3,       // the contacts page
  INVITE_FROM_ACCOUNT_SPACE = 4,  // the storage-space widget of the account pages
  INVITE_FROM_SHARE_DIALOG = 5,   // the contact chooser of the share dialog
};

// Implemented by the GUI views that offer an invitation. The manager does
// not own observers: a view removes itself before it goes away.
class InviteObserver {
 public:
  // The answer to a request of this observer's place, on the UI thread.
  // |text| is the service's reply body: outside input, to be shown as plain
  // text or opened only as an http/https address.
  virtual void OnInviteFriend(bool success, int code, const std::string& text) = 0;
  virtual InviteID GetInviteID() = 0;

 protected:
  ~InviteObserver() {}
};

// Friend invitations: asks the service ("token/tgs") for the text a GUI
// place acts on, and hands each answer to the first registered observer of
// the place that asked. Built with the service's request factory, which
// outlives it. Lives for the whole process.
class InviteManager {
 public:
  // Reply bodies with a meaning of their own.
  static constexpr int kCodeError = -1;     // "ERROR"
  static constexpr int kCodeNotLogin = -2;  // "NOT_LOGIN"

  explicit InviteManager(WSWrapper* transport);
  ~InviteManager();

  static InviteManager* GetInstance();

  // UI thread. False for null; otherwise appends (duplicates allowed).
  bool AddObserver(InviteObserver* observer);
  // UI thread. False for null; otherwise removes the first equal entry
  // (true also when there was none).
  bool RemoveObserver(InviteObserver* observer);

  // UI thread: starts a request for |id| and returns at once.
  void InviteFriendUI(InviteID id);
  // Worker thread: hands the answer over to the UI thread.
  void InviteFriendWork(bool success, int code, const std::string& text, InviteID id);
  // UI thread: the first observer whose id is |id| gets the answer.
  void NotifyInviteResult(bool success, int code, const std::string& text, InviteID id);

  // The code of a reply body: -1 for exactly "ERROR", -2 for exactly
  // "NOT_LOGIN", else 0.
  static int CodeOfReply(const std::string& body);

 private:
  WSWrapper* const m_transport;
  std::vector<InviteObserver*> m_observers;

  DISALLOW_COPY_AND_ASSIGN(InviteManager);
};

}  // namespace Brindle

#endif  // CORE_ACCOUNT_INVITE_MANAGER_H_
