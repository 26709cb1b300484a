// Thumbnails on task tiles: asked for when a tile is shown, under the
// model's own key, and painted from the thumbnail cache.

#include <memory>
#include <set>
#include <vector>

#include <gtest/gtest.h>
#include <QImage>

#include "brindle/data/gui_data_manager.h"
#include "brindle/data/thumb_cache.h"
#include "brindle/gui/controls/button_strip_view.h"
#include "brindle/gui/list/list_ctrl.h"
#include "brindle/gui/tasks/task_list_data.h"
#include "brindle/gui/tasks/task_view_item.h"
#include "brindle/shell/program_root.h"
#include "tests/gui_common/fake_data_layer.h"
#include "tests/gui_common/gui_test.h"
#include "tests/gui_common/wire_messages.h"
#include "tests/gui_tasks/task_test_support.h"
#include "tests/gui_theme/fake_clock_timer.h"
#include "tests/image/test_images.h"
#include "tests/thumbnails/thumb_test_support.h"

namespace {

using task_test::FakeHost;
using task_test::Id;
using task_test::Tasks;

class TaskThumbnailTest : public gui_test::FakeDataLayerTest {
 protected:
  TaskThumbnailTest() : work_(std::make_shared<thumb_test::WorkQueue>()), modules_(work_) {
    root_options().modules = &modules_;
  }

  void SetUp() override {
    FakeDataLayerTest::SetUp();
    root()->modules()->InitModules();
    list_ = std::make_unique<ListCtrl>();
    list_->resize(800, 400);
    strip_ = new ButtonStripView;
    host_.strip_ = strip_;
    model_ =
        std::make_unique<TaskListData>(page_context().data(), *page_context().theme(), list_.get(),
                                       &host_, clock_.CreateTimer(), clock_.CreateTimer());
  }
  void TearDown() override {
    model_->Detach();
    list_.reset();
    delete strip_;
    model_.reset();
    root()->modules()->ShutdownModules();
    RunPending();
    FakeDataLayerTest::TearDown();
  }

  ThumbCache* cache() { return root()->modules()->GetThumbCache(); }
  gui_test::Calls<DataLayer::PhotoDataCallback, UniqueID, int>& thumbnails() {
    return fake()->get_photo_thumbnail;
  }
  // The photos asked for so far, as their low halves.
  std::set<int64> Asked() {
    std::set<int64> asked;
    for (size_t i = 0; i < thumbnails().size(); ++i) asked.insert(thumbnails().arg<0>(i).low);
    return asked;
  }
  void AnswerThumbnail(int64 photo) {
    for (size_t i = 0; i < thumbnails().size(); ++i) {
      if (thumbnails().arg<0>(i) != Id(photo) || !thumbnails().waiting(i)) continue;
      scoped_refptr<base::RefCountedString> bytes(
          new base::RefCountedString(image_test::MakeJpeg(200, 150)));
      ASSERT_TRUE(thumbnails().Answer(i, Id(photo), bytes));
      return;
    }
    FAIL() << "photo " << photo << " was not asked for";
  }
  // Uploads 1..count of photos 101.., the last also downloaded (task 9000).
  void Load(int count) {
    scoped_refptr<Protobuf::TaskList> uploads(new Protobuf::TaskList);
    for (int i = 1; i <= count; ++i) *uploads->add_tasks() = Tasks({{i, 100 + i}})->tasks(0);
    model_->RequestTasks();
    ASSERT_TRUE(fake()->get_all_upload_tasks.AnswerLast(uploads, true));
    ASSERT_TRUE(fake()->get_photos.AnswerLast(gui_test::PhotoList({})));
    ASSERT_TRUE(fake()->get_all_export_tasks.AnswerLast(Tasks({{9000, 101}}), false));
    ASSERT_TRUE(fake()->get_photos.AnswerLast(gui_test::PhotoList({})));
  }
  void ShowList() {
    list_->show();
    list_->FlushLayout();
    RunPending();
  }
  // Whether the tile's thumbnail area shows the cached thumbnail of its
  // photo (drawn 1:1 into the area, above the caption strip).
  bool PaintsThumbnail(TaskViewItem* tile) {
    const QImage thumbnail = cache()->PeekPhotoThumbnail(tile->photo_id());
    const QImage render = tile->grab().toImage();
    const QRect area = TaskViewItem::ThumbnailArea(tile->size());
    if (thumbnail.isNull() || thumbnail.size() != area.size()) return false;
    for (const QPoint& point : {QPoint(5, 5), QPoint(64, 40), QPoint(120, 90)}) {
      if (render.pixel(area.topLeft() + point) != thumbnail.pixel(point)) return false;
    }
    return true;
  }

  std::shared_ptr<thumb_test::WorkQueue> work_;
  thumb_test::ThumbModules modules_;
  FakeClock clock_;
  FakeHost host_;
  std::unique_ptr<ListCtrl> list_;
  ButtonStripView* strip_ = nullptr;
  std::unique_ptr<TaskListData> model_;
};

TEST_F(TaskThumbnailTest, ShownTilesAskUnderTheModelsKeyAndPaintFromTheCache) {
  Load(3);
  // Nothing is asked while the tiles are only built.
  EXPECT_TRUE(thumbnails().empty());
  ShowList();
  EXPECT_EQ((std::set<int64>{101, 102, 103}), Asked());
  const UniqueID key = model_->thumbnail_key();
  EXPECT_TRUE(key.IsValid());
  EXPECT_TRUE(cache()->photo_queue().IsInFlight(AlbumPhotoKey(key, Id(101))));
  // Each model asks under a key of its own.
  TaskListData other(page_context().data(), *page_context().theme(), nullptr, nullptr,
                     clock_.CreateTimer(), clock_.CreateTimer());
  EXPECT_NE(key, other.thumbnail_key());

  TaskViewItem* upload = model_->GetUploadTile(Id(1));
  TaskViewItem* download = model_->GetExportTile(Id(9000));
  EXPECT_FALSE(PaintsThumbnail(upload));
  AnswerThumbnail(101);
  RunPending();
  ASSERT_FALSE(cache()->PeekPhotoThumbnail(Id(101)).isNull());
  // Both tiles of the photo paint it; the others still wait for theirs.
  EXPECT_TRUE(PaintsThumbnail(upload));
  EXPECT_TRUE(PaintsThumbnail(download));
  EXPECT_FALSE(PaintsThumbnail(model_->GetUploadTile(Id(2))));
}

// Tiles far from the visible part are not shown and ask for nothing.
TEST_F(TaskThumbnailTest, OnlyTilesNearTheVisiblePartAsk) {
  Load(300);
  ShowList();
  const std::set<int64> asked = Asked();
  EXPECT_TRUE(asked.count(101));
  EXPECT_FALSE(asked.count(400));
  EXPECT_LT(asked.size(), 100u);
  // Showing a tile again asks again only when the cache lacks its thumbnail.
  AnswerThumbnail(101);
  RunPending();
  const size_t before = thumbnails().size();
  TaskViewItem* tile = model_->GetUploadTile(Id(1));
  tile->hide();
  tile->show();
  EXPECT_EQ(before, thumbnails().size());
}

}  // namespace
