/*
 * Runs the real page container against the test root's navigator and checks that the two agree on
 * which page is shown. The container makes itself the navigator's host, opens the home page and
 * becomes the parent of the pages it shows. Tests then either navigate, which reaches the
 * container through the navigator, or call the container directly to reach states navigation alone
 * would not give.
 */
#include "brindle/gui/frame/page_container_view.h"

#include <memory>

#include "brindle/gui/view_ids.h"
#include "tests/gui_common/gui_test.h"
#include "tests/gui_nav/nav_test_util.h"

namespace {

using nav_test::FakePage;
using nav_test::FakePageFactory;
using nav_test::LocatingPageFactory;
using nav_test::Log;

class PageContainerTest : public gui_test::QtLoopTest {
 protected:
  void SetUp() override {
    gui_test::QtLoopTest::SetUp();
    // The factories must be registered before the container is made, because it opens the home
    // page without being asked and needs a factory for it.
    root()->navigator()->RegisterFactory(kHomePageId, &home_);
    root()->navigator()->RegisterFactory(kContactPageId, &contact_);
    root()->navigator()->RegisterFactory(kPhotosPageId, &photos_);
    container_ = std::make_unique<PageContainerView>(root()->navigator(), root()->views());
    container_->resize(800, 669);
    container_->show();
  }
  void TearDown() override {
    // The container goes while the root's navigator and views still exist, then the deletions it
    // left pending run while the log is still there.
    container_.reset();
    nav_test::RunDeferredDeletes();
    gui_test::QtLoopTest::TearDown();
  }

  // Declared first so that it is destroyed last; the factories and pages hold its address.
  Log log_;
  FakePageFactory home_{"home", false, &log_};
  FakePageFactory contact_{"contact", true, &log_};
  LocatingPageFactory photos_{&log_};
  std::unique_ptr<PageContainerView> container_;
};

// The home page alone: no page is made first for another's sake (the
// contacts are the contacts model's, not the contacts page's).
TEST_F(PageContainerTest, OpensTheHomePageAlone) {
  PageNavigator* navigator = root()->navigator();
  EXPECT_EQ(container_.get(), navigator->host());
  EXPECT_EQ(container_.get(), root()->views()->GetView(VIEW_ID_PAGE_CONTAINER));
  EXPECT_FALSE(contact_.last);
  EXPECT_EQ(nullptr, navigator->GetPage(kContactPageId));
  ASSERT_TRUE(home_.last);
  EXPECT_EQ(home_.last, navigator->current_page());
  EXPECT_EQ(home_.last, container_->current_page_view());
  EXPECT_FALSE(home_.last->isHidden());
  EXPECT_EQ(QRect(0, 0, 800, 669), home_.last->geometry());
  // The page follows a later resize, not just the size at the time it was shown.
  container_->resize(500, 400);
  EXPECT_EQ(QRect(0, 0, 500, 400), home_.last->geometry());
}

TEST_F(PageContainerTest, ShowingAChildAgainDoesNotAddItTwice) {
  ASSERT_TRUE(root()->navigator()->NavigateTo(kContactPageId));
  ASSERT_TRUE(root()->navigator()->NavigateTo(kHomePageId));
  ASSERT_TRUE(contact_.last);
  // Counted once the contact page has been hosted and left; being kept alive, it is still a child
  // of the container.
  const auto children = container_->children().size();
  container_->ShowPageView(contact_.last);
  container_->ShowPageView(contact_.last);
  EXPECT_EQ(children, container_->children().size());
  EXPECT_EQ(contact_.last, container_->current_page_view());
  // Showing null leaves the container with no current page.
  container_->ShowPageView(nullptr);
  EXPECT_EQ(nullptr, container_->current_page_view());
}

TEST_F(PageContainerTest, HidingAnotherPageKeepsTheCurrentOne) {
  ASSERT_TRUE(root()->navigator()->NavigateTo(kContactPageId));
  ASSERT_TRUE(root()->navigator()->NavigateTo(kHomePageId));
  ASSERT_TRUE(contact_.last);
  // The contact page is already out of view, so hiding it again must not clear the home page's
  // place.
  container_->HidePageView(contact_.last);
  EXPECT_EQ(home_.last, container_->current_page_view());
  container_->HidePageView(home_.last);
  EXPECT_EQ(nullptr, container_->current_page_view());
  EXPECT_TRUE(home_.last->isHidden());
}

TEST_F(PageContainerTest, LocatePhotoOnlyOnThePhotoListPage) {
  const UniqueID album(1, 2);
  const UniqueID photo(3, 4);
  EXPECT_FALSE(container_->LocatePhoto(album, photo));  // The home page.
  ASSERT_TRUE(root()->navigator()->NavigateWithParams(kPhotosPageId, "display"));
  EXPECT_TRUE(container_->LocatePhoto(album, photo));
  ASSERT_EQ(1u, photos_.last->located.size());
  // The page is handed the photo's id (3, 4), not the album's (1, 2).
  EXPECT_EQ(3, photos_.last->located[0].low);
  // The photo page still exists after this but is no longer current, which is enough for the
  // lookup to be refused.
  container_->HidePageView(photos_.last);
  EXPECT_FALSE(container_->LocatePhoto(album, photo));
}

TEST_F(PageContainerTest, DestroyingTheContainerEndsTheHosting) {
  // Leaves one kept, hidden page and one current page, so both kinds are covered when the
  // container goes.
  ASSERT_TRUE(root()->navigator()->NavigateTo(kContactPageId));
  ASSERT_TRUE(root()->navigator()->NavigateTo(kHomePageId));
  container_.reset();
  PageNavigator* navigator = root()->navigator();
  EXPECT_EQ(nullptr, navigator->host());
  // Its pages went with it and are forgotten.
  EXPECT_EQ(nullptr, navigator->GetPage(kContactPageId));
  EXPECT_EQ(nullptr, navigator->current_page());
  EXPECT_EQ(nullptr, root()->views()->GetView(VIEW_ID_PAGE_CONTAINER));
  // With the host gone, navigation is refused although the home factory is still registered.
  EXPECT_FALSE(navigator->NavigateTo(kHomePageId));
}

}  // namespace
