/*
 * Exercises the left panel on three levels: the arithmetic that lays out one row, the mapping from
 * album types to lists, and a live panel built over a faked data layer. The live tests share a
 * fixture that starts the data modules, gives several page ids one blank page factory and then
 * builds the panel. Control is checked in both directions: a click on an entry must reach the
 * navigator, where a recorder notes it, and a navigation made elsewhere must move the highlight.
 * Counters and collapse arrows are checked on the same panel.
 */
#include <memory>
#include <string>
#include <vector>

#include <QDir>
#include <QLabel>
#include <QTest>

#include "brindle/data/albums.h"
#include "brindle/data/gui_data_manager.h"
#include "brindle/gui/frame/left_scroll_view.h"
#include "brindle/gui/frame/left_view_item.h"
#include "brindle/gui/frame/left_view_item_button.h"
#include "brindle/gui/frame/navigation_params.h"
#include "brindle/gui/frame/page_navigator.h"
#include "brindle/gui/themes/theme_constants.h"
#include "brindle/gui/view_ids.h"
#include "brindle/gui/view_registry.h"
#include "brindle/shell/program_root.h"
#include "gtest/gtest.h"
#include "tests/gui_common/gui_test.h"
#include "tests/gui_window/window_test_util.h"

namespace {

UniqueID Id(int64 n) { return UniqueID(n, 0); }

// A row is laid out from the left: 6 pixels of margin, the 16 pixel icon and a gap of 4, so the
// title starts at 26. A badge starts 4 pixels after what precedes it and is 8 wider than its
// label. With 999 uploads and 2 exports the title ends at 66, the upload badge runs from 70 to 96
// and the export badge starts at 100.
TEST(LeftViewItemRowTest, CountersAndTitles) {
  // Every label 6 pixels per character.
  auto measure = [](const QString& label) { return 6 * static_cast<int>(label.size()); };
  // An x of -1 with an empty label stands for a badge that is not painted. The long title is cut
  // to 200 - 26 = 174, which puts its badge at 26 + 174 + 4 = 204, beyond the row's own width: the
  // title is clamped, the badge is not.
  struct Case {
    int width;
    int title;
    int uploads;
    int exports;
    int title_width;
    int upload_x;
    const char* upload_label;
    int export_x;
    const char* export_label;
  } cases[] = {
      // No counters at 0.
      {200, 40, 0, 0, 40, -1, "", -1, ""},
      {200, 40, 1, 0, 40, 70, "1", -1, ""},
      {200, 40, 999, 2, 40, 70, "999", 100, "2"},
      {200, 40, 1000, 0, 40, 70, "999+", -1, ""},
      // Only exports: their badge right after the title.
      {200, 40, 0, 5, 40, -1, "", 70, "5"},
      // A long title is cut at the entry's edge; the counters follow it.
      {200, 400, 3, 0, 174, 204, "3", -1, ""},
      // No room for the title at all.
      {20, 40, 0, 0, 0, -1, "", -1, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.width << " " << c.title << " " << c.uploads << " " << c.exports);
    const LeftViewItemPaintPlan plan =
        PlanLeftViewItemRow(c.width, 16, c.title, c.uploads, c.exports, measure);
    EXPECT_EQ(6, plan.icon_x);
    EXPECT_EQ(c.title_width, plan.title_width);
    // At a width of 20 nothing is left after the 26 pixels before the title, so its width is 0 and
    // its position does not matter.
    if (c.title_width) {
      EXPECT_EQ(26, plan.title_x);
    }
    EXPECT_EQ(c.upload_x, plan.upload_x);
    EXPECT_EQ(c.upload_label, plan.upload_label.toStdString());
    if (c.upload_x >= 0) {
      EXPECT_EQ(measure(plan.upload_label) + 8, plan.upload_width);
    }
    EXPECT_EQ(c.export_x, plan.export_x);
    EXPECT_EQ(c.export_label, plan.export_label.toStdString());
  }
  // No icon: the title starts at 6.
  EXPECT_EQ(6, PlanLeftViewItemRow(200, 0, 40, 0, 0, measure).title_x);
  EXPECT_EQ(-1, PlanLeftViewItemRow(200, 0, 40, 0, 0, measure).icon_x);
}

// Each of these types belongs to exactly one list. The numbers do not form ranges per list: 11
// lies between 10 and 12 but goes to a different list than they do.
TEST(LeftViewItemRowTest, AlbumTypesOfTheLists) {
  struct Case {
    int type;
    bool mine, other, friends;
  } cases[] = {{0, true, false, false},  {1, true, false, false},  {9, true, false, false},
               {10, false, false, true}, {11, false, true, false}, {12, false, false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    EXPECT_EQ(c.mine, AlbumTypeBelongsToList(ALBUM_LIST_MINE, c.type));
    EXPECT_EQ(c.other, AlbumTypeBelongsToList(ALBUM_LIST_OTHER, c.type));
    EXPECT_EQ(c.friends, AlbumTypeBelongsToList(ALBUM_LIST_FRIENDS, c.type));
  }
}

class LeftPanelTest : public gui_test::FakeDataLayerTest {
 protected:
  // The modules must run before the panel is built on them. The recorder is attached last, so
  // navigations made while the panel is set up do not end up in it.
  void SetUp() override {
    gui_test::FakeDataLayerTest::SetUp();
    ASSERT_TRUE(root()->modules()->InitModules());
    for (const char* id : {kHomePageId, kContactPageId, kTaskPageId, kMyAlbumsPageId,
                           kShareAlbumsPageId, kPhotosPageId, kEmailAccountPageId})
      root()->navigator()->RegisterFactory(id, &pages_);
    root()->navigator()->SetHost(&host_);
    panel_ = std::make_unique<LeftScrollView>(page_context());
    panel_->resize(200, 600);
    panel_->Layout();
    root()->navigator()->AddObserver(&navigations_);
  }
  // Undoes SetUp in reverse: the panel goes while the navigator and the modules still work, and
  // the host is detached before the modules shut down.
  void TearDown() override {
    root()->navigator()->RemoveObserver(&navigations_);
    panel_.reset();
    root()->navigator()->SetHost(nullptr);
    root()->modules()->ShutdownModules();
    gui_test::FakeDataLayerTest::TearDown();
  }

  LeftView* view() { return panel_->left_view(); }
  // The cast is unchecked, so the index must not be that of a separator (3 and 9) or of the
  // synchronisation notice (8).
  LeftViewItem* Item(int index) { return static_cast<LeftViewItem*>(view()->entries()[index]); }
  // An empty string means that no entry is highlighted.
  std::string Current() {
    return view()->current_item() ? view()->current_item()->title().toStdString() : "";
  }

  DefaultAppPageFactory<window_test::BlankPage> pages_;
  window_test::NullHost host_;
  window_test::NavigationRecorder navigations_;
  std::unique_ptr<LeftScrollView> panel_;
};

TEST_F(LeftPanelTest, NineEntriesInOrder) {
  EXPECT_EQ(panel_.get(), root()->views()->GetView(VIEW_ID_LEFT_PANEL));
  // The nine entries, and under the album lists the line that says the
  // albums are on their way (no synchronisation has completed here).
  ASSERT_EQ(10u, view()->entries().size());
  const char* titles[] = {"首页",     "联系人",       "任务列表",   nullptr, "相册",
                          "我的相册", "我的其他相册", "朋友的相册", "",      nullptr};
  // Running top of the next entry. It grows by each visible entry's height, so a gap or an overlap
  // between two entries fails the geometry check.
  int y = 0;
  for (size_t i = 0; i < 10; ++i) {
    QWidget* entry = view()->entries()[i];
    SCOPED_TRACE(i);
    if (i == 8) {
      EXPECT_EQ(view()->sync_notice(), entry);
    } else if (titles[i])
      EXPECT_EQ(titles[i], static_cast<LeftViewItem*>(entry)->title().toStdString());
    else
      EXPECT_TRUE(dynamic_cast<LeftViewSeparator*>(entry));
    // "我的其他相册" takes no space without albums of its own.
    if (i == 6) {
      // Skipping the rest leaves y unchanged, so the entry after the hidden one must start exactly
      // where the hidden one would have.
      EXPECT_TRUE(entry->isHidden());
      continue;
    }
    EXPECT_EQ(QRect(0, y, 200, entry->sizeHint().height()), entry->geometry());
    y += entry->geometry().height();
  }
  // The separator is as high as its image.
  EXPECT_EQ(2, view()->entries()[3]->height());
  EXPECT_EQ(26, Item(0)->height());
  EXPECT_EQ(24, Item(5)->height());
  EXPECT_EQ(Item(2), view()->task_item());
}

TEST_F(LeftPanelTest, TheHighlightFollowsTheNavigation) {
  PageNavigator* navigator = root()->navigator();
  navigator->NavigateTo(kHomePageId);
  EXPECT_EQ("首页", Current());
  EXPECT_TRUE(Item(0)->selected());
  // Pressing the contacts entry selects it and shows its page.
  QTest::mouseClick(Item(1), Qt::LeftButton, Qt::NoModifier, QPoint(50, 10));
  EXPECT_EQ("联系人", Current());
  EXPECT_FALSE(Item(0)->selected());
  EXPECT_EQ("w4k.contact", navigations_.pages.back());
  // Pressing it again does not navigate again.
  const size_t count = navigations_.pages.size();
  QTest::mouseClick(Item(1), Qt::LeftButton, Qt::NoModifier, QPoint(50, 10));
  EXPECT_EQ(count, navigations_.pages.size());
  // A page no entry claims takes the highlight away.
  navigator->NavigateTo(kEmailAccountPageId);
  EXPECT_EQ("", Current());
  for (int i : {0, 1, 2}) EXPECT_FALSE(Item(i)->selected());

  // The album lists: by page and command, the photo page by the album's type.
  navigator->NavigateTo(kMyAlbumsPageId);
  EXPECT_EQ("我的相册", Current());
  // Both lists share one page id, so the command alone decides which of them is highlighted.
  navigator->NavigateWithParams(kShareAlbumsPageId, "quelora");
  EXPECT_EQ("我的其他相册", Current());
  EXPECT_FALSE(Item(5)->selected());
  navigator->NavigateWithParams(kShareAlbumsPageId, "friends");
  EXPECT_EQ("朋友的相册", Current());

  // One album for each list, with types from the table above: 0 is mine, 11 other, 10 friends.
  // Album 4 is never added to the model. It is tried last, when the friends list is highlighted,
  // so an empty result shows that the highlight was really removed.
  AlbumRecord own, other, friends;
  own.id = Id(1);
  own.type = static_cast<Protobuf::CollectionType>(0);
  other.id = Id(2);
  other.type = static_cast<Protobuf::CollectionType>(11);
  friends.id = Id(3);
  friends.type = static_cast<Protobuf::CollectionType>(10);
  root()->modules()->GetAlbumsModel()->OnAllAlbums({own, other, friends});
  const struct {
    int album;
    const char* item;
  } photos[] = {{1, "我的相册"}, {2, "我的其他相册"}, {3, "朋友的相册"}, {4, ""}};
  for (const auto& c : photos) {
    NavigationParams params("display");
    params.SetUniqueID(kAlbumParamKey, Id(c.album));
    navigator->NavigateWithParamsObject(kPhotosPageId, &params);
    EXPECT_EQ(c.item, Current()) << c.album;
  }
  // Pressing a list's row opens its page.
  QTest::mouseClick(Item(7), Qt::LeftButton, Qt::NoModifier, QPoint(50, 10));
  EXPECT_EQ("w4k.share_albums friends", navigations_.pages.back());
  EXPECT_EQ("朋友的相册", Current());
}

TEST_F(LeftPanelTest, CountersGoToTheTaskEntry) {
  view()->OnUploadCount(1000);
  view()->OnDownloadCount(3);
  // The entry keeps the full number; shortening to "999+" happens when the row is laid out.
  EXPECT_EQ(1000, view()->task_item()->upload_count());
  EXPECT_EQ(3, view()->task_item()->export_count());
  EXPECT_EQ(0, Item(0)->upload_count());
  view()->OnUploadCount(0);
  EXPECT_EQ(0, view()->task_item()->upload_count());
  panel_->resize(200, 300);
  // Saving an image does not create missing directories, so the path is made first. The picture is
  // only written, not compared with anything.
  ASSERT_TRUE(QDir().mkpath(QStringLiteral(BRINDLE_WINDOW_ARTEFACT_DIR)));
  EXPECT_TRUE(panel_->grab().save(QStringLiteral(BRINDLE_WINDOW_ARTEFACT_DIR) +
                                  QStringLiteral("/left_panel.png")));
}

TEST_F(LeftPanelTest, TheHeaderCollapsesAndExpandsEveryList) {
  AlbumSectionHeader* header = view()->album_header();
  ASSERT_TRUE(header->arrow());
  // Every list open: the header offers "全部收起".
  EXPECT_EQ(kLeftPanelCollapseAllLabel.id, header->arrow_image().id);
  // Collapsing every list by hand turns it into "全部展开".
  for (int kind : {ALBUM_LIST_MINE, ALBUM_LIST_OTHER}) {
    view()->album_list(kind)->arrow()->click();
    EXPECT_EQ(kLeftPanelCollapseAllLabel.id, header->arrow_image().id);
  }
  view()->album_list(ALBUM_LIST_FRIENDS)->arrow()->click();
  EXPECT_EQ(kLeftPanelExpandAllLabel.id, header->arrow_image().id);
  EXPECT_EQ(kAlbumListCollapsedArrow.id, view()->album_list(ALBUM_LIST_MINE)->arrow_image().id);
  // Pressing it expands all three.
  header->arrow()->click();
  for (int kind : {ALBUM_LIST_MINE, ALBUM_LIST_OTHER, ALBUM_LIST_FRIENDS})
    EXPECT_FALSE(view()->album_list(kind)->collapsed());
  EXPECT_EQ(kLeftPanelCollapseAllLabel.id, header->arrow_image().id);
  // And collapses all three.
  header->arrow()->click();
  for (int kind : {ALBUM_LIST_MINE, ALBUM_LIST_OTHER, ALBUM_LIST_FRIENDS})
    EXPECT_TRUE(view()->album_list(kind)->collapsed());
  EXPECT_EQ(kLeftPanelExpandAllLabel.id, header->arrow_image().id);
}

}  // namespace
