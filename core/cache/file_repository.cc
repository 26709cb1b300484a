/*
 * Keeps display copies and originals as files in one folder, each named by a kind letter and the
 * photo's id in hex. Each kind has a list with the most recently used entry in front: writes and
 * reads move entries there, and eviction deletes from the back. ScanFolder runs once, after a
 * delay or when FreeSpace first needs it, and adds the files already on disk behind those listed.
 * The lists have no lock and the delayed scan runs on the DB thread, so the other methods must run
 * there too.
 */
#include "core/cache/file_repository.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <vector>

#include "base/logging.h"
#include "base/once_closure.h"
#include "core/runtime/brindle_thread.h"

namespace cache {

namespace {

namespace fs = std::filesystem;

// Partial writes live under this prefix until they are complete; a crash can
// leave one behind, which the scan removes.
const char kTempPrefix[] = ".tmp-";

// Returns -1 for anything but a hex digit, so that a bad character is not mistaken for 0.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Writes 16 digits, lowest byte first: 0x1234 becomes 3412000000000000. The unsigned copy keeps
// the shifts well defined for negative values.
void AppendHexLittleEndian(int64 value, std::string* out) {
  static const char kDigits[] = "0123456789ABCDEF";
  uint64 bits = static_cast<uint64>(value);
  for (int i = 0; i < 8; ++i) {
    unsigned byte = static_cast<unsigned>((bits >> (8 * i)) & 0xff);
    out->push_back(kDigits[byte >> 4]);
    out->push_back(kDigits[byte & 0xf]);
  }
}

// Reads 16 characters from |pos|, so the caller must have checked the length. |*value| is left
// alone when a digit is bad.
bool ParseHexLittleEndian(const std::string& text, size_t pos, int64* value) {
  uint64 bits = 0;
  for (int i = 0; i < 8; ++i) {
    int hi = HexValue(text[pos + 2 * i]);
    int lo = HexValue(text[pos + 2 * i + 1]);
    if (hi < 0 || lo < 0) return false;
    bits |= static_cast<uint64>(hi * 16 + lo) << (8 * i);
  }
  *value = static_cast<int64>(bits);
  return true;
}

}  // namespace

FileRepository::FileRepository(const FilePath& folder)
    : folder_(folder), scanned_(false), weak_factory_(this) {
  // The weak pointer drops the scan if the repository is destroyed before the delay is over.
  BrindleThread::PostDelayedTask(
      BrindleThread::DB, FROM_HERE,
      base::BindWeak(weak_factory_.GetWeakPtr(), &FileRepository::ScanFolder), kScanDelayMs);
}

FileRepository::~FileRepository() = default;

// static
std::string FileRepository::GetFileId(const UniqueID& id, char kind) {
  std::string name(1, kind);
  AppendHexLittleEndian(id.low, &name);
  // A high half of 0 is left out, so a name has 17 or 33 characters. With low 1 and high 0 the
  // letter is followed by 0100000000000000.
  if (id.high != 0) AppendHexLittleEndian(id.high, &name);
  return name;
}

// static
UniqueID FileRepository::ParseFileId(const std::string& fileId) {
  CHECK((fileId.length() == 17 || fileId.length() == 33) &&
        (fileId.at(0) == displayPrefix || fileId.at(0) == originalPrefix));
  if (fileId.length() != 17 && fileId.length() != 33) return UniqueID();
  // A short name leaves |high| at 0, which is the value GetFileId omitted.
  int64 low = 0, high = 0;
  if (!ParseHexLittleEndian(fileId, 1, &low)) return UniqueID();
  if (fileId.length() == 33 && !ParseHexLittleEndian(fileId, 17, &high)) return UniqueID();
  return UniqueID(low, high);
}

// static
FileRepository::FileList::iterator FileRepository::FindEntry(FileList& list, const UniqueID& id) {
  return std::find_if(list.begin(), list.end(), [&](const FileEntry& e) { return e.id == id; });
}

void FileRepository::Touch(char kind, const UniqueID& id) {
  FileList& list = ListFor(kind);
  auto it = FindEntry(list, id);
  // splice relinks the node without copying it. An id that is not listed is ignored.
  if (it != list.end()) list.splice(list.begin(), list, it);
}

// Writes to a temporary name in the same folder and then renames, so a reader finds the old file
// or the new one, never a half-written one. Returns |length| on success, the bytes written after a
// short write, and -1 when the open, the close or the rename failed.
int FileRepository::WriteWhole(const FilePath& path, const char* data, int length) {
  FilePath temp = folder_.Append(kTempPrefix + path.BaseName().value());
  int fd = ::open(temp.value().c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return -1;
  int written = 0;
  while (written < length) {
    ssize_t n = ::write(fd, data + written, static_cast<size_t>(length - written));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    written += static_cast<int>(n);
  }
  bool ok = written == length;
  // close can be the first call to report a failed write, so its result is taken before the rename
  // puts the file in place.
  if (::close(fd) != 0) ok = false;
  if (ok && ::rename(temp.value().c_str(), path.value().c_str()) != 0) ok = false;
  if (!ok) {
    // Never leave a partial copy where a reader would take it for whole.
    ::unlink(temp.value().c_str());
    // When all bytes were written but the close or rename failed, the count would equal |length|
    // and look like success, hence -1.
    return written == length ? -1 : written;
  }
  return written;
}

int FileRepository::WriteFile(char kind, const UniqueID& id, const char* data, int length) {
  if (length <= 0 || !data) return 0;
  FilePath path = folder_.Append(GetFileId(id, kind));
  std::error_code ec;
  // This must be asked before WriteWhole, whose rename creates the name.
  bool existed = fs::exists(fs::path(path.value()), ec);

  int written = WriteWhole(path, data, length);
  if (written == length) {
    // Before the scan, a file on disk may not be listed yet. Touch then does nothing, and
    // ScanFolder lists the file later.
    if (existed) {
      Touch(kind, id);
    } else {
      FileList& list = ListFor(kind);
      auto it = FindEntry(list, id);
      if (it == list.end()) {
        // The new entry goes in front before the cap is applied, so eviction takes the least
        // recently used one and not the file just written. One entry over the cap evicts one file.
        list.push_front(FileEntry{id, length, kind});
        if (list.size() > CapFor(kind))
          EvictFiles(static_cast<int>(list.size() - CapFor(kind)), kind);
      } else {
        Touch(kind, id);
      }
    }
    return written;
  }

  int lengthWritten = written < 0 ? 0 : written;
  int size = length;
  CHECK(lengthWritten == size);
  if (FreeSpace(2 * static_cast<int64>(length)) >= length) WriteFile(kind, id, data, length);
  return lengthWritten;
}

bool FileRepository::ReadFile(const UniqueID& id, char kind, std::string* out, FileStamp* stamp) {
  FilePath path = folder_.Append(GetFileId(id, kind));
  // Regular files only: a FIFO or a device under a copy's name must neither
  // block the DB thread nor be read without end.
  std::string bytes;
  FileStamp read_stamp;
  switch (ReadCopyFile(path, kMaxCachedCopyBytes, &bytes, &read_stamp)) {
    case CopyRead::kRead: break;
    case CopyRead::kTooLarge:
      LOG(WARNING) << "Cached file " << path << " is larger than any copy; it is deleted unread";
      DeleteFile(kind, id);
      return false;
    default: return false;
  }
  if (bytes.empty()) {
    // No copy is empty: this is what a power cut can leave of one renamed
    // into place before it reached the disk. It goes, to be fetched again.
    LOG(WARNING) << "Cached file " << path << " is empty; it is deleted";
    DeleteFile(kind, id);
    return false;
  }
  out->append(bytes);
  // A read is a use: re-stamp the file so the next scan orders it as recent.
  ::utimensat(AT_FDCWD, path.value().c_str(), nullptr, 0);
  Touch(kind, id);
  // The time is cleared because the re-stamping above changes it at each read, and a stamp holding
  // it would never match again. StampOf clears it too, so stamps from both compare equal; device,
  // inode and size still count.
  if (stamp) {
    *stamp = read_stamp;
    stamp->modified_ns = 0;
  }
  return true;
}

bool FileRepository::StampOf(char kind, const UniqueID& id, FileStamp* stamp) const {
  if (!StampFile(folder_.Append(GetFileId(id, kind)), stamp)) return false;
  stamp->modified_ns = 0;
  return true;
}

// The file is removed even when no entry lists it, as can happen before the scan.
void FileRepository::DeleteFile(char kind, const UniqueID& id) {
  FileList& list = ListFor(kind);
  auto it = FindEntry(list, id);
  if (it != list.end()) list.erase(it);
  DeleteFileIfExists(GetFileId(id, kind));
}

// Errors go into |ec| rather than being thrown, and a missing file is no error. A folder under
// that name is left alone.
void FileRepository::DeleteFileIfExists(const std::string& file_id) {
  std::error_code ec;
  fs::path path(folder_.Append(file_id).value());
  if (fs::exists(path, ec) && !fs::is_directory(path, ec)) fs::remove(path, ec);
}

void FileRepository::EvictFiles(int count, char kind) {
  FileList& fileInfos = ListFor(kind);
  CHECK(count > 0);
  // |count| must be below the list's length, so an eviction always leaves at least one entry.
  CHECK(fileInfos.size() > (uint32)count);
  for (int i = 0; i < count && !fileInfos.empty(); ++i) {
    // |entry| refers into the list and ends with pop_back, so the file is deleted first.
    const FileEntry& entry = fileInfos.back();
    DeleteFileIfExists(GetFileId(entry.id, entry.kind));
    fileInfos.pop_back();
  }
}

int64 FileRepository::FreeSpace(int64 wanted) {
  // Without the scan, files from earlier runs would not be listed and could not be given up.
  if (!scanned_) ScanFolder();
  // One list is drawn on per call: with 101 originals those go, with 100 or fewer the display
  // copies do. The other list is not turned to when this one runs out, so less than |wanted| may
  // be freed.
  FileList& list = original_files_.size() > 100 ? original_files_ : display_files_;
  int64 freed = 0;
  // Whole files go until the sum of their listed sizes reaches |wanted|: for 10 bytes and two
  // files of 6, both go and 12 is returned.
  while (freed < wanted && !list.empty()) {
    const FileEntry& entry = list.back();
    DeleteFileIfExists(GetFileId(entry.id, entry.kind));
    freed += entry.size;
    list.pop_back();
  }
  return freed;
}

void FileRepository::ScanFolder() {
  if (scanned_) return;
  // Set before the work starts, so whichever of the delayed task and FreeSpace comes second
  // returns at once.
  scanned_ = true;

  struct Found {
    std::string name;
    int32 size;
    fs::file_time_type modified;
  };
  std::vector<Found> found;
  std::error_code ec;
  for (fs::directory_iterator it(fs::path(folder_.value()), ec), end; !ec && it != end;
       it.increment(ec)) {
    // Each file has its own error code: one that vanishes or cannot be read is skipped, while an
    // error in |ec| ends the walk.
    std::error_code entry_ec;
    if (!it->is_regular_file(entry_ec)) continue;
    std::string name = it->path().filename().string();
    if (name.rfind(kTempPrefix, 0) == 0) {
      fs::remove(it->path(), entry_ec);  // Left over from an interrupted write.
      continue;
    }
    uintmax_t size = it->file_size(entry_ec);
    if (entry_ec) continue;
    fs::file_time_type modified = it->last_write_time(entry_ec);
    if (entry_ec) continue;
    found.push_back(Found{name, static_cast<int32>(size), modified});
  }
  // Newest first matches the lists, where the front is the most recently used. ReadFile renews a
  // file's time, so this order reflects reads as well as writes.
  std::stable_sort(found.begin(), found.end(),
                   [](const Found& a, const Found& b) { return a.modified > b.modified; });

  for (const Found& f : found) {
    char kind = f.name.empty() ? 0 : f.name[0];
    if (kind != displayPrefix && kind != originalPrefix) {
      CHECK(false);
      continue;
    }
    UniqueID id = ParseFileId(f.name);
    FileList& list = ListFor(kind);
    // Files written since the repository was created are listed already.
    if (FindEntry(list, id) != list.end()) continue;
    // Appending keeps the sorted order and places older files behind the entries used since the
    // start.
    list.push_back(FileEntry{id, f.size, kind});
  }
  // The caps are applied after both lists are complete, so the entries dropped are the oldest of
  // all and not just of those found first.
  if (display_files_.size() > kMaxDisplayFiles)
    EvictFiles(static_cast<int>(display_files_.size() - kMaxDisplayFiles), displayPrefix);
  if (original_files_.size() > kMaxOriginalFiles)
    EvictFiles(static_cast<int>(original_files_.size() - kMaxOriginalFiles), originalPrefix);
}

}  // namespace cache
