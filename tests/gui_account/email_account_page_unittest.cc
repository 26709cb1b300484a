// The e-mail account page and its change-password dialog on the fake data
// layer.

#include <memory>
#include <string>

#include <QDir>
#include <QFile>
#include <QLabel>

#include <gtest/gtest.h>

#include "base/utf_string_conversions.h"
#include "brindle/gui/account/account_kind.h"
#include "brindle/gui/account/avatar_edit_view.h"
#include "brindle/gui/account/back_home_header_view.h"
#include "brindle/gui/account/change_password_dialog.h"
#include "brindle/gui/account/email_account_page.h"
#include "brindle/gui/account/space_info_view.h"
#include "brindle/gui/controls/bitmap_button.h"
#include "brindle/gui/controls/bitmap_check_box.h"
#include "brindle/gui/controls/image_textfield.h"
#include "brindle/gui/controls/image_view.h"
#include "brindle/gui/controls/tip_bubble_view.h"
#include "brindle/gui/frame/navigation_params.h"
#include "brindle/gui/frame/top_bar_view.h"
#include "brindle/gui/themes/theme_colors.h"
#include "brindle/gui/themes/ui_texts.h"
#include "brindle/shell/program_root.h"
#include "core/image/image_codec.h"
#include "core/proto/Protobuf.pb.h"
#include "tests/gui_account/account_test_util.h"
#include "tests/gui_common/fake_data_layer.h"
#include "tests/gui_common/recording_url_opener.h"
#include "tests/gui_common/scoped_program_config.h"

namespace {

using account_test::Profile;
using account_test::TipKindOf;
using account_test::TipOf;

// The page is built in SetUp, so its requests for profile and picture are already waiting when a
// test begins. A test that needs a filled form calls LoadProfile first; the others start from a
// page that still has Save disabled.
class EmailAccountPageTest : public account_test::PageTest<EmailAccountPage> {
 protected:
  // Answers the first profile download.
  void LoadProfile() {
    // The profile is female with an unverified mobile number, which several tests rely on. A
    // failed assertion here leaves only this helper, and the calling test goes on.
    ASSERT_TRUE(fake()->download_profile.AnswerLast(
        true, Profile("me@w4k.cn", "nick", "13800000000", false)));
  }
  QString Tip() { return TipOf(page_->tip_host()); }
  ChangePasswordDialog* dialog() { return page_->password_dialog(); }
  // Replaces all three fields at once, so nothing from an earlier attempt remains.
  void TypePasswords(const char* old_text, const char* new_text, const char* repeat) {
    dialog()->old_field()->SetText(QString::fromUtf8(old_text));
    dialog()->new_field()->SetText(QString::fromUtf8(new_text));
    dialog()->repeat_field()->SetText(QString::fromUtf8(repeat));
  }
};

TEST_F(EmailAccountPageTest, AsksForProfileAndAvatarAndShowsTheProfile) {
  ASSERT_EQ(1u, fake()->download_profile.size());
  EXPECT_EQ(L"me@w4k.cn", fake()->download_profile.arg<0>(0));
  EXPECT_EQ(L"w4k", fake()->download_profile.arg<1>(0));
  ASSERT_EQ(1u, fake()->download_photo.size());
  EXPECT_EQ(L"w4k", fake()->download_photo.arg<0>(0));
  EXPECT_EQ(L"me@w4k.cn", fake()->download_photo.arg<1>(0));
  // Both controls stay disabled until their own answer arrives: the avatar link waits for the
  // picture and Save waits for the profile.
  EXPECT_FALSE(page_->avatar_view()->link()->isEnabled());
  EXPECT_FALSE(page_->form()->save_button()->isEnabled());
  // The dialog shows the login id before any download has been answered.
  EXPECT_EQ(page_->account_info().login_id, dialog()->login_label()->text().toStdWString());

  LoadProfile();
  EmailAccountContentView* form = page_->form();
  EXPECT_EQ(QStringLiteral("me@w4k.cn"), form->login_label()->text());
  EXPECT_EQ(QStringLiteral("nick"), form->nickname_field()->text());
  EXPECT_TRUE(form->female_button()->checked());
  EXPECT_FALSE(form->male_button()->checked());
  EXPECT_EQ(QStringLiteral("42"), form->user_id_label()->text());
  EXPECT_TRUE(form->save_button()->isEnabled());
  // Not verified: the link, not the number.
  EXPECT_EQ(CONTACT_ROW_LINK, form->contact_row_state());
  // Link and number share one row, and exactly one of them shows. The number is present in the
  // profile, but without the verified flag the link takes its place.
  EXPECT_TRUE(form->mobile_link()->isVisibleTo(form));
  EXPECT_FALSE(form->mobile_label()->isVisibleTo(form));
  // The kind follows from the account type in the profile, and "w4k" maps to the phone kind even
  // though the login id is an e-mail address.
  EXPECT_EQ(ACCOUNT_KIND_PHONE, page_->account_info().kind);
  EXPECT_EQ(QString(), Tip());
  // Service text is plain text.
  EXPECT_EQ(Qt::PlainText, form->login_label()->textFormat());

  // A verified number shows the number.
  ASSERT_TRUE(fake()->upload_profile.size() == 0);
  // The one waiting download has been answered, so a second result is passed straight to the
  // handler.
  page_->OnProfileDownloaded(true, Profile("me@w4k.cn", "nick", "13800000000", true));
  EXPECT_TRUE(form->mobile_label()->isVisibleTo(form));
  EXPECT_EQ(QStringLiteral("13800000000"), form->mobile_label()->text());
  account_test::SaveArtefact(page_.get(), QStringLiteral("email_account_page"));
}

TEST_F(EmailAccountPageTest, LayoutOfThePageAndTheForm) {
  // The parts leave a margin of 10 at the sides and the bottom. The avatar column runs from x 10
  // to 180, and the form is 760 - 190 = 570 wide and so ends at 750. The avatar and the space view
  // both end at y 510.
  EXPECT_EQ(QRect(0, 0, 760, 32), page_->header()->geometry());
  EXPECT_EQ(QRect(10, 32, 170, 520 - 42), page_->avatar_view()->geometry());
  EXPECT_EQ(QRect(180, 32, 760 - 190, 314), page_->form()->geometry());
  // The form ends at 32 + 314 = 346 while the space view begins at 330, so the two rectangles
  // share 16 rows.
  EXPECT_EQ(QRect(180, 330, 760 - 190, 520 - 340), page_->space_view()->geometry());
  // The dialog covers the whole page, including the header, because it brings its own.
  EXPECT_EQ(QRect(0, 0, 760, 520), dialog()->geometry());
  EmailAccountContentView* form = page_->form();
  EXPECT_EQ(114, form->login_label()->x());
  EXPECT_EQ(45, form->login_label()->y());
  // The link follows the login label at a distance of 10, so its place depends on how wide the
  // login id is.
  EXPECT_EQ(114 + form->login_label()->width() + 10, form->password_link()->x());
  EXPECT_EQ(156, form->nickname_field()->width());
  EXPECT_EQ(kMaxNicknameLength, form->nickname_field()->max_length());
  EXPECT_EQ(114, form->save_button()->x());
  EXPECT_EQ(kAccountButtonTextColor, form->save_button()->text_color());
  // The button text is drawn opaque.
  EXPECT_EQ(0xff, qAlpha(form->save_button()->text_color()));
}

TEST_F(EmailAccountPageTest, NicknameOfTwentyCharactersIsSentTwentyOneIsNot) {
  LoadProfile();
  EmailAccountContentView* form = page_->form();
  // The field itself stops at 20; lift that to reach the page's own check.
  form->nickname_field()->SetMaxLength(0);
  // The character takes three bytes in UTF-8, so the limit is shown to count characters: 20 of
  // them pass although they are 60 bytes long.
  form->nickname_field()->SetText(QString(21, QChar(0x4E2D)));
  page_->OnDialogCommand(ACCOUNT_SAVE_PROFILE);
  EXPECT_EQ(0u, fake()->upload_profile.size());
  EXPECT_EQ(UiText(IDS_ACCOUNT_NICKNAME_TOO_LONG), Tip());
  EXPECT_EQ(TIP_ERROR, TipKindOf(page_->tip_host()));

  form->nickname_field()->SetText(QString(20, QChar(0x4E2D)));
  // The profile loaded as female, so the "M" in the message proves that the choice is read from
  // the buttons and not from the stored profile.
  form->male_button()->SetChecked(true);
  // This save goes through the button, the rejected one went through the command. Both reach the
  // same check.
  form->ButtonPressed(form->save_button());
  ASSERT_EQ(1u, fake()->upload_profile.size());
  const Protobuf::User& sent = fake()->upload_profile.arg<0>(0);
  EXPECT_EQ(20, CharacterCount(UTF8ToWide(sent.nick_name())));
  EXPECT_EQ("M", sent.gender());
  EXPECT_EQ("me@w4k.cn", sent.login_id());
  EXPECT_EQ("w4k", sent.account_type());
  EXPECT_EQ(42, sent.id());
  // The loaded profile had a mobile number, but a save sends just the editable profile and not the
  // contact.
  EXPECT_FALSE(sent.has_mobile());
  EXPECT_EQ(UiText(IDS_ACCOUNT_SAVING), Tip());
  EXPECT_EQ(TIP_PROGRESS, TipKindOf(page_->tip_host()));
  // Save stays disabled while the upload runs and comes back after the answer, even a failed one,
  // so the user can try again.
  EXPECT_FALSE(form->save_button()->isEnabled());

  ASSERT_TRUE(fake()->upload_profile.AnswerLast(false, scoped_refptr<Protobuf::User>()));
  EXPECT_EQ(UiText(IDS_ACCOUNT_SAVE_FAILED), Tip());
  EXPECT_TRUE(form->save_button()->isEnabled());
}

TEST_F(EmailAccountPageTest, TwoQuickSavesShowTheLastResultOnly) {
  LoadProfile();
  EmailAccountContentView* form = page_->form();
  form->nickname_field()->SetText(QStringLiteral("first"));
  page_->OnDialogCommand(ACCOUNT_SAVE_PROFILE);
  form->nickname_field()->SetText(QStringLiteral("second"));
  // The button is disabled by now, so the second save is given as a command to get two requests
  // close together.
  page_->OnDialogCommand(ACCOUNT_SAVE_PROFILE);
  ASSERT_EQ(2u, fake()->upload_profile.size());
  // The second save withdraws the first, which no longer waits for an answer. Without that, a late
  // result for "first" could overwrite "second".
  EXPECT_FALSE(fake()->upload_profile.waiting(0));
  // The index counts from 0, so 1 is the second upload.
  ASSERT_TRUE(fake()->upload_profile.Answer(1, true, Profile("me@w4k.cn", "second", "", false)));
  EXPECT_EQ(UiText(IDS_ACCOUNT_SAVED), Tip());
  EXPECT_EQ(TIP_SUCCESS, TipKindOf(page_->tip_host()));
  EXPECT_EQ(QStringLiteral("second"), form->nickname_field()->text());
  EXPECT_EQ(L"second", page_->account_info().nickname);
}

// The top bar shows the profile the page fetched, and a saved nickname at
// once, not only after the next log-in; a failed save changes nothing.
TEST_F(EmailAccountPageTest, TheTopBarShowsASavedNicknameAtOnce) {
  QWidget window;
  // The bar is a child of the window, which deletes it. It has to exist before the profile is
  // answered so that it can take over the name.
  TopBarView* bar = new TopBarView(page_context(), &window);
  // The label is found by its object name, so renaming it in the top bar breaks this lookup, and
  // the assertion below stops the test.
  QLabel* name = bar->findChild<QLabel*>(QStringLiteral("topbar.name"));
  ASSERT_TRUE(name);
  LoadProfile();
  EXPECT_EQ(QStringLiteral("nick"), name->text());

  EmailAccountContentView* form = page_->form();
  form->nickname_field()->SetText(QString::fromUtf8("小明"));
  page_->OnDialogCommand(ACCOUNT_SAVE_PROFILE);
  EXPECT_EQ(QStringLiteral("nick"), name->text()) << "nothing before the service agreed";
  ASSERT_TRUE(fake()->upload_profile.AnswerLast(true, Profile("me@w4k.cn", "小明", "", false)));
  EXPECT_EQ(QString::fromUtf8("小明"), name->text());

  form->nickname_field()->SetText(QStringLiteral("other"));
  page_->OnDialogCommand(ACCOUNT_SAVE_PROFILE);
  ASSERT_TRUE(fake()->upload_profile.AnswerLast(false, scoped_refptr<Protobuf::User>()));
  // The failed upload carries no profile, and the bar keeps the last name that the service
  // accepted, not the one in the text field.
  EXPECT_EQ(QString::fromUtf8("小明"), name->text());
  // An empty nickname shows the login id, as at log-in.
  form->nickname_field()->SetText(QString());
  page_->OnDialogCommand(ACCOUNT_SAVE_PROFILE);
  ASSERT_TRUE(fake()->upload_profile.AnswerLast(true, Profile("me@w4k.cn", "", "", false)));
  EXPECT_EQ(QStringLiteral("me@w4k.cn"), name->text());
}

TEST_F(EmailAccountPageTest, FailedDownloadTipsAndKeepsSaveDisabled) {
  // A failed download carries a null profile, so the page must not read it. Save remains disabled
  // because there is nothing loaded to save.
  ASSERT_TRUE(fake()->download_profile.AnswerLast(false, scoped_refptr<Protobuf::User>()));
  EXPECT_EQ(UiText(IDS_ACCOUNT_DOWNLOAD_FAILED), Tip());
  EXPECT_FALSE(page_->form()->save_button()->isEnabled());
}

TEST_F(EmailAccountPageTest, AvatarDownloadResults) {
  ImageView* picture = page_->avatar_view()->picture();
  const QImage default_picture = picture->image();
  // 126: no avatar of its own; no tip.
  ASSERT_TRUE(fake()->download_photo.AnswerLast(true, 126, std::string()));
  EXPECT_TRUE(page_->avatar_view()->link()->isEnabled());
  EXPECT_EQ(QString(), Tip());
  EXPECT_EQ(default_picture, picture->image());

  page_->OnPhotoDownloaded(true, 5, std::string());
  EXPECT_EQ(UiText(IDS_AVATAR_DOWNLOAD_FAILED), Tip());

  QImage green(8, 8, QImage::Format_RGB32);
  green.fill(qRgb(0, 255, 0));
  std::string jpeg;
  ASSERT_TRUE(image_codec::EncodeJpeg(green, 90, &jpeg));
  // The handler is called directly because the fixture's single picture request is already
  // answered. The picture keeps its own size of 8 x 8 and is not scaled on arrival.
  page_->OnPhotoDownloaded(true, -1, jpeg);
  EXPECT_EQ(QSize(8, 8), picture->image().size());
}

TEST_F(EmailAccountPageTest, PngAvatarIsUploadedAsA100PixelJpegAndShownAfterSuccess) {
  // The avatar link is disabled until the first picture request is answered, so this must come
  // before the click.
  ASSERT_TRUE(fake()->download_photo.AnswerLast(true, 126, std::string()));
  // The source is neither square nor 100 pixels in either direction, so a result of 100 x 100
  // shows that the page converted it.
  QImage red(300, 200, QImage::Format_ARGB32);
  red.fill(qRgba(255, 0, 0, 255));
  runner()->answer = account_test::WriteTempImage(red, "PNG", "red.png");
  // The fake runner answers at once, so on return the file has been chosen, read and converted,
  // and the upload is already waiting.
  page_->avatar_view()->LinkClicked(page_->avatar_view()->link(), 0);
  EXPECT_EQ(1, runner()->runs);
  EXPECT_EQ(FileDialogRequest::OPEN_FILE, runner()->last_request.kind);
  ASSERT_EQ(1u, fake()->upload_photo.size());
  EXPECT_FALSE(page_->avatar_view()->link()->isEnabled());
  // The third argument is the encoded picture. It is decoded again below to check what the service
  // would receive.
  const std::string sent = fake()->upload_photo.arg<2>(0);
  QImage decoded;
  int32 width = 0;
  int32 height = 0;
  ASSERT_TRUE(image_codec::DecodeJpeg(reinterpret_cast<const unsigned char*>(sent.data()),
                                      sent.size(), image_codec::DecodeSizeHint(), &decoded, &width,
                                      &height));
  EXPECT_EQ(100, width);
  EXPECT_EQ(100, height);
  // JPEG changes colours slightly, so the centre pixel is compared with bounds and not with pure
  // red.
  const QRgb centre = decoded.pixel(50, 50);
  EXPECT_GT(qRed(centre), 240);
  EXPECT_LT(qGreen(centre), 16);
  EXPECT_LT(qBlue(centre), 16);
  // Not shown before the upload succeeded.
  const QImage before = page_->avatar_view()->picture()->image();
  EXPECT_FALSE(qRed(before.pixel(50, 50)) > 240 && qGreen(before.pixel(50, 50)) < 16);

  // The upload answer has two parts: true says that the request went through, and code 0 that the
  // service accepted the picture. Only then does the page show it.
  ASSERT_TRUE(fake()->upload_photo.AnswerLast(true, 0));
  EXPECT_EQ(UiText(IDS_AVATAR_UPDATED), Tip());
  EXPECT_TRUE(page_->avatar_view()->link()->isEnabled());
  const QImage shown = page_->avatar_view()->picture()->image();
  EXPECT_EQ(QSize(100, 100), shown.size());
  EXPECT_GT(qRed(shown.pixel(50, 50)), 240);
  EXPECT_LT(qGreen(shown.pixel(50, 50)), 16);
  QFile::remove(runner()->answer);
}

TEST_F(EmailAccountPageTest, AvatarChangeFailures) {
  ASSERT_TRUE(fake()->download_photo.AnswerLast(true, 126, std::string()));
  AvatarEditView* avatar = page_->avatar_view();

  // Cancelled: the link comes back, no tip.
  runner()->answer.clear();
  page_->OnCommand(ACCOUNT_CHANGE_AVATAR);
  EXPECT_TRUE(avatar->link()->isEnabled());
  EXPECT_EQ(QString(), Tip());

  // Unreadable file.
  runner()->answer = QStringLiteral("/nonexistent/a.png");
  page_->OnCommand(ACCOUNT_CHANGE_AVATAR);
  EXPECT_EQ(UiText(IDS_AVATAR_UPDATE_FAILED), Tip());
  EXPECT_TRUE(avatar->link()->isEnabled());

  // No image.
  QFile text(QDir::temp().filePath(QStringLiteral("gui_account_not_image.png")));
  ASSERT_TRUE(text.open(QIODevice::WriteOnly));
  text.write("plain words");
  text.close();
  runner()->answer = text.fileName();
  page_->OnCommand(ACCOUNT_CHANGE_AVATAR);
  EXPECT_EQ(UiText(IDS_AVATAR_BAD_FORMAT), Tip());
  EXPECT_TRUE(avatar->link()->isEnabled());
  // None of the three attempts so far got as far as an upload; they all end on the page itself.
  EXPECT_EQ(0u, fake()->upload_photo.size());
  text.remove();

  // Upload refused.
  QImage blue(10, 10, QImage::Format_RGB32);
  blue.fill(Qt::blue);
  runner()->answer = account_test::WriteTempImage(blue, "JPG", "blue.jpg");
  page_->OnCommand(ACCOUNT_CHANGE_AVATAR);
  ASSERT_EQ(1u, fake()->upload_photo.size());
  // The request went through but the code is not 0, which counts as a refusal and gets the same
  // tip as an unreadable file.
  ASSERT_TRUE(fake()->upload_photo.AnswerLast(true, 7));
  EXPECT_EQ(UiText(IDS_AVATAR_UPDATE_FAILED), Tip());
  EXPECT_TRUE(avatar->link()->isEnabled());
  QFile::remove(runner()->answer);
}

TEST_F(EmailAccountPageTest, ResultsAfterThePageIsGoneAreDropped) {
  // The page is destroyed with several requests under way: the profile and picture from its
  // construction and, if the command starts one, a save.
  page_->OnDialogCommand(ACCOUNT_SAVE_PROFILE);
  page_.reset();
  // The profile request outlives the page in the data layer, so its answer still arrives and has
  // to find no receiver.
  EXPECT_TRUE(fake()->download_profile.waiting(0));
  ASSERT_TRUE(fake()->download_profile.AnswerLast(true, Profile("me@w4k.cn", "n", "", false)));
  ASSERT_TRUE(fake()->download_photo.AnswerLast(true, -1, std::string("x")));
  // Runs whatever the answers have queued, so a delivery to the destroyed page would happen inside
  // this test.
  RunPending();
}

TEST_F(EmailAccountPageTest, CommandsSwitchBetweenMainViewAndDialog) {
  page_->form()->LinkClicked(page_->form()->password_link(), 0);
  // isVisibleTo() is asked relative to the page, so the result does not depend on whether the page
  // itself is on screen.
  EXPECT_TRUE(dialog()->isVisibleTo(page_.get()));
  EXPECT_FALSE(page_->form()->isVisibleTo(page_.get()));
  EXPECT_FALSE(page_->header()->isVisibleTo(page_.get()));
  EXPECT_TRUE(dialog()->header()->subtitle_label()->isVisibleTo(dialog()));
  account_test::SaveArtefact(page_.get(), QStringLiteral("change_password_dialog"));

  // The parameter "MainView" closes the dialog like a command would, but it leaves the tip host
  // hidden, unlike ACCOUNT_SHOW_MAIN_VIEW further down.
  NavigationParams params("MainView");
  page_->SetParams(&params);
  EXPECT_FALSE(dialog()->isVisibleTo(page_.get()));
  EXPECT_TRUE(page_->form()->isVisibleTo(page_.get()));
  EXPECT_FALSE(page_->tip_host()->isVisibleTo(page_.get()));

  // Hides the form and the space view without opening the dialog, so the command after it has to
  // restore everything by itself.
  page_->OnCommand(ACCOUNT_HIDE_ALL);
  EXPECT_FALSE(page_->form()->isVisibleTo(page_.get()));
  EXPECT_FALSE(page_->space_view()->isVisibleTo(page_.get()));
  page_->OnCommand(ACCOUNT_SHOW_MAIN_VIEW);
  EXPECT_TRUE(page_->form()->isVisibleTo(page_.get()));
  EXPECT_TRUE(page_->tip_host()->isVisibleTo(page_.get()));
  EXPECT_TRUE(page_->ShouldKeepAlive());
}

TEST_F(EmailAccountPageTest, VerifyMobileAddresses) {
  // Records the addresses for the whole test, across both settings below, so the count at the end
  // also covers the first, silent round.
  gui_test::RecordingUrlOpener opener;
  LoadProfile();
  NavigationParams params("VerifyPhone");
  {
    // Without the setting nothing opens.
    gui_test::ScopedProgramConfig config(root(), "{}");
    // There are two ways to the verification address: the navigation parameter and the link in the
    // form. Both must stay silent without the setting.
    page_->SetParams(&params);
    page_->form()->LinkClicked(page_->form()->mobile_link(), 0);
    EXPECT_TRUE(opener.texts().empty());
  }
  // The first config has ended with its block, so the two settings do not overlap.
  gui_test::ScopedProgramConfig config(root(),
                                       "{\"verify_mobile_url\": \"https://m.w4k.example/v\"}");
  page_->SetParams(&params);
  page_->form()->LinkClicked(page_->form()->mobile_link(), 0);
  ASSERT_EQ(2u, opener.texts().size());
  // The navigation parameter uses the login_id form of the address and the link uses loginId with
  // src=pc. The order of the list is the order of the two calls above.
  EXPECT_EQ(QStringLiteral("https://m.w4k.example/v?login_id=me@w4k.cn"), opener.texts()[0]);
  EXPECT_EQ(QStringLiteral("https://m.w4k.example/v?loginId=me@w4k.cn&src=pc"), opener.texts()[1]);
}

TEST_F(EmailAccountPageTest, PasswordChangeSendsAndClearsOnSuccess) {
  page_->OnCommand(ACCOUNT_SHOW_PASSWORD_DIALOG);
  // Positions are checked below, so the layout is run now without waiting for an event.
  dialog()->Layout();
  // The field's limit equals the longest password that CheckPasswords accepts.
  EXPECT_EQ(24, dialog()->old_field()->max_length());
  EXPECT_EQ(QPoint(142, 70), dialog()->login_label()->pos());

  // An invalid input: its tip, the button enabled again, nothing sent.
  TypePasswords("abc123", "abc123", "abc123");
  dialog()->ButtonPressed(dialog()->confirm_button());
  EXPECT_EQ(0u, fake()->update_password.size());
  EXPECT_EQ(UiText(IDS_PASSWORD_UNCHANGED), TipOf(dialog()->tip_host()));
  EXPECT_TRUE(dialog()->confirm_button()->isEnabled());

  TypePasswords("abc123", "new!pass", "new!pass");
  dialog()->ButtonPressed(dialog()->confirm_button());
  ASSERT_EQ(1u, fake()->update_password.size());
  // The order of the arguments is account type, login id, old password, new password. The repeated
  // password is compared in the dialog and is not sent.
  EXPECT_EQ(L"w4k", fake()->update_password.arg<0>(0));
  EXPECT_EQ(L"me@w4k.cn", fake()->update_password.arg<1>(0));
  EXPECT_EQ(L"abc123", fake()->update_password.arg<2>(0));
  EXPECT_EQ(L"new!pass", fake()->update_password.arg<3>(0));
  EXPECT_EQ(UiText(IDS_PASSWORD_CHANGING), TipOf(dialog()->tip_host()));
  // The button stays disabled until the answer, so a second press cannot send the change twice.
  EXPECT_FALSE(dialog()->confirm_button()->isEnabled());
  // No password in the call log.
  for (const std::string& line : fake()->log()) {
    EXPECT_EQ(std::string::npos, line.find("abc123")) << line;
    EXPECT_EQ(std::string::npos, line.find("new!pass")) << line;
  }

  // Refused: the fields stay.
  ASSERT_TRUE(fake()->update_password.AnswerLast(true, 3));
  EXPECT_EQ(UiText(IDS_PASSWORD_CHANGE_FAILED), TipOf(dialog()->tip_host()));
  EXPECT_TRUE(dialog()->confirm_button()->isEnabled());
  EXPECT_EQ(QStringLiteral("new!pass"), dialog()->new_field()->text());

  // Nothing is typed again. The press sends a new request from the texts that the refusal left in
  // the fields.
  dialog()->ButtonPressed(dialog()->confirm_button());
  ASSERT_TRUE(fake()->update_password.AnswerLast(true, 0));
  EXPECT_EQ(UiText(IDS_PASSWORD_CHANGED), TipOf(dialog()->tip_host()));
  EXPECT_EQ(TIP_SUCCESS, TipKindOf(dialog()->tip_host()));
  // After a success all three fields are emptied, so no password stays in the dialog, and the
  // button is ready for another change.
  EXPECT_TRUE(dialog()->old_field()->text().isEmpty());
  EXPECT_TRUE(dialog()->new_field()->text().isEmpty());
  EXPECT_TRUE(dialog()->repeat_field()->text().isEmpty());
  EXPECT_TRUE(dialog()->confirm_button()->isEnabled());
}

}  // namespace
