#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <QAction>
#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QTest>

#include "brindle/data/albums.h"
#include "brindle/data/gui_data_manager.h"
#include "brindle/gui/controls/bitmap_button.h"
#include "brindle/gui/controls/tree/tree_view.h"
#include "brindle/gui/controls/tree/tree_view_item.h"
#include "brindle/gui/frame/album_menu.h"
#include "brindle/gui/frame/left_scroll_view.h"
#include "brindle/gui/frame/left_view_album_item.h"
#include "brindle/gui/frame/main_ui_hub.h"
#include "brindle/gui/frame/main_ui_interfaces.h"
#include "brindle/gui/frame/navigation_params.h"
#include "brindle/gui/frame/page_navigator.h"
#include "brindle/gui/photo_view/slide_show_controller.h"
#include "brindle/gui/photo_view/thumbnail_strip_view.h"
#include "brindle/gui/themes/brindle_theme_provider.h"
#include "brindle/gui/themes/theme_constants.h"
#include "brindle/gui/view_ids.h"
#include "brindle/gui/view_registry.h"
#include "brindle/shell/program_root.h"
#include "brindle/shell/workflow_controller.h"
#include "core/library/protobuf_clipboard_format.h"
#include "gtest/gtest.h"
#include "tests/gui_common/fake_data_layer.h"
#include "tests/gui_common/gui_test.h"
#include "tests/gui_common/test_theme.h"
#include "tests/gui_common/wire_messages.h"
#include "tests/gui_window/window_test_util.h"

namespace {

UniqueID Id(int64 n) { return UniqueID(n, 0); }

AlbumRecord Album(int64 n, const std::wstring& name, int type, int64 owner = 0,
                  const std::wstring& shared_from = std::wstring()) {
  AlbumRecord album;
  album.id = Id(n);
  album.name = name;
  album.type = static_cast<Protobuf::CollectionType>(type);
  album.ownerId = owner;
  album.sharedFrom = shared_from;
  return album;
}

std::string PngBytes() {
  QImage image(4, 4, QImage::Format_ARGB32);
  image.fill(Qt::red);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes.toStdString();
}

// The rows of a tree as "text" and children in brackets.
std::string Rows(TreeViewItem* item) {
  std::string text;
  for (int i = 0; i < item->child_count(); ++i) {
    TreeViewItem* child = item->GetChild(i);
    if (!text.empty()) text += " ";
    text += child->text().toStdString();
    if (child->child_count()) text += "[" + Rows(child) + "]";
  }
  return text;
}

class AlbumListsTest : public gui_test::FakeDataLayerTest {
 protected:
  void SetUp() override {
    gui_test::FakeDataLayerTest::SetUp();
    ASSERT_TRUE(root()->modules()->InitModules());
    for (const char* id : {kMyAlbumsPageId, kShareAlbumsPageId, kPhotosPageId})
      root()->navigator()->RegisterFactory(id, &pages_);
    root()->navigator()->SetHost(&host_);
    panel_ = std::make_unique<LeftScrollView>(page_context());
    panel_->resize(200, 600);
    root()->navigator()->AddObserver(&navigations_);
  }
  void TearDown() override {
    root()->navigator()->RemoveObserver(&navigations_);
    panel_.reset();
    root()->navigator()->SetHost(nullptr);
    fake()->download_face_photo.Clear();
    root()->modules()->ShutdownModules();
    gui_test::FakeDataLayerTest::TearDown();
  }

  AlbumsModel* model() { return root()->modules()->GetAlbumsModel(); }
  LeftViewAlbumItem* List(int kind) { return panel_->left_view()->album_list(kind); }
  std::string RowsOf(int kind) { return Rows(List(kind)->tree()->GetRoot()); }

  void LoadAlbums() {
    model()->OnAllAlbums({Album(1, L"Own", 0), Album(2, L"<b>x</b>", 1), Album(3, L"Q", 11),
                          Album(4, L"A4", 10, 70, L"Ann"), Album(5, L"A5", 10, 71, L"Ann"),
                          Album(6, L"A6", 10, 70, L"Ann")});
  }

  DefaultAppPageFactory<window_test::BlankPage> pages_;
  window_test::NullHost host_;
  window_test::NavigationRecorder navigations_;
  std::unique_ptr<LeftScrollView> panel_;
};

TEST_F(AlbumListsTest, TheListsFillOnceFromTheModel) {
  EXPECT_EQ("", RowsOf(ALBUM_LIST_MINE));
  // No album of type 11: the entry takes no space.
  EXPECT_TRUE(List(ALBUM_LIST_OTHER)->isHidden());
  EXPECT_EQ(QSize(0, 0), List(ALBUM_LIST_OTHER)->GetPreferredSize());
  LoadAlbums();
  // A second notice adds nothing twice.
  List(ALBUM_LIST_MINE)->Refill();
  List(ALBUM_LIST_FRIENDS)->Refill();
  EXPECT_EQ("Own <b>x</b>", RowsOf(ALBUM_LIST_MINE));
  EXPECT_EQ("Q", RowsOf(ALBUM_LIST_OTHER));
  EXPECT_FALSE(List(ALBUM_LIST_OTHER)->isHidden());
  // Two friends of one name: two rows, their albums apart.
  EXPECT_EQ("Ann[A4 A6] Ann[A5]", RowsOf(ALBUM_LIST_FRIENDS));
  EXPECT_EQ(kAlbumTreeOwnAlbumIcon.id, List(ALBUM_LIST_MINE)->FindAlbumRow(Id(1))->icon_id());
  EXPECT_EQ(kAlbumTreeSharedAlbumIcon.id, List(ALBUM_LIST_MINE)->FindAlbumRow(Id(2))->icon_id());
  EXPECT_EQ(kAlbumTreeOtherAlbumIcon.id, List(ALBUM_LIST_OTHER)->FindAlbumRow(Id(3))->icon_id());

  // A face photo each; a failed one keeps the friend icon.
  ASSERT_EQ(2u, fake()->download_face_photo.size());
  EXPECT_EQ(70, fake()->download_face_photo.arg<0>(0));
  EXPECT_EQ(71, fake()->download_face_photo.arg<0>(1));
  EXPECT_TRUE(fake()->AnswerFacePhoto(0, true, PngBytes()));
  EXPECT_TRUE(fake()->AnswerFacePhoto(1, true, "not a picture"));
  TreeViewItem* ann70 = List(ALBUM_LIST_FRIENDS)->FindFriendRow(70);
  TreeViewItem* ann71 = List(ALBUM_LIST_FRIENDS)->FindFriendRow(71);
  ASSERT_TRUE(ann70 && ann71);
  EXPECT_TRUE(ann70->icon_image());
  EXPECT_FALSE(ann71->icon_image());
  EXPECT_EQ(kAlbumTreeFriendIcon.id, ann71->icon_id());
}

TEST_F(AlbumListsTest, ModelChangesReachTheRows) {
  LoadAlbums();
  model()->OnAlbumAdded(Album(8, L"New", 0));
  model()->OnAlbumAdded(Album(9, L"B9", 10, 72, L"Bob"));
  EXPECT_EQ("Own <b>x</b> New", RowsOf(ALBUM_LIST_MINE));
  EXPECT_EQ("Ann[A4 A6] Ann[A5] Bob[B9]", RowsOf(ALBUM_LIST_FRIENDS));
  model()->RenameAlbum(Id(8), L"Renamed");
  EXPECT_EQ("Own <b>x</b> Renamed", RowsOf(ALBUM_LIST_MINE));

  // A share count changes only own albums' icons.
  model()->OnAlbumSharedCount(Id(4), 2);
  EXPECT_EQ(kAlbumTreeSharedAlbumIcon.id, List(ALBUM_LIST_FRIENDS)->FindAlbumRow(Id(4))->icon_id());
  model()->OnAlbumSharedCount(Id(1), 2);
  EXPECT_EQ(kAlbumTreeSharedAlbumIcon.id, List(ALBUM_LIST_MINE)->FindAlbumRow(Id(1))->icon_id());

  // A friend's last album takes the friend row with it.
  model()->OnAlbumDeleted(Id(9));
  EXPECT_EQ("Ann[A4 A6] Ann[A5]", RowsOf(ALBUM_LIST_FRIENDS));
  EXPECT_FALSE(List(ALBUM_LIST_FRIENDS)->FindFriendRow(72));
  model()->OnAlbumDeleted(Id(3));
  EXPECT_TRUE(List(ALBUM_LIST_OTHER)->isHidden());
}

TEST_F(AlbumListsTest, RowPressesOpenPagesAndDeletionsMoveTheSelection) {
  LoadAlbums();
  LeftViewAlbumItem* mine = List(ALBUM_LIST_MINE);
  mine->OnItemClicked(mine->FindAlbumRow(Id(1)), 0);
  EXPECT_EQ("w4k.photos display 1", navigations_.pages.back());
  EXPECT_TRUE(mine->selected());
  EXPECT_TRUE(mine->FindAlbumRow(Id(1))->IsSelected());
  EXPECT_EQ(mine, panel_->left_view()->current_item());

  // The friends' rows: the friend's page by name, an album by id.
  LeftViewAlbumItem* friends = List(ALBUM_LIST_FRIENDS);
  friends->OnItemClicked(friends->FindFriendRow(71), 0);
  EXPECT_EQ("w4k.share_albums owner Ann", navigations_.pages.back());
  friends->OnItemClicked(friends->FindAlbumRow(Id(6)), 0);
  EXPECT_EQ("w4k.photos display 6", navigations_.pages.back());
  EXPECT_TRUE(friends->FindAlbumRow(Id(6))->IsSelected());
  EXPECT_FALSE(mine->FindAlbumRow(Id(1))->IsSelected());
  // The selected row goes: its friend row is shown.
  model()->OnAlbumDeleted(Id(6));
  EXPECT_EQ("w4k.share_albums owner Ann", navigations_.pages.back());
  EXPECT_TRUE(friends->FindFriendRow(70)->IsSelected());
  // The friend's last album goes with the friend row selected: the list page.
  model()->OnAlbumDeleted(Id(4));
  EXPECT_EQ("w4k.share_albums friends", navigations_.pages.back());

  // The selected row of "我的相册" goes: its page is shown.
  mine->OnItemClicked(mine->FindAlbumRow(Id(2)), 0);
  model()->OnAlbumDeleted(Id(2));
  EXPECT_EQ("w4k.my_albums", navigations_.pages.back());
  EXPECT_EQ("Own", RowsOf(ALBUM_LIST_MINE));
}

TEST_F(AlbumListsTest, MenusActOnTheirRow) {
  LoadAlbums();
  KeepContacts(gui_test::ContactList({}));
  LeftViewAlbumItem* mine = List(ALBUM_LIST_MINE);
  LeftViewAlbumItem* friends = List(ALBUM_LIST_FRIENDS);
  std::unique_ptr<AlbumMenu> menu = mine->MakeAlbumMenu(mine->FindAlbumRow(Id(2)));
  ASSERT_TRUE(menu);
  EXPECT_EQ(AlbumMenu::OWN_ALBUM, menu->set());
  EXPECT_EQ(Id(2), menu->album());
  QMenu shown;
  menu->Populate(&shown);
  std::vector<int> ids;
  for (QAction* action : shown.actions()) ids.push_back(action->data().toInt());
  EXPECT_EQ((std::vector<int>{261, 265, 266}), ids);
  // "我的其他相册" rows have no menu.
  EXPECT_FALSE(List(ALBUM_LIST_OTHER)->MakeAlbumMenu(List(ALBUM_LIST_OTHER)->FindAlbumRow(Id(3))));

  // Two friends of one name: each menu adds its own friend.
  for (int64 user : {70, 71}) {
    menu = friends->MakeAlbumMenu(friends->FindFriendRow(user));
    ASSERT_TRUE(menu);
    EXPECT_EQ(AlbumMenu::FRIEND, menu->set());
    menu->ExecuteCommand(AlbumMenu::kAddContact);
  }
  // A friend's album adds its owner.
  menu = friends->MakeAlbumMenu(friends->FindAlbumRow(Id(5)));
  ASSERT_TRUE(menu);
  EXPECT_EQ(AlbumMenu::FRIEND_ALBUM, menu->set());
  menu->ExecuteCommand(AlbumMenu::kAddContact);
  EXPECT_EQ((std::vector<int64>{70, 71, 71}), AddedContacts());

  // A friend who is a contact already is not offered "添加该联系人": the
  // friend's menu is empty, the album's menu offers only the refusal.
  KeepContacts(gui_test::ContactList({{71, "f71@x.cn", ""}}));
  auto ids_of = [](AlbumMenu* menu) {
    QMenu shown;
    menu->Populate(&shown);
    std::vector<int> ids;
    for (QAction* action : shown.actions()) ids.push_back(action->data().toInt());
    return ids;
  };
  EXPECT_EQ((std::vector<int>{262}),
            ids_of(friends->MakeAlbumMenu(friends->FindFriendRow(70)).get()));
  EXPECT_TRUE(ids_of(friends->MakeAlbumMenu(friends->FindFriendRow(71)).get()).empty());
  EXPECT_EQ((std::vector<int>{264}), ids_of(menu.get()));

  // Album commands go to the pages without showing them; none without an album.
  menu->ExecuteCommand(AlbumMenu::kRefuseShare);
  AlbumMenu(page_context(), AlbumMenu::OWN_ALBUM, Id(1), 0).ExecuteCommand(AlbumMenu::kDelete);
  AlbumMenu(page_context(), AlbumMenu::OWN_ALBUM, UniqueID(), 0).ExecuteCommand(AlbumMenu::kDelete);
  EXPECT_TRUE(navigations_.pages.empty());
}

TEST(RenameAlbumTest, WhatIsSent) {
  const UniqueID album(5, 0);
  EXPECT_TRUE(ShouldRenameAlbum(album, QStringLiteral("a"), QStringLiteral("b")));
  EXPECT_TRUE(ShouldRenameAlbum(album, QStringLiteral("a"), QStringLiteral(" a")));
  EXPECT_FALSE(ShouldRenameAlbum(album, QStringLiteral("a"), QStringLiteral("a")));
  EXPECT_FALSE(ShouldRenameAlbum(album, QStringLiteral("a"), QString()));
  EXPECT_FALSE(ShouldRenameAlbum(UniqueID(), QStringLiteral("a"), QStringLiteral("b")));
}

TEST_F(AlbumListsTest, RenameDialog) {
  LoadAlbums();
  {
    RenameAlbumView same(model(), &TestTheme(), Id(2));
    EXPECT_EQ(QSize(310, 145), same.sizeHint());
    EXPECT_EQ(QStringLiteral("<b>x</b>"), same.field()->text());
    same.ButtonPressed(same.ok_button());
  }
  EXPECT_TRUE(fake()->LogOf("RenameAlbum").empty());
  RenameAlbumView dialog(model(), &TestTheme(), Id(2));
  dialog.field()->setText(QStringLiteral("New name"));
  QTest::keyClick(&dialog, Qt::Key_Return);
  EXPECT_EQ(1u, fake()->LogOf("RenameAlbum").size());
  EXPECT_EQ("Own New name", RowsOf(ALBUM_LIST_MINE));
  ASSERT_TRUE(QDir().mkpath(QStringLiteral(BRINDLE_WINDOW_ARTEFACT_DIR)));
  EXPECT_TRUE(dialog.grab().save(QStringLiteral(BRINDLE_WINDOW_ARTEFACT_DIR) +
                                 QStringLiteral("/rename_album.png")));
}

std::string DragData(const UniqueID& source, std::initializer_list<int64> photos) {
  Protobuf::CollectionPhotoList list;
  list.set_collection_id(source.ToBytes());
  for (int64 n : photos) list.add_photo_ids(Id(n).ToBytes());
  return WritePhotoDragData(list);
}

TEST_F(AlbumListsTest, DropsMoveOnlyKnownPhotosToOwnAlbums) {
  LoadAlbums();
  model()->OnAlbumPhotoList(Id(1), {Id(100), Id(101), Id(102)});
  model()->OnAlbumPhotoList(Id(4), {Id(200)});
  LeftViewAlbumItem* mine = List(ALBUM_LIST_MINE);
  LeftViewAlbumItem* friends = List(ALBUM_LIST_FRIENDS);
  LeftViewAlbumItem* other = List(ALBUM_LIST_OTHER);
  // Only own albums take drops.
  EXPECT_EQ(Id(2), mine->GetDropTarget(mine->FindAlbumRow(Id(2))));
  EXPECT_FALSE(friends->GetDropTarget(friends->FindFriendRow(70)).IsValid());
  EXPECT_FALSE(friends->GetDropTarget(friends->FindAlbumRow(Id(4))).IsValid());
  EXPECT_FALSE(other->GetDropTarget(other->FindAlbumRow(Id(3))).IsValid());

  struct Case {
    const char* what;
    std::string data;
    UniqueID target;
    std::vector<int64> moved;  // empty: nothing moves
  } cases[] = {
      {"own album", DragData(Id(1), {100, 102}), Id(2), {100, 102}},
      {"foreign ids dropped", DragData(Id(1), {100, 999}), Id(2), {100}},
      {"only foreign ids", DragData(Id(1), {998, 999}), Id(2), {}},
      {"same album", DragData(Id(1), {100}), Id(1), {}},
      {"unknown source", DragData(Id(77), {100}), Id(2), {}},
      {"source not loaded", DragData(Id(6), {100}), Id(2), {}},
      {"garbage", std::string("\x10\0\0\0garbage"), Id(2), {}},
      {"empty", std::string(), Id(2), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    UniqueID source;
    Protobuf::IdList ids;
    const bool moves = PlanAlbumPhotoDrop(c.data, c.target, model(), &source, &ids);
    EXPECT_EQ(!c.moved.empty(), moves);
    if (!moves) continue;
    EXPECT_EQ(Id(1), source);
    std::vector<int64> moved;
    for (const std::string& id : ids.id()) moved.push_back(UniqueID::FromBytes(id).low);
    EXPECT_EQ(c.moved, moved);
  }
}

TEST_F(AlbumListsTest, PhotosDroppedOnTheTreeMoveThroughTheDataLayer) {
  LoadAlbums();
  model()->OnAlbumPhotoList(Id(1), {Id(100), Id(101), Id(102)});
  QMimeData photos;
  window_test::SetPhotoDragData(Id(1), {Id(100), Id(102), Id(999)}, &photos);
  QMimeData text;
  text.setText(QStringLiteral("100"));

  LeftViewAlbumItem* mine = List(ALBUM_LIST_MINE);
  LeftViewAlbumItem* friends = List(ALBUM_LIST_FRIENDS);
  TreeView* mine_view = mine->tree()->tree_view();
  TreeView* friends_view = friends->tree()->tree_view();
  // Another program's text is refused at the door.
  EXPECT_FALSE(window_test::DragOnto(mine_view, mine->FindAlbumRow(Id(2)), &text).entered);
  // A friend row and a friend's album take no photos.
  for (TreeViewItem* row : {friends->FindFriendRow(70), friends->FindAlbumRow(Id(4))}) {
    const window_test::DragOutcome outcome = window_test::DragOnto(friends_view, row, &photos);
    EXPECT_TRUE(outcome.entered);
    EXPECT_FALSE(outcome.moved);
    EXPECT_FALSE(outcome.dropped);
  }
  // Their own album: nothing moves.
  EXPECT_FALSE(window_test::DragOnto(mine_view, mine->FindAlbumRow(Id(1)), &photos).dropped);
  EXPECT_EQ(0u, fake()->move_photos.size());

  // Another own album: the known photos move.
  const window_test::DragOutcome outcome =
      window_test::DragOnto(mine_view, mine->FindAlbumRow(Id(2)), &photos);
  EXPECT_TRUE(outcome.moved);
  EXPECT_EQ(Qt::MoveAction, outcome.move_action);
  EXPECT_TRUE(outcome.dropped);
  EXPECT_EQ(Qt::MoveAction, outcome.drop_action);
  ASSERT_EQ(1u, fake()->move_photos.size());
  EXPECT_EQ(Id(1), fake()->move_photos.arg<0>(0));
  EXPECT_EQ(Id(2), fake()->move_photos.arg<1>(0));
  std::vector<int64> moved;
  for (const std::string& id : fake()->move_photos.arg<2>(0)->id())
    moved.push_back(UniqueID::FromBytes(id).low);
  EXPECT_EQ((std::vector<int64>{100, 102}), moved);
}

// Records what the photo detail is opened on, as "album/photo".
class RecordingSlideShow : public SlideShowInterface {
 public:
  void SetCurrent(const UniqueID& album, const UniqueID& photo) override {
    opened.push_back(std::to_string(album.low) + "/" + std::to_string(photo.low));
  }
  std::vector<std::string> opened;
};

// The panel opens the photo detail through the hub, which reaches the panel
// (for the strip) as in the program: it hears the panel register.
class AdjacentAlbumTest : public AlbumListsTest {
 protected:
  void SetUp() override {
    AlbumListsTest::SetUp();
    panel_.reset();
    root()->hub()->Init();
    panel_ = std::make_unique<LeftScrollView>(page_context());
    panel_->resize(200, 600);
    LoadAlbums();
  }
  void TearDown() override {
    root()->hub()->SetSlideShow(nullptr);
    AlbumListsTest::TearDown();
  }
  // What opening the album after (before) |album| shows; "" for nothing.
  std::string OpenAdjacent(const UniqueID& album, bool previous) {
    RecordingSlideShow show;
    root()->hub()->SetSlideShow(&show);
    panel_->OpenAdjacentAlbum(album, previous);
    root()->hub()->SetSlideShow(nullptr);
    EXPECT_LE(show.opened.size(), 1u);
    return show.opened.empty() ? std::string() : show.opened.front();
  }
};

// Panel order: own albums [1, 2], other albums [3], friends' albums Ann(70)[4 6] Ann(71)[5].
TEST_F(AdjacentAlbumTest, WalksTheListsInPanelOrder) {
  // No photo list loaded: each album on the way is asked for and skipped.
  EXPECT_EQ("", OpenAdjacent(UniqueID(), false));
  EXPECT_EQ(6u, fake()->get_album_photo_list.size());
  model()->OnAlbumPhotoList(Id(1), {Id(101), Id(102)});
  model()->OnAlbumPhotoList(Id(2), {});
  model()->OnAlbumPhotoList(Id(3), {Id(301), Id(302)});
  model()->OnAlbumPhotoList(Id(4), {Id(401)});
  model()->OnAlbumPhotoList(Id(5), {Id(501)});

  struct Case {
    int64 from;  // 0: unset
    bool previous;
    const char* opened;
  } cases[] = {
      {0, false, "1/101"},  // no current album: the first one
      {0, true, "5/501"},   // ... or the last one
      {1, false, "3/301"},  // an empty album is passed over
      {3, false, "4/401"},  // the next list starts at its first album
      {4, false, "5/501"},  // the friend's second album is not loaded yet
      {5, false, ""},       // the last album: nothing after it
      {5, true, "4/401"},   // friend by friend, backwards
      {4, true, "3/301"},   // the list before, from its last album
      {3, true, "1/101"},   // the empty album again passed over
      {1, true, ""},        // the first album: nothing before it
      {99, false, ""},      // an album no list holds
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.from) + (c.previous ? " previous" : " next"));
    EXPECT_EQ(c.opened, OpenAdjacent(c.from ? Id(c.from) : UniqueID(), c.previous));
  }
  // Once its list is there, the friend's second album comes next.
  model()->OnAlbumPhotoList(Id(6), {Id(601), Id(602)});
  EXPECT_EQ("6/601", OpenAdjacent(Id(4), false));
  EXPECT_EQ("4/401", OpenAdjacent(Id(6), true));
}

QMouseEvent Press(int x, int y) {
  return QMouseEvent(QEvent::MouseButtonPress, QPointF(x, y), QPointF(x, y), Qt::LeftButton,
                     Qt::LeftButton, Qt::NoModifier);
}

TEST_F(AdjacentAlbumTest, TheStripBandOpensTheAdjacentAlbum) {
  model()->OnAlbumPhotoList(Id(1), {Id(101)});
  model()->OnAlbumPhotoList(Id(3), {Id(301)});
  for (int64 album : {1, 2, 3}) model()->GetAlbumPhotoIds(Id(album), nullptr);
  SlideShowController show(model());
  root()->hub()->SetSlideShow(&show);
  {
    ThumbnailStripView strip(page_context().WithSlideShow(&show));
    strip.resize(902, 55);
    show.SetCurrent(Id(3), Id(301));
    // Presses above the thumbnails' row, so no thumbnail is hit.
    struct Case {
      int x;
      int64 album;  // the album shown after the press
    } cases[] = {
        {600, 3},  // right half of the band: nothing after 3 holds photos yet
        {200, 1},  // left half: the previous album (2 is not loaded)
        {600, 3},  // right half: the next album
        {10, 3},   // left of the band: nothing
        {800, 3},  // right of the band: nothing
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.x);
      QMouseEvent press = Press(c.x, 2);
      QCoreApplication::sendEvent(&strip, &press);
      EXPECT_EQ(Id(c.album), show.album());
    }
    // A strip without an album asks for nothing.
    strip.Clear();
    QMouseEvent press = Press(600, 2);
    QCoreApplication::sendEvent(&strip, &press);
    EXPECT_FALSE(show.album().IsValid());
  }
  root()->hub()->SetSlideShow(nullptr);
}

}  // namespace
