#ifndef BRINDLE_DATA_PROFILECONFIG_H_
#define BRINDLE_DATA_PROFILECONFIG_H_

#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "base/basictypes.h"
#include "base/file_path.h"

// How "profile.json" stood when a ProfileConfig read it.
enum class ProfileFileState {
  kMissing,  // no file (or no local application-data folder): a first run
  kRead,     // a JSON object: its "profile_path" holds
  // Something is there that cannot be read as one: not a regular file (a
  // FIFO, a device, a folder), far too large, unreadable or not a JSON
  // object. The user's chosen folder is unknown: starting on the default
  // one would silently leave the user's cache and queued uploads behind.
  kUnreadable,
};

// Why "profile.json" could not be read (kUnreadable).
enum class ProfileProblem {
  kNone,
  kNotAFile,
  kTooLarge,
  kCannotRead,
  kNotAnObject,
};

// "profile.json" in the product folder under the local application-data
// folder: one JSON object whose string "profile_path" names the data folder
// the user chose (empty: the default). Short-lived: make one, read or
// change it, save it, let it go.
class ProfileConfig {
 public:
  // The largest file read: the file holds one folder's path.
  static const int64 kMaxFileBytes = 64 * 1024;

  // Reads the file; a missing, unreadable or malformed one reads as empty
  // (and state() tells which).
  ProfileConfig();
  ~ProfileConfig();

  // The file's path; false without a local application-data folder.
  static bool GetFilePath(FilePath* path);

  ProfileFileState state() const { return m_state; }
  ProfileProblem problem() const { return m_problem; }
  // The folder an unreadable file names, where its text can be read and
  // shows a "profile_path" (a file cut short, with other text after it, or
  // too large); empty otherwise.
  const std::wstring& named_path() const { return m_namedPath; }

  // Moves an unreadable file out of the way, renamed beside it
  // ("profile.json.unreadable", numbered when taken), where it is kept.
  // True when nothing is left under the file's name.
  static bool SetAsideUnreadable(FilePath* aside);

  // Empty when missing or not a string.
  std::wstring GetProfilePath() const;
  // Changes the value; Save writes it.
  void SetProfilePath(const std::wstring& path);
  // Writes the file (making the product folder when missing) through a
  // temporary file that replaces it, so a crash leaves the old file or the
  // new one, never a part. True when every byte was written.
  bool Save();

 private:
  void Load(const FilePath& path);

  std::unique_ptr<nlohmann::json> m_dictionary;
  ProfileFileState m_state = ProfileFileState::kMissing;
  ProfileProblem m_problem = ProfileProblem::kNone;
  std::wstring m_namedPath;

  DISALLOW_COPY_AND_ASSIGN(ProfileConfig);
};

#endif  // BRINDLE_DATA_PROFILECONFIG_H_
