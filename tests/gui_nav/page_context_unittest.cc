/*
 * Checks the context handed to pages when they are made: a small value holding pointers to the
 * root's parts and a door to its data modules. Tests compare pointers, so they prove that the
 * context leads to the root's own objects and not to equal ones. The parts are fixed when the
 * context is made, while the shell commands are looked up through the hub at each call. A factory
 * passes its current context to each page it makes.
 */
#include "brindle/gui/frame/page_context.h"

#include <memory>

#include <QWidget>

#include "brindle/data/gui_data_manager.h"
#include "brindle/gui/frame/main_ui_hub.h"
#include "brindle/gui/themes/brindle_theme_provider.h"
#include "brindle/shell/program_root.h"
#include "brindle/shell/workflow_controller.h"
#include "tests/gui_common/fake_data_layer.h"
#include "tests/gui_common/gui_test.h"

namespace {

// A page that keeps the context it was made from.
class ContextPage : public QWidget, public AppPage {
 public:
  // Kept by value, so the page's context stays the same when the factory is handed another one.
  explicit ContextPage(const PageContext& context) : context_(context) {}
  QWidget* GetView() override { return this; }
  const PageContext& context() const { return context_; }

 private:
  const PageContext context_;
};

class PageContextTest : public gui_test::FakeDataLayerTest {};

TEST_F(PageContextTest, TheRootsContextHoldsItsPartsAndADoorToTheirModules) {
  const PageContext context = page_context();
  GuiDataManager* modules = root()->modules();
  EXPECT_EQ(root()->theme(), context.theme());
  EXPECT_EQ(root()->hub(), context.hub());
  EXPECT_EQ(root()->navigator(), context.navigator());
  EXPECT_EQ(root()->slide_show(), context.slide_show());
  EXPECT_EQ(root()->makers(), context.makers());
  EXPECT_EQ(root()->views(), context.views());
  const PageDataDoor& data = context.data();
  // The door's models must be the very objects the manager returns; a second instance would not
  // see the same data.
  EXPECT_EQ(modules, data.modules());
  EXPECT_EQ(modules->GetAlbumsModel(), data.albums());
  EXPECT_EQ(modules->GetPhotosModel(), data.photos());
  EXPECT_EQ(modules->GetThumbCache(), data.thumbnails());
  EXPECT_EQ(modules->GetDataProxy(), data.proxy());
  EXPECT_EQ(modules->GetOperationResultModel(), data.operation_results());
  EXPECT_EQ(modules->GetNotificationModel(), data.notifications());
  EXPECT_EQ(modules->GetDailyUpdateModel(), data.daily_updates());
  EXPECT_EQ(modules->GetNewbieTaskModel(), data.newbie_tasks());
  EXPECT_EQ(modules->GetUserProfileModel(), data.user_profile());
  EXPECT_EQ(modules->GetNewContactsModel(), data.new_contacts());
  EXPECT_EQ(modules->GetSpaceInfoModel(), data.space_info());
  EXPECT_EQ(modules->GetPushMessageModel(), data.push_messages());
  EXPECT_EQ(modules->GetConfigurationModel(), data.configuration());
  // No controller in a page test: no shell commands.
  EXPECT_EQ(nullptr, context.commands());
}

TEST_F(PageContextTest, TheDoorReachesTheLayerItsModulesWereHanded) {
  // Copied out, because the context it comes from is a temporary that ends with this statement.
  const PageDataDoor door = page_context().data();
  EXPECT_EQ(fake(), door.layer());
  EXPECT_EQ(fake(), root()->data_layer());
  // Declared before the manager that is given its address, so it is destroyed after it.
  gui_test::FakeDataLayer other;
  GuiDataManager other_modules(&other);
  EXPECT_EQ(&other, PageDataDoor(&other_modules).layer());
  // Making a door over another manager leaves the first door's layer alone, so the layer belongs
  // to the door's modules and isn't shared between doors.
  EXPECT_EQ(fake(), door.layer());
  // An empty door has no modules and no layer.
  const PageDataDoor empty;
  EXPECT_EQ(nullptr, empty.albums());
  EXPECT_EQ(nullptr, empty.proxy());
  EXPECT_EQ(nullptr, empty.layer());
}

TEST_F(PageContextTest, TheShellsCommandsAreTheHubsWhileAControllerLives) {
  // Taken before there is a controller, and used unchanged below to show that the answer follows
  // the controller's life: null, the controller, null again.
  const PageContext context = page_context();
  EXPECT_EQ(nullptr, context.commands());
  scoped_refptr<WorkflowController> controller = new WorkflowController(root()->controller_parts());
  EXPECT_EQ(controller.get(), context.commands());
  EXPECT_EQ(controller.get(), root()->hub()->commands());
  // Letting go of this reference ends the controller, and the hub must not keep pointing to it.
  controller = nullptr;
  EXPECT_EQ(nullptr, context.commands());
  // A context without a hub answers null instead of following a null pointer.
  EXPECT_EQ(nullptr, PageContext().commands());
}

TEST_F(PageContextTest, AFactoryMakesPagesFromTheContextLastHandedIt) {
  const PageContext program = page_context();
  // All its parts are null, so a page made from it is easy to tell from one made from the root's
  // context.
  const PageContext other(nullptr, nullptr, nullptr, nullptr);
  ContextAppPageFactory<ContextPage> factory;
  factory.set_context(program);
  std::unique_ptr<AppPage> first(factory.Create());
  // Affects pages made from here on; the first page must still hold the root's parts, as checked
  // below.
  factory.set_context(other);
  std::unique_ptr<AppPage> second(factory.Create());
  // AppPage is the second base of ContextPage, so the cast has to adjust the pointer; a
  // reinterpret_cast would give a wrong address.
  EXPECT_EQ(program.navigator(), static_cast<ContextPage*>(first.get())->context().navigator());
  EXPECT_EQ(program.data().modules(),
            static_cast<ContextPage*>(first.get())->context().data().modules());
  EXPECT_EQ(nullptr, static_cast<ContextPage*>(second.get())->context().navigator());
  EXPECT_EQ(nullptr, static_cast<ContextPage*>(second.get())->context().data().modules());
}

}  // namespace
