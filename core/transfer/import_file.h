#ifndef CORE_TRANSFER_IMPORT_FILE_H_
#define CORE_TRANSFER_IMPORT_FILE_H_

// The file steps that the import of a photo and its loading for the upload
// share: reading the file whole and the same on the disk before and after,
// the copies made from its bytes, the record filled from it, and whether a
// file read for the upload is still the one that was imported.

#include <string>

#include "base/basictypes.h"
#include "base/file_path.h"
#include "base/ref_counted.h"
#include "core/proto/message_ref.h"
#include "core/transfer/upload_data.h"

struct ImageCopySizes;
struct PhotoFileInfo;
class TransferEncryptor;

namespace Brindle {

// The bytes of |contents| (taken, |contents| is left empty) as a shared
// buffer.
inline scoped_refptr<base::RefCountedString> BytesOf(std::string* contents) {
  return scoped_refptr<base::RefCountedString>(base::RefCountedString::TakeString(contents));
}

// Whether |bytes| holds a byte at all.
inline bool HasBytes(const scoped_refptr<base::RefCountedString>& bytes) {
  return bytes.get() && bytes->size() > 0;
}

// The MD5 digest of |bytes| (16 bytes; empty when it cannot be taken).
std::string Md5Digest(const std::string& bytes);

// An embedded thumbnail larger than this is a preview: the copies are made
// from it instead of taking it as it is.
inline constexpr size_t kMaxEmbeddedThumbnailBytes = 61440;

// Reads the whole of a regular file; true only when every byte of it was
// read. Anything else (a FIFO, a device) fails at once.
bool ReadWholeFile(const FilePath& path, std::string* contents);

// Why the file at |path| cannot be imported before a byte of it is read:
// FILE_NOT_FOUND, NOT_REGULAR_FILE, CANNOT_OPEN_FILE (it cannot be looked
// at), FILE_TOO_LARGE or FILE_EMPTY; 0 when it is to be read.
int32 ImportFileProblem(const FilePath& path);

// The size and modification time (nanoseconds since 1970) of the regular
// file at |path|; false when it cannot be looked at or is no regular file.
bool ImportFileStamp(const FilePath& path, int64* size, int64* time_ns);

// Reads the whole of the file at |path| for an import or an upload, the
// same on the disk before and after the read (a file written meanwhile is
// read again, a few times at most). Answers 0 with its bytes, size and
// modification time, else why it could not be had: FILE_NOT_FOUND,
// NOT_REGULAR_FILE, CANNOT_OPEN_FILE (also when it kept changing),
// FILE_TOO_LARGE or FILE_EMPTY.
int32 ReadImportFile(const FilePath& path, std::string* contents, int64* size, int64* time_ns);

// A file read for its upload, in one pass over its bytes.
struct UploadRead {
  std::string contents;  // the file's bytes
  std::string md5;       // their MD5 digest
  std::string cipher;    // enciphered whole (empty without a key)
  int64 size = 0;
  int64 time_ns = 0;
};

// Reads the file at |path| as ReadImportFile does (the same answers), and
// in the same pass takes the digest of its bytes and, when |encryptor| has
// a key, enciphers them: each piece is digested, kept and enciphered while
// it is still in the processor's cache, and no buffer is filled before it
// is written.
int32 ReadImportFileForUpload(const FilePath& path, const TransferEncryptor* encryptor,
                              UploadRead* read);

// Fills the record |photo| that the copies of |info| came with as an
// import of the file |path| does: width and height, the file's creation
// time when it has no date of its own, the digest |md5| of its bytes, its
// name and file, and what identifies the file (size, time, digest) for its
// upload.
void FillImportedRecord(const FilePath& path, const PhotoFileInfo& info, const std::string& md5,
                        int64 size, int64 time_ns, Protobuf::Photo* photo);

// Whether |bytes_md5| and |size| (of a file read for its upload) are the
// file the photo |photo| was imported from, by what its import noted. A
// record that noted no digest cannot tell: false.
bool IsImportedFile(const Protobuf::Photo& photo, const std::string& bytes_md5, int64 size);

// The image steps of an import of |data| (its m_original read): the file
// information into |info|, a picture of too many pixels refused before it is
// decoded, then the copies: the embedded thumbnail where it may serve, the
// rest made from the photo. Answers 0 when both the thumbnail and the
// display copy exist, else the import error: FILE_TOO_LARGE (too many
// pixels), FILE_DAMAGED (a JPEG or PNG cut off or broken) or
// UNSUPPORTED_TYPE.
int32 MakeImportCopies(UploadData* data, PhotoFileInfo* info, const ImageCopySizes& sizes);

}  // namespace Brindle

#endif  // CORE_TRANSFER_IMPORT_FILE_H_
