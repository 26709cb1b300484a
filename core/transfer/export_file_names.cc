#include "core/transfer/export_file_names.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <functional>
#include <string>
#include <utility>

#include "base/logging.h"
#include "core/image/image_type.h"

namespace export_names {

namespace {

bool IsDotName(const std::string& name) { return name.empty() || name == "." || name == ".."; }

// Whether |name| names one entry of a folder, and no other.
bool IsOneEntryName(const std::string& name) {
  return !IsDotName(name) && name.find_first_of(std::string("/\\\0", 3)) == std::string::npos;
}

// The length of the well-formed UTF-8 character at |text|[|i|] and its code
// point; 0 when the byte there starts none (a stray continuation byte, an
// overlong form, a surrogate, a value past U+10FFFF or a cut sequence).
size_t DecodeUtf8(const std::string& text, size_t i, uint32* code_point) {
  const unsigned char lead = static_cast<unsigned char>(text[i]);
  size_t length;
  uint32 value;
  uint32 minimum;
  if (lead < 0x80) {
    *code_point = lead;
    return 1;
  } else if ((lead & 0xE0) == 0xC0) {
    length = 2;
    value = lead & 0x1F;
    minimum = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3;
    value = lead & 0x0F;
    minimum = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4;
    value = lead & 0x07;
    minimum = 0x10000;
  } else {
    return 0;
  }
  if (text.size() - i < length) return 0;
  for (size_t k = 1; k < length; ++k) {
    const unsigned char next = static_cast<unsigned char>(text[i + k]);
    if ((next & 0xC0) != 0x80) return 0;
    value = (value << 6) | (next & 0x3F);
  }
  if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
  *code_point = value;
  return length;
}

// C0 controls, DEL and the C1 controls.
bool IsControl(uint32 c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

// |text| cut to at most |max_bytes| bytes without splitting a character
// (|text| is well-formed UTF-8).
std::string TruncateUtf8(const std::string& text, size_t max_bytes) {
  if (text.size() <= max_bytes) return text;
  size_t cut = max_bytes;
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  return text.substr(0, cut);
}

// Every character that may not stand in an entry name becomes '_': the
// ones SafeEntryName names and those |extra| lists.
std::string ReplaceUnsafe(const std::string& name, const char* extra) {
  std::string safe;
  safe.reserve(name.size());
  size_t i = 0;
  while (i < name.size()) {
    uint32 c = 0;
    const size_t length = DecodeUtf8(name, i, &c);
    if (length == 0) {
      safe.push_back('_');  // one per byte of what is no character
      ++i;
      continue;
    }
    const bool listed = c < 0x80 && c != 0 && strchr(extra, static_cast<int>(c)) != nullptr;
    if (IsControl(c) || c == '/' || c == '\\' || listed) {
      safe.push_back('_');
    } else {
      safe.append(name, i, length);
    }
    i += length;
  }
  return safe;
}

// A name that starts with '.' would make a hidden file or folder, which the
// user would not see: its first '.' becomes '_'. "." and ".." stay, to name
// nothing.
std::string NotHidden(std::string name) {
  if (!IsDotName(name) && name[0] == '.') name[0] = '_';
  return name;
}

// Writes all of |bytes| to |fd|; false on any error.
bool WriteAll(int fd, const std::string& bytes) {
  const char* data = bytes.data();
  size_t left = bytes.size();
  while (left > 0) {
    ssize_t n = ::write(fd, data, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) return false;
    data += n;
    left -= static_cast<size_t>(n);
  }
  return true;
}

// The observer of the steps that make a written file last (tests only).
std::function<void(WriteStep, const FilePath&)>& StepObserver() {
  static std::function<void(WriteStep, const FilePath&)>* observer =
      new std::function<void(WriteStep, const FilePath&)>;
  return *observer;
}

void NoteStep(WriteStep step, const FilePath& path) {
  if (StepObserver()) StepObserver()(step, path);
}

void SetError(int* error, int value) {
  if (error) *error = value;
}

// Writes, flushes to the disk and closes |fd|; on failure removes |path|
// (which the caller made). The bytes are on the disk before the file is
// renamed into place: a power cut after the rename never leaves an empty or
// partial file under the final name.
bool FinishFile(int fd, const FilePath& path, const std::string& bytes, int* error) {
  bool ok = WriteAll(fd, bytes);
  int saved_errno = ok ? 0 : errno;
  if (ok && ::fsync(fd) != 0 && errno != EINVAL && errno != EROFS) {
    ok = false;
    saved_errno = errno;
  }
  if (ok) NoteStep(WriteStep::kFileSynced, path);
  if (::close(fd) != 0 && ok) {
    ok = false;
    saved_errno = errno;
  }
  if (!ok) {
    LOG(ERROR) << "Writing " << path << " failed (errno " << saved_errno
               << "); the file is removed";
    ::unlink(path.value().c_str());
    SetError(error, saved_errno);
  }
  return ok;
}

// Flushes |folder|'s entries, so that a rename into it outlasts a power cut.
// A file system that cannot is let be.
void SyncFolder(const FilePath& folder) {
  int fd = ::open(folder.value().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  if (::fsync(fd) == 0) NoteStep(WriteStep::kFolderSynced, folder);
  ::close(fd);
}

// Writes |bytes| to a new hidden file in |folder| and stores its path: the
// bytes only ever reach their final name whole, by a rename. |mode| is the
// new file's mode (before the umask). False (and nothing left) when the
// file cannot be made or written in full; |*error| then holds why.
bool WriteTemporaryFile(const FilePath& folder, const std::string& bytes, mode_t mode,
                        FilePath* temp, int* error) {
  static std::atomic<unsigned> serial{0};
  for (int tries = 0; tries < 100; ++tries) {
    const FilePath path = folder.Append(".export-" + std::to_string(::getpid()) + "-" +
                                        std::to_string(serial.fetch_add(1)) + ".part");
    int fd =
        ::open(path.value().c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd < 0) {
      if (errno == EEXIST || errno == EINTR) continue;
      SetError(error, errno);
      LOG(ERROR) << "Cannot create a file in " << folder << " (errno " << errno << ")";
      return false;
    }
    if (!FinishFile(fd, path, bytes, error)) return false;
    *temp = path;
    return true;
  }
  SetError(error, EEXIST);
  LOG(ERROR) << "No free name for a new file in " << folder;
  return false;
}

// Whether the regular file at |path| (not through a link) holds |bytes|.
bool HoldsBytes(const FilePath& path, const std::string& bytes) {
  int fd = ::open(path.value().c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat info;
  bool same = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
              static_cast<uint64>(info.st_size) == bytes.size();
  char buffer[1 << 16];
  size_t done = 0;
  while (same && done < bytes.size()) {
    const ssize_t n = ::read(fd, buffer, std::min(sizeof(buffer), bytes.size() - done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0 || bytes.compare(done, static_cast<size_t>(n), buffer, static_cast<size_t>(n)) != 0)
      same = false;
    else
      done += static_cast<size_t>(n);
  }
  ::close(fd);
  return same;
}

// Renames |from| to |to| unless something (of any kind) is at |to|:
// 0 when done, else the errno (EEXIST when |to| is taken). A file system
// that cannot refuse in the rename itself has the name taken by an empty
// file first, which the rename then replaces.
int RenameNoReplace(const FilePath& from, const FilePath& to) {
  if (::renameat2(AT_FDCWD, from.value().c_str(), AT_FDCWD, to.value().c_str(), RENAME_NOREPLACE) ==
      0)
    return 0;
  if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return errno;
  int fd;
  do {
    fd = ::open(to.value().c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return errno;
  ::close(fd);
  if (::rename(from.value().c_str(), to.value().c_str()) == 0) return 0;
  const int error = errno;
  ::unlink(to.value().c_str());
  return error;
}

}  // namespace

std::string FitName(const std::string& name, size_t max_bytes) {
  if (name.size() <= max_bytes) return name;
  const std::string::size_type dot = name.rfind('.');
  std::string extension;
  if (dot != std::string::npos && dot > 0 && name.size() - dot <= kMaxKeptExtensionBytes &&
      name.size() - dot < max_bytes) {
    extension = name.substr(dot);
  }
  const std::string stem = name.substr(0, name.size() - extension.size());
  return TruncateUtf8(stem, max_bytes - extension.size()) + extension;
}

std::string SafeEntryName(const std::string& name, size_t max_bytes) {
  const std::string safe = NotHidden(ReplaceUnsafe(name, ""));
  if (IsDotName(safe)) return std::string();
  return FitName(safe, max_bytes);
}

std::string CleanAlbumFolderName(const std::string& name) {
  const std::string safe = NotHidden(ReplaceUnsafe(name, "!\"*:<>?|"));
  if (IsDotName(safe)) return std::string();
  return FitName(safe, kMaxNameBytes);
}

std::string PhotoFileName(const std::string& name) { return SafeEntryName(name); }

std::string IdFileName(const UniqueID& id) {
  if (id.high == 0) return std::to_string(static_cast<uint64>(id.low));
  static const char kHex[] = "0123456789ABCDEF";
  std::string name;
  name.reserve(32);
  for (int64 half : {id.low, id.high}) {
    uint64 value = static_cast<uint64>(half);
    for (int i = 0; i < 8; ++i) {
      unsigned byte = static_cast<unsigned>((value >> (8 * i)) & 0xFF);
      name.push_back(kHex[byte >> 4]);
      name.push_back(kHex[byte & 0xF]);
    }
  }
  return name;
}

std::string ExtensionForContent(const std::string& bytes) {
  int32 length = bytes.size() > 0x7fffffff ? 0x7fffffff : static_cast<int32>(bytes.size());
  return GetImageExtension(GetImageType(bytes.data(), length));
}

std::string NumberedName(const std::string& name, int i, size_t max_bytes) {
  const std::string::size_type dot = name.rfind('.');
  std::string stem = dot == std::string::npos ? name : name.substr(0, dot);
  std::string extension = dot == std::string::npos ? std::string() : name.substr(dot);
  const std::string number = "(" + std::to_string(i) + ")";
  if (stem.size() + number.size() + extension.size() > max_bytes) {
    if (extension.size() > kMaxKeptExtensionBytes ||
        extension.size() + number.size() >= max_bytes) {
      stem = name;
      extension.clear();
    }
    stem = TruncateUtf8(stem, max_bytes > number.size() + extension.size()
                                  ? max_bytes - number.size() - extension.size()
                                  : 0);
  }
  return stem + number + extension;
}

size_t MaxNameBytes(const FilePath& folder) {
  const long limit = ::pathconf(folder.value().c_str(), _PC_NAME_MAX);
  // A limit too small to hold a numbered name is taken as unknown.
  if (limit < 64 || static_cast<unsigned long>(limit) >= kMaxNameBytes) return kMaxNameBytes;
  return static_cast<size_t>(limit);
}

bool WriteNewFileInFolder(const FilePath& folder, const std::string& name, const std::string& bytes,
                          FilePath* written, int* error) {
  SetError(error, 0);
  if (!IsOneEntryName(name)) {
    LOG(ERROR) << "Refusing to export under the name \"" << name << "\"";
    SetError(error, EINVAL);
    return false;
  }
  const size_t max_bytes = MaxNameBytes(folder);
  const std::string fitted = FitName(name, max_bytes);
  FilePath temp;
  if (!WriteTemporaryFile(folder, bytes, 0666, &temp, error)) return false;
  for (int i = 0; i <= kMaxClashNumber; ++i) {
    FilePath path = folder.Append(i == 0 ? fitted : NumberedName(fitted, i, max_bytes));
    // Refused on any existing entry, a dangling link included, so nothing
    // already there is followed or overwritten.
    const int failure = RenameNoReplace(temp, path);
    if (failure == EEXIST) continue;
    if (failure != 0) {
      LOG(ERROR) << "Cannot create " << path << " (errno " << failure << ")";
      ::unlink(temp.value().c_str());
      SetError(error, failure);
      return false;
    }
    NoteStep(WriteStep::kRenamed, path);
    SyncFolder(folder);
    if (written) *written = path;
    return true;
  }
  ::unlink(temp.value().c_str());
  LOG(ERROR) << "Every name for \"" << name << "\" up to (" << kMaxClashNumber << ") is taken in "
             << folder;
  SetError(error, EEXIST);
  return false;
}

bool FindSameFile(const FilePath& folder, const std::string& name, const std::string& bytes,
                  FilePath* found) {
  if (!IsOneEntryName(name)) return false;
  const size_t max_bytes = MaxNameBytes(folder);
  const std::string fitted = FitName(name, max_bytes);
  for (int i = 0; i <= kMaxClashNumber; ++i) {
    const FilePath path = folder.Append(i == 0 ? fitted : NumberedName(fitted, i, max_bytes));
    struct stat info;
    // The names taken end here: a write would take this one.
    if (::lstat(path.value().c_str(), &info) != 0) return false;
    if (HoldsBytes(path, bytes)) {
      if (found) *found = path;
      return true;
    }
  }
  return false;
}

bool FileHolds(const FilePath& path, const std::string& bytes) { return HoldsBytes(path, bytes); }

bool WriteChosenFile(const FilePath& path, const std::string& bytes, int* error) {
  SetError(error, 0);
  // The file the user chose (through a link, when it is one) is replaced
  // only once the new bytes are whole beside it, keeping its mode.
  FilePath target = path;
  mode_t mode = 0666;
  struct stat info;
  const bool existed = ::stat(path.value().c_str(), &info) == 0;
  if (existed) {
    if (!S_ISREG(info.st_mode)) {
      LOG(ERROR) << "Refusing to export over " << path << ", which is no regular file";
      SetError(error, S_ISDIR(info.st_mode) ? EISDIR : EINVAL);
      return false;
    }
    char* resolved = ::realpath(path.value().c_str(), nullptr);
    if (resolved) {
      target = FilePath(resolved);
      ::free(resolved);
    }
    mode = info.st_mode & 07777;
  }
  FilePath temp;
  if (!WriteTemporaryFile(target.DirName(), bytes, mode, &temp, error)) return false;
  if (existed) ::chmod(temp.value().c_str(), mode);
  if (::rename(temp.value().c_str(), target.value().c_str()) != 0) {
    const int failure = errno;
    LOG(ERROR) << "Cannot replace " << target << " (errno " << failure << ")";
    ::unlink(temp.value().c_str());
    SetError(error, failure);
    return false;
  }
  NoteStep(WriteStep::kRenamed, target);
  SyncFolder(target.DirName());
  return true;
}

void SetWriteStepObserverForTesting(std::function<void(WriteStep, const FilePath&)> observer) {
  StepObserver() = std::move(observer);
}

size_t RemoveLeftoverPartFiles(const FilePath& folder) {
  DIR* dir = ::opendir(folder.value().c_str());
  if (!dir) return 0;
  size_t removed = 0;
  while (const struct dirent* entry = ::readdir(dir)) {
    // ".export-<pid>-<serial>.part", as WriteTemporaryFile names them.
    unsigned long pid = 0, serial = 0;
    int end = 0;
    const std::string name = entry->d_name;
    if (::sscanf(name.c_str(), ".export-%lu-%lu.part%n", &pid, &serial, &end) != 2 ||
        end != static_cast<int>(name.size()) || pid == 0 ||
        pid == static_cast<unsigned long>(::getpid())) {
      continue;
    }
    // A process still there may be writing it (another copy exporting into
    // the same folder): only the files of an ended one are left-overs.
    if (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;
    const FilePath path = folder.Append(name);
    struct stat info;
    if (::lstat(path.value().c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
    if (::unlink(path.value().c_str()) == 0) {
      LOG(INFO) << "A file an ended export left half-written is removed: " << path;
      ++removed;
    }
  }
  ::closedir(dir);
  return removed;
}

}  // namespace export_names
