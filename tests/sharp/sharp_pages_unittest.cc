// The album, photo and task pages on a 2x screen (offscreen Qt with a scale
// factor of 2): the tiles on screen show their thumbnail or cover at once,
// then a picture of their device pixels made of the photo's display copy,
// asked for a few at a time and only for what is on screen; the screen
// checks find no photo blown up once they came, and find the thumbnails
// blown up before.

#include <algorithm>
#include <set>
#include <vector>

#include <QApplication>

#include "brindle/gui/controls/scroll/extensive_scroll_bar.h"
#include "brindle/gui/controls/scroll/extensive_scroll_view.h"
#include "brindle/gui/tasks/task_view_item.h"
#include "tests/sharp/sharp_page_test.h"

namespace sharp_test {
namespace {

using gui_test::Collection;

std::vector<int64> Range(int64 from, int64 to) {
  std::vector<int64> ids;
  for (int64 n = from; n < to; ++n) ids.push_back(n);
  return ids;
}

class SharpPagesTest : public SharpPageTest {
 protected:
  void SetUp() override {
    SharpPageTest::SetUp();
    ASSERT_EQ(2.0, qApp->devicePixelRatio()) << "run with QT_SCALE_FACTOR=2";
  }

  // The photos of the page's tiles on screen now.
  std::set<int64> OnScreen(PhotoListPage* page) {
    return TilesOnScreen(page->list(), page->scroll_view(), [page](int i) -> int64 {
      return i < static_cast<int>(page->photo_ids().size()) ? page->photo_ids()[i].low : -1;
    });
  }
  std::set<int64> OnScreen(TaskPage* page) {
    page->list()->FlushLayout();
    return TilesOnScreen(page->list(), page->scroll_view(), [page](int i) -> int64 {
      auto* tile = qobject_cast<TaskViewItem*>(page->list()->GetItemAt(i));
      return tile ? tile->photo_id().low : -1;
    });
  }
};

// The two pages of photo tiles, each over photos 1..200: an album's photo
// page and the task page of as many uploads.
enum class Tiles { kAlbum, kTasks };

class SharpTilePagesTest : public SharpPagesTest, public testing::WithParamInterface<Tiles> {
 protected:
  void MakeTilePage() {
    if (GetParam() == Tiles::kTasks) {
      tasks_ = MakeTaskPage(Range(1, 201));
      return;
    }
    LoadAlbums({Collection(1, "holiday")});
    LoadPhotos(1, Range(1, 201));
    photos_ = MakePhotoPage(1);
    ASSERT_EQ(200, photos_->list()->GetItemCount());
  }
  std::set<int64> OnScreen() {
    return photos_ ? SharpPagesTest::OnScreen(photos_) : SharpPagesTest::OnScreen(tasks_);
  }
  void ScrollToTheEnd() {
    ScrollingListCtrl* list = photos_ ? photos_->list() : tasks_->list();
    ExtensiveScrollView* view = photos_ ? photos_->scroll_view() : tasks_->scroll_view();
    view->vertical_scroll_bar()->ScrollToPosition(list->height());
  }

  PhotoListPage* photos_ = nullptr;
  TaskPage* tasks_ = nullptr;
};

INSTANTIATE_TEST_SUITE_P(Pages, SharpTilePagesTest, testing::Values(Tiles::kAlbum, Tiles::kTasks),
                         [](const testing::TestParamInfo<Tiles>& info) {
                           return info.param == Tiles::kAlbum ? "Photos" : "Tasks";
                         });

TEST_P(SharpTilePagesTest, TilesOnScreenBecomeSharp) {
  MakeTilePage();
  const std::set<int64> shown = OnScreen();
  ASSERT_FALSE(shown.empty());
  ASSERT_FALSE(shown.count(200));
  // Nothing but thumbnails until they are held.
  EXPECT_TRUE(displays().empty());
  ASSERT_TRUE(AnswerThumbnails(shown.size()));
  RunPending();
  // The thumbnails show at once, blown up.
  EXPECT_FALSE(BlownUpPhotos().empty());

  const std::vector<int64> asked = AnswerDisplays();
  EXPECT_EQ(shown, std::set<int64>(asked.begin(), asked.end()));
  EXPECT_EQ(shown.size(), asked.size()) << "a photo asked twice";
  for (int64 photo : shown) {
    EXPECT_EQ(
        QSize(260, 260),
        covers()->PeekSharpPicture(SharpTiles::Kind::kPhoto, Id(photo), QSize(260, 260)).size());
  }
  RunPending();
  const std::vector<look::Finding> blown_up = BlownUpPhotos();
  EXPECT_TRUE(blown_up.empty()) << look::Describe(blown_up).toStdString();
}

TEST_P(SharpTilePagesTest, ScrolledAwayTheirFetchesAreLetGoOfAndTheNewScreenIsAsked) {
  MakeTilePage();
  ASSERT_TRUE(AnswerThumbnails(OnScreen().size()));
  const SharpTiles& sharp = covers()->sharp_tiles();
  ASSERT_TRUE(RunUntil([&] { return sharp.under_way_count() == sharp.limits().fetches; }));
  const size_t asked_before = displays().size();

  ScrollToTheEnd();
  RunPending();
  const std::set<int64> shown = OnScreen();
  ASSERT_TRUE(shown.count(200));
  // What was under way for the first screen went with it.
  EXPECT_EQ(0u, sharp.under_way_count());
  EXPECT_EQ(shown.size(), sharp.tile_count());
  ASSERT_TRUE(AnswerThumbnails(covers()->photo_count() + shown.size()));
  // The old screen's late answers make nothing.
  const std::string jpeg = thumb_test::QuartersJpeg(1024, 768);
  for (size_t i = 0; i < asked_before; ++i) displays().Answer(i, displays().arg<0>(i), Bytes(jpeg));
  RunPending();
  EXPECT_EQ(0u, sharp.kept_count());
  const std::vector<int64> asked = AnswerDisplays();
  EXPECT_EQ(shown, std::set<int64>(asked.begin(), asked.end()));
  RunPending();
  const std::vector<look::Finding> blown_up = BlownUpPhotos();
  EXPECT_TRUE(blown_up.empty()) << look::Describe(blown_up).toStdString();
}

TEST_F(SharpPagesTest, CoversBecomeSharp) {
  LoadAlbums({Collection(1, "holiday", Protobuf::NONE, 11),
              Collection(2, "trip", Protobuf::NONE, 12), Collection(3, "empty")});
  MakeAlbumPage();
  ASSERT_TRUE(RunUntil([&] { return thumbnails().size() >= 2; }));
  const std::string jpeg = thumb_test::QuartersJpeg(200, 150);
  for (size_t i = 0; i < thumbnails().size(); ++i)
    thumbnails().Answer(i, thumbnails().arg<0>(i), Bytes(jpeg));
  ASSERT_TRUE(RunUntil([&] { return covers()->album_count() == 2; }));
  RunPending();
  EXPECT_FALSE(BlownUpPhotos().empty());

  const std::vector<int64> asked = AnswerDisplays();
  EXPECT_EQ((std::set<int64>{11, 12}), std::set<int64>(asked.begin(), asked.end()));
  EXPECT_EQ(QSize(260, 200),
            covers()->PeekSharpPicture(SharpTiles::Kind::kCover, Id(1), QSize(260, 200)).size());
  RunPending();
  const std::vector<look::Finding> blown_up = BlownUpPhotos();
  EXPECT_TRUE(blown_up.empty()) << look::Describe(blown_up).toStdString();
}

TEST_F(SharpPagesTest, AHiddenPageHasNothingSharpenedAndKeepsWhatWasMade) {
  LoadAlbums({Collection(1, "holiday")});
  LoadPhotos(1, Range(1, 5));
  PhotoListPage* page = MakePhotoPage(1);
  ASSERT_TRUE(AnswerThumbnails(4));
  ASSERT_EQ(4u, AnswerDisplays().size());
  const SharpTiles& sharp = covers()->sharp_tiles();
  EXPECT_EQ(4u, sharp.tile_count());
  page->hide();
  EXPECT_EQ(0u, sharp.tile_count());
  EXPECT_EQ(4u, sharp.kept_count());
  page->show();
  RunPending();
  EXPECT_EQ(4u, sharp.tile_count());
  EXPECT_TRUE(sharp.Settled());
  EXPECT_EQ(4u, displays().size());
}

// A hidden task page lets go of what it asked for, and asks again once shown.
TEST_F(SharpPagesTest, AHiddenTaskPageAsksNothingUntilShownAgain) {
  TaskPage* page = MakeTaskPage({101, 102, 103, 104});
  ASSERT_TRUE(AnswerThumbnails(4));
  const SharpTiles& sharp = covers()->sharp_tiles();
  ASSERT_TRUE(RunUntil([&] { return sharp.under_way_count() == sharp.limits().fetches; }));
  ASSERT_EQ(sharp.limits().fetches, displays().size());
  page->hide();
  EXPECT_EQ(0u, sharp.tile_count());
  EXPECT_EQ(0u, sharp.under_way_count());
  // Their answers make nothing, and nothing more is asked.
  const std::string jpeg = thumb_test::QuartersJpeg(1024, 768);
  for (size_t i = 0; i < displays().size(); ++i)
    displays().Answer(i, displays().arg<0>(i), Bytes(jpeg));
  RunPending();
  EXPECT_EQ(sharp.limits().fetches, displays().size());
  EXPECT_EQ(0u, sharp.kept_count());

  page->show();
  RunPending();
  EXPECT_EQ(4u, sharp.tile_count());
  const std::vector<int64> asked = AnswerDisplays();
  EXPECT_EQ((std::set<int64>{101, 102, 103, 104}), std::set<int64>(asked.begin(), asked.end()));
}

// A running tile's percentage, whatever its value, stays on the tile's
// photo: its last glyph never runs off the picture under it.
TEST_F(SharpPagesTest, ARunningTilesPercentageStaysOnItsPhoto) {
  TaskPage* page = MakeTaskPage({101, 102}, Protobuf::Task::ST_Runing);
  ASSERT_TRUE(AnswerThumbnails(2));
  AnswerDisplays();
  RunPending();
  for (int percent : {0, 1, 9, 10, 55, 99, 100}) {
    SCOPED_TRACE(percent);
    for (int64 photo : {101, 102}) {
      TaskViewItem* tile = page->model()->GetUploadTile(task_test::Id(photo));
      ASSERT_TRUE(tile);
      tile->StoreProgress(percent);
    }
    for (const look::Finding& f : look::CheckScreen(parent_.get(), look::CheckOptions())) {
      EXPECT_NE(look::Finding::OVERLAP, f.kind)
          << f.where.toStdString() << ": " << f.detail.toStdString();
    }
  }
}

}  // namespace
}  // namespace sharp_test
