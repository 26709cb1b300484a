#ifndef BRINDLE_GUI_LOGIN_LOGIN_RULES_H_
#define BRINDLE_GUI_LOGIN_LOGIN_RULES_H_

#include <string>

#include <QString>

#include "brindle/gui/themes/ui_texts.h"

// The login view's rules, without widgets.

// The two kinds of account the login view offers, one form each.
enum LoginKind {
  LOGIN_KIND_OWN = 0,      // the service's own accounts ("w4k")
  LOGIN_KIND_PARTNER = 1,  // Korvex accounts (the Korvex account domain)
};

// Longest login id and password lengths, in UTF-16 code units (as QString
// counts them).
inline constexpr int kMaxLoginIdLength = 64;
inline constexpr int kMinPasswordLength = 6;
inline constexpr int kMaxPasswordLength = 24;
inline constexpr int kPlaceholderLength = 24;

// What the password box of a remembered account holds in place of the
// password, which only the data layer knows: 24 printable ASCII characters
// (letters, digits, punctuation) drawn from the system's secure random source
// on the first call, the same for the rest of the process. It is never sent
// as a password, never logged and only ever shown masked.
const QString& RememberedPasswordPlaceholder();

// The account-type key of a login kind: "w4k", or the Korvex account domain
// `korvex_domain` (the deployment's setting, GetKorvexAccountDomain).
std::wstring GetLoginAccountType(int kind, const std::wstring& korvex_domain);
// The kind of a remembered account's type key: partner for the Korvex account
// domain (unless it is "w4k"), own for anything else.
int GetLoginKindOfAccountType(const std::wstring& account_type, const std::wstring& korvex_domain);

// How a login form's fields check out, in the order the checks run.
enum LoginCheck {
  LOGIN_CHECK_OK = 0,
  LOGIN_CHECK_EMPTY,            // "用户名、密码不能为空！"
  LOGIN_CHECK_ID_TOO_LONG,      // "用户名长度过长！"
  LOGIN_CHECK_PASSWORD_LENGTH,  // "密码长度必须为6-24位！"
};

// Checks a form's fields. A password equal to the placeholder passes when
// `placeholder_usable` (a remembered password is there for this kind and
// login id) and counts as empty otherwise, so it is never submitted as a
// typed password.
LoginCheck CheckLoginFields(const QString& login_id, const QString& password,
                            bool placeholder_usable);
// The message of a failed check; false for LOGIN_CHECK_OK.
bool GetLoginCheckMessage(LoginCheck check, UiTextId* message);

// The message of a log-in status (Brindle::AccountManager::LoginStatus):
// false for success (0), and, after a failed check, for a value outside the
// statuses.
bool GetLoginStatusMessage(int status, UiTextId* message);

#endif  // BRINDLE_GUI_LOGIN_LOGIN_RULES_H_
