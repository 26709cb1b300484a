#ifndef BRINDLE_DATA_PROFILECONFIG_H_
#define BRINDLE_DATA_PROFILECONFIG_H_

#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "base/basictypes.h"
#include "base/file_path.h"

// "profile.json" in the product folder under the local application-data
// folder: one JSON object whose string "profile_path" names the data folder
// the user chose (empty: the default). Short-lived: make one, read or
// change it, save it, let it go.
class ProfileConfig {
 public:
  // Reads the file; a missing, unreadable or malformed one reads as empty.
  ProfileConfig();
  ~ProfileConfig();

  // The file's path; false without a local application-data folder.
  static bool GetFilePath(FilePath* path);

  // Empty when missing or not a string.
  std::wstring GetProfilePath() const;
  // Changes the value; Save writes it.
  void SetProfilePath(const std::wstring& path);
  // Writes the file (making the product folder when missing) through a
  // temporary file that replaces it, so a crash leaves the old file or the
  // new one, never a part. True when every byte was written.
  bool Save();

 private:
  std::unique_ptr<nlohmann::json> m_dictionary;

  DISALLOW_COPY_AND_ASSIGN(ProfileConfig);
};

#endif  // BRINDLE_DATA_PROFILECONFIG_H_
