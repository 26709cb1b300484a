#include "core/ImageCodec.h"

#include <setjmp.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <vector>

#include <jpeglib.h>
#include <jerror.h>
#include <png.h>

#include "base/logging.h"

namespace image_codec {

namespace {

// Coefficient buffers of progressive JPEGs and the like may not grow past
// this; an image that needs more fails to decode.
const long kMaxJpegMemory = 512L * 1024 * 1024;

// Scans a progressive JPEG may have. Each scan is a pass over all of the
// image's coefficients; real files have about ten.
const int kMaxJpegScans = 100;

struct JpegErrorManager {
  jpeg_error_mgr pub;
  jmp_buf jump;
  // The source ran out of bytes (libjpeg then feeds an end marker).
  bool data_ended = false;
  // Why the decoding was stopped on top of libjpeg's own errors.
  const char* refused = nullptr;
};

void JpegErrorExit(j_common_ptr cinfo) {
  longjmp(reinterpret_cast<JpegErrorManager*>(cinfo->err)->jump, 1);
}

void JpegRefuse(j_common_ptr cinfo, const char* why) {
  reinterpret_cast<JpegErrorManager*>(cinfo->err)->refused = why;
  JpegErrorExit(cinfo);
}

// Warnings are quiet, except that image data cut short by the end of the
// file is an error: the entropy decoder needed bits past the last byte.
void JpegEmitMessage(j_common_ptr cinfo, int msg_level) {
  if (msg_level != -1) return;
  JpegErrorManager* err = reinterpret_cast<JpegErrorManager*>(cinfo->err);
  if (err->pub.msg_code == JWRN_JPEG_EOF) {
    err->data_ended = true;
  } else if (err->pub.msg_code == JWRN_HIT_MARKER && err->data_ended) {
    JpegRefuse(cinfo, "the image data ends early");
  }
}

void JpegQuietMessage(j_common_ptr) {}

void SetupErrorManager(JpegErrorManager* err) {
  jpeg_std_error(&err->pub);
  err->pub.error_exit = &JpegErrorExit;
  err->pub.emit_message = &JpegEmitMessage;
  err->pub.output_message = &JpegQuietMessage;
}

// Called by libjpeg between pieces of work: stops a file with too many
// scans, and an arithmetic-coded one whose data ended inside a scan (that
// coder gives no warning of its own).
void JpegProgressMonitor(j_common_ptr common) {
  j_decompress_ptr cinfo = reinterpret_cast<j_decompress_ptr>(common);
  if (cinfo->input_scan_number > kMaxJpegScans) JpegRefuse(common, "too many scans");
  const JpegErrorManager* err = reinterpret_cast<const JpegErrorManager*>(common->err);
  if (cinfo->arith_code && err->data_ended && cinfo->input_iMCU_row < cinfo->total_iMCU_rows) {
    JpegRefuse(common, "the image data ends early");
  }
}

// Before anything is allocated for the pixels: the first scan codes every
// block of its components with at least one bit (a Huffman code is never
// shorter), so the bytes left must hold that many bits. A progressive file
// must begin with a scan of DC coefficients.
const char* CheckFirstScan(j_decompress_ptr cinfo) {
  if (cinfo->progressive_mode && cinfo->Ss != 0) return "the first scan holds no DC coefficients";
  if (cinfo->arith_code) return nullptr;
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

bool TooLarge(int64 width, int64 height) {
  return width <= 0 || height <= 0 || width * height > kMaxDecodePixels;
}

// libjpeg's output size for scale num/8.
int64 ScaledSize(int64 size, int num) { return (size * num + 7) / 8; }

int ChooseScale(int64 width, int64 height, int64 need_width, int64 need_height) {
  for (int num = 1; num < 8; ++num) {
    if (ScaledSize(width, num) >= need_width && ScaledSize(height, num) >= need_height) return num;
  }
  return 8;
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

}  // namespace

bool DecodeJpegRows(const unsigned char* data, size_t length, JpegRowConsumer* consumer) {
  if (!data || length == 0 || !consumer) return false;
  jpeg_decompress_struct cinfo;
  memset(&cinfo, 0, sizeof(cinfo));
  JpegErrorManager err;
  SetupErrorManager(&err);
  cinfo.err = &err.pub;

  jpeg_progress_mgr progress;
  memset(&progress, 0, sizeof(progress));
  progress.progress_monitor = &JpegProgressMonitor;

  int header = JPEG_SUSPENDED;
  auto read_header = [&]() {
    jpeg_create_decompress(&cinfo);
    cinfo.mem->max_memory_to_use = kMaxJpegMemory;
    cinfo.progress = &progress;
    jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(length));
    header = jpeg_read_header(&cinfo, TRUE);
  };
  bool ok = Guarded(&err, read_header) && header == JPEG_HEADER_OK &&
            !TooLarge(cinfo.image_width, cinfo.image_height);
  if (ok) err.refused = CheckFirstScan(&cinfo);
  ok = ok && !err.refused;

  bool cmyk = false;
  if (ok) {
    const int64 full_width = cinfo.image_width;
    const int64 full_height = cinfo.image_height;
    int32 need_width = static_cast<int32>(full_width);
    int32 need_height = static_cast<int32>(full_height);
    consumer->NeedSize(static_cast<int32>(full_width), static_cast<int32>(full_height),
                       &need_width, &need_height);
    cinfo.scale_num = ChooseScale(full_width, full_height, need_width, need_height);
    cinfo.scale_denom = 8;
    cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
    cinfo.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGRX;
    auto start = [&]() { jpeg_start_decompress(&cinfo); };
    ok = Guarded(&err, start) &&
         consumer->Begin(static_cast<int32>(cinfo.output_width),
                         static_cast<int32>(cinfo.output_height));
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
      ok = consumer->Row(row);
    }
  }
  if (err.refused) {
    LOG(WARNING) << "JPEG of " << cinfo.image_width << "x" << cinfo.image_height
                 << " refused: " << err.refused;
  }
  jpeg_destroy_decompress(&cinfo);
  return ok;
}

namespace {

// Collects the rows into a bitmap.
class BitmapConsumer : public JpegRowConsumer {
 public:
  explicit BitmapConsumer(const DecodeSizeHint& hint) : hint_(hint) {}
  void NeedSize(int32 width, int32 height, int32* need_width, int32* need_height) override {
    width_ = width;
    height_ = height;
    if (hint_) hint_(width, height, need_width, need_height);
  }
  bool Begin(int32 width, int32 height) override {
    bitmap_ = QImage(width, height, QImage::Format_RGB32);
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
  QImage bitmap_;
  int y_ = 0;
  int32 width_ = 0;
  int32 height_ = 0;
};

}  // namespace

bool DecodeJpeg(const unsigned char* data, size_t length, const DecodeSizeHint& hint,
                QImage* bitmap, int32* width, int32* height) {
  if (!bitmap) return false;
  BitmapConsumer consumer(hint);
  if (!DecodeJpegRows(data, length, &consumer)) return false;
  *bitmap = consumer.bitmap();
  if (width) *width = consumer.width();
  if (height) *height = consumer.height();
  return true;
}

namespace {

struct PngCheckState {
  bool ended = false;
  uint32 width = 0;
  uint32 height = 0;
  uint64 rows = 0;           // rows the decoder delivered, of every pass
  uint64 expected_rows = 0;  // rows the image has, of every pass
};

void PngErrorExit(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void PngQuietWarning(png_structp, png_const_charp) {}

// Rows the progressive reader delivers: one per row, or, when interlaced,
// one per row of each of the seven passes that has pixels.
uint64 PngRowsToDeliver(uint32 width, uint32 height, bool interlaced) {
  if (!interlaced) return height;
  uint64 rows = 0;
  for (int pass = 0; pass < 7; ++pass) {
    if (PNG_PASS_COLS(width, pass) == 0) continue;
    rows += PNG_PASS_ROWS(height, pass);
  }
  return rows;
}

void OnPngInfo(png_structp png, png_infop info) {
  PngCheckState* state = static_cast<PngCheckState*>(png_get_progressive_ptr(png));
  png_uint_32 width = png_get_image_width(png, info);
  png_uint_32 height = png_get_image_height(png, info);
  if (TooLarge(width, height)) png_error(png, "image too large");
  state->width = width;
  state->height = height;
  state->expected_rows =
      PngRowsToDeliver(width, height, png_get_interlace_type(png, info) != PNG_INTERLACE_NONE);
  png_start_read_image(png);
}

void OnPngRow(png_structp png, png_bytep, png_uint_32, int) {
  ++static_cast<PngCheckState*>(png_get_progressive_ptr(png))->rows;
}

void OnPngEnd(png_structp png, png_infop) {
  static_cast<PngCheckState*>(png_get_progressive_ptr(png))->ended = true;
}

__attribute__((noinline)) bool GuardedPngProcess(png_structp png, png_infop info,
                                                 const unsigned char* data, size_t length) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_process_data(png, info, const_cast<png_bytep>(data), length);
  return true;
}

}  // namespace

bool CheckPngComplete(const unsigned char* data, size_t length, int32* width, int32* height) {
  if (!data || length < 8 || png_sig_cmp(const_cast<png_bytep>(data), 0, 8) != 0) return false;
  PngCheckState state;
  png_structp png =
      png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, &PngErrorExit, &PngQuietWarning);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    return false;
  }
  png_set_progressive_read_fn(png, &state, &OnPngInfo, &OnPngRow, &OnPngEnd);
  bool ok = GuardedPngProcess(png, info, data, length);
  png_destroy_read_struct(&png, &info, nullptr);
  if (!ok || !state.ended || state.width == 0 || state.height == 0) return false;
  if (state.rows < state.expected_rows) {
    LOG(WARNING) << "PNG of " << state.width << "x" << state.height << " refused: its data ends after "
                 << state.rows << " of " << state.expected_rows << " rows";
    return false;
  }
  if (width) *width = static_cast<int32>(state.width);
  if (height) *height = static_cast<int32>(state.height);
  return true;
}

bool DecodePng(const unsigned char* data, size_t length, QImage* bitmap) {
  if (!data || length == 0 || !bitmap) return false;
  // The whole stream is checked before the bitmap is allocated.
  if (!CheckPngComplete(data, length, nullptr, nullptr)) return false;
  png_image image;
  memset(&image, 0, sizeof(image));
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, data, length)) return false;
  if (TooLarge(image.width, image.height)) {
    png_image_free(&image);
    return false;
  }
  image.format = PNG_FORMAT_BGRA;
  QImage result(static_cast<int>(image.width), static_cast<int>(image.height),
                QImage::Format_ARGB32);
  if (result.isNull()) {
    png_image_free(&image);
    return false;
  }
  if (!png_image_finish_read(&image, nullptr, result.bits(),
                             static_cast<png_int_32>(result.bytesPerLine()), nullptr)) {
    png_image_free(&image);
    return false;
  }
  // In place: no second bitmap.
  result.convertTo(QImage::Format_ARGB32_Premultiplied);
  if (result.isNull() || result.format() != QImage::Format_ARGB32_Premultiplied) return false;
  *bitmap = std::move(result);
  return true;
}

struct JpegRowEncoder::Impl {
  jpeg_compress_struct cinfo;
  JpegErrorManager err;
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  bool created = false;
  bool started = false;
  bool failed = false;
};

JpegRowEncoder::JpegRowEncoder() : impl_(new Impl) {
  memset(&impl_->cinfo, 0, sizeof(impl_->cinfo));
  SetupErrorManager(&impl_->err);
  impl_->cinfo.err = &impl_->err.pub;
}

JpegRowEncoder::~JpegRowEncoder() {
  if (impl_->created) jpeg_destroy_compress(&impl_->cinfo);
  free(impl_->buffer);
  delete impl_;
}

bool JpegRowEncoder::Start(int32 width, int32 height, int quality) {
  Impl* d = impl_;
  if (d->created || width <= 0 || height <= 0 || TooLarge(width, height)) {
    d->failed = true;
    return false;
  }
  auto start = [&]() {
    jpeg_create_compress(&d->cinfo);
    d->created = true;
    jpeg_mem_dest(&d->cinfo, &d->buffer, &d->size);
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
  if (!d->started || d->failed || !pixels ||
      d->cinfo.next_scanline >= d->cinfo.image_height) {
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
  if (!output || !d->started || d->failed ||
      d->cinfo.next_scanline != d->cinfo.image_height) {
    return false;
  }
  auto finish = [&]() { jpeg_finish_compress(&d->cinfo); };
  if (!Guarded(&d->err, finish)) {
    d->failed = true;
    return false;
  }
  if (d->buffer && d->size > 0) output->assign(reinterpret_cast<const char*>(d->buffer), d->size);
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
