// The avatar editor, the storage-space view and the back-home header.

#include <string>

#include <QDir>
#include <QFile>
#include <QLabel>

#include <gtest/gtest.h>

#include "brindle/data/gui_data_manager.h"
#include "brindle/data/space_info_model.h"
#include "brindle/gui/account/avatar_edit_view.h"
#include "brindle/gui/account/back_home_header_view.h"
#include "brindle/gui/account/space_info_view.h"
#include "brindle/gui/controls/bitmap_button.h"
#include "brindle/gui/controls/image_progress_bar.h"
#include "brindle/gui/controls/image_view.h"
#include "brindle/gui/frame/page_navigator.h"
#include "brindle/gui/themes/theme_colors.h"
#include "brindle/gui/themes/ui_texts.h"
#include "brindle/shell/program_root.h"
#include "core/proto/Protobuf.pb.h"
#include "tests/gui_account/account_test_util.h"
#include "tests/gui_common/fake_data_layer.h"
#include "tests/gui_common/recording_url_opener.h"
#include "tests/gui_common/scoped_program_config.h"

namespace {

using account_test::Space;

// These tests build single views on the stack rather than a whole page, using the theme and page
// context of the signed-in fixture.
class AccountWidgetsTest : public account_test::AccountTest {};

// Reads the palette role with which a QLabel draws its text, so title and subtitle colours can be
// compared without rendering.
QRgb LabelColor(QLabel* label) { return label->palette().color(QPalette::WindowText).rgba(); }

TEST_F(AccountWidgetsTest, AvatarLinkTextAndPlaceFollowTheState) {
  AvatarEditView view(*page_context().theme(), nullptr);
  view.resize(170, 300);
  // The picture spans x from 54 to 154, so its centre is 104. The link's position below is
  // calculated from that centre.
  EXPECT_EQ(QRect(54, 45, 100, 100), view.picture()->geometry());
  EXPECT_EQ(UiText(IDS_AVATAR_CHANGE), view.link()->text());
  EXPECT_TRUE(view.link()->isEnabled());

  view.SetEditEnabled(false);
  EXPECT_EQ(UiText(IDS_AVATAR_CHANGING), view.link()->text());
  EXPECT_FALSE(view.link()->isEnabled());
  EXPECT_EQ(kAvatarLinkBusyColor, view.link()->normal_color());
  const QRect busy = view.link()->geometry();
  // The link is centred under the picture, with half its width rounded down. A link 61 wide would
  // start at 104 - 30 = 74.
  EXPECT_EQ(104 - busy.width() / 2, busy.x());
  EXPECT_EQ(155, busy.y());

  view.SetEditEnabled(true);
  EXPECT_EQ(UiText(IDS_AVATAR_CHANGE), view.link()->text());
  EXPECT_EQ(kAccountLinkColor, view.link()->normal_color());
  const QRect idle = view.link()->geometry();
  EXPECT_EQ(104 - idle.width() / 2, idle.x());
  // The two texts differ in width, so changing the state must also lay the link out again; keeping
  // the old position would leave it off centre.
  EXPECT_LT(idle.width(), busy.width());

  view.HideEditLink();
  EXPECT_FALSE(view.link()->isVisibleTo(&view));
  // Hiding the link also disables it.
  EXPECT_FALSE(view.link()->isEnabled());
}

TEST_F(AccountWidgetsTest, AvatarBytesThatDoNotDecodeLeaveThePicture) {
  AvatarEditView view(*page_context().theme(), nullptr);
  const QImage before = view.picture()->image();
  EXPECT_FALSE(view.SetImageFromData(std::string()));
  EXPECT_FALSE(view.SetImageFromData("not an image at all"));
  // Both failed attempts, with empty bytes and with plain text, must leave the picture exactly as
  // it was before.
  EXPECT_EQ(before, view.picture()->image());

  QImage red(30, 20, QImage::Format_RGB32);
  red.fill(qRgb(255, 0, 0));
  std::string jpeg;
  // The bytes come from the view's own encoder, so this covers the way out and back. Just the size
  // is compared afterwards, because JPEG does not keep exact pixel values.
  ASSERT_TRUE(AvatarEditView::EncodeJpeg(red, 93, &jpeg));
  EXPECT_TRUE(view.SetImageFromData(jpeg));
  EXPECT_EQ(QSize(30, 20), view.picture()->image().size());
}

TEST_F(AccountWidgetsTest, ReadFileBytesRefusesMissingAndOversizedFiles) {
  // The buffer starts with old content to show that a failed read empties it, so a caller cannot
  // mistake earlier bytes for the file's.
  std::string bytes = "old";
  EXPECT_FALSE(ReadFileBytes(QStringLiteral("/nonexistent/avatar.png"), &bytes));
  EXPECT_TRUE(bytes.empty());

  QImage image(4, 4, QImage::Format_RGB32);
  image.fill(Qt::blue);
  const QString path = account_test::WriteTempImage(image, "PNG", "small.png");
  EXPECT_TRUE(ReadFileBytes(path, &bytes));
  EXPECT_FALSE(bytes.empty());

  // One byte over the limit (a sparse file) is not read.
  QFile big(QDir::temp().filePath(QStringLiteral("gui_account_big_avatar.png")));
  ASSERT_TRUE(big.open(QIODevice::WriteOnly));
  // Resizing gives the file its length without writing the content. The buffer still holds the
  // small PNG at this point, so the check for emptiness below again proves the clearing.
  ASSERT_TRUE(big.resize(kMaxAvatarFileSize + 1));
  big.close();
  EXPECT_FALSE(ReadFileBytes(big.fileName(), &bytes));
  EXPECT_TRUE(bytes.empty());
  big.remove();
  QFile::remove(path);
}

TEST_F(AccountWidgetsTest, SpaceViewShowsTheFiguresAndAsksOncePerBuild) {
  SpaceInfoView view(nullptr, page_context(), *page_context().theme());
  view.resize(400, 60);
  EXPECT_EQ(UiText(IDS_SPACE_INITIAL_FORMAT).arg(0).arg(0), view.space_label()->text());
  // Building the view sends one request by itself. Until it is answered the label shows zeros.
  ASSERT_EQ(1u, fake()->get_space_info.size());

  // 1 GB of 5 GB.
  ASSERT_TRUE(fake()->get_space_info.AnswerLast(true, Space(5, int64(1024) * 1024 * 1024)));
  EXPECT_EQ(UiText(IDS_SPACE_USED_FORMAT).arg(QStringLiteral("1.00GB"), QStringLiteral("5.00GB")),
            view.space_label()->text());
  // The bar shows whole percent of the total: 1 GB of 5 GB is 20.
  EXPECT_EQ(20, view.bar()->percent());
  // The home page's blue bar: one colour for the space wherever it shows.
  EXPECT_FALSE(view.bar()->kind());
  // The answer asks nothing more.
  RunPending();
  EXPECT_EQ(1u, fake()->get_space_info.size());

  // A refresh from elsewhere brings fresh figures.
  root()->modules()->GetSpaceInfoModel()->GetSpaceInfo(nullptr, nullptr, true);
  // The view did not ask for this refresh, and the caller passed no callback, yet the view must
  // follow the model: 2560 MB is 2.5 GB, half of 5 GB, so the bar moves to 50.
  ASSERT_EQ(2u, fake()->get_space_info.size());
  ASSERT_TRUE(fake()->get_space_info.AnswerLast(true, Space(5, int64(2560) * 1024 * 1024)));
  EXPECT_EQ(50, view.bar()->percent());

  // Layout: caption ends at 104, bar at 114 wide 256, link ends at 367.
  EXPECT_EQ(104, view.caption()->geometry().right() + 1);
  EXPECT_EQ(QRect(114, 0, 256, view.bar()->height()), view.bar()->geometry());
  EXPECT_EQ(367, view.link()->geometry().right() + 1);
  EXPECT_EQ(23 + view.link()->sizeHint().height(), view.border_length());
  account_test::SaveArtefact(&view, QStringLiteral("space_info_view"));
}

TEST_F(AccountWidgetsTest, SpaceLinkAsksForTheAccountInvitation) {
  gui_test::ScopedProgramConfig config(root(), "{\"web_host\": \"www.w4k.example\"}");
  // Catches addresses that would otherwise open in a browser, so they can be compared as text.
  gui_test::RecordingUrlOpener opener;
  SpaceInfoView view(nullptr, page_context(), *page_context().theme());
  view.LinkClicked(view.link(), 0);
  ASSERT_EQ(1u, fake()->invite_friend.size());
  EXPECT_EQ(Brindle::INVITE_FROM_ACCOUNT_SPACE, fake()->invite_friend.arg<0>(0));

  // The service's answer is opened as it stands only in the first row, where it is an https
  // address on the configured web host. A script address, another host or a failed request leads
  // to the log-in page of the configured host instead.
  struct Case {
    bool ok;
    int code;
    std::string text;
    const char* opened;
  } cases[] = {
      {true, 0, "https://www.w4k.example/invite?c=1", "https://www.w4k.example/invite?c=1"},
      {true, 0, "javascript:alert(1)", "https://www.w4k.example/user/login.htm?src=pc"},
      {true, 0, "https://evil.example/x", "https://www.w4k.example/user/login.htm?src=pc"},
      {false, 0, "", "https://www.w4k.example/user/login.htm?src=pc"},
  };
  for (const Case& c : cases) {
    // One click serves all the rows: the view keeps listening, and each answer opens exactly one
    // address, so the list is cleared before the next.
    opener.Clear();
    fake()->AnswerInvite(Brindle::INVITE_FROM_ACCOUNT_SPACE, c.ok, c.code, c.text);
    ASSERT_EQ(1u, opener.texts().size()) << c.text;
    EXPECT_EQ(c.opened, opener.texts()[0].toStdString());
  }
}

TEST_F(AccountWidgetsTest, HeaderTitleAndSubtitle) {
  BackHomeHeaderView header(page_context());
  header.resize(600, 32);
  ASSERT_TRUE(header.SetTexts(L"title", L"sub"));
  EXPECT_TRUE(header.subtitle_label()->isVisibleTo(&header));
  // The title is dimmed while a subtitle stands next to it and takes its normal colour once the
  // subtitle is empty, as checked below.
  EXPECT_EQ(kBackHomeDimmedTitleColor, LabelColor(header.title_label()));
  EXPECT_EQ(kBackHomeSubtitleColor, LabelColor(header.subtitle_label()));
  const int button_width = header.back_button()->width();
  EXPECT_EQ(button_width + 5, header.title_label()->x());
  // The gap of 5 comes once, before the title. The subtitle then starts where the title's label
  // ends, so a longer title pushes it to the right.
  EXPECT_EQ(button_width + header.title_label()->width() + 5, header.subtitle_label()->x());

  ASSERT_TRUE(header.SetTexts(L"title", L""));
  EXPECT_FALSE(header.subtitle_label()->isVisibleTo(&header));
  EXPECT_EQ(kBackHomeTitleColor, LabelColor(header.title_label()));
  EXPECT_EQ(UiText(IDS_BACK_HOME), header.back_button()->text());
}

// A minimal page that is its own view, enough for the navigator to create and show.
class RecordingHomePage : public QWidget, public AppPage {
 public:
  QWidget* GetView() override { return this; }
};

TEST_F(AccountWidgetsTest, BackButtonOpensTheHomePage) {
  account_test::TestPageHost host;
  // Host and factory are locals that the navigator refers to by address, so they must stay alive
  // for as long as it has pages.
  DefaultAppPageFactory<RecordingHomePage> factory;
  PageNavigator* navigator = root()->navigator();
  root()->navigator()->RegisterFactory(kHomePageId, &factory);
  navigator->SetHost(&host);
  BackHomeHeaderView header(page_context());
  header.ButtonPressed(header.back_button());
  // No page was opened before, so finding one under the home id shows that the button made the
  // navigator build it through the factory.
  EXPECT_NE(nullptr, navigator->GetPage(kHomePageId));
  // The pages are destroyed while factory and host still exist, and the host is then detached
  // before it goes out of scope.
  navigator->DestroyAllPages();
  navigator->SetHost(nullptr);
}

}  // namespace
