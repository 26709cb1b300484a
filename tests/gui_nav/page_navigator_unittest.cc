/*
 * Checks the navigator's rules by comparing the exact order of calls on pages, factories and host,
 * with an observer recording what was announced. On a page change the new page is made if needed,
 * told it will show, shown by the host and given its params; then the old page is hidden and the
 * new one told it did show. A page that is not kept alive is detached at once but deleted later,
 * so tests run the deferred deletions by hand where they need to see it go.
 */
#include "brindle/gui/frame/page_navigator.h"

#include <functional>
#include <memory>
#include <string>

#include <algorithm>

#include "base/logging.h"
#include "tests/gui_common/gui_test.h"
#include "tests/gui_nav/nav_test_util.h"

namespace {

using nav_test::FakeHost;
using nav_test::FakePage;
using nav_test::FakePageFactory;
using nav_test::Log;
using nav_test::RecordingNavigatorObserver;

// This id is left without a factory; the next one has a factory whose Create returns null. The
// navigator must refuse both, but only the second leaves a Create entry in the log.
const char kNoFactoryPageId[] = "w4k.none";
const char kEmptyFactoryPageId[] = "w4k.empty";

class PageNavigatorTest : public gui_test::QtLoopTest {
 protected:
  void SetUp() override {
    gui_test::QtLoopTest::SetUp();
    navigator_ = root()->navigator();
    root()->navigator()->RegisterFactory(kHomePageId, &home_);
    root()->navigator()->RegisterFactory(kContactPageId, &contact_);
    root()->navigator()->RegisterFactory(kPhotosPageId, &photos_);
    root()->navigator()->RegisterFactory(kEmptyFactoryPageId, &empty_);
    // Setting a host opens no page by itself; the home page that comes with a real container is
    // the container's doing.
    navigator_->SetHost(&host_);
    navigator_->AddObserver(&observer_);
  }
  void TearDown() override {
    nav_test::RunDeferredDeletes();
    // The observer is a member of the fixture, so it is taken off while the navigator still
    // exists.
    navigator_->RemoveObserver(&observer_);
    gui_test::QtLoopTest::TearDown();  // Deletes the navigator and its pages.
  }

  // Drops what the preparing steps logged. The factories' created counts and the observer's
  // saw_null are left as they are.
  void Clear() {
    log_.clear();
    observer_.seen.clear();
  }

  // Has to come before the host and factories, which take its address, and so outlives them.
  Log log_;
  FakeHost host_{&log_};
  FakePageFactory home_{"home", false, &log_};
  FakePageFactory contact_{"contact", true, &log_};
  FakePageFactory photos_{"photos", false, &log_};
  FakePageFactory empty_{"empty", false, &log_, false};
  RecordingNavigatorObserver observer_;
  PageNavigator* navigator_ = nullptr;
};

// One case: what happened before (not checked), the call, its result, what
// the pages and host logged and what the observer saw.
struct NavigationCase {
  const char* name;
  // Its log entries, including those of deletions it caused, are cleared before the call is made.
  std::function<void(PageNavigator*)> before;
  std::function<bool(PageNavigator*)> call;
  bool result;
  // Compared as a whole, so an extra call or a changed order fails the case, not just a missing
  // entry.
  Log log;
  // An entry ends in a bare colon when the navigation had no params: the observer gets an object
  // with an empty command, not null.
  Log seen;
};

TEST_F(PageNavigatorTest, EdgeCases) {
  // The lambdas below capture it by reference, so it must live until the loop has run them.
  NavigationParams display("display");
  const NavigationCase cases[] = {
      {"an id without factory",
       [](PageNavigator*) {},
       [](PageNavigator* n) { return n->NavigateTo(kNoFactoryPageId); },
       false,
       {},
       {}},
      {"a factory that makes no page",
       [](PageNavigator*) {},
       [](PageNavigator* n) { return n->NavigateTo(kEmptyFactoryPageId); },
       false,
       {"empty.Create"},
       {}},
      {"the first navigation",
       [](PageNavigator*) {},
       [](PageNavigator* n) { return n->NavigateTo(kHomePageId); },
       true,
       {"home.Create", "home.WillShow", "host.Show(home)", "home.DidShow"},
       {"w4k.home:"}},
      {"to the shown page without params",
       [](PageNavigator* n) { n->NavigateTo(kHomePageId); },
       [](PageNavigator* n) { return n->NavigateTo(kHomePageId); },
       false,
       {},
       {}},
      {"to the shown page with params",
       [](PageNavigator* n) { n->NavigateTo(kHomePageId); },
       [](PageNavigator* n) { return n->NavigateWithParams(kHomePageId, "refresh"); },
       true,
       {"home.SetParams(refresh)"},
       {"w4k.home:refresh"}},
      {"leaving a page that is not kept destroys it",
       [](PageNavigator* n) { n->NavigateTo(kHomePageId); },
       [&display](PageNavigator* n) {
         // No "home.deleted" is expected below although home is not kept: its deletion is only
         // posted during the call and runs after the log is compared.
         return n->NavigateWithParamsObject(kPhotosPageId, &display);
       },
       true,
       {"photos.Create", "photos.WillShow", "host.Show(photos)", "photos.SetParams(display)",
        "host.Hide(home)", "photos.DidShow"},
       {"w4k.photos:display"}},
      {"leaving a kept page hides it",
       [](PageNavigator* n) { n->NavigateTo(kContactPageId); },
       [](PageNavigator* n) { return n->NavigateTo(kHomePageId); },
       true,
       {"home.Create", "home.WillShow", "host.Show(home)", "host.Hide(contact)", "home.DidShow"},
       {"w4k.home:"}},
      {"a kept page comes back as it was",
       [](PageNavigator* n) {
         // The contact page is made here, before the log is cleared; the missing "contact.Create"
         // below then shows that the same page came back.
         n->NavigateTo(kContactPageId);
         n->NavigateTo(kHomePageId);
       },
       [](PageNavigator* n) { return n->NavigateTo(kContactPageId); },
       true,
       {"contact.WillShow", "host.Show(contact)", "host.Hide(home)", "contact.DidShow"},
       {"w4k.contact:"}},
      {"a command to a page never shown makes it hidden",
       [](PageNavigator*) {},
       [&display](PageNavigator* n) { return n->SendCommand(kContactPageId, &display); },
       true,
       {"contact.Create", "contact.SetParams(display)"},
       {}},
      {"a command without params",
       [](PageNavigator*) {},
       [](PageNavigator* n) { return n->SendCommand(kContactPageId, nullptr); },
       false,
       {},
       {}},
      {"a command to an id without factory",
       [](PageNavigator*) {},
       [&display](PageNavigator* n) { return n->SendCommand(kNoFactoryPageId, &display); },
       false,
       {},
       {}},
      {"showing a page that had a command passes no params again",
       [&display](PageNavigator* n) { n->SendCommand(kContactPageId, &display); },
       [](PageNavigator* n) { return n->NavigateTo(kContactPageId); },
       true,
       {"contact.WillShow", "host.Show(contact)", "contact.DidShow"},
       {"w4k.contact:"}},
  };
  for (const NavigationCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Starts each case without pages. Without this, a page kept from an earlier case would be
    // reused and its Create entry would be missing.
    navigator_->DestroyAllPages();
    nav_test::RunDeferredDeletes();
    c.before(navigator_);
    // Pages dropped by the preparing step are deleted now, so their entries fall before the Clear
    // and not into the call's log.
    nav_test::RunDeferredDeletes();
    Clear();
    EXPECT_EQ(c.result, c.call(navigator_));
    EXPECT_EQ(c.log, log_);
    EXPECT_EQ(c.seen, observer_.seen);
    // Stays set once a null was seen, so after a first failure the later cases report it too.
    EXPECT_FALSE(observer_.saw_null);
  }
}

TEST_F(PageNavigatorTest, ReturningBuildsANewPage) {
  ASSERT_TRUE(navigator_->NavigateTo(kHomePageId));
  ASSERT_TRUE(navigator_->NavigateTo(kContactPageId));
  // The navigator has already forgotten the page, although the object itself waits for its
  // deferred deletion.
  EXPECT_EQ(nullptr, navigator_->GetPage(kHomePageId));
  nav_test::RunDeferredDeletes();
  EXPECT_TRUE(std::find(log_.begin(), log_.end(), "home.deleted") != log_.end());
  ASSERT_TRUE(navigator_->NavigateTo(kHomePageId));
  // A second page was built (the first one's address may well be handed out
  // again, so it is not compared).
  EXPECT_EQ(2, home_.created);
  // The contact page is kept alive, so leaving it did not cost a second build.
  EXPECT_EQ(1, contact_.created);
  EXPECT_EQ(home_.last, navigator_->current_page());
  EXPECT_EQ(kHomePageId, navigator_->current_page()->page_id());
}

TEST_F(PageNavigatorTest, WithoutHostNothingIsMade) {
  navigator_->SetHost(nullptr);
  EXPECT_FALSE(navigator_->NavigateTo(kHomePageId));
  EXPECT_FALSE(navigator_->NavigateWithParams(kHomePageId, "display"));
  // The host is checked before the factory is asked, so no page is made that nobody could show.
  EXPECT_EQ(0, home_.created);
  EXPECT_TRUE(observer_.seen.empty());
}

TEST_F(PageNavigatorTest, NewPagesStartHidden) {
  NavigationParams display("display");
  // A command makes the page so that it can receive it, but does not make it current.
  ASSERT_TRUE(navigator_->SendCommand(kContactPageId, &display));
  ASSERT_TRUE(contact_.last);
  EXPECT_TRUE(contact_.last->isHidden());
  EXPECT_EQ(kContactPageId, contact_.last->page_id());
  EXPECT_EQ(nullptr, navigator_->current_page());
}

TEST_F(PageNavigatorTest, ObserverAddedTwiceIsCalledOnce) {
  // The counter is compared with its value before the call, so failures counted earlier don't
  // matter.
  const int checks = logging::GetCheckFailureCount();
  // The fixture has already added this observer, so this is the second time. The check failure is
  // counted and the test goes on.
  navigator_->AddObserver(&observer_);
  EXPECT_EQ(checks + 1, logging::GetCheckFailureCount());
  ASSERT_TRUE(navigator_->NavigateTo(kHomePageId));
  // One entry; a list holding the observer twice would give two.
  EXPECT_EQ(Log{"w4k.home:"}, observer_.seen);
}

TEST_F(PageNavigatorTest, ObserverAddedDuringANavigationHearsIt) {
  RecordingNavigatorObserver late;
  struct Adder : PageNavigatorObserver {
    void OnNavigate(const std::string&, const NavigationParams*) override {
      // Grows the observer list while the navigator is going through it. The flag keeps a further
      // navigation from adding the same observer again, which would count as a check failure.
      if (!added) navigator->AddObserver(late);
      added = true;
    }
    PageNavigator* navigator = nullptr;
    RecordingNavigatorObserver* late = nullptr;
    bool added = false;
  } adder;
  adder.navigator = navigator_;
  adder.late = &late;
  navigator_->AddObserver(&adder);
  ASSERT_TRUE(navigator_->NavigateTo(kHomePageId));
  EXPECT_EQ(Log{"w4k.home:"}, late.seen);
  // Both observers are locals, so the navigator must let go of them before the test returns.
  navigator_->RemoveObserver(&adder);
  navigator_->RemoveObserver(&late);
}

TEST_F(PageNavigatorTest, DestroyAllPagesDeletesOutrightWithoutTheHost) {
  ASSERT_TRUE(navigator_->NavigateTo(kContactPageId));
  ASSERT_TRUE(navigator_->NavigateTo(kHomePageId));
  Clear();
  navigator_->DestroyAllPages();
  // The order in which pages are destroyed is not part of the rule, so the entries are sorted
  // before comparing.
  std::sort(log_.begin(), log_.end());
  // The deletions are already logged without running deferred ones, and no "host.Hide" entry
  // stands beside them: the host is not asked to hide pages here.
  EXPECT_EQ((Log{"contact.deleted", "home.deleted"}), log_);
  EXPECT_EQ(nullptr, navigator_->current_page());
  EXPECT_EQ(nullptr, navigator_->GetPage(kContactPageId));
  // After a log-out the pages are made afresh.
  ASSERT_TRUE(navigator_->NavigateTo(kContactPageId));
  EXPECT_EQ(2, contact_.created);
}

TEST_F(PageNavigatorTest, DestroyPageForgetsTheCurrentPage) {
  ASSERT_TRUE(navigator_->NavigateTo(kHomePageId));
  navigator_->DestroyPageObject(navigator_->current_page());
  EXPECT_EQ(nullptr, navigator_->current_page());
  // Null and an id without a page are accepted and do nothing.
  navigator_->DestroyPageObject(nullptr);
  navigator_->DestroyPage(kNoFactoryPageId);
  Clear();
  ASSERT_TRUE(navigator_->NavigateTo(kHomePageId));
  // No "host.Hide" entry: the destroyed page is no longer known as the one to leave, so this runs
  // like a first navigation.
  EXPECT_EQ((Log{"home.Create", "home.WillShow", "host.Show(home)", "home.DidShow"}), log_);
}

// A page deleted by someone else (its parent going away) is forgotten.
TEST_F(PageNavigatorTest, PageDeletedWithItsParentIsForgotten) {
  ASSERT_TRUE(navigator_->NavigateTo(kContactPageId));
  {
    QWidget parent;
    // The fake host gives pages no parent, so the test does; the end of the block destroys the
    // parent and the page with it.
    contact_.last->setParent(&parent);
  }
  // The navigator did not delete the page itself, so it must have noticed the deletion, or this
  // would return a dangling pointer.
  EXPECT_EQ(nullptr, navigator_->GetPage(kContactPageId));
  EXPECT_EQ(nullptr, navigator_->current_page());
  ASSERT_TRUE(navigator_->NavigateTo(kContactPageId));
  EXPECT_EQ(2, contact_.created);
}

// A home-page button that navigates away: the page is detached at once and
// freed after its handler returned (run under ASan).
TEST_F(PageNavigatorTest, PageNavigatingAwayFromItsOwnButton) {
  ASSERT_TRUE(navigator_->NavigateTo(kHomePageId));
  FakePage* home = home_.last;
  bool navigated = false;
  home->on_click = [&]() {
    navigated = root()->navigator()->NavigateWithParams(kPhotosPageId, "display");
    // Still alive here, though no longer the navigator's.
    home->setToolTip(QStringLiteral("after"));
  };
  Clear();
  // The click runs the handler before it returns and no event loop runs in between, so the page's
  // posted deletion is still pending in the checks that follow.
  home->button()->click();
  EXPECT_TRUE(navigated);
  EXPECT_EQ(nullptr, navigator_->GetPage(kHomePageId));
  EXPECT_EQ(photos_.last, navigator_->current_page());
  EXPECT_TRUE(std::find(log_.begin(), log_.end(), "home.deleted") == log_.end());
  EXPECT_TRUE(std::find(log_.begin(), log_.end(), "host.Hide(home)") != log_.end());
  nav_test::RunDeferredDeletes();
  EXPECT_TRUE(std::find(log_.begin(), log_.end(), "home.deleted") != log_.end());
}

}  // namespace
