/*
 * Checks that settings written through Configuration come back by key, and what the calls answer
 * when the store behind them is stopped or has no table. The flag given to Create picks the store:
 * false selects the one kept in system.db, true the user store. A test starts the data layer on
 * data_dir_ with DataManagerContext::Initialize, and the fixture stops it again afterwards. Reads
 * are judged twice, by the returned bool and by whether the out value changed.
 */
#include <string>

#include <gtest/gtest.h>

#include "base/file_util.h"
#include "core/context/configuration.h"
#include "core/context/data_manager_context.h"
#include "tests/login/login_test_util.h"

namespace {

using Brindle::Configuration;

class ConfigurationTest : public login_test::DataLayerTest {
 protected:
  // The tests leave the data layer running, so it goes down here before the base fixture is torn
  // down. StoppedDataLayerAnswersAtOnce has already stopped it by then, so a second Shutdown has
  // to be harmless.
  void TearDown() override {
    DataManagerContext::Shutdown();
    login_test::DataLayerTest::TearDown();
  }
};

TEST_F(ConfigurationTest, SystemStoreRoundTrips) {
  ASSERT_TRUE(DataManagerContext::Initialize(data_dir_));
  scoped_refptr<Configuration> config = Configuration::Create(false);

  EXPECT_TRUE(config->SetValue("window_x", 100));
  EXPECT_TRUE(config->SetValue("window_maximized", 1));
  const std::wstring kFolder = L"D:/我的照片/导出 2024";
  EXPECT_TRUE(config->SetValue("export_path", kFolder));
  EXPECT_TRUE(config->SetValue("login_type", std::string("text")));

  int32 x = 0;
  // No wait separates the writes from the reads, so a posted write must take effect before a later
  // read answers.
  EXPECT_TRUE(config->GetValue("window_x", &x));
  EXPECT_EQ(100, x);
  int32 maximized = 0;
  EXPECT_TRUE(config->GetValue("window_maximized", &maximized));
  EXPECT_EQ(1, maximized);
  std::wstring folder;
  EXPECT_TRUE(config->GetValue("export_path", &folder));
  EXPECT_EQ(kFolder, folder);
  // The path was written as wide text; reading it into a narrow string must convert it, not fail
  // on the type.
  std::string narrow;
  EXPECT_TRUE(config->GetValue("export_path", &narrow));
  EXPECT_EQ("D:/我的照片/导出 2024", narrow);

  // A later write of the same key wins.
  EXPECT_TRUE(config->SetValue("window_x", -5));
  EXPECT_TRUE(config->GetValue("window_x", &x));
  EXPECT_EQ(-5, x);

  // A key never written leaves the out value alone.
  int32 untouched = 42;
  EXPECT_FALSE(config->GetValue("window_y", &untouched));
  EXPECT_EQ(42, untouched);
  std::wstring untouched_text = L"keep";
  EXPECT_FALSE(config->GetValue("window_y", &untouched_text));
  EXPECT_EQ(L"keep", untouched_text);

  // Values survive a restart of the data layer.
  DataManagerContext::Shutdown();
  ASSERT_TRUE(DataManagerContext::Initialize(data_dir_));
  config = Configuration::Create(false);
  // The variable still holds the path from the earlier read, so the returned bool is what shows
  // that the new session found the key.
  EXPECT_TRUE(config->GetValue("export_path", &folder));
  EXPECT_EQ(kFolder, folder);
  EXPECT_TRUE(file_util::PathExists(data_dir_.Append("system.db")));
}

TEST_F(ConfigurationTest, StoppedDataLayerAnswersAtOnce) {
  for (bool user : {false, true}) {
    scoped_refptr<Configuration> config = Configuration::Create(user);
    // With the data layer stopped a write cannot even be posted, hence false here.
    EXPECT_FALSE(config->SetValue("window_x", 1));
    EXPECT_FALSE(config->SetValue("export_path", std::wstring(L"x")));
    int32 value = 7;
    EXPECT_FALSE(config->GetValue("window_x", &value));
    EXPECT_EQ(7, value);
    std::string text = "t";
    EXPECT_FALSE(config->GetValue("export_path", &text));
    EXPECT_EQ("t", text);
  }
  // Also after a start and a stop.
  ASSERT_TRUE(DataManagerContext::Initialize(data_dir_));
  DataManagerContext::Shutdown();
  int32 value = 7;
  EXPECT_FALSE(Configuration::Create(false)->GetValue("window_x", &value));
  EXPECT_FALSE(Configuration::Create(false)->SetValue("window_x", 1));
}

TEST_F(ConfigurationTest, UserStoreWithoutPhotoDatabaseHasNothing) {
  ASSERT_TRUE(DataManagerContext::Initialize(data_dir_));
  scoped_refptr<Configuration> config = Configuration::Create(true);
  // The write is posted, but there is no table to take it.
  EXPECT_TRUE(config->SetValue("window_x", 3));
  int32 value = 9;
  EXPECT_FALSE(config->GetValue("window_x", &value));
  EXPECT_EQ(9, value);
}

TEST_F(ConfigurationTest, UnreadableSystemDatabaseGivesNoSettings) {
  // A folder where the database file should be: it cannot be opened.
  ASSERT_TRUE(file_util::CreateDirectory(data_dir_.Append("system.db")));
  ASSERT_TRUE(DataManagerContext::Initialize(data_dir_));
  scoped_refptr<Configuration> config = Configuration::Create(false);
  // True only says that the write was posted. The loss shows in the read below, which fails and
  // leaves 9 in place.
  EXPECT_TRUE(config->SetValue("window_x", 3));
  int32 value = 9;
  EXPECT_FALSE(config->GetValue("window_x", &value));
  EXPECT_EQ(9, value);
}

}  // namespace
