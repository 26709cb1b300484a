#include "core/RawDecode.h"

#include <stdint.h>
#include <string.h>

#include <libraw/libraw.h>

namespace {

// Orientation codes of the information block, by the decoder's flip value
// (bit 0 mirrors columns, bit 1 mirrors rows, bit 2 transposes). The code
// indexes the table 1, 2, 3, 4, 5, 8, 6, 7, which swaps the meaning of 2
// and 3 against the flip value.
const int kFlipToCode[8] = {0, 1, 3, 2, 4, 5, 6, 7};

const int kErrorNoHandle = -1;
const int kErrorBadArguments = -2;
const int kErrorTooLarge = -3;
const int kErrorBadOutput = -4;
const int kErrorNoData = -5;

// Memory LibRaw may take for the raw data it unpacks.
const unsigned kMaxRawMemoryMb = 200;

// TIFF compression of lossy DNG (JPEG-coded tiles).
const unsigned kLossyDngCompression = 34892;

struct RawDecoder {
  libraw_data_t* raw = nullptr;
  bool opened = false;
  int flip = 0;
  int width = 0;
  int height = 0;
  bool thumb_tried = false;
  bool thumb_ok = false;
  int need_width = 0;  // 0: the whole picture
  int need_height = 0;
  libraw_processed_image_t* image = nullptr;
};

void QuietDataError(void*, const char*, const int) {}
void QuietMemoryError(void*, const char*, const char*) {}

RawDecoder* FromHandle(void* handle) { return static_cast<RawDecoder*>(handle); }

void Reset(RawDecoder* decoder) {
  if (decoder->image) {
    libraw_dcraw_clear_mem(decoder->image);
    decoder->image = nullptr;
  }
  if (decoder->raw && decoder->opened) libraw_recycle(decoder->raw);
  decoder->opened = false;
  decoder->flip = 0;
  decoder->width = 0;
  decoder->height = 0;
  decoder->thumb_tried = false;
  decoder->thumb_ok = false;
}

bool TooLarge(long long width, long long height) {
  return width <= 0 || height <= 0 || width * height > kRawMaxPixels;
}

// Whether the raw data the header describes can be in the file: it starts
// inside it, and the bytes from there hold at least one bit a pixel (one in
// 64 for lossy DNG, whose blocks take a bit each), or every sample when the
// data is stored flat. A few KB of garbage that claims a sensor's worth of
// pixels is refused here, before LibRaw unpacks it.
bool RawDataFits(libraw_data_t* raw, long long size) {
  LibRaw* decoder = static_cast<LibRaw*>(raw->parent_class);
  if (!decoder) return false;
  const libraw_internal_data_t* internal = decoder->get_internal_data_pointer();
  const long long offset = internal->unpacker_data.data_offset;
  if (offset < 0 || offset >= size) return false;
  const long long pixels = static_cast<long long>(raw->sizes.raw_width) * raw->sizes.raw_height;
  const long long available = size - offset;
  libraw_decoder_info_t info;
  memset(&info, 0, sizeof(info));
  decoder->get_decoder_info(&info);
  unsigned bits = internal->unpacker_data.tiff_bps;
  if (bits < 1 || bits > 16) bits = 8;
  long long needed = pixels / 8;
  if (info.decoder_flags & LIBRAW_DECODER_FLATDATA) {
    needed = pixels * bits / 8;
  } else if (internal->unpacker_data.tiff_compress == kLossyDngCompression) {
    needed = pixels / 512;
  }
  return available >= needed;
}

}  // namespace

void InitRawDecode(void** handle) {
  if (!handle) return;
  RawDecoder* decoder = new RawDecoder;
  decoder->raw = libraw_init(0);
  if (decoder->raw) {
    libraw_set_dataerror_handler(decoder->raw, &QuietDataError, nullptr);
    libraw_set_memerror_handler(decoder->raw, &QuietMemoryError, nullptr);
  }
  *handle = decoder;
}

int RawDecodeHead(void* handle, const unsigned char* data, int size) {
  RawDecoder* decoder = FromHandle(handle);
  if (!decoder || !decoder->raw) return kErrorNoHandle;
  Reset(decoder);
  if (!data || size <= 0) return kErrorBadArguments;
  // The decoder only reads from the buffer.
  int rc =
      libraw_open_buffer(decoder->raw, const_cast<unsigned char*>(data), static_cast<size_t>(size));
  if (rc != LIBRAW_SUCCESS) {
    libraw_recycle(decoder->raw);
    return rc;
  }
  decoder->opened = true;
  const libraw_image_sizes_t& sizes = decoder->raw->sizes;
  if (TooLarge(sizes.width, sizes.height) || TooLarge(sizes.raw_width, sizes.raw_height)) {
    Reset(decoder);
    return kErrorTooLarge;
  }
  if (!RawDataFits(decoder->raw, size)) {
    Reset(decoder);
    return kErrorNoData;
  }
  decoder->flip = sizes.flip;
  decoder->width = sizes.width;
  decoder->height = sizes.height;
  return 0;
}

int RawDecode(void* handle, const unsigned char* data, int size) {
  int rc = RawDecodeHead(handle, data, size);
  if (rc != 0) return rc;
  RawDecoder* decoder = FromHandle(handle);
  libraw_output_params_t& params = decoder->raw->params;
  params.user_flip = 0;  // the caller applies the orientation
  params.output_bps = 8;
  params.use_camera_wb = 1;
  params.max_raw_memory_mb = kMaxRawMemoryMb;
  // Half the size (each 2x2 cell of the mosaic one pixel) where that still
  // covers what the caller needs: a quarter of the memory and the work.
  const libraw_image_sizes_t& sizes = decoder->raw->sizes;
  params.half_size = decoder->need_width > 0 && decoder->need_height > 0 &&
                     sizes.width / 2 >= decoder->need_width &&
                     sizes.height / 2 >= decoder->need_height;
  rc = libraw_unpack(decoder->raw);
  if (rc == LIBRAW_SUCCESS) rc = libraw_dcraw_process(decoder->raw);
  if (rc == LIBRAW_SUCCESS) {
    int error = 0;
    decoder->image = libraw_dcraw_make_mem_image(decoder->raw, &error);
    rc = decoder->image ? error : (error ? error : kErrorBadOutput);
  }
  // The decoded pixels are all that is needed from here on: the raw data
  // and LibRaw's working picture go.
  libraw_recycle(decoder->raw);
  if (rc == LIBRAW_SUCCESS) {
    const libraw_processed_image_t* image = decoder->image;
    if (image->type != LIBRAW_IMAGE_BITMAP || image->bits != 8 ||
        (image->colors != 3 && image->colors != 1) || TooLarge(image->width, image->height) ||
        static_cast<uint64_t>(image->data_size) <
            static_cast<uint64_t>(image->width) * image->height * image->colors) {
      rc = kErrorBadOutput;
    }
  }
  if (rc != LIBRAW_SUCCESS) {
    Reset(decoder);
    return rc;
  }
  decoder->width = decoder->image->width;
  decoder->height = decoder->image->height;
  return 0;
}

void SetRawDecodeNeed(void* handle, int width, int height) {
  RawDecoder* decoder = FromHandle(handle);
  if (!decoder) return;
  decoder->need_width = width > 0 ? width : 0;
  decoder->need_height = height > 0 ? height : 0;
}

void GetRawDecPara(void* handle, int* width, int* height, int* format, int* other) {
  RawDecoder* decoder = FromHandle(handle);
  bool opened = decoder && decoder->opened;
  if (width) *width = opened ? decoder->width : 0;
  if (height) *height = opened ? decoder->height : 0;
  if (format) *format = opened && decoder->image ? kRawFormatArgb32 : 0;
  if (other) *other = 0;
}

void GetRawInfo(void* handle, void* buffer, int size) {
  if (!buffer || size <= 0) return;
  memset(buffer, 0, static_cast<size_t>(size));
  RawDecoder* decoder = FromHandle(handle);
  if (!decoder || !decoder->opened) return;
  int32_t values[3] = {kFlipToCode[decoder->flip & 7], decoder->width, decoder->height};
  const size_t available = static_cast<size_t>(size);
  memcpy(buffer, values, available < sizeof(values) ? available : sizeof(values));
}

void GetThumbnail(void* handle, unsigned char*& data, int& size) {
  data = nullptr;
  size = 0;
  RawDecoder* decoder = FromHandle(handle);
  if (!decoder || !decoder->opened) return;
  if (!decoder->thumb_tried) {
    decoder->thumb_tried = true;
    const libraw_thumbnail_t& thumb = decoder->raw->thumbnail;
    decoder->thumb_ok = libraw_unpack_thumb(decoder->raw) == LIBRAW_SUCCESS &&
                        thumb.tformat == LIBRAW_THUMBNAIL_JPEG && thumb.thumb &&
                        thumb.tlength > 0 && thumb.tlength <= 0x7fffffffu;
  }
  if (!decoder->thumb_ok) return;
  data = reinterpret_cast<unsigned char*>(decoder->raw->thumbnail.thumb);
  size = static_cast<int>(decoder->raw->thumbnail.tlength);
}

void GetRawOutput(void* handle, void* pixels, int rowStride) {
  RawDecoder* decoder = FromHandle(handle);
  if (!decoder || !decoder->image || !pixels) return;
  const libraw_processed_image_t* image = decoder->image;
  const int width = image->width;
  const int height = image->height;
  const int colors = image->colors;
  if (rowStride < 0 || static_cast<int64_t>(rowStride) < static_cast<int64_t>(width) * 4) return;
  const unsigned char* src = image->data;
  for (int y = 0; y < height; ++y) {
    uint32_t* row = reinterpret_cast<uint32_t*>(static_cast<unsigned char*>(pixels) +
                                                static_cast<size_t>(y) * rowStride);
    for (int x = 0; x < width; ++x) {
      uint32_t r = src[0];
      uint32_t g = colors == 3 ? src[1] : r;
      uint32_t b = colors == 3 ? src[2] : r;
      row[x] = 0xFF000000u | (r << 16) | (g << 8) | b;
      src += colors;
    }
  }
}

void CloseRawDecode(void* handle) {
  RawDecoder* decoder = FromHandle(handle);
  if (!decoder) return;
  Reset(decoder);
  if (decoder->raw) libraw_close(decoder->raw);
  delete decoder;
}
