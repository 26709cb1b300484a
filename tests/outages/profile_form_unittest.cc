// The account page through an outage: a profile (and avatar) download that
// failed in a cut is asked again at once when the network returns (and at
// growing pauses meanwhile), so the form fills itself; a profile change the service refuses is
// undone in the form, as refused changes are everywhere else. On the fake data layer, with a clock
// the test moves.

#include <memory>
#include <string>

#include "base/retry_backoff.h"
#include "brindle/gui/account/avatar_edit_view.h"
#include "brindle/gui/account/email_account_page.h"
#include "brindle/gui/controls/bitmap_button.h"
#include "brindle/gui/controls/bitmap_check_box.h"
#include "brindle/gui/controls/image_textfield.h"
#include "brindle/gui/controls/link.h"
#include "brindle/gui/frame/navigation_params.h"
#include "brindle/gui/themes/ui_texts.h"
#include "brindle/shell/program_root.h"
#include "core/proto/Protobuf.pb.h"
#include "gtest/gtest.h"
#include "tests/gui_account/account_test_util.h"
#include "tests/gui_common/fake_data_layer.h"
#include "tests/outages/cut_clock.h"

namespace {

class ProfileFormReturnTest : public account_test::PageTest<EmailAccountPage> {
 protected:
  void Wait(int64 ms) {
    clock_.Advance(ms);
    RunPending();
  }
  EmailAccountContentView* form() { return page_->form(); }

  base::ManualRetryClock clock_;
};

TEST_F(ProfileFormReturnTest, AProfileThatFailedInACutFillsTheFormWhenTheNetworkIsBack) {
  fake()->network_down = true;
  ASSERT_TRUE(fake()->download_profile.AnswerLast(false, scoped_refptr<Protobuf::User>()));
  ASSERT_TRUE(fake()->download_photo.AnswerLast(false, 0, std::string()));
  EXPECT_EQ(UiText(IDS_AVATAR_DOWNLOAD_FAILED), account_test::TipOf(page_->tip_host()));
  EXPECT_FALSE(form()->save_button()->isEnabled());
  EXPECT_TRUE(form()->nickname_field()->text().isEmpty());
  // The cut lasts: asked again at growing pauses, failing each time, no
  // try spent.
  const size_t rounds = AccountPage::kDownloadRetries + 1;
  for (size_t round = 1; round <= rounds; ++round) {
    Wait(2 * AskAgain::kMaxOfflinePauseMs);
    ASSERT_EQ(1 + round, fake()->download_profile.size());
    ASSERT_EQ(1 + round, fake()->download_photo.size());
    ASSERT_TRUE(fake()->download_profile.AnswerLast(false, scoped_refptr<Protobuf::User>()));
    ASSERT_TRUE(fake()->download_photo.AnswerLast(false, 0, std::string()));
  }
  EXPECT_EQ(0, page_->profile_again().failures());

  // Back: asked again at once.
  Wait(1000);
  fake()->NetworkBack();
  ASSERT_EQ(2 + rounds, fake()->download_profile.size());
  ASSERT_EQ(2 + rounds, fake()->download_photo.size());
  EXPECT_FALSE(page_->avatar_view()->link()->isEnabled()) << "the avatar is on its way";
  ASSERT_TRUE(fake()->download_profile.AnswerLast(
      true, account_test::Profile("me@w4k.cn", "nick", "13800000000", false)));
  EXPECT_EQ(QStringLiteral("nick"), form()->nickname_field()->text());
  EXPECT_TRUE(form()->save_button()->isEnabled());
  EXPECT_FALSE(page_->profile_again().waiting());
}

// While the service answers, a failed download is asked again a few times
// after growing pauses, then no more (the form says it could not be had).
TEST_F(ProfileFormReturnTest, AProfileTheServiceFailsIsAskedAFewTimes) {
  for (int k = 0; k <= AccountPage::kDownloadRetries; ++k) {
    ASSERT_TRUE(fake()->download_profile.AnswerLast(false, scoped_refptr<Protobuf::User>()));
    Wait(outage_test::kHourMs);
  }
  EXPECT_EQ(static_cast<size_t>(AccountPage::kDownloadRetries + 1),
            fake()->download_profile.size());
  EXPECT_EQ(UiText(IDS_ACCOUNT_DOWNLOAD_FAILED), account_test::TipOf(page_->tip_host()));
  EXPECT_EQ(AskAgain::State::kSpent, page_->profile_again().state());
}

// A refused save puts back what the service holds, field by field: a field
// the user changed again while the save was on its way keeps that change.
TEST_F(ProfileFormReturnTest, ARefusedChangeIsUndoneInTheForm) {
  ASSERT_TRUE(fake()->download_profile.AnswerLast(
      true, account_test::Profile("me@w4k.cn", "nick", "13800000000", false)));
  ASSERT_TRUE(form()->female_button()->checked());
  struct Case {
    const char* name;
    const char* nickname;  // typed before saving (null: unchanged)
    bool male;             // chose 男 before saving
    const char* later;     // typed while the save was on its way (null: none)
    bool refused;
    const char* shown_nickname;
    bool shown_male;
  } cases[] = {
      {"nickname refused", "new", false, nullptr, true, "nick", false},
      {"gender refused", nullptr, true, nullptr, true, "nick", false},
      {"both refused", "new", true, nullptr, true, "nick", false},
      {"typed again meanwhile", "new", false, "newer", true, "newer", false},
      {"saved", "new", true, nullptr, false, "new", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.nickname) form()->nickname_field()->SetText(QString::fromUtf8(c.nickname));
    if (c.male) form()->ButtonPressed(form()->male_button());
    if (c.male) form()->male_button()->SetChecked(true);
    page_->OnDialogCommand(ACCOUNT_SAVE_PROFILE);
    if (c.later) form()->nickname_field()->SetText(QString::fromUtf8(c.later));
    const Protobuf::User& sent = fake()->upload_profile.arg<0>(fake()->upload_profile.size() - 1);
    scoped_refptr<Protobuf::User> saved(new Protobuf::User(sent));
    if (c.refused) {
      ASSERT_TRUE(fake()->upload_profile.AnswerLast(false, scoped_refptr<Protobuf::User>()));
    } else {
      ASSERT_TRUE(fake()->upload_profile.AnswerLast(true, saved));
    }
    EXPECT_EQ(UiText(c.refused ? IDS_ACCOUNT_SAVE_FAILED : IDS_ACCOUNT_SAVED),
              account_test::TipOf(page_->tip_host()));
    // As it stands after leaving the page and coming back to it.
    NavigationParams params("MainView");
    page_->SetParams(&params);
    EXPECT_EQ(QString::fromUtf8(c.shown_nickname), form()->nickname_field()->text());
    EXPECT_EQ(c.shown_male, form()->male_button()->checked());
    EXPECT_EQ(!c.shown_male, form()->female_button()->checked());
    EXPECT_TRUE(form()->save_button()->isEnabled());
    // The next case starts from the profile the service holds.
    fake()->upload_profile.Clear();
    page_->OnProfileDownloaded(true,
                               account_test::Profile("me@w4k.cn", "nick", "13800000000", false));
  }
}

}  // namespace
