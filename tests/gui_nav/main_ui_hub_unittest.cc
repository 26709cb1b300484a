/*
 * Drives the hub between the main window and the rest of the program, the controller that handles
 * close requests, and the function that restores a saved window placement. The fixture sets up the
 * data layer, the modules and the controller, and gives the hub a maker that returns fake windows.
 * A test then calls the hub or the controller and reads the outcome from the fake window's views,
 * the navigator, the dialog stack or the settings store. Window() and Stack() are of use only
 * after the hub has created a window.
 */
#include "brindle/gui/frame/main_ui_hub.h"

#include <memory>
#include <vector>

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QTest>

#include "brindle/data/gui_data_manager.h"
#include "brindle/gui/controls/app_modal_dialog.h"
#include "brindle/gui/controls/bitmap_button.h"
#include "brindle/gui/dialogs/alert_box_view.h"
#include "brindle/gui/frame/view_makers.h"
#include "brindle/gui/frame/window_placement.h"
#include "brindle/gui/themes/ui_texts.h"
#include "brindle/gui/view_ids.h"
#include "brindle/shell/program_root.h"
#include "brindle/shell/workflow_controller.h"
#include "tests/gui_common/gui_test.h"
#include "tests/gui_common/wire_messages.h"
#include "tests/gui_nav/nav_test_util.h"

namespace {

using nav_test::FakeMainWindow;
using nav_test::FakePage;
using nav_test::FakePageFactory;
using nav_test::LocatingPageFactory;
using nav_test::Log;

// A saved rectangle is used when it is at least 780 x 560 and its corner lies at least 100 pixels
// from the right and bottom edges of the screen; otherwise the window gets 780 x 560 in the
// middle. On 1920 x 1080 the last usable x is 1820 and the last y 980, so 1821 and 981 fall back.
// The maximized flag is passed through either way.
TEST(WindowPlacementTest, Table) {
  const QSize screen(1920, 1080);
  // (1920 - 780) / 2 = 570 and (1080 - 560) / 2 = 260.
  const QRect centred(570, 260, 780, 560);
  struct Case {
    QRect saved;
    bool maximized;
    QSize screen;
    QRect bounds;
  } cases[] = {
      {QRect(10, 10, 779, 900), false, screen, centred},
      {QRect(10, 10, 800, 559), false, screen, centred},
      {QRect(1820, 50, 800, 600), false, screen, QRect(1820, 50, 800, 600)},
      {QRect(1821, 50, 800, 600), false, screen, centred},
      {QRect(50, 980, 800, 600), false, screen, QRect(50, 980, 800, 600)},
      {QRect(50, 981, 800, 600), false, screen, centred},
      {QRect(-300, -20, 1000, 700), false, screen, QRect(0, 0, 1000, 700)},
      {QRect(0, 0, 0, 0), false, screen, centred},  // Nothing saved yet.
      {QRect(10, 10, 780, 560), true, screen, QRect(10, 10, 780, 560)},
      {QRect(0, 0, 0, 0), true, screen, centred},
      // A screen smaller than the window: its corner at 0.
      {QRect(0, 0, 0, 0), false, QSize(640, 480), QRect(0, 0, 780, 560)},
      {QRect(0, 0, 0, 0), false, QSize(781, 561), QRect(0, 0, 780, 560)},
  };
  // The two small screens reach 0 by different routes: on 640 x 480 the centred corner would be
  // (-70, -40) and is raised to 0, while on 781 x 561 the one spare pixel halves to 0. The saved
  // corner (-300, -20) is raised to 0 as well, with its size kept.
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.saved.x() << "," << c.saved.y() << " " << c.saved.width()
                                    << "x" << c.saved.height());
    const WindowPlacement placement = RestoreWindowPlacement(c.saved, c.maximized, c.screen);
    EXPECT_EQ(c.bounds, placement.bounds);
    EXPECT_EQ(c.maximized, placement.maximized);
  }
}

// Records the slide show's current photo.
class FakeSlideShow : public SlideShowInterface {
 public:
  void SetCurrent(const UniqueID& album, const UniqueID& photo) override {
    current.push_back({album, photo});
  }
  std::vector<std::pair<UniqueID, UniqueID> > current;
};

// A controller whose UI loop end is counted.
class TestController : public WorkflowController {
 public:
  using WorkflowController::WorkflowController;
  int quits = 0;

 protected:
  void QuitUiLoop() override { ++quits; }
  ~TestController() override {}
};

// Records confirmation answers.
MainUIHub::ConfirmCallback RecordingAnswer(std::vector<bool>* answers) {
  return [answers](bool ok) { answers->push_back(ok); };
}

bool SameId(const UniqueID& a, const UniqueID& b) { return a.low == b.low && a.high == b.high; }

class MainUIHubTest : public gui_test::FakeDataLayerTest {
 protected:
  // The base fixture goes first because everything here is reached through root(). The modules are
  // initialized before a window is made, as the maker reads the configuration model, and the page
  // factories and the maker are in place before the hub's Init().
  void SetUp() override {
    gui_test::FakeDataLayerTest::SetUp();
    ASSERT_TRUE(root()->modules()->InitModules());
    controller_ = new TestController(root()->controller_parts());
    root()->navigator()->RegisterFactory(kHomePageId, &home_);
    root()->navigator()->RegisterFactory(kContactPageId, &contact_);
    root()->navigator()->RegisterFactory(kPhotosPageId, &photos_);
    hub_ = root()->hub();
    root()->makers()->SetMainWindow([this](bool relogin) {
      relogins_.push_back(relogin);
      auto window = std::make_unique<FakeMainWindow>(root(), relogin, logged_in_);
      window->settings = root()->modules()->GetConfigurationModel();
      // Stored as a QPointer before ownership moves to the caller: the entry turns null when the
      // window is destroyed, so Window() does not return a dead one.
      windows_.push_back(window.get());
      return std::unique_ptr<MainWindowInterface>(std::move(window));
    });
    hub_->Init();
  }
  // Deferred deletes run once while the hub still exists and once after it has gone. The slide
  // show is unset because a test may have handed over a local object that has ended by now, and
  // the controller reference is dropped before the modules shut down.
  void TearDown() override {
    nav_test::RunDeferredDeletes();
    hub_->SetSlideShow(nullptr);
    controller_ = nullptr;
    root()->modules()->ShutdownModules();
    gui_test::FakeDataLayerTest::TearDown();  // The hub goes, with its window.
    nav_test::RunDeferredDeletes();
  }

  FakeMainWindow* Window() { return windows_.empty() ? nullptr : windows_.back().data(); }
  ConstrainedDialogStack* Stack() { return Window()->client->stack(); }

  void ShowAndActivate() {
    Window()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Window()));
  }

  // Declared ahead of the factories that take its address, so it is built before them and
  // destroyed after them.
  Log log_;
  FakePageFactory home_{"home", false, &log_};
  FakePageFactory contact_{"contact", true, &log_};
  LocatingPageFactory photos_{&log_};
  scoped_refptr<TestController> controller_;
  MainUIHub* hub_ = nullptr;
  bool logged_in_ = true;
  std::vector<bool> relogins_;
  std::vector<QPointer<FakeMainWindow> > windows_;
};

TEST_F(MainUIHubTest, CreateMainWindowKeepsTheViews) {
  hub_->CreateMainWindow(false);
  FakeMainWindow* window = Window();
  ASSERT_TRUE(window);
  EXPECT_EQ(std::vector<bool>{false}, relogins_);
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(window, hub_->main_window());
  EXPECT_EQ(window->client, hub_->client_view());
  EXPECT_EQ(window->overlay, hub_->photo_overlay());
  EXPECT_EQ(window->exif, hub_->exif_panel());
  EXPECT_EQ(window->left, hub_->left_panel());
  EXPECT_EQ(window->container, hub_->page_container());
  EXPECT_EQ(window->message_bar, hub_->message_bar());
  EXPECT_EQ(window->top_bar, hub_->top_bar());
  EXPECT_EQ(window, hub_->GetMainWindowHandle());
  EXPECT_FALSE(hub_->IsMainWindowMaximized());
  // Set after the hub took the window, so the changed answer shows that the hub asks the window
  // and keeps no copy from its creation.
  window->maximized = true;
  EXPECT_TRUE(hub_->IsMainWindowMaximized());
}

// A re-login runs CloseMainWindow(), Reset(), Init() and CreateMainWindow(true), in that order.
// The old window stays alive but hidden until the last step, which destroys it before calling the
// maker. Both windows use the same view ids, so the old views must be out of the way before the
// new ones are registered.
TEST_F(MainUIHubTest, ReloginDestroysTheOldWindowBeforeTheNewOneRegisters) {
  hub_->CreateMainWindow(false);
  QPointer<FakeMainWindow> old_window = Window();
  // The factory runs after the old window is gone.
  bool old_gone_first = false;
  // Replaces the fixture's maker, so windows_ and Window() do not learn of the new window and it
  // is fetched from the hub further down.
  root()->makers()->SetMainWindow([&](bool relogin) {
    old_gone_first = !old_window;
    return std::unique_ptr<MainWindowInterface>(new FakeMainWindow(root(), relogin, true));
  });

  hub_->CloseMainWindow();
  EXPECT_TRUE(old_window->closing_for_relogin);
  EXPECT_TRUE(old_window->isHidden());
  hub_->Reset();
  nav_test::RunDeferredDeletes();
  ASSERT_TRUE(old_window);  // Hidden, not deleted (later).
  EXPECT_EQ(nullptr, hub_->client_view());
  EXPECT_EQ(nullptr, hub_->top_bar());
  EXPECT_EQ(nullptr, hub_->page_container());
  EXPECT_EQ(nullptr, hub_->GetMainWindowHandle());
  EXPECT_EQ(nullptr, root()->navigator()->GetPage(kHomePageId));

  hub_->Init();
  hub_->CreateMainWindow(true);
  EXPECT_TRUE(old_gone_first);
  EXPECT_FALSE(old_window);
  FakeMainWindow* window = static_cast<FakeMainWindow*>(hub_->main_window());
  EXPECT_TRUE(window->relogin);
  const std::pair<int, QWidget*> expected[] = {
      {VIEW_ID_CLIENT_VIEW, window->client},       {VIEW_ID_PHOTO_OVERLAY, window->overlay},
      {VIEW_ID_EXIF_PANEL, window->exif},          {VIEW_ID_LEFT_PANEL, window->left},
      {VIEW_ID_PAGE_CONTAINER, window->container}, {VIEW_ID_MESSAGE_BAR, window->message_bar},
      {VIEW_ID_TOP_BAR, window->top_bar},
  };
  for (const auto& entry : expected) {
    SCOPED_TRACE(entry.first);
    EXPECT_EQ(entry.second, root()->views()->GetView(entry.first));
  }
  EXPECT_EQ(window->client, hub_->client_view());
  EXPECT_EQ(window->container, hub_->page_container());
  EXPECT_EQ(window, hub_->GetMainWindowHandle());
  EXPECT_TRUE(root()->navigator()->GetPage(kHomePageId));
}

TEST_F(MainUIHubTest, WithoutAWindowNothingHappens) {
  QPointer<QWidget> dialog = new QWidget();
  // ShowDialog() takes over the dialog even with nowhere to show it and deletes it before
  // returning, so the caller must not touch it afterwards.
  hub_->ShowDialog(dialog);
  EXPECT_FALSE(dialog);
  std::vector<bool> answers;
  auto payload = std::make_shared<int>(0);  // Its count shows the callback still alive.
  // The callback holds a second reference to payload. A count back at 1 shows that the callback
  // was destroyed, and the empty answers show that it was not run, not even with false.
  hub_->ShowConfirm(QStringLiteral("t"), QStringLiteral("x"),
                    [&answers, p = payload](bool ok) { answers.push_back(ok); });
  EXPECT_TRUE(answers.empty());
  EXPECT_EQ(1, payload.use_count());  // Destroyed unrun at once.
  // Without a window these calls must simply return. The queries after them fall back to a hidden
  // photo detail, a window that is not maximized and a null handle.
  hub_->CloseDialog();
  hub_->CloseMainWindow();
  hub_->OpenPhotoDetail(UniqueID(1, 1), UniqueID(2, 2));
  hub_->ReturnFromPhotoDetail();
  hub_->ClosePhotoDetail();
  hub_->HideMainPanes();
  hub_->RestoreWindowPlacement();
  EXPECT_TRUE(hub_->IsPhotoDetailHidden());
  EXPECT_FALSE(hub_->IsMainWindowMaximized());
  EXPECT_EQ(nullptr, hub_->GetMainWindowHandle());
  EXPECT_TRUE(hub_->CanAddContact(5));
  hub_->AddContactToPage(5);
}

TEST_F(MainUIHubTest, MessagesAndConfirmationsStackInTheWindow) {
  hub_->CreateMainWindow(false);
  ShowAndActivate();
  hub_->ShowMessage(QStringLiteral("t"), QStringLiteral("first"));
  std::vector<bool> answers;
  hub_->ShowConfirm(QStringLiteral("t"), QStringLiteral("second"), RecordingAnswer(&answers));
  ASSERT_EQ(2u, Stack()->hosts().size());
  ConfirmBoxView* box = dynamic_cast<ConfirmBoxView*>(Stack()->top()->contents());
  ASSERT_TRUE(box);
  EXPECT_EQ(box->ok_button(), Window()->focusWidget());
  // Closing a confirmation without pressing a button counts as a refusal, so the callback gets
  // false. The message beneath stays open and its OK button gets the focus.
  hub_->CloseDialog();
  EXPECT_EQ(std::vector<bool>{false}, answers);
  ASSERT_EQ(1u, Stack()->hosts().size());
  AlertBoxView* message = dynamic_cast<AlertBoxView*>(Stack()->top()->contents());
  ASSERT_TRUE(message);
  EXPECT_EQ(nullptr, message->cancel_button());
  EXPECT_EQ(message->ok_button(), Window()->focusWidget());
  // No host closes nothing; the hub closes the top one.
  CloseConstrainedDialog(nullptr);
  EXPECT_EQ(message, Stack()->top()->contents());
  hub_->CloseDialog();
  EXPECT_EQ(nullptr, Stack()->top());
}

// Info boxes are found through root()->dialogs() and not through the window's stack, so they also
// work before a window exists; their owner is then null. The first is accepted before the second
// is shown, so that active_dialog() can only mean the new one.
TEST_F(MainUIHubTest, InfoBoxesAreOwnedByTheWindow) {
  hub_->ShowInfoBox(QStringLiteral("a"), QStringLiteral("b"));
  AppModalDialog* free = root()->dialogs()->active_dialog();
  ASSERT_TRUE(free);
  EXPECT_EQ(nullptr, free->owner_window());
  free->accept();
  hub_->CreateMainWindow(false);
  hub_->ShowInfoBox(QStringLiteral("a"), QStringLiteral("b"));
  AppModalDialog* owned = root()->dialogs()->active_dialog();
  ASSERT_TRUE(owned);
  EXPECT_EQ(Window(), owned->owner_window());
  EXPECT_EQ(QStringLiteral("b"), owned->message());
  owned->accept();
}

TEST_F(MainUIHubTest, PhotoDetail) {
  hub_->CreateMainWindow(false);
  FakeMainWindow* window = Window();
  FakeSlideShow slide_show;
  hub_->SetSlideShow(&slide_show);
  const UniqueID album(10, 1);
  const UniqueID photo(20, 2);
  EXPECT_TRUE(hub_->IsPhotoDetailHidden());
  hub_->OpenPhotoDetail(album, photo);
  ASSERT_EQ(1u, slide_show.current.size());
  EXPECT_TRUE(SameId(album, slide_show.current[0].first));
  EXPECT_TRUE(SameId(photo, slide_show.current[0].second));
  ASSERT_EQ(1u, window->exif->photos.size());
  EXPECT_TRUE(SameId(photo, window->exif->photos[0]));
  EXPECT_EQ(Log{"ShowOverlay"}, window->overlay->calls);
  EXPECT_FALSE(hub_->IsPhotoDetailHidden());

  hub_->HideMainPanes();
  for (QWidget* pane :
       {static_cast<QWidget*>(window->top_bar), static_cast<QWidget*>(window->left),
        static_cast<QWidget*>(window->container), static_cast<QWidget*>(window->message_bar)})
    EXPECT_TRUE(pane->isHidden());

  // Back on the photo list page, which is told where the photo is.
  ASSERT_TRUE(root()->navigator()->NavigateWithParams(kPhotosPageId, "display"));
  // The fake overlay is given its current ids by hand before the return, and the list page is then
  // asked to locate that photo.
  window->overlay->album = album;
  window->overlay->photo = photo;
  // Full screen is set by hand, so that the last check of this test shows that leaving the photo
  // detail has ended it.
  window->setWindowState(Qt::WindowFullScreen);
  hub_->ReturnFromPhotoDetail();
  EXPECT_EQ((Log{"ShowOverlay", "HideOverlay"}), window->overlay->calls);
  EXPECT_FALSE(window->top_bar->isHidden());
  EXPECT_FALSE(window->left->isHidden());
  EXPECT_FALSE(window->container->isHidden());
  EXPECT_FALSE(window->message_bar->isHidden());
  ASSERT_EQ(1u, photos_.last->located.size());
  EXPECT_TRUE(SameId(photo, photos_.last->located[0]));
  EXPECT_TRUE(hub_->IsPhotoDetailHidden());

  hub_->OpenPhotoDetail(album, photo);
  hub_->ClosePhotoDetail();
  EXPECT_TRUE(hub_->IsPhotoDetailHidden());
  EXPECT_FALSE(window->windowState() & Qt::WindowFullScreen);
}

// The contact questions are answered from the contacts model: no contacts
// page is made or asked, whatever view registers under the page's id.
TEST_F(MainUIHubTest, ContactQuestionsAreAnsweredFromTheModel) {
  fake()->current_user_id = 9;
  QWidget stranger;
  // Declared after stranger, so the registration ends before the widget it points at. A plain
  // QWidget under this id would trip code that took the registered view for a contacts page.
  ScopedViewRegistration registration(root()->views(), VIEW_ID_CONTACT_PAGE, &stranger);
  // Before the first list: anyone may be added, nobody is a contact, and an
  // add waits for the list.
  EXPECT_TRUE(hub_->CanAddContact(7));
  EXPECT_TRUE(hub_->CanAddContact(9));
  EXPECT_FALSE(hub_->IsContact(7));
  hub_->AddContactToPage(8);
  EXPECT_TRUE(AddedContacts().empty());

  fake()->Raise(&Brindle::DataEventObserver::OnContactList,
                gui_test::ContactList({{7, "lin@x.cn", "小林"}, {6, "wu@x.cn", ""}}, 9));
  RunPending();
  // Contact 6 has an empty name, so an empty GetContactName() does not mean that the id is
  // unknown; IsContact() tells the two apart. Id 9 could be added before the list came, but is
  // refused now without being a contact.
  const struct {
    int64 id;
    bool can_add;
    bool is_contact;
    const wchar_t* name;
  } kCases[] = {{7, false, true, L"小林"},
                {6, false, true, L""},
                {8, true, false, L""},
                {9, false, false, L""}};  // the user himself
  for (const auto& c : kCases) {
    EXPECT_EQ(c.can_add, hub_->CanAddContact(c.id)) << c.id;
    EXPECT_EQ(c.is_contact, hub_->IsContact(c.id)) << c.id;
    EXPECT_EQ(std::wstring(c.name), hub_->GetContactName(c.id)) << c.id;
  }
  hub_->AddContactToPage(7);
  hub_->AddContactToPage(8);
  // 8 was asked for twice, before the list and after it, and must show up once. 7 is already a
  // contact and adds nothing.
  EXPECT_EQ(std::vector<int64>{8}, AddedContacts());
  EXPECT_EQ(0, contact_.created);
  EXPECT_EQ(nullptr, root()->navigator()->GetPage(kContactPageId));
}

// The album comes from the parameter the photos page was opened with. A later command without that
// parameter keeps it while the page stays open. Moving to another page clears it, so opening the
// photos page again without an album gives an unset id, and Reset() clears it too.
TEST_F(MainUIHubTest, CurrentAlbumIsTheOpenPhotoPagesAlbum) {
  hub_->CreateMainWindow(false);
  PageNavigator* navigator = root()->navigator();
  EXPECT_TRUE(hub_->GetCurrentAlbumId().IsUnset());
  NavigationParams open("display");
  open.SetUniqueID(kAlbumParamKey, UniqueID(5, 6));
  ASSERT_TRUE(navigator->NavigateWithParamsObject(kPhotosPageId, &open));
  EXPECT_TRUE(SameId(UniqueID(5, 6), hub_->GetCurrentAlbumId()));
  // Another command on the same page keeps it.
  ASSERT_TRUE(navigator->NavigateWithParams(kPhotosPageId, "refresh"));
  EXPECT_TRUE(SameId(UniqueID(5, 6), hub_->GetCurrentAlbumId()));
  ASSERT_TRUE(navigator->NavigateTo(kHomePageId));
  EXPECT_TRUE(hub_->GetCurrentAlbumId().IsUnset());
  ASSERT_TRUE(navigator->NavigateWithParams(kPhotosPageId, "display"));
  EXPECT_TRUE(hub_->GetCurrentAlbumId().IsUnset());
  ASSERT_TRUE(navigator->NavigateWithParamsObject(kPhotosPageId, &open));
  hub_->Reset();
  EXPECT_TRUE(hub_->GetCurrentAlbumId().IsUnset());
}

TEST_F(MainUIHubTest, RestoreWindowPlacementAppliesTheSavedPlacement) {
  hub_->CreateMainWindow(false);
  gui_test::FakeSettingsStore* settings = fake()->system_settings();
  // The corner is off the left edge and the size is just above the 780 x 560 minimum. On a screen
  // with room for y = 30 this gives x = 0, with 790 x 570 kept.
  settings->SetValue("window_x", -40);
  settings->SetValue("window_y", 30);
  settings->SetValue("window_width", 790);
  settings->SetValue("window_height", 570);
  hub_->RestoreWindowPlacement();
  const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
  const WindowPlacement expected = RestoreWindowPlacement(QRect(-40, 30, 790, 570), false, screen);
  EXPECT_EQ(expected.bounds, Window()->geometry());

  settings->SetValue("window_maximized", 1);
  hub_->RestoreWindowPlacement();
  EXPECT_TRUE(Window()->windowState() & Qt::WindowMaximized);
}

TEST_F(MainUIHubTest, PlacementRoundTrip) {
  controller_->SaveWindowPlacement();  // No window: nothing stored.
  EXPECT_FALSE(fake()->system_settings()->Has("window_x"));
  hub_->CreateMainWindow(false);
  Window()->setGeometry(12, 34, 900, 640);
  Window()->maximized = true;
  controller_->SaveWindowPlacement();
  QRect rect;
  bool maximized = false;
  controller_->LoadWindowPlacement(&rect, &maximized);
  EXPECT_EQ(QRect(12, 34, 900, 640), rect);
  EXPECT_TRUE(maximized);
  controller_->LoadWindowPlacement(nullptr, nullptr);
}

TEST_F(MainUIHubTest, CloseWithoutTransfersSavesThePlacement) {
  hub_->CreateMainWindow(false);
  Window()->setGeometry(50, 60, 800, 600);
  // True means that the close may go ahead at once. The placement is stored by then, but the UI
  // loop is not ended by this call, so quits stays 0.
  EXPECT_TRUE(controller_->RequestClose(false, false));
  EXPECT_EQ(nullptr, Stack()->top());
  int x = 0;
  EXPECT_TRUE(fake()->system_settings()->GetValue("window_x", &x));
  EXPECT_EQ(50, x);
  EXPECT_EQ(0, controller_->quits);
}

TEST_F(MainUIHubTest, AConfirmedQuitKeepsThePlacement) {
  hub_->CreateMainWindow(false);
  Window()->setGeometry(70, 80, 820, 610);
  fake()->has_transfer_tasks_result = true;
  // With transfer tasks present the close is held back: the call returns false, the question goes
  // up and nothing is stored yet. Pressing OK then stores the placement and ends the loop once,
  // both before click() returns.
  EXPECT_FALSE(controller_->RequestClose(false, false));
  ConfirmBoxView* box = dynamic_cast<ConfirmBoxView*>(Stack()->top()->contents());
  ASSERT_TRUE(box);
  EXPECT_EQ(UiText(IDS_QUIT_CONFIRM_TITLE), box->title());
  EXPECT_EQ(UiText(IDS_QUIT_CONFIRM_TEXT), box->label()->text());
  EXPECT_FALSE(fake()->system_settings()->Has("window_x"));
  box->ok_button()->click();
  EXPECT_EQ(1, controller_->quits);
  int x = 0, width = 0;
  EXPECT_TRUE(fake()->system_settings()->GetValue("window_x", &x));
  EXPECT_TRUE(fake()->system_settings()->GetValue("window_width", &width));
  EXPECT_EQ(70, x);
  EXPECT_EQ(820, width);
}

// Esc on the question is a Cancel: the next close (or log-out) asks again.
TEST_F(MainUIHubTest, EscOnTheQuestionThenACloseAsksAgain) {
  hub_->CreateMainWindow(false);
  ShowAndActivate();
  fake()->has_transfer_tasks_result = true;
  for (bool logout : {false, true}) {
    SCOPED_TRACE(logout);
    EXPECT_FALSE(controller_->RequestClose(logout, false));
    // The flag is set for a log-out's question and not for a close's. Esc must clear it, or the
    // plain close that follows could be taken for a log-out.
    EXPECT_EQ(logout, controller_->logout_pending());
    ConfirmBoxView* box = dynamic_cast<ConfirmBoxView*>(Stack()->top()->contents());
    ASSERT_TRUE(box);
    // A log-out's question speaks of logging out, a close's of quitting.
    EXPECT_EQ(UiText(logout ? IDS_LOGOUT_CONFIRM_TITLE : IDS_QUIT_CONFIRM_TITLE), box->title());
    EXPECT_EQ(UiText(logout ? IDS_LOGOUT_CONFIRM_TEXT : IDS_QUIT_CONFIRM_TEXT),
              box->label()->text());
    QTest::keyClick(box->ok_button(), Qt::Key_Escape);
    EXPECT_EQ(nullptr, Stack()->top());
    EXPECT_FALSE(controller_->logout_pending());
    EXPECT_FALSE(controller_->RequestClose(false, false));
    ASSERT_TRUE(Stack()->top());
    Stack()->CloseConstrainedDialog();
    EXPECT_EQ(0, controller_->quits);
  }
  // Forced: no question.
  EXPECT_TRUE(controller_->RequestClose(true, true));
  EXPECT_EQ(nullptr, Stack()->top());
}

}  // namespace
