// Which layer the GUI talks to, and the program's layer working through the
// services it was given rather than the process's own.

#include "brindle/data/data_layer.h"
#include "base/file_util.h"
#include "brindle/data/real_data_layer.h"
#include "brindle/shell/program_root.h"
#include "core/context/data_layer_owner.h"
#include "core/context/data_manager_context.h"
#include "core/context/manager_registry.h"
#include "core/net/ws_wrapper.h"
#include "core/runtime/event_notification.h"
#include "tests/gui_common/gui_test.h"

namespace gui_test {
namespace {

class DataLayerChoiceTest : public QtLoopTest {};

TEST_F(DataLayerChoiceTest, TheRootTalksToTheLayerItIsHandedElseItsOwn) {
  // Lives outside the inner scope so that it outlasts the root using it and can still be compared
  // with the second root's layer.
  FakeDataLayer handed;
  {
    ProgramRoot::Options options;
    options.data_layer = &handed;
    ProgramRoot root(options);
    EXPECT_EQ(&handed, root.data_layer());
    EXPECT_EQ(&handed, root.page_context().data().layer()) << "the pages reach the same layer";
  }
  // With no options the root has to provide a layer itself, and its pages must reach that same
  // one.
  ProgramRoot own;
  ASSERT_NE(nullptr, own.data_layer());
  EXPECT_NE(static_cast<DataLayer*>(&handed), own.data_layer());
  EXPECT_EQ(own.data_layer(), own.page_context().data().layer());
}

class CountingObserver : public Brindle::DataEventObserver {
 public:
  void OnAlbumDeleted(const UniqueID& album) override { ++deleted; }
  int deleted = 0;
};

// Without a root: the owner here is the only one.
TEST(DataServicesTest, TheRealLayerWorksThroughTheServicesItIsGiven) {
  FilePath folder;
  ASSERT_TRUE(file_util::CreateNewTempDirectory("data_services", &folder));
  const FilePath config = folder.Append("ProviderConfig.json");
  // A server path found nowhere else in the test, so reading it back shows which configuration was
  // used.
  const std::string text = "{\"server_path\": \"own.example/root/\"}";
  ASSERT_EQ(static_cast<int>(text.size()),
            file_util::WriteFile(config, text.data(), static_cast<int>(text.size())));
  Brindle::DataLayerOwner owner;
  DataManagerContext context;
  context.LoadProviderConfigFrom(config);
  Brindle::ManagerRegistry* registry = owner.registry();
  {
    // The layer is given pointers to the registry, context and transport, and the inner scope ends
    // it before their owners go.
    RealDataLayer layer(DataServices{registry, &context, owner.transport()});

    EXPECT_EQ("own.example/root/", layer.GetServerPath());
    // The process-wide context was not loaded from this file. A layer that asked it instead of the
    // given context would return the same path and fail here.
    EXPECT_NE(DataManagerContext::GetInstance()->server_path(), layer.GetServerPath());

    // Observers join the given registry's event hub.
    CountingObserver observer;
    layer.AddObserver(&observer);
    // The count is checked right after the call, so the event has to be delivered before
    // NotifyAlbumDeleted returns.
    registry->GetEventNotification()->NotifyAlbumDeleted(UniqueID(7, 0));
    EXPECT_EQ(1, observer.deleted);
    // Taken out before the observer goes out of scope, as the hub would otherwise keep a dangling
    // pointer. The second notice must leave the count at 1.
    layer.RemoveObserver(&observer);
    registry->GetEventNotification()->NotifyAlbumDeleted(UniqueID(7, 0));
    EXPECT_EQ(1, observer.deleted);
  }
  file_util::Delete(folder, true);
}

}  // namespace
}  // namespace gui_test
