#ifndef BRINDLE_DATA_DATA_FOLDER_H_
#define BRINDLE_DATA_DATA_FOLDER_H_

#include "base/file_path.h"

// The product's folder name under the local application-data folder.
extern const char kProductFolderName[];

// The local application-data folder (the path service's
// base::DIR_LOCAL_APP_DATA); false when it cannot be had.
bool GetLocalAppDataFolder(FilePath* folder);

// The folder the data layer keeps its data in: the "profile_path" of
// "profile.json" when set, else "Driftframe" in the local application-data
// folder; without that folder, "cache" in the executable's folder (and
// "profile.json" is not read).
FilePath GetDataFolder();

// Tests: while one lives, GetLocalAppDataFolder fails as on a machine
// without a data home.
class ScopedNoLocalAppDataForTesting {
 public:
  ScopedNoLocalAppDataForTesting();
  ~ScopedNoLocalAppDataForTesting();

 private:
  ScopedNoLocalAppDataForTesting(const ScopedNoLocalAppDataForTesting&) = delete;
  ScopedNoLocalAppDataForTesting& operator=(const ScopedNoLocalAppDataForTesting&) = delete;
};

#endif  // BRINDLE_DATA_DATA_FOLDER_H_
