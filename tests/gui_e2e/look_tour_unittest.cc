// A tour of every page and dialog of the whole program, as a user's eye
// sees them: each screen is kept as a picture and put through the screen
// checks (tests/gui_common/screen_checks.h). The same tour runs on a 1x
// screen and, with QT_SCALE_FACTOR=2, on a 2x one, where the theme's 1x
// bitmaps carry a marker colour so that any left on screen is found, and
// the photos' pictures on the album and photo tiles must have a pixel for
// each device pixel.

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include <QAbstractItemView>
#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include "brindle/data/gui_data_manager.h"
#include "brindle/data/gui_data_records.h"
#include "brindle/data/thumb_cache.h"
#include "brindle/gui/account/account_page.h"
#include "brindle/gui/account/avatar_edit_view.h"
#include "brindle/gui/account/phone_account_page.h"
#include "brindle/gui/account/verify_email_dialog.h"
#include "brindle/gui/albums/album_list_page.h"
#include "brindle/gui/albums/grid_items.h"
#include "brindle/gui/albums/photo_list_page.h"
#include "brindle/gui/contact/add_contact_dialog.h"
#include "brindle/gui/contact/contact_list_view.h"
#include "brindle/gui/contact/contact_page.h"
#include "brindle/gui/controls/app_modal_dialog.h"
#include "brindle/gui/controls/bitmap_button.h"
#include "brindle/gui/controls/file_dialog.h"
#include "brindle/gui/controls/image_progress_bar.h"
#include "brindle/gui/controls/image_view.h"
#include "brindle/gui/controls/link.h"
#include "brindle/gui/controls/tree/tree_view.h"
#include "brindle/gui/controls/tree/tree_view_item.h"
#include "brindle/gui/dialogs/about_view.h"
#include "brindle/gui/dialogs/alert_box_view.h"
#include "brindle/gui/dialogs/share_dlg.h"
#include "brindle/gui/dialogs/unsupported_files_view.h"
#include "brindle/gui/frame/album_menu.h"
#include "brindle/gui/frame/left_view_album_item.h"
#include "brindle/gui/frame/main_ui_hub.h"
#include "brindle/gui/frame/message_view.h"
#include "brindle/gui/frame/top_bar_view.h"
#include "brindle/gui/home/home_news_list_view.h"
#include "brindle/gui/home/home_page.h"
#include "brindle/gui/home/home_space_panel.h"
#include "brindle/gui/home/message_line_view.h"
#include "brindle/gui/login/login_form.h"
#include "brindle/gui/login/login_rules.h"
#include "brindle/gui/login/new_login_view.h"
#include "brindle/gui/photo_view/exif_panel_view.h"
#include "brindle/gui/photo_view/image_display_view.h"
#include "brindle/gui/photo_view/photo_note_dialog.h"
#include "brindle/gui/photo_view/photo_overlay_view.h"
#include "brindle/gui/photo_view/thumbnail_strip_view.h"
#include "brindle/gui/tasks/task_list_data.h"
#include "brindle/gui/tasks/task_page.h"
#include "brindle/gui/tasks/task_view_item.h"
#include "brindle/gui/themes/brindle_theme_provider.h"
#include "brindle/gui/themes/ui_texts.h"
#include "brindle/gui/timed_tip_view.h"
#include "brindle/gui/view_ids.h"
#include "brindle/gui/view_registry.h"
#include "brindle/shell/app_main.h"
#include "brindle/shell/program_root.h"
#include "brindle/shell/startup_notices.h"
#include "brindle/shell/storage_messages.h"
#include "brindle/shell/workflow_controller.h"
#include "core/runtime/unique_id.h"
#include "core/transfer/upload_data.h"
#include "tests/gui_common/screen_checks.h"
#include "tests/gui_common/test_theme.h"
#include "tests/gui_e2e/program_test.h"

namespace e2e {
namespace {

const QString kDemoLogin = QString::fromUtf8(fake::DemoWorld::kDemoLogin);
const QString kDemoPassword = QString::fromUtf8(fake::DemoWorld::kDemoPassword);
const int64_t kDemoUser = fake::DemoWorld::kDemoUser;
// A colour no theme image and no demo photo has.
const QRgb kOneXMarker = qRgb(0xff, 0x00, 0xfe);
const QSize kWindowSize(1600, 1000);

// The screen's scale as the tour runs it: 1, 1.5 or 2.
double ScaleFactor() {
  const char* factor = std::getenv("QT_SCALE_FACTOR");
  return factor && std::atof(factor) > 1.0 ? std::atof(factor) : 1.0;
}

// The scale the theme's images and the pictures are judged at: 1 or 2 (a
// 1.5x screen draws the 2x images scaled down).
int Scale() { return ScaleFactor() > 1.75 ? 2 : 1; }

// The scale in the screenshots' names: "1", "1.5" or "2".
QString ScaleName() { return QString::number(ScaleFactor()); }

class LookTourTest;

// Waits for the main window's child of type T (by its meta-object) to show;
// null after the usual limit.
template <class T>
T* WaitForShown() {
  T* shown = nullptr;
  WaitFor([&] {
    shown = MainWindowWidget()->findChild<T*>();
    return shown && shown->isVisible();
  });
  return shown && shown->isVisible() ? shown : nullptr;
}

// The main window's shown widget of C++ type T, for the dialogs without a
// meta-object of their own; null when none shows.
template <class T>
T* ShownByType() {
  for (QWidget* child : MainWindowWidget()->findChildren<QWidget*>()) {
    T* view = dynamic_cast<T*>(child);
    if (view && view->isVisible()) return view;
  }
  return nullptr;
}

// Shows each file dialog the program asks for as the program's runner does
// (configured, in the details view a user may pick), has the tour look at
// it, and answers it cancelled.
class LookingFileDialogs : public FileDialogRunner {
 public:
  LookingFileDialogs(std::function<void(QWidget*, const QString&)> look, QString folder)
      : look_(std::move(look)), folder_(std::move(folder)) {}
  void set_name(const QString& name) { name_ = name; }
  QStringList Run(QWidget* owner, const FileDialogRequest& request) override {
    QFileDialog dialog(owner);
    ConfigureFileDialog(&dialog, request);
    if (request.kind != FileDialogRequest::CHOOSE_FOLDER) {
      dialog.setDirectory(folder_);
      dialog.setViewMode(QFileDialog::Detail);
    }
    dialog.setWindowModality(Qt::NonModal);
    dialog.show();
    WaitFor(
        [&] {
          return dialog.isVisible() && dialog.windowHandle() && dialog.windowHandle()->isExposed();
        },
        5000);
    // The list is filled by Qt's file system model on a thread of its own.
    if (request.kind != FileDialogRequest::CHOOSE_FOLDER) {
      QAbstractItemView* list = dialog.findChild<QAbstractItemView*>(QStringLiteral("treeView"));
      WaitFor(
          [&] { return list && list->model() && list->model()->rowCount(list->rootIndex()) >= 4; },
          10000);
    }
    look_(&dialog, name_);
    ++runs_;
    return QStringList();
  }
  int runs() const { return runs_; }

 private:
  std::function<void(QWidget*, const QString&)> look_;
  QString folder_;
  QString name_;
  int runs_ = 0;
};

class LookTourTest : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    if (Scale() > 1) TestTheme().SetOneXMarkerForTesting(kOneXMarker);
  }
  void TearDown() override {
    TestTheme().SetOneXMarkerForTesting(0);
    ProgramTest::TearDown();
  }

  // Keeps the main window's picture as look-<scale>x-<name>.png and checks
  // it; `min_texts`: how many texts it shows at least.
  void Look(const QString& name, int min_texts = 3) {
    QWidget* window = MainWindowWidget() ? MainWindowWidget()->window() : nullptr;
    ASSERT_TRUE(window);
    LookAt(window, name, min_texts);
  }

  // The same for any window (a dialog of its own); `min_texts`: how many
  // texts it shows at least.
  void LookAt(QWidget* window, const QString& name, int min_texts = 3) {
    ASSERT_TRUE(window);
    look::CheckOptions options;
    if (Scale() > 1) options.one_x_marker = kOneXMarker;
    // Text colours these dialogs keep on their white body: the invitation
    // link, the notice's file count and the about box's feedback link.
    options.contrast_exemptions = {{QStringLiteral("ShareDlg"), qRgb(0x00, 0x84, 0xff)},
                                   {QStringLiteral("UnsupportedFilesView"), qRgb(0x1c, 0xa5, 0xe0)},
                                   {QStringLiteral("AboutView"), qRgb(0x2a, 0xaa, 0xe1)}};
    QImage shot;
    look::CheckStats stats;
    const std::vector<look::Finding> findings = look::CheckScreen(window, options, &shot, &stats);
    // Every screen of the tour shows texts of its own; none judged means
    // the checks saw nothing of it.
    EXPECT_GE(stats.texts, min_texts)
        << name.toStdString() << ": " << stats.texts << " texts judged, " << stats.covered
        << " under an upper widget, " << stats.scrolled << " scrolled away";
    std::printf("look %s at %sx: %d texts judged, %d covered, %d scrolled away\n", qPrintable(name),
                qPrintable(ScaleName()), stats.texts, stats.covered, stats.scrolled);
    QDir().mkpath(QStringLiteral(BRINDLE_E2E_ARTEFACTS));
    shot.save(QStringLiteral(BRINDLE_E2E_ARTEFACTS "/look-%1x-%2.png").arg(ScaleName()).arg(name));
    EXPECT_TRUE(findings.empty()) << name.toStdString() << " at " << ScaleName().toStdString()
                                  << "x:\n"
                                  << look::Describe(findings).toStdString();
  }

  // On a dense screen, waits until the tiles on screen have their sharper
  // pictures (or none is to be had): the tiles' pictures are judged at 2x.
  void WaitForSharpTiles(const char* screen) {
    if (Scale() == 1) return;
    const SharpTiles& sharp = root()->modules()->GetThumbCache()->sharp_tiles();
    EXPECT_TRUE(WaitFor([&] { return sharp.tile_count() > 0 && sharp.Settled(); }))
        << screen << ": " << sharp.tile_count() << " tiles on screen, " << sharp.under_way_count()
        << " pictures under way";
  }

  void SizeWindow() {
    QWidget* window = MainWindowWidget()->window();
    window->showNormal();
    window->resize(kWindowSize);
    WaitFor([&] { return window->size() == kWindowSize; }, 5000);
  }

  // An empty album of the demo user's own, before the log-in.
  UniqueID AddEmptyAlbum(const std::string& name) {
    std::string id(16, '\0');
    id[0] = '\x7e';
    id[15] = '\x01';
    demo_->world()->With(kDemoUser, [&](fake::FakeUserWorld* world) {
      fake::FakeCollection album;
      album.collection = world->albums.front().collection;
      album.collection.set_id(id);
      album.collection.set_name(name);
      album.collection.clear_face_photoid();
      world->albums.push_back(album);
    });
    return UniqueID::FromBytes(id);
  }

  // Gives the |index|th photo of an own album another file name, before
  // the log-in.
  void RenamePhoto(const UniqueID& album, size_t index, const std::string& name) {
    demo_->world()->With(kDemoUser, [&](fake::FakeUserWorld* world) {
      fake::FakeCollection* found = world->FindAlbum(album.ToBytes());
      ASSERT_TRUE(found && index < found->photo_ids.size());
      world->photos[found->photo_ids[index]].set_name(name);
    });
  }

  // Gives the |index|th photo of an own album a note, before the log-in.
  void SetNote(const UniqueID& album, size_t index, const std::string& note) {
    demo_->world()->With(kDemoUser, [&](fake::FakeUserWorld* world) {
      fake::FakeCollection* found = world->FindAlbum(album.ToBytes());
      ASSERT_TRUE(found && index < found->photo_ids.size());
      world->photos[found->photo_ids[index]].set_comment(note);
    });
  }

  // Makes the |index|th photo of an own album a large bright 3:2 photo (a
  // sky over sand, 6000 x 4000), before the log-in.
  void MakeBright3x2(const UniqueID& album, size_t index) {
    std::string id;
    demo_->world()->With(kDemoUser, [&](fake::FakeUserWorld* world) {
      fake::FakeCollection* found = world->FindAlbum(album.ToBytes());
      ASSERT_TRUE(found && index < found->photo_ids.size());
      id = found->photo_ids[index];
      world->photos[id].set_width(6000);
      world->photos[id].set_height(4000);
    });
    fake::FakePhoto photo;
    ASSERT_TRUE(demo_->world()->Content(id, &photo));
    photo.thumbnail = BrightJpeg(QSize(300, 200));
    photo.display = BrightJpeg(QSize(1536, 1024));
    photo.original = BrightJpeg(QSize(3000, 2000));
    photo.size = static_cast<int64_t>(photo.original.size());
    demo_->world()->PutContent(photo);
  }

  static std::string BrightJpeg(const QSize& size) {
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient sky(0, 0, 0, size.height());
    sky.setColorAt(0, QColor(0xf4, 0xf8, 0xff));
    sky.setColorAt(0.6, QColor(0xfd, 0xfd, 0xfb));
    sky.setColorAt(1, QColor(0xf6, 0xec, 0xd8));
    painter.fillRect(image.rect(), sky);
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG", 90);
    return bytes.toStdString();
  }

  // Opens an own album from the left panel; its page once it lists
  // |count| photos.
  PhotoListPage* OpenOwnAlbum(const UniqueID& album, size_t count) {
    LeftViewAlbumItem* mine = dynamic_cast<LeftViewAlbumItem*>(
        WaitForVisible(QStringLiteral("left.albums.%1").arg(ALBUM_LIST_MINE)));
    if (!mine) return nullptr;
    TreeViewItem* row = nullptr;
    if (!WaitFor([&] { return (row = mine->FindAlbumRow(album)) != nullptr; })) return nullptr;
    for (TreeView* tree : mine->findChildren<TreeView*>()) {
      for (int y = 0; y < tree->height(); y += 2) {
        if (tree->GetItemAt(QPoint(tree->width() / 2, y), nullptr) == row) {
          Click(tree, QPoint(tree->width() / 2, y + 4));
          PhotoListPage* page = nullptr;
          WaitFor([&] {
            page = VisibleChild<PhotoListPage>();
            return page && page->album_id() == album && page->photo_ids().size() == count;
          });
          return page && page->album_id() == album ? page : nullptr;
        }
      }
    }
    return nullptr;
  }

  // The album page's tile of its |index|th photo once it shows its picture.
  static PhotoGridItem* WaitForTile(PhotoListPage* page, size_t index) {
    PhotoGridItem* tile = nullptr;
    WaitFor([&] {
      for (PhotoGridItem* item : page->list()->findChildren<PhotoGridItem*>())
        if (page->list()->isVisible() && page->list()->IndexOfItem(item) >= 0 &&
            item->HasPicture() && item->photo_id() == page->photo_ids()[index])
          tile = item;
      return tile != nullptr;
    });
    return tile;
  }

  // Opens |tile|'s photo large (a double click); the photo detail once it
  // shows, else null.
  PhotoOverlayView* OpenLarge(PhotoGridItem* tile) {
    QTest::mouseDClick(tile, Qt::LeftButton, Qt::NoModifier, tile->rect().center());
    PhotoOverlayView* overlay = nullptr;
    WaitFor([&] {
      overlay = qobject_cast<PhotoOverlayView*>(root()->views()->GetView(VIEW_ID_PHOTO_OVERLAY));
      return overlay && overlay->shown() && overlay->isVisible();
    });
    return overlay && overlay->shown() && overlay->isVisible() ? overlay : nullptr;
  }

  // Cancels the note editor, leaves the photo detail with Esc and gives the
  // window its size again.
  void CloseNoteAndDetail(PhotoNoteDialog* note, PhotoOverlayView* overlay) {
    Click(note->cancel_button());
    EXPECT_TRUE(WaitFor([] { return VisibleChild<PhotoNoteDialog>() == nullptr; }));
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : overlay,
                    Qt::Key_Escape);
    ASSERT_TRUE(WaitFor([&] { return !overlay->isVisible(); })) << "the detail does not close";
    SizeWindow();
  }

  // Whether the large view shows |photo|'s own picture, 3:2.
  static bool Shows3x2(ImageDisplayView* large, const UniqueID& photo) {
    const QSize shown = large->bitmap().size();
    return large->photo() == photo && !shown.isEmpty() &&
           std::abs(shown.width() * 2 - shown.height() * 3) <= 3;
  }
};

TEST_F(LookTourTest, EveryPageAndDialog) {
  WriteProfile();
  // A long name, which the left panel ends with "…".
  const UniqueID empty_album = AddEmptyAlbum("二〇二三年夏天和朋友们一起去海边旅行时拍的新相册");
  const UniqueID trip = UniqueID::FromBytes(FakeOwnAlbum(kDemoUser, "Trip"));
  // A long file name on the photo the tour selects and opens large: its tile,
  // the large view's title and the camera data end it with "…" or wrap it.
  RenamePhoto(trip, 1, "二〇二三年七月十五日在海边日落时分拍的全家福合影_最终修改版_IMG_0002.JPG");
  // The longest note a photo takes (100 characters), ending with a long
  // word without a break.
  SetNote(
      trip, 1,
      "那天傍晚我们一家人在海边等日落，风很大，孩子们在沙滩上追着浪花跑。妈妈说这是她见过最"
      "美的晚霞，爸爸把相机架在礁石上，用自拍定时拍下了这张全家福。Sunset_family_photo_IMG_0002");
  // The photo after it: large, bright and 3:2.
  MakeBright3x2(trip, 2);
  // Files for the import's dialog: JPEG under both names, PNG, and a file
  // the filter leaves out.
  const QString import_folder = QString::fromStdString(temp_dir().Append("导入的照片").value());
  QDir().mkpath(import_folder);
  for (const char* name : {"IMG_0001.JPG", "海边日落.jpeg", "sunset.jpg", "截图.png", "说明.txt"}) {
    QFile file(import_folder + QLatin1Char('/') + QString::fromUtf8(name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray::fromStdString(BrightJpeg(QSize(640, 480))));
  }
  // Qt's file list is no label: the dialogs show two texts of their own.
  LookingFileDialogs dialogs(
      [this](QWidget* window, const QString& name) { LookAt(window, name, 2); }, import_folder);
  auto day = [&] {
    ASSERT_TRUE(WaitForLoginView());
    Look("login");

    // Nothing typed: the tip's lines come out even, no "空！" alone.
    TypeInto(FindVisible("login.own.id"), QString());
    TypeInto(FindVisible("login.own.password"), QString());
    Click(FindVisible("login.own.submit"));
    ASSERT_TRUE(WaitFor([] { return FindVisible("login.own.tip") != nullptr; }));
    Look("login-empty-fields");

    // A wrong password: the tip under the form.
    TypeInto(FindVisible("login.own.id"), kDemoLogin);
    TypeInto(FindVisible("login.own.password"), QStringLiteral("wrong-password"));
    Click(FindVisible("login.own.submit"));
    // The service's answer replaces the tip of the empty fields.
    EXPECT_TRUE(WaitFor([] {
      QWidget* tip = FindVisible("login.own.tip");
      if (!tip) return false;
      for (QLabel* label : tip->findChildren<QLabel*>())
        if (label->text() == UiText(IDS_LOGIN_STATUS_WRONG_PASSWORD)) return true;
      return false;
    }));
    Look("login-error");

    ASSERT_TRUE(LogInThroughView(kDemoLogin, kDemoPassword, false));
    SizeWindow();
    HomeContentView* home = nullptr;
    ASSERT_TRUE(WaitFor([&] {
      home = VisibleChild<HomeContentView>();
      return home && home->news_list()->rows().size() >= 2u;
    })) << "no home page with its news";
    Look("home");

    // 我的相册 with an album selected.
    QWidget* mine = WaitForVisible(QStringLiteral("left.albums.%1").arg(ALBUM_LIST_MINE));
    ASSERT_TRUE(mine);
    Click(mine, QPoint(mine->width() / 2, 8));
    AlbumListPage* albums = nullptr;
    ASSERT_TRUE(WaitFor([&] {
      albums = VisibleChild<AlbumListPage>();
      return albums && albums->album_ids().size() >= 3u;
    }));
    AlbumGridItem* first = nullptr;
    ASSERT_TRUE(WaitFor([&] {
      for (AlbumGridItem* item : albums->findChildren<AlbumGridItem*>())
        if (item->isVisible() && item->album_id() == trip) first = item;
      return first != nullptr;
    }));
    Click(first);
    WaitForSharpTiles("albums-selected");
    Look("albums-selected");

    // The album's name edited in place, and the left panel's rename dialog.
    albums->RenameSelectedAlbum();
    ASSERT_TRUE(WaitFor([&] {
      for (QLineEdit* editor : albums->findChildren<QLineEdit*>())
        if (editor->isVisible()) return true;
      return false;
    })) << "no rename editor";
    Look("album-rename");
    albums->CancelRename();
    root()->hub()->ShowDialog(
        new RenameAlbumView(root()->modules()->GetAlbumsModel(), &TestTheme(), trip));
    // The dialog has no meta-object of its own: found by its C++ type.
    RenameAlbumView* rename = nullptr;
    ASSERT_TRUE(WaitFor([&] { return (rename = ShownByType<RenameAlbumView>()) != nullptr; }));
    Look("rename-album");
    Click(rename->cancel_button());
    EXPECT_TRUE(WaitFor([&] {
      for (QWidget* child : MainWindowWidget()->findChildren<QWidget*>())
        if (dynamic_cast<RenameAlbumView*>(child) && child->isVisible()) return false;
      return true;
    }));

    // An album with a photo selected, then large with its camera data.
    PhotoListPage* page = OpenOwnAlbum(trip, fake::DemoWorld::kTripPhotos);
    ASSERT_TRUE(page) << "Trip does not open";
    PhotoGridItem* tile = WaitForTile(page, 1);
    ASSERT_TRUE(tile);
    Click(tile);
    WaitForSharpTiles("album");
    Look("album");

    // The export's folder chooser and the import's file dialog, as Qt's
    // dialog shows them with the program's settings.
    SetFileDialogRunnerForTesting(&dialogs);
    dialogs.set_name(QStringLiteral("export-folder"));
    root()->controller()->ExportAlbum(trip);
    dialogs.set_name(QStringLiteral("import-files"));
    root()->controller()->ImportPhotos(trip);
    SetFileDialogRunnerForTesting(&file_dialogs_);
    EXPECT_EQ(2, dialogs.runs());

    // Asked before the selected photo goes: the box names it; 取消 keeps it.
    Click(page->delete_button());
    // The box has no meta-object of its own: found by its C++ type.
    auto shown_confirm = [] {
      for (QWidget* child : MainWindowWidget()->findChildren<QWidget*>()) {
        ConfirmBoxView* box = dynamic_cast<ConfirmBoxView*>(child);
        if (box && box->isVisible()) return box;
      }
      return static_cast<ConfirmBoxView*>(nullptr);
    };
    ConfirmBoxView* confirm = nullptr;
    ASSERT_TRUE(WaitFor([&] { return (confirm = shown_confirm()) != nullptr; }))
        << "no question before the photo is deleted";
    Look("delete-confirm");
    Click(confirm->cancel_button());
    EXPECT_TRUE(WaitFor([&] { return shown_confirm() == nullptr; }))
        << "取消 does not close the question";

    // The share dialog over it.
    Click(page->share_button());
    ShareDlg* share = nullptr;
    ASSERT_TRUE(WaitFor([&] {
      share = MainWindowWidget()->findChild<ShareDlg*>();
      return share && share->isVisible() && share->model()->share_list_loaded() &&
             share->model()->contact_count() > 0;
    }));
    Look("share");
    QTest::keyClick(share, Qt::Key_Escape);
    // A closed dialog is hidden at once; it is deleted later, by the loop
    // this day runs in, never inside a wait.
    EXPECT_TRUE(WaitFor([] { return VisibleChild<ShareDlg>() == nullptr; }))
        << "Esc does not close the share dialog";

    PhotoOverlayView* overlay = OpenLarge(tile);
    ASSERT_TRUE(overlay) << "no photo detail";
    Click(WaitForVisible("photo.exif.open"));
    ExifPanelView* exif = overlay->pane()->exif()->panel();
    ImageDisplayView* large = overlay->pane()->image();
    ASSERT_TRUE(WaitFor([&] {
      return exif->isVisible() && !exif->ShownTexts().isEmpty() && !large->bitmap().isNull();
    })) << "the photo or its camera data does not show";
    // A photo with the longest note.
    Look("photo-exif");

    // A click in the panel leaves the keys with the photo: → goes on to the
    // large bright 3:2 photo, fitted beside the open panel.
    Click(exif, QPoint(exif->width() / 2, exif->height() / 2));
    EXPECT_EQ(large, QApplication::focusWidget()) << "a click in the panel took the keys";
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : large,
                    Qt::Key_Right);
    const UniqueID wide_photo = page->photo_ids()[2];
    // Its own picture, 3:2 (the previous photo's stays until it comes).
    ASSERT_TRUE(WaitFor([&] { return Shows3x2(large, wide_photo); }))
        << "→ does not show the next photo";
    large->SetToolbarShown(true);
    Look("photo-3x2-exif");

    // The note editor, the cursor in its field.
    overlay->pane()->toolbar()->note_button()->click();
    PhotoNoteDialog* note = WaitForShown<PhotoNoteDialog>();
    ASSERT_TRUE(note) << "no note editor";
    Look("note-editor");
    ASSERT_NO_FATAL_FAILURE(CloseNoteAndDetail(note, overlay));

    // 小林 shares a new album: the push bar names him as the news do.
    demo_->ShareNewAlbumWithDemoUser("海边的日落", 3);
    MessageView* bar = nullptr;
    QLabel* pushed = nullptr;
    ASSERT_TRUE(WaitFor([&] {
      // The bar has no meta-object of its own: found by its view id.
      bar = dynamic_cast<MessageView*>(root()->views()->GetView(VIEW_ID_MESSAGE_BAR));
      if (!bar || !bar->isVisible()) return false;
      const QList<QLabel*> labels = bar->text_view()->findChildren<QLabel*>();
      pushed = labels.isEmpty() ? nullptr : labels.first();
      return pushed != nullptr;
    })) << "no push bar";
    EXPECT_TRUE(pushed->text().startsWith(QStringLiteral("小林"))) << pushed->text().toStdString();
    Look("push-bar");

    // A new album: its placeholder.
    ASSERT_TRUE(OpenOwnAlbum(empty_album, 0)) << "the empty album does not open";
    Look("album-empty");

    // The task page without tasks.
    Click(WaitForVisible("left.w4k.task"));
    TaskPage* tasks = nullptr;
    ASSERT_TRUE(WaitFor([&] { return (tasks = VisibleChild<TaskPage>()) != nullptr; }));
    Look("tasks-empty");

    // Uploads of light photos: one running (its original held by the
    // fake), the others waiting, over their bright thumbnails.
    fake::UploadFault stall;
    stall.request = fake::UploadRequest::kOriginal;
    stall.action = fake::UploadFault::kStall;
    stall.times = -1;
    demo_->upload()->AddFault(stall);
    QStringList light;
    for (const char* name : {"IMG_0001.JPG", "海边日落.jpeg", "sunset.jpg"})
      light << import_folder + QLatin1Char('/') + QString::fromUtf8(name);
    file_dialogs_.set_answer(light);
    root()->controller()->ImportPhotos(trip);
    TaskListData* uploads = tasks->model();
    ASSERT_TRUE(WaitFor([&] {
      if (!uploads->built() || uploads->upload_count() != 3u) return false;
      for (const std::string& id : demo_->upload()->PhotoIds()) {
        TaskViewItem* tile = uploads->GetUploadTile(UniqueID::FromBytes(id));
        if (tile && tile->GetState() == TaskRecord::kRunning) return true;
      }
      return false;
    })) << "the task page does not show the uploads running";
    WaitForSharpTiles("tasks-light-photos");
    Look("tasks-light-photos");
    demo_->upload()->ClearFaults();

    // Contacts, the search for one and the rename dialog.
    Click(WaitForVisible("left.w4k.contact"));
    ContactPage* contacts = nullptr;
    ASSERT_TRUE(WaitFor([&] {
      contacts = VisibleChild<ContactPage>();
      return contacts && contacts->list()->items().size() == 2u;
    }));
    Look("contacts");
    Click(FindVisible("contact.add"));
    TypeInto(WaitForVisible("contact.add.field"), fake::DemoWorld::kStrangerLogin);
    Click(FindVisible("contact.add.search"));
    AddContactDialog* add = MainWindowWidget()->findChild<AddContactDialog*>();
    ASSERT_TRUE(add);
    ASSERT_TRUE(WaitFor([&] { return add->list()->rows().size() == 1u; }));
    Look("add-contact");
    QTest::keyClick(add, Qt::Key_Escape);
    EXPECT_TRUE(WaitFor([] { return VisibleChild<AddContactDialog>() == nullptr; }))
        << "Esc does not close the add-contact dialog";
    ContactItemView* item = contacts->list()->FindItem(fake::DemoWorld::kFriendUser);
    ASSERT_TRUE(item);
    Click(item, QPoint(100, 15));
    ASSERT_TRUE(WaitFor([&] { return item->selected(); }));
    Click(item, QPoint(425, 15));
    QWidget* name_field = WaitForVisible("contact.edit.field");
    ASSERT_TRUE(name_field) << "no rename dialog";
    Look("edit-contact");
    QTest::keyClick(name_field, Qt::Key_Escape);
    WaitFor([] { return !FindVisible("contact.edit.field"); });

    // The notice of files left out of an import; Enter closes it.
    scoped_refptr<RefusedFileList> refused(new RefusedFileList);
    for (const char* name : {"/home/demo/照片/说明文档-一个很长的文件名-第二版-最终.docx",
                             "/home/demo/照片/clip.mov", "/home/demo/照片/notes.txt"})
      refused->data.push_back(RefusedFile{FilePath(name), error_code::UNSUPPORTED_TYPE});
    root()->controller()->OnImportReport(5, 2, refused);
    UnsupportedFilesView* notice = nullptr;
    ASSERT_TRUE(WaitFor([&] {
      notice = MainWindowWidget()->findChild<UnsupportedFilesView*>();
      return notice && notice->isVisible();
    }));
    Look("unsupported-files");
    QWidget* focus = QApplication::focusWidget();
    QPointer<UnsupportedFilesView> shown(notice);
    QTest::keyClick(focus && notice->isAncestorOf(focus) ? focus : notice, Qt::Key_Return);
    // Closed: hidden at once, deleted when the loop gets back to it.
    EXPECT_TRUE(WaitFor([&] { return !shown || !shown->isVisible(); }))
        << "Enter does not close the notice";

    // The account page.
    Click(WaitForVisible("topbar.manage"));
    // Judged once the form shows the account, not while it waits for it.
    ASSERT_TRUE(WaitFor([] {
      AccountPage* account = VisibleChild<AccountPage>();
      if (!account) return false;
      for (QLabel* label : account->findChildren<QLabel*>())
        if (label->isVisible() && label->text() == kDemoLogin) return true;
      return false;
    })) << "the account page does not show the account";
    Look("account");

    // The about box from the top bar's button.
    TopBarView* top_bar = VisibleChild<TopBarView>();
    ASSERT_TRUE(top_bar);
    Click(top_bar->about_button());
    AboutView* about = WaitForShown<AboutView>();
    ASSERT_TRUE(about) << "no about box";
    Look("about");
    Click(about->close_button());
    EXPECT_TRUE(WaitFor([] { return VisibleChild<AboutView>() == nullptr; }))
        << "the close button does not close the about box";
  };
  EXPECT_EQ(0, RunProgram(day));
}

// Shows |dialog| through the program's queue of app-modal dialogs, as the
// start and the end of the program show theirs, has the tour look at it and
// answers it with its default button; whether it showed.
bool ShowAndAnswer(AppModalDialog* dialog, const std::function<void(QWidget*)>& look) {
  QPointer<AppModalDialog> shown(dialog);
  root()->dialogs()->AddDialog(dialog);
  if (!WaitFor(
          [&] {
            return shown && shown->isVisible() && shown->windowHandle() &&
                   shown->windowHandle()->isExposed();
          },
          10000))
    return false;
  look(shown);
  if (shown) (shown->ok_button() ? shown->ok_button() : shown->cancel_button())->click();
  WaitFor([&] { return !shown || !shown->isVisible(); }, 10000);
  return true;
}

// The folder chooser of the first start: the program's own folder is not
// offered, the user's are.
class FirstRunChooserCheck : public FileDialogRunner {
 public:
  FirstRunChooserCheck(std::function<void(QWidget*)> look, QString own, QString users)
      : look_(std::move(look)), own_(std::move(own)), users_(std::move(users)) {}
  QStringList Run(QWidget* owner, const FileDialogRequest& request) override {
    QFileDialog dialog(owner);
    ConfigureFileDialog(&dialog, request);
    dialog.setWindowModality(Qt::NonModal);
    dialog.show();
    QAbstractItemView* list = nullptr;
    auto listed = [&](const QString& name) {
      if (!list || !list->model()) return false;
      for (int row = 0; row < list->model()->rowCount(list->rootIndex()); ++row)
        if (list->model()->index(row, 0, list->rootIndex()).data().toString() == name) return true;
      return false;
    };
    // Qt's file system model fills the list on a thread of its own.
    EXPECT_TRUE(WaitFor(
        [&] {
          for (QAbstractItemView* view : dialog.findChildren<QAbstractItemView*>())
            if (view->isVisible() && view->objectName() != QStringLiteral("sidebar")) list = view;
          return listed(users_);
        },
        10000))
        << "the user's folder is not listed";
    EXPECT_FALSE(listed(own_)) << "the program's own folder is offered";
    look_(&dialog);
    ++runs;
    return QStringList();
  }
  int runs = 0;

 private:
  std::function<void(QWidget*)> look_;
  QString own_;
  QString users_;
};

// The first start's cache dialog and its folder chooser, a new user's pages
// (a phone account without avatar, albums or e-mail address), the update
// notice and the boxes of the program's start and end.
TEST_F(LookTourTest, FirstStartNewUserAndNotices) {
  bool chosen = false;
  // A folder of the user's beside the program's own in the data home.
  ASSERT_TRUE(QDir().mkpath(QString::fromStdString(data_home().Append("照片").value())));
  FirstRunChooserCheck chooser(
      [this](QWidget* dialog) { LookAt(dialog, QStringLiteral("cache-folder-chooser"), 2); },
      QString::fromStdString(ProductFolder().BaseName().value()), QStringLiteral("照片"));
  auto first_run = [&] {
    QWidget* choose = WaitForVisible("cache.choose");
    ASSERT_TRUE(choose) << "no cache-folder dialog";
    LookAt(choose->window(), QStringLiteral("cache-settings"));
    SetFileDialogRunnerForTesting(&chooser);
    Click(choose);
    SetFileDialogRunnerForTesting(&file_dialogs_);
    EXPECT_EQ(1, chooser.runs);
    Click(FindVisible("dialog.ok"));
    chosen = true;
  };
  auto day = [&] {
    ASSERT_TRUE(chosen);
    ASSERT_TRUE(WaitForLoginView());
    ASSERT_TRUE(LogInThroughView(QString::fromUtf8(fake::DemoWorld::kStrangerLogin),
                                 QString::fromUtf8(fake::DemoWorld::kStrangerPassword), false));
    SizeWindow();
    HomeContentView* home = nullptr;
    ASSERT_TRUE(WaitFor([&] {
      home = VisibleChild<HomeContentView>();
      return home && home->news_list()->empty_label()->isVisible();
    })) << "no home page, or its news do not say there are none";
    // The left panel's lists say they are empty once synced.
    for (int kind : {ALBUM_LIST_MINE, ALBUM_LIST_FRIENDS}) {
      EXPECT_TRUE(WaitForVisible(QStringLiteral("left.albums.empty.%1").arg(kind)))
          << "the list " << kind << " is a bare header";
    }
    // The task buttons shown stand side by side, whichever are hidden.
    int right = -1;
    for (int i = 0; i < HOME_TASK_COUNT; ++i) {
      QWidget* task = home->task_button(i);
      if (!task->isVisible()) continue;
      if (right >= 0) {
        EXPECT_LE(task->x() - right, 4) << "a hole before the task button " << i;
      }
      right = task->geometry().right() + 1;
    }
    // The storage bar runs with the page's width.
    EXPECT_GT(home->space_panel()->progress_bar()->width(), home->width() / 2);
    Look("home-new-user");

    // The account page once the avatar's answer came: no avatar, and no
    // error for it.
    Click(WaitForVisible("topbar.manage"));
    PhoneAccountPage* account = nullptr;
    ASSERT_TRUE(WaitFor([&] {
      account = VisibleChild<PhoneAccountPage>();
      return account && account->avatar_view()->link()->isEnabled() &&
             account->avatar_view()->link()->isVisible();
    })) << "the phone account page does not show";
    for (QLabel* label : account->findChildren<QLabel*>()) {
      EXPECT_FALSE(label->isVisible() && label->text() == UiText(IDS_AVATAR_DOWNLOAD_FAILED))
          << "a user without an avatar is told it could not be fetched";
    }
    Look("account-new-user");

    Click(account->form()->email_link());
    ASSERT_TRUE(WaitFor([&] { return account->email_dialog()->isVisible(); }))
        << "no e-mail verification";
    Look("verify-email");

    // The notice after an update was installed.
    root()->controller()->OnInstallNewVersion(true);
    AppModalDialog* notice = nullptr;
    ASSERT_TRUE(WaitFor([&] {
      for (QWidget* window : QApplication::topLevelWidgets()) {
        AppModalDialog* dialog = qobject_cast<AppModalDialog*>(window);
        if (dialog && dialog->isVisible()) notice = dialog;
      }
      return notice != nullptr;
    })) << "no update notice";
    LookAt(notice, QStringLiteral("update-notice"), 2);
    Click(notice->ok_button());
    EXPECT_TRUE(WaitFor([&] { return !notice->isVisible(); }));

    // The boxes of the program's start and end, as the shell makes them.
    auto look = [this](const QString& name) {
      return [this, name](QWidget* window) { LookAt(window, name, 2); };
    };
    BrindleThemeProvider* theme = root()->theme();
    EXPECT_TRUE(ShowAndAnswer(MakeProfileInUseNotice(theme, nullptr, ProductFolder(), true),
                              look("profile-in-use")));
    EXPECT_TRUE(ShowAndAnswer(
        MakeUnreadableProfileQuestion(theme, nullptr, ProductFolder().Append("profile.json"),
                                      ProfileProblem::kNotAnObject, CacheFolder(),
                                      [](UnreadableProfileAnswer) {}),
        look("profile-unreadable")));
    cache::NotKept not_kept;
    not_kept.photos = {"IMG_0001.JPG", "海边日落.jpeg"};
    not_kept.exports = 3;
    EXPECT_TRUE(
        ShowAndAnswer(MakeNotKeptNotice(theme, nullptr, not_kept), look("not-kept-at-quit")));
    // The same words at a log-out, in the window: one look for both.
    root()->hub()->ShowMessage(UiText(IDS_CACHE_NOTICE_TITLE),
                               NotKeptText(UiText(IDS_CACHE_NOT_KEPT_AT_EXIT), not_kept));
    AlertBoxView* box = nullptr;
    ASSERT_TRUE(WaitFor([&] { return (box = ShownByType<AlertBoxView>()) != nullptr; }));
    Look("not-kept-at-logout");
    Click(box->ok_button());
  };
  EXPECT_EQ(0, RunProgram(day, first_run));
}

// The refused sign-in's reason whole on the login card (at 1x, 1.5x and
// 2x), the strip at an album's start, a landscape photo turned upright and
// fitted at once, the note editor's picture and the strip at the screen's
// density, and an album export that fails as one summary on the task page.
TEST_F(LookTourTest, TurnedPhotoClockTipAndFailedExport) {
  WriteProfile();
  const UniqueID trip = UniqueID::FromBytes(FakeOwnAlbum(kDemoUser, "Trip"));
  // The first photo: a large bright 3:2 landscape.
  MakeBright3x2(trip, 0);
  // The folder the export is sent to holds a file where the album's folder
  // would go: every photo fails to be written.
  const QString export_folder = QString::fromStdString(temp_dir().Append("导出").value());
  QDir().mkpath(export_folder);
  {
    QFile blocker(export_folder + QStringLiteral("/Trip"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.write("not a folder");
  }
  auto day = [&] {
    ASSERT_TRUE(WaitForLoginView());
    // The service's certificate judged by a wrong clock: the form's tip
    // says why, whole, and stays.
    NewLoginView* login = MainWindowWidget()->findChild<NewLoginView*>();
    ASSERT_TRUE(login);
    LoginForm* form = login->form(LOGIN_KIND_OWN);
    TypeInto(FindVisible("login.own.id"), kDemoLogin);
    form->ShowTip(UiText(IDS_LOGIN_STATUS_CLOCK_WRONG));
    TimedTipHost* tip = form->tip_host();
    ASSERT_TRUE(WaitFor([&] { return tip->isVisible() && tip->tip_view()->isVisible(); }));
    EXPECT_EQ(tip->sizeHint(), tip->size());
    EXPECT_TRUE(form->rect().contains(tip->geometry()));
    EXPECT_GE(tip->tip_view()->timer()->interval_ms(), 30000);
    Look("login-clock-tip");
    // The other screens are judged at 1x and 2x.
    if (ScaleFactor() != 1.0 && Scale() == 1) return;

    ASSERT_TRUE(LogInThroughView(kDemoLogin, kDemoPassword, false));
    SizeWindow();
    PhotoListPage* page = OpenOwnAlbum(trip, fake::DemoWorld::kTripPhotos);
    ASSERT_TRUE(page) << "Trip does not open";
    PhotoGridItem* tile = WaitForTile(page, 0);
    ASSERT_TRUE(tile);
    PhotoOverlayView* overlay = OpenLarge(tile);
    ASSERT_TRUE(overlay) << "no photo detail";
    ImageDisplayView* large = overlay->pane()->image();
    ThumbnailStripView* strip = overlay->strip();
    const UniqueID wide_photo = page->photo_ids()[0];
    ASSERT_TRUE(WaitFor([&] { return Shows3x2(large, wide_photo); }))
        << "the landscape photo does not show";
    // The strip at the album's start: the band filled from its first slot,
    // every thumbnail there at the screen's density.
    ASSERT_TRUE(WaitFor([&] {
      const std::vector<UniqueID> ids = page->photo_ids();
      for (size_t k = 0; k < ids.size() && k < 15; ++k) {
        if (strip->GetStripThumbnail(ids[k]).isNull()) return false;
      }
      return true;
    })) << "the strip's thumbnails do not come";
    strip->update();
    large->SetToolbarShown(true);
    // The photo's title is the one text of the detail without its panel.
    Look("photo-strip-start", 1);

    // Turned upright: fitted at once above the toolbar, whole.
    overlay->pane()->toolbar()->rotate_button()->click();
    ASSERT_TRUE(WaitFor([&] {
      const QSize shown = large->bitmap().size();
      return shown.height() > shown.width();
    })) << "the photo does not turn";
    const ImageViewState& state = large->state();
    EXPECT_TRUE(state.fitted());
    const QPointF top_left = state.MapToView(QPointF(0, 0));
    const QPointF bottom_right =
        state.MapToView(QPointF(state.bitmap_size().width(), state.bitmap_size().height()));
    EXPECT_GE(top_left.y(), -1.0);
    EXPECT_LE(bottom_right.y(), state.FitArea().height() + 1.0);
    EXPECT_GE(top_left.x(), -1.0);
    EXPECT_LE(bottom_right.x(), state.FitArea().width() + 1.0);
    large->SetToolbarShown(true);
    Look("photo-turned", 1);

    // The note editor: its picture at the screen's density once the sharper
    // one is made.
    overlay->pane()->toolbar()->note_button()->click();
    PhotoNoteDialog* note = WaitForShown<PhotoNoteDialog>();
    ASSERT_TRUE(note) << "no note editor";
    if (Scale() > 1) {
      EXPECT_TRUE(WaitFor([&] {
        const QImage& picture = note->picture()->image();
        const int side = std::min(picture.width(), picture.height());
        return side >= note->picture()->width() * 2 - 1;
      })) << "the note editor keeps a 1x picture";
    }
    Look("note-editor-picture");
    ASSERT_NO_FATAL_FAILURE(CloseNoteAndDetail(note, overlay));

    // The album exported where it cannot be written: one summary says what,
    // why and how many.
    file_dialogs_.set_answer({export_folder});
    root()->controller()->ExportAlbum(trip);
    Click(WaitForVisible("left.w4k.task"));
    TaskPage* tasks = nullptr;
    ASSERT_TRUE(WaitFor([&] { return (tasks = VisibleChild<TaskPage>()) != nullptr; }));
    TaskListData* model = tasks->model();
    // Every photo failed: one summary and no tile of its own for any.
    ASSERT_TRUE(WaitFor(
        [&] {
          return model->built() && model->export_summary_count() == 1u &&
                 model->export_count() == 1u;
        },
        60000))
        << model->export_count() << " download tiles, " << model->export_summary_count()
        << " summaries";
    TaskViewItem* summary_tile = nullptr;
    ASSERT_TRUE(WaitFor([&] {
      for (TaskViewItem* item : tasks->findChildren<TaskViewItem*>()) {
        if (item->is_summary() && !item->summary_text().isEmpty()) summary_tile = item;
      }
      return summary_tile != nullptr &&
             summary_tile->summary_text() ==
                 UiText(IDS_TASK_EXPORT_SUMMARY).arg(fake::DemoWorld::kTripPhotos);
    })) << "no summary of the "
        << fake::DemoWorld::kTripPhotos << " failed photos";
    EXPECT_EQ(QStringLiteral("Trip"), summary_tile->name());
    EXPECT_EQ(UiText(IDS_TASK_EXPORT_ERROR_SAVE), summary_tile->status_text());
    EXPECT_TRUE(summary_tile->HasActionButtons());
    WaitForSharpTiles("tasks-export-failed");
    Look("tasks-export-failed");
  };
  EXPECT_EQ(0, RunProgram(day));
}

}  // namespace
}  // namespace e2e
