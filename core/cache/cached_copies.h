#ifndef CORE_CACHE_CACHED_COPIES_H_
#define CORE_CACHE_CACHED_COPIES_H_

// The copies of a photo that the cache keeps on disk (thumbnails, display
// copies, originals, and the local file an import came from) are outside
// input once there: a file cut short by a crash or a full disk, a sector of
// garbage, a file swapped for something else. Before a copy is served it is
// checked:
//   - an original against the size and the digest its photo's record
//     carries; where the record carries neither, a JPEG or PNG must decode
//     whole (a RAW file is taken as it is, unless it starts with a block of
//     zeros: decoding one costs seconds);
//   - a display copy against the digest kept when it was stored (the one
//     the service gave, or the import made); one stored without a digest
//     (by an older program) and a thumbnail must be a JPEG or PNG that
//     decodes whole (at the smallest scale: every byte of the data is
//     still read).
// A copy is checked once while it stays as it was (CheckedCopies): not at
// every read of a thumbnail, whose 10,000 would otherwise be decoded at
// every scroll.
//
// Reads of cached files keep to the size an import can produce: anything
// larger is no copy, and is never read (a 3 GB file would stall the DB
// thread and fill the memory).

#include <map>
#include <string>
#include <utility>

#include "base/basictypes.h"
#include "base/file_path.h"
#include "core/runtime/unique_id.h"

namespace Protobuf {
class Photo;
}

namespace cache {

// The largest file taken for a copy: the largest file an import reads.
inline constexpr int64 kMaxCachedCopyBytes = 52428800;

enum class CopyKind { kThumbnail, kDisplay, kOriginal };

// Whether |bytes| can be the copy of kind |kind| of the photo |record|
// describes (null: no record known). See the top of this file.
bool IsSoundCopy(CopyKind kind, const std::string& bytes, const Protobuf::Photo* record);

// The digest a stored copy is checked by (16 bytes of MD5).
std::string CopyDigest(const std::string& bytes);

// Whether |bytes| agree with the size and the digest |record| carries
// (true where it carries neither).
bool MatchesRecord(const Protobuf::Photo& record, const std::string& bytes);
// Whether |record| carries a size or a digest of its original.
bool RecordCanCheck(const Protobuf::Photo& record);

// What a file was when it was read: a file replaced since (a new inode, a
// new size or, for files the cache does not touch, a new time) is checked
// again.
struct FileStamp {
  uint64 device = 0;
  uint64 inode = 0;
  int64 size = 0;
  int64 modified_ns = 0;

  bool operator==(const FileStamp& other) const {
    return device == other.device && inode == other.inode && size == other.size &&
           modified_ns == other.modified_ns;
  }
};

enum class CopyRead {
  kRead,
  kMissing,     // no entry of that name
  kNotRegular,  // a FIFO, a device, a folder...: never opened to be read
  kTooLarge,    // larger than the limit: not read at all
  kFailed,      // it could not be read whole
};

// Reads the regular file |path| whole when it holds at most |max_bytes|
// bytes; |*bytes| is appended to only on kRead. |stamp| (when given) gets
// the file as it was read. A non-blocking open and fstat: what the name
// names may change in between.
CopyRead ReadCopyFile(const FilePath& path, int64 max_bytes, std::string* bytes, FileStamp* stamp);
// The stamp of |path| without reading it; false when it cannot be had.
bool StampFile(const FilePath& path, FileStamp* stamp);

// The copies found sound since the cache was opened, each under a kind
// letter ('D', 'O' of the file repository, 'L' for a local original, 'T'
// for a thumbnail) and the photo's id, with the stamp of its file. DB
// thread only.
class CheckedCopies {
 public:
  static const char kLocalOriginal = 'L';
  static const char kThumbnail = 'T';

  CheckedCopies();
  ~CheckedCopies();

  // Whether that copy was found sound as it is now.
  bool IsChecked(char kind, const UniqueID& id, const FileStamp& stamp) const;
  void MarkChecked(char kind, const UniqueID& id, const FileStamp& stamp);
  void Forget(char kind, const UniqueID& id);

  size_t size() const { return m_checked.size(); }

  // The digest of a display copy stored since the cache was opened (its
  // row in the database may still wait in the write queue); false when
  // none was.
  void KeepDigest(const UniqueID& id, const std::string& digest);
  bool KeptDigest(const UniqueID& id, std::string* digest) const;

 private:
  std::map<std::pair<char, UniqueID>, FileStamp> m_checked;
  std::map<UniqueID, std::string> m_digests;

  DISALLOW_COPY_AND_ASSIGN(CheckedCopies);
};

}  // namespace cache

#endif  // CORE_CACHE_CACHED_COPIES_H_
