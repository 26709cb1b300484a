/*
 * Tests the photo detail overlay from opening to leaving: title, keys, toolbar, layout, note
 * editing, export and the return to the page below. A typical test loads album 7, adds photo
 * records, opens a photo through the hub and then acts on the image view or the toolbar. Results
 * are read from two sides: the state of the widgets and the calls recorded by the fake data layer.
 * The album's ids must be loaded before opening for there to be neighbours to move to, while a
 * photo's record may arrive later.
 */
#include "brindle/gui/photo_view/photo_overlay_view.h"

#include <memory>

#include <QApplication>
#include <QCoreApplication>
#include <QKeyEvent>

#include "brindle/gui/controls/bitmap_button.h"
#include "brindle/gui/controls/file_dialog.h"
#include "brindle/gui/controls/image_textfield.h"
#include "brindle/gui/dialogs/constrained_view.h"
#include "brindle/gui/frame/main_ui_hub.h"
#include "brindle/gui/frame/page_container_view.h"
#include "brindle/gui/photo_view/exif_panel_view.h"
#include "brindle/gui/photo_view/image_display_view.h"
#include "brindle/gui/photo_view/photo_note_dialog.h"
#include "brindle/gui/photo_view/slide_show_controller.h"
#include "brindle/gui/photo_view/thumbnail_strip_view.h"
#include "brindle/gui/themes/ui_texts.h"
#include "brindle/gui/view_ids.h"
#include "brindle/shell/workflow_controller.h"
#include "gtest/gtest.h"
#include "tests/gui_photo/photo_detail_test_util.h"

namespace {

using photo_test::Id;
using photo_test::Picture;

class PhotoOverlayViewTest : public photo_test::PhotoOverlayTest {
 protected:
  void Key(int key) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    // sendEvent() delivers the key before it returns, so a test can check the outcome on the next
    // line without running an event loop.
    QApplication::sendEvent(image(), &press);
  }

  // The in-window dialog on top, or null.
  template <class Dialog>
  Dialog* TopDialog() {
    ConstrainedView* host = ConstrainedDialogStack::Of(window_.get())->top();
    // The result is null both when no dialog is open and when the top one is of another type, so
    // an ASSERT on it covers both cases.
    return host ? qobject_cast<Dialog*>(host->contents()) : nullptr;
  }

  // The notes sent to the data layer, as "<photo> <note>".
  std::vector<std::string> SentNotes() {
    std::vector<std::string> notes;
    for (size_t i = 0; i < fake()->change_photo_metadata.size(); ++i) {
      scoped_refptr<Protobuf::Photo> change = fake()->change_photo_metadata.arg<0>(i);
      // Changes that carry no comment field are left out. A note that was cleared has the field
      // set to an empty string, so it stays in and reads "1 " for photo 1.
      if (!change->has_comment()) continue;
      notes.push_back(std::to_string(UniqueID::FromBytes(change->id()).low) + " " +
                      change->comment());
    }
    return notes;
  }
};

// Goes through one whole visit and the start of a second. The checks after Escape matter for the
// second opening: the window must have its old geometry back, and the image view and slide show
// must be empty.
TEST_F(PhotoOverlayViewTest, OpeningAndLeaving) {
  photo_test::LoadAlbum(root()->modules(), fake(), 7, Protobuf::NONE, {1, 2, 3});
  for (int n : {1, 2, 3}) photo_test::AddPhotoRecord(root()->modules(), n);
  hub_->OpenPhotoDetail(Id(7), Id(1));
  EXPECT_TRUE(overlay_->isVisible());
  EXPECT_TRUE(overlay_->shown());
  EXPECT_FALSE(top_bar_->isVisible());
  EXPECT_TRUE(window_->isFullScreen());
  EXPECT_EQ(image()->photo(), Id(1));
  EXPECT_EQ(overlay_->title()->accessibleName(), UiText(IDS_PHOTO_TITLE_OWN) + "album - p1.jpg");
  EXPECT_TRUE(overlay_->pane()->toolbar()->note_button()->isEnabled());

  // The picture is handed straight to the view, so there is something to draw and zoom without an
  // answer from the data layer.
  image()->SetPhotoImage(Id(1), Picture(1366, 1024));
  window_->grab().save(QStringLiteral(BRINDLE_PHOTO_ARTEFACT_DIR "/photo_detail.png"));

  // The slider follows the zoom; moving it zooms.
  EXPECT_EQ(overlay_->pane()->toolbar()->slider()->GetValue(), image()->zoom_model()->GetLevel());
  overlay_->pane()->toolbar()->OnRangeValueChanged(overlay_->pane()->toolbar()->slider(), 12);
  // Slider value 12 stands for 100 percent; the check reads the zoom model, not the slider, to
  // prove that the change got through.
  EXPECT_FLOAT_EQ(image()->zoom_model()->GetPercent(), 100);

  // Right and Space both go forward and Left goes back, so the photos shown are 1, 2, 3 and then 2
  // again.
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
  // The same rectangle that the fixture's SetUp gave the window before it went full screen.
  EXPECT_EQ(window_->geometry(), QRect(40, 50, 1000, 700));
  // Hiding emptied the view and reset the slide show.
  EXPECT_TRUE(image()->photo().IsUnset());
  EXPECT_TRUE(image()->bitmap().isNull());
  EXPECT_TRUE(show()->window().empty());

  // A second opening starts afresh.
  hub_->OpenPhotoDetail(Id(7), Id(3));
  EXPECT_EQ(image()->photo(), Id(3));
  EXPECT_TRUE(window_->isFullScreen());
}

// An album of type LINKED_IN gets the shared form of the title, and its photo's note cannot be
// edited, unlike the NONE album in the test above.
TEST_F(PhotoOverlayViewTest, SharedAlbumTitleAndNoteButton) {
  photo_test::LoadAlbum(root()->modules(), fake(), 7, Protobuf::LINKED_IN, {1});
  photo_test::AddPhotoRecord(root()->modules(), 1);
  hub_->OpenPhotoDetail(Id(7), Id(1));
  const QString title = overlay_->title()->accessibleName();
  // Only the end of the title is compared; whatever stands before the shared suffix is left open.
  EXPECT_TRUE(title.endsWith(UiText(IDS_PHOTO_TITLE_SHARED_SUFFIX) + "album - p1.jpg"))
      << title.toStdString();
  EXPECT_FALSE(overlay_->pane()->toolbar()->note_button()->isEnabled());
}

// Opens a photo before its record is in the model, then lets the record and an album change
// arrive. No call is made on the overlay in between, so the views have to pick up both from the
// models.
TEST_F(PhotoOverlayViewTest, RecordsReachTheViews) {
  photo_test::LoadAlbum(root()->modules(), fake(), 7, Protobuf::NONE, {1, 2});
  hub_->OpenPhotoDetail(Id(7), Id(2));
  // The record is not held: nothing is loaded until the model has it.
  EXPECT_TRUE(image()->waiting_for_record());
  EXPECT_TRUE(image()->bitmap().isNull());
  // With no record held, not even a request for the display picture may go out.
  EXPECT_EQ(fake()->get_photo_display.size(), 0u);
  photo_test::AddPhotoRecord(root()->modules(), 2, 1, "a note");
  EXPECT_EQ(image()->photo(), Id(2));
  ExifPanelView* panel = overlay_->pane()->exif()->panel();
  ASSERT_FALSE(panel->ShownTexts().isEmpty());
  EXPECT_EQ(panel->ShownTexts()[0], "a note");
  // A photo leaving the album leaves the slide show.
  root()->modules()->GetAlbumsModel()->OnAlbumPhotoRemoved(Id(7), Id(1));
  // The window held photos 1 and 2. With photo 1 gone, only the shown photo 2 is left and there is
  // nothing before it, which is why the previous button goes off.
  EXPECT_EQ(show()->window().size(), 1u);
  EXPECT_FALSE(overlay_->strip()->previous_button()->isEnabled());
}

TEST_F(PhotoOverlayViewTest, PaneAndToolbarLayout) {
  PhotoPaneView* pane = overlay_->pane();
  pane->resize(600, 400);
  pane->Layout();
  // The image leaves one pixel free on each side: 600 - 2 = 598.
  EXPECT_EQ(pane->image()->geometry(), QRect(1, 0, 598, 400));
  pane->ButtonPressed(pane->open_tab());
  EXPECT_TRUE(pane->exif()->isVisibleTo(pane));
  EXPECT_TRUE(pane->close_tab()->isVisibleTo(pane));
  EXPECT_FALSE(pane->open_tab()->isVisibleTo(pane));
  // The open panel takes its 176 pixels from the image: 598 - 176 = 422. The image ends at 1 + 422
  // = 423, where the panel starts, and the panel ends at 599, which keeps the free pixel on the
  // right.
  EXPECT_EQ(pane->image()->geometry(), QRect(1, 0, 422, 400));
  EXPECT_EQ(pane->exif()->geometry(), QRect(423, 0, 176, 400));
  // Too narrow: no room for the panel even when it is open.
  pane->resize(277, 400);
  pane->Layout();
  // At 277 wide, a 176 pixel panel would leave the image only 277 - 2 - 176 = 99 pixels. The panel
  // gets no width but still counts as open, so it is the close tab that is pressed next.
  EXPECT_EQ(pane->exif()->geometry().width(), 0);
  pane->ButtonPressed(pane->close_tab());
  EXPECT_FALSE(pane->exif()->isVisibleTo(pane));

  PhotoToolbarView* toolbar = pane->toolbar();
  toolbar->resize(300, 30);
  toolbar->Layout();
  // In a narrow toolbar the download button sits at the left edge; at 1350 wide it starts 500
  // pixels in.
  EXPECT_EQ(toolbar->download_button()->x(), 0);
  toolbar->resize(1350, 30);
  toolbar->Layout();
  EXPECT_EQ(toolbar->download_button()->x(), 500);
}

// Edits the note of photo 1 three times, with OK, Cancel and OK on an empty text. After each round
// both the notes sent and the first row of the panel are checked, as either could go wrong alone.
TEST_F(PhotoOverlayViewTest, NoteButtonSavesThroughTheModelAndShowsTheNoteAtOnce) {
  photo_test::LoadAlbum(root()->modules(), fake(), 7, Protobuf::NONE, {1, 2});
  photo_test::AddPhotoRecord(root()->modules(), 1, 1, "旧的");
  photo_test::AddPhotoRecord(root()->modules(), 2);
  hub_->OpenPhotoDetail(Id(7), Id(1));
  ASSERT_EQ(image()->photo(), Id(1));

  toolbar()->ButtonPressed(toolbar()->note_button());
  // A QPointer turns null when its object is destroyed, which lets the test see that OK really got
  // rid of the dialog.
  QPointer<PhotoNoteDialog> dialog = TopDialog<PhotoNoteDialog>();
  ASSERT_TRUE(dialog);
  EXPECT_EQ(dialog->photo_id(), Id(1));
  EXPECT_EQ(dialog->text_field()->text(), QStringLiteral("旧的"));
  EXPECT_EQ(dialog->size(), QSize(393, 225));
  window_->grab().save(QStringLiteral(BRINDLE_PHOTO_ARTEFACT_DIR "/photo_note_dialog.png"));
  dialog->text_field()->SetText(QStringLiteral("新的"));
  dialog->ButtonPressed(dialog->ok_button());
  // Runs the pending deferred deletes, as no event loop does so here; without it the dialog could
  // still exist at the next check.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(dialog);
  EXPECT_EQ(SentNotes(), (std::vector<std::string>{"1 新的"}));
  // The test feeds in no reply to the change, so the panel has to show the new note without
  // waiting for one.
  EXPECT_EQ(panel()->ShownTexts()[0], QStringLiteral("新的"));

  // Cancel after typing sends nothing and leaves the panel.
  toolbar()->ButtonPressed(toolbar()->note_button());
  dialog = TopDialog<PhotoNoteDialog>();
  ASSERT_TRUE(dialog);
  EXPECT_EQ(dialog->text_field()->text(), QStringLiteral("新的"));
  dialog->text_field()->SetText(QStringLiteral("别的"));
  dialog->ButtonPressed(dialog->cancel_button());
  // The count is still 1, from the first round, so Cancel has sent nothing.
  EXPECT_EQ(SentNotes().size(), 1u);
  EXPECT_EQ(panel()->ShownTexts()[0], QStringLiteral("新的"));

  // A cleared note is sent empty and its row leaves the panel.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  toolbar()->ButtonPressed(toolbar()->note_button());
  dialog = TopDialog<PhotoNoteDialog>();
  ASSERT_TRUE(dialog);
  dialog->text_field()->SetText(QString());
  dialog->ButtonPressed(dialog->ok_button());
  EXPECT_EQ(SentNotes(), (std::vector<std::string>{"1 新的", "1 "}));
  // A note takes the first row when there is one; without it the panel's title moves up to row 0.
  EXPECT_EQ(panel()->ShownTexts()[0], UiText(IDS_EXIF_TITLE));
}

// The dialog belongs to the photo it was opened for. If saving used the photo on show instead,
// photo 2 would be given the text written for photo 1.
TEST_F(PhotoOverlayViewTest, NoteIsShownForTheDialogsOwnPhotoOnly) {
  photo_test::LoadAlbum(root()->modules(), fake(), 7, Protobuf::NONE, {1, 2});
  photo_test::AddPhotoRecord(root()->modules(), 1, 1, "一");
  photo_test::AddPhotoRecord(root()->modules(), 2, 1, "二");
  hub_->OpenPhotoDetail(Id(7), Id(1));
  toolbar()->ButtonPressed(toolbar()->note_button());
  QPointer<PhotoNoteDialog> dialog = TopDialog<PhotoNoteDialog>();
  ASSERT_TRUE(dialog);
  // The photo view moves on while the dialog is open.
  show()->MoveTo(show()->index() + 1);
  ASSERT_EQ(image()->photo(), Id(2));
  ASSERT_EQ(panel()->ShownTexts()[0], QStringLiteral("二"));

  dialog->text_field()->SetText(QStringLiteral("一改"));
  dialog->ButtonPressed(dialog->ok_button());
  EXPECT_EQ(SentNotes(), (std::vector<std::string>{"1 一改"}));
  // Photo 2 keeps its own note on the panel; photo 1 shows the new one when
  // it comes back.
  EXPECT_EQ(panel()->ShownTexts()[0], QStringLiteral("二"));
  // Going back proves that the new note was kept for photo 1 although the panel was showing photo
  // 2 when it was saved.
  show()->MoveTo(show()->index() - 1);
  EXPECT_EQ(image()->photo(), Id(1));
  EXPECT_EQ(panel()->ShownTexts()[0], QStringLiteral("一改"));
}

// Answers every file dialog with one path and keeps the requests.
class OnePathDialogs : public FileDialogRunner {
 public:
  QStringList Run(QWidget* owner, const FileDialogRequest& request) override {
    // Stores a copy, so the requests can still be checked after the dialog call has returned.
    requests.push_back(request);
    return {path};
  }
  QString path;
  std::vector<FileDialogRequest> requests;
};

TEST_F(PhotoOverlayViewTest, DownloadButtonExportsTheShownPhoto) {
  OnePathDialogs dialogs;
  dialogs.path = QStringLiteral("/tmp/saved/picture");
  SetFileDialogRunnerForTesting(&dialogs);
  photo_test::LoadAlbum(root()->modules(), fake(), 7, Protobuf::NONE, {1, 2});
  photo_test::AddPhotoRecord(root()->modules(), 1);
  photo_test::AddPhotoRecord(root()->modules(), 2);
  hub_->OpenPhotoDetail(Id(7), Id(1));
  // Moves on from the photo that was opened, so exporting photo 1 by mistake would show up in the
  // name and in the log.
  Key(Qt::Key_Right);
  ASSERT_EQ(image()->photo(), Id(2));
  toolbar()->ButtonPressed(toolbar()->download_button());
  SetFileDialogRunnerForTesting(nullptr);
  ASSERT_EQ(dialogs.requests.size(), 1u);
  EXPECT_EQ(dialogs.requests[0].kind, FileDialogRequest::SAVE_FILE);
  EXPECT_EQ(dialogs.requests[0].default_name, QStringLiteral("p2.jpg"));
  // The path chosen has no extension; the export call gets it with ".jpg" added, so "picture"
  // becomes "picture.jpg".
  EXPECT_EQ(fake()->LogOf("ExportPhotoToFile"),
            std::vector<std::string>{"ExportPhotoToFile(2, /tmp/saved/picture.jpg)"});
}

// A photo list page that records where it is asked to scroll.
class LocatingPage : public QWidget, public LocatablePhotoPage {
 public:
  bool LocatePhoto(const UniqueID& photo) override {
    // Keeps each request in order, so a test sees both how often and for which photo the page was
    // asked.
    located.push_back(photo);
    return true;
  }
  std::vector<UniqueID> located;
};

TEST_F(PhotoOverlayViewTest, LeavingLocatesThePhotoShownLast) {
  PageContainerView* container =
      new PageContainerView(root()->navigator(), root()->views(), window_.get());
  LocatingPage* page = new LocatingPage;
  container->ShowPageView(page);
  photo_test::LoadAlbum(root()->modules(), fake(), 7, Protobuf::NONE, {1, 2, 3});
  for (int n : {1, 2, 3}) photo_test::AddPhotoRecord(root()->modules(), n);
  hub_->OpenPhotoDetail(Id(7), Id(1));
  Key(Qt::Key_Right);
  Key(Qt::Key_Right);
  ASSERT_EQ(image()->photo(), Id(3));
  Key(Qt::Key_Escape);
  // One entry only: photos 1 and 2 were passed through without the page being asked to scroll. The
  // id has to reach the page even though the image view is empty once the overlay is left.
  EXPECT_EQ(page->located, std::vector<UniqueID>{Id(3)});
  EXPECT_TRUE(container->isVisible());
  EXPECT_TRUE(image()->photo().IsUnset());
}

}  // namespace
