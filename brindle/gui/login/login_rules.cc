/*
 * Decides, without widgets, whether a login form may be submitted and which text explains a
 * refusal. CheckLoginFields compares the password with the process-wide placeholder before it
 * looks at lengths, and the two message functions turn its result, or a log-in status, into a text
 * id. The type-key functions map a login kind to its account-type string and back.
 */
#include "brindle/gui/login/login_rules.h"

#include <QRandomGenerator>

#include "base/logging.h"
#include "core/account/account_manager.h"

namespace {

const wchar_t kOwnAccountType[] = L"w4k";

QString MakePlaceholder() {
  QString text;
  text.reserve(kPlaceholderLength);
  // The upper bound of bounded() is exclusive, so 0x7f is not drawn and the last possible
  // character is '~' (0x7e).
  QRandomGenerator* random = QRandomGenerator::system();
  // '!' to '~': letters, digits and punctuation.
  for (int i = 0; i < kPlaceholderLength; ++i)
    text.append(QChar(static_cast<char16_t>(random->bounded(0x21, 0x7f))));
  return text;
}

}  // namespace

const QString& RememberedPasswordPlaceholder() {
  // Built once, on the first call, so a comparison made later still matches the text put into a
  // password box earlier.
  static const QString placeholder = MakePlaceholder();
  return placeholder;
}

std::wstring GetLoginAccountType(int kind, const std::wstring& korvex_domain) {
  return kind == LOGIN_KIND_PARTNER ? korvex_domain : std::wstring(kOwnAccountType);
}

int GetLoginKindOfAccountType(const std::wstring& account_type, const std::wstring& korvex_domain) {
  return account_type != kOwnAccountType && account_type == korvex_domain ? LOGIN_KIND_PARTNER
                                                                          : LOGIN_KIND_OWN;
}

LoginCheck CheckLoginFields(const QString& login_id, const QString& password,
                            bool placeholder_usable) {
  const bool placeholder = password == RememberedPasswordPlaceholder();
  if (login_id.isEmpty() || password.isEmpty() || (placeholder && !placeholder_usable))
    return LOGIN_CHECK_EMPTY;
  if (login_id.size() > kMaxLoginIdLength) return LOGIN_CHECK_ID_TOO_LONG;
  // A usable placeholder skips the length check, which is meant for typed text.
  if (placeholder) return LOGIN_CHECK_OK;
  // Both limits are inclusive: 6 and 24 code units pass, 5 and 25 are refused.
  if (password.size() < kMinPasswordLength || password.size() > kMaxPasswordLength)
    return LOGIN_CHECK_PASSWORD_LENGTH;
  return LOGIN_CHECK_OK;
}

bool GetLoginCheckMessage(LoginCheck check, UiTextId* message) {
  switch (check) {
    case LOGIN_CHECK_EMPTY: *message = IDS_LOGIN_EMPTY_FIELDS; return true;
    case LOGIN_CHECK_ID_TOO_LONG: *message = IDS_LOGIN_ID_TOO_LONG; return true;
    case LOGIN_CHECK_PASSWORD_LENGTH: *message = IDS_LOGIN_PASSWORD_LENGTH; return true;
    case LOGIN_CHECK_OK: break;
  }
  return false;
}

bool GetLoginStatusMessage(int status, UiTextId* message) {
  typedef Brindle::AccountManager AM;
  switch (status) {
    case AM::LOGIN_STATUS_OK: return false;
    case AM::LOGIN_STATUS_FAILED: *message = IDS_LOGIN_STATUS_FAILED; return true;
    case AM::LOGIN_STATUS_VERSION_UNSUPPORTED:
      *message = IDS_LOGIN_STATUS_VERSION_UNSUPPORTED;
      return true;
    case AM::LOGIN_STATUS_NETWORK_ERROR: *message = IDS_LOGIN_STATUS_NETWORK_ERROR; return true;
    case AM::LOGIN_STATUS_SERVER_ERROR: *message = IDS_LOGIN_STATUS_SERVER_ERROR; return true;
    case AM::LOGIN_STATUS_SECURITY_ERROR: *message = IDS_LOGIN_STATUS_SECURITY_ERROR; return true;
    case AM::LOGIN_STATUS_CLOCK_WRONG: *message = IDS_LOGIN_STATUS_CLOCK_WRONG; return true;
    case AM::LOGIN_STATUS_WRONG_PASSWORD: *message = IDS_LOGIN_STATUS_WRONG_PASSWORD; return true;
  }
  // The status is a plain int, so a value without a case ends here, with `message` left unwritten
  // as for success.
  NOTREACHED() << "log-in status " << status;
  return false;
}
