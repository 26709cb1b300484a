/*
 * Checks the registry that maps view ids to widgets and tells observers of each change. Views
 * register through a scoped member, so constructing one stores its id and destroying it removes
 * the id; observers get the view in the first case and null in the second. The tests follow what
 * happens when two views share an id, which makes the order of destruction and registration
 * matter. The last test pins the numeric ids.
 */
#include "brindle/gui/view_registry.h"

#include <memory>
#include <utility>
#include <vector>

#include <QWidget>

#include "brindle/gui/view_ids.h"
#include "gtest/gtest.h"

namespace {

class RecordingObserver : public ViewRegistryObserver {
 public:
  explicit RecordingObserver(const ViewRegistry* registry) : registry_(registry) {}
  // The lookup happens inside the callback because the registry's content can differ once the call
  // returns: on removal the view is still found here, yet gone afterwards.
  void OnViewRegistered(int id, QWidget* view) override {
    calls.emplace_back(id, view);
    // What the registry holds while observers run.
    seen.push_back(registry_->GetView(id));
  }
  const ViewRegistry* const registry_;
  std::vector<std::pair<int, QWidget*>> calls;
  std::vector<QWidget*> seen;
};

// A view that registers itself for its lifetime, as the shell's views do.
class RegisteredView : public QWidget {
 public:
  RegisteredView(ViewRegistry* registry, int id) : registration_(registry, id, this) {}

 private:
  // As a member it is destroyed before the QWidget base, so the removal notice goes out while the
  // widget base still exists.
  ScopedViewRegistration registration_;
};

class ViewRegistryTest : public testing::Test {
 protected:
  void SetUp() override { registry_.AddObserver(&observer_); }
  void TearDown() override { registry_.RemoveObserver(&observer_); }

  ViewRegistry registry_;
  // Declared after registry_, whose address it takes, and so destroyed first; TearDown unhooks it
  // while both are alive.
  RecordingObserver observer_{&registry_};
};

TEST_F(ViewRegistryTest, RegistrationLastsAsLongAsTheView) {
  EXPECT_EQ(registry_.GetView(VIEW_ID_PAGE_CONTAINER), nullptr);
  QWidget* raw;
  {
    RegisteredView view(&registry_, VIEW_ID_PAGE_CONTAINER);
    // Kept only to compare addresses once the view is gone; it is not dereferenced.
    raw = &view;
    EXPECT_EQ(registry_.GetView(VIEW_ID_PAGE_CONTAINER), &view);
    EXPECT_EQ(registry_.GetView(VIEW_ID_TOP_BAR), nullptr);
  }
  EXPECT_EQ(registry_.GetView(VIEW_ID_PAGE_CONTAINER), nullptr);
  ASSERT_EQ(observer_.calls.size(), 2u);
  EXPECT_EQ(observer_.calls[0], std::make_pair(13, raw));
  EXPECT_EQ(observer_.calls[1], std::make_pair(13, static_cast<QWidget*>(nullptr)));
  // Observers see the view stored before they are told, and still stored
  // while they are told of its removal.
  EXPECT_EQ(observer_.seen[0], raw);
  EXPECT_EQ(observer_.seen[1], raw);
}

TEST_F(ViewRegistryTest, ReplaceThenDestroyTheOldOneErasesTheId) {
  auto first = std::make_unique<RegisteredView>(&registry_, VIEW_ID_CONTACT_PAGE);
  // The second registration overwrites the first without an error, leaving two live registrations
  // for one id.
  RegisteredView second(&registry_, VIEW_ID_CONTACT_PAGE);
  EXPECT_EQ(registry_.GetView(VIEW_ID_CONTACT_PAGE), &second);
  // The older registration's end removes the id, whatever it holds.
  first.reset();
  EXPECT_EQ(registry_.GetView(VIEW_ID_CONTACT_PAGE), nullptr);
  EXPECT_EQ(observer_.calls.back(), std::make_pair(38, static_cast<QWidget*>(nullptr)));
}

TEST_F(ViewRegistryTest, ReloginDestroysOldViewsBeforeNewOnesRegister) {
  // The old window's views, parented like a window's are.
  auto old_window = std::make_unique<QWidget>();
  {
    // Allocated with new because the parent window deletes its children.
    auto* old_pages = new RegisteredView(&registry_, VIEW_ID_PAGE_CONTAINER);
    old_pages->setParent(old_window.get());
  }
  // Re-login: the old window goes at once (not deferred) ...
  old_window.reset();
  EXPECT_EQ(registry_.GetView(VIEW_ID_PAGE_CONTAINER), nullptr);
  // ... then the new window's views register and stay registered.
  QWidget new_window;
  auto* new_pages = new RegisteredView(&registry_, VIEW_ID_PAGE_CONTAINER);
  new_pages->setParent(&new_window);
  EXPECT_EQ(registry_.GetView(VIEW_ID_PAGE_CONTAINER), new_pages);
}

TEST_F(ViewRegistryTest, ObserverAddedTwiceIsToldOnce) {
  // SetUp has added this observer already, so this is the duplicate. The null on the next line is
  // ignored; otherwise the registration below would call through it.
  registry_.AddObserver(&observer_);
  registry_.AddObserver(nullptr);
  RegisteredView view(&registry_, VIEW_ID_EXIF_PANEL);
  EXPECT_EQ(observer_.calls.size(), 1u);
}

TEST_F(ViewRegistryTest, RemovedObserverIsNotTold) {
  RecordingObserver other(&registry_);
  registry_.AddObserver(&other);
  registry_.RemoveObserver(&other);
  RegisteredView view(&registry_, VIEW_ID_THUMBNAIL_STRIP);
  EXPECT_TRUE(other.calls.empty());
  // Shows that the registration did send a notice, so the empty list of the removed observer means
  // something.
  EXPECT_EQ(observer_.calls.size(), 1u);
}

TEST_F(ViewRegistryTest, ClearEmptiesTheMapButKeepsObservers) {
  RegisteredView view(&registry_, VIEW_ID_CLIENT_VIEW);
  registry_.Clear();
  EXPECT_EQ(registry_.GetView(VIEW_ID_CLIENT_VIEW), nullptr);
  RegisteredView other(&registry_, VIEW_ID_MESSAGE_BAR);
  // One notice for each of the two registrations. Clear itself sends none, or the count would be
  // 3.
  EXPECT_EQ(observer_.calls.size(), 2u);
}

TEST(ViewIds, AreTheFixedNumbers) {
  const std::pair<int, int> ids[] = {
      {VIEW_ID_TOP_BAR, 11},       {VIEW_ID_LEFT_PANEL, 12},   {VIEW_ID_PAGE_CONTAINER, 13},
      {VIEW_ID_MESSAGE_BAR, 14},   {VIEW_ID_CLIENT_VIEW, 15},  {VIEW_ID_PHOTO_OVERLAY, 31},
      {VIEW_ID_IMAGE_DISPLAY, 33}, {VIEW_ID_PHOTO_TITLE, 35},  {VIEW_ID_THUMBNAIL_STRIP, 36},
      {VIEW_ID_PHOTO_TOOLBAR, 37}, {VIEW_ID_CONTACT_PAGE, 38}, {VIEW_ID_EXIF_SIDE, 39},
      {VIEW_ID_EXIF_PANEL, 40}};
  // A renumbered id fails here; tests above also rely on the literals 13 and 38.
  for (const auto& [id, number] : ids) EXPECT_EQ(id, number);
}

}  // namespace
