#include "brindle/gui/details/photo_overlay_view.h"

#include <memory>

#include <QApplication>
#include <QKeyEvent>

#include "brindle/gui/controls/bitmap_button.h"
#include "brindle/gui/details/exif_panel_view.h"
#include "brindle/gui/details/image_display_view.h"
#include "brindle/gui/details/slide_show_controller.h"
#include "brindle/gui/details/thumbnail_strip_view.h"
#include "brindle/gui/frame/main_ui_hub.h"
#include "brindle/gui/themes/ui_texts.h"
#include "brindle/gui/view_ids.h"
#include "gtest/gtest.h"
#include "tests/gui_photo/photo_detail_test_util.h"

namespace {

using photo_test::Id;
using photo_test::Picture;

class PhotoOverlayViewTest : public photo_test::PhotoDetailTest {
 protected:
  void SetUp() override {
    PhotoDetailTest::SetUp();
    hub_ = MainUIHub::GetInstance();
    hub_->Init();
    show_ = std::make_unique<SlideShowController>();
    hub_->SetSlideShow(show_.get());
    window_ = std::make_unique<QWidget>();
    window_->setGeometry(40, 50, 1000, 700);
    top_bar_ = new QWidget(window_.get());
    top_bar_registration_ = std::make_unique<ScopedViewRegistration>(VIEW_ID_TOP_BAR, top_bar_);
    overlay_ = new PhotoOverlayView(window_.get());
    overlay_->setGeometry(0, 0, 1000, 700);
    overlay_->hide();
    window_->show();
  }
  void TearDown() override {
    hub_->SetSlideShow(nullptr);
    top_bar_registration_.reset();
    window_.reset();
    show_.reset();
    hub_->Reset();
    PhotoDetailTest::TearDown();
  }

  ImageDisplayView* image() { return overlay_->pane()->image(); }

  void Key(int key) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(image(), &press);
  }

  MainUIHub* hub_ = nullptr;
  std::unique_ptr<SlideShowController> show_;
  std::unique_ptr<QWidget> window_;
  QWidget* top_bar_ = nullptr;
  std::unique_ptr<ScopedViewRegistration> top_bar_registration_;
  PhotoOverlayView* overlay_ = nullptr;
};

TEST_F(PhotoOverlayViewTest, OpeningAndLeaving) {
  photo_test::LoadAlbum(fake(), 7, Protobuf::NONE, {1, 2, 3});
  for (int n : {1, 2, 3}) photo_test::AddPhotoRecord(n);
  hub_->OpenPhotoDetail(Id(7), Id(1));
  EXPECT_TRUE(overlay_->isVisible());
  EXPECT_TRUE(overlay_->shown());
  EXPECT_FALSE(top_bar_->isVisible());
  EXPECT_TRUE(window_->isFullScreen());
  EXPECT_EQ(image()->photo(), Id(1));
  EXPECT_EQ(overlay_->title()->accessibleName(),
            UiText(IDS_PHOTO_TITLE_OWN) + "album - p1.jpg");
  EXPECT_TRUE(overlay_->pane()->toolbar()->note_button()->isEnabled());

  image()->SetPhotoImage(Id(1), Picture(1366, 1024));
  window_->grab().save(QStringLiteral(BRINDLE_PHOTO_ARTEFACT_DIR "/photo_detail.png"));

  // The slider follows the zoom; moving it zooms.
  EXPECT_EQ(overlay_->pane()->toolbar()->slider()->GetValue(), image()->zoom_model()->GetLevel());
  overlay_->pane()->toolbar()->OnRangeValueChanged(overlay_->pane()->toolbar()->slider(), 12);
  EXPECT_FLOAT_EQ(image()->zoom_model()->GetPercent(), 100);

  Key(Qt::Key_Right);
  EXPECT_EQ(image()->photo(), Id(2));
  Key(Qt::Key_Space);
  EXPECT_EQ(image()->photo(), Id(3));
  Key(Qt::Key_Left);
  EXPECT_EQ(image()->photo(), Id(2));

  Key(Qt::Key_Escape);
  EXPECT_FALSE(overlay_->isVisible());
  EXPECT_FALSE(overlay_->shown());
  EXPECT_TRUE(top_bar_->isVisible());
  EXPECT_FALSE(window_->isFullScreen());
  EXPECT_EQ(window_->geometry(), QRect(40, 50, 1000, 700));
  // Hiding emptied the view and reset the slide show.
  EXPECT_TRUE(image()->photo().IsUnset());
  EXPECT_TRUE(image()->bitmap().isNull());
  EXPECT_TRUE(show_->window().empty());

  // A second opening starts afresh.
  hub_->OpenPhotoDetail(Id(7), Id(3));
  EXPECT_EQ(image()->photo(), Id(3));
  EXPECT_TRUE(window_->isFullScreen());
}

TEST_F(PhotoOverlayViewTest, SharedAlbumTitleAndNoteButton) {
  photo_test::LoadAlbum(fake(), 7, Protobuf::LINKED_IN, {1});
  photo_test::AddPhotoRecord(1);
  hub_->OpenPhotoDetail(Id(7), Id(1));
  const QString title = overlay_->title()->accessibleName();
  EXPECT_TRUE(title.endsWith(UiText(IDS_PHOTO_TITLE_SHARED_SUFFIX) + "album - p1.jpg")) << title.toStdString();
  EXPECT_FALSE(overlay_->pane()->toolbar()->note_button()->isEnabled());
}

TEST_F(PhotoOverlayViewTest, RecordsReachTheViews) {
  photo_test::LoadAlbum(fake(), 7, Protobuf::NONE, {1, 2});
  hub_->OpenPhotoDetail(Id(7), Id(2));
  // The record is not held: nothing is loaded until the model has it.
  EXPECT_TRUE(image()->photo().IsUnset());
  EXPECT_TRUE(overlay_->strip()->waiting_for_record());
  photo_test::AddPhotoRecord(2, 1, "a note");
  EXPECT_EQ(image()->photo(), Id(2));
  ExifPanelView* panel = overlay_->pane()->exif()->panel();
  ASSERT_FALSE(panel->ShownTexts().isEmpty());
  EXPECT_EQ(panel->ShownTexts()[0], "a note");
  // A photo leaving the album leaves the slide show.
  GuiDataManager::GetInstance()->GetAlbumsModel()->OnAlbumPhotoRemoved(Id(7), Id(1));
  EXPECT_EQ(show_->window().size(), 1u);
  EXPECT_FALSE(overlay_->strip()->previous_button()->isEnabled());
}

TEST_F(PhotoOverlayViewTest, PaneAndToolbarLayout) {
  PhotoPaneView* pane = overlay_->pane();
  pane->resize(600, 400);
  pane->Layout();
  EXPECT_EQ(pane->image()->geometry(), QRect(1, 0, 598, 400));
  pane->ButtonPressed(pane->open_tab());
  EXPECT_TRUE(pane->exif()->isVisibleTo(pane));
  EXPECT_TRUE(pane->close_tab()->isVisibleTo(pane));
  EXPECT_FALSE(pane->open_tab()->isVisibleTo(pane));
  EXPECT_EQ(pane->image()->geometry(), QRect(1, 0, 422, 400));
  EXPECT_EQ(pane->exif()->geometry(), QRect(423, 0, 176, 400));
  // Too narrow: no room for the panel even when it is open.
  pane->resize(277, 400);
  pane->Layout();
  EXPECT_EQ(pane->exif()->geometry().width(), 0);
  pane->ButtonPressed(pane->close_tab());
  EXPECT_FALSE(pane->exif()->isVisibleTo(pane));

  PhotoToolbarView* toolbar = pane->toolbar();
  toolbar->resize(300, 30);
  toolbar->Layout();
  EXPECT_EQ(toolbar->download_button()->x(), 0);
  toolbar->resize(1350, 30);
  toolbar->Layout();
  EXPECT_EQ(toolbar->download_button()->x(), 500);
}

}  // namespace
