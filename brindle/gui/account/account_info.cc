/*
 * Profiles travel from the wire message to AccountInfo, on to a form's state, and back the same
 * way for a save. FillAccountInfo and BuildProfileUser convert at the wire end,
 * MakeAccountFormState and AccountInfoFromFormState at the form end. The wire's texts for type,
 * view and gender become small numbers on the way in and texts again on the way out. The remaining
 * functions decide what contact rows show, build and open the page that verifies a mobile number,
 * and wipe secrets. No state is kept between calls.
 */
#include "brindle/gui/account/account_info.h"

#include <algorithm>

#include "base/utf_string_conversions.h"
#include "brindle/gui/account/account_kind.h"
#include "brindle/gui/desktop_url_opener.h"
#include "brindle/gui/frame/shell_commands.h"
#include "brindle/gui/themes/ui_texts.h"
#include "core/proto/Protobuf.pb.h"

namespace {

const char kOwnTypeKey[] = "w4k";
const char kMirvelTypeKey[] = "mirvel";
const wchar_t kOwnSourceName[] = L"w4k";
const char kNormalView[] = "normal";
const char kSimpleView[] = "simple";
const char kMale[] = "M";
const char kFemale[] = "F";

std::wstring SourceNameOf(UiTextId id) { return UiText(id).toStdWString(); }

// The match is exact, so an empty text also counts as 1. A stored "grid" reads as 1: a save with
// view 1 sends "grid" back, while one with view 0 sends "normal".
int ViewOf(const std::string& view) { return view == kNormalView ? 0 : 1; }

}  // namespace

void FillAccountInfo(const Protobuf::User& user, const std::wstring& korvex_domain,
                     AccountInfo* info) {
  if (!info) return;
  info->login_id = UTF8ToWide(user.login_id());
  const std::wstring type = UTF8ToWide(user.account_type());
  // An own account gets the phone kind here even when its login id is an e-mail address;
  // GetAccountKind is what tells the two apart, by the '@'.
  if (type == UTF8ToWide(kOwnTypeKey)) {
    info->kind = ACCOUNT_KIND_PHONE;
    info->source_name = kOwnSourceName;
  } else if (type == korvex_domain) {
    info->kind = ACCOUNT_KIND_KORVEX;
    info->source_name = SourceNameOf(IDS_ACCOUNT_SOURCE_KORVEX);
  } else if (type == UTF8ToWide(kMirvelTypeKey)) {
    info->kind = ACCOUNT_KIND_MIRVEL;
    info->source_name = SourceNameOf(IDS_ACCOUNT_SOURCE_MIRVEL);
  }
  info->nickname = UTF8ToWide(user.nick_name());
  info->user_id = user.id();
  info->mobile = UTF8ToWide(user.mobile());
  info->email = UTF8ToWide(user.email());
  info->last_modified = user.last_modified();
  info->view = ViewOf(user.view());
  info->view_text = user.view();
  // Anything but "M", an empty text included, becomes 1 here. PartnerGenderOf keeps a third value
  // for a gender that is not given.
  info->gender = user.gender() == kMale ? 0 : 1;
  info->mobile_verified = user.mobile_verified();
  info->email_verified = user.email_verified();
}

void BuildProfileUser(const AccountInfo& info, const std::wstring& korvex_domain,
                      Protobuf::User* user) {
  if (!user) return;
  user->set_login_id(WideToUTF8(info.login_id));
  switch (info.kind) {
    case ACCOUNT_KIND_KORVEX:
      user->set_account_type(WideToUTF8(korvex_domain));
      user->set_source(WideToUTF8(SourceNameOf(IDS_ACCOUNT_SOURCE_KORVEX)));
      break;
    case ACCOUNT_KIND_MIRVEL:
      user->set_account_type(kMirvelTypeKey);
      user->set_source(WideToUTF8(SourceNameOf(IDS_ACCOUNT_SOURCE_MIRVEL)));
      break;
    // Phone and e-mail accounts both land here, since the wire has one type for them; their source
    // is the same key and not a display name.
    default:
      user->set_account_type(kOwnTypeKey);
      user->set_source(kOwnTypeKey);
      break;
  }
  user->set_nick_name(WideToUTF8(info.nickname));
  user->set_id(info.user_id);
  user->set_last_modified(info.last_modified);
  // The stored text goes back as it is (a view this program does not name
  // included) while it still says the view the page holds.
  if (!info.view_text.empty() && ViewOf(info.view_text) == info.view)
    user->set_view(info.view_text);
  else
    user->set_view(info.view != 0 ? kSimpleView : kNormalView);
  user->set_gender(info.gender != 0 ? kFemale : kMale);
}

AccountFormState MakeAccountFormState(const AccountInfo& info, AccountContact contact) {
  AccountFormState state;
  state.kind = info.kind;
  state.login_id = info.login_id;
  state.nickname = info.nickname;
  state.gender = info.gender;
  // Just one contact fits the form. The other one, the source name and the last-modified time are
  // lost on this path.
  if (contact == CONTACT_MOBILE) {
    state.contact = info.mobile;
    state.contact_verified = info.mobile_verified;
  } else {
    state.contact = info.email;
    state.contact_verified = info.email_verified;
  }
  state.view = info.view;
  state.view_text = info.view_text;
  state.user_id = info.user_id;
  return state;
}

AccountInfo AccountInfoFromFormState(const AccountFormState& state, AccountContact contact) {
  AccountInfo info;
  info.kind = state.kind;
  info.login_id = state.login_id;
  info.nickname = state.nickname;
  info.gender = state.gender;
  // `contact` must be the value the state was made with, or an e-mail address would land in the
  // mobile field. last_modified stays 0, and BuildProfileUser sends that unless the caller fills
  // it in first.
  if (contact == CONTACT_MOBILE) {
    info.mobile = state.contact;
    info.mobile_verified = state.contact_verified;
  } else {
    info.email = state.contact;
    info.email_verified = state.contact_verified;
  }
  info.view = state.view;
  info.view_text = state.view_text;
  info.user_id = state.user_id;
  return info;
}

int PartnerGenderOf(const std::string& gender) {
  if (gender == kMale) return 0;
  if (gender == kFemale) return 1;
  return kGenderNotGiven;
}

int ContactRowStateOf(bool verified) { return verified ? CONTACT_ROW_VALUE : CONTACT_ROW_LINK; }

int EmailRowStateAfterDialog(int row_state, int dialog_state) {
  // Row 2 with dialog 0 stays 2, row 0 with dialog 2 becomes 2, and row 0 with dialog 1 stays 0.
  if (row_state == CONTACT_ROW_VALUE) return row_state;
  if (dialog_state == 0 || dialog_state == 2) return dialog_state;
  return row_state;
}

int CharacterCount(const std::wstring& text) { return static_cast<int>(text.size()); }

QUrl GetVerifyMobileUrl(const std::wstring& base, const std::wstring& login_id, bool from_form) {
  // The query is appended with its own "?", so `base` must not carry one already. The login id is
  // escaped before parsing because the parser would take a raw '&' or '#' as part of the address:
  // "a&b" from the form gives "?loginId=a%26b&src=pc".
  std::wstring address = base;
  if (from_form)
    address += L"?loginId=" + EscapeUrlValue(login_id) + L"&src=pc";
  else
    address += L"?login_id=" + EscapeUrlValue(login_id);
  // Tolerant parsing turns spaces and non-ASCII characters into UTF-8
  // escapes.
  return QUrl(QString::fromStdWString(address), QUrl::TolerantMode);
}

bool OpenVerifyMobilePage(ShellCommands* commands, const std::wstring& login_id, bool from_form) {
  std::wstring base;
  if (!commands || !commands->GetConfigString("verify_mobile_url", &base) || base.empty())
    return false;
  return OpenDesktopUrl(GetVerifyMobileUrl(base, login_id, from_form));
}

void WipeSecret(std::wstring* secret) {
  if (!secret) return;
  // Writes through a volatile pointer have to be carried out; plain ones just before clear() could
  // be optimized away as having no effect.
  volatile wchar_t* chars = secret->data();
  // This has to run before clear(), after which size() is 0 and nothing would be overwritten.
  for (size_t i = 0; i < secret->size(); ++i) chars[i] = L'\0';
  secret->clear();
}
