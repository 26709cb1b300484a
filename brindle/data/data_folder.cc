/*
 * Answers where the program keeps its data, trying the folder set by a living scope, then the
 * profile's path, then the system's folder, and last a place beside the executable.
 */
#include "brindle/data/data_folder.h"

#include <atomic>

#include "base/path_service.h"
#include "brindle/data/ProfileConfig.h"

// The header's extern declaration gives this const external linkage; without it the name would be
// private to this file.
const char kProductFolderName[] = "Driftframe";

namespace {

// A count, not a flag, so scopes may overlap: with two alive, ending one leaves 1 and the folder
// still fails.
std::atomic<int> g_no_app_data{0};
// The running program's data folder; empty while none is set.
FilePath* g_program_data_folder = nullptr;

}  // namespace

bool GetLocalAppDataFolder(FilePath* folder) {
  if (g_no_app_data.load() > 0) return false;
  return PathService::Get(base::DIR_LOCAL_APP_DATA, folder);
}

FilePath GetDataFolder() {
  if (g_program_data_folder && !g_program_data_folder->empty()) return *g_program_data_folder;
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

FilePath GetSpareFolder() {
  FilePath state;
  if (!PathService::Get(base::DIR_USER_STATE, &state)) return FilePath();
  return state.Append(kProductFolderName).Append("unsaved");
}

ScopedNoLocalAppDataForTesting::ScopedNoLocalAppDataForTesting() { ++g_no_app_data; }
ScopedNoLocalAppDataForTesting::~ScopedNoLocalAppDataForTesting() { --g_no_app_data; }

ScopedProgramDataFolder::ScopedProgramDataFolder(const FilePath& folder) {
  if (!g_program_data_folder) g_program_data_folder = new FilePath;
  // Saving the earlier folder lets scopes nest; they must end in reverse order, or an older folder
  // comes back too soon.
  previous_ = *g_program_data_folder;
  *g_program_data_folder = folder;
}

ScopedProgramDataFolder::~ScopedProgramDataFolder() { *g_program_data_folder = previous_; }
