// The GUI data manager: its modules' creation, Init, Shutdown and release
// orders, a log-out and log-in in one process, the data layer it hands its
// modules, and the configuration modules over the settings stores.

#include "brindle/data/gui_data_manager.h"

#include "brindle/data/configuration_model.h"
#include "tests/gui_common/gui_test.h"
#include "tests/gui_data/module_recorder.h"

namespace gui_test {
namespace {

std::vector<std::string> Calls(const char* call, std::initializer_list<const char*> modules) {
  std::vector<std::string> entries;
  for (const char* module : modules) entries.push_back(std::string(module) + "." + call + "()");
  return entries;
}

const std::vector<std::string> kInitOrder = [] {
  std::vector<std::string> order = Calls(
      "Init", {"proxy", "results", "user_config", "system_config", "notification", "photos",
               "thumbnails", "profile", "contacts", "space", "daily", "tasks", "push", "albums"});
  order.push_back("thumbnails.Configure(500, 50)");
  return order;
}();

const std::vector<std::string> kShutdownOrder = Calls(
    "Shutdown", {"system_config", "user_config", "proxy", "photos", "albums", "push", "tasks",
                 "daily", "space", "contacts", "profile", "results", "thumbnails", "notification"});

class GuiDataManagerTest : public FakeDataLayerTest {
 protected:
  GuiDataManagerTest() { root_options().modules = &modules_; }

  RecordingModules modules_;
};

TEST_F(GuiDataManagerTest, ModulesAreMadeStartedStoppedAndReleasedInTheirOrders) {
  GuiDataManager* manager = root()->modules();
  EXPECT_EQ(Calls("create", {"proxy", "results", "notification", "thumbnails", "daily", "tasks",
                             "albums", "photos", "profile", "contacts", "space", "push",
                             "system_config", "user_config"}),
            modules_.log().entries())
      << "made by the constructor, none started";
  modules_.log().Clear();

  // Start, a log-out and a log-in: the same orders each time.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    fake()->ClearLog();
    EXPECT_TRUE(manager->InitModules());
    EXPECT_EQ(kInitOrder, modules_.log().entries());
    // What the modules asked of the data layer, in order: the proxy starts
    // it and listens, the operation results listen, the settings stores,
    // the contacts listen (for refused contact changes).
    EXPECT_EQ(
        std::vector<std::string>({"Start(" + app_data_dir().Append("Driftframe").value() + ")",
                                  "AddObserver(data events)", "AddObserver(operation results)",
                                  "CreateConfiguration(user)", "CreateConfiguration(system)",
                                  "AddObserver(operation results)"}),
        fake()->log());
    modules_.log().Clear();
    fake()->ClearLog();

    manager->ShutdownModules();
    EXPECT_EQ(kShutdownOrder, modules_.log().entries());
    EXPECT_EQ(std::vector<std::string>({"RemoveObserver(data events)", "Stop()",
                                        "RemoveObserver(operation results)",
                                        "RemoveObserver(operation results)"}),
              fake()->log());
    modules_.log().Clear();
  }

  // The root's end destroys the manager: the reverse of the members' order.
  EndRoot();
  EXPECT_EQ(Calls("Destroyed",
                  {"user_config", "system_config", "push", "space", "contacts", "profile", "tasks",
                   "daily", "results", "proxy", "thumbnails", "photos", "albums", "notification"}),
            modules_.log().entries());
}

// Each manager's modules work through the layer it was handed, and through
// no other.
TEST_F(GuiDataManagerTest, ModulesWorkThroughTheLayerTheManagerWasHanded) {
  FakeDataLayer other_layer;
  GuiDataManager other(&other_layer);
  EXPECT_EQ(&other_layer, other.data_layer());
  EXPECT_EQ(fake(), root()->modules()->data_layer());
  EXPECT_EQ(1, modules_.managers_made.load()) << "the root's own manager only";
  fake()->ClearLog();
  ASSERT_TRUE(other.InitModules());
  EXPECT_TRUE(fake()->log().empty());
  EXPECT_EQ(1u, other_layer.LogOf("Start(").size());
  // The operation results and the contacts.
  EXPECT_EQ(2u, other_layer.LogOf("AddObserver(operation results)").size());
  EXPECT_EQ(2u, other_layer.LogOf("CreateConfiguration(").size());
  other.ShutdownModules();
  EXPECT_EQ(1u, other_layer.LogOf("Stop").size());
  EXPECT_TRUE(fake()->log().empty());
}

TEST_F(GuiDataManagerTest, ConfigurationWithoutAStoreReadsNothingAndWritesNothing) {
  ConfigurationModel* settings = root()->modules()->GetConfigurationModel();
  fake()->system_settings()->SetValue("window_x", 5);
  int value = 7;
  std::wstring text = L"unchanged";
  EXPECT_FALSE(settings->GetInt("window_x", &value));
  EXPECT_FALSE(settings->GetString("export_path", &text));
  EXPECT_EQ(7, value);
  EXPECT_EQ(L"unchanged", text);
  settings->SetInt("window_y", 1);
  settings->SetString("export_path", L"/tmp");
  EXPECT_FALSE(fake()->system_settings()->Has("window_y"));
  EXPECT_FALSE(fake()->system_settings()->Has("export_path"));
}

TEST_F(GuiDataManagerTest, ConfigurationModelsUseTheirStores) {
  GuiDataManager* manager = root()->modules();
  manager->InitModules();
  ConfigurationModel* settings = manager->GetConfigurationModel();
  EXPECT_FALSE(settings->user());

  settings->SetBool("window_maximized", true);
  int maximized = 0;
  EXPECT_TRUE(settings->GetInt("window_maximized", &maximized));
  EXPECT_EQ(1, maximized);
  settings->SetBool("window_maximized", false);
  EXPECT_TRUE(settings->GetInt("window_maximized", &maximized));
  EXPECT_EQ(0, maximized);

  settings->SetString("export_path", L"/home/用户/导出");
  std::wstring path;
  EXPECT_TRUE(settings->GetString("export_path", &path));
  EXPECT_EQ(L"/home/用户/导出", path);
  EXPECT_TRUE(fake()->system_settings()->Has("export_path"));
  EXPECT_FALSE(fake()->user_settings()->Has("export_path"));

  int missing = 3;
  EXPECT_FALSE(settings->GetInt("window_x", &missing));
  EXPECT_EQ(3, missing);

  // After Shutdown the store is let go.
  manager->ShutdownModules();
  EXPECT_FALSE(settings->GetString("export_path", &path));
}

}  // namespace
}  // namespace gui_test
