#ifndef CORE_TRANSFER_UPLOAD_DATA_H_
#define CORE_TRANSFER_UPLOAD_DATA_H_

#include <string>

#include "base/basictypes.h"
#include "base/file_path.h"
#include "base/ref_counted.h"
#include "core/proto/message_ref.h"
#include "core/runtime/unique_id.h"

namespace error_code {
// The result of a failed import or upload (0 = none).
enum ErrorCode {
  NO_ERROR_CODE = 0,
  FILE_TOO_LARGE = 1,    // "要上传的文件太大"
  CANNOT_OPEN_FILE = 2,  // "无法打开文件": unreadable
  UNSUPPORTED_TYPE = 3,  // "文件类型不支持": no picture we read
  FILE_GONE = 4,         // "文件不见了"
  NETWORK_ERROR = 5,     // "网络错误"
  SERVER_ERROR = 6,      // "服务器内部错误"
  ALBUM_GONE = 7,        // "相册不存在"
  NO_FREE_SPACE = 8,     // "您的可用空间不足"
  PHOTO_GONE = 9,        // "照片不存在"
  // Finer reasons of a refused import, each said in the import report.
  FILE_NOT_FOUND = 10,    // nothing at the path (a dangling link included)
  FILE_EMPTY = 11,        // a file of 0 bytes
  NOT_REGULAR_FILE = 12,  // a folder, FIFO, socket, device or link loop
  FILE_DAMAGED = 13,      // a picture whose data is cut off or broken
};
}  // namespace error_code

// The record an import job carries across threads. A step that fills or
// empties it works on a copy and swaps the job's reference, so a thread
// still holding the old record never sees it change.
class UploadData : public base::RefCountedThreadSafe<UploadData> {
 public:
  UploadData();
  UploadData(const scoped_refptr<Protobuf::Photo>& photo,
             const scoped_refptr<base::RefCountedString>& thumbnail,
             const scoped_refptr<base::RefCountedString>& display, const FilePath& file_path);
  explicit UploadData(const UniqueID& photo_id);

  // A new record with every member copied; the photo and the byte buffers
  // are shared by reference.
  scoped_refptr<UploadData> Copy() const;

  // Releases photo, copies and original; clears m_encrypt, m_aheadKey and
  // m_loaded.
  void ClearContent();

  scoped_refptr<Protobuf::Photo> m_photo;             // the photo record
  scoped_refptr<base::RefCountedString> m_thumbnail;  // thumbnail bytes
  scoped_refptr<base::RefCountedString> m_display;    // display copy bytes
  scoped_refptr<base::RefCountedString> m_original;   // the whole file's bytes
  FilePath m_filePath;                                // the local file
  UniqueID m_photoID;  // unset until the import gives the photo an id
  int32 m_errorCode;   // an error_code::ErrorCode; 0 = none
  int32 m_imageType;   // ImageType found when the copies were last made; 0 until then
  bool m_encrypt;      // copies and original hold ciphertext under the key the service agreed to
  bool m_loaded;       // loaded for the upload
  // Not empty: the loading enciphered copies and original ahead of the
  // service's answer, under this raw key (m_encrypt still false until the
  // answer names the same key or they are enciphered again under its key).
  std::string m_aheadKey;

 private:
  friend class base::RefCountedThreadSafe<UploadData>;
  ~UploadData();

  DISALLOW_COPY_AND_ASSIGN(UploadData);
};

#endif  // CORE_TRANSFER_UPLOAD_DATA_H_
