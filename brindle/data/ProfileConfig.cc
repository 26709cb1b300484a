/*
 * Loads a JSON settings file on construction, holds it in m_dictionary and writes it back on Save.
 * A failed load leaves an empty object, so reading and setting still work, while m_state and
 * m_problem keep the reason and m_namedPath any folder that could be salvaged. Save does not look
 * at m_state: to keep an unreadable file, call SetAsideUnreadable first.
 */
#include "brindle/data/ProfileConfig.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <optional>
#include <string>

#include "base/file_util.h"
#include "base/json_reader.h"
#include "base/json_writer.h"
#include "base/logging.h"
#include "base/utf_string_conversions.h"
#include "brindle/data/data_folder.h"

namespace {

const char kProfileFileName[] = "profile.json";
const char kProfilePathKey[] = "profile_path";

// The "profile_path" that |text| shows, read leniently (the text need not
// be JSON as a whole); empty when it shows none.
std::wstring FindNamedPath(const std::string& text) {
  // With its quotes, the key does not match inside a longer name such as "old_profile_path".
  const std::string key = std::string("\"") + kProfilePathKey + "\"";
  for (size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + 1)) {
    size_t i = at + key.size();
    while (i < text.size() && isspace(static_cast<unsigned char>(text[i]))) ++i;
    // No colon means the match was a value, not a key; the search goes on.
    if (i >= text.size() || text[i] != ':') continue;
    ++i;
    while (i < text.size() && isspace(static_cast<unsigned char>(text[i]))) ++i;
    if (i >= text.size() || text[i] != '"') continue;
    // A backslash skips two characters, so an escaped quote does not end the value. For "a\"b",
    // with begin at 0, i goes 1, 2, 4, 5 and six characters are parsed, both outer quotes
    // included.
    const size_t begin = i++;
    while (i < text.size() && text[i] != '"') i += text[i] == '\\' ? 2 : 1;
    // The value is cut off by the end of the text; half a path is not returned.
    if (i >= text.size()) return std::wstring();
    std::optional<nlohmann::json> value = base::JSONReader::Read(text.substr(begin, i + 1 - begin));
    if (value && value->is_string()) return UTF8ToWide(value->get<std::string>());
  }
  return std::wstring();
}

}  // namespace

ProfileConfig::ProfileConfig() {
  FilePath path;
  if (GetFilePath(&path)) Load(path);
  // Load sets the dictionary only on success; the other methods dereference it unchecked.
  if (!m_dictionary) m_dictionary = std::make_unique<nlohmann::json>(nlohmann::json::object());
}

void ProfileConfig::Load(const FilePath& path) {
  struct stat info;
  if (::stat(path.value().c_str(), &info) != 0) {
    // Gone, or a link to nothing: no choice was recorded.
    if (errno == ENOENT && ::lstat(path.value().c_str(), &info) != 0) return;
    // A link whose target is missing also ends here: stat fails with ENOENT, but lstat finds the
    // link.
    m_state = ProfileFileState::kUnreadable;
    m_problem = ProfileProblem::kCannotRead;
    return;
  }
  // Holds for every return below until the text has parsed as an object.
  m_state = ProfileFileState::kUnreadable;
  if (!S_ISREG(info.st_mode)) {
    m_problem = ProfileProblem::kNotAFile;
    return;
  }
  std::string text;
  if (info.st_size > kMaxFileBytes) {
    // Only its start is looked at, for the folder it names.
    m_problem = ProfileProblem::kTooLarge;
    int fd = ::open(path.value().c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) {
      text.resize(static_cast<size_t>(kMaxFileBytes));
      ssize_t n = ::read(fd, &text[0], text.size());
      // A failed read leaves the text empty, and so no named path.
      text.resize(n > 0 ? static_cast<size_t>(n) : 0);
      ::close(fd);
    }
    m_namedPath = FindNamedPath(text);
    return;
  }
  if (!file_util::ReadRegularFileToString(path, &text)) {
    m_problem = ProfileProblem::kCannotRead;
    return;
  }
  std::optional<nlohmann::json> value = base::JSONReader::Read(text);
  if (!value || !value->is_object()) {
    m_problem = ProfileProblem::kNotAnObject;
    m_namedPath = FindNamedPath(text);
    return;
  }
  m_state = ProfileFileState::kRead;
  m_dictionary = std::make_unique<nlohmann::json>(std::move(*value));
}

// static
bool ProfileConfig::SetAsideUnreadable(FilePath* aside) {
  FilePath path;
  if (!GetFilePath(&path)) return false;
  // Tries profile.json.unreadable, then profile.json.unreadable-2, up to -999.
  for (int n = 1; n < 1000; ++n) {
    FilePath target(path.value() + ".unreadable" + (n > 1 ? "-" + std::to_string(n) : ""));
    struct stat info;
    // lstat also sees dangling links, which rename would otherwise replace.
    if (::lstat(target.value().c_str(), &info) == 0) continue;
    if (::rename(path.value().c_str(), target.value().c_str()) != 0) return false;
    if (aside) *aside = target;
    return true;
  }
  return false;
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

// Changes memory only; the file keeps the old path until Save.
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
  // Writes the whole dictionary, so other entries read from the file are kept.
  return file_util::ReplaceFileContents(path, base::JSONWriter::Write(*m_dictionary));
}
