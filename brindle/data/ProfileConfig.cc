#include "brindle/data/ProfileConfig.h"

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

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

// Writes |text| to a new file beside |path|, flushes it to the disk and
// renames it over |path|.
bool ReplaceFile(const FilePath& path, const std::string& text) {
  FilePath temp;
  if (!file_util::CreateTemporaryFileInDir(path.DirName(), &temp)) return false;
  bool ok = false;
  int fd = ::open(temp.value().c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
  if (fd >= 0) {
    size_t written = 0;
    while (written < text.size()) {
      ssize_t n = ::write(fd, text.data() + written, text.size() - written);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      written += static_cast<size_t>(n);
    }
    ok = written == text.size() && ::fsync(fd) == 0;
    if (::close(fd) != 0) ok = false;
  }
  if (ok) ok = ::rename(temp.value().c_str(), path.value().c_str()) == 0;
  if (!ok) file_util::Delete(temp, false);
  return ok;
}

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
  return ReplaceFile(path, base::JSONWriter::Write(*m_dictionary));
}
