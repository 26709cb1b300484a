/*
 * Checks the main window from its geometry up to its life cycle. The first tests feed tables to
 * the layout, hit test and title functions without making a window. The others let the hub create
 * real windows through makers that the fixture replaces, so a test holds the login view and
 * decides when the log-in is done. Until that callback runs the client view has no panes and
 * answers every hit test with nowhere; afterwards tests resize, close, replace or notify the
 * window and look at the panes, the view registry and a count of quits.
 */
#include <memory>
#include <vector>

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QPointer>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>
#include "brindle/data/gui_data_manager.h"
#include "brindle/data/user_profile_model.h"
#include "brindle/gui/dialogs/alert_box_view.h"
#include "brindle/gui/dialogs/constrained_view.h"
#include "brindle/gui/frame/brindle_client_view.h"
#include "brindle/gui/frame/main_panes.h"
#include "brindle/gui/frame/main_ui_hub.h"
#include "brindle/gui/frame/main_window.h"
#include "brindle/gui/frame/main_window_layout.h"
#include "brindle/gui/frame/message_view.h"
#include "brindle/gui/frame/page_container_view.h"
#include "brindle/gui/frame/view_makers.h"
#include "brindle/gui/frame/window_placement.h"
#include "brindle/gui/themes/ui_texts.h"
#include "brindle/gui/view_ids.h"
#include "brindle/gui/view_registry.h"
#include "brindle/shell/program_root.h"
#include "brindle/shell/workflow_controller.h"
#include "core/account/notification.h"
#include "tests/gui_common/gui_test.h"

namespace {

// Qt delivers deleteLater() through the event loop, which does not run between the steps of a
// test. A null receiver with this event type carries out the pending deletions of all objects at
// once.
void RunDeferredDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

// The top bar takes 31 pixels and the left panel 200, and the page container gets the rest. With a
// message bar of 24 in a 1000x700 window the container starts at 31 + 24 = 55 and is 700 - 55 =
// 645 high. Only what is left over shrinks: the left panel stays 200 wide in a window of 150, and
// the message bar stays 24 high in a window of 20.
TEST(MainWindowLayoutTest, PanesTable) {
  struct Case {
    QSize size;
    bool bar;
    int bar_height;
    QRect left;
    QRect bar_rect;
    QRect container;
  } cases[] = {
      {QSize(1000, 700), false, 24, QRect(0, 31, 200, 669), QRect(), QRect(200, 31, 800, 669)},
      {QSize(1000, 700), true, 24, QRect(0, 31, 200, 669), QRect(200, 31, 800, 24),
       QRect(200, 55, 800, 645)},
      // Narrower than the left panel: no content width.
      {QSize(150, 700), false, 24, QRect(0, 31, 200, 669), QRect(), QRect(200, 31, 0, 669)},
      // Lower than the top bar: no heights below it.
      {QSize(780, 20), true, 24, QRect(0, 31, 200, 0), QRect(200, 31, 580, 24),
       QRect(200, 55, 580, 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.size.width() << "x" << c.size.height() << " " << c.bar);
    const ClientLayout layout = ComputeClientLayout(c.size, c.bar, c.bar_height);
    EXPECT_EQ(QRect(0, 0, c.size.width(), 31), layout.top_bar);
    EXPECT_EQ(c.left, layout.left_panel);
    EXPECT_EQ(c.bar_rect, layout.message_bar);
    EXPECT_EQ(c.container, layout.page_container);
    EXPECT_EQ(QRect(QPoint(0, 0), c.size), layout.full);
    // The border leaves out the top 8 pixels, and its height is held at 0 so that a very low
    // window cannot make it negative.
    EXPECT_EQ(QRect(0, 8, c.size.width(), std::max(c.size.height() - 8, 0)), layout.border);
  }
}

// The rows sit on both sides of each boundary. The sides and the top and bottom edges are 3 pixels
// thick, so in a width of 1000 the right edge starts at 997. The bottom right corner is a larger
// square that starts at 992,692, while the bottom left one is only where the two thin edges meet.
TEST(MainWindowLayoutTest, HitTestTable) {
  const QSize size(1000, 700);
  // The order of the checks matters where zones overlap. A control wins even at 1,1, which is
  // otherwise the left edge, and the sides win over the top corners, so 2,2 is left and not top
  // left. The caption reaches down to y 30 for x below 250, but from there on y 25 is already
  // client area.
  struct Case {
    QPoint point;
    bool logged_in;
    bool top_bar_visible;
    bool on_control;
    int code;
  } cases[] = {
      // Before the log-in, or without a top bar, the window is nowhere.
      {QPoint(0, 0), false, true, false, HIT_NOWHERE},
      {QPoint(500, 10), false, true, false, HIT_NOWHERE},
      {QPoint(999, 699), false, true, false, HIT_NOWHERE},
      {QPoint(500, 10), true, false, false, HIT_NOWHERE},
      {QPoint(-1, 10), true, true, false, HIT_NOWHERE},
      {QPoint(1000, 10), true, true, false, HIT_NOWHERE},
      // The top bar's controls win over everything.
      {QPoint(1, 1), true, true, true, HIT_CLIENT},
      {QPoint(992, 692), true, true, false, HIT_BOTTOM_RIGHT},
      {QPoint(991, 692), true, true, false, HIT_CLIENT},
      {QPoint(2, 696), true, true, false, HIT_LEFT},
      {QPoint(2, 697), true, true, false, HIT_BOTTOM_LEFT},
      {QPoint(3, 697), true, true, false, HIT_BOTTOM},
      {QPoint(2, 300), true, true, false, HIT_LEFT},
      {QPoint(3, 300), true, true, false, HIT_CLIENT},
      {QPoint(997, 300), true, true, false, HIT_RIGHT},
      {QPoint(996, 300), true, true, false, HIT_CLIENT},
      {QPoint(997, 2), true, true, false, HIT_RIGHT},
      {QPoint(2, 2), true, true, false, HIT_LEFT},
      {QPoint(500, 31), true, true, false, HIT_CLIENT},
      {QPoint(250, 25), true, true, false, HIT_CLIENT},
      {QPoint(249, 25), true, true, false, HIT_CAPTION},
      {QPoint(249, 30), true, true, false, HIT_CAPTION},
      {QPoint(500, 24), true, true, false, HIT_CAPTION},
      {QPoint(5, 7), true, true, false, HIT_TOP_LEFT},
      {QPoint(7, 8), true, true, false, HIT_CAPTION},
      {QPoint(993, 7), true, true, false, HIT_TOP_RIGHT},
      {QPoint(992, 7), true, true, false, HIT_CAPTION},
      {QPoint(500, 2), true, true, false, HIT_TOP},
      {QPoint(500, 3), true, true, false, HIT_CAPTION},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.point.x() << "," << c.point.y());
    EXPECT_EQ(c.code, FrameHitTest(c.point, size, c.logged_in, c.top_bar_visible, c.on_control));
  }
}

TEST(MainWindowLayoutTest, ResizeEdgesAndTitles) {
  EXPECT_EQ(Qt::Edges(Qt::BottomEdge | Qt::RightEdge), ResizeEdgesForHitCode(HIT_BOTTOM_RIGHT));
  EXPECT_EQ(Qt::Edges(Qt::TopEdge | Qt::LeftEdge), ResizeEdgesForHitCode(HIT_TOP_LEFT));
  EXPECT_EQ(Qt::Edges(Qt::LeftEdge), ResizeEdgesForHitCode(HIT_LEFT));
  // Codes that name no edge give an empty edge set and the plain arrow, so they can neither start
  // a resize nor suggest one.
  for (int code : {HIT_NOWHERE, HIT_CLIENT, HIT_CAPTION}) {
    EXPECT_FALSE(ResizeEdgesForHitCode(code));
    EXPECT_EQ(Qt::ArrowCursor, CursorForHitCode(code));
  }
  EXPECT_EQ(Qt::SizeBDiagCursor, CursorForHitCode(HIT_BOTTOM_LEFT));
  EXPECT_EQ(QStringLiteral("岚匣相册"), MainWindowTitle(QString()));
  // The user's name goes into the title unchanged, markup characters included.
  EXPECT_EQ(QStringLiteral("<b>x</b>的云相册"), MainWindowTitle(QStringLiteral("<b>x</b>")));
  // The window is centred: (1920 - 780) / 2 = 570 and (1080 - 560) / 2 = 260. On a screen smaller
  // than the window the negative offsets become 0 and the size is kept, so the top left corner
  // stays reachable.
  EXPECT_EQ(QRect(570, 260, 780, 560), InitialMainWindowBounds(QSize(1920, 1080)));
  EXPECT_EQ(QRect(0, 0, 780, 560), InitialMainWindowBounds(QSize(640, 480)));
}

// A login view that records how it was made.
class RecordingLoginView : public QWidget {
 public:
  // Keeps the handler instead of calling it, so each test chooses the moment at which the log-in
  // completes.
  RecordingLoginView(bool relogin, LoginDoneHandler done) : relogin(relogin), done(done) {}
  QSize sizeHint() const override { return QSize(780, 560); }
  bool relogin;
  LoginDoneHandler done;
};

// A top bar whose controls are its left 40 pixels.
class ControlsTopBar : public StandInTopBar {
 public:
  explicit ControlsTopBar(ViewRegistry* views) : StandInTopBar(views) {}
  int HitTestForFrame(const QPoint& point) override {
    return point.x() < 40 ? HIT_CLIENT : HIT_CAPTION;
  }
};

// A controller whose UI loop end is counted (the window ends it itself).
class TestController : public WorkflowController {
 public:
  using WorkflowController::WorkflowController;

 protected:
  // The controller is reference counted: it goes when the last scoped_refptr lets go of it, not by
  // a direct delete.
  ~TestController() override {}
};

class MainWindowTest : public gui_test::FakeDataLayerTest {
 protected:
  // The makers for the login view and the top bar are in place before a test asks the hub for a
  // window, because making the window and logging in run them.
  void SetUp() override {
    gui_test::FakeDataLayerTest::SetUp();
    ASSERT_TRUE(root()->modules()->InitModules());
    controller_ = new TestController(root()->controller_parts());
    root()->makers()->SetLoginView([this](bool relogin, LoginDoneHandler done) {
      // A QPointer only watches the view. The window's client view becomes its parent, and login_
      // turns null by itself when the view is destroyed.
      login_ = new RecordingLoginView(relogin, done);
      return login_.data();
    });
    root()->makers()->SetTopBar([this] { return new ControlsTopBar(root()->views()); });
    hub_ = root()->hub();
    hub_->Init();
    root()->makers()->SetMainWindow([this](bool relogin) {
      auto window = std::make_unique<MainWindow>(page_context(), relogin);
      // Counts the request to end the UI loop instead of carrying it out, which lets a test go on
      // after a successful close.
      window->SetQuitHandlerForTesting([this] { ++quits_; });
      // The address is noted before the window is moved out to the caller, who owns it from then
      // on.
      windows_.push_back(window.get());
      return std::unique_ptr<MainWindowInterface>(std::move(window));
    });
  }
  // Dialogs and views still waiting for deletion go first, while what they use exists. The login
  // view and top bar makers capture this fixture and are cleared, and the controller is released
  // before the modules shut down. The second round of deletions catches what the teardown itself
  // has queued.
  void TearDown() override {
    RunDeferredDeletes();
    root()->makers()->SetLoginView(nullptr);
    root()->makers()->SetTopBar(nullptr);
    controller_ = nullptr;
    root()->modules()->ShutdownModules();
    gui_test::FakeDataLayerTest::TearDown();
    RunDeferredDeletes();
  }

  // Gives the newest window, or null when none was made or the newest is already destroyed.
  // Client() calls through it and so needs a living window.
  MainWindow* Window() { return windows_.empty() ? nullptr : windows_.back().data(); }
  BrindleClientView* Client() { return Window()->client_view(); }

  // Makes the window through the hub, logs in and sizes it.
  void MakeLoggedInWindow(const QSize& size) {
    hub_->CreateMainWindow(false);
    ASSERT_TRUE(Window());
    ASSERT_TRUE(login_);
    login_->done();
    Window()->resize(size);
  }

  // A close event starts out accepted, so false means that the window refused it. Sending the
  // event directly runs the window's decision without the hiding that QWidget::close() adds after
  // an accepted event.
  bool TryClose() {
    QCloseEvent event;
    QCoreApplication::sendEvent(Window(), &event);
    return event.isAccepted();
  }

  scoped_refptr<TestController> controller_;
  MainUIHub* hub_ = nullptr;
  QPointer<RecordingLoginView> login_;
  // Holds every window made in the test, in order of creation, without owning them.
  std::vector<QPointer<MainWindow> > windows_;
  int quits_ = 0;
};

TEST_F(MainWindowTest, ShowsTheLoginViewFirstAndThePanesAfterTheLogIn) {
  hub_->CreateMainWindow(true);
  MainWindow* window = Window();
  ASSERT_TRUE(window);
  EXPECT_TRUE(window->isVisible());
  EXPECT_TRUE(window->windowFlags() & Qt::FramelessWindowHint);
  EXPECT_EQ(QSize(780, 560), window->minimumSize());
  EXPECT_EQ(QSize(780, 560), window->size());
  EXPECT_EQ(QStringLiteral("岚匣相册"), window->windowTitle());
  EXPECT_FALSE(window->windowIcon().isNull());
  BrindleClientView* client = window->client_view();
  EXPECT_EQ(client, root()->views()->GetView(VIEW_ID_CLIENT_VIEW));
  EXPECT_EQ(client, hub_->client_view());
  ASSERT_TRUE(login_);
  EXPECT_TRUE(login_->relogin);
  EXPECT_EQ(client, login_->parentWidget());
  EXPECT_EQ(QRect(0, 0, 780, 560), login_->geometry());
  EXPECT_FALSE(root()->views()->GetView(VIEW_ID_TOP_BAR));
  // Before the log-in the login view handles the mouse everywhere.
  for (QPoint point : {QPoint(0, 0), QPoint(1, 300), QPoint(779, 559), QPoint(300, 10)})
    EXPECT_EQ(HIT_NOWHERE, client->HitTest(point));

  // Without a guard the second call would create the panes again, and the child list compared
  // below would hold them twice.
  login_->done();
  login_->done();  // A second report changes nothing.
  EXPECT_TRUE(client->logged_in());
  EXPECT_TRUE(login_->isHidden());
  // Stacked in the creation order: overlay, left panel, page container,
  // message bar, border, top bar.
  std::vector<QWidget*> panes;
  // Qt keeps child widgets in stacking order with the topmost last, so the order of this list is
  // what is seen on screen. The login view is left out because it is hidden after the log-in but
  // not removed.
  for (QObject* child : client->children())
    if (QWidget* widget = qobject_cast<QWidget*>(child); widget && widget != login_.data())
      panes.push_back(widget);
  const std::vector<QWidget*> expected = {root()->views()->GetView(VIEW_ID_PHOTO_OVERLAY),
                                          root()->views()->GetView(VIEW_ID_LEFT_PANEL),
                                          root()->views()->GetView(VIEW_ID_PAGE_CONTAINER),
                                          root()->views()->GetView(VIEW_ID_MESSAGE_BAR),
                                          client->border(),
                                          root()->views()->GetView(VIEW_ID_TOP_BAR)};
  EXPECT_EQ(expected, panes);
  // The comparison alone would also pass if a registry lookup and the matching child were both
  // absent, so each pane is checked for null as well.
  for (QWidget* pane : expected) EXPECT_TRUE(pane);
  EXPECT_EQ(hub_->top_bar(), client->top_bar());
  EXPECT_EQ(hub_->left_panel(), client->left_panel());
  EXPECT_EQ(hub_->page_container(), client->page_container());
  EXPECT_EQ(hub_->message_bar(), client->message_bar());
  EXPECT_EQ(hub_->photo_overlay(), client->photo_overlay());
  EXPECT_TRUE(client->photo_overlay()->isHidden());
  EXPECT_TRUE(client->message_bar()->isHidden());
  EXPECT_TRUE(client->border()->testAttribute(Qt::WA_TransparentForMouseEvents));

  window->resize(1000, 700);
  EXPECT_EQ(QRect(0, 0, 1000, 31), client->top_bar()->geometry());
  EXPECT_EQ(QRect(0, 31, 200, 669), client->left_panel()->geometry());
  EXPECT_EQ(QRect(200, 31, 800, 669), client->page_container()->geometry());
  EXPECT_EQ(QRect(0, 8, 1000, 692), client->border()->geometry());
  EXPECT_EQ(QRect(0, 0, 1000, 700), client->photo_overlay()->geometry());
  // The top bar's own controls are client area; the rest of it is caption.
  EXPECT_EQ(HIT_CLIENT, client->HitTest(QPoint(20, 10)));
  EXPECT_EQ(HIT_CAPTION, client->HitTest(QPoint(60, 10)));
  EXPECT_EQ(HIT_BOTTOM_RIGHT, client->HitTest(QPoint(995, 695)));

  // Hiding the panes hides the top bar too, and without it the hit test answers nowhere, even in
  // the corner that resized the window just before.
  client->HideMainPanes();
  for (QWidget* pane :
       {client->top_bar(), client->left_panel(), client->page_container(), client->message_bar()})
    EXPECT_TRUE(pane->isHidden());
  EXPECT_EQ(HIT_NOWHERE, client->HitTest(QPoint(995, 695)));
}

TEST_F(MainWindowTest, TheUsersNameMakesTheTitle) {
  MakeLoggedInWindow(QSize(800, 600));
  Client()->OnProfile(L"<b>Ann</b>", L"", L"", false);
  EXPECT_EQ(QStringLiteral("<b>Ann</b>的云相册"), Window()->windowTitle());
  // An empty name brings back the title used before the log-in.
  Client()->OnProfile(L"", L"", L"", false);
  EXPECT_EQ(QStringLiteral("岚匣相册"), Window()->windowTitle());
}

TEST_F(MainWindowTest, CloseWaitsForThePhotoDetailAndTheController) {
  MakeLoggedInWindow(QSize(1000, 700));
  // The photo detail is shown: the close is dropped.
  Client()->photo_overlay()->setVisible(true);
  EXPECT_FALSE(TryClose());
  EXPECT_EQ(0, quits_);
  EXPECT_TRUE(Window()->isVisible());
  // The photo detail is checked before the controller, so the data layer was not even asked about
  // transfers.
  EXPECT_TRUE(fake()->LogOf("HasTransferTasks").empty());
  Client()->photo_overlay()->setVisible(false);

  // Transfers run: the controller asks first and the window stays.
  fake()->has_transfer_tasks_result = true;
  EXPECT_FALSE(TryClose());
  EXPECT_EQ(0, quits_);
  EXPECT_TRUE(Window()->isVisible());
  // The question has to be gone, deletion included, before the next attempt, so that this attempt
  // depends on the transfers alone.
  hub_->CloseDialog();
  RunDeferredDeletes();

  // Nothing runs: the window closes and the UI loop ends.
  fake()->has_transfer_tasks_result = false;
  EXPECT_TRUE(TryClose());
  EXPECT_EQ(1, quits_);
}

TEST_F(MainWindowTest, AReloginCloseKeepsTheLoopAndAsksNothing) {
  MakeLoggedInWindow(QSize(1000, 700));
  QPointer<MainWindow> first = Window();
  // Running transfers would stop an ordinary close, so the accepted close below shows that the
  // relogin path does not ask.
  fake()->has_transfer_tasks_result = true;
  hub_->CloseMainWindow();
  EXPECT_TRUE(first->closing_for_relogin());
  EXPECT_FALSE(first->isVisible());
  EXPECT_TRUE(TryClose());
  EXPECT_EQ(0, quits_);
  // The next window replaces it; the old views left the registry first.
  hub_->CreateMainWindow(true);
  // The pointer clears itself when the first window is destroyed, which proves that making the
  // next one removed it.
  EXPECT_FALSE(first);
  EXPECT_EQ(Window()->client_view(), root()->views()->GetView(VIEW_ID_CLIENT_VIEW));
  // The new window has not logged in and has no panes yet, so a view found here could only be left
  // over from the old window.
  EXPECT_FALSE(root()->views()->GetView(VIEW_ID_TOP_BAR));
  EXPECT_FALSE(root()->views()->GetView(VIEW_ID_PAGE_CONTAINER));
}

// The window keeps where it was: stored when the shell closes it or logs
// out, put back after the next log-in.
TEST_F(MainWindowTest, TheWindowKeepsItsPlacement) {
  MakeLoggedInWindow(QSize(1000, 700));
  Window()->setGeometry(40, 60, 900, 640);
  controller_->SaveWindowPlacement();
  QRect saved;
  // Starts as true so that the false expected below must come from the stored value and not from
  // the initial one.
  bool maximized = true;
  LoadSavedWindowPlacement(root()->modules()->GetConfigurationModel(), &saved, &maximized);
  EXPECT_EQ(QRect(40, 60, 900, 640), saved);
  EXPECT_FALSE(maximized);

  hub_->CreateMainWindow(true);
  ASSERT_TRUE(login_);
  login_->done();
  // Guards the test: if the new window already stood at the saved place, the restore could do
  // nothing and still pass.
  ASSERT_NE(QRect(40, 60, 900, 640), Window()->geometry());
  hub_->RestoreWindowPlacement();
  const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
  // The expected bounds go through the same function with the real screen size, since the result
  // may depend on the screen the test runs on.
  EXPECT_EQ(RestoreWindowPlacement(saved, false, screen).bounds, Window()->geometry());
}

// A change the service refused is told over the window, once per kind
// while its message shows.
TEST_F(MainWindowTest, RefusedChangesShowOverTheWindow) {
  MakeLoggedInWindow(QSize(1000, 700));
  ConstrainedDialogStack* dialogs = ConstrainedDialogStack::Of(Client());
  ASSERT_TRUE(dialogs);
  // Two different photos fail in the same way. One dialog must result, because repeats are judged
  // by the kind of failure and not by the photo.
  fake()->Raise(&Brindle::OperationResultObserver::OnChangePhotoError, UniqueID(5, 0));
  fake()->Raise(&Brindle::OperationResultObserver::OnChangePhotoError, UniqueID(6, 0));
  ASSERT_EQ(1u, dialogs->hosts().size());
  AlertBoxView* box = dialogs->hosts()[0]->findChild<AlertBoxView*>();
  ASSERT_TRUE(box);
  EXPECT_EQ(UiText(IDS_FAILED_TITLE), box->title());
  EXPECT_EQ(UiText(IDS_FAILED_CHANGE_PHOTO), box->label()->text());
}

TEST_F(MainWindowTest, DialogsShowOverThePanes) {
  MakeLoggedInWindow(QSize(1000, 700));
  hub_->ShowMessage(QStringLiteral("t"), QStringLiteral("x"));
  QList<QWidget*> children = Client()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
  ASSERT_FALSE(children.isEmpty());
  // The last direct child is the topmost, so the dialog's host lies over all the panes and covers
  // the whole client area.
  EXPECT_TRUE(qobject_cast<ConstrainedView*>(children.back()));
  EXPECT_EQ(Client()->rect(), children.back()->geometry());
}

TEST_F(MainWindowTest, BordersResizeOnlyAfterTheLogIn) {
  hub_->CreateMainWindow(false);
  MainWindow* window = Window();
  // Mouse events go to the native window handle, where the window filters them before Qt passes
  // them on to the child widgets. The handle exists once the window has been created natively.
  QWindow* handle = window->windowHandle();
  ASSERT_TRUE(handle);
  QMouseEvent hover(QEvent::MouseMove, QPointF(1, 300), QPointF(1, 300), Qt::NoButton, Qt::NoButton,
                    Qt::NoModifier);
  QCoreApplication::sendEvent(handle, &hover);
  // Qt sets this attribute when a widget gets a cursor of its own, so false means that the hover
  // left the cursor alone.
  EXPECT_FALSE(window->testAttribute(Qt::WA_SetCursor));
  login_->done();
  window->resize(1000, 700);
  QCoreApplication::sendEvent(handle, &hover);
  EXPECT_EQ(Qt::SizeHorCursor, window->cursor().shape());
  QMouseEvent inside(QEvent::MouseMove, QPointF(500, 300), QPointF(500, 300), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
  QCoreApplication::sendEvent(handle, &inside);
  EXPECT_EQ(Qt::ArrowCursor, window->cursor().shape());
  // A press in the edge is the window's; the panes never see it.
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(999, 300), QPointF(999, 300), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
  // The filter is called directly to read its answer: true swallows the event, false lets it go on
  // to the panes. At x 999 the press lies in the right edge, which starts at 997.
  EXPECT_TRUE(window->eventFilter(handle, &press));
  QMouseEvent client_press(QEvent::MouseButtonPress, QPointF(500, 300), QPointF(500, 300),
                           Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  EXPECT_FALSE(window->eventFilter(handle, &client_press));
  // Not in a maximised window.
  window->setWindowState(Qt::WindowMaximized);
  // The same press at the same point is now passed on, so the window state alone makes the
  // difference.
  EXPECT_FALSE(window->eventFilter(handle, &press));
}

// Builds the smallest notification the message bar shows. The login id is the one thing that
// differs between the messages of the test.
scoped_refptr<PushNotification> AddedAsContact(const std::wstring& login) {
  scoped_refptr<ContactNotification> added = new ContactNotification();
  added->event = PUSH_EVENT_ADDED_AS_CONTACT;
  added->owner_id = 9;
  added->owner_login_id = login;
  return added;
}

TEST_F(MainWindowTest, TheMessageBarMovesThePagesAndWaitsForThePhotoDetail) {
  MakeLoggedInWindow(QSize(1000, 700));
  MessageView* bar = static_cast<MessageView*>(Client()->message_bar());
  bar->OnNotificationReady(AddedAsContact(L"ann"));
  EXPECT_FALSE(bar->isHidden());
  // The bar takes its own height, 26, at the top of the content area, so the pages move down to 31
  // + 26 = 57 and keep 700 - 57 = 643. Closing it gives the space back.
  EXPECT_EQ(QRect(200, 31, 800, 26), bar->geometry());
  EXPECT_EQ(QRect(200, 57, 800, 643), Client()->page_container()->geometry());
  bar->Close();
  EXPECT_EQ(QRect(200, 31, 800, 669), Client()->page_container()->geometry());

  // The photo detail hides the panes: a message is only kept.
  hub_->OpenPhotoDetail(UniqueID(1, 0), UniqueID(2, 0));
  hub_->HideMainPanes();
  bar->OnNotificationReady(AddedAsContact(L"bob"));
  bar->OnNotificationReady(AddedAsContact(L"cy"));
  EXPECT_TRUE(bar->isHidden());
  // Two and not three: the message closed earlier is no longer counted.
  EXPECT_EQ(2, bar->message_count());
  // Back from the photo detail the bar shows with the first of them.
  hub_->ReturnFromPhotoDetail();
  EXPECT_FALSE(bar->isHidden());
  EXPECT_EQ(0, bar->index());
  // The link to the next message is enabled because a second one waits behind the first.
  EXPECT_TRUE(bar->next_link()->isEnabled());
  EXPECT_EQ(QRect(200, 57, 800, 643), Client()->page_container()->geometry());
  ASSERT_TRUE(QDir().mkpath(QStringLiteral(BRINDLE_WINDOW_ARTEFACT_DIR)));
  EXPECT_TRUE(Window()->grab().save(QStringLiteral(BRINDLE_WINDOW_ARTEFACT_DIR) +
                                    QStringLiteral("/window_with_message_bar.png")));
}

}  // namespace
