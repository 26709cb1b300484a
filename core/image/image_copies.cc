#include "core/image/image_copies.h"

#include <limits.h>
#include <math.h>
#include <string.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

#include "base/file_util.h"
#include "base/logging.h"
#include "base/ref_counted.h"
#include "core/image/image_resampler.h"
#include "core/image/raw_decode.h"
#include "core/transfer/upload_data.h"

namespace {

QImage ScaleTo(const QImage& bitmap, int32 width, int32 height) {
  if (bitmap.width() == width && bitmap.height() == height) return bitmap;
  return bitmap.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

// Copies |src| into |dst| with its top-left corner at (left, top); whatever
// falls outside |dst| is cut.
void Blit(const QImage& src, QImage* dst, int left, int top) {
  const int x0 = std::max(0, left);
  const int x1 = std::min(dst->width(), left + src.width());
  const int y0 = std::max(0, top);
  const int y1 = std::min(dst->height(), top + src.height());
  if (x0 >= x1 || y0 >= y1) return;
  const size_t bytes = static_cast<size_t>(x1 - x0) * 4;
  for (int y = y0; y < y1; ++y) {
    const uchar* from = src.constScanLine(y - top) + static_cast<size_t>(x0 - left) * 4;
    uchar* to = dst->scanLine(y) + static_cast<size_t>(x0) * 4;
    memcpy(to, from, bytes);
  }
}

}  // namespace

namespace {

// Decodes camera RAW bytes at the smallest size LibRaw gives that covers
// |hint| (half or whole), within the bitmap limit, and hands the decoded
// handle to |take| (with the decoded size); |width| and |height| get the
// picture's own size. False when the bytes do not decode or |take| fails;
// then |why| (when given) says what stopped it.
bool DecodeRaw(const unsigned char* data, size_t length, const image_codec::DecodeSizeHint& hint,
               int32* width, int32* height,
               const std::function<bool(void* handle, int32 width, int32 height)>& take,
               image_codec::DecodeFailure* why = nullptr) {
  if (width) *width = 0;
  if (height) *height = 0;
  if (why) *why = image_codec::DecodeFailure::kUnsupported;
  if (!data || length == 0 || length > static_cast<size_t>(INT_MAX)) return false;
  void* handle = nullptr;
  InitRawDecode(&handle);
  bool taken = false;
  int own_width = 0;
  int own_height = 0;
  const image_codec::DecodeLimits limits = image_codec::GetDecodeLimits();
  const int head = RawDecodeHead(handle, data, static_cast<int>(length));
  if (head == 0) {
    GetRawDecPara(handle, &own_width, &own_height, nullptr, nullptr);
  } else if (why && RawDecodeFailedOnData(head)) {
    *why = image_codec::DecodeFailure::kDamaged;
  }
  if (static_cast<int64>(own_width) * own_height > limits.max_pixels) {
    LOG(WARNING) << "RAW picture of " << own_width << "x" << own_height
                 << " refused: too many pixels";
    if (why) *why = image_codec::DecodeFailure::kTooManyPixels;
  } else if (own_width > 0 && own_height > 0) {
    int32 need_width = own_width;
    int32 need_height = own_height;
    if (hint) hint(own_width, own_height, &need_width, &need_height);
    // A picture above the bitmap limit comes at half size whatever is needed.
    if (static_cast<int64>(own_width) * own_height > limits.max_bitmap_pixels) {
      need_width = std::min(need_width, own_width / 2);
      need_height = std::min(need_height, own_height / 2);
    }
    SetRawDecodeNeed(handle, need_width, need_height);
    const int decode = RawDecode(handle, data, static_cast<int>(length));
    if (decode == 0) {
      int decoded_width = 0;
      int decoded_height = 0;
      int format = 0;
      GetRawDecPara(handle, &decoded_width, &decoded_height, &format, nullptr);
      if (format == kRawFormatArgb32 && decoded_width > 0 && decoded_height > 0 &&
          static_cast<int64>(decoded_width) * decoded_height <= image_codec::kMaxDecodePixels) {
        taken = take(handle, decoded_width, decoded_height);
      }
    } else {
      LOG(WARNING) << "RAW picture of " << own_width << "x" << own_height
                   << " refused: its data does not decode (" << decode << ")";
      if (why && RawDecodeFailedOnData(decode)) *why = image_codec::DecodeFailure::kDamaged;
    }
  }
  CloseRawDecode(handle);
  if (width) *width = own_width;
  if (height) *height = own_height;
  return taken;
}

// Decodes camera RAW bytes into a Format_RGB32 bitmap (see DecodeRaw). Null
// when the bytes do not decode.
QImage DecodeRawBitmap(const unsigned char* data, size_t length,
                       const image_codec::DecodeSizeHint& hint, int32* width, int32* height) {
  QImage bitmap;
  DecodeRaw(data, length, hint, width, height, [&bitmap](void* handle, int32 w, int32 h) {
    bitmap = QImage(w, h, QImage::Format_RGB32);
    if (bitmap.isNull()) return false;
    GetRawOutput(handle, bitmap.bits(), static_cast<int>(bitmap.bytesPerLine()));
    return true;
  });
  return bitmap;
}

}  // namespace

bool DecodeImage(const unsigned char* data, size_t length, DecodedImage* image,
                 const image_codec::DecodeSizeHint& hint) {
  if (!image) return false;
  int32 clamped = length > static_cast<size_t>(INT_MAX) ? INT_MAX : static_cast<int32>(length);
  ImageType type = GetImageType(data, clamped);
  QImage bitmap;
  int32 width = 0;
  int32 height = 0;
  switch (type) {
    case IMAGE_TYPE_JPEG:
      if (!image_codec::DecodeJpeg(data, length, hint, &bitmap, &width, &height)) return false;
      break;
    case IMAGE_TYPE_PNG:
      if (!image_codec::DecodePng(data, length, &bitmap, hint, &width, &height)) return false;
      break;
    case IMAGE_TYPE_RAW:
      bitmap = DecodeRawBitmap(data, length, hint, &width, &height);
      if (bitmap.isNull()) return false;
      break;
    default: return false;
  }
  image->bitmap = bitmap;
  image->width = width;
  image->height = height;
  image->type = type;
  return true;
}

QImage DecodeRawImage(const unsigned char* data, size_t length) {
  return DecodeRawBitmap(data, length, image_codec::DecodeSizeHint(), nullptr, nullptr);
}

void GetShortSideSize(int32 width, int32 height, int32 min, int32* out_width, int32* out_height) {
  CHECK(min > 0);
  *out_width = width;
  *out_height = height;
  if (min <= 0 || width <= 0 || height <= 0) return;
  // 64-bit products: a side of 2^29 times the minimum does not fit 32 bits.
  if (width > height) {
    if (height <= min) return;
    *out_height = min;
    *out_width = static_cast<int32>(static_cast<int64>(width) * min / height);
  } else {
    if (width <= min) return;
    *out_width = min;
    *out_height = static_cast<int32>(static_cast<int64>(height) * min / width);
  }
}

void GetLongSideSize(int32 width, int32 height, int32 length, int32* out_width, int32* out_height) {
  CHECK(width > 0);
  *out_width = width;
  *out_height = height;
  if (width <= 0 || height <= 0 || length <= 0) return;
  if (width > height) {
    *out_width = length;
    *out_height = static_cast<int32>(static_cast<double>(height) / width * length);
  } else {
    *out_height = length;
    *out_width = static_cast<int32>(static_cast<double>(width) / height * length);
  }
  // A very long, thin image keeps at least one pixel across.
  *out_width = std::max<int32>(*out_width, 1);
  *out_height = std::max<int32>(*out_height, 1);
}

bool OwnBytesAreSmall(size_t bytes, int32 width, int32 height) {
  if (width <= 0 || height <= 0) return false;
  const int64 limit = static_cast<int64>(width) * height * kOwnBytesPerPixel + kOwnBytesSlack;
  return static_cast<uint64>(bytes) <= static_cast<uint64>(limit);
}

bool EncodeThumbnailJpeg(const DecodedImage& image, int32 box_long, int32 min, int32 quality,
                         std::string* output) {
  if (!output) return false;
  output->clear();
  if (image.bitmap.isNull() || box_long <= 0 || min <= 0) return false;
  int32 width = 0;
  int32 height = 0;
  GetShortSideSize(image.width, image.height, min, &width, &height);
  int32 box_width;
  int32 box_height;
  if (width > height) {
    box_width = box_long;
    box_height = std::min(height, min);
  } else {
    box_width = std::min(width, min);
    box_height = box_long;
  }
  QImage scaled = ScaleTo(image.bitmap, width, height);
  if (scaled.isNull()) return false;
  QImage box(box_width, box_height, scaled.format());
  if (box.isNull()) return false;
  // The margins of an image narrower than the box are black, never left
  // as whatever the allocation held.
  box.fill(0xFF000000u);
  const double left = (box_width - width) * 0.5;
  const double top = (box_height - height) * 0.5;
  Blit(scaled, &box, static_cast<int>(floor(left)), static_cast<int>(floor(top)));
  return image_codec::EncodeJpeg(box, quality, output);
}

bool EncodeScaledJpeg(const DecodedImage& image, int32 long_side, int32 quality,
                      std::string* output) {
  if (!output) return false;
  output->clear();
  if (image.bitmap.isNull() || long_side <= 0) return false;
  int32 width = 0;
  int32 height = 0;
  GetLongSideSize(image.width, image.height, long_side, &width, &height);
  QImage scaled = ScaleTo(image.bitmap, width, height);
  if (scaled.isNull()) return false;
  return image_codec::EncodeJpeg(scaled, quality, output);
}

namespace {

// The copies a source needs, decided on the image's own size, its type and
// how many bytes it has.
struct CopyPlan {
  CopyPlan(int32 width, int32 height, size_t source_bytes, ImageType type,
           const ImageCopySizes& sizes) {
    // A RAW file's own bytes are never a copy; a JPEG's or PNG's may be
    // when they are few for its pixels.
    const bool small_bytes =
        type != IMAGE_TYPE_RAW && OwnBytesAreSmall(source_bytes, width, height);
    const bool over_box = width > sizes.thumbnail_max || height > sizes.thumbnail_max;
    thumbnail = over_box || !small_bytes;
    if (over_box) {
      GetShortSideSize(width, height, sizes.thumbnail_min, &thumb_width, &thumb_height);
      if (thumb_width > thumb_height) {
        box_width = sizes.thumbnail_max;
        box_height = std::min(thumb_height, sizes.thumbnail_min);
      } else {
        box_width = std::min(thumb_width, sizes.thumbnail_min);
        box_height = sizes.thumbnail_max;
      }
    } else {
      // Re-encoded as it is.
      thumb_width = box_width = width;
      thumb_height = box_height = height;
    }
    // The box shows the middle of the scaled image.
    left = static_cast<int32>(floor((box_width - thumb_width) * 0.5));
    top = static_cast<int32>(floor((box_height - thumb_height) * 0.5));
    const bool over_display = width > sizes.display_size || height > sizes.display_size;
    // A PNG or RAW image always gets a JPEG display copy, scaled up when
    // smaller: that one is drawn from the whole bitmap.
    display = over_display || !small_bytes || type != IMAGE_TYPE_JPEG;
    whole_bitmap = display && !over_display && type != IMAGE_TYPE_JPEG;
    if (over_display) {
      GetLongSideSize(width, height, sizes.display_size, &display_width, &display_height);
    } else {
      display_width = width;
      display_height = height;
    }
  }
  bool thumbnail;                   // false: the source's own bytes are the thumbnail
  int32 thumb_width, thumb_height;  // the scaled image
  int32 box_width, box_height;      // the thumbnail's own size
  int32 left, top;                  // the scaled image's place in the box
  bool display;                     // false: the source's own bytes are the display copy
  // The copies are scaled from the whole bitmap: the display copy of a PNG
  // or RAW picture within the display size (scaled up), or the copies of a
  // picture the decoding's limits held below their size.
  bool whole_bitmap;
  int32 display_width, display_height;
};

// Makes the thumbnail and the display copy of an image while it is decoded:
// rows go from the decoder through two area-averaging resamplers, the
// display copy's straight into its encoder and the thumbnail's (only the
// part the box shows) into its small box. No bitmap of the whole image is
// held, except of one within the display size whose display copy is scaled
// up.
class CopyProducer : public image_codec::RowConsumer {
 public:
  CopyProducer(const ImageCopySizes& sizes, size_t source_bytes, ImageType type)
      : sizes_(sizes), source_bytes_(source_bytes), type_(type) {}

  void NeedSize(int32 width, int32 height, int32* need_width, int32* need_height) override {
    width_ = width;
    height_ = height;
    plan_.reset(new CopyPlan(width, height, source_bytes_, type_, sizes_));
    want_thumbnail_ = plan_->thumbnail;
    want_display_ = plan_->display;
    if (plan_->whole_bitmap) return;  // the whole image, as it is
    int32 w = 1;
    int32 h = 1;
    if (want_thumbnail_) {
      w = std::max(w, plan_->thumb_width);
      h = std::max(h, plan_->thumb_height);
    }
    if (want_display_) {
      w = std::max(w, plan_->display_width);
      h = std::max(h, plan_->display_height);
    }
    *need_width = w;
    *need_height = h;
    need_width_ = w;
    need_height_ = h;
  }

  bool Begin(int32 width, int32 height) override {
    // The decoding's limits held it below the size the copies need: they
    // are scaled up from the whole picture, which is then small.
    if (!plan_->whole_bitmap && (width < need_width_ || height < need_height_)) {
      plan_->whole_bitmap = true;
    }
    if (plan_->whole_bitmap) {
      bitmap_ = QImage(width, height, QImage::Format_ARGB32_Premultiplied);
      return !bitmap_.isNull();
    }
    if (want_thumbnail_) {
      box_ = QImage(plan_->box_width, plan_->box_height, QImage::Format_RGB32);
      if (box_.isNull()) return false;
      box_.fill(0xFF000000u);  // margins are black, never leftover heap bytes
      const int32 x0 = std::max(0, -plan_->left);
      const int32 x1 = std::min(plan_->thumb_width, plan_->box_width - plan_->left);
      const int32 y0 = std::max(0, -plan_->top);
      const int32 y1 = std::min(plan_->thumb_height, plan_->box_height - plan_->top);
      thumb_.reset(new RowResampler(width, height, plan_->thumb_width, plan_->thumb_height, x0, x1,
                                    y0, y1, [this, x0, x1](const uint32* row, int32 y) {
                                      memcpy(box_.scanLine(plan_->top + y) +
                                                 static_cast<size_t>(plan_->left + x0) * 4,
                                             row, static_cast<size_t>(x1 - x0) * 4);
                                      return true;
                                    }));
      if (!thumb_->valid()) return false;
    }
    if (want_display_) {
      display_ok_ =
          encoder_.Start(plan_->display_width, plan_->display_height, sizes_.jpeg_quality);
      display_.reset(new RowResampler(width, height, plan_->display_width, plan_->display_height,
                                      [this](const uint32* row, int32) {
                                        if (display_ok_) display_ok_ = encoder_.WriteRow(row);
                                        return true;
                                      }));
      if (!display_->valid()) return false;
    }
    return true;
  }

  bool Row(const uint32* pixels) override {
    if (!bitmap_.isNull()) {
      if (bitmap_row_ >= bitmap_.height()) return false;
      memcpy(bitmap_.scanLine(bitmap_row_++), pixels, static_cast<size_t>(bitmap_.width()) * 4);
      return true;
    }
    if (thumb_ && !thumb_->AddRow(pixels)) return false;
    if (display_ && !display_->AddRow(pixels)) return false;
    return true;
  }

  // After a complete decode: the encoded copies (empty when encoding failed).
  void Finish(std::string* thumbnail, std::string* display) {
    if (!bitmap_.isNull()) {
      if (bitmap_row_ != bitmap_.height()) return;
      DecodedImage image;
      image.bitmap = bitmap_;
      image.width = width_;
      image.height = height_;
      image.type = type_;
      if (want_thumbnail_) {
        if (width_ > sizes_.thumbnail_max || height_ > sizes_.thumbnail_max) {
          EncodeThumbnailJpeg(image, sizes_.thumbnail_max, sizes_.thumbnail_min,
                              sizes_.jpeg_quality, thumbnail);
        } else {
          image_codec::EncodeJpeg(bitmap_, sizes_.jpeg_quality, thumbnail);
        }
      }
      if (want_display_) {
        if (width_ > sizes_.display_size || height_ > sizes_.display_size) {
          EncodeScaledJpeg(image, sizes_.display_size, sizes_.jpeg_quality, display);
        } else {
          // A picture within the display size is shown at its own size,
          // unless it is no JPEG: then the display size, scaled up.
          EncodeScaledJpeg(
              image, type_ == IMAGE_TYPE_JPEG ? std::max(width_, height_) : sizes_.display_size,
              sizes_.jpeg_quality, display);
        }
      }
      return;
    }
    if (want_thumbnail_ && thumb_ && thumb_->done()) {
      image_codec::EncodeJpeg(box_, sizes_.jpeg_quality, thumbnail);
    }
    if (want_display_ && display_ok_ && display_ && display_->done()) {
      encoder_.Finish(display);
    }
  }

  bool want_thumbnail() const { return want_thumbnail_; }
  bool want_display() const { return want_display_; }

 private:
  const ImageCopySizes sizes_;
  const size_t source_bytes_;
  const ImageType type_;
  std::unique_ptr<CopyPlan> plan_;
  int32 width_ = 0;
  int32 height_ = 0;
  int32 need_width_ = 1;
  int32 need_height_ = 1;
  bool want_thumbnail_ = false;
  bool want_display_ = false;
  QImage bitmap_;
  int bitmap_row_ = 0;
  QImage box_;
  std::unique_ptr<RowResampler> thumb_;
  std::unique_ptr<RowResampler> display_;
  image_codec::JpegRowEncoder encoder_;
  bool display_ok_ = false;
};

// Decodes camera RAW bytes at the size |consumer| needs and hands the rows
// over, one at a time from the decoder's output; true when every row went,
// else |why| says what stopped the decode.
bool DecodeRawRows(const unsigned char* data, size_t length, image_codec::RowConsumer* consumer,
                   image_codec::DecodeFailure* why) {
  const image_codec::DecodeSizeHint hint = [consumer](int32 w, int32 h, int32* need_width,
                                                      int32* need_height) {
    consumer->NeedSize(w, h, need_width, need_height);
  };
  return DecodeRaw(
      data, length, hint, nullptr, nullptr,
      [consumer](void* handle, int32 width, int32 height) {
        if (!consumer->Begin(width, height)) return false;
        std::vector<uint32> row(static_cast<size_t>(width));
        for (int32 y = 0; y < height; ++y) {
          GetRawOutputRows(handle, y, 1, row.data(), width * 4);
          if (!consumer->Row(row.data())) return false;
        }
        return true;
      },
      why);
}

// Decodes a JPEG at the smallest scale, keeping nothing but its own size.
class SizeProbe : public image_codec::RowConsumer {
 public:
  void NeedSize(int32 width, int32 height, int32* need_width, int32* need_height) override {
    width_ = width;
    height_ = height;
    *need_width = 1;
    *need_height = 1;
  }
  bool Begin(int32, int32) override { return true; }
  bool Row(const uint32*) override { return true; }
  int32 width() const { return width_; }
  int32 height() const { return height_; }

 private:
  int32 width_ = 0;
  int32 height_ = 0;
};

}  // namespace

int32 ImportErrorOf(image_codec::DecodeFailure failure) {
  switch (failure) {
    case image_codec::DecodeFailure::kTooManyPixels: return error_code::FILE_TOO_LARGE;
    case image_codec::DecodeFailure::kDamaged: return error_code::FILE_DAMAGED;
    default: return error_code::UNSUPPORTED_TYPE;
  }
}

bool IsUsableEmbeddedThumbnail(const std::string& bytes, int32 photo_width, int32 photo_height,
                               int32* thumb_width, int32* thumb_height) {
  const unsigned char* data = reinterpret_cast<const unsigned char*>(bytes.data());
  const int32 length =
      bytes.size() > static_cast<size_t>(INT_MAX) ? INT_MAX : static_cast<int32>(bytes.size());
  if (bytes.empty() || GetImageType(data, length) != IMAGE_TYPE_JPEG) {
    LOG(WARNING) << "The embedded thumbnail (" << bytes.size() << " bytes) is no JPEG.";
    return false;
  }
  SizeProbe probe;
  if (!image_codec::DecodeJpegRows(data, bytes.size(), &probe)) {
    LOG(WARNING) << "The embedded thumbnail (" << bytes.size() << " bytes) does not decode.";
    return false;
  }
  // Orientation aside: long side against long side, short against short.
  const int32 thumb_long = std::max(probe.width(), probe.height());
  const int32 thumb_short = std::min(probe.width(), probe.height());
  const int32 photo_long = std::max(photo_width, photo_height);
  const int32 photo_short = std::min(photo_width, photo_height);
  const int32 min_side = std::min<int32>(16, photo_short);
  if (photo_short <= 0 || thumb_long > photo_long || thumb_short > photo_short ||
      thumb_short < min_side) {
    LOG(WARNING) << "The embedded thumbnail of " << probe.width() << "x" << probe.height()
                 << " does not fit a photo of " << photo_width << "x" << photo_height << ".";
    return false;
  }
  if (thumb_width) *thumb_width = probe.width();
  if (thumb_height) *thumb_height = probe.height();
  return true;
}

bool FitsThumbnailSize(int32 width, int32 height, const ImageCopySizes& sizes) {
  return width > 0 && height > 0 && width <= sizes.thumbnail_max && height <= sizes.thumbnail_max;
}

void CreateThumbnailAndDisplay(UploadData* data, bool from_thumbnail, const ImageCopySizes& sizes) {
  CreateThumbnailAndDisplay(data, from_thumbnail, sizes, nullptr);
}

void CreateThumbnailAndDisplay(UploadData* data, bool from_thumbnail, const ImageCopySizes& sizes,
                               image_codec::DecodeFailure* why) {
  image_codec::DecodeFailure failure = image_codec::DecodeFailure::kUnsupported;
  if (why) *why = failure;
  if (!data) return;
  scoped_refptr<base::RefCountedString> source;
  if (from_thumbnail) {
    CHECK(data->m_thumbnail);
    source = data->m_thumbnail;
    if (!source) return;
  } else {
    CHECK(data->m_original);
    source = data->m_original;
    if (!source) {
      // The original becomes the data's only once it was read in full.
      std::string contents;
      if (!file_util::ReadRegularFileToString(data->m_filePath, &contents)) return;
      source = base::RefCountedString::TakeString(&contents);
      data->m_original = source;
    }
  }

  const int32 source_length =
      source->size() > static_cast<size_t>(INT_MAX) ? INT_MAX : static_cast<int32>(source->size());
  const ImageType type = GetImageType(source->front(), source_length);
  // Every type streams its rows through the copies, a JPEG at the smallest
  // DCT scale and a PNG averaged in the largest blocks that still cover
  // them, a RAW file at half size where that does.
  CopyProducer producer(sizes, source->size(), type);
  bool decoded = false;
  switch (type) {
    case IMAGE_TYPE_JPEG:
      decoded = image_codec::DecodeJpegRows(source->front(), source->size(), &producer, &failure);
      break;
    case IMAGE_TYPE_PNG:
      decoded = image_codec::DecodePngRows(source->front(), source->size(), &producer, &failure);
      break;
    case IMAGE_TYPE_RAW:
      decoded = DecodeRawRows(source->front(), source->size(), &producer, &failure);
      break;
    default: break;
  }
  if (why) *why = decoded ? image_codec::DecodeFailure::kNone : failure;
  if (!decoded) return;
  std::string thumbnail_bytes;
  std::string display_bytes;
  producer.Finish(&thumbnail_bytes, &display_bytes);
  scoped_refptr<base::RefCountedString> thumbnail;
  if (!producer.want_thumbnail()) {
    thumbnail = source;
  } else if (!thumbnail_bytes.empty()) {
    thumbnail = base::RefCountedString::TakeString(&thumbnail_bytes);
  }
  scoped_refptr<base::RefCountedString> display;
  if (producer.want_display()) {
    if (!display_bytes.empty()) display = base::RefCountedString::TakeString(&display_bytes);
  } else if (!from_thumbnail) {
    display = data->m_original;
  }
  data->m_thumbnail = thumbnail;
  data->m_display = display;
  data->m_imageType = type;
}
