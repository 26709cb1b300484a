#ifndef BASE_PATH_SERVICE_H_
#define BASE_PATH_SERVICE_H_

// Well-known folders and files by key.
//
//   FilePath exe_dir;
//   PathService::Get(base::DIR_EXE, &exe_dir);
//
// Tests point a key elsewhere with PathService::Override and undo it with
// PathService::RemoveOverride. All functions are thread-safe.

#include "base/file_path.h"

namespace base {

enum BasePathKey {
  PATH_START = 0,

  DIR_CURRENT,         // the current working directory
  DIR_EXE,             // the folder holding the executable
  DIR_MODULE,          // the same as DIR_EXE (the program is one module)
  FILE_EXE,            // the executable itself
  FILE_MODULE,         // the same as FILE_EXE
  DIR_TEMP,            // the temporary folder ($TMPDIR or /tmp)
  DIR_HOME,            // the user's home folder
  DIR_LOCAL_APP_DATA,  // the user's data folder: $XDG_DATA_HOME or ~/.local/share
  DIR_USER_STATE,      // the user's state folder: $XDG_STATE_HOME or ~/.local/state

  PATH_END
};

}  // namespace base

class PathService {
 public:
  // Stores the path for |key| in |*path|. Returns false for an unknown key
  // or when the path cannot be determined.
  static bool Get(int key, FilePath* path);

  // Makes Get(key) answer |path| from now on. A relative path is made
  // absolute; for the DIR_* keys above the folder is created when missing.
  // Returns false (and changes nothing) when that fails. Keys beyond
  // PATH_END may be overridden too, which is how callers define keys of
  // their own.
  static bool Override(int key, const FilePath& path);

  // Undoes Override(key). Returns whether there was an override.
  static bool RemoveOverride(int key);
};

#endif  // BASE_PATH_SERVICE_H_
