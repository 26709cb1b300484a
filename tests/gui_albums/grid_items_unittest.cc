// The album and photo tiles: the crops, the places they paint, the lent
// hover bar, the name editor and the tooltip.
#include "brindle/gui/albums/grid_items.h"

#include <memory>
#include <vector>

#include <QApplication>
#include <QLineEdit>
#include <QPainter>

#include "brindle/data/gui_data_records.h"
#include "brindle/gui/controls/button_strip_view.h"
#include "brindle/gui/controls/image_textfield.h"
#include "brindle/gui/paint_record.h"
#include "brindle/gui/themes/brindle_theme_provider.h"
#include "brindle/gui/themes/theme_colors.h"
#include "gtest/gtest.h"

namespace {

// The aspect crop keeps the largest centred 130 : 100 part. From 400 x 200 the full height gives a
// width of 260 and x (400 - 260) / 2 = 70. From 200 x 400 the full width gives a height of 153,
// rounded down, and y 123. The square takes the shorter side, so 400 x 200 gives 200 at x 100.
TEST(GridItemCrops, CentredAspectAndSquare) {
  struct Case {
    // A bitmap with a zero side gives an empty rectangle in both functions, so no division by zero
    // may happen on the way.
    QSize bitmap;
    QRect aspect;  // 130 : 100
    QRect square;
  } cases[] = {
      {QSize(400, 200), QRect(70, 0, 260, 200), QRect(100, 0, 200, 200)},
      {QSize(200, 400), QRect(0, 123, 200, 153), QRect(0, 100, 200, 200)},
      {QSize(300, 200), QRect(20, 0, 260, 200), QRect(50, 0, 200, 200)},
      {QSize(130, 100), QRect(0, 0, 130, 100), QRect(15, 0, 100, 100)},
      {QSize(0, 0), QRect(), QRect(0, 0, 0, 0)},
      {QSize(50, 0), QRect(), QRect(0, 0, 0, 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.bitmap.width() << "x" << c.bitmap.height());
    EXPECT_EQ(c.aspect, GetCenteredAspectRect(c.bitmap, 130, 100));
    EXPECT_EQ(c.square, GetCenteredSquareRect(c.bitmap));
  }
  EXPECT_TRUE(GetCenteredSquareRect(QImage()).isEmpty());
  EXPECT_EQ(QRect(50, 0, 200, 200), GetCenteredSquareRect(QImage(300, 200, QImage::Format_RGB32)));
}

// A hot tile lifts its image by 3 px, from 15 to 12, and frame, shade and bar go with it. The bar
// covers the lowest 29 px of the raised image: 12 + 100 - 29 = 83 for an album and 7 + 130 - 29 =
// 108 for a photo.
TEST(GridItemGeometry, HotRaisesImageFrameAndBar) {
  const QSize album(165, 157);
  const GridItemGeometry cool = GetAlbumItemGeometry(album, false);
  const GridItemGeometry hot = GetAlbumItemGeometry(album, true);
  EXPECT_EQ(QRect(15, 15, 130, 100), cool.image);
  EXPECT_EQ(QRect(15, 12, 130, 100), hot.image);
  EXPECT_EQ(QPoint(6, 3), hot.frame);
  EXPECT_EQ(QRect(15, 83, 130, 29), hot.shade);
  EXPECT_EQ(QRect(15, 83, 130, 29), hot.hover_bar);
  EXPECT_EQ(QRect(15, 123, 135, 24), cool.label);
  EXPECT_EQ(QRect(15, 128, 135, 24), cool.editor);
  // The badge sticks out 4 px beyond the image's upper right corner.
  EXPECT_EQ(QPoint(15 + 130 - 20 + 4, 12 - 4), GetAlbumBadgePosition(hot.image, QSize(20, 20)));

  const QSize photo(150, 169);
  const GridItemGeometry photo_hot = GetPhotoItemGeometry(photo, true);
  EXPECT_EQ(QRect(10, 10, 130, 130), GetPhotoItemGeometry(photo, false).image);
  EXPECT_EQ(QRect(10, 7, 130, 130), photo_hot.image);
  EXPECT_EQ(QPoint(7, 4), photo_hot.frame);
  EXPECT_EQ(QRect(10, 108, 130, 29), photo_hot.hover_bar);
  EXPECT_EQ(photo_hot.hover_bar, photo_hot.shade);
  // The name starts at 140, where the image ends when it is not raised, so it does not follow the
  // lift.
  EXPECT_EQ(QRect(10, 140, 130, 29), photo_hot.label);
}

// Answers fixed pictures and counts the asks.
class CountingSource : public GridThumbnailSource {
 public:
  // Counting the asks lets a test tell how often a paint fetched the picture. Until a test sets
  // cover, a null image is returned.
  QImage GetAlbumCover(const UniqueID& album) override {
    ++cover_asks;
    return cover;
  }
  // Only the photo id is kept for checking; the album id is ignored.
  QImage GetPhotoThumbnail(const UniqueID& album, const UniqueID& photo) override {
    ++photo_asks;
    last_photo = photo;
    return thumbnail;
  }
  QImage cover;
  QImage thumbnail;
  int cover_asks = 0;
  int photo_asks = 0;
  UniqueID last_photo;
};

// Ownership is split as on a page: list_ owns the tiles as Qt children, page_bar_ owns the bar,
// and bar_ is a plain pointer to it for the tests. While a tile is hot the bar is also that tile's
// child.
class GridItemTest : public testing::Test {
 protected:
  void SetUp() override {
    list_ = std::make_unique<QWidget>();
    list_->resize(600, 400);
    bar_ = new ButtonStripView();
    bar_->AddButton(new QWidget());
    page_bar_.reset(bar_);
  }
  void TearDown() override {
    // The tiles go first, so one that is still hot can hand the bar back before page_bar_ deletes
    // it.
    list_.reset();
    page_bar_.reset();
  }

  AlbumRecord Album(int64 id, const std::wstring& name, Protobuf::CollectionType type) {
    AlbumRecord record;
    record.id = UniqueID(id, 0);
    record.name = name;
    record.type = type;
    return record;
  }

  BrindleThemeProvider theme_;
  std::unique_ptr<QWidget> list_;
  ButtonStripView* bar_ = nullptr;
  std::unique_ptr<ButtonStripView> page_bar_;
  CountingSource source_;
};

TEST_F(GridItemTest, HoverBarIsLentToTheHotItemOnly) {
  AlbumGridItem* first = new AlbumGridItem(theme_, bar_, &source_);
  AlbumGridItem* second = new AlbumGridItem(theme_, bar_, &source_);
  first->setParent(list_.get());
  second->setParent(list_.get());
  first->resize(first->sizeHint());
  second->resize(second->sizeHint());

  first->SetHot(true);
  EXPECT_EQ(first, bar_->parentWidget());
  // The place is the hover_bar rectangle of a hot album tile in GridItemGeometry, relative to the
  // tile.
  EXPECT_EQ(QRect(15, 83, 130, 29), bar_->geometry());
  // The list cools the old item before the next becomes hot.
  first->SetHot(false);
  EXPECT_EQ(nullptr, bar_->parentWidget());
  EXPECT_FALSE(bar_->isVisible());
  second->SetHot(true);
  EXPECT_EQ(second, bar_->parentWidget());

  // An item going away while hot gives the bar back without deleting it.
  delete second;
  // As a child of the deleted tile the bar would have been deleted too, so the tile must release
  // it in its destructor; the button count then shows that the bar is intact.
  EXPECT_EQ(nullptr, bar_->parentWidget());
  EXPECT_EQ(1u, bar_->buttons().size());
  // Cooling an item that does not hold the bar leaves it where it is.
  first->SetHot(true);
  PhotoGridItem* photo = new PhotoGridItem(theme_, bar_, &source_);
  photo->setParent(list_.get());
  // The photo takes the bar straight from the album tile that is still hot. When the photo cools,
  // the bar ends without a parent and does not go back.
  photo->SetHot(true);
  photo->SetHot(false);
  EXPECT_EQ(nullptr, bar_->parentWidget());
}

TEST_F(GridItemTest, NoBarOnTheSharedPage) {
  // A null bar is allowed: getting hot and cooling must then work without one and leave the
  // fixture's bar alone.
  AlbumGridItem* item = new AlbumGridItem(theme_, nullptr, &source_);
  item->setParent(list_.get());
  item->SetHot(true);
  item->SetHot(false);
  EXPECT_EQ(nullptr, bar_->parentWidget());
}

TEST_F(GridItemTest, AlbumNameBadgeAndTooltip) {
  AlbumGridItem* item = new AlbumGridItem(theme_, bar_, &source_);
  item->setParent(list_.get());
  const std::wstring long_name(40, L'相');
  item->SetAlbum(Album(5, long_name, Protobuf::LINKED_OUT));
  EXPECT_TRUE(item->shared_out());
  EXPECT_EQ(UniqueID(5, 0), item->album_id());
  EXPECT_EQ(QString::fromStdWString(long_name), item->toolTip());
  // A second SetAlbum on the same tile has to replace both the shared mark and the tooltip, whose
  // text is kept exactly as the name was given.
  item->SetAlbum(Album(5, L"<b>x</b>", Protobuf::NONE));
  EXPECT_FALSE(item->shared_out());
  EXPECT_EQ(QStringLiteral("<b>x</b>"), item->toolTip());
  // No label widget: the name is painted.
  EXPECT_TRUE(item->findChildren<QWidget*>().isEmpty());
  // The name area is derived from the tile's size, so the tile needs its size before points are
  // tested. The area spans y 123 to 146, which takes in 130 and not 50.
  item->resize(item->sizeHint());
  EXPECT_TRUE(item->IsPointOnLabel(QPoint(20, 130)));
  EXPECT_FALSE(item->IsPointOnLabel(QPoint(20, 50)));
}

TEST_F(GridItemTest, RenameEditorStartsSelectedAndKeeps32Characters) {
  AlbumGridItem* item = new AlbumGridItem(theme_, bar_, &source_);
  item->setParent(list_.get());
  item->resize(item->sizeHint());
  item->SetName(L"旧名字");
  EXPECT_EQ(nullptr, item->GetEditorTextfield());
  item->BeginRename();
  QLineEdit* field = item->GetEditorTextfield();
  ASSERT_NE(nullptr, field);
  EXPECT_EQ(QStringLiteral("旧名字"), field->text());
  EXPECT_EQ(QStringLiteral("旧名字"), field->selectedText());
  EXPECT_EQ(QRect(15, 128, 135, 24), item->editor()->geometry());
  EXPECT_EQ(AlbumGridItem::kMaxNameLength, item->editor()->max_length());
  field->setText(QString(40, QChar('a')));
  // The 40 letters put in above must not survive whole; the limit holds for text set by code as
  // well as for typing.
  EXPECT_LE(item->editor()->text().size(), 32);
  // A second begin keeps the editor.
  ImageTextfield* editor = item->editor();
  // Beginning again must not build a new editor, which would throw away what has been typed.
  item->BeginRename();
  EXPECT_EQ(editor, item->editor());

  item->EndRename();
  EXPECT_EQ(nullptr, item->GetEditorTextfield());
  // The tile does not save by itself: ending the rename keeps the old name although the field held
  // other text.
  EXPECT_EQ(L"旧名字", item->name());
  // Runs deletions that ending the rename may have queued, so none is left over for a later test.
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(GridItemTest, PaintAsksTheSourceAndKeepsNoCopy) {
  source_.cover = QImage(400, 200, QImage::Format_RGB32);
  source_.cover.fill(Qt::red);
  AlbumGridItem* album = new AlbumGridItem(theme_, bar_, &source_);
  album->setParent(list_.get());
  album->resize(album->sizeHint());
  album->SetAlbum(Album(7, L"a", Protobuf::LINKED_OUT));
  QImage canvas(album->size(), QImage::Format_ARGB32);
  // Starts from a transparent canvas, so the red found below can only come from the cover.
  canvas.fill(0);
  album->render(&canvas);
  // One paint asks once, and the tile has to ask again for the next, since it stores no picture.
  EXPECT_EQ(1, source_.cover_asks);
  // The cover fills the image area.
  EXPECT_EQ(QColor(Qt::red).rgb(), canvas.pixel(80, 60));

  PhotoGridItem* photo = new PhotoGridItem(theme_, nullptr, &source_);
  photo->setParent(list_.get());
  photo->resize(photo->sizeHint());
  photo->SetPhotoId(UniqueID(9, 0));
  photo->SetName(L"照片.jpg");
  EXPECT_EQ(QStringLiteral("照片.jpg"), photo->toolTip());
  QImage photo_canvas(photo->size(), QImage::Format_ARGB32);
  photo->render(&photo_canvas);  // an empty thumbnail paints nothing but the frame
  EXPECT_EQ(1, source_.photo_asks);
  EXPECT_EQ(UniqueID(9, 0), source_.last_photo);
  EXPECT_EQ(kPhotoItemNameColor, photo->GetNameColor());
  // The name colour follows the selection, so the same tile must answer differently before and
  // after this call.
  photo->SetSelected(true);
  EXPECT_EQ(kPhotoItemNameSelectedColor, photo->GetNameColor());
}

// Keeps the texts painted.
class TextRecorder : public PaintRecorder {
 public:
  // Only the texts matter to the test, so images are passed over.
  void OnText(const PaintedText& text) override { texts.push_back(text.text); }
  void OnImage(const PaintedImage&) override {}
  std::vector<QString> texts;
};

// A tile renamed after a paint paints the new name, as a tile given that
// name from the start does.
TEST_F(GridItemTest, RenamedTilePaintsTheNewName) {
  TextRecorder recorder;
  // The recorder is a local object installed for every paint, so it is taken out again at the end
  // of the test.
  SetPaintRecorderForTesting(&recorder);
  const auto paint = [](GridItem* item) {
    QImage canvas(item->size(), QImage::Format_ARGB32);
    // Cleared because the canvases are compared pixel by pixel, and a new QImage starts with
    // undefined contents.
    canvas.fill(0);
    item->render(&canvas);
    return canvas;
  };
  const auto make = [this](bool album, const std::wstring& name) -> GridItem* {
    // Both branches need a common type, so one is cast to the base and the other then converts by
    // itself.
    GridItem* item = album ? static_cast<GridItem*>(new AlbumGridItem(theme_, nullptr, &source_))
                           : new PhotoGridItem(theme_, nullptr, &source_);
    item->setParent(list_.get());
    item->resize(item->sizeHint());
    item->SetName(name);
    return item;
  };
  for (bool album : {true, false}) {
    SCOPED_TRACE(album ? "album" : "photo");
    GridItem* renamed = make(album, L"IMG_0001.jpg");
    // The first paint has to happen before the rename: a tile that kept its drawn name from here
    // would show the old one again below.
    const QImage before = paint(renamed);
    renamed->SetName(L"sunset.jpg");
    recorder.texts.clear();
    const QImage after = paint(renamed);
    // Exactly one text, so the old name is not painted beneath the new one either.
    ASSERT_EQ(1u, recorder.texts.size());
    EXPECT_EQ(QStringLiteral("sunset.jpg"), recorder.texts[0]);
    EXPECT_NE(before, after);
    // A tile given this name from the start must match in every pixel, which also catches
    // leftovers that are not text.
    EXPECT_EQ(paint(make(album, L"sunset.jpg")), after);
  }
  SetPaintRecorderForTesting(nullptr);
}

}  // namespace
