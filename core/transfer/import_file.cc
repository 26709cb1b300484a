#include "core/transfer/import_file.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>

#include <openssl/evp.h>

#include <algorithm>
#include <functional>
#include <memory>

#include "base/file_pieces.h"
#include "base/file_util.h"
#include "base/logging.h"
#include "base/time.h"
#include "core/image/image_codec.h"
#include "core/image/image_copies.h"
#include "core/image/image_type.h"
#include "core/image/import_file_size.h"
#include "core/image/photo_file_info.h"
#include "core/image/raw_decode.h"
#include "core/net/transfer_encryptor.h"

namespace Brindle {

namespace {

// The file's creation (birth) time, when the file system keeps one.
bool GetFileCreationTime(const FilePath& path, time_t* seconds) {
#ifdef STATX_BTIME
  struct statx info;
  if (statx(AT_FDCWD, path.value().c_str(), 0, STATX_BTIME, &info) != 0) return false;
  if (!(info.stx_mask & STATX_BTIME)) return false;
  *seconds = static_cast<time_t>(info.stx_btime.tv_sec);
  return true;
#else
  (void)path;
  (void)seconds;
  return false;
#endif
}

}  // namespace

bool ReadWholeFile(const FilePath& path, std::string* contents) {
  // Regular files only: a FIFO or a device named like a photo must not block
  // the import.
  return file_util::ReadRegularFileToString(path, contents);
}

std::string Md5Digest(const std::string& bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (!EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_md5(), nullptr)) {
    return std::string();
  }
  return std::string(reinterpret_cast<const char*>(digest), length);
}

int32 MakeImportCopies(UploadData* data, PhotoFileInfo* info, const ImageCopySizes& sizes) {
  if (!data || !HasBytes(data->m_original) || !info) return error_code::UNSUPPORTED_TYPE;
  const unsigned char* bytes = data->m_original->front();
  const size_t length = data->m_original->size();
  if (!ReadPhotoFileInfo(bytes, length, info) || !info->photo.get()) {
    // A JPEG or PNG whose header reads is damaged further on, and so is a
    // RAW file whose header names data the file does not hold.
    if (length <= static_cast<size_t>(INT_MAX) &&
        GetImageType(bytes, static_cast<int32>(length)) == IMAGE_TYPE_RAW &&
        RawHeaderFailsOnData(bytes, static_cast<int>(length))) {
      return error_code::FILE_DAMAGED;
    }
    const image_codec::DecodeFailure failure = image_codec::CheckImageHeader(bytes, length);
    return ImportErrorOf(failure == image_codec::DecodeFailure::kNone
                             ? image_codec::DecodeFailure::kDamaged
                             : failure);
  }
  // A picture of more pixels than any camera makes is refused before it is
  // decoded.
  if (static_cast<int64>(info->width) * info->height > image_codec::GetDecodeLimits().max_pixels ||
      image_codec::OverPixelLimit(bytes, length)) {
    LOG(WARNING) << "A picture of " << info->width << "x" << info->height
                 << " is refused: too many pixels.";
    return error_code::FILE_TOO_LARGE;
  }

  // An embedded thumbnail serves as it is only when it is a sane picture no
  // larger than a thumbnail. A larger one is ignored, except a RAW file's
  // preview (the camera's own rendering), from which the copies are made.
  int32 thumb_width = 0;
  int32 thumb_height = 0;
  if (!info->thumbnail.empty() &&
      IsUsableEmbeddedThumbnail(info->thumbnail, info->width, info->height, &thumb_width,
                                &thumb_height)) {
    const bool fits = FitsThumbnailSize(thumb_width, thumb_height, sizes);
    if (fits || info->type == IMAGE_TYPE_RAW) {
      std::string thumbnail = info->thumbnail;
      data->m_thumbnail = BytesOf(&thumbnail);
      if (!fits || data->m_thumbnail->size() > kMaxEmbeddedThumbnailBytes) {
        CreateThumbnailAndDisplay(data, true, sizes);
      }
    } else {
      LOG(WARNING) << "The embedded thumbnail of " << thumb_width << "x" << thumb_height
                   << " is larger than a thumbnail; the copies come from the photo.";
    }
  }
  image_codec::DecodeFailure failure = image_codec::DecodeFailure::kUnsupported;
  if (!HasBytes(data->m_thumbnail) || !HasBytes(data->m_display)) {
    // What is missing comes from the photo; a thumbnail already made stays.
    scoped_refptr<base::RefCountedString> thumbnail = data->m_thumbnail;
    CreateThumbnailAndDisplay(data, false, sizes, &failure);
    if (HasBytes(thumbnail) && HasBytes(data->m_display)) data->m_thumbnail = thumbnail;
  }
  // An import never succeeds without both copies; a picture that did not
  // decode is refused for what stopped it.
  if (!HasBytes(data->m_thumbnail) || !HasBytes(data->m_display)) {
    // A RAW picture whose decode would take more memory than a decode may.
    if (info->type == IMAGE_TYPE_RAW && length <= static_cast<size_t>(INT_MAX) &&
        RawDecodeTooLarge(bytes, static_cast<int>(length))) {
      return error_code::FILE_TOO_LARGE;
    }
    return ImportErrorOf(failure);
  }
  return error_code::NO_ERROR_CODE;
}

int32 ImportFileProblem(const FilePath& path) {
  struct stat named;
  if (path.empty() || ::stat(path.value().c_str(), &named) != 0) {
    switch (path.empty() ? ENOENT : errno) {
      case ENOENT:
      case ENOTDIR: return error_code::FILE_NOT_FOUND;
      case ELOOP: return error_code::NOT_REGULAR_FILE;
      default: return error_code::CANNOT_OPEN_FILE;
    }
  }
  if (!S_ISREG(named.st_mode)) return error_code::NOT_REGULAR_FILE;
  if (named.st_size > kMaxImportFileSize) return error_code::FILE_TOO_LARGE;
  if (named.st_size == 0) return error_code::FILE_EMPTY;
  return 0;
}

bool ImportFileStamp(const FilePath& path, int64* size, int64* time_ns) {
  struct stat info;
  if (path.empty() || ::stat(path.value().c_str(), &info) != 0 || !S_ISREG(info.st_mode))
    return false;
  *size = static_cast<int64>(info.st_size);
  *time_ns = static_cast<int64>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
  return true;
}

namespace {

// The bytes handed on at a time by a read for the upload: small enough to
// stay in the processor's cache between the digest and the cipher.
const size_t kUploadReadPiece = 128 * 1024;

// A whole read of |path| the same on the disk before and after: |read|
// reads the file once (true when it gave every byte, |*bytes| how many),
// again when the file changed meanwhile, a few times at most.
int32 ReadStable(const FilePath& path, const std::function<bool(size_t* bytes)>& read, int64* size,
                 int64* time_ns) {
  // A file written while it is read may give bytes of neither version.
  for (int attempt = 0; attempt < 3; ++attempt) {
    if (int32 problem = ImportFileProblem(path)) return problem;
    int64 size_before = 0, time_before = 0;
    if (!ImportFileStamp(path, &size_before, &time_before)) continue;
    size_t bytes = 0;
    if (!read(&bytes)) {
      // Changed since it was looked at (gone, replaced, grown), or unreadable.
      if (int32 problem = ImportFileProblem(path)) return problem;
      continue;
    }
    if (static_cast<int64>(bytes) > kMaxImportFileSize) return error_code::FILE_TOO_LARGE;
    if (bytes == 0) return error_code::FILE_EMPTY;
    if (ImportFileStamp(path, size, time_ns) && *size == size_before && *time_ns == time_before &&
        *size == static_cast<int64>(bytes)) {
      return 0;
    }
  }
  LOG(WARNING) << "The file " << path.value() << " changed whenever it was read";
  return error_code::CANNOT_OPEN_FILE;
}

}  // namespace

int32 ReadImportFile(const FilePath& path, std::string* contents, int64* size, int64* time_ns) {
  const int32 problem = ReadStable(
      path,
      [&](size_t* bytes) {
        contents->clear();
        const bool whole = ReadWholeFile(path, contents);
        *bytes = contents->size();
        return whole;
      },
      size, time_ns);
  if (problem) contents->clear();
  return problem;
}

int32 ReadImportFileForUpload(const FilePath& path, const TransferEncryptor* encryptor,
                              UploadRead* read) {
  const bool encipher = encryptor && !encryptor->GetRawKey().empty();
  bool failed = false;
  const int32 problem = ReadStable(
      path,
      [&](size_t* bytes) {
        std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> md5(EVP_MD_CTX_new(),
                                                                    &EVP_MD_CTX_free);
        std::unique_ptr<TransferEncryptor::Stream> cipher;
        bool ok = md5 && EVP_DigestInit_ex(md5.get(), EVP_md5(), nullptr) == 1;
        auto begin = [&](size_t promised) {
          read->contents.clear();
          read->cipher.clear();
          // Not past the cap: a file that grew beyond it is refused below.
          const size_t room = std::min<size_t>(promised, kMaxImportFileSize);
          read->contents.reserve(room);
          if (encipher) {
            read->cipher.reserve(room + 16);
            cipher = std::make_unique<TransferEncryptor::Stream>(*encryptor, &read->cipher);
          }
        };
        auto piece = [&](const char* data, size_t length) {
          if (!ok) return;
          ok = EVP_DigestUpdate(md5.get(), data, length) == 1;
          read->contents.append(data, length);
          if (cipher) ok = ok && cipher->Update(data, length);
        };
        const bool whole = file_util::ReadRegularFileInPieces(path, kUploadReadPiece, begin, piece);
        *bytes = read->contents.size();
        if (!whole) return false;
        unsigned char digest[EVP_MAX_MD_SIZE];
        unsigned int length = 0;
        ok = ok && EVP_DigestFinal_ex(md5.get(), digest, &length) == 1 &&
             (!cipher || cipher->Finish());
        // A digest or cipher that failed is no read to retry.
        if (!ok) failed = true;
        read->md5.assign(reinterpret_cast<const char*>(digest), ok ? length : 0);
        return true;
      },
      &read->size, &read->time_ns);
  if (!problem && failed) {
    LOG(ERROR) << "The file " << path.value() << " could not be digested or enciphered";
  }
  if (problem || failed) {
    read->contents.clear();
    read->cipher.clear();
    read->md5.clear();
    return problem ? problem : error_code::CANNOT_OPEN_FILE;
  }
  if (!encipher) read->cipher.clear();
  return 0;
}

void FillImportedRecord(const FilePath& path, const PhotoFileInfo& info, const std::string& md5,
                        int64 size, int64 time_ns, Protobuf::Photo* photo) {
  photo->set_width(info.width);
  photo->set_height(info.height);
  if (!photo->has_originaldatatime()) {
    time_t created = 0;
    if (GetFileCreationTime(path, &created)) {
      base::Time::Exploded local;
      base::Time::FromTimeT(created).LocalExplode(&local);
      photo->set_originaldatatime(
          static_cast<int64>(base::Time::FromLocalExploded(local).ToTimeT()));
    }
  }
  photo->set_md5(md5);
  photo->set_name(path.BaseName().value());
  photo->SetExtension(Protobuf::PhotoExtend::src_file, path.value());
  photo->SetExtension(Protobuf::PhotoExtend::original_file, path.value());
  photo->SetExtension(Protobuf::PhotoExtend::not_upload, true);
  photo->SetExtension(Protobuf::PhotoExtend::file_size, size);
  photo->SetExtension(Protobuf::PhotoExtend::file_time, time_ns);
  photo->SetExtension(Protobuf::PhotoExtend::file_md5, md5);
}

bool IsImportedFile(const Protobuf::Photo& photo, const std::string& bytes_md5, int64 size) {
  const bool noted = photo.HasExtension(Protobuf::PhotoExtend::file_md5);
  const std::string& md5 =
      noted ? photo.GetExtension(Protobuf::PhotoExtend::file_md5) : photo.md5();
  if (md5.empty() || md5 != bytes_md5) return false;
  return !photo.HasExtension(Protobuf::PhotoExtend::file_size) ||
         photo.GetExtension(Protobuf::PhotoExtend::file_size) == size;
}

}  // namespace Brindle
