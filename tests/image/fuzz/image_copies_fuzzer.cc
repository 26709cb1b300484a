// libFuzzer target for the thumbnail and display-copy production on
// arbitrary bytes (JPEG, PNG or anything else, which is taken for camera
// RAW), and for the file-information read that precedes it on import.

#include <stddef.h>
#include <stdint.h>

#include <string>

#include "core/image/image_copies.h"
#include "core/image/photo_file_info.h"
#include "core/transfer/upload_data.h"
#include "tests/common/fuzz_support.h"

using fuzz::Check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::QuietLogging();
  std::string bytes(reinterpret_cast<const char*>(data), size);

  PhotoFileInfo info;
  ReadPhotoFileInfo(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), &info);

  scoped_refptr<UploadData> upload = new UploadData;
  upload->m_original = new base::RefCountedString(bytes);
  CreateThumbnailAndDisplay(upload.get(), false, ImageCopySizes());
  if (upload->m_imageType != 0) {
    Check(upload->m_imageType >= 1 && upload->m_imageType <= 3);
    // The copies are either re-encoded JPEGs or the source itself.
    if (upload->m_thumbnail && upload->m_thumbnail.get() != upload->m_original.get()) {
      Check(upload->m_thumbnail->size() > 2 && upload->m_thumbnail->data()[0] == '\xFF');
    }
  } else {
    Check(!upload->m_thumbnail && !upload->m_display);
  }
  return 0;
}
