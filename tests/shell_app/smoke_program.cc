// The brindle program with an autopilot, for the whole-program smoke test:
// the same start-up, loop and shut-down as brindle, and a driver that types
// the given login into the main window's login fields, waits until the data
// layer has a signed-in user, saves a screenshot of the main window, prints
// "signed-in" and sends itself SIGTERM, so that the program ends as a user
// close does.
//
//   shell_smoke_program <login id> <password> <screenshot.png>

#include <signal.h>
#include <stdio.h>

#include <memory>
#include <string>
#include <vector>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>
#include <QWidget>

#include "brindle/data/albums.h"
#include "brindle/data/data_layer.h"
#include "brindle/data/gui_data_manager.h"
#include "brindle/gui/frame/main_ui_hub.h"
#include "brindle/shell/app_main.h"

namespace {

class Autopilot : public AppShellHooks {
 public:
  Autopilot(QString login, QString password, QString screenshot)
      : login_(std::move(login)),
        password_(std::move(password)),
        screenshot_(std::move(screenshot)) {}

  void OnMainUIReady() override {
    // Looks again at a steady tick; the test's own limit ends a stuck run.
    timer_ = std::make_unique<QTimer>();
    QObject::connect(timer_.get(), &QTimer::timeout, [this] { Tick(); });
    timer_->start(100);
  }

 private:
  QWidget* Window() const {
    MainWindowInterface* window = MainUIHub::GetInstance()->main_window();
    return window ? window->GetWidget() : nullptr;
  }

  // The visible line edit of |mode| in the main window.
  QLineEdit* Field(QLineEdit::EchoMode mode) const {
    QWidget* window = Window();
    if (!window) return nullptr;
    for (QLineEdit* field : window->findChildren<QLineEdit*>()) {
      if (field->isVisible() && field->isEnabled() && field->echoMode() == mode) return field;
    }
    return nullptr;
  }

  void Tick() {
    if (state_ == kTyping) {
      QLineEdit* login = Field(QLineEdit::Normal);
      QLineEdit* password = Field(QLineEdit::Password);
      if (!login || !password) return;
      login->setText(login_);
      password->setFocus();
      password->setText(password_);
      QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
      QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier);
      QCoreApplication::sendEvent(password, &press);
      QCoreApplication::sendEvent(password, &release);
      printf("login-submitted\n");
      fflush(stdout);
      state_ = kWaiting;
      return;
    }
    if (state_ == kWaiting) {
      if (DataLayer::Current()->CurrentUserId() <= 0) return;
      // The login pane has gone.
      if (Field(QLineEdit::Password)) return;
      state_ = kLoading;
      return;
    }
    if (state_ == kLoading) {
      // The screenshot shows the first page with the user's albums listed;
      // a world without albums is shot after a while all the same.
      std::vector<UniqueID> albums;
      GuiDataManager::GetInstance()->GetAlbumsModel()->FilterAlbumIds(&albums, false);
      if (albums.empty() && ++loading_ticks_ < kMaxLoadingTicks) return;
      QWidget* window = Window();
      if (!window) return;
      window->grab().save(screenshot_);
      printf("signed-in user=%lld\n",
             static_cast<long long>(DataLayer::Current()->CurrentUserId()));
      fflush(stdout);
      state_ = kDone;
      timer_->stop();
      raise(SIGTERM);
    }
  }

  enum State { kTyping, kWaiting, kLoading, kDone };
  static const int kMaxLoadingTicks = 300;

  const QString login_;
  const QString password_;
  const QString screenshot_;
  State state_ = kTyping;
  int loading_ticks_ = 0;
  std::unique_ptr<QTimer> timer_;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    fprintf(stderr, "usage: %s <login id> <password> <screenshot.png>\n", argv[0]);
    return 2;
  }
  Autopilot autopilot(QString::fromUtf8(argv[1]), QString::fromUtf8(argv[2]),
                      QString::fromUtf8(argv[3]));
  const int result = RunProgram(argc, argv, &autopilot);
  printf("exited\n");
  return result;
}
