#ifndef CORE_CACHE_FILE_REPOSITORY_H_
#define CORE_CACHE_FILE_REPOSITORY_H_

#include <list>
#include <string>

#include "base/basictypes.h"
#include "base/file_path.h"
#include "base/weak_ptr.h"
#include "core/cache/cached_copies.h"
#include "core/runtime/unique_id.h"

namespace cache {

// The image files of the local photo cache: display copies ('D') and
// originals ('O'), each named by its kind and the photo's id. Per kind it
// keeps the files it knows, most recently used first, and bounds them
// (1000 display copies, 200 originals). Used on the DB thread only, except
// the constructor.
class FileRepository {
 public:
  static const char displayPrefix = 'D';
  static const char originalPrefix = 'O';
  static const size_t kMaxDisplayFiles = 1000;
  static const size_t kMaxOriginalFiles = 200;
  static const int64 kScanDelayMs = 10000;

  struct FileEntry {
    UniqueID id;
    int32 size;
    char kind;
  };
  typedef std::list<FileEntry> FileList;

  // Schedules the folder scan on the DB thread 10 s from now.
  explicit FileRepository(const FilePath& folder);
  ~FileRepository();

  // Stores a file; returns the number of bytes the first attempt wrote.
  // A file is never left half-written under its name.
  int WriteFile(char kind, const UniqueID& id, const char* data, int length);
  // Appends a stored file's bytes to |out|; false when it is missing, is no
  // regular file or cannot be read, and when it is empty or larger than
  // kMaxCachedCopyBytes (then it is deleted unread: no stored file is either,
  // so it is no copy). |stamp| (when given) gets the file as it was read;
  // since a read re-stamps the file's times, a stamp holds no time.
  bool ReadFile(const UniqueID& id, char kind, std::string* out, FileStamp* stamp = nullptr);
  // The stamp of a stored file, as ReadFile gives it; false when there is
  // none.
  bool StampOf(char kind, const UniqueID& id, FileStamp* stamp) const;
  // Forgets and deletes a stored file.
  void DeleteFile(char kind, const UniqueID& id);

  // Builds the lists from the folder (at most once).
  void ScanFolder();
  // Deletes the |count| least recently used files of a kind.
  void EvictFiles(int count, char kind);
  // Deletes least recently used files of one kind until |wanted| bytes are
  // freed (or the list is empty); returns the bytes freed.
  int64 FreeSpace(int64 wanted);

  static std::string GetFileId(const UniqueID& id, char kind);
  static UniqueID ParseFileId(const std::string& file_id);

  // For tests.
  const FileList& display_files() const { return display_files_; }
  const FileList& original_files() const { return original_files_; }
  bool scanned() const { return scanned_; }
  const FilePath& folder() const { return folder_; }

 private:
  FileList& ListFor(char kind) { return kind == originalPrefix ? original_files_ : display_files_; }
  size_t CapFor(char kind) const {
    return kind == originalPrefix ? kMaxOriginalFiles : kMaxDisplayFiles;
  }
  void Touch(char kind, const UniqueID& id);
  static FileList::iterator FindEntry(FileList& list, const UniqueID& id);
  void DeleteFileIfExists(const std::string& file_id);
  // Writes |data| under a temporary name and renames it into place; returns
  // the bytes written (all of them only when the file is in place).
  int WriteWhole(const FilePath& path, const char* data, int length);

  FilePath folder_;
  FileList display_files_;
  FileList original_files_;
  bool scanned_;
  // The delayed scan runs only while the repository exists.
  base::WeakPtrFactory<FileRepository> weak_factory_;

  DISALLOW_COPY_AND_ASSIGN(FileRepository);
};

}  // namespace cache

#endif  // CORE_CACHE_FILE_REPOSITORY_H_
