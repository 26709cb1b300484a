/*
 * Builds, duplicates and empties the record an import job carries. Duplicates share the photo and
 * byte buffers by reference count, so emptying one record drops only its own references and leaves
 * the others' content alive.
 */
#include "core/transfer/upload_data.h"

UploadData::UploadData() : m_errorCode(0), m_imageType(0), m_encrypt(false), m_loaded(false) {}

UploadData::UploadData(const scoped_refptr<Protobuf::Photo>& photo,
                       const scoped_refptr<base::RefCountedString>& thumbnail,
                       const scoped_refptr<base::RefCountedString>& display,
                       const FilePath& file_path)
    : m_photo(photo),
      m_thumbnail(thumbnail),
      m_display(display),
      m_filePath(file_path),
      m_errorCode(0),
      m_imageType(0),
      m_encrypt(false),
      m_loaded(false) {}

UploadData::UploadData(const UniqueID& photo_id)
    : m_photoID(photo_id), m_errorCode(0), m_imageType(0), m_encrypt(false), m_loaded(false) {}

UploadData::~UploadData() = default;

// Members are copied by hand: one added to the class but not here would keep its default in every
// copy.
scoped_refptr<UploadData> UploadData::Copy() const {
  scoped_refptr<UploadData> copy = new UploadData;
  copy->m_photo = m_photo;
  copy->m_thumbnail = m_thumbnail;
  copy->m_display = m_display;
  copy->m_original = m_original;
  copy->m_filePath = m_filePath;
  copy->m_photoID = m_photoID;
  copy->m_errorCode = m_errorCode;
  copy->m_imageType = m_imageType;
  copy->m_encrypt = m_encrypt;
  copy->m_loaded = m_loaded;
  copy->m_aheadKey = m_aheadKey;
  return copy;
}

// The file path, photo id, error code and image type stay, so an emptied record still tells which
// file and photo it stood for and how it ended.
void UploadData::ClearContent() {
  m_photo = nullptr;
  m_thumbnail = nullptr;
  m_display = nullptr;
  m_original = nullptr;
  m_encrypt = false;
  m_loaded = false;
  m_aheadKey.clear();
}
