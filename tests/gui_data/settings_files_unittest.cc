// The settings files: "profile.json" in the product folder (the data folder
// the user chose), "data/config.json" beside the executable (web page
// addresses), and how the data folder is worked out from them.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <memory>

#include "base/at_exit.h"
#include "base/file_util.h"
#include "base/path_service.h"
#include "base/utf_string_conversions.h"
#include "brindle/data/ProfileConfig.h"
#include "brindle/data/data_folder.h"
#include "brindle/data/gui_data_manager.h"
#include "brindle/data/json_dictionary_file.h"
#include "brindle/shell/json_config_file.h"
#include "brindle/shell/program_root.h"
#include "brindle/shell/workflow_controller.h"
#include "tests/gui_common/fake_data_layer.h"

namespace {

class SettingsFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(file_util::CreateNewTempDirectory("gui_settings_files", &temp_dir_));
    app_data_ = temp_dir_.Append("app data");
    exe_dir_ = temp_dir_.Append("程序");
    ASSERT_TRUE(PathService::Override(base::DIR_LOCAL_APP_DATA, app_data_));
    ASSERT_TRUE(PathService::Override(base::DIR_EXE, exe_dir_));
  }
  void TearDown() override {
    PathService::RemoveOverride(base::DIR_LOCAL_APP_DATA);
    PathService::RemoveOverride(base::DIR_EXE);
    file_util::Delete(temp_dir_, true);
  }

  FilePath ProfileFile() const { return app_data_.Append("Driftframe").Append("profile.json"); }

  static void Write(const FilePath& path, const std::string& text) {
    ASSERT_TRUE(file_util::CreateDirectory(path.DirName()));
    ASSERT_EQ(static_cast<int>(text.size()),
              file_util::WriteFile(path, text.data(), static_cast<int>(text.size())));
  }
  static std::string Read(const FilePath& path) {
    std::string text;
    file_util::ReadFileToString(path, &text);
    return text;
  }

  // The root of the controller a test makes, over a fake data layer.
  ProgramRoot* root() {
    if (!root_) {
      ProgramRoot::Options options;
      options.data_layer = &fake_;
      root_ = std::make_unique<ProgramRoot>(options);
    }
    return root_.get();
  }

  // What a test makes of the data layer's side ends with the test, not with
  // the program.
  base::AtExitManager exit_manager_;
  gui_test::FakeDataLayer fake_;
  std::unique_ptr<ProgramRoot> root_;
  FilePath temp_dir_;
  FilePath app_data_;
  FilePath exe_dir_;
};

// How a file's text reads, for the profile file and the addresses file
// alike. |profile_path| is what ProfileConfig reads from it; |register_url|
// what the addresses file answers for "register_url" (null: no answer).
struct FileCase {
  const char* name;
  const char* text;  // null: no file
  const wchar_t* profile_path;
  const wchar_t* register_url;
};

const FileCase kFileCases[] = {
    {"no file", nullptr, L"", nullptr},
    {"an array", "[\"profile_path\", \"register_url\"]", L"", nullptr},
    {"a bare string", "\"/data\"", L"", nullptr},
    {"not JSON", "profile_path = /data", L"", nullptr},
    {"empty", "", L"", nullptr},
    {"a trailing comma",
     "{\"profile_path\": \"/数据/Driftframe\", \"register_url\": \"https://r\",}",
     L"/数据/Driftframe", L"https://r"},
    {"keys are matched with their case",
     "{\"Profile_Path\": \"/data\", \"REGISTER_URL\": \"https://r\"}", L"", nullptr},
    {"values that are not strings", "{\"profile_path\": 5, \"register_url\": [\"https://r\"]}", L"",
     nullptr},
    {"empty strings", "{\"profile_path\": \"\", \"register_url\": \"\"}", L"", L""},
};

TEST_F(SettingsFilesTest, ProfileFileReads) {
  for (const FileCase& c : kFileCases) {
    SCOPED_TRACE(c.name);
    file_util::Delete(app_data_.Append("Driftframe"), true);
    if (c.text) Write(ProfileFile(), c.text);
    ProfileConfig profile;
    EXPECT_EQ(c.profile_path, profile.GetProfilePath());

    // The next save writes a proper object in any case.
    profile.SetProfilePath(L"/新/Driftframe");
    ASSERT_TRUE(profile.Save());
    std::unique_ptr<nlohmann::json> saved = ReadJsonDictionaryFile(ProfileFile());
    ASSERT_TRUE(saved);
    EXPECT_EQ("/新/Driftframe", saved->value("profile_path", ""));
    EXPECT_EQ(L"/新/Driftframe", ProfileConfig().GetProfilePath());
  }
}

TEST_F(SettingsFilesTest, AddressesFileReads) {
  for (const FileCase& c : kFileCases) {
    SCOPED_TRACE(c.name);
    file_util::Delete(exe_dir_.Append("data"), true);
    if (c.text) Write(exe_dir_.Append("data").Append("config.json"), c.text);
    JsonConfigFile file(L"data/config.json");
    EXPECT_EQ(exe_dir_.Append("data").Append("config.json"), file.path());
    std::wstring value = L"untouched";
    EXPECT_EQ(c.register_url != nullptr, file.GetString("register_url", &value));
    EXPECT_EQ(c.register_url ? c.register_url : L"untouched", value);
    EXPECT_FALSE(file.GetString("findback_url", &value));
  }
  EXPECT_FALSE(ReadJsonDictionaryFile(FilePath()));
}

// A FIFO under a settings file's name used to hold up the reader in open();
// a device would have been read without end.
TEST_F(SettingsFilesTest, SettingsThatAreNoFileReadAsAbsent) {
  const FilePath good = temp_dir_.Append("good.json");
  Write(good, "{\"register_url\": \"x\"}");
  const FilePath fifo = temp_dir_.Append("fifo.json");
  ASSERT_EQ(0, mkfifo(fifo.value().c_str(), 0600));
  const FilePath folder = temp_dir_.Append("folder.json");
  ASSERT_TRUE(file_util::CreateDirectory(folder));
  struct Case {
    FilePath path;
    bool read;
  } cases[] = {{good, true}, {fifo, false}, {folder, false}, {FilePath("/dev/zero"), false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path.value());
    EXPECT_EQ(c.read, ReadJsonDictionaryFile(c.path) != nullptr);
  }
}

TEST_F(SettingsFilesTest, SaveMakesTheProductFolderAndReplacesTheFileWhole) {
  // A fresh machine: no product folder yet.
  ASSERT_FALSE(file_util::PathExists(app_data_.Append("Driftframe")));
  ProfileConfig first;
  first.SetProfilePath(L"");
  ASSERT_TRUE(first.Save());
  EXPECT_EQ("{\"profile_path\":\"\"}", Read(ProfileFile()));

  ProfileConfig second;
  second.SetProfilePath(L"/mnt/照片/Driftframe");
  ASSERT_TRUE(second.Save());
  EXPECT_EQ("{\"profile_path\":\"/mnt/照片/Driftframe\"}", Read(ProfileFile()));
  // Nothing but the file is left in the folder (no temporary files).
  int entries = 0;
  for (const auto& entry :
       std::filesystem::directory_iterator(app_data_.Append("Driftframe").AsStdPath())) {
    (void)entry;
    ++entries;
  }
  EXPECT_EQ(1, entries);

  // A product folder that cannot be made: the save fails, nothing crashes.
  file_util::Delete(app_data_, true);
  Write(app_data_, "a file where the folder should be");
  ProfileConfig third;
  third.SetProfilePath(L"/x");
  EXPECT_FALSE(third.Save());
}

TEST_F(SettingsFilesTest, WithoutADataHome) {
  ScopedNoLocalAppDataForTesting no_data_home;
  FilePath path;
  EXPECT_FALSE(ProfileConfig::GetFilePath(&path));
  ProfileConfig profile;
  EXPECT_EQ(L"", profile.GetProfilePath());
  profile.SetProfilePath(L"/x");
  EXPECT_FALSE(profile.Save());
  EXPECT_EQ(exe_dir_.Append("cache"), GetDataFolder());
}

TEST_F(SettingsFilesTest, DataFolder) {
  struct Case {
    const char* name;
    const char* profile;  // null: no file
    FilePath expected;
  };
  const Case cases[] = {
      {"no profile", nullptr, app_data_.Append("Driftframe")},
      {"profile with an empty path", "{\"profile_path\": \"\"}", app_data_.Append("Driftframe")},
      {"profile naming a folder", "{\"profile_path\": \"/盘/Driftframe\"}",
       FilePath("/盘/Driftframe")},
      {"broken profile", "{\"profile_path\": ", app_data_.Append("Driftframe")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    file_util::Delete(app_data_, true);
    if (c.profile) Write(ProfileFile(), c.profile);
    EXPECT_EQ(c.expected, GetDataFolder());
  }
}

TEST_F(SettingsFilesTest, ControllerReadsTheAddressesOnceAndKnowsItsVersion) {
  Write(exe_dir_.Append("data").Append("config.json"),
        "{\"register_url\": \"https://example.cn/register\", \"verify_mobile_url\": 7}");
  scoped_refptr<WorkflowController> controller(new WorkflowController(root()->controller_parts()));
  EXPECT_EQ(L"0.7.9.0", WorkflowController::GetVersion());
  std::wstring url;
  EXPECT_TRUE(controller->GetConfigString("register_url", &url));
  EXPECT_EQ(L"https://example.cn/register", url);
  EXPECT_FALSE(controller->GetConfigString("verify_mobile_url", &url));
  // Read once: later edits are not seen.
  Write(exe_dir_.Append("data").Append("config.json"), "{\"register_url\": \"https://other\"}");
  EXPECT_TRUE(controller->LoadConfig());
  EXPECT_TRUE(controller->GetConfigString("register_url", &url));
  EXPECT_EQ(L"https://example.cn/register", url);
}

TEST_F(SettingsFilesTest, ControllerWithoutAnAddressesFileAnswersNothing) {
  scoped_refptr<WorkflowController> controller(new WorkflowController(root()->controller_parts()));
  std::wstring url = L"untouched";
  EXPECT_FALSE(controller->LoadConfig());
  EXPECT_FALSE(controller->GetConfigString("register_url", &url));
  EXPECT_EQ(L"untouched", url);
  // The file that appears later is not read either.
  Write(exe_dir_.Append("data").Append("config.json"), "{\"register_url\": \"https://r\"}");
  EXPECT_FALSE(controller->GetConfigString("register_url", &url));
}

}  // namespace
