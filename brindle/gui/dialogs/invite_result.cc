/*
 * Turns the service's answer to an invitation request into a page in the browser. An
 * InviteResultObserver stays registered with the data layer for its whole life and sends the
 * request; the answer comes back through OnInviteFriend. From there the allowed hosts and the
 * log-in page are worked out afresh, GetInviteResultUrl chooses between the address and that page,
 * and the choice is opened.
 */
#include "brindle/gui/dialogs/invite_result.h"

#include "base/logging.h"
#include "brindle/data/data_layer.h"
#include "brindle/gui/desktop_url_opener.h"
#include "brindle/gui/frame/deployment_settings.h"

namespace {

const char kLoginPagePath[] = "/user/login.htm";
const char kLoginPageQuery[] = "src=pc";

bool IsAllowedAddress(const QUrl& url, const QStringList& allowed_hosts) {
  if (!IsOpenableWebUrl(url)) return false;
  for (const QString& host : allowed_hosts) {
    // The whole host has to match, in upper or lower case; a subdomain of an allowed host does
    // not. Empty entries are passed over, as one would equal the host of an address that has none.
    if (!host.isEmpty() && url.host().compare(host, Qt::CaseInsensitive) == 0) return true;
  }
  return false;
}

}  // namespace

QUrl GetInviteResultUrl(bool success, int code, const std::string& address,
                        const QStringList& allowed_hosts, const QUrl& login_page) {
  if (success && code != Brindle::InviteManager::kCodeError &&
      code != Brindle::InviteManager::kCodeNotLogin) {
    // StrictMode makes a malformed address an invalid URL, where the default mode would try to
    // repair it.
    const QUrl url(QString::fromStdString(address), QUrl::StrictMode);
    if (IsAllowedAddress(url, allowed_hosts)) return url;
    LOG(WARNING) << "Invitation address not on the service's hosts; opening the log-in page";
  }
  return login_page;
}

QStringList GetInviteAddressHosts(ShellCommands* commands, const std::string& server_path) {
  QStringList hosts;
  const QUrl site = GetServiceWebSite(commands);
  // A missing setting adds no entry. With both hosts missing the list is empty, and every answer
  // ends at the log-in page.
  if (!site.host().isEmpty()) hosts << site.host();
  // The root has no scheme of its own; any lets QUrl find the host.
  const QUrl root(QStringLiteral("http://") + QString::fromStdString(server_path),
                  QUrl::StrictMode);
  if (root.isValid() && !root.host().isEmpty()) hosts << root.host();
  return hosts;
}

QUrl GetWebLoginPageUrl(ShellCommands* commands) {
  return GetServiceWebPageUrl(commands, QLatin1String(kLoginPagePath),
                              QLatin1String(kLoginPageQuery));
}

bool HandleInviteResult(ShellCommands* commands, const std::string& server_path, bool success,
                        int code, const std::string& address) {
  const QUrl url =
      GetInviteResultUrl(success, code, address, GetInviteAddressHosts(commands, server_path),
                         GetWebLoginPageUrl(commands));
  // This happens when the log-in page is the choice but there is no web host to build it from.
  if (url.isEmpty()) return false;
  return OpenDesktopUrl(url);
}

InviteResultObserver::InviteResultObserver(const PageContext& context, Brindle::InviteID id)
    : context_(context), id_(id) {
  context_.data().layer()->AddInviteObserver(this);
}

InviteResultObserver::~InviteResultObserver() {
  context_.data().layer()->RemoveInviteObserver(this);
}

void InviteResultObserver::RequestInvitation() { context_.data().layer()->InviteFriendUI(id_); }

void InviteResultObserver::OnInviteFriend(bool success, int code, const std::string& text) {
  HandleInviteResult(context_.commands(), context_.data().layer()->GetServerPath(), success, code,
                     text);
}

Brindle::InviteID InviteResultObserver::GetInviteID() { return id_; }
