// The account pages' pure parts: profile conversions, form states, the
// verify-mobile addresses and the password checks.

#include <string>

#include <gtest/gtest.h>

#include "base/utf_string_conversions.h"
#include "brindle/gui/account/account_info.h"
#include "brindle/gui/account/account_kind.h"
#include "brindle/gui/account/change_password_dialog.h"
#include "brindle/gui/frame/deployment_settings.h"
#include "brindle/gui/themes/ui_texts.h"
#include "core/proto/Protobuf.pb.h"
#include "tests/gui_common/gui_test.h"
#include "tests/gui_common/scoped_program_config.h"

namespace {

// The fixture adds nothing of its own. The tests hand plain values to free functions and compare
// the results, and root() from the base class is needed just where a program setting has to be in
// place.
class AccountInfoTest : public gui_test::FakeDataLayerTest {};

TEST_F(AccountInfoTest, FillAccountInfoReadsEveryField) {
  // The Korvex account type is not a fixed word: it is whatever domain the settings name. The
  // config object must therefore outlive the loop, because each pass reads the domain from it
  // again.
  gui_test::ScopedProgramConfig config(root(), "{\"korvex_domain\": \"korvex.example\"}");
  struct Case {
    const char* type;
    int kind;
    std::wstring source;
  } cases[] = {
      {"w4k", ACCOUNT_KIND_PHONE, L"w4k"},
      {"korvex.example", ACCOUNT_KIND_KORVEX, UiText(IDS_ACCOUNT_SOURCE_KORVEX).toStdWString()},
      {"mirvel", ACCOUNT_KIND_MIRVEL, UiText(IDS_ACCOUNT_SOURCE_MIRVEL).toStdWString()},
      // Unknown types keep what was there.
      {"other", ACCOUNT_KIND_EMAIL, L"kept"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    Protobuf::User user;
    user.set_login_id("a@b.cn");
    user.set_account_type(c.type);
    user.set_nick_name("\xE5\xB0\x8F\xE6\x98\x8E");  // two CJK characters
    user.set_id(77);
    user.set_mobile("13800000000");
    user.set_email("x@y.cn");
    user.set_last_modified(1234);
    user.set_view("simple");
    user.set_gender("F");
    user.set_mobile_verified(true);
    AccountInfo info;
    // Kind and source name start with values that the known types must overwrite. The row "other"
    // expects exactly these two back, so it shows that an unknown type leaves both fields alone.
    info.kind = ACCOUNT_KIND_EMAIL;
    info.source_name = L"kept";
    FillAccountInfo(user, GetKorvexAccountDomain(config.commands()), &info);
    EXPECT_EQ(c.kind, info.kind);
    EXPECT_EQ(c.source, info.source_name);
    EXPECT_EQ(L"a@b.cn", info.login_id);
    // The nickname is six UTF-8 bytes long, yet the count is 2: the text is converted to wide
    // characters first and then counted by character.
    EXPECT_EQ(2, CharacterCount(info.nickname));
    EXPECT_EQ(77, info.user_id);
    EXPECT_EQ(L"13800000000", info.mobile);
    EXPECT_EQ(L"x@y.cn", info.email);
    EXPECT_EQ(1234, info.last_modified);
    // View and gender arrive as words and are kept as numbers: "simple" and "F" become 1, "normal"
    // and "M" become 0.
    EXPECT_EQ(1, info.view);
    EXPECT_EQ(1, info.gender);
    EXPECT_TRUE(info.mobile_verified);
    // The profile above sets the verified flag for the mobile number but not for the e-mail
    // address, so the two flags must not be mixed up.
    EXPECT_FALSE(info.email_verified);
  }

  // Missing fields read as empty, zero and false; "normal" and "M".
  Protobuf::User sparse;
  sparse.set_view("normal");
  sparse.set_gender("M");
  AccountInfo info;
  // Both numbers start at 1, so the zeros expected below can come only from reading "normal" and
  // "M", not from untouched defaults.
  info.gender = 1;
  info.view = 1;
  FillAccountInfo(sparse, GetKorvexAccountDomain(config.commands()), &info);
  EXPECT_EQ(0, info.view);
  EXPECT_EQ(0, info.gender);
  EXPECT_TRUE(info.nickname.empty());
}

TEST_F(AccountInfoTest, BuildProfileUserSendsOnlyTheProfile) {
  gui_test::ScopedProgramConfig config(root(), "{\"korvex_domain\": \"korvex.example\"}");
  // This is the reverse direction, and it loses something: phone and e-mail accounts are both sent
  // as "w4k". Reading "w4k" back gives the phone kind, so an e-mail account does not survive the
  // round trip.
  struct Case {
    int kind;
    const char* type;
    std::string source;
  } cases[] = {
      {ACCOUNT_KIND_PHONE, "w4k", "w4k"},
      {ACCOUNT_KIND_EMAIL, "w4k", "w4k"},
      {ACCOUNT_KIND_KORVEX, "korvex.example",
       WideToUTF8(UiText(IDS_ACCOUNT_SOURCE_KORVEX).toStdWString())},
      {ACCOUNT_KIND_MIRVEL, "mirvel", WideToUTF8(UiText(IDS_ACCOUNT_SOURCE_MIRVEL).toStdWString())},
  };
  for (const Case& c : cases) {
    AccountInfo info;
    info.kind = c.kind;
    info.login_id = L"me";
    info.nickname = L"nick";
    info.user_id = 9;
    info.last_modified = 5;
    // The parity of the kind's number picks the view and the gender, so the expectations below
    // must use the same rule: an odd kind gives 1 and 1, sent as "simple" and "F"; an even one
    // gives "normal" and "M".
    info.view = c.kind % 2;
    info.gender = c.kind % 2;
    // The contact fields are filled on purpose. If they were empty, the has_ checks below would
    // hold even when the function copied contacts into the message.
    info.mobile = L"139";
    info.email = L"e@x.cn";
    info.mobile_verified = true;
    Protobuf::User user;
    BuildProfileUser(info, GetKorvexAccountDomain(config.commands()), &user);
    EXPECT_EQ(c.type, user.account_type());
    EXPECT_EQ(c.source, user.source());
    EXPECT_EQ("me", user.login_id());
    EXPECT_EQ("nick", user.nick_name());
    EXPECT_EQ(9, user.id());
    EXPECT_EQ(5, user.last_modified());
    EXPECT_EQ(c.kind % 2 ? "simple" : "normal", user.view());
    EXPECT_EQ(c.kind % 2 ? "F" : "M", user.gender());
    EXPECT_FALSE(user.has_mobile());
    EXPECT_FALSE(user.has_email());
    EXPECT_FALSE(user.has_mobile_verified());
    EXPECT_FALSE(user.has_picture_upload());
  }
}

TEST_F(AccountInfoTest, FormStatesCarryTheContactOfTheirPage) {
  AccountInfo info;
  info.kind = ACCOUNT_KIND_PHONE;
  info.login_id = L"139";
  info.mobile = L"139";
  info.email = L"e@x.cn";
  info.email_verified = true;
  info.user_id = 4;
  info.last_modified = 8;
  // The constant names the contact row, not the account's own type: an e-mail account's page has a
  // row for the mobile number, and a phone account's page has one for the e-mail address.
  AccountFormState email_page = MakeAccountFormState(info, CONTACT_MOBILE);
  EXPECT_EQ(L"139", email_page.contact);
  // Only the e-mail flag was set above. The form state must take the flag that belongs to the
  // chosen contact, so the mobile row reads as not verified.
  EXPECT_FALSE(email_page.contact_verified);
  AccountFormState phone_page = MakeAccountFormState(info, CONTACT_EMAIL);
  EXPECT_EQ(L"e@x.cn", phone_page.contact);
  EXPECT_TRUE(phone_page.contact_verified);

  // The way back restores less than went in. The contact returns to the field that the second
  // argument names, the user id 4 survives, and the modification time 8 comes back as 0.
  AccountInfo back = AccountInfoFromFormState(phone_page, CONTACT_EMAIL);
  EXPECT_EQ(L"e@x.cn", back.email);
  EXPECT_TRUE(back.mobile.empty());
  EXPECT_EQ(4, back.user_id);
  EXPECT_EQ(0, back.last_modified);

  EXPECT_EQ(CONTACT_ROW_VALUE, ContactRowStateOf(true));
  EXPECT_EQ(CONTACT_ROW_LINK, ContactRowStateOf(false));
  // A shown value stays; a running verification changes nothing.
  EXPECT_EQ(2, EmailRowStateAfterDialog(2, 0));
  // A 2 in either argument gives 2. Without one the state stays 0, even when the other argument is
  // 1.
  EXPECT_EQ(2, EmailRowStateAfterDialog(0, 2));
  EXPECT_EQ(0, EmailRowStateAfterDialog(0, 0));
  EXPECT_EQ(0, EmailRowStateAfterDialog(0, 1));

  EXPECT_EQ(0, PartnerGenderOf("M"));
  EXPECT_EQ(1, PartnerGenderOf("F"));
  // An empty or unknown gender has its own value here and does not fall back to 0, which would
  // read as "M".
  EXPECT_EQ(kGenderNotGiven, PartnerGenderOf(""));
  EXPECT_EQ(kGenderNotGiven, PartnerGenderOf("X"));
}

TEST_F(AccountInfoTest, VerifyMobileAddressesEscapeTheLoginId) {
  struct Case {
    std::wstring login_id;
    bool from_form;
    const char* expected;
  } cases[] = {
      {L"13800000000", true, "https://v.example/m?loginId=13800000000&src=pc"},
      {L"13800000000", false, "https://v.example/m?login_id=13800000000"},
      {L"a&b=c", true, "https://v.example/m?loginId=a%26b%3Dc&src=pc"},
      {L"a&b=c", false, "https://v.example/m?login_id=a%26b%3Dc"},
      // Spaces and non-ASCII characters travel as UTF-8 escapes.
      {L"a b\u4E2D", false, "https://v.example/m?login_id=a%20b%E4%B8%AD"},
  };
  for (const Case& c : cases) {
    // The last argument chooses between two address shapes: true names the parameter loginId and
    // appends src=pc, false names it login_id and appends nothing. In both, "&" and "=" inside the
    // id must be escaped, or they would begin another parameter.
    const QUrl url = GetVerifyMobileUrl(L"https://v.example/m", c.login_id, c.from_form);
    // The fully encoded form is compared because other QUrl formats may decode escapes, which
    // would hide the difference between a raw and an escaped character.
    EXPECT_EQ(c.expected, url.toString(QUrl::FullyEncoded).toStdString());
  }
}

TEST_F(AccountInfoTest, PasswordChecksInTheirOrder) {
  const std::wstring six = L"abc123";
  const std::wstring other = L"xyz789";
  // Many rows break two rules at once, and the expected result names the rule that wins. For
  // example "ab\tc" is both illegal and, at four characters, too short, and it must report the
  // illegal tab. The length rows fix the limits: 5 and 25 fail, 6 and 24 pass, and the old
  // password is measured too.
  struct Case {
    std::wstring old_password, new_password, repeat;
    PasswordCheck expected;
  } cases[] = {
      // An empty field comes first, whatever else is wrong.
      {L"a b", L"\u4E2D", L"", PASSWORD_EMPTY},
      {L"", other, other, PASSWORD_EMPTY},
      // Illegal characters before the length.
      {L"a b", other, other, PASSWORD_ILLEGAL},
      {six, L"\u4E2D", other, PASSWORD_ILLEGAL},
      {six, other, L"ab\tc", PASSWORD_ILLEGAL},
      {six, L"abcde", L"abcde", PASSWORD_LENGTH},
      {six, std::wstring(25, L'x'), std::wstring(25, L'x'), PASSWORD_LENGTH},
      {L"abcde", other, other, PASSWORD_LENGTH},
      {six, std::wstring(24, L'x'), std::wstring(24, L'x'), PASSWORD_OK},
      {six, other, L"xyz780", PASSWORD_MISMATCH},
      {six, six, six, PASSWORD_UNCHANGED},
      {six, L"!~{}[]", L"!~{}[]", PASSWORD_OK},
  };
  for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i) {
    // The rows have no names, so a failure is identified by its index in the table.
    SCOPED_TRACE(i);
    const Case& c = cases[i];
    EXPECT_EQ(c.expected, CheckPasswords(c.old_password, c.new_password, c.repeat));
  }
}

TEST_F(AccountInfoTest, AllowedPasswordCharactersArePrintableAsciiButSpace) {
  const std::wstring& allowed = AllowedPasswordCharacters();
  // The printable ASCII codes without the space run from 33 to 126, which makes 126 - 33 + 1 = 94.
  // Letters and digits take the first 62 places, leaving 32 for punctuation.
  EXPECT_EQ(94u, allowed.size());
  EXPECT_EQ(L"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789",
            allowed.substr(0, 62));
  // The loop goes past ASCII up to 255, so control characters, the space (32), DEL (127) and the
  // Latin-1 range are each tried as a string of one character, including the null character.
  for (wchar_t c = 0; c < 256; ++c) {
    const bool expected = c > 32 && c < 127;
    EXPECT_EQ(expected, IsAllowedPasswordText(std::wstring(1, c))) << static_cast<int>(c);
  }
  // Empty text holds no illegal character and passes here. CheckPasswords reports an empty field
  // by its own result.
  EXPECT_TRUE(IsAllowedPasswordText(L""));
}

TEST_F(AccountInfoTest, WipeSecretEmptiesTheString) {
  std::wstring secret = L"hunter22";
  WipeSecret(&secret);
  EXPECT_TRUE(secret.empty());
  // A null pointer must be accepted and do nothing.
  WipeSecret(nullptr);
}

}  // namespace
