/*
 * Maps path keys to folders and files. Get looks in a process-wide table of overrides first and
 * otherwise works the path out afresh from the system, the environment or the password database,
 * caching nothing. Override and RemoveOverride change that table, and one mutex guards it, so the
 * three may be called from different threads.
 */
#include "base/path_service.h"

#include <pwd.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <mutex>
#include <system_error>
#include <vector>

#include "base/file_util.h"

namespace {

// Built on first use, so it is ready even for callers running during static initialization, and
// never deleted, so it outlasts static destructors.
std::mutex& OverrideMutex() {
  static std::mutex* mutex = new std::mutex;
  return *mutex;
}

// Guarded by OverrideMutex(); never destroyed, so use at exit is safe.
std::map<int, FilePath>& Overrides() {
  static std::map<int, FilePath>* overrides = new std::map<int, FilePath>;
  return *overrides;
}

bool GetExecutable(FilePath* path) {
  std::error_code ec;
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec || exe.empty()) return false;
  *path = FilePath::FromStdPath(exe);
  return true;
}

bool GetHome(FilePath* path) {
  const char* home = ::getenv("HOME");
  if (home && *home) {
    *path = FilePath(home).StripTrailingSeparators();
    return true;
  }
  long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  // sysconf returns -1 when it has no limit to suggest; 16384 bytes are used then.
  std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
  struct passwd pwd;
  struct passwd* result = nullptr;
  // getpwuid_r also returns 0 when the user has no entry, leaving result null, so both are
  // checked. The strings in pwd point into buffer, which must outlive their use.
  if (::getpwuid_r(::getuid(), &pwd, buffer.data(), buffer.size(), &result) == 0 && result &&
      result->pw_dir && *result->pw_dir) {
    *path = FilePath(result->pw_dir).StripTrailingSeparators();
    return true;
  }
  return false;
}

// A folder of the XDG rules: $|variable| when it is an absolute path (an
// unset, empty or relative one is ignored), else |fallback| in the home.
bool GetXdgFolder(const char* variable, const char* fallback, FilePath* path) {
  // With XDG_DATA_HOME=/data the answer is /data; with it unset or set to "data", and a home of
  // /home/u, it is /home/u/.local/share.
  const char* xdg = ::getenv(variable);
  if (xdg && *xdg == '/') {
    *path = FilePath(xdg).StripTrailingSeparators();
    return true;
  }
  FilePath home;
  if (!GetHome(&home)) return false;
  *path = home.Append(".local").Append(fallback);
  return true;
}

// Overrides of these keys create the folder; other keys are stored as given.
bool IsDirectoryKey(int key) {
  switch (key) {
    case base::DIR_CURRENT:
    case base::DIR_EXE:
    case base::DIR_MODULE:
    case base::DIR_TEMP:
    case base::DIR_HOME:
    case base::DIR_LOCAL_APP_DATA:
    case base::DIR_USER_STATE: return true;
  }
  return false;
}

}  // namespace

// static
bool PathService::Get(int key, FilePath* path) {
  if (!path) return false;
  {
    // The lock covers only the table lookup and is released before any file system call below.
    std::lock_guard<std::mutex> lock(OverrideMutex());
    auto it = Overrides().find(key);
    if (it != Overrides().end()) {
      *path = it->second;
      return true;
    }
  }

  // Filled in locally so that a failed lookup leaves the caller's path untouched.
  FilePath result;
  switch (key) {
    case base::DIR_CURRENT: {
      std::error_code ec;
      std::filesystem::path cwd = std::filesystem::current_path(ec);
      if (ec) return false;
      result = FilePath::FromStdPath(cwd);
      break;
    }
    case base::DIR_EXE:
    case base::DIR_MODULE:
      if (!GetExecutable(&result)) return false;
      result = result.DirName();
      break;
    case base::FILE_EXE:
    case base::FILE_MODULE:
      if (!GetExecutable(&result)) return false;
      break;
    case base::DIR_TEMP:
      if (!file_util::GetTempDir(&result)) return false;
      break;
    case base::DIR_HOME:
      if (!GetHome(&result)) return false;
      break;
    case base::DIR_LOCAL_APP_DATA:
      if (!GetXdgFolder("XDG_DATA_HOME", "share", &result)) return false;
      break;
    case base::DIR_USER_STATE:
      if (!GetXdgFolder("XDG_STATE_HOME", "state", &result)) return false;
      break;
    default: return false;
  }
  *path = result;
  return true;
}

// static
bool PathService::Override(int key, const FilePath& path) {
  if (path.empty() || key <= base::PATH_START || key == base::PATH_END) return false;

  // A relative path is resolved now, against the current directory, so a later change of directory
  // doesn't move the override.
  FilePath absolute = path;
  if (!absolute.IsAbsolute()) {
    std::error_code ec;
    std::filesystem::path abs = std::filesystem::absolute(path.AsStdPath(), ec);
    if (ec) return false;
    absolute = FilePath::FromStdPath(abs);
  }
  absolute = absolute.StripTrailingSeparators();
  // The folder is made before the table is touched: if that fails, an earlier override of the key
  // stays in force.
  if (IsDirectoryKey(key) && !file_util::DirectoryExists(absolute) &&
      !file_util::CreateDirectory(absolute)) {
    return false;
  }

  std::lock_guard<std::mutex> lock(OverrideMutex());
  Overrides()[key] = absolute;
  return true;
}

// static
bool PathService::RemoveOverride(int key) {
  std::lock_guard<std::mutex> lock(OverrideMutex());
  // From here on Get works the path out again; a folder that Override created stays on disk.
  return Overrides().erase(key) > 0;
}
