#include "core/ImageCodec.h"

#include <setjmp.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <mutex>
#include <vector>

#include <jerror.h>
#include <jpeglib.h>
#include <png.h>

#include "base/logging.h"

namespace image_codec {

namespace {

std::mutex g_limits_lock;
DecodeLimits g_limits;

// Scans a progressive JPEG may have. Each scan is a pass over some of the
// image's coefficients; real files have about ten.
const int kMaxJpegScans = 100;

// The end-of-image marker.
const int kJpegEoi = 0xD9;

struct JpegErrorManager {
  jpeg_error_mgr pub;
  jmp_buf jump;
  // The source ran out of bytes (libjpeg then feeds an end marker).
  bool data_ended = false;
  // Why the decoding was stopped on top of libjpeg's own errors.
  const char* refused = nullptr;
  // The scan last counted, and the pixels of all scans counted so far.
  int counted_scan = 0;
  uint64 scan_pixels = 0;
  uint64 max_scan_pixels = 0;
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

// Pixels of the components in the current scan (its 8x8 blocks x 64).
uint64 ScanPixels(j_decompress_ptr cinfo) {
  uint64 blocks = 0;
  for (int i = 0; i < cinfo->comps_in_scan && i < MAX_COMPS_IN_SCAN; ++i) {
    const jpeg_component_info* comp = cinfo->cur_comp_info[i];
    if (comp) blocks += static_cast<uint64>(comp->width_in_blocks) * comp->height_in_blocks;
  }
  return blocks * 64;
}

// Called by libjpeg between pieces of work (each row of blocks): stops a
// file with too many scans or whose scans together pass over more pixels
// than the limit, counted as each scan starts; and an arithmetic-coded one
// whose data ended inside a scan. That coder gives no warning of its own and
// feeds zeros past the end, so that a header alone would decode as a flat
// picture: its data may end (the end marker reached, the encoder drops
// trailing zero bytes) only in the scan's last row of blocks.
void JpegProgressMonitor(j_common_ptr common) {
  j_decompress_ptr cinfo = reinterpret_cast<j_decompress_ptr>(common);
  JpegErrorManager* err = reinterpret_cast<JpegErrorManager*>(common->err);
  if (cinfo->input_scan_number > kMaxJpegScans) JpegRefuse(common, "too many scans");
  if (cinfo->input_scan_number != err->counted_scan) {
    err->counted_scan = cinfo->input_scan_number;
    err->scan_pixels += ScanPixels(cinfo);
    if (err->scan_pixels > err->max_scan_pixels) {
      JpegRefuse(common, "its scans pass over too many pixels");
    }
  }
  if (cinfo->arith_code && cinfo->input_iMCU_row < cinfo->total_iMCU_rows) {
    const bool at_end = err->data_ended || cinfo->unread_marker == kJpegEoi;
    if (err->data_ended || (at_end && cinfo->input_iMCU_row + 1 < cinfo->total_iMCU_rows)) {
      JpegRefuse(common, "the image data ends early");
    }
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

bool TooLarge(int64 width, int64 height, const DecodeLimits& limits) {
  return width <= 0 || height <= 0 || width * height > kMaxDecodePixels ||
         width * height > limits.max_pixels;
}

// The bytes of a PNG's rows as stored, once inflated (a filter byte each).
uint64 PngDataBytes(uint64 width, uint64 height, uint64 bits_per_pixel) {
  return ((width * bits_per_pixel + 7) / 8 + 1) * height;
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

DecodeLimits GetDecodeLimits() {
  std::lock_guard<std::mutex> lock(g_limits_lock);
  return g_limits;
}

void SetDecodeLimits(const DecodeLimits& limits) {
  std::lock_guard<std::mutex> lock(g_limits_lock);
  g_limits = limits;
}

bool OverPixelLimit(const unsigned char* data, size_t length) {
  if (!data || length < 24) return false;
  int64 width = 0;
  int64 height = 0;
  const DecodeLimits limits = GetDecodeLimits();
  if (png_sig_cmp(const_cast<png_bytep>(data), 0, 8) == 0) {
    // IHDR comes first: its width and height, big-endian, and last its
    // interlace method.
    width = png_get_uint_32(data + 16);
    height = png_get_uint_32(data + 20);
    if (length > 28 && data[28] != 0 && width * height > limits.max_interlaced_png_pixels) {
      return true;
    }
    static const int kChannels[7] = {1, 0, 3, 1, 2, 0, 4};  // by colour type
    const int channels = data[25] < 7 ? kChannels[data[25]] : 0;
    if (width > 0 && height > 0 &&
        PngDataBytes(width, height, static_cast<uint64>(data[24]) * channels) >
            static_cast<uint64>(limits.max_png_data_bytes)) {
      return true;
    }
  } else if (data[0] == 0xFF && data[1] == 0xD8) {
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
    if (Guarded(&err, read_header) && header == JPEG_HEADER_OK) {
      width = cinfo.image_width;
      height = cinfo.image_height;
    }
    jpeg_destroy_decompress(&cinfo);
  }
  return width > 0 && height > 0 && width * height > limits.max_pixels;
}

bool DecodeJpegRows(const unsigned char* data, size_t length, RowConsumer* consumer) {
  if (!data || length == 0 || !consumer) return false;
  const DecodeLimits limits = GetDecodeLimits();
  jpeg_decompress_struct cinfo;
  memset(&cinfo, 0, sizeof(cinfo));
  JpegErrorManager err;
  SetupErrorManager(&err);
  err.max_scan_pixels = static_cast<uint64>(std::max<int64>(0, limits.max_jpeg_scan_pixels));
  cinfo.err = &err.pub;

  jpeg_progress_mgr progress;
  memset(&progress, 0, sizeof(progress));
  progress.progress_monitor = &JpegProgressMonitor;

  int header = JPEG_SUSPENDED;
  auto read_header = [&]() {
    jpeg_create_decompress(&cinfo);
    cinfo.mem->max_memory_to_use = static_cast<long>(limits.max_jpeg_memory);
    cinfo.progress = &progress;
    jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(length));
    header = jpeg_read_header(&cinfo, TRUE);
  };
  bool ok = Guarded(&err, read_header) && header == JPEG_HEADER_OK &&
            !TooLarge(cinfo.image_width, cinfo.image_height, limits);
  if (ok) err.refused = CheckFirstScan(&cinfo);
  ok = ok && !err.refused;

  bool cmyk = false;
  if (ok) {
    const int64 full_width = cinfo.image_width;
    const int64 full_height = cinfo.image_height;
    int32 need_width = static_cast<int32>(full_width);
    int32 need_height = static_cast<int32>(full_height);
    consumer->NeedSize(static_cast<int32>(full_width), static_cast<int32>(full_height), &need_width,
                       &need_height);
    cinfo.scale_num =
        ChooseScale(full_width, full_height, need_width, need_height, consumer->MaxPixels());
    cinfo.scale_denom = 8;
    cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
    cinfo.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGRX;
    auto start = [&]() { jpeg_start_decompress(&cinfo); };
    ok = Guarded(&err, start) && consumer->Begin(static_cast<int32>(cinfo.output_width),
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
  if (!err.refused && TooLarge(cinfo.image_width, cinfo.image_height, limits) &&
      header == JPEG_HEADER_OK) {
    err.refused = "too many pixels";
  }
  if (err.refused) {
    LOG(WARNING) << "JPEG of " << cinfo.image_width << "x" << cinfo.image_height
                 << " refused: " << err.refused;
  }
  jpeg_destroy_decompress(&cinfo);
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

namespace {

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

uint64 PngDataBytes(png_structp png, png_infop info) {
  return PngDataBytes(
      png_get_image_width(png, info), png_get_image_height(png, info),
      static_cast<uint64>(png_get_bit_depth(png, info)) * png_get_channels(png, info));
}

// Text chunks say nothing about the pixels; they are skipped unread rather
// than inflated.
void SkipTextChunks(png_structp png) {
  static const png_byte kText[] = {'t', 'E',  'X', 't', '\0', 'z', 'T', 'X',
                                   't', '\0', 'i', 'T', 'X',  't', '\0'};
  png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, kText, 3);
}

// Creates a progressive reader over |state|; false when libpng cannot.
bool CreatePngReader(void* state, png_progressive_info_ptr on_info, png_progressive_row_ptr on_row,
                     png_progressive_end_ptr on_end, png_structp* png, png_infop* info) {
  *png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, &PngErrorExit, &PngQuietWarning);
  if (!*png) return false;
  *info = png_create_info_struct(*png);
  if (!*info) {
    png_destroy_read_struct(png, nullptr, nullptr);
    return false;
  }
  SkipTextChunks(*png);
  // Each chunk's CRC already covers the compressed bytes; the zlib stream's
  // own checksum would be a second pass over everything it inflates.
  png_set_option(*png, PNG_IGNORE_ADLER32, PNG_OPTION_ON);
  png_set_progressive_read_fn(*png, state, on_info, on_row, on_end);
  return true;
}

__attribute__((noinline)) bool GuardedPngProcess(png_structp png, png_infop info,
                                                 const unsigned char* data, size_t length) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_process_data(png, info, const_cast<png_bytep>(data), length);
  return true;
}

struct PngCheckState {
  DecodeLimits limits;
  bool ended = false;
  uint32 width = 0;
  uint32 height = 0;
  uint64 rows = 0;           // rows the decoder delivered, of every pass
  uint64 expected_rows = 0;  // rows the image has, of every pass
};

void OnPngCheckInfo(png_structp png, png_infop info) {
  PngCheckState* state = static_cast<PngCheckState*>(png_get_progressive_ptr(png));
  png_uint_32 width = png_get_image_width(png, info);
  png_uint_32 height = png_get_image_height(png, info);
  if (TooLarge(width, height, state->limits)) png_error(png, "image too large");
  if (PngDataBytes(png, info) > static_cast<uint64>(state->limits.max_png_data_bytes)) {
    png_error(png, "too much image data");
  }
  state->width = width;
  state->height = height;
  state->expected_rows =
      PngRowsToDeliver(width, height, png_get_interlace_type(png, info) != PNG_INTERLACE_NONE);
  png_start_read_image(png);
}

void OnPngCheckRow(png_structp png, png_bytep, png_uint_32, int) {
  ++static_cast<PngCheckState*>(png_get_progressive_ptr(png))->rows;
}

void OnPngCheckEnd(png_structp png, png_infop) {
  static_cast<PngCheckState*>(png_get_progressive_ptr(png))->ended = true;
}

// The decoding of DecodePngRows. Rows come from libpng as 8-bit gray (a
// gray picture without transparency) or BGRA, become premultiplied
// 0xAARRGGBB and, when the consumer needs less than the whole picture, are
// averaged in blocks of factor x factor pixels on their way (a gray
// picture's one channel only).
struct PngRowState {
  RowConsumer* consumer = nullptr;
  DecodeLimits limits;
  const char* refused = nullptr;
  bool ended = false;
  bool interlaced = false;
  uint32 width = 0;
  uint32 height = 0;
  uint32 channels = 4;       // 1: gray, else BGRA
  bool opaque = true;        // no alpha channel and no transparent colour
  uint64 rows = 0;           // rows the decoder delivered, of every pass
  uint64 expected_rows = 0;  // rows the image has, of every pass
  uint32 factor = 1;
  uint32 out_width = 0;
  uint32 out_height = 0;
  std::vector<uint32> row;   // one row of the picture, premultiplied
  std::vector<uint64> sums;  // per output pixel, |channels| of them
  uint32 rows_in_sums = 0;
  uint32 rows_done = 0;         // rows of the picture through the averaging
  std::vector<uint32> out;      // one output row
  std::vector<png_byte> whole;  // an interlaced picture, as it builds up
};

// The block size: the largest that still gives the size needed, or the
// smallest that keeps within the consumer's maximum.
uint32 ChooseFactor(uint32 width, uint32 height, int64 need_width, int64 need_height,
                    int64 max_pixels) {
  uint64 factor = 1;
  if (need_width > 0 && need_height > 0) {
    factor = std::max<uint64>(1, std::min<uint64>(width / static_cast<uint64>(need_width),
                                                  height / static_cast<uint64>(need_height)));
  }
  auto pixels = [&](uint64 f) {
    return static_cast<int64>(((width + f - 1) / f) * ((height + f - 1) / f));
  };
  while (max_pixels > 0 && pixels(factor) > max_pixels) ++factor;
  return static_cast<uint32>(std::min<uint64>(factor, std::max(width, height)));
}

// libpng's row bytes into premultiplied 0xAARRGGBB. BGRA bytes in the
// machine's byte order already are 0xAARRGGBB, so only pixels that are not
// opaque change.
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "BGRA bytes read as 0xAARRGGBB");
void ConvertRow(const PngRowState& state, const png_byte* src, uint32* dst) {
  const uint32 width = state.width;
  if (state.channels == 1) {
    for (uint32 x = 0; x < width; ++x) dst[x] = 0xFF000000u | (src[x] * 0x010101u);
    return;
  }
  memcpy(dst, src, static_cast<size_t>(width) * 4);
  if (state.opaque) return;
  for (uint32 x = 0; x < width; ++x) {
    const uint32 p = dst[x];
    const uint32 a = p >> 24;
    if (a == 255) continue;
    const uint32 b = ((p & 0xFF) * a + 127) / 255;
    const uint32 g = (((p >> 8) & 0xFF) * a + 127) / 255;
    const uint32 r = (((p >> 16) & 0xFF) * a + 127) / 255;
    dst[x] = (a << 24) | (r << 16) | (g << 8) | b;
  }
}

// Hands the averaged row over; false when the consumer stops.
bool EmitSums(PngRowState* state) {
  const uint32 f = state->factor;
  const uint32 channels = state->channels;
  for (uint32 x = 0; x < state->out_width; ++x) {
    const uint64 columns = std::min<uint64>(f, state->width - static_cast<uint64>(x) * f);
    const uint64 count = columns * state->rows_in_sums;
    const uint64* sum = &state->sums[static_cast<size_t>(x) * channels];
    uint32 pixel = 0;
    if (channels == 1) {
      pixel = 0xFF000000u | static_cast<uint32>((sum[0] + count / 2) / count) * 0x010101u;
    } else {
      for (uint32 c = 0; c < 4; ++c) {
        pixel |= static_cast<uint32>((sum[c] + count / 2) / count) << (8 * c);
      }
    }
    state->out[x] = pixel;
  }
  std::fill(state->sums.begin(), state->sums.end(), 0);
  state->rows_in_sums = 0;
  return state->consumer->Row(state->out.data());
}

// Adds |src|, |channels| bytes a pixel, to the sums of its blocks.
template <uint32 channels>
void AddToSums(const png_byte* src, uint32 width, uint32 f, uint64* sums) {
  for (uint32 x = 0; x < width; sums += channels) {
    const uint32 end = std::min(width, x + f);
    uint32 block[channels] = {};
    for (; x < end; ++x, src += channels) {
      for (uint32 c = 0; c < channels; ++c) block[c] += src[c];
    }
    for (uint32 c = 0; c < channels; ++c) sums[c] += block[c];
  }
}

// One row of the picture (libpng's bytes) into the averaging; false when
// the consumer stops.
bool AddPictureRow(PngRowState* state, const png_byte* src) {
  ++state->rows_done;
  const uint32 f = state->factor;
  if (f == 1) {
    ConvertRow(*state, src, state->row.data());
    return state->consumer->Row(state->row.data());
  }
  if (state->channels == 1) {
    AddToSums<1>(src, state->width, f, state->sums.data());
  } else {
    if (!state->opaque) {
      ConvertRow(*state, src, state->row.data());
      src = reinterpret_cast<const png_byte*>(state->row.data());
    }
    AddToSums<4>(src, state->width, f, state->sums.data());
  }
  ++state->rows_in_sums;
  if (state->rows_in_sums == f || state->rows_done == state->height) return EmitSums(state);
  return true;
}

void OnPngInfo(png_structp png, png_infop info) {
  PngRowState* state = static_cast<PngRowState*>(png_get_progressive_ptr(png));
  const png_uint_32 width = png_get_image_width(png, info);
  const png_uint_32 height = png_get_image_height(png, info);
  state->width = width;
  state->height = height;
  if (TooLarge(width, height, state->limits)) {
    state->refused = "too many pixels";
    png_error(png, state->refused);
  }
  if (PngDataBytes(png, info) > static_cast<uint64>(state->limits.max_png_data_bytes)) {
    state->refused = "too much image data";
    png_error(png, state->refused);
  }
  state->interlaced = png_get_interlace_type(png, info) != PNG_INTERLACE_NONE;
  if (state->interlaced &&
      static_cast<int64>(width) * height > state->limits.max_interlaced_png_pixels) {
    state->refused = "an interlaced picture of too many pixels";
    png_error(png, state->refused);
  }
  state->expected_rows = PngRowsToDeliver(width, height, state->interlaced);

  // Any colour type and depth as 8-bit gray or BGRA, alpha unassociated;
  // gamma as for an sRGB screen.
  const int color_type = png_get_color_type(png, info);
  const bool transparent_colour = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
  state->opaque = (color_type & PNG_COLOR_MASK_ALPHA) == 0 && !transparent_colour;
  state->channels = color_type == PNG_COLOR_TYPE_GRAY && !transparent_colour ? 1 : 4;
  png_set_expand(png);
  png_set_scale_16(png);
  if (state->channels == 4) {
    png_set_gray_to_rgb(png);
    png_set_bgr(png);
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
  }
  png_set_alpha_mode(png, PNG_ALPHA_PNG, PNG_DEFAULT_sRGB);
  if (state->interlaced) png_set_interlace_handling(png);
  png_read_update_info(png, info);
  if (png_get_rowbytes(png, info) != static_cast<size_t>(width) * state->channels) {
    state->refused = "an unexpected pixel layout";
    png_error(png, state->refused);
  }

  int32 need_width = static_cast<int32>(width);
  int32 need_height = static_cast<int32>(height);
  state->consumer->NeedSize(static_cast<int32>(width), static_cast<int32>(height), &need_width,
                            &need_height);
  state->factor =
      ChooseFactor(width, height, need_width, need_height, state->consumer->MaxPixels());
  state->out_width = (width + state->factor - 1) / state->factor;
  state->out_height = (height + state->factor - 1) / state->factor;
  state->row.resize(width);
  if (state->factor > 1) {
    state->sums.assign(static_cast<size_t>(state->out_width) * state->channels, 0);
    state->out.resize(state->out_width);
  }
  if (state->interlaced) {
    state->whole.assign(static_cast<size_t>(width) * state->channels * height, 0);
  }
  if (!state->consumer->Begin(static_cast<int32>(state->out_width),
                              static_cast<int32>(state->out_height))) {
    state->refused = "the rows have nowhere to go";
    png_error(png, state->refused);
  }
}

void OnPngRow(png_structp png, png_bytep new_row, png_uint_32 row_num, int) {
  PngRowState* state = static_cast<PngRowState*>(png_get_progressive_ptr(png));
  if (!new_row) return;
  ++state->rows;
  if (row_num >= state->height) png_error(png, "a row past the picture");
  bool ok = true;
  if (state->interlaced) {
    png_progressive_combine_row(
        png, &state->whole[static_cast<size_t>(row_num) * state->width * state->channels], new_row);
  } else {
    ok = AddPictureRow(state, new_row);
  }
  if (!ok) png_error(png, "stopped");
}

void OnPngEnd(png_structp png, png_infop) {
  static_cast<PngRowState*>(png_get_progressive_ptr(png))->ended = true;
}

}  // namespace

bool CheckPngComplete(const unsigned char* data, size_t length, int32* width, int32* height) {
  if (!data || length < 8 || png_sig_cmp(const_cast<png_bytep>(data), 0, 8) != 0) return false;
  PngCheckState state;
  state.limits = GetDecodeLimits();
  png_structp png = nullptr;
  png_infop info = nullptr;
  if (!CreatePngReader(&state, &OnPngCheckInfo, &OnPngCheckRow, &OnPngCheckEnd, &png, &info)) {
    return false;
  }
  bool ok = GuardedPngProcess(png, info, data, length);
  png_destroy_read_struct(&png, &info, nullptr);
  if (!ok || !state.ended || state.width == 0 || state.height == 0) return false;
  if (state.rows < state.expected_rows) {
    LOG(WARNING) << "PNG of " << state.width << "x" << state.height
                 << " refused: its data ends after " << state.rows << " of " << state.expected_rows
                 << " rows";
    return false;
  }
  if (width) *width = static_cast<int32>(state.width);
  if (height) *height = static_cast<int32>(state.height);
  return true;
}

bool DecodePngRows(const unsigned char* data, size_t length, RowConsumer* consumer) {
  if (!data || length < 8 || !consumer || png_sig_cmp(const_cast<png_bytep>(data), 0, 8) != 0) {
    return false;
  }
  // The reader hands an interlaced picture's early passes over more than
  // once (blocky rows), so its rows are counted by a plain run first (the
  // interlace method is the IHDR's last byte, which always comes first).
  const bool checked = length > 28 && data[28] != 0;
  if (checked && !CheckPngComplete(data, length, nullptr, nullptr)) return false;
  PngRowState state;
  state.consumer = consumer;
  state.limits = GetDecodeLimits();
  png_structp png = nullptr;
  png_infop info = nullptr;
  if (!CreatePngReader(&state, &OnPngInfo, &OnPngRow, &OnPngEnd, &png, &info)) return false;
  bool ok = GuardedPngProcess(png, info, data, length);
  png_destroy_read_struct(&png, &info, nullptr);
  ok = ok && state.ended && state.width > 0 &&
       (state.interlaced ? checked : state.rows >= state.expected_rows);
  if (ok && state.interlaced) {
    // The passes are all in: the picture's rows in order.
    for (uint32 y = 0; ok && y < state.height; ++y) {
      ok = AddPictureRow(&state,
                         &state.whole[static_cast<size_t>(y) * state.width * state.channels]);
    }
  }
  if (state.refused) {
    LOG(WARNING) << "PNG of " << state.width << "x" << state.height
                 << " refused: " << state.refused;
  } else if (state.ended && !state.interlaced && state.rows < state.expected_rows) {
    LOG(WARNING) << "PNG of " << state.width << "x" << state.height
                 << " refused: its data ends after " << state.rows << " of " << state.expected_rows
                 << " rows";
  }
  return ok && state.rows_done == state.height;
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
  if (d->created || width <= 0 || height <= 0 ||
      static_cast<int64>(width) * height > kMaxDecodePixels) {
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
