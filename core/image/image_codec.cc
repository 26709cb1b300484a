#include "core/image/image_codec.h"

#include <setjmp.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <mutex>
#include <new>
#include <vector>

#include <jerror.h>
#include <jpeglib.h>
#include <png.h>

#include "base/logging.h"
#include "core/image/image_codec_internal.h"

namespace image_codec {

namespace {

std::mutex g_limits_lock;
DecodeLimits g_limits;

// Scans a progressive JPEG may have. Each scan is a pass over some of the
// image's coefficients; real files have about ten.
const int kMaxJpegScans = 100;

struct JpegErrorManager {
  jpeg_error_mgr pub;
  jmp_buf jump;
  // The source ran out of bytes (libjpeg then feeds an end marker).
  bool data_ended = false;
  // Why the decoding was stopped on top of libjpeg's own errors.
  const char* refused = nullptr;
  DecodeFailure failure = DecodeFailure::kNone;
  // The scan last counted, and the pixels of all scans counted so far.
  int counted_scan = 0;
  uint64 scan_pixels = 0;
  uint64 max_scan_pixels = 0;
};

JpegErrorManager* ErrorsOf(j_common_ptr cinfo) {
  return reinterpret_cast<JpegErrorManager*>(cinfo->err);
}

void JpegErrorExit(j_common_ptr cinfo) { longjmp(ErrorsOf(cinfo)->jump, 1); }

void JpegRefuse(j_common_ptr cinfo, const char* why, DecodeFailure failure) {
  ErrorsOf(cinfo)->refused = why;
  ErrorsOf(cinfo)->failure = failure;
  JpegErrorExit(cinfo);
}

// Warnings are quiet, except that image data cut short is an error: the
// entropy decoder needed bits past the end of its segment, whether the file
// ended there or a marker came (an end marker written early, or a restart
// marker before its interval was whole). Only the Huffman decoder says so;
// the arithmetic one is looked after by JpegProgressMonitor.
void JpegEmitMessage(j_common_ptr cinfo, int msg_level) {
  if (msg_level != -1) return;
  JpegErrorManager* err = ErrorsOf(cinfo);
  if (err->pub.msg_code == JWRN_JPEG_EOF) {
    err->data_ended = true;
  } else if (err->pub.msg_code == JWRN_HIT_MARKER) {
    JpegRefuse(cinfo, "the image data ends early", DecodeFailure::kDamaged);
  }
}

void JpegQuietMessage(j_common_ptr) {}

void SetupErrorManager(JpegErrorManager* err) {
  jpeg_std_error(&err->pub);
  err->pub.error_exit = &JpegErrorExit;
  err->pub.emit_message = &JpegEmitMessage;
  err->pub.output_message = &JpegQuietMessage;
}

// What an error of libjpeg's own says of the file: a kind of JPEG this
// build does not read (12-bit, lossless, hierarchical, odd colour
// conversions, a size past libjpeg's own), or else damaged data.
DecodeFailure FailureOfJpegError(const JpegErrorManager& err) {
  if (err.failure != DecodeFailure::kNone) return err.failure;
  switch (err.pub.msg_code) {
    case JERR_IMAGE_TOO_BIG:
    case JERR_WIDTH_OVERFLOW: return DecodeFailure::kTooManyPixels;
    case JERR_ARITH_NOTIMPL:
    case JERR_BAD_PRECISION:
    case JERR_CCIR601_NOTIMPL:
    case JERR_COMPONENT_COUNT:
    case JERR_CONVERSION_NOTIMPL:
    case JERR_EMPTY_IMAGE:
    case JERR_NOT_COMPILED:
    case JERR_NOTIMPL:
    case JERR_OUT_OF_MEMORY:
    case JERR_SOF_UNSUPPORTED: return DecodeFailure::kUnsupported;
    default: return DecodeFailure::kDamaged;
  }
}

// Pixels of the components in the current scan (its 8x8 blocks x 64). A
// scan of DC coefficients alone reads one value a block and counts a
// quarter.
uint64 ScanPixels(j_decompress_ptr cinfo) {
  uint64 blocks = 0;
  for (int i = 0; i < cinfo->comps_in_scan && i < MAX_COMPS_IN_SCAN; ++i) {
    const jpeg_component_info* comp = cinfo->cur_comp_info[i];
    if (comp) blocks += static_cast<uint64>(comp->width_in_blocks) * comp->height_in_blocks;
  }
  const bool dc_alone = cinfo->progressive_mode && cinfo->Se == 0;
  return dc_alone ? blocks * 16 : blocks * 64;
}

// Called by libjpeg between pieces of work (each row of blocks): stops a
// file with too many scans or whose scans together pass over more pixels
// than the limit, counted as each scan starts; and an arithmetic-coded one
// whose data ran out, no end marker reached, before a scan's last row of
// blocks. That coder gives no warning of its own and feeds zeros past the
// end, and its encoder drops trailing zero bytes: a flat end may
// legitimately reach the end marker before the last row, so only a file
// without one is told from a whole one.
void JpegProgressMonitor(j_common_ptr common) {
  j_decompress_ptr cinfo = reinterpret_cast<j_decompress_ptr>(common);
  JpegErrorManager* err = ErrorsOf(common);
  if (cinfo->input_scan_number > kMaxJpegScans) {
    JpegRefuse(common, "too many scans", DecodeFailure::kUnsupported);
  }
  if (cinfo->input_scan_number != err->counted_scan) {
    err->counted_scan = cinfo->input_scan_number;
    err->scan_pixels += ScanPixels(cinfo);
    if (err->scan_pixels > err->max_scan_pixels) {
      JpegRefuse(common, "its scans pass over too many pixels", DecodeFailure::kUnsupported);
    }
  }
  if (cinfo->arith_code && err->data_ended && cinfo->input_iMCU_row + 1 < cinfo->total_iMCU_rows) {
    JpegRefuse(common, "the image data ends early", DecodeFailure::kDamaged);
  }
}

// Before anything is allocated for the pixels: the first scan codes every
// block of its components with at least one bit (a Huffman code is never
// shorter), so the bytes left must hold that many bits. A progressive file
// must begin with a scan of DC coefficients.
const char* CheckFirstScan(j_decompress_ptr cinfo) {
  if (cinfo->progressive_mode && cinfo->Ss != 0) return "the first scan holds no DC coefficients";
  if (cinfo->arith_code) {
    // An arithmetic coder may drop what it would write as zeros, but a scan
    // that codes AC coefficients starts with decisions that are never all
    // zero: data that is a marker at once is none.
    const JOCTET* next = cinfo->src->next_input_byte;
    const bool empty = cinfo->src->bytes_in_buffer < 2 ||
                       (next[0] == 0xFF && next[1] != 0x00 && (next[1] < 0xD0 || next[1] > 0xD7));
    if (empty && cinfo->Se > 0 && cinfo->total_iMCU_rows > 1) return "the image data is empty";
    return nullptr;
  }
  uint64 blocks = 0;
  for (int i = 0; i < cinfo->comps_in_scan; ++i) {
    const jpeg_component_info* comp = cinfo->cur_comp_info[i];
    if (!comp) continue;
    blocks += static_cast<uint64>(comp->width_in_blocks) * comp->height_in_blocks;
  }
  if (static_cast<uint64>(cinfo->src->bytes_in_buffer) * 8 < blocks) {
    return "the image data is too short for its size";
  }
  return nullptr;
}

// Runs |fn| (libjpeg calls only, no C++ objects of its own) under a setjmp;
// a libjpeg error returns false here and unwinds nothing but libjpeg's frames
// and |fn|'s.
template <typename Fn>
__attribute__((noinline)) bool Guarded(JpegErrorManager* err, Fn& fn) {
  if (setjmp(err->jump)) return false;
  fn();
  return true;
}

// libjpeg's output size for scale num/8.
int64 ScaledSize(int64 size, int num) { return (size * num + 7) / 8; }

// The smallest scale that covers the size needed, or, where that holds more
// than |max_pixels| (0: no maximum), the largest that does not.
int ChooseScale(int64 width, int64 height, int64 need_width, int64 need_height, int64 max_pixels) {
  int num = 8;
  for (int n = 1; n < 8; ++n) {
    if (ScaledSize(width, n) >= need_width && ScaledSize(height, n) >= need_height) {
      num = n;
      break;
    }
  }
  while (num > 1 && max_pixels > 0 &&
         ScaledSize(width, num) * ScaledSize(height, num) > max_pixels) {
    --num;
  }
  return num;
}

// True when some coefficient of a progressive file has not had all its
// scans (never coded, or its last bits never refined).
bool ProgressionIncomplete(j_decompress_ptr cinfo) {
  if (!cinfo->progressive_mode || !cinfo->coef_bits) return false;
  for (int c = 0; c < cinfo->num_components; ++c) {
    for (int k = 0; k < DCTSIZE2; ++k) {
      if (cinfo->coef_bits[c][k] != 0) return true;
    }
  }
  return false;
}

// Adobe CMYK JPEGs store inverted values; plain ones do not.
void CmykRowToRgb32(const unsigned char* src, uint32* dst, int width, bool inverted) {
  for (int x = 0; x < width; ++x, src += 4) {
    unsigned c = src[0], m = src[1], y = src[2], k = src[3];
    if (!inverted) {
      c = 255 - c;
      m = 255 - m;
      y = 255 - y;
      k = 255 - k;
    }
    unsigned r = c * k / 255, g = m * k / 255, b = y * k / 255;
    dst[x] = 0xFF000000u | (r << 16) | (g << 8) | b;
  }
}

// A JPEG's header read by libjpeg: kNone, or why it cannot be decoded.
DecodeFailure CheckJpegHeader(const unsigned char* data, size_t length,
                              const DecodeLimits& limits) {
  jpeg_decompress_struct cinfo;
  memset(&cinfo, 0, sizeof(cinfo));
  JpegErrorManager err;
  SetupErrorManager(&err);
  cinfo.err = &err.pub;
  int header = JPEG_SUSPENDED;
  auto read_header = [&]() {
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(length));
    header = jpeg_read_header(&cinfo, TRUE);
  };
  DecodeFailure failure = DecodeFailure::kNone;
  if (!Guarded(&err, read_header)) {
    failure = FailureOfJpegError(err);
  } else if (header != JPEG_HEADER_OK) {
    failure = DecodeFailure::kDamaged;
  } else if (internal::TooManyPixels(cinfo.image_width, cinfo.image_height, limits)) {
    failure = DecodeFailure::kTooManyPixels;
  }
  jpeg_destroy_decompress(&cinfo);
  return failure;
}

}  // namespace

namespace internal {

bool TooManyPixels(int64 width, int64 height, const DecodeLimits& limits) {
  return width <= 0 || height <= 0 || width * height > kMaxDecodePixels ||
         width * height > limits.max_pixels;
}

}  // namespace internal

DecodeLimits GetDecodeLimits() {
  std::lock_guard<std::mutex> lock(g_limits_lock);
  return g_limits;
}

void SetDecodeLimits(const DecodeLimits& limits) {
  std::lock_guard<std::mutex> lock(g_limits_lock);
  g_limits = limits;
}

DecodeFailure CheckImageHeader(const unsigned char* data, size_t length) {
  if (!data || length < 8) return DecodeFailure::kUnsupported;
  const DecodeLimits limits = GetDecodeLimits();
  if (png_sig_cmp(const_cast<png_bytep>(data), 0, 8) == 0) {
    uint32 width = 0;
    uint32 height = 0;
    return internal::CheckPngChunks(data, length, limits, &width, &height);
  }
  if (data[0] == 0xFF && data[1] == 0xD8) return CheckJpegHeader(data, length, limits);
  return DecodeFailure::kUnsupported;
}

bool OverPixelLimit(const unsigned char* data, size_t length) {
  return CheckImageHeader(data, length) == DecodeFailure::kTooManyPixels;
}

namespace {

bool DecodeJpegRowsOnce(const unsigned char* data, size_t length, RowConsumer* consumer,
                        DecodeFailure* failure) {
  const DecodeLimits limits = GetDecodeLimits();
  // Both outlive the decompressor's use of them.
  internal::JpegCoefficientStore store;
  internal::DcScans dc_scans;

  jpeg_decompress_struct cinfo;
  memset(&cinfo, 0, sizeof(cinfo));
  JpegErrorManager err;
  SetupErrorManager(&err);
  err.max_scan_pixels = static_cast<uint64>(std::max<int64>(0, limits.max_jpeg_scan_pixels));
  cinfo.err = &err.pub;

  jpeg_progress_mgr progress;
  memset(&progress, 0, sizeof(progress));
  progress.progress_monitor = &JpegProgressMonitor;

  const unsigned char* source = data;
  size_t source_length = length;
  bool created = false;
  int header = JPEG_SUSPENDED;
  auto read_header = [&]() {
    if (!created) {
      jpeg_create_decompress(&cinfo);
      created = true;
      cinfo.progress = &progress;
    } else {
      jpeg_abort_decompress(&cinfo);
    }
    jpeg_mem_src(&cinfo, source, static_cast<unsigned long>(source_length));
    header = jpeg_read_header(&cinfo, TRUE);
  };
  bool ok = Guarded(&err, read_header) && header == JPEG_HEADER_OK;
  if (ok && internal::TooManyPixels(cinfo.image_width, cinfo.image_height, limits)) {
    err.refused = "too many pixels";
    err.failure = DecodeFailure::kTooManyPixels;
    ok = false;
  }
  if (ok && (err.refused = CheckFirstScan(&cinfo))) {
    err.failure = DecodeFailure::kDamaged;
    ok = false;
  }

  bool multi_scan = false;
  bool dc_only = false;
  if (ok) {
    const int64 full_width = cinfo.image_width;
    const int64 full_height = cinfo.image_height;
    int32 need_width = static_cast<int32>(full_width);
    int32 need_height = static_cast<int32>(full_height);
    consumer->NeedSize(static_cast<int32>(full_width), static_cast<int32>(full_height), &need_width,
                       &need_height);
    int num = ChooseScale(full_width, full_height, need_width, need_height, consumer->MaxPixels());
    multi_scan = jpeg_has_multiple_scans(&cinfo);
    if (multi_scan) {
      // Every coefficient is held until the last scan is in: at a smaller
      // scale where the memory they take at this one is too much.
      const uint64 budget = static_cast<uint64>(std::max<int64>(0, limits.max_jpeg_memory));
      uint64 bytes = 0;
      auto measure = [&]() {
        cinfo.scale_num = num;
        cinfo.scale_denom = 8;
        jpeg_calc_output_dimensions(&cinfo);
        bytes =
            internal::JpegCoefficientStore::BytesNeeded(&cinfo, cinfo.progressive_mode && num == 1);
      };
      while ((ok = Guarded(&err, measure)) && bytes > budget && num > 1) --num;
      if (ok && bytes > budget) {
        err.refused = "its coefficients take more memory than the limit";
        err.failure = DecodeFailure::kUnsupported;
        ok = false;
      }
      // At 1/8 a progressive file's AC scans count for nothing: they are
      // left out unread when its segments can be walked.
      dc_only = ok && cinfo.progressive_mode && num == 1 &&
                internal::ExtractDcScans(data, length, &dc_scans);
      if (ok && !dc_only && num == 1 && cinfo.progressive_mode &&
          internal::JpegCoefficientStore::BytesNeeded(&cinfo, false) > budget) {
        err.refused = "its coefficients take more memory than the limit";
        err.failure = DecodeFailure::kUnsupported;
        ok = false;
      }
      if (dc_only && dc_scans.cut_off) {
        err.refused = "the image data ends early";
        err.failure = DecodeFailure::kDamaged;
        ok = false;
      } else if (dc_only && dc_scans.scans > kMaxJpegScans) {
        // Left out or not, as many as any file may have.
        err.refused = "too many scans";
        err.failure = DecodeFailure::kUnsupported;
        ok = false;
      }
      if (ok && dc_only) {
        source = reinterpret_cast<const unsigned char*>(dc_scans.bytes.data());
        source_length = dc_scans.bytes.size();
        ok = Guarded(&err, read_header) && header == JPEG_HEADER_OK;
        if (ok && (err.refused = CheckFirstScan(&cinfo))) {
          err.failure = DecodeFailure::kDamaged;
          ok = false;
        }
      }
    }
    if (ok) {
      cinfo.scale_num = num;
      cinfo.scale_denom = 8;
      // Smoothing guesses coefficients a file left out, from the rows
      // around: it would read more of the store than one band.
      cinfo.do_block_smoothing = FALSE;
      if (multi_scan) store.Install(&cinfo, dc_only);
    }
  }

  bool cmyk = false;
  if (ok) {
    cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
    cinfo.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGRX;
    auto start = [&]() { jpeg_start_decompress(&cinfo); };
    ok = Guarded(&err, start);
    // Every scan of a multi-scan file is in: one cut off between scans, or
    // whose end marker came before its last scan, left coefficients
    // unfinished.
    if (ok && !dc_only && ProgressionIncomplete(&cinfo)) {
      err.refused = "the image data ends before its last scan";
      err.failure = DecodeFailure::kDamaged;
      ok = false;
    }
    if (ok && !consumer->Begin(static_cast<int32>(cinfo.output_width),
                               static_cast<int32>(cinfo.output_height))) {
      err.failure = DecodeFailure::kStopped;
      ok = false;
    }
  }
  if (ok) {
    const size_t width = cinfo.output_width;
    std::vector<unsigned char> raw(width * 4);
    std::vector<uint32> converted(cmyk ? width : 0);
    const bool inverted = cinfo.saw_Adobe_marker;
    unsigned char* raw_row = raw.data();
    JDIMENSION got = 0;
    auto read_row = [&]() { got = jpeg_read_scanlines(&cinfo, &raw_row, 1); };
    while (ok && cinfo.output_scanline < cinfo.output_height) {
      ok = Guarded(&err, read_row) && got == 1;
      if (!ok) break;
      const uint32* row = reinterpret_cast<const uint32*>(raw.data());
      if (cmyk) {
        CmykRowToRgb32(raw.data(), converted.data(), static_cast<int>(width), inverted);
        row = converted.data();
      }
      if (!consumer->Row(row)) {
        err.failure = DecodeFailure::kStopped;
        ok = false;
      }
    }
  }
  if (!ok) *failure = FailureOfJpegError(err);
  if (err.refused) {
    LOG(WARNING) << "JPEG of " << cinfo.image_width << "x" << cinfo.image_height
                 << " refused: " << err.refused;
  }
  if (created) jpeg_destroy_decompress(&cinfo);
  return ok;
}

}  // namespace

bool DecodeJpegRows(const unsigned char* data, size_t length, RowConsumer* consumer,
                    DecodeFailure* why) {
  DecodeFailure failure = DecodeFailure::kNone;
  bool ok = false;
  if (!data || length == 0 || !consumer) {
    failure = DecodeFailure::kUnsupported;
  } else {
    ok = DecodeJpegRowsOnce(data, length, consumer, &failure);
  }
  if (why) *why = ok ? DecodeFailure::kNone : failure;
  return ok;
}

namespace {

// Collects the rows into a bitmap of |format|, of at most the limit's
// bitmap pixels.
class BitmapConsumer : public RowConsumer {
 public:
  BitmapConsumer(const DecodeSizeHint& hint, QImage::Format format)
      : hint_(hint), format_(format), max_pixels_(GetDecodeLimits().max_bitmap_pixels) {}
  void NeedSize(int32 width, int32 height, int32* need_width, int32* need_height) override {
    width_ = width;
    height_ = height;
    if (hint_) hint_(width, height, need_width, need_height);
  }
  int64 MaxPixels() const override { return max_pixels_; }
  bool Begin(int32 width, int32 height) override {
    bitmap_ = QImage(width, height, format_);
    return !bitmap_.isNull();
  }
  bool Row(const uint32* pixels) override {
    if (y_ >= bitmap_.height()) return false;
    memcpy(bitmap_.scanLine(y_++), pixels, static_cast<size_t>(bitmap_.width()) * 4);
    return true;
  }
  const QImage& bitmap() const { return bitmap_; }
  int32 width() const { return width_; }
  int32 height() const { return height_; }

 private:
  const DecodeSizeHint& hint_;
  const QImage::Format format_;
  const int64 max_pixels_;
  QImage bitmap_;
  int y_ = 0;
  int32 width_ = 0;
  int32 height_ = 0;
};

}  // namespace

bool DecodeJpeg(const unsigned char* data, size_t length, const DecodeSizeHint& hint,
                QImage* bitmap, int32* width, int32* height) {
  if (!bitmap) return false;
  BitmapConsumer consumer(hint, QImage::Format_RGB32);
  if (!DecodeJpegRows(data, length, &consumer)) return false;
  *bitmap = consumer.bitmap();
  if (width) *width = consumer.width();
  if (height) *height = consumer.height();
  return true;
}

bool DecodePng(const unsigned char* data, size_t length, QImage* bitmap, const DecodeSizeHint& hint,
               int32* width, int32* height) {
  if (!data || length == 0 || !bitmap) return false;
  BitmapConsumer consumer(hint, QImage::Format_ARGB32_Premultiplied);
  if (!DecodePngRows(data, length, &consumer)) return false;
  *bitmap = consumer.bitmap();
  if (width) *width = consumer.width();
  if (height) *height = consumer.height();
  return true;
}

namespace {

// libjpeg's output into a buffer of the encoder's own, grown as needed.
struct StringDestination {
  jpeg_destination_mgr pub;
  std::string* bytes = nullptr;
};

const size_t kFirstOutputBytes = 16384;

void StartOutput(j_compress_ptr cinfo) {
  StringDestination* dest = reinterpret_cast<StringDestination*>(cinfo->dest);
  dest->bytes->clear();
  bool grown = true;
  try {
    dest->bytes->resize(kFirstOutputBytes);
  } catch (const std::bad_alloc&) {
    grown = false;
  }
  if (!grown) {
    cinfo->err->msg_code = JERR_OUT_OF_MEMORY;
    (*cinfo->err->error_exit)(reinterpret_cast<j_common_ptr>(cinfo));
  }
  dest->pub.next_output_byte = reinterpret_cast<JOCTET*>(&(*dest->bytes)[0]);
  dest->pub.free_in_buffer = dest->bytes->size();
}

boolean GrowOutput(j_compress_ptr cinfo) {
  StringDestination* dest = reinterpret_cast<StringDestination*>(cinfo->dest);
  // libjpeg asks only once the buffer is full.
  const size_t used = dest->bytes->size();
  bool grown = true;
  try {
    dest->bytes->resize(used * 2);
  } catch (const std::bad_alloc&) {
    grown = false;
  }
  if (!grown) {
    cinfo->err->msg_code = JERR_OUT_OF_MEMORY;
    (*cinfo->err->error_exit)(reinterpret_cast<j_common_ptr>(cinfo));
  }
  dest->pub.next_output_byte = reinterpret_cast<JOCTET*>(&(*dest->bytes)[used]);
  dest->pub.free_in_buffer = dest->bytes->size() - used;
  return TRUE;
}

void EndOutput(j_compress_ptr cinfo) {
  StringDestination* dest = reinterpret_cast<StringDestination*>(cinfo->dest);
  dest->bytes->resize(dest->bytes->size() - dest->pub.free_in_buffer);
}

}  // namespace

struct JpegRowEncoder::Impl {
  jpeg_compress_struct cinfo;
  JpegErrorManager err;
  // Written only through |destination|; freed with the encoder whatever
  // happened to the image.
  std::string bytes;
  StringDestination destination;
  bool created = false;
  bool started = false;
  bool failed = false;
};

JpegRowEncoder::JpegRowEncoder() : impl_(new Impl) {
  memset(&impl_->cinfo, 0, sizeof(impl_->cinfo));
  SetupErrorManager(&impl_->err);
  impl_->cinfo.err = &impl_->err.pub;
  memset(&impl_->destination.pub, 0, sizeof(impl_->destination.pub));
  impl_->destination.pub.init_destination = &StartOutput;
  impl_->destination.pub.empty_output_buffer = &GrowOutput;
  impl_->destination.pub.term_destination = &EndOutput;
  impl_->destination.bytes = &impl_->bytes;
}

JpegRowEncoder::~JpegRowEncoder() {
  if (impl_->created) jpeg_destroy_compress(&impl_->cinfo);
  delete impl_;
}

bool JpegRowEncoder::Start(int32 width, int32 height, int quality) {
  Impl* d = impl_;
  if (d->created || width <= 0 || height <= 0 ||
      static_cast<int64>(width) * height > kMaxDecodePixels) {
    d->failed = true;
    return false;
  }
  auto start = [&]() {
    jpeg_create_compress(&d->cinfo);
    d->created = true;
    d->cinfo.dest = &d->destination.pub;
    d->cinfo.image_width = static_cast<JDIMENSION>(width);
    d->cinfo.image_height = static_cast<JDIMENSION>(height);
    d->cinfo.input_components = 4;
    d->cinfo.in_color_space = JCS_EXT_BGRX;
    jpeg_set_defaults(&d->cinfo);
    jpeg_set_quality(&d->cinfo, quality, TRUE);
    jpeg_start_compress(&d->cinfo, TRUE);
  };
  d->started = Guarded(&d->err, start);
  d->failed = !d->started;
  return d->started;
}

bool JpegRowEncoder::WriteRow(const uint32* pixels) {
  Impl* d = impl_;
  if (!d->started || d->failed || !pixels || d->cinfo.next_scanline >= d->cinfo.image_height) {
    d->failed = true;
    return false;
  }
  JSAMPROW row = reinterpret_cast<JSAMPROW>(const_cast<uint32*>(pixels));
  auto write = [&]() { jpeg_write_scanlines(&d->cinfo, &row, 1); };
  if (!Guarded(&d->err, write)) d->failed = true;
  return !d->failed;
}

bool JpegRowEncoder::Finish(std::string* output) {
  Impl* d = impl_;
  if (output) output->clear();
  if (!output || !d->started || d->failed || d->cinfo.next_scanline != d->cinfo.image_height) {
    return false;
  }
  auto finish = [&]() { jpeg_finish_compress(&d->cinfo); };
  if (!Guarded(&d->err, finish)) {
    d->failed = true;
    return false;
  }
  output->swap(d->bytes);
  d->bytes.clear();
  return !output->empty();
}

bool EncodeJpeg(const QImage& bitmap, int quality, std::string* output) {
  if (!output) return false;
  output->clear();
  if (bitmap.isNull()) return false;
  QImage source = bitmap;
  if (source.format() != QImage::Format_RGB32 &&
      source.format() != QImage::Format_ARGB32_Premultiplied) {
    source = source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (source.isNull()) return false;
  }
  JpegRowEncoder encoder;
  if (!encoder.Start(source.width(), source.height(), quality)) return false;
  for (int y = 0; y < source.height(); ++y) {
    if (!encoder.WriteRow(reinterpret_cast<const uint32*>(source.constScanLine(y)))) return false;
  }
  return encoder.Finish(output);
}

}  // namespace image_codec
