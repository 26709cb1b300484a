/*
 * Reads deployment values through the shell's commands and turns them into an account domain or a
 * web address. A page address is built in steps: the configured text is trimmed, parsed down to a
 * bare root, then given a path and a query. A failure at an early step travels on as an empty
 * QUrl.
 */
#include "brindle/gui/frame/deployment_settings.h"

#include "brindle/gui/frame/shell_commands.h"

namespace {

const char kKorvexDomainKey[] = "korvex_domain";
const wchar_t kDefaultKorvexDomain[] = L"korvex.cn";
const char kWebHostKey[] = "web_host";

// Null commands and a failed read give the same false, so callers need only one test.
bool GetSetting(ShellCommands* commands, const char* key, std::wstring* value) {
  return commands && commands->GetConfigString(key, value);
}

}  // namespace

std::wstring GetKorvexAccountDomain(ShellCommands* commands) {
  std::wstring domain;
  if (!GetSetting(commands, kKorvexDomainKey, &domain) || domain.empty())
    return kDefaultKorvexDomain;
  return domain;
}

QUrl ParseServiceWebSite(const QString& value) {
  if (value.isEmpty()) return QUrl();
  const bool has_scheme = value.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) ||
                          value.startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
  // Without the added scheme, "host:8080" would parse with "host" as its scheme. StrictMode
  // rejects malformed text instead of repairing it.
  const QUrl site(has_scheme ? value : QStringLiteral("https://") + value, QUrl::StrictMode);
  // Only a scheme, a host and a port: a path, query, fragment or user part
  // would change what the pages' addresses mean.
  if (!site.isValid() || site.host().isEmpty() || !site.userInfo().isEmpty() ||
      !(site.path().isEmpty() || site.path() == QLatin1String("/")) || site.hasQuery() ||
      site.hasFragment()) {
    return QUrl();
  }
  // Built afresh, so a lone "/" is dropped; port() is -1 when none was given, which setPort takes
  // as unset.
  QUrl root;
  root.setScheme(site.scheme().toLower());
  root.setHost(site.host());
  root.setPort(site.port());
  return root;
}

QUrl GetServiceWebSite(ShellCommands* commands) {
  std::wstring value;
  if (!GetSetting(commands, kWebHostKey, &value)) return QUrl();
  return ParseServiceWebSite(QString::fromStdWString(value).trimmed());
}

QUrl GetServiceWebPageUrl(ShellCommands* commands, const QString& path, const QString& query) {
  QUrl page = GetServiceWebSite(commands);
  if (!page.isValid() || page.isEmpty()) return QUrl();
  page.setPath(path);
  // Setting an empty, non-null query would leave a bare "?" at the end.
  if (!query.isEmpty()) page.setQuery(query);
  return page;
}
