#ifndef BRINDLE_GUI_DIALOGS_INVITE_RESULT_H_
#define BRINDLE_GUI_DIALOGS_INVITE_RESULT_H_

// What every GUI place that offers an invitation (the home page, the contacts
// page, the storage-space widget, the share dialog) does with the service's
// answer: a good answer opens the invitation address in the browser, anything
// else the web site's log-in page.

#include <string>

#include <QStringList>
#include <QUrl>

#include "base/basictypes.h"
#include "brindle/gui/frame/page_context.h"
#include "core/account/invite_manager.h"

// The page an invitation answer opens. A successful answer whose code is
// neither Brindle::InviteManager::kCodeError nor kCodeNotLogin opens its
// address when that is an absolute http or https URL on one of
// `allowed_hosts`; every other answer (a failed request, "ERROR",
// "NOT_LOGIN", an address of another scheme or host) opens `login_page`. An
// invalid result means nothing is opened.
QUrl GetInviteResultUrl(bool success, int code, const std::string& address,
                        const QStringList& allowed_hosts, const QUrl& login_page);

// The settings below ("web_host") are read through the shell's `commands`
// (deployment_settings.h; null: none).

// The hosts an invitation address may point at: the web site's ("web_host")
// and the service root's (|server_path|, the data layer's GetServerPath).
QStringList GetInviteAddressHosts(ShellCommands* commands, const std::string& server_path);

// The web site's log-in page, "/user/login.htm?src=pc" on "web_host"; invalid
// without that setting.
QUrl GetWebLoginPageUrl(ShellCommands* commands);

// Opens what GetInviteResultUrl answers with the settings, through the
// desktop URL opener; whether a page was opened. |server_path| as for
// GetInviteAddressHosts.
bool HandleInviteResult(ShellCommands* commands, const std::string& server_path, bool success,
                        int code, const std::string& address);

// An invite observer of one GUI place with the shared handling. It registers
// with the data layer when made and removes itself first thing when
// destroyed, so an answer that comes after its owner is gone is dropped; the
// data layer is the one behind its owner's data door, the settings the
// owner's shell commands'. A
// view with one place derives from it or holds one; a view with two places
// holds one per place.
class InviteResultObserver : public Brindle::InviteObserver {
 public:
  InviteResultObserver(const PageContext& context, Brindle::InviteID id);
  virtual ~InviteResultObserver();

  // Asks the service for an invitation for this place.
  void RequestInvitation();

  // Brindle::InviteObserver:
  void OnInviteFriend(bool success, int code, const std::string& text) override;
  Brindle::InviteID GetInviteID() override;

 private:
  const PageContext context_;
  Brindle::InviteID id_;

  DISALLOW_COPY_AND_ASSIGN(InviteResultObserver);
};

#endif  // BRINDLE_GUI_DIALOGS_INVITE_RESULT_H_
