#include "brindle/gui/frame/view_makers.h"

#include <functional>
#include <memory>
#include <string>

#include <QWidget>

#include "base/at_exit.h"
#include "brindle/gui/frame/main_panes.h"
#include "brindle/gui/frame/page_navigator.h"
#include "brindle/gui/view_ids.h"
#include "brindle/gui/view_registry.h"
#include "tests/gui_common/gui_test.h"
#include "tests/gui_nav/nav_test_util.h"

namespace {

using nav_test::FakeHost;
using nav_test::FakePageFactory;
using nav_test::Log;

class ViewMakersTest : public gui_test::QtLoopTest {
 protected:
  ViewMakers* makers() { return root()->makers(); }
};

// A window that is only a widget.
class PlainWindow : public MainWindowInterface {
 public:
  QWidget* GetWidget() override { return &widget_; }
  void CloseForRelogin() override {}

 private:
  QWidget widget_;
};

// Each pane of the window: without a maker the stand-in (registered under
// the pane's view id; the login view's is an empty pane), with one whatever
// the maker made; emptying the maker brings the stand-in back.
TEST_F(ViewMakersTest, PanesComeFromTheirMakerElseTheStandIn) {
  struct PaneCase {
    const char* name;
    // 0: the stand-in registers nothing.
    int stand_in_id;
    // A null widget empties the maker.
    std::function<void(ViewMakers*, QWidget*)> set_maker;
    std::function<QWidget*()> make;
  };
  const PaneCase cases[] = {
      {"top bar", VIEW_ID_TOP_BAR,
       [](ViewMakers* makers, QWidget* made) {
         makers->SetTopBar(made ? TopBarFactory([made] { return made; }) : nullptr);
       },
       [this] { return CreateTopBarPane(makers(), root()->views()); }},
      {"photo overlay", VIEW_ID_PHOTO_OVERLAY,
       [](ViewMakers* makers, QWidget* made) {
         makers->SetPhotoOverlay(made ? PhotoOverlayFactory([made] { return made; }) : nullptr);
       },
       [this] { return CreatePhotoOverlayPane(makers(), root()->views()); }},
      {"login view", 0,
       [](ViewMakers* makers, QWidget* made) {
         makers->SetLoginView(
             made ? LoginViewFactory([made](bool, LoginDoneHandler) { return made; }) : nullptr);
       },
       [this] { return CreateLoginViewPane(makers(), false, [] {}); }},
  };
  for (const PaneCase& c : cases) {
    SCOPED_TRACE(c.name);
    {
      std::unique_ptr<QWidget> stand_in(c.make());
      ASSERT_TRUE(stand_in);
      if (c.stand_in_id) {
        EXPECT_EQ(stand_in.get(), root()->views()->GetView(c.stand_in_id));
      }
    }
    QWidget* made = new QWidget();
    c.set_maker(makers(), made);
    std::unique_ptr<QWidget> pane(c.make());
    EXPECT_EQ(made, pane.get());
    if (c.stand_in_id) {
      EXPECT_EQ(nullptr, root()->views()->GetView(c.stand_in_id));
    }

    c.set_maker(makers(), nullptr);
    std::unique_ptr<QWidget> again(c.make());
    EXPECT_NE(made, again.get());
    if (c.stand_in_id) {
      EXPECT_EQ(again.get(), root()->views()->GetView(c.stand_in_id));
    }
  }
}

// Pages and the shell's views are made from the one registry (the main
// window: the hub's tests), and a maker left empty makes nothing.
TEST_F(ViewMakersTest, PagesAndShellViewsComeFromTheOneRegistry) {
  Log log;
  FakeHost host(&log);
  FakePageFactory home("home", false, &log);
  FakePageFactory other("other", false, &log);
  PageNavigator* navigator = root()->navigator();
  navigator->SetHost(&host);

  // A page: its factory is entered in the registry, a later one replaces it.
  EXPECT_EQ(nullptr, makers()->page_factory(kHomePageId));
  EXPECT_FALSE(navigator->NavigateTo(kHomePageId));
  root()->navigator()->RegisterFactory(kHomePageId, &other);
  root()->navigator()->RegisterFactory(kHomePageId, &home);
  EXPECT_EQ(&home, makers()->page_factory(kHomePageId));
  EXPECT_TRUE(navigator->NavigateTo(kHomePageId));
  EXPECT_EQ(1, home.created);
  EXPECT_EQ(0, other.created);
  navigator->DestroyAllPages();
  navigator->SetHost(nullptr);

  // The login pane and the notice of refused files.
  QWidget client;
  EXPECT_EQ(nullptr, makers()->MakeLoginPane(&client, false, [] {}));
  scoped_refptr<RefusedFileList> refused(new RefusedFileList());
  EXPECT_EQ(nullptr, makers()->MakeUnsupportedFilesView(3, 1, refused));

  makers()->SetLoginPane([](QWidget* parent, bool relogin, LoginDoneHandler on_done) -> QWidget* {
    on_done();
    return relogin ? new QWidget(parent) : nullptr;
  });
  bool done = false;
  QWidget* pane = makers()->MakeLoginPane(&client, true, [&done] { done = true; });
  ASSERT_TRUE(pane);
  EXPECT_EQ(&client, pane->parentWidget());
  EXPECT_TRUE(done);

  makers()->SetUnsupportedFilesView(
      [&refused](int32 asked, int32 imported, const scoped_refptr<RefusedFileList>& files) {
        EXPECT_EQ(refused, files);
        return asked == 3 && imported == 1 ? new QWidget() : nullptr;
      });
  std::unique_ptr<QWidget> notice(makers()->MakeUnsupportedFilesView(3, 1, refused));
  EXPECT_TRUE(notice);
}

// What one root (or run of the program) enters goes with its registry: the
// next starts from an empty one. A factory handed over is the registry's.
TEST_F(ViewMakersTest, EachRegistryStartsEmptyAndKeepsWhatItIsHanded) {
  FakePageFactory home("home", false, nullptr);
  Log log;
  {
    ViewMakers first;
    first.SetPageFactory(kHomePageId, &home);
    first.SetMainWindow([](bool) { return std::make_unique<PlainWindow>(); });
    first.SetTopBar([] { return new QWidget(); });
    EXPECT_EQ(&home, first.page_factory(kHomePageId));
    // Handed over, it replaces the one before and lives with the registry.
    auto owned = std::make_unique<FakePageFactory>("owned", false, &log);
    FakePageFactory* kept = owned.get();
    first.SetPageFactory(kHomePageId, std::move(owned));
    EXPECT_EQ(kept, first.page_factory(kHomePageId));
    std::unique_ptr<AppPage> page(first.page_factory(kHomePageId)->Create());
    EXPECT_EQ(1, kept->created);
    // A factory by pointer replaces a kept one.
    first.SetPageFactory(kHomePageId, &home);
    EXPECT_EQ(&home, first.page_factory(kHomePageId));
  }
  ViewMakers second;
  EXPECT_EQ(nullptr, second.page_factory(kHomePageId));
  EXPECT_FALSE(second.main_window());
  EXPECT_FALSE(second.top_bar());
}

}  // namespace
