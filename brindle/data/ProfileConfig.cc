#include "brindle/data/ProfileConfig.h"

#include "base/file_util.h"
#include "base/json_reader.h"
#include "base/json_writer.h"
#include "base/logging.h"
#include "base/utf_string_conversions.h"
#include "brindle/data/data_folder.h"
#include "brindle/data/json_dictionary_file.h"

namespace {

const char kProfileFileName[] = "profile.json";
const char kProfilePathKey[] = "profile_path";

}  // namespace

ProfileConfig::ProfileConfig() {
  FilePath path;
  if (GetFilePath(&path)) m_dictionary = ReadJsonDictionaryFile(path);
  if (!m_dictionary) m_dictionary = std::make_unique<nlohmann::json>(nlohmann::json::object());
}

ProfileConfig::~ProfileConfig() {}

// static
bool ProfileConfig::GetFilePath(FilePath* path) {
  FilePath app_data;
  if (!GetLocalAppDataFolder(&app_data)) return false;
  *path = app_data.Append(kProductFolderName).Append(kProfileFileName);
  return true;
}

std::wstring ProfileConfig::GetProfilePath() const {
  std::string value;
  if (!base::JSONGetString(*m_dictionary, kProfilePathKey, &value)) return std::wstring();
  return UTF8ToWide(value);
}

void ProfileConfig::SetProfilePath(const std::wstring& path) {
  (*m_dictionary)[kProfilePathKey] = WideToUTF8(path);
}

bool ProfileConfig::Save() {
  FilePath path;
  if (!GetFilePath(&path)) return false;
  // On a fresh machine the product folder does not exist yet.
  if (!file_util::CreateDirectory(path.DirName())) {
    LOG(WARNING) << "cannot make " << path.DirName().value();
    return false;
  }
  return file_util::ReplaceFileContents(path, base::JSONWriter::Write(*m_dictionary));
}
