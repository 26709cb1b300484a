#ifndef BRINDLE_GUI_ACCOUNT_ACCOUNT_INFO_H_
#define BRINDLE_GUI_ACCOUNT_ACCOUNT_INFO_H_

// The account pages' copy of the signed-in user's profile, the records the
// pages exchange with their forms, and the conversions between them and the
// wire message. Pure functions; UI thread (the Korvex domain is a setting
// read through the workflow controller).

#include <string>

#include <QUrl>

#include "base/basictypes.h"
#include "core/proto/message_ref.h"

class ShellCommands;

// The page's copy of the profile.
struct AccountInfo {
  int kind = 0;              // AccountKind
  std::wstring source_name;  // "w4k", or a partner service's name
  std::wstring login_id;
  std::wstring nickname;
  int gender = 0;  // 0 male, 1 female; partner pages: 2 not given
  std::wstring email;
  std::wstring mobile;
  int view = 0;           // 0 "normal", 1 anything else
  std::string view_text;  // the view as the profile holds it ("" none)
  int64 user_id = 0;
  bool email_verified = false;
  bool mobile_verified = false;
  int64 last_modified = 0;
};

// What the e-mail and phone pages show in their forms and read back from
// them. The contact is the mobile number on the e-mail page and the e-mail
// address on the phone page. (The partner pages' read-only form shows the
// page's AccountInfo as it is.)
struct AccountFormState {
  int kind = 0;
  std::wstring login_id;
  std::wstring nickname;
  int gender = 0;
  std::wstring contact;
  bool contact_verified = false;
  int view = 0;
  std::string view_text;
  int64 user_id = 0;
};

// Which contact an own account's form shows.
enum AccountContact {
  CONTACT_MOBILE,  // the e-mail page
  CONTACT_EMAIL,   // the phone page
};

// A contact row shows its link (0) or its value (2).
enum ContactRowState {
  CONTACT_ROW_LINK = 0,
  CONTACT_ROW_VALUE = 2,
};

// The gender of a partner profile: "M" 0, "F" 1, anything else 2.
enum { kGenderNotGiven = 2 };

// The longest nickname a profile may carry, in characters.
inline constexpr int kMaxNicknameLength = 20;

// Copies a profile into `info`. An account type that is none of "w4k", the
// Korvex domain (`korvex_domain`, the deployment's setting) and "mirvel"
// leaves kind and source name as they were.
void FillAccountInfo(const Protobuf::User& user, const std::wstring& korvex_domain,
                     AccountInfo* info);

// The profile message a save sends: login id, account type and source by
// kind, nickname, user id, last modified, view and gender. Contacts and
// verified flags are not sent. The view goes back as the profile held it
// (`view_text`) while `view` still says the same; otherwise "normal" or
// "simple".
void BuildProfileUser(const AccountInfo& info, const std::wstring& korvex_domain,
                      Protobuf::User* user);

// The form state of an own account's page.
AccountFormState MakeAccountFormState(const AccountInfo& info, AccountContact contact);
// The profile a save builds from what the form holds (everything the form
// does not hold stays default).
AccountInfo AccountInfoFromFormState(const AccountFormState& state, AccountContact contact);

// The gender of a partner profile's text.
int PartnerGenderOf(const std::string& gender);

// The row state that shows a contact verified or not.
int ContactRowStateOf(bool verified);
// The phone form's e-mail row when the main view comes back: a row showing
// its value stays; otherwise the dialog's state when it is 0 or 2 (state 1,
// a verification under way, changes nothing).
int EmailRowStateAfterDialog(int row_state, int dialog_state);

// Nickname and code lengths are counted in characters (code points).
int CharacterCount(const std::wstring& text);

// The web page for verifying a mobile number: `base` + "?loginId=" + the
// escaped login id + "&src=pc" from the form's link (`from_form`), else
// `base` + "?login_id=" + the escaped login id. Parsed as a URL, so spaces
// and non-ASCII characters of the login id travel as UTF-8 escapes.
QUrl GetVerifyMobileUrl(const std::wstring& base, const std::wstring& login_id, bool from_form);
// The same with "verify_mobile_url" from the page addresses file, read
// through the shell's `commands`; false, and nothing opened, without them or
// that setting. Opens through the desktop opener.
bool OpenVerifyMobilePage(ShellCommands* commands, const std::wstring& login_id, bool from_form);

// Overwrites a secret's characters before the string lets go of them.
void WipeSecret(std::wstring* secret);

#endif  // BRINDLE_GUI_ACCOUNT_ACCOUNT_INFO_H_
