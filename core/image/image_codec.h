#ifndef CORE_IMAGE_IMAGE_CODEC_H_
#define CORE_IMAGE_IMAGE_CODEC_H_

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
// Every picture a camera or phone makes, up to max_pixels, keeps within them.
struct DecodeLimits {
  // Largest picture decoded, in pixels: of the order of the largest camera
  // sensors and panoramas. Larger pictures are refused before they are
  // decoded.
  int64 max_pixels = 200000000;
  // Largest bitmap a decode hands out, in pixels; a larger picture is
  // decoded at the reduced size that fits (its own size still comes along).
  int64 max_bitmap_pixels = 50000000;
  // Memory for the coefficients of a JPEG of more than one scan
  // (progressive or non-interleaved), which must all be read before the
  // first row comes out. They are kept at the decoding's DCT scale: N x N a
  // block at scale N/8 (2 bytes each), one bit for each of the others while
  // a refinement scan may come; at 1/8 a progressive file keeps its DC
  // coefficients alone. A decoding that would need more goes to a smaller
  // scale; one that cannot fit even at 1/8 is refused.
  int64 max_jpeg_memory = 160LL * 1024 * 1024;
  // Work of all of a JPEG's scans together, in pixels: a scan over a
  // component counts that component's pixels (8x8 blocks x 64), a
  // progressive scan of DC coefficients alone a quarter of them. Real files
  // take one pass over each component (baseline: a 4:4:4 picture at
  // max_pixels counts 600 million) to about ten (progressive 4:4:4: some
  // 760 million at 80 megapixels); a progressive file decoded at 1/8, as
  // larger ones are, passes over its DC scans alone. A crafted file of
  // empty refinement scans costs some 70 ns a block and scan.
  int64 max_jpeg_scan_pixels = 800000000LL;
  // Most data a PNG's rows may inflate to, in bytes: enough for every
  // picture of max_pixels, of any colour type and depth (16-bit RGBA, 8
  // bytes a pixel).
  int64 max_png_data_bytes = 1700LL * 1000 * 1000;
  // An interlaced PNG's rows are complete only after its last pass, so the
  // picture is gathered whole at the size the consumer needs, 4 bytes a
  // pixel and channel: a larger gathering is reduced until it fits this
  // many 4-byte values.
  int64 max_interlaced_png_pixels = 32000000;
};

// The limits in force (process-wide; the defaults above unless set).
DecodeLimits GetDecodeLimits();
void SetDecodeLimits(const DecodeLimits& limits);

// Why a decode handed over no picture.
enum class DecodeFailure {
  kNone = 0,
  kTooManyPixels,  // more pixels (or image data) than the limits allow
  kDamaged,        // the data is cut off or breaks its format
  kUnsupported,    // no JPEG or PNG, a kind of one no decoder here reads, or
                   // more work than a real picture takes
  kStopped,        // the consumer stopped the rows
};

// What keeps |data| from being decoded, judged from a JPEG's header or a
// PNG's chunks (walked, not inflated); kNone when nothing does.
DecodeFailure CheckImageHeader(const unsigned char* data, size_t length);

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
// working buffers (and a multi-scan file's coefficients, at the scale
// decoded) and one row are alive. True when every row was delivered; else
// |why| (when given) says why not. A file whose entropy-coded data is not
// whole is damaged, whatever comes after it: data that ends, or meets a
// marker (an end marker too), where rows still needed it, and scans missing
// before the data ends. (An arithmetic-coded file's coder drops trailing
// zero bytes, so that its data may legitimately reach the end marker
// early: it is damaged only where its data ends, no end marker reached,
// before a scan's last row of blocks.)
bool DecodeJpegRows(const unsigned char* data, size_t length, RowConsumer* consumer,
                    DecodeFailure* why = nullptr);

// Decodes a PNG row by row in one pass of its data: a non-interlaced PNG
// holds one row and one row of sums, an interlaced one the picture gathered
// at the reduced size (DecodeLimits::max_interlaced_png_pixels). Rows are
// converted from the file's own samples (any colour type and depth) without
// libpng's transformations. True when every row was delivered, whatever is
// missing after the last one (the end of the stream, the end chunk); else
// |why| (when given) says why not.
bool DecodePngRows(const unsigned char* data, size_t length, RowConsumer* consumer,
                   DecodeFailure* why = nullptr);

// Encodes a JPEG from rows handed over one at a time. The encoder owns the
// bytes it writes: destroyed at any point (started or not, rows missing, a
// failure half-way) it frees them, and nothing else does.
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

// Walks a PNG's chunks without inflating them. True when its header is
// sound and within the limits and image data follows it (what comes after
// the first image data chunk, the end chunk included, may be missing or
// cut off); then |width| and |height| get its size. That the data holds
// every row is checked while the rows are decoded.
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

#endif  // CORE_IMAGE_IMAGE_CODEC_H_
