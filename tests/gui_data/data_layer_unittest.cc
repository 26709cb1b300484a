// Which layer the GUI talks to, and the program's layer working through the
// services it was given rather than the process's own.

#include "brindle/data/data_layer.h"
#include "base/file_util.h"
#include "brindle/data/real_data_layer.h"
#include "core/DataManagerContext.h"
#include "core/EventNotification.h"
#include "core/ManagerRegistry.h"
#include "tests/gui_common/gui_test.h"

namespace gui_test {
namespace {

class DataLayerChoiceTest : public QtLoopTest {};

TEST_F(DataLayerChoiceTest, AnInstalledLayerComesBeforeTheProgramsOwn) {
  FakeDataLayer program;
  FakeDataLayer installed;
  {
    ScopedProgramDataLayer program_scope(&program);
    EXPECT_EQ(&program, DataLayer::Current());
    {
      ScopedDataLayer installed_scope(&installed);
      EXPECT_EQ(&installed, DataLayer::Current());
      // Setting the program's layer again keeps the installed one first.
      FakeDataLayer later;
      ScopedProgramDataLayer later_scope(&later);
      EXPECT_EQ(&installed, DataLayer::Current());
    }
    EXPECT_EQ(&program, DataLayer::Current()) << "each scope gives back what was before";
  }
  EXPECT_EQ(nullptr, DataLayer::SetProgramLayer(nullptr)) << "nothing left behind";
}

class CountingObserver : public Brindle::DataEventObserver {
 public:
  void OnAlbumDeleted(const UniqueID& album) override { ++deleted; }
  int deleted = 0;
};

TEST_F(DataLayerChoiceTest, TheRealLayerWorksThroughTheServicesItIsGiven) {
  FilePath folder;
  ASSERT_TRUE(file_util::CreateNewTempDirectory("data_services", &folder));
  const FilePath config = folder.Append("ProviderConfig.json");
  const std::string text = "{\"server_path\": \"own.example/root/\"}";
  ASSERT_EQ(static_cast<int>(text.size()),
            file_util::WriteFile(config, text.data(), static_cast<int>(text.size())));
  DataManagerContext context;
  context.LoadProviderConfigFrom(config);
  Brindle::ManagerRegistry registry;
  {
    RealDataLayer layer(DataServices{&registry, &context});
    ScopedDataLayer installed(&layer);

    EXPECT_EQ("own.example/root/", DataLayer::Current()->GetServerPath());
    EXPECT_NE(DataManagerContext::GetInstance()->server_path(), layer.GetServerPath());

    // Observers join the given registry's event hub, not the process's.
    CountingObserver observer;
    DataLayer::Current()->AddObserver(&observer);
    Brindle::ManagerRegistry::GetInstance()->GetEventNotification()->NotifyAlbumDeleted(
        UniqueID(7, 0));
    EXPECT_EQ(0, observer.deleted);
    registry.GetEventNotification()->NotifyAlbumDeleted(UniqueID(7, 0));
    EXPECT_EQ(1, observer.deleted);
    DataLayer::Current()->RemoveObserver(&observer);
    registry.GetEventNotification()->NotifyAlbumDeleted(UniqueID(7, 0));
    EXPECT_EQ(1, observer.deleted);
  }
  file_util::Delete(folder, true);
}

}  // namespace
}  // namespace gui_test
