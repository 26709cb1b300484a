// The brindle program with an autopilot, for the whole-program smoke test:
// the same start-up, loop and shut-down as brindle, and a driver that types
// the given login into the main window's login fields, waits until the data
// layer has a signed-in user, saves a screenshot of the main window, prints
// "signed-in" and sends itself SIGTERM, so that the program ends as a user
// close does. Given an album's name, it first opens that album from the left
// panel as a user clicks it, and waits until its page lists the album's
// photos ("album-opened").
//
//   shell_smoke_program <login id> <password> <screenshot.png> [<album name>]

#include <signal.h>
#include <stdio.h>

#include <memory>
#include <string>
#include <vector>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTimer>
#include <QWidget>

#include "brindle/data/albums.h"
#include "brindle/data/data_layer.h"
#include "brindle/data/gui_data_manager.h"
#include "brindle/data/gui_data_records.h"
#include "brindle/gui/albums/photo_list_page.h"
#include "brindle/gui/controls/tree/tree_view.h"
#include "brindle/gui/frame/left_view_album_item.h"
#include "brindle/gui/frame/main_ui_hub.h"
#include "brindle/shell/app_main.h"
#include "brindle/shell/program_root.h"

namespace {

class Autopilot : public AppShellHooks {
 public:
  Autopilot(QString login, QString password, QString screenshot, QString album)
      : login_(std::move(login)),
        password_(std::move(password)),
        screenshot_(std::move(screenshot)),
        album_name_(std::move(album)) {}

  void RegisterViews(ProgramRoot* root) override {
    root_ = root;
    AppShellHooks::RegisterViews(root);
  }

  void OnMainUIReady() override {
    // Looks again at a steady tick; the test's own limit ends a stuck run.
    timer_ = std::make_unique<QTimer>();
    QObject::connect(timer_.get(), &QTimer::timeout, [this] { Tick(); });
    timer_->start(100);
  }

 private:
  ProgramRoot* root() const { return root_; }

  QWidget* Window() const {
    MainWindowInterface* window = root()->hub()->main_window();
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

  // The user's own album named |name|, or the unset id.
  UniqueID OwnAlbumNamed(const QString& name) const {
    AlbumsModel* albums = root()->modules()->GetAlbumsModel();
    std::vector<UniqueID> ids;
    albums->FilterAlbumIds(&ids, false);
    for (const UniqueID& id : ids) {
      const AlbumRecord* album = albums->FindAlbum(id);
      if (album && QString::fromStdWString(album->name) == name) return id;
    }
    return UniqueID();
  }

  // Clicks the album's row in the left panel's own albums; false while the
  // row is not shown.
  bool ClickAlbumRow(const UniqueID& album) {
    QWidget* window = Window();
    if (!window) return false;
    // The list items declare no meta-object of their own: qobject_cast would
    // take any item of the left panel for one.
    for (QWidget* widget : window->findChildren<QWidget*>()) {
      LeftViewAlbumItem* list = dynamic_cast<LeftViewAlbumItem*>(widget);
      if (!list) continue;
      TreeViewItem* row = list->FindAlbumRow(album);
      if (!row || !list->isVisible()) continue;
      for (TreeView* tree : list->findChildren<TreeView*>()) {
        for (int y = 0; y < tree->height(); y += 2) {
          if (tree->GetItemAt(QPoint(tree->width() / 2, y), nullptr) != row) continue;
          const QPointF point(tree->width() / 2, y + 4);
          const QPointF global = tree->mapToGlobal(point);
          QMouseEvent press(QEvent::MouseButtonPress, point, global, Qt::LeftButton, Qt::LeftButton,
                            Qt::NoModifier);
          QMouseEvent release(QEvent::MouseButtonRelease, point, global, Qt::LeftButton,
                              Qt::NoButton, Qt::NoModifier);
          QCoreApplication::sendEvent(tree, &press);
          QCoreApplication::sendEvent(tree, &release);
          return true;
        }
      }
    }
    return false;
  }

  // The shown photo page of |album| once it lists all the album's photos.
  bool AlbumShown(const UniqueID& album) const {
    QWidget* window = Window();
    const AlbumRecord* record = root()->modules()->GetAlbumsModel()->FindAlbum(album);
    if (!window || !record || record->GetPhotoCount() == 0) return false;
    for (PhotoListPage* page : window->findChildren<PhotoListPage*>()) {
      if (page->isVisible() && page->album_id() == album &&
          page->photo_ids().size() == record->GetPhotoCount()) {
        return true;
      }
    }
    return false;
  }

  void Finish() {
    QWidget* window = Window();
    if (!window) return;
    window->grab().save(screenshot_);
    printf("signed-in user=%lld\n", static_cast<long long>(root()->data_layer()->CurrentUserId()));
    fflush(stdout);
    state_ = kDone;
    timer_->stop();
    raise(SIGTERM);
  }

  void Tick() {
    if (state_ == kOpening) {
      // Looks for a while; the script then finds no "album-opened".
      if (++opening_ticks_ > kMaxOpeningTicks) {
        Finish();
        return;
      }
      if (!album_.IsValid()) album_ = OwnAlbumNamed(album_name_);
      if (!album_.IsValid()) return;
      if (!clicked_) clicked_ = ClickAlbumRow(album_);
      if (!clicked_ || !AlbumShown(album_)) return;
      printf("album-opened photos=%zu\n",
             root()->modules()->GetAlbumsModel()->FindAlbum(album_)->GetPhotoCount());
      fflush(stdout);
      Finish();
      return;
    }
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
      if (root()->data_layer()->CurrentUserId() <= 0) return;
      // The login pane has gone.
      if (Field(QLineEdit::Password)) return;
      state_ = kLoading;
      return;
    }
    if (state_ == kLoading) {
      // The screenshot shows the first page with the user's albums listed;
      // a world without albums is shot after a while all the same.
      std::vector<UniqueID> albums;
      root()->modules()->GetAlbumsModel()->FilterAlbumIds(&albums, false);
      if (albums.empty() && ++loading_ticks_ < kMaxLoadingTicks) return;
      if (!album_name_.isEmpty()) {
        state_ = kOpening;
        return;
      }
      Finish();
    }
  }

  enum State { kTyping, kWaiting, kLoading, kOpening, kDone };
  static const int kMaxLoadingTicks = 300;
  static const int kMaxOpeningTicks = 3000;

  const QString login_;
  const QString password_;
  const QString screenshot_;
  const QString album_name_;  // empty: none to open
  UniqueID album_;
  bool clicked_ = false;
  State state_ = kTyping;
  int loading_ticks_ = 0;
  int opening_ticks_ = 0;
  std::unique_ptr<QTimer> timer_;
  // The running program's root, from its view registration on.
  ProgramRoot* root_ = nullptr;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4 && argc != 5) {
    fprintf(stderr, "usage: %s <login id> <password> <screenshot.png> [<album name>]\n", argv[0]);
    return 2;
  }
  Autopilot autopilot(QString::fromUtf8(argv[1]), QString::fromUtf8(argv[2]),
                      QString::fromUtf8(argv[3]),
                      argc == 5 ? QString::fromUtf8(argv[4]) : QString());
  const int result = RunProgram(argc, argv, &autopilot);
  printf("exited\n");
  return result;
}
