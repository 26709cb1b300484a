// The import's image steps as the hostile-input tests drive them, with
// decode limits set for one test.

#ifndef TESTS_HOSTILE_IMAGE_STEPS_H_
#define TESTS_HOSTILE_IMAGE_STEPS_H_

#include <string>
#include <utility>

#include <QImage>

#include "base/ref_counted.h"
#include "core/image/image_codec.h"
#include "core/image/image_copies.h"
#include "core/image/photo_file_info.h"
#include "core/transfer/photo_import_job.h"
#include "core/transfer/upload_data.h"

namespace hostile_test {

inline const unsigned char* Bytes(const std::string& s) {
  return reinterpret_cast<const unsigned char*>(s.data());
}

// Sets decode limits for one test and puts the ones before back.
class ScopedDecodeLimits {
 public:
  explicit ScopedDecodeLimits(const image_codec::DecodeLimits& limits)
      : saved_(image_codec::GetDecodeLimits()) {
    image_codec::SetDecodeLimits(limits);
  }
  ~ScopedDecodeLimits() { image_codec::SetDecodeLimits(saved_); }

 private:
  const image_codec::DecodeLimits saved_;
};

// The image steps of an import of |bytes|: 0 with both copies, or the
// import error.
inline int ImportCopies(const std::string& bytes, scoped_refptr<UploadData>* out = nullptr) {
  scoped_refptr<UploadData> data = new UploadData;
  data->m_original = new base::RefCountedString(bytes);
  PhotoFileInfo info;
  const int code = Brindle::MakeImportCopies(data.get(), &info, ImageCopySizes());
  if (out) *out = data;
  return code;
}

// The size a JPEG copy decodes to; 0 x 0 for bytes that are no JPEG.
inline std::pair<int, int> JpegSize(const scoped_refptr<base::RefCountedString>& bytes) {
  QImage bitmap;
  int32 width = 0;
  int32 height = 0;
  if (!bytes || !image_codec::DecodeJpeg(bytes->front(), bytes->size(),
                                         image_codec::DecodeSizeHint(), &bitmap, &width, &height)) {
    return {0, 0};
  }
  return {width, height};
}

}  // namespace hostile_test

#endif  // TESTS_HOSTILE_IMAGE_STEPS_H_
