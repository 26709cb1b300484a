// The photo list page on the fake data layer: its buttons by album kind,
// the count, the thumbnails it asks for while scrolling, the drag payload,
// model events, menus and keys, the failure mark of a thumbnail that will
// not come, and a screenshot.
#include "brindle/gui/albums/photo_list_page.h"
#include "brindle/shell/app_page_factories.h"

#include <memory>
#include <string>
#include <vector>

#include <QDir>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QTest>

#include "base/retry_backoff.h"
#include "brindle/gui/albums/grid_items.h"
#include "brindle/gui/albums/title_views.h"
#include "brindle/gui/controls/bitmap_button.h"
#include "brindle/gui/controls/button_strip_view.h"
#include "brindle/gui/controls/empty_tip_view.h"
#include "brindle/gui/controls/scroll/extensive_scroll_bar.h"
#include "brindle/gui/controls/scroll/extensive_scroll_view.h"
#include "brindle/gui/dialogs/alert_box_view.h"
#include "brindle/gui/dialogs/constrained_view.h"
#include "brindle/gui/frame/main_ui_hub.h"
#include "brindle/gui/frame/navigation_params.h"
#include "brindle/gui/frame/view_makers.h"
#include "brindle/gui/list/flow_container_view.h"
#include "brindle/gui/themes/theme_constants.h"
#include "brindle/gui/themes/ui_texts.h"
#include "brindle/shell/program_root.h"
#include "core/library/protobuf_clipboard_format.h"
#include "gtest/gtest.h"
#include "tests/gui_common/scoped_program_config.h"
#include "tests/gui_common/wire_messages.h"
#include "tests/gui_models/models_test.h"
#include "tests/gui_nav/nav_test_util.h"
#include "tests/image/test_images.h"

namespace {

using gui_test::Collection;
using gui_test::Id;

const int64 kOwn = 1;
const int64 kFriend = 2;
const int64 kOther = 3;

scoped_refptr<Protobuf::Collection> FriendAlbum(int64 n, int shared_count) {
  scoped_refptr<Protobuf::Collection> album = Collection(n, "trip", Protobuf::LINKED_IN);
  album->set_shared_from("Ana");
  album->SetExtension(Protobuf::CollectionExtend::shared_count, shared_count);
  return album;
}

std::vector<int64> Range(int64 from, int64 to) {
  std::vector<int64> ids;
  for (int64 n = from; n < to; ++n) ids.push_back(n);
  return ids;
}

class PhotoListPageTest : public gui_test::ModelsTest {
 protected:
  void SetUp() override {
    gui_test::ModelsTest::SetUp();
    world_ = std::make_unique<nav_test::ProgramPageWorld>(root(), &log_);
    // The albums are known: a synchronisation completed (counts show).
    Raise(&Brindle::DataEventObserver::OnSyncCompleted);
  }
  void TearDown() override {
    page_.reset();
    parent_.reset();
    nav_test::RunDeferredDeletes();
    world_.reset();
    fake()->get_photo_thumbnail.Clear();
    root()->modules()->ShutdownModules();
    gui_test::ModelsTest::TearDown();
    nav_test::RunDeferredDeletes();
  }

  // A page in a shown parent, 800 x 600 (children built), on `album`.
  PhotoListPage* MakePage(int64 album) {
    parent_ = std::make_unique<QWidget>();
    parent_->resize(800, 600);
    page_ = std::make_unique<PhotoListPage>(page_context());
    page_->resize(800, 600);
    page_->setParent(parent_.get());
    parent_->show();
    Open(album);
    return page_.get();
  }

  void Open(int64 album) {
    NavigationParams params("display");
    params.SetUniqueID(kAlbumParamKey, Id(album));
    page_->SetParams(&params);
  }

  void Select(std::initializer_list<int> indices) {
    page_->list()->ClearSelection();
    for (int index : indices) page_->list()->SetItemSelected(index, true);
  }

  std::string Count() { return page_->title_view()->count_label()->text().toStdString(); }
  std::string Text(BitmapButton* button) { return button->text().toStdString(); }

  // The photos asked for, as their low halves.
  std::vector<int64> Asked() {
    std::vector<int64> asked;
    auto& calls = fake()->get_photo_thumbnail;
    for (size_t i = 0; i < calls.size(); ++i) asked.push_back(calls.arg<0>(i).low);
    return asked;
  }
  bool Queued(int64 photo) {
    return covers()->photo_queue().IsQueued(AlbumPhotoKey(page_->album_id(), Id(photo)));
  }

  // The menu the page runs, as its texts; chooses nothing.
  std::vector<std::string> MenuTexts(bool on_photo) {
    std::vector<std::string> texts;
    page_->set_menu_runner([&texts](QMenu* menu, const QPoint&) {
      for (QAction* action : menu->actions()) texts.push_back(action->text().toStdString());
      return 0;
    });
    page_->RunContextMenu(QPoint(10, 10), on_photo);
    return texts;
  }

  ConfirmBoxView* TopConfirm() {
    ConstrainedView* top = world_->window()->client->stack()->top();
    return top ? dynamic_cast<ConfirmBoxView*>(top->contents()) : nullptr;
  }

  nav_test::Log log_;
  std::unique_ptr<nav_test::ProgramPageWorld> world_;
  std::unique_ptr<QWidget> parent_;
  std::unique_ptr<PhotoListPage> page_;
};

TEST_F(PhotoListPageTest, FriendsAlbumShowsDownloadAndRefuseAndTheShareCount) {
  LoadAlbums({Collection(kOwn, "mine"), FriendAlbum(kFriend, 4)});
  LoadPhotos(kFriend, {11, 12, 13});
  PhotoListPage* page = MakePage(kFriend);
  ASSERT_EQ(3, page->list()->GetItemCount());
  EXPECT_TRUE(page->shared_with_me());
  EXPECT_EQ(nullptr, page->add_photo_button());
  EXPECT_EQ(nullptr, page->share_button());
  EXPECT_EQ("下载", Text(page->download_button()));
  EXPECT_FALSE(page->download_button()->isEnabled());
  EXPECT_EQ("拒绝该分享", Text(page->delete_button()));
  EXPECT_TRUE(page->delete_button()->isEnabled());
  EXPECT_EQ(" (3张，分享给4人)", Count());
  EXPECT_EQ(3, page->title_view()->mode());
  EXPECT_EQ("Ana的相册", page->title_view()->owner_link()->text().toStdString());
  EXPECT_EQ("trip", page->title_view()->album_name_label()->text().toStdString());

  // Its items have no hover bar.
  page->GetItem(0)->SetHot(true);
  EXPECT_EQ(nullptr, page->hover_bar()->parentWidget());

  Select({1});
  page->OnSelectionChanged(page->list());
  EXPECT_TRUE(page->download_button()->isEnabled());
  EXPECT_TRUE(page->delete_button()->isEnabled());
  EXPECT_EQ((std::vector<std::string>{"拒绝该分享", "全选"}), MenuTexts(false));
  EXPECT_EQ((std::vector<std::string>{"打开", "下载"}), MenuTexts(true));

  // Refusing asks first; OK denies the share.
  QTest::mouseClick(page->delete_button(), Qt::LeftButton);
  ConfirmBoxView* box = TopConfirm();
  ASSERT_TRUE(box);
  fake()->ClearLog();
  QTest::mouseClick(box->ok_button(), Qt::LeftButton);
  nav_test::RunDeferredDeletes();
  EXPECT_EQ(1u, fake()->LogOf("DenySharedAlbum").size());
}

TEST_F(PhotoListPageTest, OtherAlbumDisablesRefuseOnceListedAndCountsPhotosOnly) {
  LoadAlbums({Collection(kOther, "q", Protobuf::FROM_QUE_LORA)});
  PhotoListPage* page = MakePage(kOther);
  EXPECT_TRUE(page->delete_button()->isEnabled());
  LoadPhotos(kOther, {21, 22});
  EXPECT_EQ(2, page->list()->GetItemCount());
  EXPECT_FALSE(page->delete_button()->isEnabled());
  EXPECT_EQ(" (2张)", Count());
  EXPECT_EQ(2, page->title_view()->mode());
  EXPECT_EQ("我的其他相册", page->title_view()->albums_link()->text().toStdString());
}

TEST_F(PhotoListPageTest, SharedToOwnRebuildsAddAndShareOnThePhotoListButtonImage) {
  LoadAlbums({Collection(kOwn, "mine"), FriendAlbum(kFriend, 1)});
  LoadPhotos(kOwn, {1, 2});
  LoadPhotos(kFriend, {3});
  PhotoListPage* page = MakePage(kFriend);
  ASSERT_EQ(nullptr, page->add_photo_button());

  Open(kOwn);
  EXPECT_FALSE(page->shared_with_me());
  ASSERT_NE(nullptr, page->add_photo_button());
  ASSERT_NE(nullptr, page->share_button());
  EXPECT_EQ(kPhotoListButton.id, page->add_photo_button()->image_id());
  EXPECT_EQ(kPhotoListButton.id, page->share_button()->image_id());
  // The buttons built with the page keep their image.
  EXPECT_EQ(kPageButton.id, page->download_button()->image_id());
  EXPECT_EQ("添加照片", Text(page->add_photo_button()));
  EXPECT_EQ("分享", Text(page->share_button()));
  EXPECT_EQ("删除", Text(page->delete_button()));
  EXPECT_FALSE(page->delete_button()->isEnabled());
  EXPECT_EQ(2, page->list()->GetItemCount());
  EXPECT_EQ(" (2张)", Count());
  EXPECT_EQ(1, page->title_view()->mode());
  // In toolbar order, all shown.
  std::vector<QWidget*> order;
  for (QObject* child : page->toolbar()->children())
    if (QWidget* widget = qobject_cast<QWidget*>(child)) order.push_back(widget);
  EXPECT_EQ((std::vector<QWidget*>{page->add_photo_button(), page->share_button(),
                                   page->download_button(), page->delete_button()}),
            order);
  // Own items lend the hover bar.
  page->GetItem(0)->SetHot(true);
  EXPECT_EQ(page->GetItem(0), page->hover_bar()->parentWidget());
  page->GetItem(0)->SetHot(false);
  EXPECT_EQ((std::vector<std::string>{"添加照片", "全选"}), MenuTexts(false));
  EXPECT_EQ((std::vector<std::string>{"打开", "下载", "备注", "删除"}), MenuTexts(true));
}

TEST_F(PhotoListPageTest, SixtyPhotosAskTheScreenFirstAndAJumpDropsTheTopsKeys) {
  LoadAlbums({Collection(kOwn, "mine")});
  PhotoListPage* page = MakePage(kOwn);
  EXPECT_TRUE(Asked().empty());
  // Another caller's keys fill the cache's window, so that the page's keys
  // wait their turn.
  for (int64 n = 9000; covers()->photo_queue().in_flight_count() <= ThumbCache::kPhotoLowWaterMark;
       ++n)
    covers()->GetPhotoThumbnail(Id(kOwn), Id(n), false);
  const size_t filler = Asked().size();
  LoadPhotos(kOwn, Range(100, 160));
  ASSERT_EQ(60, page->list()->GetItemCount());
  RunPending();
  EXPECT_EQ(filler, Asked().size());
  auto answer = [this](size_t i) {
    fake()->get_photo_thumbnail.Answer(i, fake()->get_photo_thumbnail.arg<0>(i),
                                       scoped_refptr<base::RefCountedString>());
  };
  answer(0);

  // What is on screen, in screen order, goes out first.
  int first = 0;
  int last = 0;
  const QRect shown(QPoint(0, 0), page->scroll_view()->viewport()->size());
  page->list()->list_layout()->geometry().EntriesInBand(shown.top(), shown.bottom() + 1, &first,
                                                        &last);
  ASSERT_EQ(0, first);
  ASSERT_GT(last, 4);
  ASSERT_LE(last, static_cast<int>(ThumbCache::kBatchSize));
  std::vector<int64> asked = Asked();
  EXPECT_EQ(Range(100, 100 + last), std::vector<int64>(asked.begin() + filler, asked.end()));
  // A page below waits in the background lane, nearest first.
  EXPECT_TRUE(covers()->photo_queue().foreground().empty());
  EXPECT_TRUE(Queued(100 + last));
  EXPECT_TRUE(Queued(100 + 2 * last - 1));
  EXPECT_FALSE(Queued(100 + 2 * last));

  // A jump to the end: the top's keys not sent yet leave the queue, those
  // in flight will not be decoded.
  page->list()->EnsureItemVisible(59);
  RunPending();
  EXPECT_FALSE(Queued(100 + last));
  EXPECT_TRUE(covers()->photo_queue().IsCancelled(AlbumPhotoKey(Id(kOwn), Id(100))));
  const QRect end_shown(page->list()->mapFrom(page->scroll_view()->viewport(), QPoint(0, 0)),
                        page->scroll_view()->viewport()->size());
  int end_first = 0;
  int end_last = 0;
  page->list()->list_layout()->geometry().EntriesInBand(end_shown.top(), end_shown.bottom() + 1,
                                                        &end_first, &end_last);
  ASSERT_EQ(60, end_last);
  ASSERT_GT(end_first, 2 * last);
  // Once the top's screen completes, the end's screen goes out in screen
  // order.
  const size_t sent = fake()->get_photo_thumbnail.size();
  for (size_t i = filler; i < sent; ++i) answer(i);
  asked = Asked();
  EXPECT_EQ(Range(100 + end_first, 160), std::vector<int64>(asked.begin() + sent, asked.end()));
}

// The tile of a photo whose thumbnail the service keeps failing while it
// answers well shows the failure mark once the cache gives up; one that
// failed while the service answered errors waits without a mark and comes
// when the service answers well again.
TEST_F(PhotoListPageTest, ATileWhoseThumbnailWillNotComeShowsTheFailureMark) {
  base::ManualRetryClock clock;
  LoadAlbums({Collection(kOwn, "mine")});
  PhotoListPage* page = MakePage(kOwn);
  LoadPhotos(kOwn, {1, 2});
  RunPending();
  auto& calls = fake()->get_photo_thumbnail;
  auto answer = [&calls](int64 photo, const std::string& bytes) {
    for (size_t i = calls.size(); i-- > 0;) {
      if (calls.arg<0>(i) != Id(photo) || !calls.waiting(i)) continue;
      scoped_refptr<base::RefCountedString> reply;
      if (!bytes.empty()) reply = new base::RefCountedString(bytes);
      return calls.Answer(i, Id(photo), reply);
    }
    return false;
  };
  auto middle = [](PhotoGridItem* tile) {
    QImage image(tile->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    tile->PaintTile(&painter);
    painter.end();
    const QRect place = GetPhotoItemGeometry(tile->size(), false).image;
    return image.copy(QRect(place.center() - QPoint(8, 8), QSize(16, 16)));
  };
  PhotoGridItem* stubborn = page->GetItem(0);
  PhotoGridItem* waiting = page->GetItem(1);
  ASSERT_NE(nullptr, stubborn);
  ASSERT_NE(nullptr, waiting);
  ASSERT_EQ(Id(1), stubborn->photo_id());
  const QImage empty = middle(stubborn);

  fake()->trouble = Brindle::WaitReason::kServiceErrors;
  ASSERT_TRUE(answer(2, std::string()));
  fake()->trouble = Brindle::WaitReason::kNone;
  for (int k = 0; k <= ThumbCache::kThumbnailRetries; ++k) {
    EXPECT_FALSE(stubborn->ShowsFailureMark()) << k;
    ASSERT_TRUE(answer(1, std::string())) << k;
    clock.Advance(3600 * 1000);
    RunPending();
  }
  EXPECT_TRUE(stubborn->ShowsFailureMark());
  EXPECT_FALSE(answer(1, std::string())) << "asked no more";
  EXPECT_NE(empty, middle(stubborn)) << "the mark is drawn";
  EXPECT_FALSE(waiting->ShowsFailureMark());
  EXPECT_EQ(empty, middle(waiting));

  fake()->NetworkBack();
  ASSERT_TRUE(answer(2, image_test::MakeJpeg(160, 120)));
  ASSERT_TRUE(RunUntil([&] { return waiting->HasPicture(); }));
  EXPECT_FALSE(waiting->ShowsFailureMark());
}

TEST_F(PhotoListPageTest, DragWritesTheSelectedPhotosInListOrderUnderTheProtobufFormat) {
  LoadAlbums({Collection(kOwn, "mine")});
  LoadPhotos(kOwn, {7, 8, 9});
  PhotoListPage* page = MakePage(kOwn);
  EXPECT_FALSE(page->CanDrag());
  Select({2, 0});
  ASSERT_TRUE(page->CanDrag());
  QMimeData data;
  page->WriteDragData(&data);
  const QByteArray bytes = data.data(QString::fromLatin1(GetProtobufClipboardFormat()));
  Protobuf::CollectionPhotoList list;
  ASSERT_TRUE(ReadPhotoDragData(bytes.constData(), bytes.size(), &list));
  EXPECT_EQ(Id(kOwn).ToBytes(), list.collection_id());
  ASSERT_EQ(2, list.photo_ids_size());
  EXPECT_EQ(Id(7).ToBytes(), list.photo_ids(0));
  EXPECT_EQ(Id(9).ToBytes(), list.photo_ids(1));
}

TEST_F(PhotoListPageTest, ModelEventsPatchTheListNamesAndCount) {
  LoadAlbums({Collection(kOwn, "mine"), Collection(5, "else")});
  LoadPhotos(kOwn, {7, 8, 9});
  PhotoListPage* page = MakePage(kOwn);
  // The names asked for together arrive as records.
  RunPending();
  ASSERT_EQ(1u, fake()->get_photos.size());
  ASSERT_TRUE(fake()->get_photos.AnswerLast(gui_test::PhotoList({7, 8, 9})));
  EXPECT_EQ(L"p8.jpg", page->GetItem(1)->name());

  page->OnAlbumPhotoAdded(Id(kOwn), Id(10));
  page->OnAlbumPhotoAdded(Id(kOwn), Id(10));
  page->OnAlbumPhotoAdded(Id(5), Id(11));
  EXPECT_EQ(4, page->list()->GetItemCount());
  EXPECT_EQ(" (4张)", Count());
  // The new photo's tile is made with the list's layout of this turn.
  RunPending();

  Select({3});
  page->OnAlbumPhotoRemoved(Id(kOwn), Id(8));
  EXPECT_EQ((std::vector<UniqueID>{Id(7), Id(9), Id(10)}), page->photo_ids());
  EXPECT_EQ(Id(10), page->GetItem(2)->photo_id());
  EXPECT_EQ(2, page->IndexOf(Id(10)));
  EXPECT_EQ(" (3张)", Count());
  EXPECT_TRUE(page->download_button()->isEnabled());

  for (int64 n : {7, 9, 10}) page->OnAlbumPhotoRemoved(Id(kOwn), Id(n));
  EXPECT_EQ(0, page->list()->GetItemCount());
  EXPECT_FALSE(page->download_button()->isEnabled());
  ASSERT_NE(nullptr, page->empty_tip());
  EXPECT_NE(nullptr, page->empty_tip()->link_button());
}

TEST_F(PhotoListPageTest, ABigAlbumMakesTilesOnlyNearTheViewFromCurrentData) {
  LoadAlbums({Collection(kOwn, "mine")});
  PhotoListPage* page = MakePage(kOwn);
  LoadPhotos(kOwn, Range(1, 3001));
  RunPending();
  ASSERT_EQ(3000, page->list()->GetItemCount());
  // Tiles exist near the view only; they are the list's only children.
  ASSERT_NE(nullptr, page->GetItem(0));
  EXPECT_EQ(Id(1), page->GetItem(0)->photo_id());
  EXPECT_EQ(nullptr, page->GetItem(2999));
  const int made = page->list()->GetMadeItemCount();
  EXPECT_GT(made, 0);
  EXPECT_LT(made, 200);
  EXPECT_EQ(made, static_cast<int>(page->list()->findChildren<PhotoGridItem*>().size()));

  // The names arrive while the end has no tiles: nothing to patch there.
  ASSERT_GE(fake()->get_photos.size(), 1u);
  scoped_refptr<Protobuf::PhotoList> names(new Protobuf::PhotoList);
  for (int64 n : Range(1, 3001)) *names->add_photos() = *gui_test::Photo(n);
  for (size_t i = 0; i < fake()->get_photos.size(); ++i) fake()->get_photos.Answer(i, names);
  EXPECT_EQ(L"p1.jpg", page->GetItem(0)->name());

  // The list paints the tiles; the hot one alone is shown, holding the
  // hover bar; scrolled far away, it gives it back.
  EXPECT_TRUE(page->GetItem(0)->painted_by_list());
  EXPECT_TRUE(page->GetItem(0)->isHidden());
  page->GetItem(0)->SetHot(true);
  ASSERT_EQ(page->GetItem(0), page->hover_bar()->parentWidget());
  EXPECT_FALSE(page->GetItem(0)->isHidden());
  EXPECT_TRUE(page->GetItem(1)->isHidden());

  // Locating the last photo makes its tile, selected, with its name.
  EXPECT_TRUE(page->LocatePhoto(Id(3000)));
  RunPending();
  PhotoGridItem* last = page->GetItem(2999);
  ASSERT_NE(nullptr, last);
  EXPECT_EQ(Id(3000), last->photo_id());
  EXPECT_EQ(L"p3000.jpg", last->name());
  EXPECT_TRUE(last->IsSelected());
  EXPECT_EQ(nullptr, page->GetItem(0));
  EXPECT_EQ(nullptr, page->hover_bar()->parentWidget());
  EXPECT_EQ(-1, page->list()->GetHotItemIndex());
  EXPECT_LT(page->list()->GetMadeItemCount(), 200);

  // Removing a photo far from the view and adding one keep the list and the
  // ids in step.
  page->OnAlbumPhotoRemoved(Id(kOwn), Id(5));
  page->OnAlbumPhotoAdded(Id(kOwn), Id(5000));
  RunPending();
  EXPECT_EQ(3000, page->list()->GetItemCount());
  EXPECT_EQ(std::vector<int>{2998}, page->list()->selection());
  ASSERT_NE(nullptr, page->GetItem(2999));
  EXPECT_EQ(Id(5000), page->GetItem(2999)->photo_id());
  EXPECT_EQ(Id(3000), page->GetItem(2998)->photo_id());

  // Back at the top, the tiles (refilled from those that were at the end)
  // show their own photos and names, unselected.
  EXPECT_TRUE(page->LocatePhoto(Id(1)));
  RunPending();
  for (int index : {1, 2, 3}) {
    PhotoGridItem* tile = page->GetItem(index);
    ASSERT_NE(nullptr, tile);
    EXPECT_EQ(Id(index + 1), tile->photo_id());
    EXPECT_EQ(L"p" + std::to_wstring(index + 1) + L".jpg", tile->name());
    EXPECT_EQ(QString::fromStdWString(tile->name()), tile->toolTip());
    EXPECT_FALSE(tile->IsSelected());
  }
}

TEST_F(PhotoListPageTest, LocateSelectsAListedPhotoOnly) {
  LoadAlbums({Collection(kOwn, "mine")});
  LoadPhotos(kOwn, Range(1, 41));
  PhotoListPage* page = MakePage(kOwn);
  Select({2});
  EXPECT_FALSE(page->LocatePhoto(Id(99)));
  EXPECT_EQ(std::vector<int>{2}, page->list()->selection());
  EXPECT_TRUE(page->LocatePhoto(Id(40)));
  EXPECT_EQ(std::vector<int>{39}, page->list()->selection());
  EXPECT_TRUE(page->download_button()->isEnabled());
  // Scrolled into view.
  const QRect bounds = page->list()->GetItemBounds(39);
  const QPoint top_left = page->list()->mapTo(page->scroll_view()->viewport(), bounds.topLeft());
  EXPECT_TRUE(page->scroll_view()->viewport()->rect().contains(top_left));
}

// Records what the photo detail is opened on, as "album/photo".
class OpenedPhotos : public SlideShowInterface {
 public:
  void SetCurrent(const UniqueID& album, const UniqueID& photo) override {
    opened.push_back(std::to_string(album.low) + "/" + std::to_string(photo.low));
  }
  std::vector<std::string> opened;
};

// A double click opens the photo clicked, whatever else is selected; Return
// and the menu's 打开 open the first photo selected. The page hands the
// hub the photo itself.
TEST_F(PhotoListPageTest, ADoubleClickOpensThePhotoClicked) {
  LoadAlbums({Collection(kOwn, "mine")});
  LoadPhotos(kOwn, {11, 12, 13, 14});
  PhotoListPage* page = MakePage(kOwn);
  OpenedPhotos show;
  world_->hub()->SetSlideShow(&show);
  Select({0, 2});
  EXPECT_TRUE(page->OnItemDoubleClicked(2));
  page->setFocus();
  QTest::keyClick(page, Qt::Key_Return);
  page->ExecuteCommand(PHOTO_MENU_OPEN);
  // Beside the tiles (no photo) nothing opens.
  EXPECT_TRUE(page->OnItemDoubleClicked(-1));
  world_->hub()->SetSlideShow(nullptr);
  EXPECT_EQ((std::vector<std::string>{"1/13", "1/11", "1/11"}), show.opened);
}

TEST_F(PhotoListPageTest, ArrowKeysMoveTheSelectionAndTheButtonsFollow) {
  LoadAlbums({Collection(kOwn, "mine")});
  LoadPhotos(kOwn, {1, 2, 3});
  PhotoListPage* page = MakePage(kOwn);
  Select({0, 1});
  page->OnSelectionChanged(page->list());
  Select({});
  page->list()->setFocus();
  // The list moves its selection without telling; the key goes on up.
  QTest::keyClick(page->list(), Qt::Key_Right);
  EXPECT_EQ(1u, page->list()->selection().size());
  EXPECT_TRUE(page->download_button()->isEnabled());
  EXPECT_TRUE(page->delete_button()->isEnabled());
}

TEST_F(PhotoListPageTest, EmptyAlbumsShowTheTipWithAButtonForOwnAlbumsOnly) {
  LoadAlbums({Collection(kOwn, "mine"), FriendAlbum(kFriend, 0)});
  LoadPhotos(kOwn, {});
  LoadPhotos(kFriend, {});
  PhotoListPage* page = MakePage(kOwn);
  ASSERT_NE(nullptr, page->empty_tip());
  EXPECT_NE(nullptr, page->empty_tip()->link_button());
  Open(kFriend);
  ASSERT_NE(nullptr, page->empty_tip());
  EXPECT_EQ(nullptr, page->empty_tip()->link_button());
}

TEST_F(PhotoListPageTest, AnAlbumTheModelDoesNotKnowGivesAnEmptyOwnPage) {
  LoadAlbums({Collection(kOwn, "mine")});
  gui_test::CheckLog checks;
  PhotoListPage* page = MakePage(77);
  EXPECT_TRUE(page->album_id().IsUnset());
  EXPECT_EQ(1, page->title_view()->mode());
  EXPECT_EQ(0, page->list()->GetItemCount());
  EXPECT_EQ(0u, fake()->get_album_photo_list.size());
}

TEST_F(PhotoListPageTest, TheNavigatorMakesThePageAndHandsItTheAlbum) {
  RegisterAppPageFactories(root()->makers(), page_context());
  LoadAlbums({Collection(kOwn, "mine")});
  LoadPhotos(kOwn, {1, 2});
  NavigationParams params("display");
  params.SetUniqueID(kAlbumParamKey, Id(kOwn));
  ASSERT_TRUE(root()->navigator()->NavigateWithParamsObject(kPhotosPageId, &params));
  PhotoListPage* page = dynamic_cast<PhotoListPage*>(root()->navigator()->GetPage(kPhotosPageId));
  ASSERT_NE(nullptr, page);
  EXPECT_EQ(Id(kOwn), page->album_id());
  EXPECT_EQ(Id(kOwn), world_->hub()->GetCurrentAlbumId());
  // Built once in a view tree (the fake host leaves it where it is).
  EXPECT_EQ(nullptr, page->list());
  QWidget container;
  page->setParent(&container);
  ASSERT_NE(nullptr, page->list());
  EXPECT_EQ(2, page->list()->GetItemCount());
  root()->navigator()->DestroyAllPages();
}

// The grid fills the page's plain background and paints the part of the
// header band it covers itself, so that it is opaque (it scrolls by moving
// its pixels) and the page looks as it would with the page painted behind
// a see-through grid.
TEST_F(PhotoListPageTest, TheGridIsOpaqueAndShowsThePageBehindIt) {
  LoadAlbums({Collection(kOwn, "holiday")});
  LoadPhotos(kOwn, Range(1, 61));
  MakePage(kOwn);
  RunPending();
  ScrollingListCtrl* list = page_->list();
  ASSERT_TRUE(list->background_color().isValid());
  EXPECT_TRUE(list->testAttribute(Qt::WA_OpaquePaintEvent));
  for (const int scroll : {0, 37}) {
    SCOPED_TRACE(scroll);
    page_->scroll_view()->vertical_scroll_bar()->ScrollToPosition(scroll);
    RunPending();
    const QImage opaque = parent_->grab().toImage();
    const QColor fill = list->background_color();
    list->SetBackgroundColor(QColor());
    list->SetBackdrop(nullptr, QRect(), nullptr);
    const QImage see_through = parent_->grab().toImage();
    EXPECT_TRUE(opaque == see_through);
    // Back as the page had it.
    list->SetBackgroundColor(fill);
    page_->resize(801, 600);
    page_->resize(800, 600);
    RunPending();
    EXPECT_TRUE(list->testAttribute(Qt::WA_OpaquePaintEvent));
  }
}

TEST_F(PhotoListPageTest, ScreenshotWithThumbnails) {
  LoadAlbums({Collection(kOwn, "holiday")});
  LoadPhotos(kOwn, Range(1, 13));
  PhotoListPage* page = MakePage(kOwn);
  RunPending();
  fake()->get_photos.AnswerLast(gui_test::PhotoList({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
  auto& thumbnails = fake()->get_photo_thumbnail;
  for (size_t i = 0; i < thumbnails.size(); ++i) {
    const std::string jpeg = image_test::MakeJpeg(160 + 10 * static_cast<int>(i), 120);
    thumbnails.Answer(i, thumbnails.arg<0>(i),
                      scoped_refptr<base::RefCountedString>(new base::RefCountedString(jpeg)));
  }
  ASSERT_TRUE(RunUntil([this]() { return covers()->photo_count() >= 12; }));
  RunPending();
  Select({1});
  page->OnSelectionChanged(page->list());
  const QString path = QDir(QStringLiteral(BRINDLE_PHOTO_LIST_ARTEFACT_DIR))
                           .filePath(QStringLiteral("photo_list_page.png"));
  EXPECT_TRUE(parent_->grab().save(path));
  EXPECT_FALSE(covers()->PeekPhotoThumbnail(Id(3)).isNull());
}

}  // namespace
