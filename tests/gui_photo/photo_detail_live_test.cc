// The photo detail in the program's main window over the real data layer and
// the loopback fake service: display copies, originals, turns and notes
// travel through the data layer, the thumbnail cache's decoding threads and
// the application controller.

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QWheelEvent>

#include "brindle/data/albums.h"
#include "brindle/data/gui_data_manager.h"
#include "brindle/data/gui_data_records.h"
#include "brindle/data/photos.h"
#include "brindle/gui/controls/image_textfield.h"
#include "brindle/gui/dialogs/constrained_view.h"
#include "brindle/gui/frame/main_panes.h"
#include "brindle/gui/frame/main_ui_hub.h"
#include "brindle/gui/frame/main_window.h"
#include "brindle/gui/frame/page_container_view.h"
#include "brindle/gui/frame/view_makers.h"
#include "brindle/gui/photo_view/exif_panel_view.h"
#include "brindle/gui/photo_view/image_display_view.h"
#include "brindle/gui/photo_view/photo_note_dialog.h"
#include "brindle/gui/photo_view/photo_overlay_view.h"
#include "brindle/gui/view_ids.h"
#include "brindle/gui/view_registry.h"
#include "brindle/shell/program_root.h"
#include "brindle/shell/workflow_controller.h"
#include "core/proto/Protobuf.pb.h"
#include "gtest/gtest.h"
#include "tests/fake_service/message_handlers.h"
#include "tests/gui_common/live_data_layer_test.h"
#include "tests/image/test_images.h"

namespace {

const int64 kAlice = 42;
const int64 kOwnAlbum = 7;
const int64 kSharedAlbum = 8;
// The service's photos: a 400 x 300 display copy of a 1600 x 1200 original.
const QSize kDisplaySize(400, 300);
const QSize kOriginalSize(1600, 1200);

// A photo list page that records where it is asked to scroll.
class LocatingPage : public QWidget, public LocatablePhotoPage {
 public:
  bool LocatePhoto(const UniqueID& photo) override {
    located.push_back(photo);
    return true;
  }
  std::vector<UniqueID> located;
};

class PhotoDetailLiveTest : public gui_test::LiveDataLayerTest {
 protected:
  void SetUp() override {
    LiveDataLayerTest::SetUp();
    AddUser("alice@x.cn", "pass", kAlice, "爱丽丝");
    AddPhotos(kOwnAlbum, "旅行", Protobuf::NONE, {1, 2, 3});
    AddPhotos(kSharedAlbum, "朋友的", Protobuf::LINKED_IN, {4});
    ASSERT_NO_FATAL_FAILURE(StartService());

    root()->makers()->SetLoginView([this](bool relogin, LoginDoneHandler done) -> QWidget* {
      login_done_ = std::move(done);
      return new QWidget;
    });
    root()->makers()->SetPhotoOverlay(
        [this]() -> QWidget* { return new PhotoOverlayView(page_context()); });
    hub_ = root()->hub();
    root()->makers()->SetMainWindow(
        [this](bool relogin) { return std::make_unique<MainWindow>(page_context(), relogin); });
    // As at start-up: the controller starts the data layer and observes the
    // modules; the window is made after the log-in.
    controller_ = new WorkflowController(root()->controller_parts());
    controller_->Init();
    ASSERT_EQ(Brindle::AccountManager::LOGIN_STATUS_OK, LogIn(L"alice@x.cn", L"mail", L"pass"));
    hub_->CreateMainWindow(false);
    ASSERT_TRUE(login_done_);
    login_done_();
    window_ = hub_->GetMainWindowHandle();
    ASSERT_TRUE(window_);
    window_->setGeometry(60, 40, 1000, 700);
    overlay_ = qobject_cast<PhotoOverlayView*>(root()->views()->GetView(VIEW_ID_PHOTO_OVERLAY));
    ASSERT_TRUE(overlay_);
    page_ = new LocatingPage;
    static_cast<PageContainerView*>(hub_->page_container())->ShowPageView(page_);

    // The left panel asks for the albums; wait for both photo lists.
    AlbumsModel* albums = root()->modules()->GetAlbumsModel();
    ASSERT_TRUE(RunUntil([albums]() {
      return albums->FindAlbum(Id(kOwnAlbum)) && albums->FindAlbum(Id(kSharedAlbum));
    }));
    ASSERT_TRUE(RunUntil([albums]() {
      return albums->GetAlbumPhotoIds(Id(kOwnAlbum), nullptr) &&
             albums->GetAlbumPhotoIds(Id(kSharedAlbum), nullptr);
    }));
  }

  void TearDown() override {
    // The window goes first (a factory-less hub makes no new one).
    root()->makers()->SetMainWindow(nullptr);
    hub_->CreateMainWindow(false);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    root()->makers()->SetLoginView(nullptr);
    root()->makers()->SetPhotoOverlay(nullptr);
    controller_->Shutdown();
    hub_->SetSlideShow(nullptr);
    hub_->Reset();
    controller_ = nullptr;
    LiveDataLayerTest::TearDown();
  }

  // An album of Alice's (own or shared with her by its type) with photos
  // Id(n), each with a display copy and an original of the sizes above.
  void AddPhotos(int64 album, const std::string& name, Protobuf::CollectionType type,
                 const std::vector<int64>& photos) {
    const std::string album_id = Id(album).ToBytes();
    Protobuf::Collection collection;
    collection.set_id(album_id);
    collection.set_name(name);
    collection.set_type(type);
    collection.set_create_time(100);
    collection.set_last_modify(100);
    world_.PutAlbum(kAlice, collection);
    library_service_->AddAlbum(album_id, name, std::string());
    for (int64 n : photos) {
      Protobuf::Photo record;
      record.set_id(Id(n).ToBytes());
      record.set_name("photo" + std::to_string(n) + ".jpg");
      record.set_lastmodify(10 + n);
      record.set_width(kOriginalSize.width());
      record.set_height(kOriginalSize.height());
      record.set_orientation(1);
      record.set_collectionid(album_id);
      world_.PutPhoto(kAlice, record, {album_id});
      fake::FakePhoto images;
      images.id = record.id();
      images.name = record.name();
      images.thumbnail = image_test::MakeJpeg(130, 98);
      images.display = image_test::MakeJpeg(kDisplaySize.width(), kDisplaySize.height());
      images.original = image_test::MakeJpeg(kOriginalSize.width(), kOriginalSize.height());
      images.key = std::string("detail-photo-key") + static_cast<char>('a' + n);
      images.key.resize(16, '.');
      images.size = static_cast<int64_t>(images.original.size());
      library_service_->AddPhoto(album_id, images);
    }
  }

  ImageDisplayView* image() {
    return qobject_cast<ImageDisplayView*>(root()->views()->GetView(VIEW_ID_IMAGE_DISPLAY));
  }
  PhotoToolbarView* toolbar() { return overlay_->pane()->toolbar(); }

  float ShownWidth() { return image()->bitmap().width() * image()->state().view_percent() / 100; }

  // Opens a photo as a page does and waits for its display copy.
  void Open(int64 album, int64 photo) {
    controller_->ShowPhoto(Id(album), Id(photo));
    ASSERT_TRUE(RunUntil([this, photo]() {
      return image()->photo() == Id(photo) && image()->bitmap().size() == kDisplaySize;
    }));
  }

  void Key(int key) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(image(), &press);
  }

  // One wheel step toward the screen over the middle of the photo.
  void WheelIn() {
    const QPointF middle(image()->width() / 2, image()->height() / 2);
    QWheelEvent event(middle, image()->mapToGlobal(middle), QPoint(), QPoint(0, 120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(image(), &event);
  }

  // Zooms in until the view asks for the original (a bounded number of
  // steps), then waits for the original to be shown: the photo keeps the
  // size it had on screen when the original was asked for.
  void ZoomUntilTheOriginalIsShown() {
    for (int step = 0; step < 12 && !image()->state().original_requested(); ++step) WheelIn();
    ASSERT_TRUE(image()->state().original_requested());
    const float width = ShownWidth();
    ASSERT_TRUE(RunUntil([this]() {
      return std::max(image()->bitmap().width(), image()->bitmap().height()) ==
             kOriginalSize.width();
    }));
    EXPECT_NEAR(ShownWidth(), width, 1.0);
  }

  // The originals the service was asked for.
  size_t OriginalRequests() {
    size_t count = 0;
    for (const fake::FakeRequest& request : service_.requests())
      if (request.path.rfind("photo/oringal/", 0) == 0) ++count;
    return count;
  }

  MainUIHub* hub_ = nullptr;
  scoped_refptr<WorkflowController> controller_;
  LoginDoneHandler login_done_;
  QPointer<QWidget> window_;
  PhotoOverlayView* overlay_ = nullptr;
  LocatingPage* page_ = nullptr;
};

TEST_F(PhotoDetailLiveTest, OpenZoomStepAndLeave) {
  ASSERT_NO_FATAL_FAILURE(Open(kOwnAlbum, 1));
  // Opening hides the panes and enters full screen.
  EXPECT_TRUE(overlay_->isVisible());
  for (QWidget* pane : {hub_->top_bar(), hub_->left_panel(), hub_->page_container()})
    EXPECT_TRUE(pane->isHidden());
  EXPECT_TRUE(window_->isFullScreen());

  // The first zoom asks for the original once and keeps the size.
  ASSERT_NO_FATAL_FAILURE(ZoomUntilTheOriginalIsShown());
  EXPECT_EQ(image()->bitmap().size(), kOriginalSize);
  const float width = ShownWidth();
  WheelIn();
  WheelIn();
  EXPECT_EQ(OriginalRequests(), 1u);
  window_->grab().save(QStringLiteral(BRINDLE_PHOTO_ARTEFACT_DIR "/photo_detail_live.png"));

  // A second record of the shown photo keeps the zoom and the original.
  const float zoomed = image()->zoom_model()->GetPercent();
  EXPECT_GT(ShownWidth(), width);
  PhotosModel* photos = root()->modules()->GetPhotosModel();
  ASSERT_TRUE(photos->FindPhoto(Id(1)));
  photos->AddPhoto(*photos->FindPhoto(Id(1)));
  EXPECT_EQ(image()->photo(), Id(1));
  EXPECT_FLOAT_EQ(image()->zoom_model()->GetPercent(), zoomed);
  EXPECT_EQ(image()->bitmap().size(), kOriginalSize);

  // The next photo's display copy is decoded in advance: stepping shows it
  // at once, with no busy indicator on its way.
  ASSERT_TRUE(RunUntil([this]() { return image()->HasPrefetchedImage(Id(2)); }));
  Key(Qt::Key_Right);
  EXPECT_EQ(image()->photo(), Id(2));
  EXPECT_EQ(image()->bitmap().size(), kDisplaySize);
  EXPECT_FALSE(image()->busy_pending());

  // Leaving restores the panes and the window and locates photo 2.
  Key(Qt::Key_Escape);
  EXPECT_FALSE(overlay_->isVisible());
  EXPECT_FALSE(window_->isFullScreen());
  for (QWidget* pane : {hub_->top_bar(), hub_->left_panel(), hub_->page_container()})
    EXPECT_FALSE(pane->isHidden());
  EXPECT_EQ(page_->located, std::vector<UniqueID>{Id(2)});
}

TEST_F(PhotoDetailLiveTest, TurnInASharedAlbumSurvivesTheZoom) {
  ASSERT_NO_FATAL_FAILURE(Open(kSharedAlbum, 4));
  toolbar()->ButtonPressed(toolbar()->rotate_button());
  ASSERT_EQ(image()->bitmap().size(), kDisplaySize.transposed());
  ASSERT_NO_FATAL_FAILURE(ZoomUntilTheOriginalIsShown());
  // The original comes unturned from the service and is shown turned.
  EXPECT_EQ(image()->bitmap().size(), kOriginalSize.transposed());
  // In a shared album the turn stays on screen: nothing was recorded.
  int32 orientation = 0;
  root()->modules()->GetPhotosModel()->GetPhotoOrientation(Id(4), &orientation);
  EXPECT_EQ(orientation, 1);
  EXPECT_EQ(OriginalRequests(), 1u);
}

TEST_F(PhotoDetailLiveTest, NoteReachesTheService) {
  ASSERT_NO_FATAL_FAILURE(Open(kOwnAlbum, 3));
  service_.ClearRequests();
  toolbar()->ButtonPressed(toolbar()->note_button());
  ConstrainedView* host = ConstrainedDialogStack::Of(hub_->client_view())->top();
  ASSERT_TRUE(host);
  PhotoNoteDialog* dialog = qobject_cast<PhotoNoteDialog*>(host->contents());
  ASSERT_TRUE(dialog);
  dialog->text_field()->SetText(QStringLiteral("海边的日落"));
  dialog->ButtonPressed(dialog->ok_button());

  std::vector<fake::FakeRequest> sent;
  ASSERT_TRUE(RunUntil([&]() {
    sent = service_.RequestsFor("photo");
    return !sent.empty();
  }));
  Protobuf::Photo change;
  ASSERT_TRUE(fake::ParseRequestMessage(service_, sent[0], service_.KeyOf(sent[0]), &change));
  EXPECT_EQ(change.id(), Id(3).ToBytes());
  EXPECT_EQ(change.comment(), "海边的日落");
  ExifPanelView* panel = overlay_->pane()->exif()->panel();
  EXPECT_EQ(panel->ShownTexts()[0], QStringLiteral("海边的日落"));
}

}  // namespace
