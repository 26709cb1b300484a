// The album and photo page title lines: placement by mode, shortening and
// the tooltip, and where their links lead.
#include "brindle/gui/albums/title_views.h"

#include "brindle/gui/frame/page_navigator.h"
#include "brindle/gui/themes/brindle_theme_provider.h"
#include "gtest/gtest.h"
#include "tests/gui_nav/nav_test_util.h"

namespace {

// Album title children: title, link, owner, count, dash.
std::vector<QSize> AlbumSizes(int title, int link, int owner, int count, int dash) {
  // The title is 18 high and the rest 16. In a view 24 high, centring gives y = 3 for the title
  // and 4 for the others, though some modes place a child one pixel lower.
  return {QSize(title, 18), QSize(link, 16), QSize(owner, 16), QSize(count, 16), QSize(dash, 16)};
}

TEST(AlbumListTitleLayout, OneFriendLineShortensTheOwner) {
  const QSize view(300, 24);
  // link 60, dash 10, owner 200, count 30: 300 is not below 300.
  TitleLayout layout =
      LayOutAlbumListTitle(ALBUM_TITLE_FRIEND, view, AlbumSizes(0, 60, 200, 30, 10));
  ASSERT_TRUE(layout.placed);
  // The widths add up to 60 + 10 + 200 + 30 = 300, and a line that exactly fills the view already
  // counts as too long.
  EXPECT_TRUE(layout.shortened);
  EXPECT_EQ(QRect(0, 4, 60, 16), layout.bounds[1]);
  // The dash is last in the list of children but stands between link and owner on the line.
  EXPECT_EQ(QRect(60, 5, 10, 16), layout.bounds[4]);
  // The owner gets what the others leave, less a margin of 5: 300 - 60 - 10 - 30 - 5 = 195. The
  // count then runs from 265 to 295.
  EXPECT_EQ(QRect(70, 5, 195, 16), layout.bounds[2]);
  EXPECT_EQ(QRect(265, 5, 30, 16), layout.bounds[3]);
  EXPECT_FALSE(layout.visible[0]);

  // Now the sum is 250, so the owner keeps its 150 and the count follows directly at 70 + 150 =
  // 220.
  layout = LayOutAlbumListTitle(ALBUM_TITLE_FRIEND, view, AlbumSizes(0, 60, 150, 30, 10));
  EXPECT_FALSE(layout.shortened);
  EXPECT_EQ(QRect(70, 5, 150, 16), layout.bounds[2]);
  EXPECT_EQ(QRect(220, 5, 30, 16), layout.bounds[3]);
}

TEST(AlbumListTitleLayout, TitleModes) {
  struct Case {
    AlbumTitleMode mode;
    int title_width;
    QRect title;
    QRect count;
    bool shortened;
  } cases[] = {
      {ALBUM_TITLE_MINE, 100, QRect(0, 3, 100, 18), QRect(100, 4, 40, 16), false},
      {ALBUM_TITLE_OTHERS, 100, QRect(0, 3, 100, 18), QRect(100, 4, 40, 16), false},
      // Too wide: cut to W - count width, the count at the right end.
      {ALBUM_TITLE_MINE, 290, QRect(0, 4, 260, 18), QRect(260, 4, 40, 16), true},
      {ALBUM_TITLE_OTHERS, 290, QRect(0, 4, 260, 18), QRect(260, 4, 40, 16), true},
      // The friends' line is never cut.
      {ALBUM_TITLE_FRIENDS, 290, QRect(0, 3, 290, 18), QRect(290, 4, 40, 16), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << " title " << c.title_width);
    // Link, owner and dash get real widths although these modes hide them, so a layout that still
    // counted them would give other bounds.
    TitleLayout layout =
        LayOutAlbumListTitle(c.mode, QSize(300, 24), AlbumSizes(c.title_width, 60, 50, 40, 10));
    ASSERT_TRUE(layout.placed);
    // A title of 290 and a count of 40 need 330, so the title is cut to 300 - 40 = 260, with no
    // margin of 5 as in the friend's line. A cut title also stands at y = 4 instead of 3. The
    // friends' title stays whole, and its count runs past the view's edge to 330.
    EXPECT_EQ(c.title, layout.bounds[0]);
    EXPECT_EQ(c.count, layout.bounds[3]);
    EXPECT_EQ(c.shortened, layout.shortened);
    EXPECT_TRUE(layout.visible[0]);
    EXPECT_FALSE(layout.visible[1] || layout.visible[2] || layout.visible[4]);
  }
  // Without a mode nothing is placed, so callers have to look at placed before they use the
  // bounds.
  EXPECT_FALSE(
      LayOutAlbumListTitle(ALBUM_TITLE_NONE, QSize(300, 24), AlbumSizes(1, 1, 1, 1, 1)).placed);
}

// Photo title children: albums link, dash 1, owner link, dash 2, name,
// count, trail.
std::vector<QSize> PhotoSizes(int albums, int owner, int name, int count) {
  // The children are listed from left to right as they stand on the line. Both dashes are always
  // 10 wide and the trail is empty.
  return {QSize(albums, 16), QSize(10, 16),    QSize(owner, 16), QSize(10, 16),
          QSize(name, 16),   QSize(count, 16), QSize(0, 16)};
}

TEST(PhotoListTitleLayout, FriendsAlbumOwnerLinkAtMost60) {
  TitleLayout layout =
      LayOutPhotoListTitle(PHOTO_TITLE_FRIEND, QSize(300, 24), PhotoSizes(60, 200, 100, 40));
  ASSERT_TRUE(layout.placed);
  // The owner link alone sets this flag: it is cut from 200 to 60, while the name below keeps its
  // full 100.
  EXPECT_TRUE(layout.shortened);
  EXPECT_EQ(QRect(0, 4, 60, 16), layout.bounds[0]);
  EXPECT_EQ(QRect(60, 5, 10, 16), layout.bounds[1]);
  EXPECT_EQ(QRect(70, 4, 60, 16), layout.bounds[2]);
  EXPECT_EQ(QRect(130, 5, 10, 16), layout.bounds[3]);
  // min(100, 300 - 0 - 40 - 130 - 25 = 105)
  EXPECT_EQ(QRect(140, 5, 100, 16), layout.bounds[4]);
  EXPECT_EQ(QRect(240, 5, 40, 16), layout.bounds[5]);

  // An owner of 50 is under the limit and keeps its width. The name then starts at 60 + 10 + 50 +
  // 10 = 130.
  layout = LayOutPhotoListTitle(PHOTO_TITLE_FRIEND, QSize(400, 24), PhotoSizes(60, 50, 100, 40));
  EXPECT_FALSE(layout.shortened);
  EXPECT_EQ(QRect(70, 4, 50, 16), layout.bounds[2]);
  EXPECT_EQ(QRect(130, 5, 100, 16), layout.bounds[4]);
}

TEST(PhotoListTitleLayout, OwnAndOtherAlbumsHideTheOwner) {
  // Own album: the name is cut to W - c - d - a - 5.
  TitleLayout layout =
      LayOutPhotoListTitle(PHOTO_TITLE_MINE, QSize(300, 24), PhotoSizes(60, 0, 300, 40));
  EXPECT_TRUE(layout.shortened);
  EXPECT_FALSE(layout.visible[2] || layout.visible[3] || layout.visible[6]);
  // With the numbers put in: 300 - 40 - 10 - 60 - 5 = 185. The name ends at 255, where the count
  // begins, and 5 pixels stay free at the right. A cut name stands at y = 4, one that fits at 5,
  // as in the next case.
  EXPECT_EQ(QRect(70, 4, 185, 16), layout.bounds[4]);
  EXPECT_EQ(QRect(255, 4, 40, 16), layout.bounds[5]);
  // Other album: no owner link and no second dash, whatever the link holds.
  layout = LayOutPhotoListTitle(PHOTO_TITLE_OTHERS, QSize(400, 24), PhotoSizes(60, 80, 100, 40));
  EXPECT_FALSE(layout.shortened);
  EXPECT_FALSE(layout.visible[2] || layout.visible[3]);
  EXPECT_EQ(QRect(70, 5, 100, 16), layout.bounds[4]);
  EXPECT_FALSE(
      LayOutPhotoListTitle(PHOTO_TITLE_NONE, QSize(400, 24), PhotoSizes(1, 1, 1, 1)).placed);
}

// Runs the title views against the real navigator with a fake host and fake pages. A click on a
// link is judged by what the observer recorded, not by a page on the screen.
class TitleViewTest : public gui_test::QtLoopTest {
 protected:
  void SetUp() override {
    gui_test::QtLoopTest::SetUp();
    host_ = std::make_unique<nav_test::FakeHost>(&log_);
    root()->navigator()->SetHost(host_.get());
    // The links under test lead to these two pages only, so no other factory is needed.
    root()->navigator()->RegisterFactory(kMyAlbumsPageId, &my_albums_);
    root()->navigator()->RegisterFactory(kShareAlbumsPageId, &shared_albums_);
    root()->navigator()->AddObserver(&observer_);
  }
  void TearDown() override {
    // The navigator belongs to the program root and not to this fixture, so it has to let go of
    // the observer and the host before they are destroyed.
    root()->navigator()->RemoveObserver(&observer_);
    root()->navigator()->SetHost(nullptr);
    host_.reset();
    // Pages replaced by a navigation go with deleteLater and write into the
    // log: they go while it lives, not in a later test's loop.
    nav_test::RunDeferredDeletes();
    gui_test::QtLoopTest::TearDown();
  }

  BrindleThemeProvider theme_;
  // The host and both factories keep the log's address, so it is declared before them and
  // destroyed after them.
  nav_test::Log log_;
  std::unique_ptr<nav_test::FakeHost> host_;
  nav_test::RecordingNavigatorObserver observer_;
  nav_test::FakePageFactory my_albums_{"my", false, &log_};
  nav_test::FakePageFactory shared_albums_{"shared", false, &log_};
};

TEST_F(TitleViewTest, AlbumTitleTooltipAndLink) {
  AlbumListTitleView title(root()->navigator(), theme_, ALBUM_TITLE_FRIEND);
  // 120 pixels cannot hold the link, thirty letters and the count, so the owner is cut and the
  // tooltip gives the whole text.
  title.resize(120, 24);
  title.SetText(QStringLiteral("Friends"));
  title.SetOwnerText(QString(30, QChar('n')));
  title.SetCount(3);
  EXPECT_FALSE(title.tooltip().isEmpty());
  EXPECT_TRUE(title.tooltip().contains(QString(30, QChar('n'))));
  EXPECT_TRUE(title.tooltip().endsWith(QStringLiteral(" (3)")));
  // At this width everything fits, and the tooltip of the narrow layout must be cleared again.
  title.resize(2000, 24);
  title.Layout();  // a hidden view gets its resize event when shown
  EXPECT_TRUE(title.tooltip().isEmpty());

  title.LinkClicked(title.link(), 0);
  ASSERT_EQ(1u, observer_.seen.size());
  // The observer writes a navigation as the page id, a colon and the argument.
  EXPECT_EQ("w4k.share_albums:friends", observer_.seen[0]);
  title.SetMode(ALBUM_TITLE_MINE);
  // In this mode the link is hidden and leads nowhere, so the number of navigations stays at 1.
  title.LinkClicked(title.link(), 0);
  EXPECT_EQ(1u, observer_.seen.size());
}

TEST_F(TitleViewTest, PhotoTitleLinksByMode) {
  PhotoListTitleView title(root()->navigator(), theme_);
  title.resize(400, 24);
  title.set_owner_name(L"小明");
  struct Case {
    PhotoTitleMode mode;
    const char* seen;
  } cases[] = {{PHOTO_TITLE_MINE, "w4k.my_albums:"},
               {PHOTO_TITLE_OTHERS, "w4k.share_albums:quelora"},
               {PHOTO_TITLE_FRIEND, "w4k.share_albums:friends"}};
  for (const Case& c : cases) {
    title.set_mode(c.mode);
    title.LinkClicked(title.albums_link(), 0);
    // back() on an empty vector is undefined, so the test stops here if the first click led
    // nowhere. In later rounds a click without effect would leave the previous value, which fails
    // the comparison because the three expected values differ.
    ASSERT_FALSE(observer_.seen.empty());
    EXPECT_EQ(c.seen, observer_.seen.back());
  }
  // The view is still in the friend mode of the last case, the one that shows the owner link. The
  // argument is the fixed word "owner", not the name set above.
  title.LinkClicked(title.owner_link(), 0);
  EXPECT_EQ("w4k.share_albums:owner", observer_.seen.back());
}

}  // namespace
