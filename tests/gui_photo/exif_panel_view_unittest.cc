#include "brindle/gui/photo_view/exif_panel_view.h"

#include <QLabel>

#include "brindle/data/gui_data_records.h"
#include "brindle/gui/controls/elided_label.h"
#include "brindle/gui/themes/ui_texts.h"
#include "brindle/shell/program_root.h"
#include "gtest/gtest.h"
#include "tests/gui_photo/photo_detail_test_util.h"

namespace {

using photo_test::Id;

typedef photo_test::PhotoDetailTest ExifPanelViewTest;

TEST_F(ExifPanelViewTest, ShowsTheRecordAndANewNote) {
  photo_test::AddPhotoRecord(root()->modules(), 1, 1, "old note");
  ExifSideView side(page_context());
  side.resize(200, 400);
  ExifPanelView* panel = side.panel();
  panel->SetPhotoId(Id(1));
  QStringList texts = panel->ShownTexts();
  ASSERT_GE(texts.size(), 4);
  EXPECT_EQ(texts[0], "old note");
  EXPECT_EQ(texts[1], UiText(IDS_EXIF_TITLE));
  EXPECT_EQ(texts[2], UiText(IDS_EXIF_NAME));
  EXPECT_EQ(texts[3], "p1.jpg");

  // A record of another photo changes nothing.
  scoped_refptr<Protobuf::Photo> other = gui_test::Photo(2);
  panel->ShowPhotoInfo(PhotoRecordFromPhoto(*other));
  EXPECT_EQ(panel->ShownTexts(), texts);

  // A saved note shows at once; an empty one takes the note row away.
  panel->SetComment(Id(1), L"<b>新</b>");
  texts = panel->ShownTexts();
  EXPECT_EQ(texts[0], QString::fromUtf8("<b>新</b>"));
  for (QLabel* label : panel->findChildren<QLabel*>())
    EXPECT_EQ(label->textFormat(), Qt::PlainText);
  panel->SetComment(Id(1), L"");
  EXPECT_EQ(panel->ShownTexts()[0], UiText(IDS_EXIF_TITLE));
}

TEST_F(ExifPanelViewTest, UnknownPhotoShowsNoOtherPhotosDataUntilItsRecord) {
  photo_test::AddPhotoRecord(root()->modules(), 1);
  ExifPanelView panel(page_context());
  panel.SetPhotoId(Id(1));
  const QStringList texts = panel.ShownTexts();
  ASSERT_FALSE(texts.isEmpty());
  // The same photo again keeps its rows.
  panel.SetPhotoId(Id(1));
  EXPECT_EQ(panel.ShownTexts(), texts);
  // Not held: asked for, and photo 1's rows are gone.
  panel.SetPhotoId(Id(5));
  EXPECT_TRUE(panel.ShownTexts().isEmpty());
  RunPending();
  EXPECT_EQ(1u, fake()->get_photos.size());
  scoped_refptr<Protobuf::Photo> photo = gui_test::Photo(5);
  panel.ShowPhotoInfo(PhotoRecordFromPhoto(*photo));
  EXPECT_EQ(panel.ShownTexts()[2], "p5.jpg");
}

// The panel does not scroll sideways: a value longer than it is wide ends
// with "…" inside it, keeping the file name's end, and is whole in its
// tooltip; the heading stays centred over the panel.
TEST_F(ExifPanelViewTest, ALongValueIsShortenedWithinThePanel) {
  const QString name =
      QString::fromUtf8("二〇二三年七月十五日在海边日落时分拍的全家福合影_最终修改版_IMG_0002.JPG");
  ExifSideView side(page_context());
  side.resize(176, 400);
  side.show();
  ExifPanelView* panel = side.panel();
  panel->SetPhotoId(Id(1));
  scoped_refptr<Protobuf::Photo> photo = gui_test::Photo(1);
  photo->set_name(name.toStdString());
  panel->ShowPhotoInfo(PhotoRecordFromPhoto(*photo));
  QCoreApplication::processEvents();

  const QRect visible = panel->GetVisibleRect();
  ElidedLabel* shown_name = nullptr;
  QLabel* heading = nullptr;
  for (QLabel* label : panel->GetContents()->findChildren<QLabel*>()) {
    SCOPED_TRACE(label->text().toStdString());
    EXPECT_LE(label->geometry().right(), visible.right());
    EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), label->contentsRect().width());
    ElidedLabel* value = qobject_cast<ElidedLabel*>(label);
    if (value && value->full_text() == name) shown_name = value;
    if (label->text() == UiText(IDS_EXIF_TITLE)) heading = label;
  }
  ASSERT_TRUE(shown_name);
  EXPECT_TRUE(shown_name->elided());
  EXPECT_TRUE(shown_name->text().contains(QChar(0x2026)));
  EXPECT_TRUE(shown_name->text().endsWith(QStringLiteral(".JPG")));
  EXPECT_EQ(name, shown_name->toolTip());
  EXPECT_TRUE(panel->ShownTexts().contains(name));
  ASSERT_TRUE(heading);
  EXPECT_LE(heading->geometry().right(), visible.right());
}

}  // namespace
