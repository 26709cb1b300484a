/*
 * Works on files and folders through POSIX calls and std::filesystem, reporting failure by return
 * value. Readers and writers open through OpenRetrying, which tries again after a signal and keeps
 * the descriptor out of started programs. Whole reads of regular files go through
 * ReadRegularFileInPieces; ReplaceFileContents writes a temporary file beside the target and
 * renames it over. FileEnumerator lists lazily: Next hands out the buffered entries of one folder
 * and calls ReadDirectory for the next queued one when they run out.
 */
#include "base/file_util.h"
#include "base/file_pieces.h"

#include <errno.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>

namespace fs = std::filesystem;

namespace file_util {

namespace {

base::Time TimeFromTimespec(const struct timespec& ts) {
  return base::Time::FromInternalValue(static_cast<int64>(ts.tv_sec) * 1000000LL +
                                       ts.tv_nsec / 1000);
}

// Writes all of |data|, retrying after interruptions. Returns false on error.
bool WriteAll(int fd, const char* data, size_t size) {
  size_t done = 0;
  while (done < size) {
    ssize_t n = ::write(fd, data + done, size - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    // write may take fewer bytes than asked; the next round continues after them.
    done += static_cast<size_t>(n);
  }
  return true;
}

int OpenRetrying(const char* path, int flags, mode_t mode = 0) {
  int fd;
  do {
    fd = ::open(path, flags | O_CLOEXEC, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

void CloseFd(int fd) {
  if (fd >= 0) ::close(fd);
}

}  // namespace

bool PathExists(const FilePath& path) {
  if (path.empty()) return false;
  return ::access(path.value().c_str(), F_OK) == 0;
}

bool DirectoryExists(const FilePath& path) {
  if (path.empty()) return false;
  struct stat st;
  return ::stat(path.value().c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool PathIsWritable(const FilePath& path) {
  if (path.empty()) return false;
  return ::access(path.value().c_str(), W_OK) == 0;
}

bool CreateDirectory(const FilePath& full_path) {
  if (full_path.empty()) return false;
  std::error_code ec;
  fs::create_directories(full_path.AsStdPath(), ec);
  // What counts is a directory being there (also when another process made
  // it in the meantime).
  return DirectoryExists(full_path);
}

bool Delete(const FilePath& path, bool recursive) {
  if (path.empty()) return false;
  struct stat st;
  // lstat looks at a link itself, so unlink below removes the link and not its target. A path that
  // is already gone counts as deleted, also when a parent of it is no folder (ENOTDIR).
  if (::lstat(path.value().c_str(), &st) != 0) return errno == ENOENT || errno == ENOTDIR;
  if (!S_ISDIR(st.st_mode)) return ::unlink(path.value().c_str()) == 0;
  if (!recursive) return ::rmdir(path.value().c_str()) == 0;
  std::error_code ec;
  fs::remove_all(path.AsStdPath(), ec);
  return !ec;
}

bool Move(const FilePath& from_path, const FilePath& to_path) {
  if (from_path.empty() || to_path.empty()) return false;
  if (::rename(from_path.value().c_str(), to_path.value().c_str()) == 0) return true;
  if (errno != EXDEV) return false;

  // Another file system: copy, then remove the source.
  std::error_code ec;
  const fs::path from = from_path.AsStdPath();
  const fs::path to = to_path.AsStdPath();
  // symlink_status does not follow links, so a link to a folder is copied as a link in the next
  // branch.
  if (fs::is_directory(fs::symlink_status(from, ec))) {
    // Refusing an existing target lets the cleanup below remove the failed copy without taking
    // away what stood there before.
    if (fs::exists(fs::symlink_status(to, ec))) return false;
    fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::copy_symlinks, ec);
    if (ec) {
      fs::remove_all(to, ec);
      return false;
    }
  } else if (fs::is_symlink(fs::symlink_status(from, ec))) {
    Delete(to_path, false);
    fs::copy_symlink(from, to, ec);
    if (ec) return false;
  } else {
    if (!CopyFile(from_path, to_path)) return false;
  }
  return Delete(from_path, true);
}

bool CopyFile(const FilePath& from_path, const FilePath& to_path) {
  if (from_path.empty() || to_path.empty()) return false;
  std::error_code ec;
  if (!fs::is_regular_file(from_path.AsStdPath(), ec)) return false;
  return fs::copy_file(from_path.AsStdPath(), to_path.AsStdPath(),
                       fs::copy_options::overwrite_existing, ec) &&
         !ec;
}

bool ReadFileToString(const FilePath& path, std::string* contents) {
  // Cleared first, so a failed open leaves it empty; a read error later leaves the part read so
  // far. With null the file is read through just to see whether that works.
  if (contents) contents->clear();
  if (path.empty()) return false;
  int fd = OpenRetrying(path.value().c_str(), O_RDONLY);
  if (fd < 0) return false;
  char buffer[1 << 16];
  bool ok = true;
  while (true) {
    ssize_t n = ::read(fd, buffer, sizeof(buffer));
    if (n < 0) {
      if (errno == EINTR) continue;
      ok = false;  // e.g. EISDIR
      break;
    }
    if (n == 0) break;
    if (contents) contents->append(buffer, static_cast<size_t>(n));
  }
  CloseFd(fd);
  return ok;
}

namespace {

// Opens the regular file at |path| for a whole read: -1 when the name does
// not show one, or what was opened is not what the name showed. |size| is
// the size it promises.
int OpenRegularFile(const FilePath& path, size_t* size) {
  if (path.empty()) return -1;
  struct stat named;
  // Checked by name before opening, because opening a FIFO or a device can block or have side
  // effects.
  if (::stat(path.value().c_str(), &named) != 0 || !S_ISREG(named.st_mode)) return -1;
  // The name may change hands after the stat: O_NONBLOCK keeps a FIFO from hanging the open, and
  // O_NOCTTY keeps a terminal from becoming the controlling one.
  int fd = OpenRetrying(path.value().c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return -1;
  struct stat opened;
  // Device and inode together identify a file, so a different file put at the name in between is
  // refused.
  if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode) || opened.st_dev != named.st_dev ||
      opened.st_ino != named.st_ino) {
    CloseFd(fd);
    return -1;
  }
  *size = static_cast<size_t>(opened.st_size);
  return fd;
}

// Reads from |fd| into |target| up to |want| bytes, again after a signal:
// the bytes read, 0 at the end, -1 on an error.
ssize_t ReadSome(int fd, char* target, size_t want) {
  for (;;) {
    const ssize_t n = ::read(fd, target, want);
    if (n >= 0 || errno != EINTR) return n;
  }
}

}  // namespace

bool ReadRegularFileToString(const FilePath& path, std::string* contents) {
  if (contents) contents->clear();
  std::string bytes;
  // Pieces of up to 1 MiB are gathered in |bytes| and swapped over only on success, so a failure
  // leaves |contents| empty.
  const bool ok = ReadRegularFileInPieces(
      path, 1 << 20, [&bytes](size_t size) { bytes.reserve(size); },
      [&bytes](const char* piece, size_t length) { bytes.append(piece, length); });
  if (ok && contents) contents->swap(bytes);
  return ok;
}

bool ReadRegularFileInPieces(const FilePath& path, size_t piece_size,
                             const std::function<void(size_t size)>& begin,
                             const std::function<void(const char* bytes, size_t length)>& piece) {
  // A zero-byte read returns 0, which the loop would take for the end of the file.
  if (piece_size == 0) return false;
  size_t size = 0;
  const int fd = OpenRegularFile(path, &size);
  if (fd < 0) return false;
  begin(size);
  // One piece's room and a byte: the byte past the size tells whether the
  // file grew since.
  std::unique_ptr<char[]> buffer(new char[piece_size + 1]);
  size_t done = 0;
  bool ok = true;
  while (ok) {
    // With size 10 and piece_size 4 the reads ask for 4, 4, 2 and then 1. The last one must meet
    // the end; an empty file starts with it.
    const size_t want = done < size ? std::min(piece_size, size - done) : 1;
    const ssize_t n = ReadSome(fd, buffer.get(), want);
    if (n < 0) {
      ok = false;
    } else if (n == 0) {
      // The end is right only where the size promised it, so a file that shrank fails.
      ok = done == size;
      break;
    } else if (done >= size) {
      ok = false;  // longer than its size said
    } else {
      piece(buffer.get(), static_cast<size_t>(n));
      done += static_cast<size_t>(n);
    }
  }
  CloseFd(fd);
  return ok;
}

int WriteFile(const FilePath& path, const char* data, int size) {
  if (path.empty() || size < 0 || (size > 0 && !data)) return -1;
  // O_TRUNC empties an existing file at once, so a failed write can leave it empty or partly
  // written; ReplaceFileContents avoids that. The umask still reduces 0666.
  int fd = OpenRetrying(path.value().c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
  if (fd < 0) return -1;
  const bool ok = WriteAll(fd, data, static_cast<size_t>(size));
  // Some file systems report a write error only at close, so its result counts too.
  const bool closed = ::close(fd) == 0;
  return (ok && closed) ? size : -1;
}

bool ReplaceFileContents(const FilePath& path, const std::string& data) {
  if (path.empty()) return false;
  FilePath temp;
  // Made in the target's own folder, because rename cannot cross file systems. For a bare name
  // DirName gives ".".
  if (!CreateTemporaryFileInDir(path.DirName(), &temp)) return false;
  bool ok = false;
  int fd = OpenRetrying(temp.value().c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
  if (fd >= 0) {
    // The data must reach the disk before the rename, or a crash could leave the new name on an
    // incomplete file.
    ok = WriteAll(fd, data.data(), data.size()) && ::fsync(fd) == 0;
    if (::close(fd) != 0) ok = false;
  }
  // rename swaps the name in one step, so a reader opening |path| finds the old contents or the
  // new, not a mixture.
  if (ok) ok = ::rename(temp.value().c_str(), path.value().c_str()) == 0;
  if (!ok) Delete(temp, false);
  return ok;
}

bool AppendToFile(const FilePath& path, const char* data, int size) {
  if (path.empty() || size < 0 || (size > 0 && !data)) return false;
  int fd = OpenRetrying(path.value().c_str(), O_WRONLY | O_CREAT | O_APPEND, 0666);
  if (fd < 0) return false;
  const bool ok = WriteAll(fd, data, static_cast<size_t>(size));
  const bool closed = ::close(fd) == 0;
  return ok && closed;
}

bool GetFileSize(const FilePath& path, int64* file_size) {
  FileInfo info;
  if (!GetFileInfo(path, &info)) return false;
  if (file_size) *file_size = info.size;
  return true;
}

bool GetFileInfo(const FilePath& path, FileInfo* info) {
  if (path.empty()) return false;
  struct stat st;
  if (::stat(path.value().c_str(), &st) != 0) return false;
  if (info) {
    info->size = static_cast<int64>(st.st_size);
    info->is_directory = S_ISDIR(st.st_mode);
    struct stat lst;
    // stat above described the target, so a link to a folder has both flags set.
    info->is_symbolic_link = ::lstat(path.value().c_str(), &lst) == 0 && S_ISLNK(lst.st_mode);
    info->last_modified = TimeFromTimespec(st.st_mtim);
    info->last_accessed = TimeFromTimespec(st.st_atim);
  }
  return true;
}

bool GetTempDir(FilePath* path) {
  if (!path) return false;
  const char* tmp = ::getenv("TMPDIR");
  // A TMPDIR that is unset, relative or no folder is passed over for /tmp.
  if (tmp && *tmp == '/' && DirectoryExists(FilePath(tmp))) {
    *path = FilePath(tmp).StripTrailingSeparators();
  } else {
    *path = FilePath("/tmp");
  }
  return true;
}

bool CreateTemporaryDirInDir(const FilePath& base_dir, const std::string& prefix,
                             FilePath* new_dir) {
  if (base_dir.empty() || !new_dir) return false;
  // The prefix is a name, not a path.
  if (prefix.find('/') != std::string::npos) return false;
  std::string tmpl = base_dir.Append(prefix + "XXXXXX").value();
  // mkdtemp creates the folder with mode 0700 and writes the chosen name over the X's in |tmpl|,
  // so the buffer must be writable.
  if (!::mkdtemp(tmpl.data())) return false;
  *new_dir = FilePath(tmpl);
  return true;
}

bool CreateNewTempDirectory(const std::string& prefix, FilePath* new_temp_path) {
  FilePath tmp;
  if (!GetTempDir(&tmp)) return false;
  return CreateTemporaryDirInDir(tmp, prefix, new_temp_path);
}

bool CreateTemporaryFileInDir(const FilePath& dir, FilePath* temp_file) {
  if (dir.empty() || !temp_file) return false;
  std::string tmpl = dir.Append(".brindle_tmp_XXXXXX").value();
  // Creates the file as well as the name, so no other process can take it in between. It stays,
  // empty, for the caller to fill or delete.
  int fd = ::mkostemp(tmpl.data(), O_CLOEXEC);
  if (fd < 0) return false;
  CloseFd(fd);
  *temp_file = FilePath(tmpl);
  return true;
}

bool IsDirectoryEmpty(const FilePath& dir_path) {
  if (!DirectoryExists(dir_path)) return false;
  std::error_code ec;
  fs::directory_iterator it(dir_path.AsStdPath(), ec);
  if (ec) return false;
  // The iterator leaves out "." and "..", so being at the end at once means empty.
  return it == fs::directory_iterator();
}

bool ContentsEqual(const FilePath& filename1, const FilePath& filename2) {
  int fd1 = OpenRetrying(filename1.value().c_str(), O_RDONLY);
  if (fd1 < 0) return false;
  int fd2 = OpenRetrying(filename2.value().c_str(), O_RDONLY);
  if (fd2 < 0) {
    CloseFd(fd1);
    return false;
  }

  // Reads up to |size| bytes, short only at the end of the file.
  auto read_full = [](int fd, char* buffer, size_t size) -> ssize_t {
    size_t done = 0;
    while (done < size) {
      ssize_t n = ::read(fd, buffer + done, size - done);
      if (n < 0) {
        if (errno == EINTR) continue;
        return -1;
      }
      if (n == 0) break;
      done += static_cast<size_t>(n);
    }
    return static_cast<ssize_t>(done);
  };

  static constexpr size_t kBufferSize = 1 << 15;
  std::vector<char> buffer1(kBufferSize);
  std::vector<char> buffer2(kBufferSize);
  bool equal = true;
  while (true) {
    // Full blocks keep both files in step; a short read from one of them would otherwise look like
    // a difference. Files of 40,000 bytes compare 32,768, then 7,232, then 0.
    ssize_t n1 = read_full(fd1, buffer1.data(), kBufferSize);
    ssize_t n2 = read_full(fd2, buffer2.data(), kBufferSize);
    if (n1 < 0 || n2 < 0 || n1 != n2 ||
        std::memcmp(buffer1.data(), buffer2.data(), static_cast<size_t>(n1)) != 0) {
      equal = false;
      break;
    }
    if (n1 == 0) break;
  }
  CloseFd(fd1);
  CloseFd(fd2);
  return equal;
}

// FileEnumerator ---------------------------------------------------------------

FileEnumerator::FileEnumerator(const FilePath& root_path, bool recursive, int file_type)
    : FileEnumerator(root_path, recursive, file_type, FilePath::StringType()) {}

FileEnumerator::FileEnumerator(const FilePath& root_path, bool recursive, int file_type,
                               const FilePath::StringType& pattern)
    : root_path_(root_path), recursive_(recursive), file_type_(file_type), pattern_(pattern) {
  pending_dirs_.push_back(root_path_);
}

FileEnumerator::~FileEnumerator() = default;

void FileEnumerator::ReadDirectory(const FilePath& dir) {
  entries_.clear();
  next_entry_ = 0;
  std::error_code ec;
  fs::directory_iterator it(dir.AsStdPath(), ec);
  if (ec) return;
  std::vector<std::string> names;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    names.push_back(it->path().filename().native());
  }
  // Directory order is arbitrary; sorting by bytes makes the listing repeatable.
  std::sort(names.begin(), names.end());

  for (const std::string& name : names) {
    FindInfo info;
    info.path = dir.Append(name);
    struct stat lst;
    if (::lstat(info.path.value().c_str(), &lst) != 0) continue;
    struct stat st = lst;
    if (S_ISLNK(lst.st_mode)) {
      // Report what the link points to; a dangling link is a file.
      if (::stat(info.path.value().c_str(), &st) != 0) st = lst;
    }
    info.is_directory = S_ISDIR(st.st_mode);
    info.size = static_cast<int64>(st.st_size);
    info.last_modified = TimeFromTimespec(st.st_mtim);

    // Real directories only: following links could loop or leave the tree.
    if (recursive_ && S_ISDIR(lst.st_mode)) pending_dirs_.push_back(info.path);

    // Filters come after the queueing, so "*.jpg" still descends into folders that do not match
    // it.
    const bool wanted_type = info.is_directory ? (file_type_ & DIRECTORIES) : (file_type_ & FILES);
    if (!wanted_type) continue;
    if (!pattern_.empty() && ::fnmatch(pattern_.c_str(), name.c_str(), FNM_NOESCAPE) != 0) continue;
    entries_.push_back(std::move(info));
  }
}

FilePath FileEnumerator::Next() {
  // A loop, because a folder may be empty, unreadable or hold no match.
  while (next_entry_ >= entries_.size()) {
    if (next_pending_ >= pending_dirs_.size()) {
      current_ = FindInfo();
      return FilePath();
    }
    // A copy, as ReadDirectory may append to pending_dirs_ and move its elements. Taking from the
    // front while subfolders join the back lists level by level.
    FilePath dir = pending_dirs_[next_pending_++];
    ReadDirectory(dir);
  }
  current_ = entries_[next_entry_++];
  return current_.path;
}

void FileEnumerator::GetFindInfo(FindInfo* info) const {
  if (info) *info = current_;
}

}  // namespace file_util
