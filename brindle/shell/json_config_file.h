#ifndef BRINDLE_SHELL_JSON_CONFIG_FILE_H_
#define BRINDLE_SHELL_JSON_CONFIG_FILE_H_

#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "base/basictypes.h"
#include "base/file_path.h"

// A JSON settings file in the executable's folder, read once when made: a
// missing, unreadable or malformed file, or one whose top level is not an
// object, stays unloaded and answers no key.
class JsonConfigFile {
 public:
  // |relative_name| is joined to the executable's folder (the path service's
  // base::DIR_EXE).
  explicit JsonConfigFile(const std::wstring& relative_name);
  ~JsonConfigFile();

  bool loaded() const { return values_ != nullptr; }
  const FilePath& path() const { return path_; }
  // The string under |key| (matched exactly); false when not loaded, missing
  // or not a string.
  bool GetString(const std::string& key, std::wstring* value) const;

 private:
  FilePath path_;
  std::unique_ptr<nlohmann::json> values_;

  DISALLOW_COPY_AND_ASSIGN(JsonConfigFile);
};

#endif  // BRINDLE_SHELL_JSON_CONFIG_FILE_H_
