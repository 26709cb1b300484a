// The Korvex and Mirvel account pages.

#include <memory>
#include <string>

#include <QDir>
#include <QFile>
#include <QLabel>

#include <gtest/gtest.h>

#include "brindle/gui/account/avatar_edit_view.h"
#include "brindle/gui/account/partner_account_page.h"
#include "brindle/gui/controls/image_view.h"
#include "brindle/gui/controls/link.h"
#include "brindle/gui/controls/tip_bubble_view.h"
#include "brindle/gui/themes/ui_texts.h"
#include "brindle/shell/program_root.h"
#include "core/proto/Protobuf.pb.h"
#include "tests/gui_account/account_test_util.h"
#include "tests/gui_common/fake_data_layer.h"
#include "tests/gui_common/recording_url_opener.h"
#include "tests/gui_common/scoped_program_config.h"

namespace {

using account_test::TipOf;

// Drives the two partner account pages over a fake data layer and reads back their labels, links
// and tips. In each test the program settings and the fake's account type are set before the page
// is built, because the links and requests checked later depend on them. Showing a page makes it
// record its download requests. A profile then arrives either by a direct call to
// OnProfileDownloaded or by answering the recorded request, and the form's widgets are compared
// with it.
class PartnerAccountPageTest : public account_test::AccountTest {
 protected:
  // Both a mobile number and an e-mail address are filled in, but set_email_verified is not
  // called. The form therefore gets one verified and one unverified row from the same profile.
  scoped_refptr<Protobuf::User> PartnerProfile(const char* type, const char* gender) {
    scoped_refptr<Protobuf::User> user = account_test::Profile("kv_user", "nick", "139", true);
    user->set_account_type(type);
    user->set_gender(gender);
    user->set_email("kv@x.cn");
    return user;
  }
};

TEST_F(PartnerAccountPageTest, KorvexPageShowsTheProfileReadOnly) {
  gui_test::ScopedProgramConfig config(
      root(),
      "{\"korvex_domain\": \"korvex.example\", "
      "\"manage_korvex_url\": \"https://id.korvex.example/manage\"}");
  fake()->current_login_id = L"kv_user";
  fake()->current_account_type = L"korvex.example";
  KorvexAccountPage page(page_context());
  page.resize(760, 520);
  page.show();
  // This stops the test when no request was recorded, since the next line reads the arguments of
  // call 0.
  ASSERT_EQ(1u, fake()->download_profile.size());
  EXPECT_EQ(L"korvex.example", fake()->download_profile.arg<1>(0));
  ASSERT_EQ(1u, fake()->download_photo.size());

  struct Case {
    const char* gender;
    QString shown;
  } cases[] = {
      {"M", UiText(IDS_ACCOUNT_MALE)},
      {"F", UiText(IDS_ACCOUNT_FEMALE)},
      {"", QString()},
      {"X", QString()},
  };
  PartnerAccountContentView* form = page.partner_form();
  // One page takes all four profiles in turn. The blank expected after "F" thus also proves that
  // the earlier text is cleared, not just that nothing is written.
  for (const Case& c : cases) {
    page.OnProfileDownloaded(true, PartnerProfile("korvex.example", c.gender));
    EXPECT_EQ(c.shown, form->gender_label()->text()) << c.gender;
  }
  // The loop ended with "X", so this is how an unlisted gender is stored, not only how it is
  // shown.
  EXPECT_EQ(kGenderNotGiven, page.account_info().gender);
  EXPECT_EQ(UiText(IDS_ACCOUNT_SOURCE_KORVEX), form->source_label()->text());
  EXPECT_EQ(QStringLiteral("kv_user"), form->login_label()->text());
  EXPECT_EQ(QStringLiteral("42"), form->user_id_label()->text());
  // Mobile verified, e-mail not.
  EXPECT_TRUE(form->mobile_label()->isVisibleTo(form));
  EXPECT_FALSE(form->mobile_link()->isVisibleTo(form));
  EXPECT_TRUE(form->email_link()->isVisibleTo(form));
  // These numbers belong to the 760 by 520 page: 180 + 570 = 750, which leaves 10 pixels at the
  // right.
  EXPECT_EQ(QRect(180, 32, 570, 348), form->geometry());

  gui_test::RecordingUrlOpener opener;
  EXPECT_EQ(QStringLiteral("https://id.korvex.example/manage"), form->manage_link()->GetURL());
  EXPECT_EQ(QStringLiteral("https://id.korvex.example/manage"), form->email_link()->GetURL());
  account_test::SaveArtefact(&page, QStringLiteral("korvex_account_page"));

  // A file that is no image is a failed update here.
  QFile text(QDir::temp().filePath(QStringLiteral("gui_account_partner_not_image.jpg")));
  ASSERT_TRUE(text.open(QIODevice::WriteOnly));
  text.write("words");
  text.close();
  // Set before the command, because the tip is checked directly after OnCommand returns.
  runner()->answer = text.fileName();
  page.OnCommand(ACCOUNT_CHANGE_AVATAR);
  EXPECT_EQ(UiText(IDS_AVATAR_UPDATE_FAILED), TipOf(page.tip_host()));
  // QFile leaves its file on disk when it is destroyed, so the test deletes it.
  text.remove();

  // A failed download brings a null profile, so the page must handle the failure without reading
  // the user.
  page.OnProfileDownloaded(false, scoped_refptr<Protobuf::User>());
  EXPECT_EQ(UiText(IDS_ACCOUNT_DOWNLOAD_FAILED), TipOf(page.tip_host()));
}

TEST_F(PartnerAccountPageTest, WithoutTheSettingTheLinksOpenNothing) {
  gui_test::ScopedProgramConfig config(root(), "{}");
  gui_test::RecordingUrlOpener opener;
  fake()->current_account_type = L"mirvel";
  MirvelAccountPage page(page_context());
  page.resize(760, 520);
  PartnerAccountContentView* form = page.partner_form();
  // The return value alone would not show that nothing was opened, so the opener's record is
  // checked as well. The opener has to exist before this call.
  EXPECT_FALSE(Link::OpenUrl(form->manage_link()->GetURL()));
  EXPECT_TRUE(opener.texts().empty());
}

TEST_F(PartnerAccountPageTest, MirvelPageHasNoAvatarChange) {
  gui_test::ScopedProgramConfig config(root(),
                                       "{\"manage_mirvel_url\": \"https://mirvel.example/me\"}");
  fake()->current_login_id = L"mv";
  fake()->current_account_type = L"mirvel";
  MirvelAccountPage page(page_context());
  page.resize(760, 520);
  page.show();
  ASSERT_EQ(1u, fake()->download_profile.size());
  EXPECT_EQ(L"mirvel", fake()->download_profile.arg<1>(0));
  EXPECT_EQ(0u, fake()->download_photo.size());
  EXPECT_FALSE(page.avatar_view()->link()->isVisibleTo(&page));
  EXPECT_FALSE(page.avatar_view()->link()->isEnabled());
  // Hiding the link closes only one way in. The command is sent to the page directly, and a count
  // of 0 runs shows that the page itself ignores it.
  page.OnCommand(ACCOUNT_CHANGE_AVATAR);
  EXPECT_EQ(0, runner()->runs);
  ASSERT_TRUE(fake()->download_profile.AnswerLast(true, PartnerProfile("mirvel", "F")));
  EXPECT_EQ(UiText(IDS_ACCOUNT_SOURCE_MIRVEL), page.partner_form()->source_label()->text());
  EXPECT_EQ(QStringLiteral("https://mirvel.example/me"),
            page.partner_form()->mobile_link()->GetURL());
  account_test::SaveArtefact(&page, QStringLiteral("mirvel_account_page"));
}

}  // namespace
