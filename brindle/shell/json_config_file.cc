/*
 * Reads a JSON dictionary beside the executable once, in the constructor; later lookups only
 * consult the values kept in memory.
 */
#include "brindle/shell/json_config_file.h"

#include "base/json_reader.h"
#include "base/path_service.h"
#include "base/utf_string_conversions.h"
#include "brindle/data/json_dictionary_file.h"

JsonConfigFile::JsonConfigFile(const std::wstring& relative_name) {
  FilePath exe_folder;
  if (!PathService::Get(base::DIR_EXE, &exe_folder)) return;
  path_ = exe_folder.Append(FilePath::FromWStringHack(relative_name));
  values_ = ReadJsonDictionaryFile(path_);
}

JsonConfigFile::~JsonConfigFile() {}

// |value| is written only on success, and may be null to test for a key.
bool JsonConfigFile::GetString(const std::string& key, std::wstring* value) const {
  std::string text;
  if (!values_ || !base::JSONGetString(*values_, key, &text)) return false;
  if (value) *value = UTF8ToWide(text);
  return true;
}
