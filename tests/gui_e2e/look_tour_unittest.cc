// A tour of every page and dialog of the whole program, as a user's eye
// sees them: each screen is kept as a picture and put through the screen
// checks (tests/gui_common/screen_checks.h). The same tour runs on a 1x
// screen and, with QT_SCALE_FACTOR=2, on a 2x one, where the theme's 1x
// bitmaps carry a marker colour so that any left on screen is found.

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <QDir>
#include <QLabel>
#include <QPointer>
#include <QTest>

#include "brindle/data/gui_data_records.h"
#include "brindle/gui/account/account_page.h"
#include "brindle/gui/albums/album_list_page.h"
#include "brindle/gui/albums/grid_items.h"
#include "brindle/gui/albums/photo_list_page.h"
#include "brindle/gui/contact/add_contact_dialog.h"
#include "brindle/gui/contact/contact_list_view.h"
#include "brindle/gui/contact/contact_page.h"
#include "brindle/gui/controls/tree/tree_view.h"
#include "brindle/gui/controls/tree/tree_view_item.h"
#include "brindle/gui/dialogs/about_view.h"
#include "brindle/gui/dialogs/alert_box_view.h"
#include "brindle/gui/dialogs/share_dlg.h"
#include "brindle/gui/dialogs/unsupported_files_view.h"
#include "brindle/gui/frame/left_view_album_item.h"
#include "brindle/gui/frame/top_bar_view.h"
#include "brindle/gui/home/home_news_list_view.h"
#include "brindle/gui/home/home_page.h"
#include "brindle/gui/photo_view/exif_panel_view.h"
#include "brindle/gui/photo_view/image_display_view.h"
#include "brindle/gui/photo_view/photo_overlay_view.h"
#include "brindle/gui/tasks/task_page.h"
#include "brindle/gui/themes/brindle_theme_provider.h"
#include "brindle/gui/view_ids.h"
#include "brindle/gui/view_registry.h"
#include "brindle/shell/workflow_controller.h"
#include "core/UploadData.h"
#include "core/unique_id.h"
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

// The screen's scale as the tour runs it: 1 or 2.
int Scale() {
  const char* factor = std::getenv("QT_SCALE_FACTOR");
  return factor && std::atof(factor) > 1.5 ? 2 : 1;
}

class LookTourTest : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    if (Scale() > 1) ProgramTestTheme().SetOneXMarkerForTesting(kOneXMarker);
  }
  void TearDown() override {
    ProgramTestTheme().SetOneXMarkerForTesting(0);
    ProgramTest::TearDown();
  }

  // Keeps the window's picture as look-<scale>x-<name>.png and checks it.
  void Look(const QString& name) {
    QWidget* window = MainWindowWidget() ? MainWindowWidget()->window() : nullptr;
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
    EXPECT_GE(stats.texts, 3) << name.toStdString() << ": " << stats.texts << " texts judged, "
                              << stats.covered << " under an upper widget, " << stats.scrolled
                              << " scrolled away";
    std::printf("look %s at %dx: %d texts judged, %d covered, %d scrolled away\n", qPrintable(name),
                Scale(), stats.texts, stats.covered, stats.scrolled);
    QDir().mkpath(QStringLiteral(BRINDLE_E2E_ARTEFACTS));
    shot.save(QStringLiteral(BRINDLE_E2E_ARTEFACTS "/look-%1x-%2.png").arg(Scale()).arg(name));
    EXPECT_TRUE(findings.empty()) << name.toStdString() << " at " << Scale() << "x:\n"
                                  << look::Describe(findings).toStdString();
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
};

TEST_F(LookTourTest, EveryPageAndDialog) {
  WriteProfile();
  // A long name, which the left panel ends with "…".
  const UniqueID empty_album = AddEmptyAlbum("二〇二三年夏天和朋友们一起去海边旅行时拍的新相册");
  const UniqueID trip = UniqueID::FromBytes(FakeOwnAlbum(kDemoUser, "Trip"));
  // A long file name on the photo the tour selects and opens large: its tile,
  // the large view's title and the camera data end it with "…" or wrap it.
  RenamePhoto(trip, 1, "二〇二三年七月十五日在海边日落时分拍的全家福合影_最终修改版_IMG_0002.JPG");
  auto day = [&] {
    ASSERT_TRUE(WaitForLoginView());
    Look("login");

    // A wrong password: the tip under the form.
    TypeInto(FindVisible("login.own.id"), kDemoLogin);
    TypeInto(FindVisible("login.own.password"), QStringLiteral("wrong-password"));
    Click(FindVisible("login.own.submit"));
    WaitFor([] { return FindVisible("login.own.tip") != nullptr; });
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
    Look("albums-selected");

    // An album with a photo selected, then large with its camera data.
    PhotoListPage* page = OpenOwnAlbum(trip, fake::DemoWorld::kTripPhotos);
    ASSERT_TRUE(page) << "Trip does not open";
    PhotoGridItem* tile = nullptr;
    ASSERT_TRUE(WaitFor([&] {
      for (PhotoGridItem* item : page->list()->findChildren<PhotoGridItem*>())
        if (page->list()->isVisible() && page->list()->IndexOfItem(item) >= 0 &&
            item->HasPicture() && item->photo_id() == page->photo_ids()[1])
          tile = item;
      return tile != nullptr;
    }));
    Click(tile);
    Look("album");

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

    QTest::mouseDClick(tile, Qt::LeftButton, Qt::NoModifier, tile->rect().center());
    PhotoOverlayView* overlay = nullptr;
    ASSERT_TRUE(WaitFor([&] {
      overlay = qobject_cast<PhotoOverlayView*>(ViewRegistry::GetView(VIEW_ID_PHOTO_OVERLAY));
      return overlay && overlay->shown() && overlay->isVisible();
    })) << "no photo detail";
    Click(WaitForVisible("photo.exif.open"));
    ExifPanelView* exif = overlay->pane()->exif()->panel();
    ImageDisplayView* large = overlay->pane()->image();
    ASSERT_TRUE(WaitFor([&] {
      return exif->isVisible() && !exif->ShownTexts().isEmpty() && !large->bitmap().isNull();
    })) << "the photo or its camera data does not show";
    Look("photo-exif");
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : overlay,
                    Qt::Key_Escape);
    ASSERT_TRUE(WaitFor([&] { return !overlay->isVisible(); })) << "the detail does not close";
    SizeWindow();

    // A new album: its placeholder.
    ASSERT_TRUE(OpenOwnAlbum(empty_album, 0)) << "the empty album does not open";
    Look("album-empty");

    // The task page without tasks.
    Click(WaitForVisible("left.w4k.task"));
    ASSERT_TRUE(WaitFor([] { return VisibleChild<TaskPage>() != nullptr; }));
    Look("tasks-empty");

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
    WorkflowController::GetInstance()->OnImportReport(5, 2, refused);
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
    AboutView* about = nullptr;
    ASSERT_TRUE(WaitFor([&] {
      about = MainWindowWidget()->findChild<AboutView*>();
      return about && about->isVisible();
    })) << "no about box";
    Look("about");
    Click(about->close_button());
    EXPECT_TRUE(WaitFor([] { return VisibleChild<AboutView>() == nullptr; }))
        << "the close button does not close the about box";
  };
  EXPECT_EQ(0, RunProgram(day));
}

}  // namespace
}  // namespace e2e
