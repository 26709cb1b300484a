// A turned photo is shown turned wherever its thumbnail appears: the task
// tiles, the photo detail's strip and the album cover; and a photo whose
// record says it stands turned shows so on its task tile. The program's
// controller, thumbnail cache (its work run at once) and data modules over
// the fake data layer.

#include <memory>

#include <QBuffer>
#include <QColor>
#include <QImage>

#include "brindle/data/albums.h"
#include "brindle/data/gui_data_manager.h"
#include "brindle/data/photos.h"
#include "brindle/data/thumb_cache.h"
#include "brindle/gui/controls/button_strip_view.h"
#include "brindle/gui/list/list_ctrl.h"
#include "brindle/gui/photo_view/slide_show_controller.h"
#include "brindle/gui/photo_view/thumbnail_strip_view.h"
#include "brindle/gui/tasks/task_list_data.h"
#include "brindle/gui/tasks/task_view_item.h"
#include "brindle/shell/program_root.h"
#include "brindle/shell/workflow_controller.h"
#include "gtest/gtest.h"
#include "tests/gui_common/fake_data_layer.h"
#include "tests/gui_common/gui_test.h"
#include "tests/gui_common/wire_messages.h"
#include "tests/gui_photo/photo_detail_test_util.h"
#include "tests/gui_tasks/task_test_support.h"
#include "tests/gui_theme/fake_clock_timer.h"
#include "tests/thumbnails/thumb_test_support.h"

namespace {

using task_test::Id;

const QRgb kLeft = qRgb(220, 0, 0);
const QRgb kRight = qRgb(0, 0, 220);

// A landscape picture, red on the left and blue on the right, as PNG bytes.
scoped_refptr<base::RefCountedString> TwoColourPicture() {
  QImage image(200, 100, QImage::Format_RGB32);
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) image.setPixel(x, y, x < 100 ? kLeft : kRight);
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return new base::RefCountedString(png.toStdString());
}

// Whether `colour` is (close to) `expected`.
bool Near(QRgb colour, QRgb expected) {
  return std::abs(qRed(colour) - qRed(expected)) < 24 &&
         std::abs(qGreen(colour) - qGreen(expected)) < 24 &&
         std::abs(qBlue(colour) - qBlue(expected)) < 24;
}

// How a picture of two halves stands in `area`: "red|blue" for red on the
// left and blue on the right, "blue/red" for blue on top and red below; "?"
// for anything else.
std::string Halves(const QImage& image, const QRect& area) {
  if (image.isNull()) return "none";
  auto name = [&](int x, int y) -> std::string {
    const QRgb colour = image.pixel(area.x() + x, area.y() + y);
    return Near(colour, kLeft) ? "red" : Near(colour, kRight) ? "blue" : "?";
  };
  const int w = area.width(), h = area.height();
  const std::string left = name(w / 4, h / 3), right = name(w * 3 / 4, h / 3);
  if (left != right) return left + "|" + right;
  return name(w / 2, h / 8) + "/" + name(w / 2, h / 2 + h / 8);
}
std::string Halves(const QImage& image) { return Halves(image, image.rect()); }

class Controller : public WorkflowController {
 public:
  using WorkflowController::WorkflowController;
  void RunUpdateCheck() override {}
  void QuitUiLoop() override {}

 private:
  ~Controller() override = default;
};

class TurnedPhotoTest : public gui_test::FakeDataLayerTest {
 protected:
  TurnedPhotoTest() : work_(std::make_shared<thumb_test::WorkQueue>()), modules_(work_) {
    root_options().modules = &modules_;
  }

  void SetUp() override {
    FakeDataLayerTest::SetUp();
    controller_ = new Controller(root()->controller_parts());
    controller_->Init();
    list_ = std::make_unique<ListCtrl>();
    list_->resize(800, 400);
    cancel_strip_ = new ButtonStripView;
    host_.strip_ = cancel_strip_;
    model_ =
        std::make_unique<TaskListData>(page_context().data(), *page_context().theme(), list_.get(),
                                       &host_, clock_.CreateTimer(), clock_.CreateTimer());
    strip_ = std::make_unique<ThumbnailStripView>(page_context());
    strip_->resize(902, 56);
  }
  void TearDown() override {
    strip_.reset();
    model_->Detach();
    list_.reset();
    delete cancel_strip_;
    model_.reset();
    controller_->Shutdown();
    RunPending();
    controller_ = nullptr;
    FakeDataLayerTest::TearDown();
  }

  ThumbCache* cache() { return root()->modules()->GetThumbCache(); }
  PhotosModel* photos() { return root()->modules()->GetPhotosModel(); }

  // Answers every waiting thumbnail request of `photo`.
  void AnswerThumbnails(int64 photo) {
    auto& calls = fake()->get_photo_thumbnail;
    for (size_t i = 0; i < calls.size(); ++i) {
      if (calls.arg<0>(i) == Id(photo) && calls.waiting(i))
        calls.Answer(i, Id(photo), TwoColourPicture());
    }
    RunPending();
  }

  // What tile `task` paints in its thumbnail area.
  std::string Tile(int64 task) {
    TaskViewItem* tile = model_->GetUploadTile(Id(task));
    if (!tile) return "no tile";
    // The points read lie above the caption strip over the area's bottom.
    return Halves(tile->grab().toImage(), TaskViewItem::ThumbnailArea(tile->size()));
  }

  std::shared_ptr<thumb_test::WorkQueue> work_;
  thumb_test::ThumbModules modules_;
  scoped_refptr<Controller> controller_;
  FakeClock clock_;
  task_test::FakeHost host_;
  std::unique_ptr<ListCtrl> list_;
  ButtonStripView* cancel_strip_ = nullptr;
  std::unique_ptr<TaskListData> model_;
  std::unique_ptr<ThumbnailStripView> strip_;
};

TEST_F(TurnedPhotoTest, ShownTurnedOnTheTilesInTheStripAndOnTheCover) {
  // Album 900, its cover photo 101 (upright), and photo 102 whose record
  // says it stands turned a quarter clockwise (EXIF 6); both are being
  // uploaded.
  AlbumsModel* albums = root()->modules()->GetAlbumsModel();
  albums->GetAllAlbumIds(nullptr);
  scoped_refptr<Protobuf::CollectionList> list(new Protobuf::CollectionList);
  Protobuf::Collection* album = list->add_collection();
  album->set_name("album");
  album->set_id(Id(900).ToBytes());
  album->set_face_photoid(Id(101).ToBytes());
  ASSERT_TRUE(fake()->get_all_albums.AnswerLast(list));
  albums->GetAlbumPhotoIds(Id(900), nullptr);
  ASSERT_TRUE(fake()->get_album_photo_list.AnswerLast(Id(900), gui_test::IdList({101, 102})));
  photo_test::AddPhotoRecord(root()->modules(), 101);

  model_->RequestTasks();
  ASSERT_TRUE(
      fake()->get_all_upload_tasks.AnswerLast(task_test::Tasks({{1, 101}, {2, 102}}), true));
  scoped_refptr<Protobuf::PhotoList> names(new Protobuf::PhotoList);
  *names->add_photos() = *gui_test::Photo(101);
  *names->add_photos() = *gui_test::Photo(102, 6);
  ASSERT_TRUE(fake()->get_photos.AnswerLast(names));
  ASSERT_TRUE(fake()->get_all_export_tasks.AnswerLast(task_test::Tasks({}), false));
  list_->show();
  list_->FlushLayout();
  RunPending();
  AnswerThumbnails(101);
  AnswerThumbnails(102);
  EXPECT_EQ("red|blue", Tile(1));
  EXPECT_EQ("red/blue", Tile(2)) << "photo 102 stands as its record says";

  // The photo detail of 101: the strip crops the cache's thumbnail.
  root()->slide_show()->SetCurrent(Id(900), Id(101));
  EXPECT_EQ("red|blue", Halves(strip_->GetStripThumbnail(Id(101))));
  // The album's cover.
  cache()->GetAlbumThumbnail(Id(900), false);
  RunPending();
  AnswerThumbnails(101);
  EXPECT_EQ("red|blue", Halves(cache()->GetAlbumThumbnail(Id(900), false)));

  // Turned as the rotate button turns it, a quarter anticlockwise: the
  // right side (blue) on top, everywhere.
  cache()->StartRotateThumbnail(Id(101), 270);
  RunPending();
  EXPECT_EQ("blue/red", Halves(strip_->GetStripThumbnail(Id(101))));
  EXPECT_EQ("blue/red", Tile(1));
  EXPECT_EQ("blue/red", Halves(cache()->GetAlbumThumbnail(Id(900), false)));
  int32 orientation = 0;
  ASSERT_TRUE(photos()->GetPhotoOrientation(Id(101), &orientation));
  EXPECT_EQ(8, orientation);

  // Turned elsewhere (the service's record now says upside down): the
  // thumbnail is fetched again and the strip crops the new one.
  photos()->UpdatePhoto(PhotoRecordFromPhoto(*gui_test::Photo(101, 3)));
  RunPending();
  AnswerThumbnails(101);
  EXPECT_EQ("blue|red", Halves(strip_->GetStripThumbnail(Id(101))));
  EXPECT_EQ("blue|red", Tile(1));
}

}  // namespace
