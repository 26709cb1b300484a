#ifndef BASE_FILE_UTIL_H_
#define BASE_FILE_UTIL_H_

// File-system helpers over FilePath. None of them throws; failures are
// reported by the return value.

#include <string>
#include <vector>

#include "base/basictypes.h"
#include "base/file_path.h"
#include "base/time.h"

namespace file_util {

struct FileInfo {
  int64 size = 0;
  bool is_directory = false;
  bool is_symbolic_link = false;
  base::Time last_modified;
  base::Time last_accessed;
};

// Whether something exists at |path| (symbolic links are followed).
bool PathExists(const FilePath& path);
bool DirectoryExists(const FilePath& path);
// Whether the process may write to |path|.
bool PathIsWritable(const FilePath& path);

// Creates |full_path| with every missing parent. True when the directory
// exists afterwards; false when it cannot be made or a non-directory is in
// the way.
bool CreateDirectory(const FilePath& full_path);

// Deletes a file, a symbolic link (not its target) or a directory. A
// directory is only removed with its contents when |recursive|; otherwise
// it must be empty. Deleting something that does not exist succeeds.
bool Delete(const FilePath& path, bool recursive);

// Moves a file or a directory, replacing a file at |to_path|. Works across
// file systems (then copies and deletes the source).
bool Move(const FilePath& from_path, const FilePath& to_path);

// Copies a regular file, replacing |to_path|.
bool CopyFile(const FilePath& from_path, const FilePath& to_path);

// Reads the whole file. |contents| may be null to only test readability.
// On failure |*contents| holds what could be read.
bool ReadFileToString(const FilePath& path, std::string* contents);

// Reads the whole of a regular file: true only when |path| names one (a
// symbolic link to one is followed) and every byte its size promised was
// read, no more. Anything else (a FIFO, a device, a socket, a directory) is
// refused at once: it is never opened when the name shows what it is, and
// the open does not wait (non-blocking, checked with fstat) should the name
// change in between.
bool ReadRegularFileToString(const FilePath& path, std::string* contents);

// Creates or truncates |path| and writes |size| bytes. Returns the number
// of bytes written, or -1 on failure (including a short write).
int WriteFile(const FilePath& path, const char* data, int size);
// Replaces |path| whole with |data|: written to a new file beside it,
// flushed to the disk and renamed over it, so that a crash or a full disk
// leaves the old file or the new one, never a part. True when every byte
// reached the disk and the rename was done; the temporary file is removed
// otherwise.
bool ReplaceFileContents(const FilePath& path, const std::string& data);
// Appends |size| bytes to |path| (created when missing). True when all of
// them were written.
bool AppendToFile(const FilePath& path, const char* data, int size);

bool GetFileSize(const FilePath& path, int64* file_size);
bool GetFileInfo(const FilePath& path, FileInfo* info);

// $TMPDIR when it is an absolute path to a directory, else "/tmp".
bool GetTempDir(FilePath* path);
// Makes a new uniquely named directory |prefix|XXXXXX in |base_dir|
// (mode 0700) and stores its path.
bool CreateTemporaryDirInDir(const FilePath& base_dir, const std::string& prefix,
                             FilePath* new_dir);
// The same inside GetTempDir().
bool CreateNewTempDirectory(const std::string& prefix, FilePath* new_temp_path);
// Creates a new empty file with a unique name in |dir| and stores its path.
bool CreateTemporaryFileInDir(const FilePath& dir, FilePath* temp_file);

// True when |dir_path| is a directory without entries.
bool IsDirectoryEmpty(const FilePath& dir_path);

// True when both files can be read and hold the same bytes.
bool ContentsEqual(const FilePath& filename1, const FilePath& filename2);

// Lists the entries below a directory. Entries of one directory come in
// name order; with |recursive|, sub-directories are listed after their
// parent, breadth first. Symbolic links to directories are reported but not
// descended into. "." and ".." are never reported.
//
//   file_util::FileEnumerator e(dir, true, file_util::FileEnumerator::FILES, "*.jpg");
//   for (FilePath p = e.Next(); !p.empty(); p = e.Next()) ...
class FileEnumerator {
 public:
  enum FileType {
    FILES = 1 << 0,
    DIRECTORIES = 1 << 1,
  };

  struct FindInfo {
    FilePath path;
    int64 size = 0;
    bool is_directory = false;
    base::Time last_modified;
  };

  // |file_type| is FILES, DIRECTORIES or both (FILES | DIRECTORIES).
  // |pattern| is a shell pattern ("*.jpg", "IMG_????.*") matched against the
  // entry's name; empty matches everything. Sub-directories are descended
  // into whether or not their names match.
  FileEnumerator(const FilePath& root_path, bool recursive, int file_type);
  FileEnumerator(const FilePath& root_path, bool recursive, int file_type,
                 const FilePath::StringType& pattern);
  ~FileEnumerator();

  // The next entry's full path, or an empty path when there are no more.
  FilePath Next();
  // Details of the entry last returned by Next().
  void GetFindInfo(FindInfo* info) const;
  const FindInfo& GetInfo() const { return current_; }

 private:
  void ReadDirectory(const FilePath& dir);

  FilePath root_path_;
  bool recursive_;
  int file_type_;
  FilePath::StringType pattern_;
  std::vector<FilePath> pending_dirs_;  // queue, front at index next_pending_
  size_t next_pending_ = 0;
  std::vector<FindInfo> entries_;  // of the directory being listed
  size_t next_entry_ = 0;
  FindInfo current_;

  DISALLOW_COPY_AND_ASSIGN(FileEnumerator);
};

}  // namespace file_util

#endif  // BASE_FILE_UTIL_H_
