#ifndef CORE_IMAGE_IMAGE_CODEC_INTERNAL_H_
#define CORE_IMAGE_IMAGE_CODEC_INTERNAL_H_

// Pieces of the JPEG decoder kept apart from ImageCodec.cc: the store of a
// multi-scan file's coefficients at the size the decoding needs, and the
// picking of a progressive file's DC scans. Only the codec includes this.

#include <stddef.h>
#include <stdio.h>

#include <string>

#include <jpeglib.h>

#include "base/basictypes.h"
#include "core/image/image_codec.h"

namespace image_codec {
namespace internal {

// True when a picture of width x height is empty or above the limits.
bool TooManyPixels(int64 width, int64 height, const DecodeLimits& limits);

// Walks a PNG's chunks (not inflating them) up to its end chunk: kNone when
// the header is sound and within |limits| and every chunk is whole; then
// |width| and |height| get the picture's size.
DecodeFailure CheckPngChunks(const unsigned char* data, size_t length, const DecodeLimits& limits,
                             uint32* width, uint32* height);

// Who inflates a PNG's image data: our own inflater, interlaced or not,
// where the chunks before the data are whole (kOwn, as DecodePngRows does),
// or libpng's zlib always (kLibpng, the reference the other is held to). |inflated_here|,
// when given, says whether our own inflater read the image data.
enum class PngInflater { kOwn, kLibpng };
bool DecodePngRowsWith(const unsigned char* data, size_t length, RowConsumer* consumer,
                       DecodeFailure* why, PngInflater inflater, bool* inflated_here = nullptr);

// Holds a multi-scan (progressive or non-interleaved) JPEG's coefficients in
// place of libjpeg's whole-picture block arrays, which take 128 bytes a block
// of every component. A decoding at scale N/8 reads only the N x N lowest
// coefficients of a block, so only those are kept (2 bytes each) and, where a
// refinement scan may still come, one bit a coefficient for the others: a
// refinement reads a correction bit for each coefficient already non-zero,
// so the decoder must go on seeing which ones are. A decoding at 1/8 may keep
// the DC coefficients alone (|dc_only|), its AC scans having been left out.
//
// The arrays are handed to libjpeg a band of rows at a time, unpacked into
// whole blocks; a band written to is packed back when another is asked for.
class JpegCoefficientStore {
 public:
  JpegCoefficientStore();
  ~JpegCoefficientStore();

  // The bytes the store takes for |cinfo| at the scale its
  // jpeg_calc_output_dimensions last worked out.
  static uint64 BytesNeeded(j_decompress_ptr cinfo, bool dc_only);

  // Takes over the block arrays of |cinfo| (its header read, before
  // jpeg_start_decompress). The store outlives the decompressor's use of it;
  // cinfo->client_data points at it from here on.
  void Install(j_decompress_ptr cinfo, bool dc_only);

 private:
  struct Array;
  // What a band of rows is unpacked for.
  enum class BandUse { kReading, kWriting, kDcScan };

  static jvirt_barray_ptr RequestArray(j_common_ptr cinfo, int pool_id, boolean pre_zero,
                                       JDIMENSION blocks_per_row, JDIMENSION rows,
                                       JDIMENSION max_access);
  static void RealizeArrays(j_common_ptr cinfo);
  static JBLOCKARRAY AccessArray(j_common_ptr cinfo, jvirt_barray_ptr ptr, JDIMENSION start_row,
                                 JDIMENSION num_rows, boolean writable);
  static JpegCoefficientStore* Of(j_common_ptr cinfo);
  [[noreturn]] static void Fail(j_common_ptr cinfo, int code);

  void Unload(Array* array);
  void Load(Array* array, JDIMENSION start_row, JDIMENSION num_rows, BandUse use);

  bool dc_only_ = false;
  bool refinement_ = false;
  int keep_[MAX_COMPONENTS] = {};
  Array* arrays_;
  int array_count_ = 0;
  void (*realize_others_)(j_common_ptr) = nullptr;

  JpegCoefficientStore(const JpegCoefficientStore&) = delete;
  JpegCoefficientStore& operator=(const JpegCoefficientStore&) = delete;
};

// What picking a progressive file's DC scans found.
struct DcScans {
  std::string bytes;  // the file with its AC scans left out, ending in an EOI
  // The data ends inside a DC scan or a segment, or it ends (at an end
  // marker or without one) while some coefficient has not had all its
  // scans: a file cut off. (Cut
  // inside its last scan, an AC one, it is taken whole: the end of that
  // scan cannot be told from a missing end marker without decoding it, and
  // a decoding at 1/8 does not use it.)
  bool cut_off = false;
  int scans = 0;  // of the whole file
};

// Copies a progressive JPEG without its AC scans (every other segment as it
// is): a decoding at 1/8 uses the DC coefficients alone, and the AC scans,
// most of the file's data and work, are then skipped unread. False when the
// segments cannot be walked (the decoder then reads the file as it is).
bool ExtractDcScans(const unsigned char* data, size_t length, DcScans* out);

}  // namespace internal
}  // namespace image_codec

#endif  // CORE_IMAGE_IMAGE_CODEC_INTERNAL_H_
