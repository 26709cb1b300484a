#include "brindle/data/data_folder.h"

#include <atomic>

#include "base/path_service.h"
#include "brindle/data/ProfileConfig.h"

const char kProductFolderName[] = "Driftframe";

namespace {

std::atomic<int> g_no_app_data{0};

}  // namespace

bool GetLocalAppDataFolder(FilePath* folder) {
  if (g_no_app_data.load() > 0) return false;
  return PathService::Get(base::DIR_LOCAL_APP_DATA, folder);
}

FilePath GetDataFolder() {
  FilePath app_data;
  if (!GetLocalAppDataFolder(&app_data)) {
    FilePath exe_folder;
    PathService::Get(base::DIR_EXE, &exe_folder);
    return exe_folder.Append("cache");
  }
  ProfileConfig profile;
  std::wstring chosen = profile.GetProfilePath();
  if (!chosen.empty()) return FilePath::FromWStringHack(chosen);
  return app_data.Append(kProductFolderName);
}

ScopedNoLocalAppDataForTesting::ScopedNoLocalAppDataForTesting() { ++g_no_app_data; }
ScopedNoLocalAppDataForTesting::~ScopedNoLocalAppDataForTesting() { --g_no_app_data; }
