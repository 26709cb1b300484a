// What the eye catches on the pages, held to rules that need no eyes: the
// large photo view's keys, fit, panel and note editor; the file dialogs'
// filters and columns; the storage bar's round ends; the colours of the
// task tiles, the push bar and the large view's arrows; the turn the rotate
// icon shows; the e-mail verification's captions; the notices in windows
// of their own.

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <QAbstractFileIconProvider>
#include <QApplication>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSortFilterProxyModel>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

#include "brindle/gui/account/phone_account_page.h"
#include "brindle/gui/account/verify_email_dialog.h"
#include "brindle/gui/controls/app_modal_dialog.h"
#include "brindle/gui/controls/bitmap_button.h"
#include "brindle/gui/controls/file_dialog.h"
#include "brindle/gui/controls/image_progress_bar.h"
#include "brindle/gui/controls/image_textfield.h"
#include "brindle/gui/controls/scroll/extensive_scroll_bar.h"
#include "brindle/gui/frame/page_parts.h"
#include "brindle/gui/frame/transfer_dialogs.h"
#include "brindle/gui/photo_view/photo_note_dialog.h"
#include "brindle/gui/photo_view/photo_overlay_view.h"
#include "brindle/gui/themes/brindle_theme_provider.h"
#include "brindle/gui/themes/photo_view_styles.h"
#include "brindle/gui/themes/theme_colors.h"
#include "brindle/gui/themes/theme_constants.h"
#include "brindle/gui/themes/ui_texts.h"
#include "brindle/shell/app_main.h"
#include "brindle/shell/startup_notices.h"
#include "brindle/shell/storage_messages.h"
#include "gtest/gtest.h"
#include "tests/gui_account/account_test_util.h"
#include "tests/gui_common/screen_checks.h"
#include "tests/gui_common/test_theme.h"
#include "tests/gui_photo/photo_detail_test_util.h"

namespace {

using photo_test::Id;
using photo_test::Picture;

// --- The large photo view ---

class PhotoViewLookTest : public photo_test::PhotoOverlayTest {
 protected:
  // Opens photo 1 of album 7 (photos 1 to 3) with its display copy shown.
  void OpenFirstPhoto(int width = 4000, int height = 3000, const std::string& note = "") {
    photo_test::LoadAlbum(root()->modules(), fake(), 7, Protobuf::NONE, {1, 2, 3});
    for (int n : {1, 2, 3}) {
      scoped_refptr<Protobuf::Photo> photo = gui_test::Photo(n, 1);
      photo->set_width(width);
      photo->set_height(height);
      if (n == 1 && !note.empty()) photo->set_comment(note);
      root()->modules()->GetPhotosModel()->AddPhoto(PhotoRecordFromPhoto(*photo));
    }
    QApplication::setActiveWindow(window_.get());
    hub_->OpenPhotoDetail(Id(7), Id(1));
    ASSERT_EQ(image()->photo(), Id(1));
    image()->SetPhotoImage(Id(1), Picture(width * 1024 / std::max(width, height),
                                          height * 1024 / std::max(width, height)));
  }

  void OpenPanel() {
    PhotoPaneView* pane = overlay_->pane();
    pane->ButtonPressed(pane->open_tab());
    ASSERT_TRUE(pane->exif()->isVisible());
  }

  // Where the picture lies in the photo view.
  QRect PictureRect() const {
    const ImageViewState& state = overlay_->pane()->image()->state();
    const QSize bitmap = state.bitmap_size();
    return QRectF(state.MapToView(QPointF(0, 0)),
                  state.MapToView(QPointF(bitmap.width(), bitmap.height())))
        .toAlignedRect();
  }
};

// A click anywhere in the camera-data panel (a row, the empty part, its
// scroll bar) leaves the keyboard with the photo: Esc, ← and → still work.
TEST_F(PhotoViewLookTest, AClickInTheCameraDataPanelLeavesTheKeysWithThePhoto) {
  OpenFirstPhoto(4000, 3000, "一条备注");
  OpenPanel();
  image()->setFocus(Qt::OtherFocusReason);
  ASSERT_EQ(image(), QApplication::focusWidget());
  ExifPanelView* exif = panel();
  QWidget* row = exif->GetContents()->findChildren<QLabel*>().value(0);
  ASSERT_TRUE(row);
  const struct {
    const char* where;
    QWidget* widget;
    QPoint point;
  } cases[] = {
      {"a row", row, row->rect().center()},
      {"below the rows", exif, QPoint(exif->width() / 2, exif->height() - 5)},
      {"the vertical bar", exif->vertical_scroll_bar(), QPoint(2, 2)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.where);
    QTest::mouseClick(c.widget, Qt::LeftButton, Qt::NoModifier, c.point);
    EXPECT_EQ(image(), QApplication::focusWidget());
  }
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
  EXPECT_EQ(show()->photo(), Id(2)) << "→ after a click in the panel";
}

// The longest note (100 characters, a long word without a break in it)
// wraps inside the panel: nothing runs past its right edge, the heading
// stays in view, and the last row can be scrolled into view.
TEST_F(PhotoViewLookTest, TheLongestNoteWrapsInsideThePanel) {
  const std::string note =
      "那天傍晚我们一家人在海边等日落，风很大，孩子们在沙滩上追着浪花跑。妈妈说这是她见过最"
      "美的晚霞，爸爸把相机架在礁石上，用自拍定时拍下了这张全家福。Sunset_family_photo_IMG_0002";
  ASSERT_EQ(100, QString::fromStdString(note).size());
  photo_test::AddPhotoRecord(root()->modules(), 1, 1, note);
  ExifSideView side(page_context());
  side.resize(176, 300);
  side.show();
  ExifPanelView* exif = side.panel();
  exif->SetPhotoId(Id(1));
  QCoreApplication::processEvents();

  ScrollContentsView* rows = exif->GetContents();
  ASSERT_TRUE(rows);
  const QRect visible = exif->GetVisibleRect();
  EXPECT_LE(rows->width(), visible.width()) << "the rows are wider than the panel";
  QLabel* heading = nullptr;
  QLabel* last = nullptr;
  for (QLabel* label : rows->findChildren<QLabel*>()) {
    SCOPED_TRACE(label->text().toStdString());
    EXPECT_LE(label->geometry().right(), visible.right());
    if (label->wordWrap()) {
      // A wrapped label gets every line it needs.
      EXPECT_GE(label->height(), label->heightForWidth(label->width()));
    }
    if (label->text() == UiText(IDS_EXIF_TITLE)) heading = label;
    if (!last || label->geometry().bottom() > last->geometry().bottom()) last = label;
  }
  ASSERT_TRUE(heading);
  EXPECT_GE(heading->geometry().left(), 0);
  EXPECT_LE(heading->geometry().right(), visible.right());
  // The rows are taller than the panel: scrolled to the end, the last row
  // is in view.
  ASSERT_TRUE(exif->IsVerticalScrollBarShown());
  exif->ScrollToPosition(exif->vertical_scroll_bar(), rows->height());
  const QRect last_in_view = last->geometry().translated(rows->pos());
  EXPECT_LE(last_in_view.bottom(), exif->GetVisibleRect().height());
  EXPECT_GE(last_in_view.top(), 0);
}

// The toolbar is the photo's: with the panel open it lies over the photo
// only, never over the panel's last rows.
TEST_F(PhotoViewLookTest, TheToolbarLiesOverThePhotoOnly) {
  PhotoPaneView* pane = overlay_->pane();
  pane->resize(900, 600);
  pane->Layout();
  EXPECT_EQ(pane->toolbar()->geometry().width(), 900);
  pane->ButtonPressed(pane->open_tab());
  EXPECT_LE(pane->toolbar()->geometry().right(), pane->exif()->geometry().left() - 1);
  pane->ButtonPressed(pane->close_tab());
  EXPECT_EQ(pane->toolbar()->geometry().width(), 900);
}

// A large 3:2 photo is fitted above the toolbar's band, and fitted again
// beside the panel when the panel opens (and back when it closes); a photo
// the user zoomed keeps its zoom.
TEST_F(PhotoViewLookTest, ALargePhotoIsFittedAboveTheToolbarAndBesideThePanel) {
  OpenFirstPhoto(6000, 4000);
  const int band = kPhotoPaneStyle.toolbar_height;
  auto fits = [&] {
    const QRect view = image()->rect();
    const QRect picture = PictureRect();
    return picture.left() >= view.left() - 1 && picture.right() <= view.right() + 1 &&
           picture.top() >= view.top() - 1 && picture.bottom() <= view.bottom() - band + 1;
  };
  EXPECT_TRUE(fits()) << "picture " << PictureRect().x() << "," << PictureRect().y() << " "
                      << PictureRect().width() << "x" << PictureRect().height();
  OpenPanel();
  EXPECT_TRUE(fits()) << "beside the open panel";
  const float beside = image()->state().view_percent();
  overlay_->pane()->ButtonPressed(overlay_->pane()->close_tab());
  EXPECT_TRUE(fits());
  EXPECT_GT(image()->state().view_percent(), beside) << "the closed panel's room is taken back";

  // Zoomed by the user: kept as it is when the view's size changes.
  image()->zoom_model()->SetLevel(image()->zoom_model()->GetLevel() + 3);
  const float zoomed = image()->state().view_percent();
  OpenPanel();
  EXPECT_EQ(zoomed, image()->state().view_percent());
}

// The same as a rule of the view's geometry alone.
TEST(ImageViewFitTest, FitsIntoTheViewLessTheReserveAndAgainWhenTheViewChanges) {
  struct NoClient : ImageViewState::Client {
    void RequestOriginal() override {}
    void Repaint() override {}
  } client;
  ImageViewState state(&client);
  state.SetBottomReserve(30);
  state.SetViewSize(QSize(1200, 630));
  state.StartPhoto(true);
  state.TakeImage(QSize(1536, 1024), 6000);
  // 1200 x 600 above the reserve: the height decides.
  EXPECT_FLOAT_EQ(100.0f * 600 / 1024, state.view_percent());
  EXPECT_EQ(0, static_cast<int>(state.MapToView(QPointF(0, 0)).y()));
  state.SetViewSize(QSize(900, 630));
  EXPECT_FLOAT_EQ(100.0f * 900 / 1536, state.view_percent());
  EXPECT_TRUE(state.fitted());
  state.Wheel(120, QPoint(450, 300));
  EXPECT_FALSE(state.fitted());
  const float zoomed = state.view_percent();
  state.SetViewSize(QSize(1200, 630));
  EXPECT_EQ(zoomed, state.view_percent());
}

// A turned photo is fitted again at once, as a newly opened one is: a
// landscape photo turned upright stands whole above the reserve, also after
// the user zoomed it.
TEST(ImageViewFitTest, ATurnedPhotoIsFittedAgainAtOnce) {
  struct NoClient : ImageViewState::Client {
    void RequestOriginal() override {}
    void Repaint() override {}
  } client;
  for (bool zoomed : {false, true}) {
    SCOPED_TRACE(zoomed ? "zoomed first" : "fitted");
    ImageViewState state(&client);
    state.SetBottomReserve(30);
    state.SetViewSize(QSize(1200, 630));
    state.StartPhoto(true);
    state.TakeImage(QSize(1536, 1024), 6000);
    if (zoomed) state.Wheel(120, QPoint(600, 300));
    state.Rotate();
    EXPECT_EQ(QSize(1024, 1536), state.bitmap_size());
    // 1200 x 600 above the reserve: the turned photo's height decides.
    EXPECT_FLOAT_EQ(100.0f * 600 / 1536, state.view_percent());
    EXPECT_TRUE(state.fitted());
    const QPointF top_left = state.MapToView(QPointF(0, 0));
    const QPointF bottom_right = state.MapToView(QPointF(1024, 1536));
    EXPECT_GE(top_left.y(), -0.5);
    EXPECT_LE(bottom_right.y(), 600.5);
    EXPECT_NEAR(top_left.x() + bottom_right.x(), 1200, 2) << "centred";
    // Fitted, it follows the view's size again.
    state.SetViewSize(QSize(1200, 430));
    EXPECT_FLOAT_EQ(100.0f * 400 / 1536, state.view_percent());
    // Upright, the 6000 pixels long photo fits below the zoom's least step
    // (12.5 % of its real size); a roll toward the user keeps the fit, one
    // away zooms in.
    EXPECT_LT(state.view_percent(), state.zoom()->GetMinScale());
    state.Wheel(-120, QPoint(600, 200));
    EXPECT_FLOAT_EQ(100.0f * 400 / 1536, state.view_percent());
    state.Wheel(120, QPoint(600, 200));
    EXPECT_GE(state.view_percent(), state.zoom()->GetMinScale());
  }
}

// The note editor opens with the cursor in its field: what the user types
// is the note, and OK saves it.
TEST_F(PhotoViewLookTest, TheNoteEditorOpensWithTheCursorInItsField) {
  for (const char* before : {"", "旧的备注"}) {
    SCOPED_TRACE(before);
    photo_test::LoadAlbum(root()->modules(), fake(), 7, Protobuf::NONE, {1});
    photo_test::AddPhotoRecord(root()->modules(), 1, 1, before);
    QApplication::setActiveWindow(window_.get());
    hub_->OpenPhotoDetail(Id(7), Id(1));
    overlay_->pane()->toolbar()->ButtonPressed(overlay_->pane()->toolbar()->note_button());
    PhotoNoteDialog* dialog = window_->findChild<PhotoNoteDialog*>();
    ASSERT_TRUE(dialog);
    QPlainTextEdit* field = dialog->text_field()->text_edit();
    EXPECT_EQ(field, QApplication::focusWidget());
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("new note"));
    EXPECT_EQ(QStringLiteral("new note"), dialog->text_field()->text())
        << "typing replaces a note there already, fills an empty field";
    dialog->ButtonPressed(dialog->ok_button());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    std::wstring saved;
    root()->modules()->GetPhotosModel()->GetPhotoComment(Id(1), &saved);
    EXPECT_EQ(L"new note", saved);
    // Closed, the keys are the photo's again.
    EXPECT_EQ(image(), QApplication::focusWidget());
    hub_->ReturnFromPhotoDetail();
  }
}

// --- The file dialogs ---

// Every file the import takes is listed by "图像文件", whatever the case of
// its extension, and JPEG under both of its names by the JPEG entry.
TEST(FileFilterLookTest, TheImportsFilterListsEveryFileTheImportTakes) {
  const QStringList filters = FilterListToNameFilters(ImportFileFilter());
  ASSERT_EQ(3, filters.size());
  auto matches = [](const QString& filter, const QString& name) {
    const QString patterns = filter.mid(filter.lastIndexOf('(') + 1).chopped(1);
    for (const QString& pattern : patterns.split(' ', Qt::SkipEmptyParts)) {
      const QRegularExpression glob(QRegularExpression::wildcardToRegularExpression(pattern),
                                    QRegularExpression::CaseInsensitiveOption);
      if (glob.match(name).hasMatch()) return true;
    }
    return false;
  };
  const struct {
    int filter;
    const char* name;
    bool listed;
  } cases[] = {
      {0, "a.jpg", true},  {0, "b.jpeg", true}, {0, "C.JPEG", true}, {0, "IMG_1.JPG", true},
      {0, "d.png", true},  {0, "e.NEF", true},  {0, "f.dng", true},  {0, "notes.txt", false},
      {1, "b.jpeg", true}, {1, "d.PNG", true},  {1, "e.nef", false}, {2, "e.cr2", true},
      {2, "a.jpg", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.listed, matches(filters[c.filter], QString::fromUtf8(c.name)))
        << filters[c.filter].toStdString() << " " << c.name;
  EXPECT_TRUE(filters[0].startsWith(UiText(IDS_IMPORT_FILTER_IMAGES)));

  // Qt's dialog matches the patterns without regard to case.
  FileDialogRequest request;
  request.kind = FileDialogRequest::OPEN_FILES;
  request.name_filters = filters;
  QFileDialog dialog;
  ConfigureFileDialog(&dialog, request);
  EXPECT_FALSE(dialog.filter() & QDir::CaseSensitive);
}

// The details view's columns are wide enough for their usual texts, the
// name taking what is left.
TEST(FileFilterLookTest, TheDetailColumnsFitTheirTexts) {
  FileDialogRequest request;
  request.kind = FileDialogRequest::OPEN_FILES;
  request.name_filters = FilterListToNameFilters(ImportFileFilter());
  QFileDialog dialog;
  ConfigureFileDialog(&dialog, request);
  dialog.setViewMode(QFileDialog::Detail);
  QTreeView* details = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
  ASSERT_TRUE(details);
  QHeaderView* header = details->header();
  ASSERT_GE(header->count(), 4);
  EXPECT_EQ(QHeaderView::Stretch, header->sectionResizeMode(0));
  const QFontMetrics metrics(details->font());
  const UiTextId samples[] = {IDS_FILE_DIALOG_SIZE_SAMPLE, IDS_FILE_DIALOG_TYPE_SAMPLE,
                              IDS_FILE_DIALOG_DATE_SAMPLE};
  for (int column = 1; column <= 3; ++column) {
    SCOPED_TRACE(column);
    EXPECT_GT(header->sectionSize(column), metrics.horizontalAdvance(UiText(samples[column - 1])));
  }
}

// A folder's type reads in the program's language in every file dialog,
// and the folders a chooser is told to hide are not in its list.
TEST(FileFilterLookTest, FoldersAreNamedInChineseAndTheProgramsOwnHidden) {
  QTemporaryDir scratch;
  ASSERT_TRUE(scratch.isValid());
  ASSERT_TRUE(QDir(scratch.path()).mkdir(QStringLiteral("own")));
  ASSERT_TRUE(QDir(scratch.path()).mkdir(QStringLiteral("photos")));
  for (FileDialogRequest::Kind kind : {FileDialogRequest::OPEN_FILES, FileDialogRequest::SAVE_FILE,
                                       FileDialogRequest::CHOOSE_FOLDER}) {
    SCOPED_TRACE(kind);
    FileDialogRequest request;
    request.kind = kind;
    request.directory = scratch.path();
    request.hidden_folders = {scratch.path() + QStringLiteral("/own")};
    QFileDialog dialog;
    ConfigureFileDialog(&dialog, request);
    ASSERT_TRUE(dialog.iconProvider());
    EXPECT_EQ(UiText(IDS_FILE_DIALOG_FOLDER_TYPE),
              dialog.iconProvider()->type(QFileInfo(scratch.path() + QStringLiteral("/photos"))));
    QSortFilterProxyModel* shown = qobject_cast<QSortFilterProxyModel*>(dialog.proxyModel());
    ASSERT_TRUE(shown) << "the hidden folders are not filtered";
    QFileSystemModel* files = qobject_cast<QFileSystemModel*>(shown->sourceModel());
    ASSERT_TRUE(files);
    // Qt's model fills the folder on a thread of its own.
    const QModelIndex folder = files->index(scratch.path());
    ASSERT_TRUE(QTest::qWaitFor([&] { return files->rowCount(folder) == 2; }, 60000));
    const QModelIndex own = files->index(scratch.path() + QStringLiteral("/own"));
    const QModelIndex photos = files->index(scratch.path() + QStringLiteral("/photos"));
    EXPECT_FALSE(shown->mapFromSource(own).isValid()) << "the program's own folder is listed";
    EXPECT_TRUE(shown->mapFromSource(photos).isValid()) << "the user's folder is not listed";
  }
  // Without hidden folders the list is Qt's own.
  QFileDialog plain;
  ConfigureFileDialog(&plain, FileDialogRequest());
  EXPECT_FALSE(plain.proxyModel());
}

// --- The boxes of the program's start and end ---

// Each box of the start and the end is one of the program's dialogs: its
// own frame, the message boxes' buttons, and what it says readable.
TEST(StartupBoxesLookTest, EachWearsTheProgramsLook) {
  cache::NotKept not_kept;
  not_kept.photos = {"IMG_0001.JPG"};
  not_kept.exports = 2;
  const FilePath folder("/home/demo/.local/share/Driftframe");
  AppModalDialog* boxes[] = {
      MakeProfileInUseNotice(&TestTheme(), nullptr, folder, true),
      MakeNotKeptNotice(&TestTheme(), nullptr, not_kept),
      MakeUnreadableProfileQuestion(&TestTheme(), nullptr, folder.Append("profile.json"),
                                    ProfileProblem::kNotAnObject, FilePath("/data/photos"),
                                    [](UnreadableProfileAnswer) {}),
  };
  for (AppModalDialog* box : boxes) {
    SCOPED_TRACE(box->title().toStdString());
    box->ShowModalDialog();
    QCoreApplication::processEvents();
    EXPECT_TRUE(box->windowFlags() & Qt::FramelessWindowHint);
    ASSERT_TRUE(box->ok_button());
    EXPECT_TRUE(box->close_button());
    EXPECT_EQ(TestTheme().GetSimSunFont(), box->message_label()->font());
    look::CheckOptions options;
    const std::vector<look::Finding> findings = look::CheckScreen(box, options);
    EXPECT_TRUE(findings.empty()) << look::Describe(findings).toStdString();
    box->reject();
    delete box;
  }
  // The quit's notice says what the log-out's says.
  AppModalDialog* at_quit = MakeNotKeptNotice(nullptr, nullptr, not_kept);
  EXPECT_EQ(NotKeptText(UiText(IDS_CACHE_NOT_KEPT_AT_EXIT), not_kept), at_quit->message());
  EXPECT_EQ(UiText(IDS_CACHE_NOTICE_TITLE), at_quit->title());
  delete at_quit;
}

// The question about an unreadable "profile.json" answers what was pressed:
// the folder it names (the default), the first-run choice again, or no
// start; without a named folder OK chooses again.
TEST(StartupBoxesLookTest, TheUnreadableProfileQuestionAnswersWhatWasPressed) {
  const struct {
    bool named;
    const char* press;
    UnreadableProfileAnswer answer;
  } cases[] = {
      {true, "ok", UnreadableProfileAnswer::kUseNamedFolder},
      {true, "choice", UnreadableProfileAnswer::kChooseAgain},
      {true, "cancel", UnreadableProfileAnswer::kQuit},
      {true, "close", UnreadableProfileAnswer::kQuit},
      {false, "ok", UnreadableProfileAnswer::kChooseAgain},
      {false, "cancel", UnreadableProfileAnswer::kQuit},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.named ? "named " : "none ") + c.press);
    std::vector<UnreadableProfileAnswer> answers;
    AppModalDialog* box = MakeUnreadableProfileQuestion(
        &TestTheme(), nullptr, FilePath("/p/profile.json"), ProfileProblem::kTooLarge,
        c.named ? FilePath("/data/photos") : FilePath(),
        [&answers](UnreadableProfileAnswer answer) { answers.push_back(answer); });
    box->ShowModalDialog();
    EXPECT_EQ(c.named ? 1u : 0u, box->choice_buttons().size());
    EXPECT_EQ(UiText(c.named ? IDS_PROFILE_USE_NAMED_FOLDER : IDS_PROFILE_CHOOSE_AGAIN),
              box->ok_button()->text());
    EXPECT_EQ(UiText(IDS_PROFILE_QUIT), box->cancel_button()->text());
    const std::string press = c.press;
    QAbstractButton* button = press == "ok"       ? box->ok_button()
                              : press == "choice" ? box->choice_buttons()[0]
                              : press == "cancel" ? box->cancel_button()
                                                  : box->close_button();
    button->click();
    EXPECT_EQ(std::vector<UnreadableProfileAnswer>{c.answer}, answers);
    delete box;
  }
}

// --- Colours and theme images ---

// The storage bar's fill keeps inside the bar's round ends at every width.
TEST(ThemeLookTest, TheStorageBarsFillKeepsInsideItsRoundEnds) {
  for (int percent : {3, 50, 100}) {
    SCOPED_TRACE(percent);
    ImageProgressBar bar(TestTheme(), true);
    bar.resize(256, bar.sizeHint().height());
    bar.SetPercent(percent);
    const QImage shot = bar.grab().toImage();
    const QRgb fill = shot.pixel(std::max(bar.width() * percent / 200, 6), shot.height() / 2);
    for (const QPoint& corner : {QPoint(0, 1), QPoint(1, 1), QPoint(0, shot.height() - 1)})
      EXPECT_NE(fill, shot.pixel(corner)) << corner.x() << "," << corner.y();
  }
}

double ContrastOver(QRgb text, QRgb surface, QRgb under) {
  return look::ContrastRatio(text, look::Blend(surface, under));
}

// The most readable pixel of `image` against `ground` once laid on it.
double BestContrast(const QImage& image, QRgb ground) {
  double best = 1;
  const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < argb.height(); ++y)
    for (int x = 0; x < argb.width(); ++x)
      best = std::max(best, look::ContrastRatio(look::Blend(argb.pixel(x, y), ground), ground));
  return best;
}

QImage Frame(const ThemeImage& image, int index) {
  const QImage* strip = TestTheme().GetImage(image);
  if (!strip) return QImage();
  const int width = strip->width() / image.frames;
  return strip->copy(index * width, 0, width, strip->height());
}

// A task tile's texts and cancel button read on its caption strip over the
// lightest photo; the push bar's texts on its cream band.
TEST(ThemeLookTest, TaskTilesAndThePushBarRead) {
  const QRgb white = qRgb(0xff, 0xff, 0xff);
  EXPECT_GE(ContrastOver(kTaskWaitingTextColor, kTaskCaptionStripColor, white), 4.5);
  EXPECT_GE(ContrastOver(kTaskProgressColor, kTaskCaptionStripColor, white), 4.5);
  EXPECT_GE(BestContrast(Frame(kTaskCancelButton, 0), look::Blend(kTaskCaptionStripColor, white)),
            3.0);

  const QImage* band = TestTheme().GetImage(kMessageBarBackground);
  ASSERT_TRUE(band);
  const QRgb cream = band->pixel(band->width() - 3, band->height() / 2);
  for (QRgb text : {kMessageBarTextColor, kMessageBarAlbumLinkColor, kMessageBarLinkColor,
                    kMessageBarSeparatorColor})
    EXPECT_GE(look::ContrastRatio(text, cream), 4.5) << std::hex << text;
}

// The large view's ‹ › arrows show on a white photo and on a black one.
TEST(ThemeLookTest, TheLargeViewsArrowsShowOnBrightAndDarkPhotos) {
  for (const ThemeImage& arrow : {kImageViewPrevButton, kImageViewNextButton}) {
    SCOPED_TRACE(arrow.id);
    for (int state : {0, 1}) {
      const QImage frame = Frame(arrow, state);
      EXPECT_GE(BestContrast(frame, qRgb(0xff, 0xff, 0xff)), 3.0) << "on white, state " << state;
      EXPECT_GE(BestContrast(frame, qRgb(0, 0, 0)), 3.0) << "on black, state " << state;
    }
  }
}

// The rotate command turns the photo a quarter to the left: the icon's
// arrow runs that way, its open quarter at the upper left (a right turn's
// arrow is open at the upper right).
TEST(ThemeLookTest, TheRotateIconTurnsTheWayThePhotoTurns) {
  for (const ThemeImage& rotate : {kPhotoViewRotateButton, kPhotoHoverRotateButton}) {
    SCOPED_TRACE(rotate.id);
    const QImage frame = Frame(rotate, 0).convertToFormat(QImage::Format_ARGB32);
    ASSERT_FALSE(frame.isNull());
    const int middle_x = frame.width() / 2;
    const int middle_y = frame.height() / 2;
    long upper_left = 0;
    long upper_right = 0;
    for (int y = 0; y < middle_y; ++y)
      for (int x = 0; x < frame.width(); ++x)
        (x < middle_x ? upper_left : upper_right) += qAlpha(frame.pixel(x, y));
    EXPECT_LT(upper_left, upper_right);
  }
}

// --- The account pages ---

// Every caption of the e-mail verification reads on the dark page.
class VerifyEmailLookTest : public account_test::AccountTest {};

TEST_F(VerifyEmailLookTest, TheCaptionsReadOnThePage) {
  fake()->current_login_id = L"13800000000";
  PhoneAccountPage page(page_context());
  page.resize(760, 520);
  page.show();
  page.form()->LinkClicked(page.form()->email_link(), 0);
  VerifyEmailDialog* dialog = page.email_dialog();
  ASSERT_TRUE(dialog->isVisible());
  QRgb fill = 0;
  ASSERT_TRUE(GetPlainPageFill(TestTheme(), &fill));
  const QList<QLabel*> labels = dialog->findChildren<QLabel*>();
  ASSERT_FALSE(labels.isEmpty());
  for (QLabel* label : labels) {
    if (label->text().isEmpty() || !label->isVisible()) continue;
    SCOPED_TRACE(label->text().toStdString());
    EXPECT_GE(look::ContrastRatio(label->palette().color(QPalette::WindowText).rgba(), fill), 4.5);
  }
  // Its buttons are the pages' blue ones.
  EXPECT_EQ(dialog->verify_button()->image().cacheKey(), dialog->send_button()->image().cacheKey());
}

// --- Notices in windows of their own ---

// The update notice is one of the program's dialogs: an icon beside the
// text, and a text that fits one line broken nowhere.
TEST(NoticeLookTest, TheUpdateNoticeWearsTheProgramsLook) {
  AppModalDialog* notice =
      new AppModalDialog(nullptr, UiText(IDS_UPDATE_DONE_TITLE), UiText(IDS_UPDATE_DONE_TEXT));
  notice->SetLook(&TestTheme(), kDialogInfoIcon);
  notice->ShowModalDialog();
  QCoreApplication::processEvents();
  QWidget* icon = notice->findChild<QWidget*>(QStringLiteral("dialog.icon"));
  ASSERT_TRUE(icon);
  EXPECT_TRUE(icon->isVisible());
  QLabel* message = notice->message_label();
  ASSERT_TRUE(message);
  EXPECT_LT(message->heightForWidth(message->width()), 2 * message->fontMetrics().height())
      << "the text wraps";
  EXPECT_EQ(QColor::fromRgba(kDialogBodyColor), notice->palette().color(QPalette::Window));
  look::CheckOptions options;
  const std::vector<look::Finding> findings = look::CheckScreen(notice, options);
  EXPECT_TRUE(findings.empty()) << look::Describe(findings).toStdString();
  notice->ok_button()->click();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace
