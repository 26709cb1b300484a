/*
 * Reads cached files within a size limit and judges their bytes by size, digest or a full decode.
 * ReadCopyFile delivers the bytes with a FileStamp, IsSoundCopy judges them, and MarkChecked
 * records the stamp; while StampFile still gives an equal one, IsChecked lets a caller skip the
 * costly check. The free functions keep no state. CheckedCopies holds two independent maps without
 * a lock, one of stamps and one of digests, so dropping a stamp leaves the digest in place.
 */
#include "core/cache/cached_copies.h"

#include <errno.h>
#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "base/logging.h"
#include "core/image/image_codec.h"
#include "core/image/image_type.h"
#include "core/image/import_file_size.h"
#include "core/proto/Protobuf.pb.h"

namespace cache {

// If the import limit were raised alone, ReadCopyFile would refuse files that an import had
// accepted. The build stops instead.
static_assert(kMaxCachedCopyBytes == Brindle::kMaxImportFileSize,
              "a cached copy is at most as large as an imported file");

namespace {

const size_t kDigestBytes = 16;

// Takes every row and keeps none, at the smallest scale the decoder offers:
// what is checked is that the data holds the whole picture.
class DiscardRows : public image_codec::RowConsumer {
 public:
  void NeedSize(int32, int32, int32* need_width, int32* need_height) override {
    *need_width = 1;
    *need_height = 1;
  }
  bool Begin(int32, int32) override { return true; }
  bool Row(const uint32*) override { return true; }
};

// The size test comes first, which also keeps the int32 cast below in range. Data that is neither
// JPEG nor PNG counts as not decodable.
bool DecodesWhole(const std::string& bytes) {
  if (bytes.size() > static_cast<size_t>(kMaxCachedCopyBytes)) return false;
  const unsigned char* data = reinterpret_cast<const unsigned char*>(bytes.data());
  DiscardRows rows;
  switch (GetImageType(bytes.data(), static_cast<int32>(bytes.size()))) {
    case IMAGE_TYPE_JPEG: return image_codec::DecodeJpegRows(data, bytes.size(), &rows);
    case IMAGE_TYPE_PNG: return image_codec::DecodePngRows(data, bytes.size(), &rows);
    default: return false;
  }
}

// Looks at 4096 bytes at most, and one non-zero byte among them is enough for false. An empty
// string would give true, but IsSoundCopy has turned that away before calling.
bool StartsWithZeroBlock(const std::string& bytes) {
  const size_t block = std::min<size_t>(bytes.size(), 4096);
  for (size_t i = 0; i < block; ++i) {
    if (bytes[i] != '\0') return false;
  }
  return true;
}

// A digest of another length is treated as absent, so the record falls back to its size or to a
// decode instead of failing each comparison.
bool HasDigest(const Protobuf::Photo& record) {
  return record.has_md5() && record.md5().size() == kDigestBytes;
}

bool HasSize(const Protobuf::Photo& record) {
  return record.has_photo_size() && record.photo_size() > 0;
}

// Returns the 16 raw bytes, not hex text. A failure gives an empty string, which cannot equal a
// record's 16-byte digest, so it counts as a mismatch. EVP_MD_CTX_free accepts the null context of
// a failed allocation.
std::string Md5Of(const std::string& bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_MD_CTX* context = EVP_MD_CTX_new();
  const bool ok = context && EVP_DigestInit_ex(context, EVP_md5(), nullptr) &&
                  EVP_DigestUpdate(context, bytes.data(), bytes.size()) &&
                  EVP_DigestFinal_ex(context, digest, &length);
  EVP_MD_CTX_free(context);
  return ok ? std::string(reinterpret_cast<const char*>(digest), length) : std::string();
}

void FillStamp(const struct stat& info, FileStamp* stamp) {
  stamp->device = static_cast<uint64>(info.st_dev);
  stamp->inode = static_cast<uint64>(info.st_ino);
  stamp->size = static_cast<int64>(info.st_size);
  // Seconds and nanoseconds are joined into one number: 2 s and 5 ns give 2000000005.
  stamp->modified_ns = static_cast<int64>(info.st_mtim.tv_sec) * 1000000000LL +
                       static_cast<int64>(info.st_mtim.tv_nsec);
}

}  // namespace

std::string CopyDigest(const std::string& bytes) { return Md5Of(bytes); }

bool RecordCanCheck(const Protobuf::Photo& record) { return HasDigest(record) || HasSize(record); }

bool MatchesRecord(const Protobuf::Photo& record, const std::string& bytes) {
  // The size is compared first because it costs nothing, which spares hashing a truncated file.
  // Where the record carries both values, both must agree.
  if (HasSize(record) && static_cast<int64>(bytes.size()) != record.photo_size()) return false;
  if (HasDigest(record) && Md5Of(bytes) != record.md5()) return false;
  return true;
}

bool IsSoundCopy(CopyKind kind, const std::string& bytes, const Protobuf::Photo* record) {
  if (bytes.empty()) return false;
  // The record's size and digest describe the original, so they cannot be used for a thumbnail or
  // a display copy.
  if (kind != CopyKind::kOriginal) return DecodesWhole(bytes);
  // A record that can check decides alone, whatever the file type. This is how a RAW original gets
  // a real check, and a JPEG is not decoded as well.
  if (record && RecordCanCheck(*record)) return MatchesRecord(*record, bytes);
  switch (
      GetImageType(bytes.data(), static_cast<int32>(std::min<size_t>(bytes.size(), 0x7fffffff)))) {
    case IMAGE_TYPE_JPEG:
    case IMAGE_TYPE_PNG: return DecodesWhole(bytes);
    default:
      // RAW, or too short to tell: nothing cheap tells a sound one, but no
      // file of any kind starts with a block of zeros (what a crash can
      // leave of a file).
      return !StartsWithZeroBlock(bytes);
  }
}

CopyRead ReadCopyFile(const FilePath& path, int64 max_bytes, std::string* bytes, FileStamp* stamp) {
  if (path.empty()) return CopyRead::kMissing;
  // The type is checked before opening, since merely opening a device can have effects. The checks
  // are repeated on the descriptor below, because the name may point elsewhere by then.
  struct stat named;
  if (::stat(path.value().c_str(), &named) != 0)
    return errno == ENOENT || errno == ENOTDIR ? CopyRead::kMissing : CopyRead::kFailed;
  if (!S_ISREG(named.st_mode)) return CopyRead::kNotRegular;
  if (named.st_size > max_bytes) return CopyRead::kTooLarge;
  int fd;
  do {
    // O_NONBLOCK matters if a FIFO has taken the name since the stat: a plain open for reading
    // would wait for a writer.
    fd = ::open(path.value().c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return errno == ENOENT ? CopyRead::kMissing : CopyRead::kFailed;
  struct stat opened;
  CopyRead result = CopyRead::kRead;
  if (::fstat(fd, &opened) != 0) {
    result = CopyRead::kFailed;
  } else if (!S_ISREG(opened.st_mode)) {
    result = CopyRead::kNotRegular;
  } else if (opened.st_size > max_bytes) {
    result = CopyRead::kTooLarge;
  }
  std::string contents;
  if (result == CopyRead::kRead) {
    const size_t size = static_cast<size_t>(opened.st_size);
    contents.resize(size);
    size_t done = 0;
    // One byte past the size tells a file that grew since.
    char extra;
    // For a 10-byte file the loop reads until done is 10, then asks for one more byte. Getting 0
    // means the file is whole; getting a byte means it grew, and 0 before done reaches 10 means it
    // shrank. Both changes give kFailed.
    while (result == CopyRead::kRead) {
      char* target = done < size ? &contents[done] : &extra;
      const ssize_t n = ::read(fd, target, done < size ? size - done : 1);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 || (n > 0 && done >= size)) {
        result = CopyRead::kFailed;
      } else if (n == 0) {
        if (done != size) result = CopyRead::kFailed;
        break;
      } else {
        done += static_cast<size_t>(n);
      }
    }
  }
  ::close(fd);
  if (result != CopyRead::kRead) return result;
  if (stamp) FillStamp(opened, stamp);
  // The bytes are appended, so what the caller's string already held stays in front of them.
  bytes->append(contents);
  return CopyRead::kRead;
}

bool StampFile(const FilePath& path, FileStamp* stamp) {
  struct stat info;
  if (path.empty() || ::stat(path.value().c_str(), &info) != 0 || !S_ISREG(info.st_mode))
    return false;
  FillStamp(info, stamp);
  return true;
}

// CheckedCopies --------------------------------------------------------------

CheckedCopies::CheckedCopies() = default;

CheckedCopies::~CheckedCopies() = default;

// A copy never marked and one whose stamp has changed both give false, so either is checked again.
bool CheckedCopies::IsChecked(char kind, const UniqueID& id, const FileStamp& stamp) const {
  auto found = m_checked.find(std::make_pair(kind, id));
  return found != m_checked.end() && found->second == stamp;
}

void CheckedCopies::MarkChecked(char kind, const UniqueID& id, const FileStamp& stamp) {
  m_checked[std::make_pair(kind, id)] = stamp;
}

void CheckedCopies::Forget(char kind, const UniqueID& id) {
  m_checked.erase(std::make_pair(kind, id));
}

void CheckedCopies::KeepDigest(const UniqueID& id, const std::string& digest) {
  m_digests[id] = digest;
}

bool CheckedCopies::KeptDigest(const UniqueID& id, std::string* digest) const {
  auto found = m_digests.find(id);
  if (found == m_digests.end()) return false;
  *digest = found->second;
  // An empty digest, as CopyDigest returns on failure, is reported as none kept.
  return !digest->empty();
}

}  // namespace cache
