/*
 * Addresses given as text are parsed and then pass the same check as a QUrl; an accepted address
 * goes to the replacement opener when one is set, else to Qt.
 */
#include "brindle/gui/desktop_url_opener.h"

#include <utility>

#include <QDesktopServices>

#include "base/logging.h"

namespace {

DesktopUrlOpener& Opener() {
  static DesktopUrlOpener opener;
  return opener;
}

}  // namespace

bool IsOpenableWebUrl(const QUrl& url) {
  if (!url.isValid() || url.isRelative() || url.host().isEmpty()) return false;
  const QString scheme = url.scheme().toLower();
  return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

bool OpenDesktopUrl(const QUrl& url) {
  if (!IsOpenableWebUrl(url)) {
    LOG(WARNING) << "OpenDesktopUrl: not an http or https address, not opened";
    return false;
  }
  if (Opener()) return Opener()(url);
  return QDesktopServices::openUrl(url);
}

bool OpenDesktopUrl(const QString& address) {
  if (address.isEmpty()) return false;
  // Text that strict parsing rejects becomes an invalid QUrl, which the check then refuses with a
  // log line.
  return OpenDesktopUrl(QUrl(address, QUrl::StrictMode));
}

void SetDesktopUrlOpenerForTesting(DesktopUrlOpener opener) { Opener() = std::move(opener); }
