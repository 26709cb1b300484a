#ifndef BRINDLE_DATA_DATA_FOLDER_H_
#define BRINDLE_DATA_DATA_FOLDER_H_

#include "base/file_path.h"

// The product's folder name under the local application-data folder.
extern const char kProductFolderName[];

// The local application-data folder (the path service's
// base::DIR_LOCAL_APP_DATA); false when it cannot be had.
bool GetLocalAppDataFolder(FilePath* folder);

// The folder the data layer keeps its data in: the program's own while a
// ScopedProgramDataFolder lives; else the "profile_path" of "profile.json"
// when set, else "Driftframe" in the local application-data folder; without
// that folder, "cache" in the executable's folder (and "profile.json" is not
// read).
FilePath GetDataFolder();

// The product's folder in the user's state folder (base::DIR_USER_STATE),
// "unsaved" inside it: where the photo cache keeps writes it could not
// store in the data folder when it closed. Empty without a home.
FilePath GetSpareFolder();

// While one lives, GetDataFolder answers |folder|: the running program keeps
// the data folder it locked at start-up for its whole life, log-outs
// included, whatever "profile.json" comes to say meanwhile. UI thread.
class ScopedProgramDataFolder {
 public:
  explicit ScopedProgramDataFolder(const FilePath& folder);
  ~ScopedProgramDataFolder();

 private:
  FilePath previous_;

  ScopedProgramDataFolder(const ScopedProgramDataFolder&) = delete;
  ScopedProgramDataFolder& operator=(const ScopedProgramDataFolder&) = delete;
};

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
