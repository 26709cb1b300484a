/*
 * Checks the top bar in two stages: first the layout and hit-test functions on given sizes, then a
 * live bar in a window over the fake data layer. The fixture's config supplies the web host and
 * partner domain that clicks turn into a feedback URL or an account page, while profile and avatar
 * are pushed in through the model and the fake. The bar belongs to its window, so destroying the
 * window also ends the bar's registrations.
 */
#include "brindle/gui/frame/top_bar_view.h"

#include <algorithm>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <QLabel>
#include <QTest>

#include "brindle/data/gui_data_manager.h"
#include "brindle/data/user_profile_model.h"
#include "brindle/gui/account/account_kind.h"
#include "brindle/gui/controls/bitmap_button.h"
#include "brindle/gui/controls/bitmap_portrait_button.h"
#include "brindle/gui/frame/navigation_params.h"
#include "brindle/gui/frame/page_navigator.h"
#include "brindle/gui/view_ids.h"
#include "brindle/gui/view_registry.h"
#include "brindle/shell/program_root.h"
#include "gtest/gtest.h"
#include "tests/gui_common/gui_test.h"
#include "tests/gui_common/recording_url_opener.h"
#include "tests/gui_common/scoped_program_config.h"
#include "tests/image/test_images.h"

namespace {

// --- Geometry ---

TopBarLayout LayOut(int width, int name_width) {
  // The five buttons share one size, so the right group is 5 * 28 = 140 pixels wide and only the
  // bar and name widths vary between tests.
  const QSize button(28, 24);
  return LayOutTopBar(width, QSize(name_width, 17), QSize(26, 17), QSize(26, 17), button, button,
                      button, button, button);
}

TEST(TopBarLayout, GroupsAndHitTest) {
  const TopBarLayout layout = LayOut(800, 60);
  EXPECT_EQ(QRect(7, 7, 20, 20), layout.avatar);
  EXPECT_EQ(QRect(37, 7, 60, 17), layout.name);
  // The links stand after the name's slot of 150 pixels.
  EXPECT_EQ(QRect(195, 6, 26, 17), layout.manage);
  // "管理" ends at 195 + 26 = 221 and a gap of 8 follows, the same gap as between the end of the
  // name's slot, 37 + 150 = 187, and 195.
  EXPECT_EQ(QRect(229, 6, 26, 17), layout.logout);
  EXPECT_EQ(QRect(772, 0, 28, 24), layout.close);
  // Counted from the right edge: 800 - 28 = 772, then 744, and feedback as the fifth at 800 - 140
  // = 660. Maximise and restore share one slot.
  EXPECT_EQ(QRect(744, 0, 28, 24), layout.maximize_or_restore);
  EXPECT_EQ(QRect(660, 0, 28, 24), layout.feedback);
  EXPECT_EQ(QRect(660, 0, 140, 24), layout.right_group);

  // The gap after the name counts as client too: x = 100 is past a name that ends at 96. "登出"
  // covers x from 229 to 254, so 255 is already caption.
  const struct {
    QPoint point;
    int hit;
  } cases[] = {
      {{10, 10}, TOP_BAR_HIT_CLIENT},   // avatar
      {{50, 12}, TOP_BAR_HIT_CLIENT},   // name
      {{100, 12}, TOP_BAR_HIT_CLIENT},  // between name and "管理"
      {{240, 10}, TOP_BAR_HIT_CLIENT},  // "登出"
      {{254, 10}, TOP_BAR_HIT_CLIENT},  // last pixel of "登出"
      {{255, 10}, TOP_BAR_HIT_CAPTION}, {{400, 15}, TOP_BAR_HIT_CAPTION},  // the empty middle
      {{3, 3}, TOP_BAR_HIT_CAPTION},                                       // left of the avatar
      {{659, 5}, TOP_BAR_HIT_CAPTION},  {{660, 5}, TOP_BAR_HIT_CLIENT},    // feedback
      {{799, 23}, TOP_BAR_HIT_CLIENT},                                     // close
      {{700, 28}, TOP_BAR_HIT_CAPTION},                                    // below the buttons
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.point.x() << "," << c.point.y());
    EXPECT_EQ(c.hit, HitTestTopBar(layout, c.point));
  }
}

// A changed name never moves "管理" and "登出" under the pointer: a short,
// a long and an overlong name leave them where they are; the name keeps to
// its slot (the label ends a longer one with "…").
TEST(TopBarLayout, TheLinksStayWhateverTheName) {
  const TopBarLayout short_name = LayOut(800, 24);
  // 150 and 151 lie on either side of the slot's limit; 900 is wider than the bar itself.
  for (int width : {60, 150, 151, 900}) {
    SCOPED_TRACE(width);
    const TopBarLayout layout = LayOut(800, width);
    EXPECT_EQ(short_name.manage, layout.manage);
    EXPECT_EQ(short_name.logout, layout.logout);
    EXPECT_EQ(std::min(width, 150), layout.name.width());
    EXPECT_LT(layout.name.right(), layout.manage.x());
  }
  // QRect::right() is the last pixel inside, x + width - 1, hence the + 1 before the gap of 8.
  EXPECT_EQ(short_name.manage.right() + 1 + 8, short_name.logout.x());
}

TEST(TopBarLayout, AccountPageIds) {
  const struct {
    int kind;
    const char* page;  // null: none
  } cases[] = {
      {ACCOUNT_KIND_PHONE, "w4k_phone_account"},
      {ACCOUNT_KIND_EMAIL, "w4k_email_account"},
      {ACCOUNT_KIND_KORVEX, "others_account"},
      {ACCOUNT_KIND_MIRVEL, "mirvel_account"},
      {4, nullptr},
      {-1, nullptr},
  };
  for (const auto& c : cases) {
    // A kind without a page returns false and must leave the output alone, so the pointer starts
    // on a marker text that has to survive.
    const char* page = "untouched";
    EXPECT_EQ(c.page != nullptr, GetAccountPageId(c.kind, &page)) << c.kind;
    EXPECT_STREQ(c.page ? c.page : "untouched", page);
  }
}

// --- The view on the fake data layer ---

class TestPage : public QWidget, public AppPage {
 public:
  QWidget* GetView() override { return this; }
};

// Serves as the host, whose show and hide do nothing, and as the observer, which keeps page id and
// command as one string per navigation. params is read without a null check, so navigations made
// here must carry them.
class RecordingHost : public PageHost, public PageNavigatorObserver {
 public:
  void ShowPageView(QWidget* view) override {}
  void HidePageView(QWidget* view) override {}
  void OnNavigate(const std::string& page_id, const NavigationParams* params) override {
    navigations.push_back(page_id + " " + params->command());
  }
  std::vector<std::string> navigations;
};

class TopBarViewTest : public gui_test::FakeDataLayerTest {
 protected:
  void SetUp() override {
    FakeDataLayerTest::SetUp();
    config_ = std::make_unique<gui_test::ScopedProgramConfig>(
        root(), "{\"web_host\": \"www.w4k.example\", \"korvex_domain\": \"partner.example\"}");
    root()->modules()->InitModules();
    window_ = std::make_unique<QWidget>();
    window_->resize(900, 600);
    bar_ = new TopBarView(page_context(), window_.get());
    // No layout manages the bar, so its size is set by hand. At this width the point (400, 15)
    // clicked further down lies on the empty strip.
    bar_->setGeometry(0, 0, 900, 31);
    window_->show();
  }
  void TearDown() override {
    // Deletes the bar with its parent window while the modules are still up. After a test that has
    // already reset the window this does nothing.
    window_.reset();
    root()->modules()->ShutdownModules();
    config_.reset();
    FakeDataLayerTest::TearDown();
  }

  std::unique_ptr<gui_test::ScopedProgramConfig> config_;
  std::unique_ptr<QWidget> window_;
  TopBarView* bar_ = nullptr;
};

TEST_F(TopBarViewTest, RegistersAndHooksTheAvatarForItsLife) {
  EXPECT_EQ(bar_, root()->views()->GetView(VIEW_ID_TOP_BAR));
  EXPECT_EQ(static_cast<Brindle::HeadPortraitView*>(bar_), fake()->head_portrait_view());
  ASSERT_EQ(1u, fake()->download_photo.size());
  // The bar dies here as a child of the window, so bar_ must not be used below.
  window_.reset();
  EXPECT_EQ(nullptr, root()->views()->GetView(VIEW_ID_TOP_BAR));
  EXPECT_EQ(nullptr, fake()->head_portrait_view());
}

TEST_F(TopBarViewTest, AvatarShownGarbageIgnored) {
  const QImage before = bar_->avatar()->image();
  // A picture is there before the test sends one, which gives the loop something to compare with.
  ASSERT_FALSE(before.isNull());
  // Length 12 is one more than the literal's 11 characters, so the last string ends in a NUL byte.
  for (const std::string& bytes : {std::string(), std::string("not an image at all"),
                                   std::string("\xff\xd8\xff\xe0 broken", 12)}) {
    fake()->head_portrait_view()->SetAvatarImage(bytes);
    EXPECT_EQ(before, bar_->avatar()->image());
  }
  fake()->head_portrait_view()->SetAvatarImage(image_test::MakePng(40, 40));
  // The picture keeps its own size while the button keeps its square of 20 pixels.
  EXPECT_EQ(QSize(40, 40), bar_->avatar()->image().size());
  EXPECT_EQ(QRect(7, 7, 20, 20), bar_->avatar()->geometry());
}

TEST_F(TopBarViewTest, NameFromTheProfile) {
  root()->modules()->GetUserProfileModel()->OnProfile(L"<b>Ann</b>", L"a@b.c", L"", false);
  EXPECT_EQ(QStringLiteral("<b>Ann</b>"), bar_->name_label()->text());
  // Plain text keeps the tags visible; Qt's automatic format would take such a name for rich text.
  EXPECT_EQ(Qt::PlainText, bar_->name_label()->textFormat());
  EXPECT_LT(bar_->name_label()->geometry().right(), bar_->manage_link()->x());
  // A bar made after the profile arrived shows the name at once.
  TopBarView second(page_context());
  EXPECT_EQ(QStringLiteral("<b>Ann</b>"), second.name_label()->text());
}

TEST_F(TopBarViewTest, MaximiseAndRestoreSwap) {
  // isVisibleTo asks whether the button would show if the bar did, so the answer does not depend
  // on the window being on screen.
  EXPECT_TRUE(bar_->maximize_button()->isVisibleTo(bar_));
  EXPECT_FALSE(bar_->restore_button()->isVisibleTo(bar_));
  QTest::mouseClick(bar_->maximize_button(), Qt::LeftButton);
  EXPECT_TRUE(window_->isMaximized());
  EXPECT_FALSE(bar_->maximize_button()->isVisibleTo(bar_));
  EXPECT_TRUE(bar_->restore_button()->isVisibleTo(bar_));
  // Restore stands directly after minimise, in the slot that maximise has left.
  EXPECT_EQ(bar_->minimize_button()->geometry().right() + 1, bar_->restore_button()->x());
  QTest::mouseClick(bar_->restore_button(), Qt::LeftButton);
  EXPECT_FALSE(window_->isMaximized());
  EXPECT_TRUE(bar_->maximize_button()->isVisibleTo(bar_));
  EXPECT_FALSE(bar_->restore_button()->isVisibleTo(bar_));
  // A double click on the empty strip maximises too.
  QTest::mouseDClick(bar_, Qt::LeftButton, Qt::NoModifier, QPoint(400, 15));
  EXPECT_TRUE(window_->isMaximized());
}

TEST_F(TopBarViewTest, ButtonsCarryNames) {
  const struct {
    BitmapButton* button;
    const char16_t* name;
  } cases[] = {
      {bar_->feedback_button(), u"提反馈意见"}, {bar_->about_button(), u"关于岚匣相册"},
      {bar_->minimize_button(), u"最小化"},     {bar_->maximize_button(), u"最大化"},
      {bar_->restore_button(), u"还原"},        {bar_->close_button(), u"关闭"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(QString::fromUtf16(c.name), c.button->accessibleName());
    EXPECT_EQ(QString::fromUtf16(c.name), c.button->toolTip());
  }
}

TEST_F(TopBarViewTest, AccountPageByKind) {
  RecordingHost host;
  PageNavigator* navigator = root()->navigator();
  // The navigator gets this object's address and outlives the function, so the factory must too.
  static DefaultAppPageFactory<TestPage> factory;
  for (const char* id :
       {kPhoneAccountPageId, kEmailAccountPageId, kKorvexAccountPageId, kMirvelAccountPageId})
    navigator->RegisterFactory(id, &factory);
  navigator->SetHost(&host);
  navigator->AddObserver(&host);

  const struct {
    const wchar_t* login_id;
    const wchar_t* type;
  } accounts[] = {
      {L"13800138000", L"w4k"}, {L"ann@example.com", L"w4k"}, {L"ann", L"partner.example"},
      {L"ann", L"mirvel"},      {L"ann", L"unknown"},
  };
  // Account and type are looked up again at each click. With type w4k the login id decides between
  // phone and e-mail, partner.example matches the configured domain and leads to others_account,
  // and unknown leads nowhere. Five clicks here and one on the avatar thus give four navigations.
  for (const auto& account : accounts) {
    fake()->current_login_id = account.login_id;
    fake()->current_account_type = account.type;
    QTest::mouseClick(bar_->manage_link(), Qt::LeftButton);
  }
  QTest::mouseClick(bar_->avatar(), Qt::LeftButton);  // no known kind: nothing
  EXPECT_EQ((std::vector<std::string>{"w4k_phone_account MainView", "w4k_email_account MainView",
                                      "others_account MainView", "mirvel_account MainView"}),
            host.navigations);

  fake()->current_account_type = L"mirvel";
  QTest::mouseClick(bar_->avatar(), Qt::LeftButton);
  EXPECT_EQ("mirvel_account MainView", host.navigations.back());
  // The host is a local that the navigator outlives, so it has to be let go before the test
  // returns. The pages are destroyed while their host is still set.
  navigator->RemoveObserver(&host);
  navigator->DestroyAllPages();
  navigator->SetHost(nullptr);
}

TEST_F(TopBarViewTest, FeedbackAndLogout) {
  // Has to exist before the click, since it catches the URL the bar opens.
  gui_test::RecordingUrlOpener opener;
  QTest::mouseClick(bar_->feedback_button(), Qt::LeftButton);
  EXPECT_EQ((std::vector<QString>{"https://www.w4k.example/user/feedback.htm?src=pc"}),
            opener.texts());
  int logouts = 0;
  QObject::connect(bar_, &TopBarView::LogoutRequested, [&logouts] { ++logouts; });
  QTest::mouseClick(bar_->logout_link(), Qt::LeftButton);
  EXPECT_EQ(1, logouts);
}

TEST_F(TopBarViewTest, Screenshot) {
  root()->modules()->GetUserProfileModel()->OnProfile(L"岚匣用户", L"", L"", true);
  window_->setStyleSheet(QString());
  // Passes when the picture could be written; its content is not compared. The macro must expand
  // to a string literal to join with the file name, and save() creates no missing directory.
  EXPECT_TRUE(bar_->grab().save(QStringLiteral(BRINDLE_LOGIN_ARTEFACT_DIR "/top_bar.png")));
}

}  // namespace
