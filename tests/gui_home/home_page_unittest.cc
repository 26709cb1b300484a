/*
 * Tests the home page in two layers. The layout functions are called with fixed sizes and compared
 * pixel by pixel, without widgets. The page itself is then built over the fake data layer, where
 * tests answer its pending requests, press its buttons and compare the pages navigated to, the
 * invitations asked for and the addresses opened. The page is not kept alive, so leaving it frees
 * it and a later visit builds and asks anew; tests therefore destroy the pages between cases and
 * run the deferred deletes after a click that leaves the page.
 */
#include "brindle/gui/home/home_page.h"

#include <vector>

#include <QLabel>

#include "brindle/data/gui_data_manager.h"
#include "brindle/gui/controls/bitmap_button.h"
#include "brindle/gui/controls/image_progress_bar.h"
#include "brindle/gui/controls/link.h"
#include "brindle/gui/home/home_layout.h"
#include "brindle/gui/home/home_news_list_view.h"
#include "brindle/gui/home/home_space_panel.h"
#include "brindle/gui/themes/brindle_theme_provider.h"
#include "gtest/gtest.h"
#include "tests/gui_common/recording_url_opener.h"
#include "tests/gui_common/test_theme.h"
#include "tests/gui_home/home_test_util.h"
#include "tests/gui_theme/qt_printers.h"

namespace home_test {
namespace {

// The cast is unchecked: it relies on the home page putting a HomeContentView into its scroll
// view, so the page must be a valid one.
HomeContentView* ContentOf(HomePage* page) {
  return static_cast<HomeContentView*>(page->scroll_view()->GetContents());
}

// Sizes for the layout tests; the coordinates expected there are sums of these and fixed gaps.
// They match the real pictures, as the test of the built page finds the same button sizes.
HomeContentSizes SampleSizes() {
  HomeContentSizes sizes;
  for (QSize& size : sizes.shortcuts) size = QSize(80, 80);
  sizes.shortcuts[HOME_SHORTCUT_INVITE_BANNER] = QSize(287, 80);
  sizes.space_panel_height = 76;
  sizes.news_title = QSize(60, 20);
  sizes.tasks_title = QSize(60, 20);
  sizes.tasks_hint = QSize(200, 14);
  for (QSize& size : sizes.tasks) size = QSize(110, 46);
  return sizes;
}

TEST(HomeLayout, PlacesEveryPart) {
  // The height of the news list depends on its width, so the layout asks for it through this
  // function. The 76 returned here is the height of two rows.
  const HomeContentLayout layout = LayOutHomeContent(QSize(700, 300), SampleSizes(), [](int width) {
    EXPECT_EQ(670, width) << "the list gets the width less 30";
    return 76;
  });
  EXPECT_EQ(QRect(10, 20, 80, 80), layout.shortcuts[0]);
  EXPECT_EQ(QRect(100, 20, 80, 80), layout.shortcuts[1]);
  EXPECT_EQ(QRect(190, 20, 80, 80), layout.shortcuts[2]);
  EXPECT_EQ(QRect(280, 20, 287, 80), layout.shortcuts[3]);
  // The panel starts 27 below the shortcuts: 20 + 80 + 27 = 127. Its height of 76 puts the
  // separator at 203.
  EXPECT_EQ(QRect(10, 127, 670, 76), layout.space_panel) << "as wide as the news list";
  EXPECT_EQ(203, layout.first_separator_y);
  EXPECT_EQ(QRect(10, 216, 60, 20), layout.news_title);
  // Title top 216, its height 20 and a gap of 10 give 246. The list ends at 322, and the separator
  // follows 10 lower.
  EXPECT_EQ(QRect(10, 246, 670, 76), layout.news_list);
  EXPECT_EQ(332, layout.second_separator_y);
  EXPECT_EQ(QRect(10, 345, 60, 20), layout.tasks_title);
  // Across, 10 + 60 + 3 = 73; down, the 14 high hint is centred on the 20 high title, 345 + 3 =
  // 348.
  EXPECT_EQ(QRect(73, 348, 200, 14), layout.tasks_hint) << "3 px after, centred";
  for (int i = 0; i < HOME_TASK_COUNT; ++i)
    EXPECT_EQ(QRect(10 + i * 113, 374, 110, 46), layout.tasks[i]) << i;
  EXPECT_EQ(QSize(700, 430), layout.size) << "the two-contacts button's bottom + 10";

  // Without a height function the list is zero high. The width less 30 would be -10 here and is
  // held at 0, while the content still fills the 900 of visible height.
  const HomeContentLayout tall = LayOutHomeContent(QSize(20, 900), SampleSizes(), nullptr);
  EXPECT_EQ(QSize(20, 900), tall.size) << "at least the visible height";
  EXPECT_EQ(0, tall.news_list.width()) << "never a negative width";
}

// Hidden task buttons leave no hole: the shown ones close up from the
// left, whichever are hidden.
TEST(HomeLayout, ShownTasksCloseUp) {
  const struct {
    std::vector<int> hidden;
    std::vector<int> order;  // the shown buttons from the left
  } cases[] = {
      {{}, {0, 1, 2, 3, 4}},
      {{HOME_TASK_VERIFY_MOBILE}, {0, 2, 3, 4}},
      {{HOME_TASK_VERIFY_EMAIL, HOME_TASK_CREATE_ALBUM}, {1, 3, 4}},
      {{HOME_TASK_TWO_CONTACTS, HOME_TASK_SHARE_ALBUM}, {0, 1, 2}},
  };
  for (const auto& c : cases) {
    HomeContentSizes sizes = SampleSizes();
    // Hidden buttons keep their size in the input; the flag alone takes them out of the row.
    for (int hidden : c.hidden) sizes.tasks_hidden[hidden] = true;
    const HomeContentLayout layout = LayOutHomeContent(QSize(700, 300), sizes, nullptr);
    // Places go by position among the shown buttons, not by index: with button 1 hidden, button 2
    // moves to 10 + 113 = 123. The row is at 298, not 374, since the list has no height here.
    for (size_t i = 0; i < c.order.size(); ++i)
      EXPECT_EQ(QRect(10 + static_cast<int>(i) * 113, 298, 110, 46), layout.tasks[c.order[i]])
          << c.order[i];
    // 298 + 46 + 10. Taking the height from one particular button would fail in the cases that
    // hide it.
    EXPECT_EQ(354, layout.size.height()) << "below the row, whichever button ends it";
  }
}

TEST(HomeLayout, SpacePanel) {
  // With no width given the panel is 546 wide. The bar starts 9 below the title, the texts 6 below
  // the bar, and the link ends 5 before the right edge: 546 - 5 - 50 = 491.
  const HomeSpacePanelLayout layout =
      LayOutHomeSpacePanel(QSize(64, 20), 12, QSize(150, 14), QSize(50, 14));
  EXPECT_EQ(QRect(0, 0, 64, 20), layout.title);
  EXPECT_EQ(QRect(0, 29, 546, 12), layout.bar);
  EXPECT_EQ(QRect(0, 47, 150, 14), layout.usage);
  EXPECT_EQ(QRect(491, 47, 50, 14), layout.link);
  // A wide page: the bar takes the panel's width, the link at its end.
  const HomeSpacePanelLayout wide =
      LayOutHomeSpacePanel(QSize(64, 20), 12, QSize(150, 14), QSize(50, 14), 1200);
  EXPECT_EQ(QRect(0, 29, 1200, 12), wide.bar);
  // The link follows the wider bar: 1200 - 5 - 50 = 1145.
  EXPECT_EQ(QRect(1145, 47, 50, 14), wide.link);
  // A narrow one keeps the bar's own width.
  EXPECT_EQ(
      546, LayOutHomeSpacePanel(QSize(64, 20), 12, QSize(150, 14), QSize(50, 14), 300).bar.width());
}

class HomePageTest : public HomeTest {};

TEST_F(HomePageTest, RegisteredAndBuiltWithItsParts) {
  HomePage* page = ShowHome();
  ASSERT_TRUE(page) << "the start-up registration makes the home page";
  // Many tests here count on this: a page that is left is freed, and the next visit makes a new
  // one.
  EXPECT_FALSE(page->ShouldKeepAlive());
  EXPECT_EQ(QRect(0, 0, 800, 600), page->scroll_view()->geometry());
  HomeContentView* content = ContentOf(page);
  ASSERT_TRUE(content);
  // The content takes the width it is given and grows downwards, so there is nothing to scroll
  // sideways.
  EXPECT_FALSE(page->scroll_view()->horizontal_allowed());
  EXPECT_TRUE(page->scroll_view()->vertical_allowed());

  const HomeContentLayout& layout = content->last_layout();
  // Measured against the content's own width, which need not be the full 800 of the host.
  EXPECT_EQ(QRect(10, 127, content->width() - 30, 76), content->space_panel()->geometry());
  EXPECT_EQ(203, layout.first_separator_y);
  EXPECT_EQ(QPoint(10, 20), content->shortcut(0)->pos());
  EXPECT_EQ(QSize(80, 80), content->shortcut(0)->size());
  EXPECT_EQ(QSize(287, 80), content->shortcut(3)->size());
  EXPECT_EQ(QSize(110, 46), content->task_button(0)->size());
  EXPECT_EQ(content->task_button(0)->x() + 113, content->task_button(1)->x());
  EXPECT_EQ(QString::fromUtf8("最新动态"), content->news_title()->text());
  EXPECT_EQ(QString::fromUtf8("新手任务"), content->tasks_title()->text());
  EXPECT_EQ(QString::fromUtf8("（完成5个新手任务，获得约1GB免费空间）"),
            content->tasks_hint()->text());
  EXPECT_TRUE(content->news_title()->font().bold());
  EXPECT_EQ(TestTheme().CreateUiFont(10, true), content->news_title()->font());
  // No answer has come yet, so the panel shows the zero text, which has another wording than the
  // text with figures.
  EXPECT_EQ(QString::fromUtf8("总空间0GB，已使用0GB"),
            content->space_panel()->usage_label()->text());
  EXPECT_EQ(QString::fromUtf8("空间扩容"), content->space_panel()->expand_link()->text());

  // Child order: the shortcuts, then the panel, the tasks title, the news
  // title, the list, the hint and the task buttons.
  std::vector<QWidget*> expected = {
      content->shortcut(0),  content->shortcut(1),   content->shortcut(2),
      content->shortcut(3),  content->space_panel(), content->tasks_title(),
      content->news_title(), content->news_list(),   content->tasks_hint()};
  for (int i = 0; i < HOME_TASK_COUNT; ++i) expected.push_back(content->task_button(i));
  std::vector<QWidget*> children;
  // children() may also hold objects that are not widgets; the cast leaves those out of the
  // comparison.
  for (QObject* child : content->children())
    if (QWidget* widget = qobject_cast<QWidget*>(child)) children.push_back(widget);
  EXPECT_EQ(expected, children);
}

TEST_F(HomePageTest, EachTaskKeyHidesItsButtonOnly) {
  HomePage* page = ShowHome();
  ASSERT_TRUE(page);
  HomeContentView* content = ContentOf(page);
  // The places while all the buttons show, kept to see afterwards which button moved where.
  int xs[HOME_TASK_COUNT];
  for (int i = 0; i < HOME_TASK_COUNT; ++i) xs[i] = content->task_button(i)->x();
  ASSERT_EQ(1u, fake()->get_user_tasks.size());
  scoped_refptr<Brindle::UserTaskNames> names(new Brindle::UserTaskNames);
  // "upload" belongs to none of the five buttons, so it must be ignored without disturbing the two
  // names around it.
  names->names = {L"CreateAlbum", L"upload", L"ShareAlbumTask"};
  fake()->get_user_tasks.AnswerLast(names);
  for (int i = 0; i < HOME_TASK_COUNT; ++i) {
    const bool done = i == HOME_TASK_CREATE_ALBUM || i == HOME_TASK_SHARE_ALBUM;
    EXPECT_EQ(!done, content->task_button(i)->isVisibleTo(content)) << i;
  }
  // The buttons left close up: no hole where a done task was.
  EXPECT_EQ(xs[HOME_TASK_VERIFY_EMAIL], content->task_button(HOME_TASK_VERIFY_EMAIL)->x());
  EXPECT_EQ(xs[HOME_TASK_VERIFY_MOBILE], content->task_button(HOME_TASK_VERIFY_MOBILE)->x());
  // With the create-album button gone, the two-contacts button takes its place; those to the left
  // stay where they were.
  EXPECT_EQ(xs[HOME_TASK_CREATE_ALBUM], content->task_button(HOME_TASK_TWO_CONTACTS)->x());

  for (int key = 0; key < HOME_TASK_COUNT; ++key) {
    SCOPED_TRACE(key);
    // Fresh modules: a page built later applies the list the module holds.
    root()->navigator()->DestroyAllPages();
    root()->modules()->ShutdownModules();
    root()->modules()->InitModules();
    // Told again to the restarted modules, before the page that needs the user is built.
    KnowTheUser();
    HomePage* again = ShowHome();
    ASSERT_TRUE(again);
    names = new Brindle::UserTaskNames;
    // The keys are in the order of the buttons, so the key at one index must hide the button at
    // that index and leave the other four.
    names->names = {kHomeTaskKeys[key]};
    fake()->get_user_tasks.AnswerLast(names);
    for (int i = 0; i < HOME_TASK_COUNT; ++i)
      EXPECT_EQ(i != key, ContentOf(again)->task_button(i)->isVisibleTo(ContentOf(again))) << i;
  }
}

TEST_F(HomePageTest, ShortcutsAndTasksLeadToTheirPages) {
  UseConfig("{\"web_host\": \"www.w4k.example\"}");
  // What a click must lead to: the pages' log in order, parameters before the showing, and the
  // invitation call, null when there must be none.
  struct Case {
    bool shortcut;
    int index;
    Log pages;
    const char* invite;
  } cases[] = {
      {true, HOME_SHORTCUT_MY_ALBUMS, {"w4k.my_albums shown"}, nullptr},
      {true,
       HOME_SHORTCUT_FRIENDS_ALBUMS,
       {"w4k.share_albums(friends)", "w4k.share_albums shown"},
       nullptr},
      {true, HOME_SHORTCUT_INVITE, {}, "InviteFriendUI(1)"},
      {true, HOME_SHORTCUT_INVITE_BANNER, {}, "InviteFriendUI(1)"},
      {false, HOME_TASK_CREATE_ALBUM, {"w4k.my_albums(create)", "w4k.my_albums shown"}, nullptr},
      {false, HOME_TASK_TWO_CONTACTS, {"w4k.contact(add)", "w4k.contact shown"}, nullptr},
      {false, HOME_TASK_SHARE_ALBUM, {"w4k.my_albums(share)", "w4k.my_albums shown"}, nullptr},
  };
  // The two verification tasks are absent here, since what they do depends on the account kind.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    // A click may leave the home page and so free it; each case needs a page of its own.
    root()->navigator()->DestroyAllPages();
    HomePage* page = ShowHome();
    ASSERT_TRUE(page);
    // Drops what the case before has logged, so both logs hold the effects of this click alone.
    pages_log_.clear();
    fake()->ClearLog();
    HomeContentView* content = ContentOf(page);
    (c.shortcut ? content->shortcut(c.index) : content->task_button(c.index))->click();
    EXPECT_EQ(c.pages, pages_log_);
    EXPECT_EQ(c.invite ? Log{c.invite} : Log{}, fake()->LogOf("InviteFriendUI"));
    RunDeferredDeletes();
  }
}

TEST_F(HomePageTest, APageLeftFromItsOwnButtonIsFreedAfterwards) {
  QPointer<HomePage> page = ShowHome();
  ASSERT_TRUE(page);
  ContentOf(page)->shortcut(HOME_SHORTCUT_MY_ALBUMS)->click();
  // The click is still on the stack of the button, a child of this page. Deleting the page at once
  // would return into freed memory, so it is hidden first and deleted from the loop.
  EXPECT_TRUE(page) << "not freed under its own handler";
  EXPECT_FALSE(page->isVisible());
  RunDeferredDeletes();
  EXPECT_FALSE(page);
  // Answers after the page is gone reach nobody.
  scoped_refptr<Brindle::UserTaskNames> names(new Brindle::UserTaskNames);
  names->names = {L"CreateAlbum"};
  // The request was made by the page now gone; the answer must find no dangling receiver.
  fake()->get_user_tasks.AnswerLast(names);
  EXPECT_FALSE(fake()->AnswerInvite(Brindle::INVITE_FROM_HOME_TASKS, true, 0, "x"))
      << "the page left the invitations";
}

TEST_F(HomePageTest, EveryBuildAsksOnceForTasksSpaceAndNews) {
  fake()->ClearLog();
  ASSERT_TRUE(ShowHome());
  EXPECT_EQ(1u, fake()->get_user_tasks.size());
  EXPECT_EQ(1u, fake()->get_space_info.size());
  EXPECT_EQ(1u, fake()->get_daily_updates.size());
  scoped_refptr<Protobuf::SpaceInfo> info(new Protobuf::SpaceInfo);
  // The total is in MB and the used size in bytes: 2048 MB and 512 MB show as 2.00GB and 0.50GB,
  // and the bar stands at 512 / 2048 = 25 percent.
  info->set_totalsize(2048);
  info->set_albumusedsize(int64{512} << 20);
  ASSERT_TRUE(fake()->get_space_info.AnswerLast(true, info));
  HomePage* page = dynamic_cast<HomePage*>(current_page());
  ASSERT_TRUE(page);
  HomeSpacePanel* panel = ContentOf(page)->space_panel();
  EXPECT_EQ(QString::fromUtf8("已使用0.50GB，共2.00GB"), panel->usage_label()->text());
  EXPECT_EQ(25, panel->progress_bar()->percent());
  EXPECT_EQ(1u, fake()->get_space_info.size()) << "an answer does not ask again";

  // Leaving the page and running the deletes frees it, so the next visit is a new build and each
  // of the three counts goes from 1 to 2.
  root()->navigator()->NavigateTo(kMyAlbumsPageId);
  RunDeferredDeletes();
  ASSERT_TRUE(ShowHome()) << "built anew";
  EXPECT_EQ(2u, fake()->get_user_tasks.size());
  EXPECT_EQ(2u, fake()->get_space_info.size());
  EXPECT_EQ(2u, fake()->get_daily_updates.size());
}

// Verification by account kind: which buttons show and what each does.
TEST_F(HomePageTest, VerificationByAccountKind) {
  UseConfig(
      "{\"verify_mobile_url\": \"https://www.w4k.example/verify\","
      " \"manage_korvex_url\": \"https://id.korvex.example/manage\","
      " \"manage_mirvel_url\": \"https://mirvel.example/account\"}");
  gui_test::RecordingUrlOpener opener;
  // Expected results for one account kind. A button that is not shown is not pressed, so its two
  // lists stay empty; for a shown button, empty lists mean that a press does nothing.
  struct Case {
    const char* name;
    std::wstring type;
    std::wstring login;
    bool email_shown;
    bool mobile_shown;
    Log email_pages;
    std::vector<QString> email_urls;
    Log mobile_pages;
    std::vector<QString> mobile_urls;
  } cases[] = {
      {"phone",
       L"w4k",
       L"13800000000",
       true,
       false,
       {"w4k_phone_account(VerifyEmail)", "w4k_phone_account shown"},
       {},
       {},
       {}},
      {"e-mail",
       L"w4k",
       L"a&b=c d@例子.cn",
       false,
       true,
       {},
       {},
       {},
       {"https://www.w4k.example/verify?loginId=a%26b%3Dc%20d@%E4%BE%8B%E5%AD%90.cn&src=pc"}},
      {"korvex",
       L"korvex.cn",
       L"k1",
       true,
       true,
       {},
       {"https://id.korvex.example/manage"},
       {},
       {"https://id.korvex.example/manage"}},
      {"mirvel",
       L"mirvel",
       L"m1",
       true,
       true,
       {},
       {"https://mirvel.example/account"},
       {},
       {"https://mirvel.example/account"}},
      {"unknown", L"other", L"u1", true, true, {}, {}, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fake()->current_login_id = c.login;
    fake()->current_account_type = c.type;
    for (int task : {HOME_TASK_VERIFY_EMAIL, HOME_TASK_VERIFY_MOBILE}) {
      // A fresh page for each task, because a press may have navigated away from the last one.
      root()->navigator()->DestroyAllPages();
      HomePage* page = ShowHome();
      ASSERT_TRUE(page);
      HomeContentView* content = ContentOf(page);
      EXPECT_EQ(c.email_shown, content->task_button(HOME_TASK_VERIFY_EMAIL)->isVisibleTo(content));
      EXPECT_EQ(c.mobile_shown,
                content->task_button(HOME_TASK_VERIFY_MOBILE)->isVisibleTo(content));
      const bool email = task == HOME_TASK_VERIFY_EMAIL;
      if (!(email ? c.email_shown : c.mobile_shown)) continue;
      pages_log_.clear();
      opener.Clear();
      content->ButtonPressed(content->task_button(task));
      EXPECT_EQ(email ? c.email_pages : c.mobile_pages, pages_log_) << task;
      std::vector<QString> opened;
      // toEncoded() gives the address as it is sent. QUrl's readable form may decode escapes, and
      // a wrongly escaped login id could then look right.
      for (const QUrl& url : opener.urls()) opened.push_back(QString::fromLatin1(url.toEncoded()));
      EXPECT_EQ(email ? c.email_urls : c.mobile_urls, opened) << task;
      RunDeferredDeletes();
    }
  }
}

// A missing address, or one that is not a web page, opens nothing.
TEST_F(HomePageTest, MissingOrUnsafeConfigAddressesOpenNothing) {
  gui_test::RecordingUrlOpener opener;
  for (const char* config :
       {"{}",
        "{\"manage_korvex_url\": \"file:///etc/passwd\", \"manage_mirvel_url\": \"\","
        " \"verify_mobile_url\": \"javascript:x\"}"}) {
    SCOPED_TRACE(config);
    UseConfig(config);
    // The three kinds use different settings, so together they try a file address, an empty one
    // and a script address, and with "{}" the lack of each.
    for (const wchar_t* type : {L"w4k", L"korvex.cn", L"mirvel"}) {
      fake()->current_login_id = L"someone@x.cn";
      fake()->current_account_type = type;
      root()->navigator()->DestroyAllPages();
      HomePage* page = ShowHome();
      ASSERT_TRUE(page);
      HomeContentView* content = ContentOf(page);
      content->ButtonPressed(content->task_button(HOME_TASK_VERIFY_MOBILE));
    }
  }
  // Neither log is cleared between the six combinations, so a single opening in any of them fails
  // here.
  EXPECT_TRUE(opener.texts().empty());
  EXPECT_TRUE(pages_log_.empty());
}

TEST_F(HomePageTest, SpaceLinkAndInvitationAnswers) {
  UseConfig("{\"web_host\": \"www.w4k.example\"}");
  gui_test::RecordingUrlOpener opener;
  HomePage* page = ShowHome();
  ASSERT_TRUE(page);
  HomeContentView* content = ContentOf(page);
  // The space link asks with 2 where the shortcuts ask with 1, which lets each answer be led back
  // to the part that asked.
  content->space_panel()->LinkClicked(content->space_panel()->expand_link(), 0);
  EXPECT_EQ(Log{"InviteFriendUI(2)"}, fake()->LogOf("InviteFriendUI"));
  ASSERT_TRUE(fake()->AnswerInvite(Brindle::INVITE_FROM_HOME_SPACE, true, 0,
                                   "https://www.w4k.example/invite/2"));
  // A failed answer brings no address, so the login page of the configured web host opens instead.
  // The page listens for both sources from the time it is built; no click on an invite shortcut
  // came before this.
  ASSERT_TRUE(fake()->AnswerInvite(Brindle::INVITE_FROM_HOME_TASKS, false, -1, ""));
  EXPECT_EQ((std::vector<QString>{"https://www.w4k.example/invite/2",
                                  "https://www.w4k.example/user/login.htm?src=pc"}),
            opener.texts());

  root()->navigator()->DestroyAllPages();
  // False says that nobody took the answer: the destroyed page has left both sources, not just
  // one.
  EXPECT_FALSE(fake()->AnswerInvite(Brindle::INVITE_FROM_HOME_TASKS, true, 0, "x"));
  EXPECT_FALSE(fake()->AnswerInvite(Brindle::INVITE_FROM_HOME_SPACE, true, 0, "x"));
}

TEST_F(HomePageTest, RendersAsAnArtefact) {
  LoadAlbums({{5, "Summer"}});
  HomePage* page = ShowHome();
  ASSERT_TRUE(page);
  scoped_refptr<Protobuf::SpaceInfo> info(new Protobuf::SpaceInfo);
  info->set_totalsize(2048);
  // 700 of 2048 MB, so the bar in the picture is filled to about a third.
  info->set_albumusedsize(int64{700} << 20);
  fake()->get_space_info.AnswerLast(true, info);
  fake()->get_daily_updates.AnswerLast(NotificationList(
      {Share(Id(5), 7, L"bob"), AddedAsContact(8, L"carol@x.cn"), Message(L"Welcome")}));
  host_->show();
  // The picture is for people to look at; the test checks that it could be saved, not what it
  // shows.
  EXPECT_TRUE(host_->grab().save(ArtefactPath(QStringLiteral("home_page"))));
}

}  // namespace
}  // namespace home_test
