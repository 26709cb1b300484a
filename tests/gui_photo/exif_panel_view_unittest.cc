#include "brindle/gui/photo_view/exif_panel_view.h"

#include <QLabel>

#include "brindle/data/gui_data_records.h"
#include "brindle/gui/themes/ui_texts.h"
#include "brindle/shell/app_page_factories.h"
#include "gtest/gtest.h"
#include "tests/gui_photo/photo_detail_test_util.h"

namespace {

using photo_test::Id;

typedef photo_test::PhotoDetailTest ExifPanelViewTest;

TEST_F(ExifPanelViewTest, ShowsTheRecordAndANewNote) {
  photo_test::AddPhotoRecord(1, 1, "old note");
  ExifSideView side(ProgramPageContext());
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
  photo_test::AddPhotoRecord(1);
  ExifPanelView panel(ProgramPageContext());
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

}  // namespace
