#include "brindle/gui/frame/page_context.h"

#include <memory>

#include <QWidget>

#include "brindle/data/gui_data_manager.h"
#include "brindle/gui/frame/main_ui_hub.h"
#include "brindle/gui/themes/brindle_theme_provider.h"
#include "brindle/shell/app_page_factories.h"
#include "tests/gui_common/fake_data_layer.h"
#include "tests/gui_common/gui_test.h"
#include "tests/gui_common/test_theme.h"

namespace {

// A page that keeps the context it was made from.
class ContextPage : public QWidget, public AppPage {
 public:
  explicit ContextPage(const PageContext& context) : context_(context) {}
  QWidget* GetView() override { return this; }
  const PageContext& context() const { return context_; }

 private:
  const PageContext context_;
};

class PageContextTest : public gui_test::FakeDataLayerTest {};

TEST_F(PageContextTest, TheProgramsContextHoldsItsInstancesAndADoorToTheirModules) {
  const PageContext context = ProgramPageContext();
  GuiDataManager* modules = GuiDataManager::GetInstance();
  EXPECT_EQ(&ProgramTestTheme(), context.theme());
  EXPECT_EQ(MainUIHub::GetInstance(), context.hub());
  EXPECT_EQ(PageNavigator::GetInstance(), context.navigator());
  const PageDataDoor& data = context.data();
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

TEST_F(PageContextTest, TheDoorReachesTheLayerInstalledWhenItIsAsked) {
  const PageDataDoor door = ProgramPageContext().data();
  EXPECT_EQ(fake(), door.layer());
  {
    gui_test::FakeDataLayer other;
    ScopedDataLayer installed(&other);
    EXPECT_EQ(&other, door.layer());
  }
  EXPECT_EQ(fake(), door.layer());
  // An empty door has no modules and still reaches the layer.
  const PageDataDoor empty;
  EXPECT_EQ(nullptr, empty.albums());
  EXPECT_EQ(nullptr, empty.proxy());
  EXPECT_EQ(fake(), empty.layer());
}

TEST_F(PageContextTest, AFactoryMakesPagesFromTheContextLastHandedIt) {
  const PageContext program = ProgramPageContext();
  const PageContext other(nullptr, nullptr, nullptr, nullptr);
  ContextAppPageFactory<ContextPage> factory;
  factory.set_context(program);
  std::unique_ptr<AppPage> first(factory.Create());
  factory.set_context(other);
  std::unique_ptr<AppPage> second(factory.Create());
  EXPECT_EQ(program.navigator(), static_cast<ContextPage*>(first.get())->context().navigator());
  EXPECT_EQ(program.data().modules(),
            static_cast<ContextPage*>(first.get())->context().data().modules());
  EXPECT_EQ(nullptr, static_cast<ContextPage*>(second.get())->context().navigator());
  EXPECT_EQ(nullptr, static_cast<ContextPage*>(second.get())->context().data().modules());
}

}  // namespace
