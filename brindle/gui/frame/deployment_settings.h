#ifndef BRINDLE_GUI_FRAME_DEPLOYMENT_SETTINGS_H_
#define BRINDLE_GUI_FRAME_DEPLOYMENT_SETTINGS_H_

#include <string>

#include <QString>
#include <QUrl>

class ShellCommands;

// The deployment's settings about the service that the GUI needs besides the
// page addresses, read from "data/config.json" through the shell's commands
// `commands` (ShellCommands::GetConfigString, a page's
// PageContext::commands; the shell's ServiceSettings holds the file). Each
// key is read in one place, here. Without the shell's commands (null), or
// when the file or key is missing, the defaults below hold. UI thread.

// "korvex_domain": the account-type key of accounts of the Korvex partner
// service; "korvex.cn" when unset or empty.
std::wstring GetKorvexAccountDomain(ShellCommands* commands);

// "web_host": the host of the service's web site, as "host" or "host:port",
// optionally with an "http://" or "https://" in front (https when none); an
// invalid (empty) URL when unset or not of that form.
QUrl GetServiceWebSite(ShellCommands* commands);

// A page of the service's web site: `path` (starting with "/") and `query`
// (without "?"; empty for none) on the "web_host" site; an invalid URL
// without a usable "web_host".
QUrl GetServiceWebPageUrl(ShellCommands* commands, const QString& path, const QString& query);

// The same reading of a "web_host" value, for tests.
QUrl ParseServiceWebSite(const QString& value);

#endif  // BRINDLE_GUI_FRAME_DEPLOYMENT_SETTINGS_H_
