#ifndef BRINDLE_GUI_DESKTOP_URL_OPENER_H_
#define BRINDLE_GUI_DESKTOP_URL_OPENER_H_

#include <functional>

#include <QString>
#include <QUrl>

// The program's one way to open a web page in the desktop's browser. Only an
// absolute http or https address with a host is opened; anything else
// (file:, javascript:, a relative or malformed address) is refused and
// logged. UI thread only.

// Opens a checked address; answers whether it did. Replaceable for tests.
typedef std::function<bool(const QUrl&)> DesktopUrlOpener;

// Whether `url` is an address the opener accepts.
bool IsOpenableWebUrl(const QUrl& url);

// Opens `url` when it is accepted; false otherwise or when the desktop
// refused it.
bool OpenDesktopUrl(const QUrl& url);
// The same for an address as text, parsed strictly.
bool OpenDesktopUrl(const QString& address);

// Replaces what opens accepted addresses (null: the desktop's browser).
void SetDesktopUrlOpenerForTesting(DesktopUrlOpener opener);

#endif  // BRINDLE_GUI_DESKTOP_URL_OPENER_H_
