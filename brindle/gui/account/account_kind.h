#ifndef BRINDLE_GUI_ACCOUNT_ACCOUNT_KIND_H_
#define BRINDLE_GUI_ACCOUNT_ACCOUNT_KIND_H_

#include <string>

#include <QImage>
#include <QString>

// The four kinds of signed-in account. The kind decides the account page, the
// account-type key the account pages send and the account-source name.
enum AccountKind {
  ACCOUNT_KIND_PHONE = 0,   // "w4k", a login id without "@"
  ACCOUNT_KIND_EMAIL = 1,   // "w4k", a login id with "@"
  ACCOUNT_KIND_KORVEX = 2,  // the Korvex account domain (a setting)
  ACCOUNT_KIND_MIRVEL = 3,  // "mirvel"
};

// `korvex_domain` below is the Korvex account domain, the deployment's
// setting (GetKorvexAccountDomain, brindle/gui/frame/deployment_settings.h).

// The kind of an account from its login id and account-type key. The type is
// compared whole and case-sensitively, in this order: the Korvex account
// domain, "mirvel", "w4k". Any other type answers false and leaves `kind` as
// it was.
bool GetAccountKind(const std::wstring& login_id, const std::wstring& account_type,
                    const std::wstring& korvex_domain, int* kind);

// The account-type key of a kind; any other kind leaves `key` as it was.
void GetAccountTypeKey(int kind, const std::wstring& korvex_domain, std::wstring* key);

// What a user reads as the source of an account of type `account_type` (a
// contact's, a share target's): the service's own name for "w4k", the
// partners' names for the Korvex account domain and "mirvel", any other key
// as it is.
QString AccountSourceText(const std::string& account_type, const std::wstring& korvex_domain);

// `text` made fit for a query value: "%" first (so nothing is escaped
// twice), then "&", "/", "?", "#", "+", ":" and "=" become their %XX escapes.
// Everything else, spaces and non-ASCII characters included, stays.
std::wstring EscapeUrlValue(const std::wstring& text);

// Decodes avatar bytes from the service: JPEG or PNG only (never as camera
// RAW). On success the bitmap replaces `bitmap` and the answer is true; empty
// bytes or bytes that are no such image answer false and leave `bitmap` as it
// was.
bool DecodeAvatarImage(const std::string& bytes, QImage* bitmap);

#endif  // BRINDLE_GUI_ACCOUNT_ACCOUNT_KIND_H_
