// The photo-page stretches of a user's day with the whole program against
// the demo world of the fake service: an album opened from the left panel,
// the ten-thousand-photo album browsed end to end, a photo shown large,
// an album exported to a folder and shared with a contact. What the screen
// shows is checked against the fake and on disk.

#include <algorithm>
#include <list>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <QApplication>
#include <QPlainTextEdit>
#include <QTest>

#include "base/file_path.h"
#include "base/file_util.h"
#include "brindle/data/albums.h"
#include "brindle/data/gui_data_manager.h"
#include "brindle/data/gui_data_records.h"
#include "brindle/data/photos.h"
#include "brindle/gui/albums/album_list_page.h"
#include "brindle/gui/albums/grid_items.h"
#include "brindle/gui/albums/photo_list_page.h"
#include "brindle/gui/controls/bitmap_button.h"
#include "brindle/gui/controls/bitmap_check_box.h"
#include "brindle/gui/controls/image_textfield.h"
#include "brindle/gui/controls/scroll/extensive_scroll_view.h"
#include "brindle/gui/controls/tree/tree_view.h"
#include "brindle/gui/controls/tree/tree_view_item.h"
#include "brindle/gui/dialogs/share_dlg.h"
#include "brindle/gui/frame/left_view_album_item.h"
#include "brindle/gui/list/list_ctrl.h"
#include "brindle/gui/photo_view/exif_panel_view.h"
#include "brindle/gui/photo_view/exif_rows.h"
#include "brindle/gui/photo_view/image_display_view.h"
#include "brindle/gui/photo_view/photo_overlay_view.h"
#include "brindle/gui/view_ids.h"
#include "brindle/gui/view_registry.h"
#include "brindle/shell/program_root.h"
#include "core/image/photo_orientation_convert.h"
#include "core/runtime/unique_id.h"
#include "tests/gui_e2e/photo_screen.h"
#include "tests/gui_e2e/program_test.h"

namespace e2e {
namespace {

const QString kDemoLogin = QString::fromUtf8(fake::DemoWorld::kDemoLogin);
const QString kDemoPassword = QString::fromUtf8(fake::DemoWorld::kDemoPassword);
const int64_t kDemoUser = fake::DemoWorld::kDemoUser;

// The texts the EXIF panel shows for |rows|, top to bottom.
QStringList ExifTexts(const std::vector<ExifRow>& rows) {
  QStringList texts;
  for (const ExifRow& row : rows) {
    if (row.kind == ExifRow::kItem)
      texts << row.label << row.value;
    else
      texts << (row.kind == ExifRow::kNote ? row.value : row.label);
  }
  return texts;
}

// Replaces the text of a multi-line field by typing |text|.
void TypeIntoTextEdit(QPlainTextEdit* edit, const QString& text) {
  edit->setFocus();
  edit->selectAll();
  QTest::keyClick(edit, Qt::Key_Backspace);
  TypeKeys(edit, text);
}

// The widget that has the keyboard in |page|'s window (the window need not
// be the active one on a bare X server).
QWidget* KeyboardIn(QWidget* page) {
  QWidget* focus = page->window()->focusWidget();
  return focus && (focus == page || page->isAncestorOf(focus)) ? focus : nullptr;
}

class PhotoDayTest : public ProgramTest {
 protected:
  // The fake's album of the demo user named |name| (16-byte id), empty when
  // none.
  std::string FakeAlbum(const std::string& name) { return FakeOwnAlbum(kDemoUser, name); }

  std::vector<std::string> FakeAlbumPhotos(const std::string& album) {
    std::vector<std::string> ids;
    demo_->world()->With(kDemoUser, [&](fake::FakeUserWorld* world) {
      if (fake::FakeCollection* found = world->FindAlbum(album)) ids = found->photo_ids;
    });
    return ids;
  }

  // The record the fake holds for the demo user's photo.
  Protobuf::Photo FakeRecord(const UniqueID& photo) {
    Protobuf::Photo record;
    demo_->world()->With(kDemoUser, [&](fake::FakeUserWorld* world) {
      auto found = world->photos.find(photo.ToBytes());
      if (found != world->photos.end()) record = found->second;
    });
    return record;
  }

  // The login ids the fake holds as the album's share targets.
  std::vector<std::string> FakeSharers(const std::string& album) {
    std::vector<std::string> logins;
    demo_->world()->With(kDemoUser, [&](fake::FakeUserWorld* world) {
      if (fake::FakeCollection* found = world->FindAlbum(album)) {
        for (const Protobuf::User& user : found->sharers) logins.push_back(user.login_id());
      }
    });
    return logins;
  }

  // Opens the album from its row in the left panel's "我的相册"; the photo
  // page once it lists |count| photos (waiting up to |limit_ms|), else null.
  PhotoListPage* OpenAlbumFromLeftPanel(const UniqueID& album, size_t count, int limit_ms = 60000) {
    LeftViewAlbumItem* mine = dynamic_cast<LeftViewAlbumItem*>(
        WaitForVisible(QStringLiteral("left.albums.%1").arg(ALBUM_LIST_MINE)));
    EXPECT_TRUE(mine);
    if (!mine) return nullptr;
    TreeViewItem* row = nullptr;
    EXPECT_TRUE(WaitFor([&] { return (row = mine->FindAlbumRow(album)) != nullptr; }))
        << "no row for the album in the left panel";
    if (!row) return nullptr;
    // The row's place in the painted tree.
    TreeView* tree = nullptr;
    QPoint point;
    for (TreeView* candidate : mine->findChildren<TreeView*>()) {
      for (int y = 0; y < candidate->height() && !tree; y += 2) {
        if (candidate->GetItemAt(QPoint(candidate->width() / 2, y), nullptr) == row) {
          tree = candidate;
          point = QPoint(candidate->width() / 2, y + 4);
        }
      }
    }
    EXPECT_TRUE(tree) << "the album's row is not shown";
    if (!tree) return nullptr;
    Click(tree, point);
    PhotoListPage* page = nullptr;
    const bool listed = WaitFor(
        [&] {
          page = VisibleChild<PhotoListPage>();
          return page && page->album_id() == album && page->photo_ids().size() == count;
        },
        limit_ms);
    EXPECT_TRUE(listed) << "the photo page does not list the album's " << count << " photos";
    return listed ? page : nullptr;
  }

  // Opens "我的相册" from the left panel's title row.
  AlbumListPage* OpenMyAlbums() {
    QWidget* mine = WaitForVisible(QStringLiteral("left.albums.%1").arg(ALBUM_LIST_MINE));
    if (!mine) return nullptr;
    Click(mine, QPoint(mine->width() / 2, 8));
    AlbumListPage* page = nullptr;
    WaitFor([&] {
      page = VisibleChild<AlbumListPage>();
      return page && !page->album_ids().empty();
    });
    return page;
  }

  // Whether the tile of the photo at |index| is in view and every tile in
  // view has its picture.
  static bool ShownAndPainted(PhotoListPage* page, int index) {
    const std::vector<PhotoGridItem*> tiles = VisibleTiles(page);
    bool shown = false;
    for (PhotoGridItem* tile : tiles) {
      if (!tile->HasPicture()) return false;
      shown = shown || tile->photo_id() == page->photo_ids()[index];
    }
    return shown;
  }

  // Logs the demo user in and opens "Trip" from the left panel; the photo
  // page once its first screen of thumbnails is painted, else null.
  PhotoListPage* LogInAndOpenTrip() {
    if (!LogInThroughView(kDemoLogin, kDemoPassword, false)) return nullptr;
    PhotoListPage* page = OpenAlbumFromLeftPanel(UniqueID::FromBytes(FakeAlbum("Trip")),
                                                 fake::DemoWorld::kTripPhotos);
    if (!page) return nullptr;
    const bool painted = WaitFor([&] { return ShownAndPainted(page, 0); });
    EXPECT_TRUE(painted) << "the first screen of thumbnails is not painted";
    return painted ? page : nullptr;
  }
};

// "Trip" opened from the left panel lists the fake's photos by their names.
TEST_F(PhotoDayTest, TripListsTheFakesPhotos) {
  WriteProfile();
  const std::string trip = FakeAlbum("Trip");
  ASSERT_FALSE(trip.empty());
  const std::vector<std::string> fake_ids = FakeAlbumPhotos(trip);
  ASSERT_EQ(static_cast<size_t>(fake::DemoWorld::kTripPhotos), fake_ids.size());
  auto day = [&] {
    PhotoListPage* page = LogInAndOpenTrip();
    ASSERT_TRUE(page);
    std::set<UniqueID> listed(page->photo_ids().begin(), page->photo_ids().end());
    std::set<UniqueID> held;
    for (const std::string& id : fake_ids) held.insert(UniqueID::FromBytes(id));
    EXPECT_EQ(held, listed);
    // Every photo listed under the fake's name, and the tiles in view show
    // the names and pictures.
    PhotosModel* photos = root()->modules()->GetPhotosModel();
    for (const UniqueID& photo : page->photo_ids()) {
      const std::string name = FakeRecord(photo).name();
      EXPECT_TRUE(WaitFor([&] {
        const PhotoRecord* record = photos->FindPhoto(photo);
        return record && record->name == QString::fromStdString(name).toStdWString();
      })) << "no name "
          << name;
    }
    for (PhotoGridItem* tile : VisibleTiles(page))
      EXPECT_EQ(FakeRecord(tile->photo_id()).name(),
                QString::fromStdWString(tile->name()).toStdString());
    Screenshot(MainWindowWidget(), "20-trip.png");
  };
  EXPECT_EQ(0, RunProgram(day));
}

// The ten-thousand-photo album: the first screen of thumbnails painted, the
// End key to the last photos and Home back, every tile in view painted.
TEST_F(PhotoDayTest, LargeAlbumFirstScreenEndAndBack) {
  WriteProfile();
  const std::string large = FakeAlbum("10000张");
  ASSERT_FALSE(large.empty());
  auto day = [&] {
    ASSERT_TRUE(LogInThroughView(kDemoLogin, kDemoPassword, false));
    // Generous limits: ten thousand tiles under the sanitizers on a busy
    // machine.
    const int kLimitMs = 300000;
    PhotoListPage* page = OpenAlbumFromLeftPanel(UniqueID::FromBytes(large),
                                                 fake::DemoWorld::kLargeAlbumPhotos, kLimitMs);
    ASSERT_TRUE(page);
    const int last = fake::DemoWorld::kLargeAlbumPhotos - 1;
    EXPECT_TRUE(WaitFor([&] { return ShownAndPainted(page, 0); }, kLimitMs))
        << "the first screen of thumbnails is not painted";
    Screenshot(MainWindowWidget(), "21-large-album.png");

    // A click on the first tile gives the list the keyboard.
    PhotoGridItem* first = TileOf(page, page->photo_ids()[0]);
    ASSERT_TRUE(first);
    Click(first);
    ASSERT_TRUE(WaitFor([&] { return page->list()->selection() == std::vector<int>{0}; }));
    QWidget* keys = KeyboardIn(page);
    ASSERT_TRUE(keys) << "the photo page does not have the keyboard";
    QTest::keyClick(keys, Qt::Key_End);
    EXPECT_TRUE(WaitFor([&] { return ShownAndPainted(page, last); }, kLimitMs))
        << "the last photos are not shown with their pictures after End";
    Screenshot(MainWindowWidget(), "22-large-album-end.png");

    keys = KeyboardIn(page);
    ASSERT_TRUE(keys) << "the photo page does not have the keyboard";
    QTest::keyClick(keys, Qt::Key_Home);
    EXPECT_TRUE(WaitFor([&] { return ShownAndPainted(page, 0); }, kLimitMs))
        << "the first photos are not shown with their pictures after Home";
    Screenshot(MainWindowWidget(), "23-large-album-back.png");
  };
  EXPECT_EQ(0, RunProgram(day));
}

// A photo large: a double click opens the detail over the full screen with
// the fake's camera data; a note and a turn the fake then holds; Right,
// Space and 下一张 step on; Escape returns to the page with the photo
// shown last selected.
TEST_F(PhotoDayTest, PhotoLargeExifNoteRotateStepAndBack) {
  WriteProfile();
  const QString note = QStringLiteral("海边的日落 sunset 2");
  auto day = [&] {
    PhotoListPage* page = LogInAndOpenTrip();
    ASSERT_TRUE(page);
    const std::vector<UniqueID> ids = page->photo_ids();
    PhotoGridItem* tile = TileOf(page, ids[0]);
    ASSERT_TRUE(tile);
    DoubleClick(tile);

    PhotoOverlayView* overlay = nullptr;
    ASSERT_TRUE(WaitFor([&] {
      overlay = Overlay();
      return overlay && overlay->shown() && overlay->isVisible();
    })) << "no photo detail after a double click; overlay "
        << Overlay() << " shown " << (Overlay() && Overlay()->shown()) << " visible "
        << (Overlay() && Overlay()->isVisible()) << " selection "
        << page->list()->selection().size();
    QWidget* window = MainWindowWidget()->window();
    EXPECT_TRUE(WaitFor([&] { return window->isFullScreen(); })) << "not full screen";
    ImageDisplayView* image = overlay->pane()->image();
    ExifPanelView* exif = overlay->pane()->exif()->panel();
    // The camera data's side panel opened by its tab.
    Click(WaitForVisible("photo.exif.open"));
    EXPECT_TRUE(WaitFor([&] { return exif->isVisible(); })) << "the EXIF panel does not open";
    // The photo's display copy and the fake's camera data.
    auto showing = [&](int index) {
      return WaitFor([&] {
        return image->photo() == ids[index] && !image->bitmap().isNull() &&
               exif->photo_id() == ids[index] &&
               exif->ShownTexts() == ExifTexts(BuildExifRows(FakeRecord(ids[index])));
      });
    };
    ASSERT_TRUE(showing(0)) << "shown: " << exif->ShownTexts().join('|').toStdString() << " fake: "
                            << ExifTexts(BuildExifRows(FakeRecord(ids[0]))).join('|').toStdString();
    EXPECT_EQ(QSize(1024, 768), image->bitmap().size());
    EXPECT_TRUE(exif->ShownTexts().contains(QStringLiteral("Driftcam")));
    // Shot in November 2023.
    EXPECT_FALSE(exif->ShownTexts().filter(QStringLiteral("2023")).isEmpty())
        << exif->ShownTexts().join('|').toStdString();
    Screenshot(window, "24-photo-large.png");

    // A note through the note dialog; the toolbar shows with the pointer
    // over the photo.
    QTest::mouseMove(image, image->rect().center());
    Click(WaitForVisible("photo.note"));
    ImageTextfield* field = dynamic_cast<ImageTextfield*>(WaitForVisible("note.field"));
    ASSERT_TRUE(field && field->text_edit()) << "no note dialog";
    TypeIntoTextEdit(field->text_edit(), note);
    EXPECT_EQ(note, field->text_edit()->toPlainText());
    Screenshot(window, "25-photo-note.png");
    Click(FindVisible("note.ok"));
    EXPECT_TRUE(WaitFor([&] { return FakeRecord(ids[0]).comment() == note.toStdString(); }))
        << "the fake holds the note \"" << FakeRecord(ids[0]).comment() << "\"";
    EXPECT_TRUE(WaitFor([&] { return exif->ShownTexts().contains(note); }))
        << "the EXIF panel does not show the note";

    // A quarter turn: the photo turns on screen and the fake holds it.
    const int32 turned = RotateOrientation(FakeRecord(ids[0]).orientation(), 270);
    QTest::mouseMove(image, image->rect().center());
    Click(WaitForVisible("photo.rotate"));
    EXPECT_TRUE(WaitFor([&] { return FakeRecord(ids[0]).orientation() == turned; }))
        << "the fake holds orientation " << FakeRecord(ids[0]).orientation();
    EXPECT_EQ(QSize(768, 1024), image->bitmap().size());
    Screenshot(window, "26-photo-rotated.png");

    // Stepping: Right, Space, then 下一张.
    Click(image);
    QTest::keyClick(image, Qt::Key_Right);
    EXPECT_TRUE(showing(1)) << "Right did not step on";
    QTest::keyClick(image, Qt::Key_Space);
    EXPECT_TRUE(showing(2)) << "Space did not step on";
    QTest::mouseMove(image, image->rect().center());
    QWidget* next = WaitForVisible("photo.next");
    ASSERT_TRUE(next);
    EXPECT_EQ(QStringLiteral("下一张"), next->toolTip());
    Click(next);
    EXPECT_TRUE(showing(3)) << "下一张 did not step on";
    Screenshot(window, "27-photo-stepped.png");

    // Escape: back to the page, the photo shown last selected.
    QTest::keyClick(image, Qt::Key_Escape);
    EXPECT_TRUE(WaitFor([&] { return !overlay->isVisible() && page->isVisible(); }))
        << "Escape did not return to the photo page";
    EXPECT_TRUE(WaitFor([&] { return !window->isFullScreen(); }));
    EXPECT_TRUE(WaitFor([&] {
      return page->list()->selection() == std::vector<int>{page->IndexOf(ids[3])};
    })) << "the photo shown last is not selected";
    EXPECT_TRUE(TileOf(page, ids[3])) << "the photo shown last is not in view";
    Screenshot(MainWindowWidget(), "28-photo-back.png");
  };
  EXPECT_EQ(0, RunProgram(day));
}

// "Trip" exported to a folder through the folder chooser: one file per
// photo, equal byte for byte to the fake's original.
TEST_F(PhotoDayTest, ExportTripToFolder) {
  WriteProfile();
  const std::string trip = FakeAlbum("Trip");
  ASSERT_FALSE(trip.empty());
  const FilePath folder = temp_dir().Append("导出 Trip");
  ASSERT_TRUE(file_util::CreateDirectory(folder));
  // What each file should hold, by name.
  std::map<std::string, std::string> originals;
  for (const std::string& id : FakeAlbumPhotos(trip)) {
    fake::FakePhoto content;
    ASSERT_TRUE(demo_->world()->Content(id, &content));
    originals[FakeRecord(UniqueID::FromBytes(id)).name()] = content.original;
  }
  ASSERT_EQ(static_cast<size_t>(fake::DemoWorld::kTripPhotos), originals.size());
  auto exported = [&] {
    std::map<std::string, std::string> files;
    file_util::FileEnumerator names(folder, false, file_util::FileEnumerator::FILES);
    for (FilePath path = names.Next(); !path.empty(); path = names.Next()) {
      std::string bytes;
      if (!file_util::ReadFileToString(path, &bytes)) return files;
      files[path.BaseName().value()] = bytes;
    }
    return files;
  };
  auto day = [&] {
    PhotoListPage* page = LogInAndOpenTrip();
    ASSERT_TRUE(page);
    // Every photo selected (a click, then Ctrl+A), then 下载.
    Click(TileOf(page, page->photo_ids()[0]));
    QWidget* keys = KeyboardIn(page);
    ASSERT_TRUE(keys) << "the photo page does not have the keyboard";
    QTest::keyClick(keys, Qt::Key_A, Qt::ControlModifier);
    ASSERT_TRUE(WaitFor([&] {
      return page->list()->selection().size() == static_cast<size_t>(fake::DemoWorld::kTripPhotos);
    }));
    ASSERT_TRUE(page->download_button()->isEnabled());
    file_dialogs_.set_answer({QString::fromStdString(folder.value())});
    Click(page->download_button());
    EXPECT_EQ(1, file_dialogs_.runs());
    EXPECT_EQ(FileDialogRequest::CHOOSE_FOLDER, file_dialogs_.last_request().kind);
    EXPECT_TRUE(WaitFor([&] { return exported() == originals; }, 120000))
        << "the folder holds " << exported().size() << " files, not the fake's originals";
    Screenshot(MainWindowWidget(), "29-trip-exported.png");
  };
  EXPECT_EQ(0, RunProgram(day));
  EXPECT_TRUE(exported() == originals);
}

// "Trip" shared with 小林 through the share dialog: the fake holds the share
// list and the album's tile shows the shared badge; signed in as 小林, the
// album is among his friends' albums, shared by 演示用户, with its photos.
TEST_F(PhotoDayTest, ShareTripWithAContact) {
  WriteProfile();
  const std::string trip = FakeAlbum("Trip");
  ASSERT_FALSE(trip.empty());
  ASSERT_TRUE(FakeSharers(trip).empty());
  auto day = [&] {
    PhotoListPage* page = LogInAndOpenTrip();
    ASSERT_TRUE(page);
    ASSERT_TRUE(page->share_button());
    Click(page->share_button());
    ShareDlg* dialog = nullptr;
    ASSERT_TRUE(WaitFor([&] {
      dialog = MainWindowWidget()->findChild<ShareDlg*>();
      return dialog && dialog->isVisible() && dialog->model()->share_list_loaded() &&
             dialog->model()->contact_count() > 0 && dialog->ok_button()->isEnabled();
    })) << "no share dialog with the contacts";
    int index = -1;
    for (int i = 0; i < dialog->model()->contact_count(); ++i) {
      if (dialog->model()->contacts()->contacts(i).contractid() == fake::DemoWorld::kFriendUser)
        index = i;
    }
    ASSERT_GE(index, 0) << "小林 is not offered";
    BitmapCheckBox* box = dialog->picker()->GetCheckBox(index);
    ASSERT_TRUE(box);
    Click(box);
    EXPECT_TRUE(WaitFor([&] { return dialog->model()->IsContactSelected(index); }));
    Screenshot(MainWindowWidget(), "30-share.png");
    Click(FindVisible("share.ok"));
    EXPECT_TRUE(WaitFor([&] {
      return FakeSharers(trip) == std::vector<std::string>{"friend@brindle.test"};
    })) << "the fake holds "
        << FakeSharers(trip).size() << " share targets";

    // The album's tile on "我的相册" shows the shared badge.
    AlbumListPage* albums = OpenMyAlbums();
    if (!albums) Screenshot(MainWindowWidget(), "31-shared-badge.png");
    ASSERT_TRUE(albums) << "no album page";
    AlbumGridItem* tile = nullptr;
    EXPECT_TRUE(WaitFor([&] {
      tile = nullptr;
      for (AlbumGridItem* item : albums->findChildren<AlbumGridItem*>())
        if (item->album_id() == UniqueID::FromBytes(trip)) tile = item;
      return tile && tile->isVisible() && tile->shared_out();
    })) << "the album's tile shows no shared badge";
    Screenshot(MainWindowWidget(), "31-shared-badge.png");

    // The other user of the demo gets the album.
    ASSERT_TRUE(LogOutThroughTopBar());
    ASSERT_TRUE(LogInThroughView(QString::fromUtf8(fake::DemoWorld::kFriendLogin),
                                 QString::fromUtf8(fake::DemoWorld::kFriendPassword), false));
    LeftViewAlbumItem* friends = dynamic_cast<LeftViewAlbumItem*>(
        WaitForVisible(QStringLiteral("left.albums.%1").arg(ALBUM_LIST_FRIENDS)));
    ASSERT_TRUE(friends);
    EXPECT_TRUE(WaitFor([&] { return friends->FindAlbumRow(UniqueID::FromBytes(trip)); }))
        << "小林 does not see the shared album";
    const AlbumRecord* record =
        root()->modules()->GetAlbumsModel()->FindAlbum(UniqueID::FromBytes(trip));
    ASSERT_TRUE(record);
    EXPECT_EQ(L"演示用户", record->sharedFrom);
    std::list<UniqueID> photos;
    EXPECT_TRUE(WaitFor([&] {
      return root()->modules()->GetAlbumsModel()->GetAlbumPhotoIds(UniqueID::FromBytes(trip),
                                                                   &photos) &&
             photos.size() == static_cast<size_t>(fake::DemoWorld::kTripPhotos);
    })) << "the shared album holds "
        << photos.size() << " photos";
    Screenshot(MainWindowWidget(), "32-shared-with-friend.png");
  };
  EXPECT_EQ(0, RunProgram(day));
}

}  // namespace
}  // namespace e2e
