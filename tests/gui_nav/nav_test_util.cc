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

void RunDeferredDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

bool SaveArtefact(QWidget* widget, const QString& name) {
  const QString folder = QStringLiteral(BRINDLE_NAV_ARTEFACT_DIR);
  QDir().mkpath(folder);
  return widget->grab().save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
}

FakePage::FakePage(const std::string& name, bool keep_alive, Log* log)
    : name_(name), keep_alive_(keep_alive), log_(log), button_(new QPushButton(this)) {
  setObjectName(QString::fromStdString(name));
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
  ++created;
  log_->push_back(name_ + ".Create");
  last = yields_ ? new FakePage(name_, keep_alive_, log_) : nullptr;
  return last;
}

void FakeHost::ShowPageView(QWidget* view) {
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

RegisteredPane::RegisteredPane(int id, QWidget* parent)
    : QWidget(parent), registration_(id, this) {}

FakeOverlay::FakeOverlay(QWidget* parent) : RegisteredPane(VIEW_ID_PHOTO_OVERLAY, parent) {}

void FakeOverlay::ShowOverlay() { calls.push_back("ShowOverlay"); }

void FakeOverlay::HideOverlay() {
  calls.push_back("HideOverlay");
  setVisible(false);
}

void FakeOverlay::GetCurrentPhoto(UniqueID* current_album, UniqueID* current_photo) {
  *current_album = album;
  *current_photo = photo;
}

FakeExifPanel::FakeExifPanel(QWidget* parent) : RegisteredPane(VIEW_ID_EXIF_PANEL, parent) {}

FakeClientView::FakeClientView(QWidget* parent)
    : QWidget(parent),
      stack_(new ConstrainedDialogStack(this, ProgramTestTheme())),
      registration_(VIEW_ID_CLIENT_VIEW, this) {}

FakeMainWindow::FakeMainWindow(bool relogin_flag, bool logged_in) : relogin(relogin_flag) {
  resize(1000, 700);
  client = new FakeClientView(this);
  client->setGeometry(rect());
  if (!logged_in) return;
  overlay = new FakeOverlay(client);
  overlay->setVisible(false);
  exif = new FakeExifPanel(overlay);
  left = new RegisteredPane(VIEW_ID_LEFT_PANEL, client);
  container = new PageContainerView(PageNavigator::GetInstance(), client);
  container->setGeometry(200, 31, 800, 669);
  message_bar = new RegisteredPane(VIEW_ID_MESSAGE_BAR, client);
  message_bar->setVisible(false);
  top_bar = new RegisteredPane(VIEW_ID_TOP_BAR, client);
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
  client_->setParent(window_.get());
  client_->setGeometry(QRect(QPoint(), size));
  stack_ = new ConstrainedDialogStack(client_, ProgramTestTheme());
  window_->show();
  window_->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
}

void DialogWindowTest::TearDown() {
  window_.reset();
  RunDeferredDeletes();
  gui_test::QtLoopTest::TearDown();
}

// ProgramPageWorld -------------------------------------------------------------

ProgramPageWorld::ProgramPageWorld(Log* log)
    : config_(std::make_unique<gui_test::ScopedProgramConfig>(nullptr)), hub_(ProgramHub()) {
  ViewMakers::GetInstance()->SetMainWindow([this](bool relogin) {
    auto window = std::make_unique<FakeMainWindow>(relogin, true);
    window_ = window.get();
    return std::unique_ptr<MainWindowInterface>(std::move(window));
  });
  hub_->Init();
  hub_->CreateMainWindow(false);
  host_ = std::make_unique<FakeHost>(log);
  PageNavigator::GetInstance()->SetHost(host_.get());
}

ProgramPageWorld::~ProgramPageWorld() {
  PageNavigator::GetInstance()->SetHost(nullptr);
  host_.reset();
  config_.reset();
}

}  // namespace nav_test
