#ifndef CORE_IMAGECODEC_H_
#define CORE_IMAGECODEC_H_

#include <stddef.h>

#include <functional>
#include <string>

#include <QImage>

#include "base/basictypes.h"

// JPEG and PNG decoding into 32-bit bitmaps and JPEG encoding from them.
// Every byte decoded is taken as outside input: errors come back as false;
// images above the pixel limit (DecodeLimits), images whose data is too
// short for their size, and files that would cost more work than the limits
// allow are refused before anything is allocated for the pixels.
namespace image_codec {

// Largest image, in pixels, that any decoder or the encoder handles at all
// (2^29 - 1); DecodeLimits::max_pixels is the one that counts.
const int64 kMaxDecodePixels = 536870911LL;

// What a decode may cost, the same on every path that decodes (the import
// pool, the thumbnail workers, the photo view). A crafted file of a few KB
// can claim a picture of billions of pixels, or make the decoder pass over
// its pixels a hundred times: these bound the time and memory of one decode.
struct DecodeLimits {
  // Largest picture decoded, in pixels: of the order of the largest camera
  // sensors. Larger pictures are refused before they are decoded.
  int64 max_pixels = 200000000;
  // Largest bitmap a decode hands out, in pixels; a larger picture is
  // decoded at the reduced size that fits (its own size still comes along).
  int64 max_bitmap_pixels = 50000000;
  // Memory libjpeg may take for a file's coefficient buffers (progressive
  // and multi-scan files hold every coefficient of the picture, 2 bytes a
  // pixel of each component: a colour progressive file of some 53 MP, the
  // largest phone and camera pictures saved progressively).
  int64 max_jpeg_memory = 160LL * 1024 * 1024;
  // Work of all of a JPEG's scans together, in pixels: a scan over a
  // component counts that component's pixels (8x8 blocks x 64). Real files
  // take one (baseline) to about ten (progressive) passes; a colour
  // progressive file of the largest size the memory above allows passes
  // over some 430 million.
  int64 max_jpeg_scan_pixels = 500000000LL;
  // Most data a PNG's rows may inflate to, in bytes: the work of its decoder
  // (inflating is most of it) whatever its pixels. A PNG photo within the
  // largest file imported takes less: photos shrink by a half to a third.
  int64 max_png_data_bytes = 96LL * 1024 * 1024;
  // Largest interlaced PNG, in pixels: its rows are complete only after its
  // last pass, so it is held whole (4 bytes a pixel) while it is decoded.
  int64 max_interlaced_png_pixels = 32000000;
};

// The limits in force (process-wide; the defaults above unless set).
DecodeLimits GetDecodeLimits();
void SetDecodeLimits(const DecodeLimits& limits);

// True when |data| is a PNG or JPEG whose header claims more pixels than
// the limits let it decode (read from the header alone).
bool OverPixelLimit(const unsigned char* data, size_t length);

// Given the image's own width and height, the smallest size the decoded
// bitmap must still cover. The JPEG decoder picks the smallest DCT scale
// (1/8 to 8/8) that covers it.
typedef std::function<void(int32 width, int32 height, int32* need_width, int32* need_height)>
    DecodeSizeHint;

// Receives an image's rows as they are decoded (see DecodeJpegRows and
// DecodePngRows).
class RowConsumer {
 public:
  virtual ~RowConsumer() {}
  // The image's own size; sets the smallest decoded size still needed (a
  // JPEG decoder picks the smallest DCT scale, 1/8 to 8/8, that covers it; a
  // PNG decoder averages blocks of the largest whole size that still does).
  virtual void NeedSize(int32 width, int32 height, int32* need_width, int32* need_height) = 0;
  // Largest decoded size in pixels the consumer takes, 0 for any: the
  // decoder then goes below the size needed where it must.
  virtual int64 MaxPixels() const { return 0; }
  // The decoded size, before the first row. False stops the decoding.
  virtual bool Begin(int32 width, int32 height) = 0;
  // The next decoded row: width 32-bit pixels 0xAARRGGBB, premultiplied
  // (a JPEG's are opaque). False stops.
  virtual bool Row(const uint32* pixels) = 0;
};
typedef RowConsumer JpegRowConsumer;

// Decodes a JPEG row by row without holding the image: only libjpeg's own
// working buffers and one row are alive. True when every row was delivered.
bool DecodeJpegRows(const unsigned char* data, size_t length, RowConsumer* consumer);

// Decodes a PNG row by row in the same way: a non-interlaced PNG holds one
// row and one row of sums, an interlaced one (within
// DecodeLimits::max_interlaced_png_pixels) the whole picture. True when every
// row was delivered and the stream held all of them.
bool DecodePngRows(const unsigned char* data, size_t length, RowConsumer* consumer);

// Encodes a JPEG from rows handed over one at a time.
class JpegRowEncoder {
 public:
  JpegRowEncoder();
  ~JpegRowEncoder();
  // |quality| 1-100. False when the encoder cannot start.
  bool Start(int32 width, int32 height, int quality);
  // One row of width 32-bit pixels (the byte order of Format_RGB32; alpha is
  // ignored). Rows beyond the height are refused.
  bool WriteRow(const uint32* pixels);
  // Completes the image; false (and |output| empty) after any failure or
  // when rows are missing.
  bool Finish(std::string* output);

 private:
  struct Impl;
  Impl* impl_;

  JpegRowEncoder(const JpegRowEncoder&) = delete;
  JpegRowEncoder& operator=(const JpegRowEncoder&) = delete;
};

// Decodes a JPEG into a Format_RGB32 bitmap, at full size or, with |hint|,
// at the reduced scale it allows; a picture above
// DecodeLimits::max_bitmap_pixels is decoded at a scale that fits. |width|
// and |height| get the image's own size (never the reduced one).
bool DecodeJpeg(const unsigned char* data, size_t length, const DecodeSizeHint& hint,
                QImage* bitmap, int32* width, int32* height);

// Runs a PNG through the decoder without keeping its pixels. True when the
// image is within the pixel limit and its data holds every row up to the
// end of the file (libpng itself only warns when the image data ends early);
// then |width| and |height| get its size.
bool CheckPngComplete(const unsigned char* data, size_t length, int32* width, int32* height);

// Decodes a PNG into a Format_ARGB32_Premultiplied bitmap, at full size or,
// with |hint|, reduced as far as it allows; a picture above
// DecodeLimits::max_bitmap_pixels is reduced to fit. |width| and |height|
// (when given) get the image's own size. The bitmap is the only one alive
// while it is made; a PNG that is not complete leaves |bitmap| untouched.
bool DecodePng(const unsigned char* data, size_t length, QImage* bitmap,
               const DecodeSizeHint& hint = DecodeSizeHint(), int32* width = nullptr,
               int32* height = nullptr);

// Encodes |bitmap| as a baseline JPEG of |quality| (1-100). Alpha is
// dropped. False, with |output| empty, when encoding fails.
bool EncodeJpeg(const QImage& bitmap, int quality, std::string* output);

}  // namespace image_codec

#endif  // CORE_IMAGECODEC_H_
