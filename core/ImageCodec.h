#ifndef CORE_IMAGECODEC_H_
#define CORE_IMAGECODEC_H_

#include <stddef.h>

#include <functional>
#include <string>

#include <QImage>

#include "base/basictypes.h"

// JPEG and PNG decoding into 32-bit bitmaps and JPEG encoding from them.
// Every byte decoded is taken as outside input: errors come back as false,
// images above kMaxDecodePixels, and images whose data is too short for
// their size, are refused before anything is allocated for the pixels.
namespace image_codec {

// Largest image, in pixels, that is decoded (2^29 - 1).
const int64 kMaxDecodePixels = 536870911LL;

// Given the image's own width and height, the smallest size the decoded
// bitmap must still cover. The JPEG decoder picks the smallest DCT scale
// (1/8 to 8/8) that covers it.
typedef std::function<void(int32 width, int32 height, int32* need_width, int32* need_height)>
    DecodeSizeHint;

// Receives a JPEG's rows as they are decoded (see DecodeJpegRows).
class JpegRowConsumer {
 public:
  virtual ~JpegRowConsumer() {}
  // The image's own size; sets the smallest decoded size still needed (the
  // decoder picks the smallest DCT scale, 1/8 to 8/8, that covers it).
  virtual void NeedSize(int32 width, int32 height, int32* need_width, int32* need_height) = 0;
  // The decoded size, before the first row. False stops the decoding.
  virtual bool Begin(int32 width, int32 height) = 0;
  // The next decoded row: width 32-bit pixels 0xFFRRGGBB. False stops.
  virtual bool Row(const uint32* pixels) = 0;
};

// Decodes a JPEG row by row without holding the image: only libjpeg's own
// working buffers and one row are alive. True when every row was delivered.
bool DecodeJpegRows(const unsigned char* data, size_t length, JpegRowConsumer* consumer);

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
// at the reduced scale it allows. |width| and |height| get the image's own
// size (never the reduced one).
bool DecodeJpeg(const unsigned char* data, size_t length, const DecodeSizeHint& hint,
                QImage* bitmap, int32* width, int32* height);

// Runs a PNG through the decoder without keeping its pixels. True when the
// image is within kMaxDecodePixels and its data holds every row up to the
// end of the file (libpng itself only warns when the image data ends early);
// then |width| and |height| get its size.
bool CheckPngComplete(const unsigned char* data, size_t length, int32* width, int32* height);

// Decodes a PNG into a Format_ARGB32_Premultiplied bitmap. A PNG that is not
// complete fails before the bitmap is allocated, and the bitmap is the only
// one alive while it is made.
bool DecodePng(const unsigned char* data, size_t length, QImage* bitmap);

// Encodes |bitmap| as a baseline JPEG of |quality| (1-100). Alpha is
// dropped. False, with |output| empty, when encoding fails.
bool EncodeJpeg(const QImage& bitmap, int quality, std::string* output);

}  // namespace image_codec

#endif  // CORE_IMAGECODEC_H_
