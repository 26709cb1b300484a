/*
 * Lets a test check the order of calls as text: factories, pages and the host append short entries
 * to one log owned by the test, so a single comparison covers them all. The window fake builds a
 * tree of panes that register in the root's views under their ids. ProgramPageWorld puts such a
 * window behind the hub, then gives the navigator a logging host, which it takes away again before
 * the host dies. The log must outlive the pages, since their destructors write to it.
 */
#include "tests/gui_nav/nav_test_util.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QPushButton>
#include <QTest>

#include "brindle/gui/frame/main_ui_hub.h"
#include "brindle/gui/frame/view_makers.h"
#include "brindle/gui/frame/window_placement.h"
#include "brindle/gui/view_ids.h"
#include "tests/gui_common/test_theme.h"

namespace nav_test {

// A null receiver means the pending deletions of all objects run now instead of waiting for the
// event loop.
void RunDeferredDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

bool SaveArtefact(QWidget* widget, const QString& name) {
  const QString folder = QStringLiteral(BRINDLE_NAV_ARTEFACT_DIR);
  // A folder that already exists is fine; if it can't be made, the save below fails and the caller
  // gets false.
  QDir().mkpath(folder);
  return widget->grab().save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
}

FakePage::FakePage(const std::string& name, bool keep_alive, Log* log)
    : name_(name), keep_alive_(keep_alive), log_(log), button_(new QPushButton(this)) {
  setObjectName(QString::fromStdString(name));
  // The callback is read at click time, so a test may set it after construction; calling an empty
  // one would throw.
  connect(button_, &QAbstractButton::clicked, this, [this]() {
    if (on_click) on_click();
  });
}

FakePage::~FakePage() { log_->push_back(name_ + ".deleted"); }

void FakePage::WillShow() { log_->push_back(name_ + ".WillShow"); }

void FakePage::DidShow() { log_->push_back(name_ + ".DidShow"); }

void FakePage::SetParams(const NavigationParams* params) {
  log_->push_back(name_ + ".SetParams(" + (params ? params->command() : "null") + ")");
}

AppPage* FakePageFactory::Create() {
  // Counts calls, including those that yield null. The last pointer isn't cleared when its page is
  // deleted, so use it only while the page lives.
  ++created;
  log_->push_back(name_ + ".Create");
  last = yields_ ? new FakePage(name_, keep_alive_, log_) : nullptr;
  return last;
}

void FakeHost::ShowPageView(QWidget* view) {
  // The fake neither reparents nor shows the view, so pages hosted here have no parent to delete
  // them.
  log_->push_back("host.Show(" + (view ? view->objectName().toStdString() : "null") + ")");
}

void FakeHost::HidePageView(QWidget* view) {
  log_->push_back("host.Hide(" + (view ? view->objectName().toStdString() : "null") + ")");
}

void RecordingNavigatorObserver::OnNavigate(const std::string& page_id,
                                            const NavigationParams* params) {
  if (!params) {
    saw_null = true;
    return;
  }
  seen.push_back(page_id + ":" + params->command());
}

RegisteredPane::RegisteredPane(ViewRegistry* views, int id, QWidget* parent)
    : QWidget(parent), registration_(views, id, this) {}

FakeOverlay::FakeOverlay(ViewRegistry* views, QWidget* parent)
    : RegisteredPane(views, VIEW_ID_PHOTO_OVERLAY, parent) {}

void FakeOverlay::ShowOverlay() { calls.push_back("ShowOverlay"); }

void FakeOverlay::HideOverlay() {
  calls.push_back("HideOverlay");
  setVisible(false);
}

void FakeOverlay::GetCurrentPhoto(UniqueID* current_album, UniqueID* current_photo) {
  *current_album = album;
  *current_photo = photo;
}

FakeExifPanel::FakeExifPanel(ViewRegistry* views, QWidget* parent)
    : RegisteredPane(views, VIEW_ID_EXIF_PANEL, parent) {}

// The stack is made before the registration, so a view found through the registry already has its
// stack.
FakeClientView::FakeClientView(ViewRegistry* views, QWidget* parent)
    : QWidget(parent),
      stack_(new ConstrainedDialogStack(this, TestTheme())),
      registration_(views, VIEW_ID_CLIENT_VIEW, this) {}

FakeMainWindow::FakeMainWindow(ProgramRoot* root, bool relogin_flag, bool logged_in)
    : relogin(relogin_flag) {
  ViewRegistry* views = root->views();
  resize(1000, 700);
  client = new FakeClientView(views, this);
  client->setGeometry(rect());
  // A logged-out window has only its client; the pane pointers stay null.
  if (!logged_in) return;
  overlay = new FakeOverlay(views, client);
  overlay->setVisible(false);
  exif = new FakeExifPanel(views, overlay);
  left = new RegisteredPane(views, VIEW_ID_LEFT_PANEL, client);
  container = new PageContainerView(root->navigator(), views, client);
  // Reaches the window's right and bottom edges: 200 + 800 = 1000 and 31 + 669 = 700.
  container->setGeometry(200, 31, 800, 669);
  message_bar = new RegisteredPane(views, VIEW_ID_MESSAGE_BAR, client);
  message_bar->setVisible(false);
  top_bar = new RegisteredPane(views, VIEW_ID_TOP_BAR, client);
}

FakeMainWindow::~FakeMainWindow() {}

void FakeMainWindow::CloseForRelogin() {
  closing_for_relogin = true;
  hide();
}

void FakeMainWindow::SavePlacement() { SaveWindowPlacement(settings, this, maximized); }

void FakeMainWindow::RestorePlacement() { ApplySavedWindowPlacement(settings, this); }

void DialogWindowTest::MakeWindow(const QSize& size, QWidget* client) {
  window_ = std::make_unique<QWidget>();
  window_->resize(size);
  client_ = client ? client : new QWidget();
  // Must come before the window is shown: Qt leaves a child added to a visible parent hidden.
  client_->setParent(window_.get());
  client_->setGeometry(QRect(QPoint(), size));
  stack_ = new ConstrainedDialogStack(client_, TestTheme());
  window_->show();
  window_->activateWindow();
  // A failure returns from this function only; the calling test goes on.
  ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
}

void DialogWindowTest::TearDown() {
  window_.reset();
  RunDeferredDeletes();
  gui_test::QtLoopTest::TearDown();
}

// ProgramPageWorld -------------------------------------------------------------

ProgramPageWorld::ProgramPageWorld(ProgramRoot* root, Log* log)
    : root_(root),
      config_(std::make_unique<gui_test::ScopedProgramConfig>(root, nullptr)),
      hub_(root->hub()) {
  // Set before CreateMainWindow, which runs this maker and so fills window_; the caller gets the
  // ownership.
  root_->makers()->SetMainWindow([this](bool relogin) {
    auto window = std::make_unique<FakeMainWindow>(root_, relogin, true);
    window_ = window.get();
    return std::unique_ptr<MainWindowInterface>(std::move(window));
  });
  hub_->Init();
  hub_->CreateMainWindow(false);
  host_ = std::make_unique<FakeHost>(log);
  // Comes after the window is made, because its PageContainerView makes itself the navigator's
  // host and this call replaces it.
  root_->navigator()->SetHost(host_.get());
}

ProgramPageWorld::~ProgramPageWorld() {
  root_->navigator()->SetHost(nullptr);
  host_.reset();
  config_.reset();
}

}  // namespace nav_test
