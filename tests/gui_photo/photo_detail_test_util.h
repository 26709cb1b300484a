/*
 * Fixtures and helpers for photo detail tests that run the GUI data modules against a fake data
 * layer. One fixture starts the modules alone; the other starts them through the application
 * controller and builds a window around the overlay. A test fills the models with LoadAlbum and
 * AddPhotoRecord, then drives the views and reads what the fake recorded. Both helpers work on the
 * models of started modules, so SetUp has to have run before them.
 */
#ifndef TESTS_GUI_PHOTO_PHOTO_DETAIL_TEST_UTIL_H_
#define TESTS_GUI_PHOTO_PHOTO_DETAIL_TEST_UTIL_H_

#include <initializer_list>
#include <memory>
#include <string>

#include <QColor>
#include <QCoreApplication>
#include <QImage>
#include <QWidget>

#include "brindle/data/albums.h"
#include "brindle/data/gui_data_manager.h"
#include "brindle/data/gui_data_records.h"
#include "brindle/data/photos.h"
#include "brindle/gui/dialogs/constrained_view.h"
#include "brindle/gui/frame/main_ui_hub.h"
#include "brindle/gui/photo_view/exif_panel_view.h"
#include "brindle/gui/photo_view/image_display_view.h"
#include "brindle/gui/photo_view/photo_overlay_view.h"
#include "brindle/gui/photo_view/slide_show_controller.h"
#include "brindle/gui/view_ids.h"
#include "brindle/gui/view_registry.h"
#include "brindle/shell/program_root.h"
#include "brindle/shell/workflow_controller.h"
#include "core/proto/Protobuf.pb.h"
#include "tests/gui_common/fake_data_layer.h"
#include "tests/gui_common/gui_test.h"
#include "tests/gui_common/test_theme.h"
#include "tests/gui_common/wire_messages.h"

namespace photo_test {

inline UniqueID Id(int64 n) { return UniqueID(n, 0); }

// The program's GUI data modules over the fake data layer.
class PhotoDetailTest : public gui_test::FakeDataLayerTest {
 protected:
  void SetUp() override {
    // The base goes first because root() and fake() are used right after it. Clearing the log last
    // keeps the start-up calls out of what a test reads.
    FakeDataLayerTest::SetUp();
    root()->modules()->InitModules();
    fake()->ClearLog();
  }
  void TearDown() override {
    // If the fake no longer runs, the module shutdown is skipped.
    if (fake()->running()) root()->modules()->ShutdownModules();
    FakeDataLayerTest::TearDown();
  }
};

// The photo detail as the program holds it, over the fake data layer: the
// application controller (which starts the modules and hands the hub the
// slide show), and a window with a top bar and the overlay, hidden until a
// photo opens. The detail's views hear the modules themselves.
class PhotoOverlayTest : public gui_test::FakeDataLayerTest {
 protected:
  void SetUp() override {
    FakeDataLayerTest::SetUp();
    controller_ = new WorkflowController(root()->controller_parts());
    controller_->Init();
    fake()->ClearLog();
    hub_ = root()->hub();
    window_ = std::make_unique<QWidget>();
    window_->setGeometry(40, 50, 1000, 700);
    // No pointer is kept here; tests reach the stack through ConstrainedDialogStack::Of() with the
    // same window.
    new ConstrainedDialogStack(window_.get(), *root()->theme());
    client_registration_ = std::make_unique<ScopedViewRegistration>(
        root()->views(), VIEW_ID_CLIENT_VIEW, window_.get());
    top_bar_ = new QWidget(window_.get());
    top_bar_registration_ =
        std::make_unique<ScopedViewRegistration>(root()->views(), VIEW_ID_TOP_BAR, top_bar_);
    overlay_ = new PhotoOverlayView(page_context(), window_.get());
    overlay_->setGeometry(0, 0, 1000, 700);
    // An explicit hide keeps the overlay hidden when the window is shown; a child that was never
    // hidden would appear along with its parent.
    overlay_->hide();
    window_->show();
  }
  void TearDown() override {
    // The registrations go first, since they were made with bare pointers to the top bar and the
    // window; only then is the window destroyed, and its child widgets with it.
    top_bar_registration_.reset();
    client_registration_.reset();
    window_.reset();
    // Objects waiting on deleteLater() are destroyed here, before the controller and the hub they
    // may still use are taken down.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    controller_->Shutdown();
    hub_->SetSlideShow(nullptr);
    hub_->Reset();
    // Drops the fixture's reference before the base class takes down what the controller was built
    // on.
    controller_ = nullptr;
    FakeDataLayerTest::TearDown();
  }

  ImageDisplayView* image() { return overlay_->pane()->image(); }
  PhotoToolbarView* toolbar() { return overlay_->pane()->toolbar(); }
  ExifPanelView* panel() { return overlay_->pane()->exif()->panel(); }
  SlideShowController* show() { return root()->slide_show(); }

  scoped_refptr<WorkflowController> controller_;
  MainUIHub* hub_ = nullptr;
  std::unique_ptr<QWidget> window_;
  std::unique_ptr<ScopedViewRegistration> client_registration_;
  // A child of window_, so the pointer is stale once TearDown has reset the window.
  QWidget* top_bar_ = nullptr;
  std::unique_ptr<ScopedViewRegistration> top_bar_registration_;
  PhotoOverlayView* overlay_ = nullptr;
};

// Puts photo `n` (4000 x 3000 in the wire helper) into the photos model of
// `modules`.
inline void AddPhotoRecord(GuiDataManager* modules, int64 n, int orientation = 1,
                           const std::string& comment = "") {
  scoped_refptr<Protobuf::Photo> photo = gui_test::Photo(n, orientation);
  if (!comment.empty()) photo->set_comment(comment);
  modules->GetPhotosModel()->AddPhoto(PhotoRecordFromPhoto(*photo));
}

// Loads albums `album` (of `type`) into the albums model of `modules` with
// photos `ids`.
inline void LoadAlbum(GuiDataManager* modules, gui_test::FakeDataLayer* fake, int64 album,
                      Protobuf::CollectionType type, std::initializer_list<int64> ids) {
  AlbumsModel* albums = modules->GetAlbumsModel();
  // There are two rounds of request and answer, and each request must be made before its
  // AnswerLast(), which replies to the latest one. The first round brings the album and its type,
  // the second its photo ids.
  albums->GetAllAlbumIds(nullptr);
  scoped_refptr<Protobuf::CollectionList> list(new Protobuf::CollectionList);
  Protobuf::Collection* collection = list->add_collection();
  collection->set_name("album");
  collection->set_id(Id(album).ToBytes());
  collection->set_type(type);
  // Kept in step with the ids sent below: {1, 2, 3} gives a count of 3.
  collection->set_photo_count(static_cast<int>(ids.size()));
  fake->get_all_albums.AnswerLast(list);
  albums->GetAlbumPhotoIds(Id(album), nullptr);
  fake->get_album_photo_list.AnswerLast(Id(album), gui_test::IdList(std::vector<int64>(ids)));
}

inline QImage Picture(int width, int height, QColor colour = Qt::red) {
  QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
  // A QImage made from a size alone has uninitialised pixels, so the fill is what makes the
  // picture repeatable.
  image.fill(colour);
  return image;
}

}  // namespace photo_test

#endif  // TESTS_GUI_PHOTO_PHOTO_DETAIL_TEST_UTIL_H_
