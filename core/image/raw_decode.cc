#include "core/image/raw_decode.h"

#include <errno.h>
#include <limits.h>
#include <stdint.h>
#include <string.h>
#include <sys/mman.h>

#include <algorithm>
#include <array>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

#include <libraw/libraw.h>

#include "core/image/image_codec.h"
#include "core/image/lossless_jpeg.h"

#if defined(BRINDLE_RAW_ONE_THREAD)
#include <omp.h>
#endif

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
const int kErrorBadData = -6;
const int kErrorNotWritten = -7;

// Memory LibRaw may take for the raw data it unpacks.
const unsigned kMaxRawMemoryMb = 200;

// TIFF compression of lossless-JPEG DNG and of lossy DNG (JPEG-coded tiles).
const unsigned kLosslessJpegCompression = 7;
const unsigned kLossyDngCompression = 34892;

// Warnings after which some of the picture was never decoded: the decoder
// it needed is missing.
const unsigned kNotDecodedWarnings = LIBRAW_WARN_NO_JPEGLIB | LIBRAW_WARN_NO_JASPER;

// The part of a lossless-JPEG tile a complete decode may leave unread: its
// end marker and a writer's padding.
const int64_t kTileTailBytes = 64;

// The bytes of the file read while the decoder unpacks: runs of consecutive
// bytes, in the order they were read. A run goes from where the stream was
// put to where it was when it was put elsewhere: between the two the
// decoder only reads, byte after byte. Nothing is counted a byte at a time.
class ReadRuns {
 public:
  void Start(int64_t at) {
    runs_.clear();
    counting_ = true;
    from_ = at;
  }
  void Stop(int64_t at) {
    Moved(at, at);
    counting_ = false;
  }
  // The stream goes from |at| (where reading got to) to |to|.
  void Moved(int64_t at, int64_t to) {
    if (!counting_) return;
    Note(from_, at - from_);
    from_ = to;
  }

  void Note(int64_t at, int64_t bytes) {
    if (!counting_ || bytes <= 0) return;
    if (!runs_.empty() && runs_.back().second == at) {
      runs_.back().second += bytes;
    } else {
      runs_.emplace_back(at, at + bytes);
    }
  }

  // The runs sorted and merged.
  std::vector<std::pair<int64_t, int64_t>> Merged() const {
    std::vector<std::pair<int64_t, int64_t>> sorted = runs_;
    std::sort(sorted.begin(), sorted.end());
    std::vector<std::pair<int64_t, int64_t>> merged;
    for (const auto& run : sorted) {
      if (!merged.empty() && run.first <= merged.back().second) {
        merged.back().second = std::max(merged.back().second, run.second);
      } else {
        merged.push_back(run);
      }
    }
    return merged;
  }

 private:
  bool counting_ = false;
  int64_t from_ = 0;
  std::vector<std::pair<int64_t, int64_t>> runs_;
};

// LibRaw's memory stream, telling |runs| where the decoder puts it on the
// thread that made the stream. LibRaw reads on that thread alone where its
// loops are kept there (KeepToThisThread); moves on other threads are not
// counted.
class TrackedStream : public LibRaw_buffer_datastream {
 public:
  TrackedStream(const unsigned char* data, size_t size, ReadRuns* runs)
      : LibRaw_buffer_datastream(const_cast<unsigned char*>(data), size),
        size_(static_cast<int64_t>(size)),
        runs_(runs),
        owner_(std::this_thread::get_id()) {}

  int seek(INT64 offset, int whence) override {
    if (!Owner()) return LibRaw_buffer_datastream::seek(offset, whence);
    const int64_t at = LibRaw_buffer_datastream::tell();
    const int result = LibRaw_buffer_datastream::seek(offset, whence);
    runs_->Moved(at, LibRaw_buffer_datastream::tell());
    return result;
  }
  // libjpeg reads the rest of the buffer by itself: all of it counts.
  int jpeg_src(void* jpeg) override {
    const int64_t at = LibRaw_buffer_datastream::tell();
    const int result = LibRaw_buffer_datastream::jpeg_src(jpeg);
    if (result == 0 && Owner()) runs_->Note(at, size_ - at);
    return result;
  }

 private:
  bool Owner() const { return std::this_thread::get_id() == owner_; }

  const int64_t size_;
  ReadRuns* const runs_;
  const std::thread::id owner_;
};

// Asks for the whole 2 MB pages within |bytes| bytes at |start|, fresh
// memory about to be written, to come as huge pages: a decode's buffers are
// each tens of MB, a fault every 4 KB otherwise. Where the system has no
// such pages, or gives them only on request elsewhere, nothing changes.
void AdviseHugePages(void* start, size_t bytes) {
  constexpr uintptr_t kHugePage = 2 * 1024 * 1024;
  const uintptr_t begin = (reinterpret_cast<uintptr_t>(start) + kHugePage - 1) & ~(kHugePage - 1);
  const uintptr_t end = (reinterpret_cast<uintptr_t>(start) + bytes) & ~(kHugePage - 1);
  if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}

uint32_t ReadUInt32(const unsigned char* at, bool little_endian) {
  return little_endian
             ? (uint32_t(at[3]) << 24 | uint32_t(at[2]) << 16 | uint32_t(at[1]) << 8 | at[0])
             : (uint32_t(at[0]) << 24 | uint32_t(at[1]) << 16 | uint32_t(at[2]) << 8 | at[3]);
}

// Calls |piece(begin, end)| for each strip or tile of a DNG's raw data, as
// its header places it: one strip, or tiles listed by their offsets and
// byte counts (for tiles, LibRaw keeps where those lists of 32-bit numbers
// are as the data offset and size). False, before any call, where the
// layout is not one read here (LibRaw reads the data its own way).
template <typename Piece>
bool ForEachDngPiece(LibRaw* decoder, const unsigned char* data, int64_t size, Piece piece) {
  const unpacker_data_t& unpacker = decoder->get_internal_data_pointer()->unpacker_data;
  if (!decoder->imgdata.idata.dng_version) return false;
  const int64_t offset = unpacker.data_offset;
  if (unpacker.tile_length >= static_cast<unsigned>(INT_MAX)) {
    // One strip: its own bytes.
    if (unpacker.data_size <= 0) return false;
    piece(offset, offset + static_cast<int64_t>(unpacker.data_size));
    return true;
  }
  const libraw_image_sizes_t& sizes = decoder->imgdata.sizes;
  if (unpacker.tile_width == 0 || unpacker.tile_length == 0) return false;
  const int64_t across = (sizes.raw_width + unpacker.tile_width - 1) / unpacker.tile_width;
  const int64_t down = (sizes.raw_height + unpacker.tile_length - 1) / unpacker.tile_length;
  const int64_t tiles = across * down;
  const int64_t counts = unpacker.data_size;
  if (tiles <= 1 || offset < 0 || counts < 0 || offset + 4 * tiles > size ||
      counts + 4 * tiles > size) {
    return false;
  }
  const bool little_endian = unpacker.order == 0x4949;
  // A piece that starts outside the file, or is empty: these are no such
  // lists.
  for (int64_t i = 0; i < tiles; ++i) {
    const int64_t begin = ReadUInt32(data + offset + 4 * i, little_endian);
    if (begin >= size || ReadUInt32(data + counts + 4 * i, little_endian) == 0) return false;
  }
  for (int64_t i = 0; i < tiles; ++i) {
    const int64_t begin = ReadUInt32(data + offset + 4 * i, little_endian);
    piece(begin, begin + ReadUInt32(data + counts + 4 * i, little_endian));
  }
  return true;
}

// The bytes LibRaw's reader of a DNG stored flat takes from the start of its
// data: every row of raw_width samples of tiff_bps bits, packed from the
// high bit down and starting on a byte (two bytes a sample at 16 bits). It
// reads them one after another from the first strip's offset, whatever the
// strips or tiles. 0 for any other loader.
int64_t FlatDngBytes(LibRaw* decoder) {
  if (!decoder->imgdata.idata.dng_version ||
      strcmp(decoder->unpack_function_name(), "packed_dng_load_raw()") != 0) {
    return 0;
  }
  const unpacker_data_t& unpacker = decoder->get_internal_data_pointer()->unpacker_data;
  const int64_t samples =
      static_cast<int64_t>(decoder->imgdata.sizes.raw_width) * std::max(1u, unpacker.tiff_samples);
  const int64_t row = unpacker.tiff_bps == 16 ? samples * 2 : (samples * unpacker.tiff_bps + 7) / 8;
  return row * decoder->imgdata.sizes.raw_height;
}

// LibRaw with a way to drop the unpacked raw data once the working image
// holds what it needs, and with readers of its own for the common DNG
// layouts, each filling the same raw buffer LibRaw's own would:
// - a lossless-JPEG mosaic of one sample a pixel without a linearisation
//   table, in tiles or one strip, each a lossless JPEG whose lines are the
//   tile's, its components side by side (see lossless_jpeg.h); tiles coded
//   as two components are left to LibRaw, which lays them out its own way;
// - a mosaic of one sample a pixel stored flat at 8, 12 or 16 bits, read
//   as LibRaw reads it (FlatDngBytes), its linearisation table applied.
// Any other layout is left to LibRaw.
class OwnLibRaw : public LibRaw {
 public:
  // Who filled the raw data at the last unpack().
  enum class Loader {
    kLibRaw,
    kOwnDecoded,  // every piece decoded whole
    kOwnDamaged,  // a piece's coded data is not a whole picture, or the
                  // flat data runs past the file's end
    kOwnFlat,     // the flat data unpacked whole
  };

  OwnLibRaw() : LibRaw(LIBRAW_OPTIONS_NONE) {}

  void FreeRawData() {
    libraw_rawdata_t& raw = imgdata.rawdata;
    if (raw.raw_alloc) free(raw.raw_alloc);
    raw.raw_alloc = nullptr;
    raw.raw_image = nullptr;
    raw.color3_image = nullptr;
    raw.color4_image = nullptr;
    raw.float_image = nullptr;
    raw.float3_image = nullptr;
    raw.float4_image = nullptr;
  }

  // Makes the next unpack() read the raw data of |data| with the reader of
  // lossless_jpeg.h when the file's layout is one it reads whole; answers
  // whether it will.
  bool UseOwnLosslessReader(const unsigned char* data, int64_t size);
  // The same for a mosaic stored flat (LoadFlatData); answers whether the
  // next unpack() will read it here.
  bool UseOwnFlatReader(const unsigned char* data, int64_t size);
  // Puts LibRaw's own reader back, once unpack() is over.
  void RestoreLoader();
  Loader last_loader() const { return last_loader_; }

  // Whether the passes below are done here (true, the default) where the
  // picture is one they take, or all left to LibRaw.
  void set_own_passes(bool own) { own_passes_ = own; }

  // LibRaw's 8-bit picture of the working image, the same bytes, without
  // its general copy (any turn, any depth, either byte order of colours)
  // where the picture is unturned, 8-bit and of three colours.
  libraw_processed_image_t* dcraw_make_mem_image(int* errcode = nullptr) override;

 protected:
  // LibRaw's copy of a mosaic into the working image, the same values in the
  // same places, for the common colour filters (a 2 x 8 pattern: a row's
  // colours alternate), without a call a sample for its colour. Others go
  // to LibRaw's.
  void copy_bayer(unsigned short cblack[4], unsigned short* dmaxp) override;
  // LibRaw's scaling of each colour (black taken off, then times its
  // multiplier, in the same float arithmetic), in loops the compiler makes
  // vector code of, where the black is one level a colour (no pattern).
  void scale_colors_loop(float scale_mul[4]) override;
  // LibRaw's conversion of the camera's colours to the output's (the same
  // float sums in the same order) and its histogram, where there is a
  // conversion to make.
  void convert_to_rgb_loop(float out_cam[3][4]) override;

 private:
  struct Piece {
    int64_t begin = 0;
    int64_t end = 0;
    int row = 0;
    int column = 0;
  };

  void LoadLosslessPieces();
  void LoadFlatData();

  std::vector<Piece> pieces_;
  const unsigned char* data_ = nullptr;
  int64_t data_size_ = 0;
  int64_t flat_bytes_ = 0;  // FlatDngBytes, taken before the loader is ours
  void (LibRaw::*libraw_loader_)() = nullptr;
  Loader last_loader_ = Loader::kLibRaw;
  bool own_passes_ = true;
};

// The colours of a 2 x 2 cell of a mosaic, two bits each: its top row's
// even and odd samples', then its bottom row's.
constexpr int kCellOrders = 24;
constexpr std::array<int, kCellOrders> kCellOrder = [] {
  std::array<int, kCellOrders> orders{};
  int count = 0;
  for (int code = 0; code < 256 && count < kCellOrders; ++code) {
    int colours = 0;
    for (int i = 0; i < 4; ++i) colours |= 1 << ((code >> (2 * i)) & 3);
    if (colours == 15) orders[count++] = code;
  }
  return orders;
}();

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "samples are read as bytes");

// Eight samples; four lanes of floats and of 32-bit integers.
typedef unsigned short Sample8 __attribute__((vector_size(16)));
typedef float Float4 __attribute__((vector_size(16)));
typedef int Int4 __attribute__((vector_size(16)));
typedef uint64_t Word2 __attribute__((vector_size(16)));

typedef unsigned int Pair4 __attribute__((vector_size(16)));

// The pixels of |cells| cells of four colours in the order |kOrder|, from
// rows |top| and |bottom|, each sample less its colour's black (0 at or
// under it); answers the largest value written and |dmax|. Where each row's
// two colours are the two halves of a pixel (the Bayer orders whose top row
// is red and green, or blue and green), four cells at a time in vectors: a
// pixel's samples are a pair of the top row's beside a pair of the
// bottom's, each pair kept or swapped. The order fixed, every loop is
// vector code.
template <int kOrder>
unsigned short CopyCells(const unsigned short* top, const unsigned short* bottom,
                         const unsigned short black[4], int cells, unsigned short (*to)[4],
                         unsigned short dmax) {
  constexpr int c0 = kOrder & 3, c1 = kOrder >> 2 & 3, c2 = kOrder >> 4 & 3, c3 = kOrder >> 6 & 3;
  // The top row's pair is a pixel's first half or its second.
  constexpr bool kPaired = (c0 >> 1) == (c1 >> 1);
  const unsigned short b0 = black[c0], b1 = black[c1], b2 = black[c2], b3 = black[c3];
  const auto less_black = [](unsigned short value, unsigned short level) {
    return static_cast<unsigned short>(value > level ? value - level : 0);
  };
  int cell = 0;
  if constexpr (kPaired) {
    const Sample8 top_black = {b0, b1, b0, b1, b0, b1, b0, b1};
    const Sample8 bottom_black = {b2, b3, b2, b3, b2, b3, b2, b3};
    const Sample8 none = {};
    Sample8 largest = {};
    // A pair's two samples swapped.
    const auto swapped = [](Sample8 pairs) {
      const Pair4 both = (Pair4)pairs;
      return (Sample8)(both << 16 | both >> 16);
    };
    for (; cell + 4 <= cells; cell += 4) {
      Sample8 up;
      Sample8 down;
      memcpy(&up, top + 2 * cell, sizeof(up));
      memcpy(&down, bottom + 2 * cell, sizeof(down));
      up = up > top_black ? up - top_black : none;
      down = down > bottom_black ? down - bottom_black : none;
      largest = largest > up ? largest : up;
      largest = largest > down ? largest : down;
      if (c0 > c1) up = swapped(up);
      if (c2 > c3) down = swapped(down);
      const Pair4 low = (Pair4)(c0 < 2 ? up : down);
      const Pair4 high = (Pair4)(c0 < 2 ? down : up);
      const Pair4 first = __builtin_shufflevector(low, high, 0, 4, 1, 5);
      const Pair4 second = __builtin_shufflevector(low, high, 2, 6, 3, 7);
      memcpy(to[cell], &first, sizeof(first));
      memcpy(to[cell + 2], &second, sizeof(second));
    }
    for (int lane = 0; lane < 8; ++lane) dmax = std::max(dmax, largest[lane]);
  }
  for (; cell < cells; ++cell) {
    const unsigned short v0 = less_black(top[2 * cell], b0);
    const unsigned short v1 = less_black(top[2 * cell + 1], b1);
    const unsigned short v2 = less_black(bottom[2 * cell], b2);
    const unsigned short v3 = less_black(bottom[2 * cell + 1], b3);
    to[cell][c0] = v0;
    to[cell][c1] = v1;
    to[cell][c2] = v2;
    to[cell][c3] = v3;
    dmax = std::max(dmax, std::max(std::max(v0, v1), std::max(v2, v3)));
  }
  return dmax;
}

using CellCopy = unsigned short (*)(const unsigned short*, const unsigned short*,
                                    const unsigned short*, int, unsigned short (*)[4],
                                    unsigned short);

template <size_t... kIndex>
CellCopy FindCellCopy(int order, std::index_sequence<kIndex...>) {
  CellCopy copy = nullptr;
  ((copy = kCellOrder[kIndex] == order ? &CopyCells<kCellOrder[kIndex]> : copy), ...);
  return copy;
}

// The copy of cells whose colours are in |order| (one of kCellOrder).
CellCopy FindCellCopy(int order) {
  return FindCellCopy(order, std::make_index_sequence<kCellOrders>());
}

void OwnLibRaw::copy_bayer(unsigned short cblack[4], unsigned short* dmaxp) {
  const libraw_image_sizes_t& sizes = imgdata.sizes;
  const unsigned short* raw = imgdata.rawdata.raw_image;
  // Filters under 1000 are the patterns that are not 2 x 8 (one of 16 x 16,
  // or 6 x 6), whose colours LibRaw looks up otherwise.
  if (!own_passes_ || !raw || !imgdata.image || imgdata.idata.filters < 1000 ||
      libraw_internal_data.internal_output_params.fuji_width) {
    LibRaw::copy_bayer(cblack, dmaxp);
    return;
  }
  AdviseHugePages(imgdata.image, static_cast<size_t>(sizes.iheight) * sizes.iwidth * 8);
  const int shrink = libraw_internal_data.internal_output_params.shrink;
  const int rows = std::min<int>(sizes.height, int(sizes.raw_height) - int(sizes.top_margin));
  const int columns = std::min<int>(sizes.width, int(sizes.raw_width) - int(sizes.left_margin));
  unsigned short dmax = *dmaxp;
  // A sample at or under its black is 0 (and 0 leaves the maximum as it
  // is).
  const auto less_black = [](unsigned short value, unsigned short black) {
    return static_cast<unsigned short>(value > black ? value - black : 0);
  };
  const auto raw_row = [&](int row) {
    return raw + static_cast<size_t>(row + sizes.top_margin) * sizes.raw_pitch / 2 +
           sizes.left_margin;
  };
  int row = 0;
  if (shrink) {
    // At half size a pair of rows fills a row of pixels: where the pair's
    // four colours differ, each pixel takes one sample of each, and the
    // pixel is written whole, the pair at once, with the values the rows
    // one after the other would leave.
    for (; row + 1 < rows; row += 2) {
      const int lane[4] = {fcol(row, 0), fcol(row, 1), fcol(row + 1, 0), fcol(row + 1, 1)};
      if ((1 << lane[0] | 1 << lane[1] | 1 << lane[2] | 1 << lane[3]) != 15) break;
      const unsigned short* const top = raw_row(row);
      const unsigned short* const bottom = raw_row(row + 1);
      unsigned short(*to)[4] = imgdata.image + static_cast<size_t>(row >> 1) * sizes.iwidth;
      const int cells = columns / 2;
      dmax = FindCellCopy(lane[0] | lane[1] << 2 | lane[2] << 4 | lane[3] << 6)(top, bottom, cblack,
                                                                                cells, to, dmax);
      // An odd last column: its samples alone.
      if (columns & 1) {
        for (int i : {0, 2}) {
          const unsigned short value = less_black((i ? bottom : top)[2 * cells], cblack[lane[i]]);
          to[cells][lane[i]] = value;
          dmax = std::max(dmax, value);
        }
      }
    }
  }
  for (; row < rows; ++row) {
    const unsigned short* from = raw_row(row);
    unsigned short(*to)[4] = imgdata.image + static_cast<size_t>(row >> shrink) * sizes.iwidth;
    // The colour of a sample depends on its row and on whether its column
    // is even.
    const int even_colour = fcol(row, 0);
    const int odd_colour = fcol(row, 1);
    const unsigned short even_black = cblack[even_colour];
    const unsigned short odd_black = cblack[odd_colour];
    // Columns go in pairs, an even and an odd, in their order: at half size
    // both land in one pixel.
    int col = 0;
    if (shrink) {
      for (; col + 1 < columns; col += 2) {
        const unsigned short even = less_black(from[col], even_black);
        const unsigned short odd = less_black(from[col + 1], odd_black);
        unsigned short* pixel = to[col >> shrink];
        pixel[even_colour] = even;
        pixel[odd_colour] = odd;
        dmax = std::max(dmax, std::max(even, odd));
      }
    } else {
      for (; col + 1 < columns; col += 2) {
        const unsigned short even = less_black(from[col], even_black);
        const unsigned short odd = less_black(from[col + 1], odd_black);
        to[col][even_colour] = even;
        to[col + 1][odd_colour] = odd;
        dmax = std::max(dmax, std::max(even, odd));
      }
    }
    if (col < columns) {
      const unsigned short even = less_black(from[col], even_black);
      to[col >> shrink][even_colour] = even;
      dmax = std::max(dmax, even);
    }
  }
  *dmaxp = dmax;
}

// A value clipped to a 16-bit sample.
inline unsigned short Clip16(int value) {
  return static_cast<unsigned short>(std::min(std::max(value, 0), 0xFFFF));
}

void OwnLibRaw::scale_colors_loop(float scale_mul[4]) {
  const libraw_colordata_t& color = imgdata.color;
  if (!own_passes_ || !imgdata.image || (color.cblack[4] && color.cblack[5])) {
    LibRaw::scale_colors_loop(scale_mul);
    return;
  }
  const size_t pixels = static_cast<size_t>(imgdata.sizes.iheight) * imgdata.sizes.iwidth;
  const int black[4] = {int(color.cblack[0]), int(color.cblack[1]), int(color.cblack[2]),
                        int(color.cblack[3])};
  const float mul[4] = {scale_mul[0], scale_mul[1], scale_mul[2], scale_mul[3]};
  unsigned short* sample = imgdata.image[0];
  // LibRaw leaves a zero as it is where there is a black to take off; here
  // it comes out as zero all the same (at or under the black, it is
  // clipped to zero), without a branch that keeps the loop from vector code.
  const auto scale = [&](unsigned short* at, int c) {
    *at = Clip16(static_cast<int>(static_cast<float>(*at - black[c]) * mul[c]));
  };
  // The four colours written out: a loop within would keep the compiler
  // from vector code across pixels.
  for (size_t i = 0; i < pixels; ++i, sample += 4) {
    scale(sample, 0);
    scale(sample + 1, 1);
    scale(sample + 2, 2);
    scale(sample + 3, 3);
  }
}

// The output colours of |pixels| pixels of |kColors| camera colours (3 or
// 4): each the sum of the camera's colours times its row of |out_cam|,
// added from the first colour on, truncated and clipped as LibRaw does,
// and counted in |histogram| (the fourth colour as it is). The fourth
// sample of a pixel is kept. A pixel's three sums are the lanes of one
// vector, each lane added in the same order as one colour at a time.
template <int kColors>
void ConvertToRgb(unsigned short (*image)[4], size_t pixels, const float out_cam[3][4],
                  int (*histogram)[LIBRAW_HISTOGRAM_SIZE]) {
  // The matrix by columns, the fourth lane unused.
  Float4 column[kColors];
  for (int c = 0; c < kColors; ++c) {
    column[c] = Float4{out_cam[0][c], out_cam[1][c], out_cam[2][c], 0.f};
  }
  const Sample8 none = {};
  const Int4 zero = {};
  const Int4 top = {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};
  for (size_t i = 0; i < pixels; ++i) {
    unsigned short* const pixel = image[i];
    uint64_t word;
    memcpy(&word, pixel, sizeof(word));
    const Sample8 samples = (Sample8)Word2{word, 0};
    // The four samples widened to 32 bits (lane c is sample c).
    const Int4 wide = (Int4)__builtin_shufflevector(samples, none, 0, 8, 1, 9, 2, 10, 3, 11);
    const Float4 in = __builtin_convertvector(wide, Float4);
    Float4 out = column[0] * in[0];
    for (int c = 1; c < kColors; ++c) out += column[c] * in[c];
    Int4 value = __builtin_convertvector(out, Int4);
    value = value > zero ? value : zero;
    value = value < top ? value : top;
    // Lane k's value is sample 2k of its 16-bit view.
    const Sample8 result = (Sample8)value;
    for (int k = 0; k < 3; ++k) {
      pixel[k] = result[2 * k];
      ++histogram[k][result[2 * k] >> 3];
    }
    if (kColors == 4) ++histogram[3][pixel[3] >> 3];
  }
}

void OwnLibRaw::convert_to_rgb_loop(float out_cam[3][4]) {
  const int colors = imgdata.idata.colors;
  int(*histogram)[LIBRAW_HISTOGRAM_SIZE] = libraw_internal_data.output_data.histogram;
  if (!own_passes_ || !imgdata.image || !histogram ||
      libraw_internal_data.internal_output_params.raw_color || (colors != 3 && colors != 4)) {
    LibRaw::convert_to_rgb_loop(out_cam);
    return;
  }
  memset(histogram, 0, sizeof(int) * LIBRAW_HISTOGRAM_SIZE * 4);
  const size_t pixels = static_cast<size_t>(imgdata.sizes.width) * imgdata.sizes.height;
  if (colors == 3) {
    ConvertToRgb<3>(imgdata.image, pixels, out_cam, histogram);
  } else {
    ConvertToRgb<4>(imgdata.image, pixels, out_cam, histogram);
  }
}

libraw_processed_image_t* OwnLibRaw::dcraw_make_mem_image(int* errcode) {
  int width = 0;
  int height = 0;
  int colors = 0;
  int bps = 0;
  get_mem_image_format(&width, &height, &colors, &bps);
  const libraw_output_params_t& params = imgdata.params;
  const int(*histogram)[LIBRAW_HISTOGRAM_SIZE] = libraw_internal_data.output_data.histogram;
  if (!own_passes_ || !imgdata.image || !histogram || imgdata.sizes.flip != 0 || colors != 3 ||
      bps != 8 || imgdata.idata.colors != 3 || width != imgdata.sizes.width ||
      height != imgdata.sizes.height ||
      (imgdata.progress_flags & LIBRAW_PROGRESS_THUMB_MASK) < LIBRAW_PROGRESS_PRE_INTERPOLATE) {
    return LibRaw::dcraw_make_mem_image(errcode);
  }
  const size_t stride = static_cast<size_t>(width) * 3;
  const size_t bytes = stride * height;
  libraw_processed_image_t* image =
      static_cast<libraw_processed_image_t*>(::malloc(sizeof(libraw_processed_image_t) + bytes));
  if (!image) {
    if (errcode) *errcode = ENOMEM;
    return nullptr;
  }
  AdviseHugePages(image, sizeof(libraw_processed_image_t) + bytes);
  memset(image, 0, sizeof(libraw_processed_image_t));
  image->type = LIBRAW_IMAGE_BITMAP;
  image->height = static_cast<ushort>(height);
  image->width = static_cast<ushort>(width);
  image->colors = static_cast<ushort>(colors);
  image->bits = static_cast<ushort>(bps);
  image->data_size = static_cast<unsigned>(bytes);

  // The white point: the level under which all but the brightest share of
  // each colour's pixels lie, unless brightening is off; the gamma curve
  // then maps it to white.
  int white = 0x2000;
  int share = static_cast<int>(width * height * params.auto_bright_thr);
  if (libraw_internal_data.internal_output_params.fuji_width) share /= 2;
  if (!((params.highlight & ~2) || params.no_auto_bright)) {
    white = 0;
    for (int c = 0; c < imgdata.idata.colors; ++c) {
      int value = 0x2000;
      int total = 0;
      while (--value > 32) {
        if ((total += histogram[c][value]) > share) break;
      }
      white = std::max(white, value);
    }
  }
  gamma_curve(params.gamm[0], params.gamm[1], 2, static_cast<int>((white << 3) / params.bright));

  // The curve's high byte, by sample.
  std::vector<unsigned char> level(0x10000);
  for (size_t v = 0; v < level.size(); ++v) level[v] = imgdata.color.curve[v] >> 8;
  const unsigned short(*pixel)[4] = imgdata.image;
  unsigned char* out = image->data;
  for (size_t i = 0, pixels = static_cast<size_t>(width) * height; i < pixels; ++i, out += 3) {
    out[0] = level[pixel[i][0]];
    out[1] = level[pixel[i][1]];
    out[2] = level[pixel[i][2]];
  }
  return image;
}

bool OwnLibRaw::UseOwnLosslessReader(const unsigned char* data, int64_t size) {
  RestoreLoader();
  last_loader_ = Loader::kLibRaw;
  const unpacker_data_t& unpacker = libraw_internal_data.unpacker_data;
  if (!imgdata.idata.dng_version || unpacker.tiff_compress != kLosslessJpegCompression ||
      unpacker.tiff_samples != 1 || !load_raw ||
      strcmp(unpack_function_name(), "lossless_dng_load_raw()") != 0) {
    return false;
  }
  // Samples are stored as they are: no linearisation table.
  for (int v = 0; v < 0x10000; ++v) {
    if (imgdata.color.curve[v] != v) return false;
  }
  const int64_t raw_width = imgdata.sizes.raw_width;
  const int64_t raw_height = imgdata.sizes.raw_height;
  const bool strip = unpacker.tile_length >= static_cast<unsigned>(INT_MAX);
  const int64_t tile_width = strip ? raw_width : unpacker.tile_width;
  const int64_t tile_length = strip ? raw_height : unpacker.tile_length;
  if (raw_width <= 0 || raw_height <= 0 || tile_width <= 0 || tile_length <= 0) return false;
  const int64_t across = (raw_width + tile_width - 1) / tile_width;
  const int64_t down = (raw_height + tile_length - 1) / tile_length;
  std::vector<Piece> pieces;
  bool readable = true;
  const bool listed = ForEachDngPiece(this, data, size, [&](int64_t begin, int64_t end) {
    const int64_t index = static_cast<int64_t>(pieces.size());
    Piece piece;
    piece.begin = begin;
    piece.end = end;
    piece.row = static_cast<int>(index / across * tile_length);
    piece.column = static_cast<int>(index % across * tile_width);
    lossless_jpeg::Frame frame;
    readable = readable && begin >= 0 && end > begin && end <= size && index < across * down &&
               lossless_jpeg::ReadFrame(data + begin, static_cast<size_t>(end - begin), &frame) ==
                   lossless_jpeg::Outcome::kDecoded &&
               static_cast<int64_t>(frame.width) * frame.components == tile_width &&
               frame.height == tile_length && (strip || frame.components != 2);
    pieces.push_back(piece);
  });
  if (!listed || !readable || static_cast<int64_t>(pieces.size()) != across * down) return false;
  pieces_ = std::move(pieces);
  data_ = data;
  libraw_loader_ = load_raw;
  load_raw = static_cast<void (LibRaw::*)()>(&OwnLibRaw::LoadLosslessPieces);
  return true;
}

bool OwnLibRaw::UseOwnFlatReader(const unsigned char* data, int64_t size) {
  RestoreLoader();
  last_loader_ = Loader::kLibRaw;
  const unpacker_data_t& unpacker = libraw_internal_data.unpacker_data;
  const unsigned bits = unpacker.tiff_bps;
  // One sample a pixel into the mosaic's buffer, read as plain bits (no
  // JPEG byte stuffing), at a depth read here.
  if (!load_raw || FlatDngBytes(this) <= 0 || unpacker.tiff_samples != 1 ||
      unpacker.zero_after_ff || (bits != 8 && bits != 12 && bits != 16) ||
      unpacker.data_offset < 0) {
    return false;
  }
  data_ = data;
  data_size_ = size;
  flat_bytes_ = FlatDngBytes(this);
  libraw_loader_ = load_raw;
  load_raw = static_cast<void (LibRaw::*)()>(&OwnLibRaw::LoadFlatData);
  return true;
}

void OwnLibRaw::RestoreLoader() {
  if (libraw_loader_) load_raw = libraw_loader_;
  libraw_loader_ = nullptr;
  pieces_.clear();
  data_ = nullptr;
  data_size_ = 0;
  flat_bytes_ = 0;
}

void OwnLibRaw::LoadFlatData() {
  uint16_t* raw = imgdata.rawdata.raw_image;
  if (!raw || !data_ || !libraw_loader_ || flat_bytes_ <= 0) {
    // Not the buffer this reader fills: LibRaw reads the file itself.
    last_loader_ = Loader::kLibRaw;
    if (libraw_loader_) (this->*libraw_loader_)();
    return;
  }
  const unpacker_data_t& unpacker = libraw_internal_data.unpacker_data;
  const size_t width = imgdata.sizes.raw_width;
  const size_t height = imgdata.sizes.raw_height;
  const unsigned bits = unpacker.tiff_bps;
  const int64_t offset = unpacker.data_offset;
  // Where LibRaw's reader would run out of data, nothing is filled.
  if (offset > data_size_ || data_size_ - offset < flat_bytes_) {
    last_loader_ = Loader::kOwnDamaged;
    return;
  }
  AdviseHugePages(raw, width * height * sizeof(uint16_t));
  const size_t row_bytes = static_cast<size_t>(flat_bytes_) / height;
  const bool little_endian = unpacker.order == 0x4949;
  const unsigned short* curve = imgdata.color.curve;
  bool linear = true;
  for (unsigned v = 0; v < (1u << bits) && linear; ++v) linear = curve[v] == v;
  for (size_t row = 0; row < height; ++row) {
    const unsigned char* in = data_ + offset + row * row_bytes;
    uint16_t* out = raw + row * width;
    if (bits == 8) {
      for (size_t x = 0; x < width; ++x) out[x] = in[x];
    } else if (bits == 16) {
      const int high = little_endian ? 1 : 0;
      for (size_t x = 0; x < width; ++x) {
        out[x] = static_cast<uint16_t>(in[2 * x + high] << 8 | in[2 * x + 1 - high]);
      }
    } else {
      // Two samples in three bytes; an odd last one in the high half of
      // its second byte.
      size_t x = 0;
      for (; x + 1 < width; x += 2, in += 3) {
        out[x] = static_cast<uint16_t>(in[0] << 4 | in[1] >> 4);
        out[x + 1] = static_cast<uint16_t>((in[1] & 0x0F) << 8 | in[2]);
      }
      if (x < width) out[x] = static_cast<uint16_t>(in[0] << 4 | in[1] >> 4);
    }
    if (!linear) {
      for (size_t x = 0; x < width; ++x) out[x] = curve[out[x]];
    }
  }
  last_loader_ = Loader::kOwnFlat;
}

void OwnLibRaw::LoadLosslessPieces() {
  uint16_t* raw = imgdata.rawdata.raw_image;
  const int64_t raw_width = imgdata.sizes.raw_width;
  const int64_t raw_height = imgdata.sizes.raw_height;
  if (!raw || !data_ || !libraw_loader_) {
    // Not the buffer this reader fills: LibRaw reads the file itself.
    last_loader_ = Loader::kLibRaw;
    if (libraw_loader_) (this->*libraw_loader_)();
    return;
  }
  const size_t stride = imgdata.sizes.raw_pitch >= raw_width * 2 ? imgdata.sizes.raw_pitch / 2
                                                                 : static_cast<size_t>(raw_width);
  const unpacker_data_t& unpacker = libraw_internal_data.unpacker_data;
  const bool strip = unpacker.tile_length >= static_cast<unsigned>(INT_MAX);
  const int64_t tile_width = strip ? raw_width : unpacker.tile_width;
  const int64_t tile_length = strip ? raw_height : unpacker.tile_length;
  AdviseHugePages(raw, stride * raw_height * sizeof(uint16_t));
  last_loader_ = Loader::kOwnDecoded;
  for (const Piece& piece : pieces_) {
    const int columns = static_cast<int>(std::min(tile_width, raw_width - piece.column));
    const int rows = static_cast<int>(std::min(tile_length, raw_height - piece.row));
    size_t end = 0;
    const lossless_jpeg::Outcome outcome = lossless_jpeg::Decode(
        data_ + piece.begin, static_cast<size_t>(piece.end - piece.begin),
        raw + static_cast<size_t>(piece.row) * stride + static_cast<size_t>(piece.column), stride,
        columns, rows, nullptr, &end);
    // The picture's coded data runs to the piece's end, less its end marker
    // and a writer's padding (and the bytes the reader held unused).
    if (outcome != lossless_jpeg::Outcome::kDecoded ||
        static_cast<int64_t>(end) < piece.end - piece.begin - kTileTailBytes - 16) {
      last_loader_ = Loader::kOwnDamaged;
      return;
    }
  }
}

struct RawDecoder {
  OwnLibRaw* raw = nullptr;
  std::unique_ptr<TrackedStream> stream;
  ReadRuns runs;
  int data_errors = 0;
  bool memory_error = false;
  bool opened = false;
  int flip = 0;
  int width = 0;
  int height = 0;
  bool thumb_tried = false;
  bool thumb_ok = false;
  int need_width = 0;  // 0: the whole picture
  int need_height = 0;
  bool own_reader = true;  // the own lossless-JPEG reader where it reads
  bool own_passes = true;  // the own passes where they take the picture
  bool used_own = false;   // the last decode's raw data came from it
  libraw_processed_image_t* image = nullptr;
};

void OnDataError(void* context, const char*, const int) {
  ++static_cast<RawDecoder*>(context)->data_errors;
}
void OnMemoryError(void* context, const char*, const char*) {
  static_cast<RawDecoder*>(context)->memory_error = true;
}

RawDecoder* FromHandle(void* handle) { return static_cast<RawDecoder*>(handle); }

// LibRaw's parallel loops run on the calling thread alone: decodes already
// run a file a thread (the import pool, the thumbnail workers), each within
// its own memory and time, and a pool of threads of LibRaw's own would be
// left behind, locked, in a forked child.
void KeepToThisThread() {
#if defined(BRINDLE_RAW_ONE_THREAD)
  omp_set_num_threads(1);
#endif
}

// Drops the file and everything decoded from it; the stream goes after
// LibRaw lets go of it.
void Recycle(RawDecoder* decoder) {
  if (decoder->raw) decoder->raw->recycle();
  decoder->stream.reset();
}

void Reset(RawDecoder* decoder) {
  if (decoder->image) {
    LibRaw::dcraw_clear_mem(decoder->image);
    decoder->image = nullptr;
  }
  Recycle(decoder);
  decoder->opened = false;
  decoder->flip = 0;
  decoder->width = 0;
  decoder->height = 0;
  decoder->thumb_tried = false;
  decoder->thumb_ok = false;
  decoder->used_own = false;
}

bool TooLarge(long long width, long long height) {
  return width <= 0 || height <= 0 || width * height > kRawMaxPixels;
}

// The least number of bytes the raw data the header describes takes: a bit
// a pixel (one in 64 for lossy DNG, whose blocks take a bit each), or every
// sample when the data is stored flat.
int64_t NeededBytes(LibRaw* decoder) {
  const libraw_internal_data_t* internal = decoder->get_internal_data_pointer();
  const int64_t pixels =
      static_cast<int64_t>(decoder->imgdata.sizes.raw_width) * decoder->imgdata.sizes.raw_height;
  libraw_decoder_info_t info;
  memset(&info, 0, sizeof(info));
  decoder->get_decoder_info(&info);
  unsigned bits = internal->unpacker_data.tiff_bps;
  if (bits < 1 || bits > 16) bits = 8;
  if (info.decoder_flags & LIBRAW_DECODER_FLATDATA) return pixels * bits / 8;
  if (internal->unpacker_data.tiff_compress == kLossyDngCompression) return pixels / 512;
  return pixels / 8;
}

// Whether the raw data the header describes can be in the file: it starts
// inside it and holds the bytes NeededBytes counts, and a DNG's strip or
// every one of its tiles lies whole within the file (a file cut short by a
// byte is refused as surely as one cut in half). A few KB of garbage that
// claims a sensor's worth of pixels is refused here, before LibRaw unpacks
// it, and so is a file whose last bytes are missing, whatever its layout.
bool RawDataFits(LibRaw* decoder, const unsigned char* data, int64_t size) {
  const int64_t offset = decoder->get_internal_data_pointer()->unpacker_data.data_offset;
  if (offset < 0 || offset >= size) return false;
  const int64_t needed = NeededBytes(decoder);
  // Flat data is read on from where it starts, whatever its strips say.
  if (size - offset < std::max(needed, FlatDngBytes(decoder))) return false;
  bool inside = true;
  int64_t total = 0;
  const bool listed = ForEachDngPiece(decoder, data, size, [&](int64_t begin, int64_t end) {
    inside = inside && begin >= 0 && end > begin && end <= size;
    total += end - begin;
  });
  return !listed || (inside && total >= needed);
}

// The memory a decode takes at its worst: the raw data beside the working
// image, or the working image beside the output. |half| halves each side of
// a mosaic's picture.
int64_t DecodeBytes(LibRaw* decoder, bool half) {
  const libraw_image_sizes_t& sizes = decoder->imgdata.sizes;
  const bool mosaic = decoder->imgdata.idata.filters != 0;
  const int64_t raw_pixels = static_cast<int64_t>(sizes.raw_width) * (sizes.raw_height + 8);
  // A mosaic keeps one 16-bit sample a pixel; other sensors up to four.
  const int64_t raw = raw_pixels * (mosaic || decoder->imgdata.idata.colors == 1 ? 2 : 8);
  const int shrink = half && mosaic ? 1 : 0;
  const int64_t pixels =
      static_cast<int64_t>((sizes.width + shrink) >> shrink) * ((sizes.height + shrink) >> shrink);
  const int64_t working = pixels * 8;
  const int64_t output = pixels * 3;
  return std::max(raw + working, working + output);
}

// Whether the read runs reach to within kTileTailBytes of the end of
// [begin, end), having started at |begin|.
bool Covered(const std::vector<std::pair<int64_t, int64_t>>& runs, int64_t begin, int64_t end) {
  for (const auto& run : runs) {
    if (run.first <= begin && run.second > begin) {
      return run.second >= std::max(begin + 1, end - kTileTailBytes);
    }
  }
  return false;
}

// For a lossless-JPEG DNG, whether every strip or tile was read to its end:
// the decoder stops at the first one that does not start as a lossless
// JPEG, leaving the rest of the picture as it was allocated. True where the
// layout is not one to check.
bool EveryTileRead(LibRaw* decoder, const unsigned char* data, int64_t size,
                   const std::vector<std::pair<int64_t, int64_t>>& runs) {
  const unpacker_data_t& unpacker = decoder->get_internal_data_pointer()->unpacker_data;
  if (!decoder->imgdata.idata.dng_version || unpacker.tiff_compress != kLosslessJpegCompression) {
    return true;
  }
  bool every = true;
  ForEachDngPiece(decoder, data, size,
                  [&](int64_t begin, int64_t end) { every = every && Covered(runs, begin, end); });
  return every;
}

// Whether [begin, end) of |data| can be a lossless JPEG's data: it starts
// as a JPEG with a frame and a scan, and its entropy-coded data runs to the
// end of the piece or to an end marker within kTileTailBytes of it, meeting
// no other marker on the way (noise, or the headers of a lossless JPEG
// over noise, meets one within a few hundred bytes). Only the markers are
// looked at: the decode tells whether the data is whole.
bool LosslessJpegPieceSound(const unsigned char* data, int64_t begin, int64_t end) {
  const unsigned char* p = data + begin;
  const unsigned char* const stop = data + end;
  if (end - begin < 4 || p[0] != 0xFF || p[1] != 0xD8) return false;
  p += 2;
  bool frame = false;
  while (true) {
    if (stop - p < 2 || p[0] != 0xFF) return false;
    while (p < stop && *p == 0xFF) ++p;  // fill bytes
    if (p >= stop) return false;
    const unsigned char marker = *p++;
    if (marker == 0x00 || (marker >= 0xD0 && marker <= 0xD9)) return false;
    if (stop - p < 2) return false;
    const int64_t length = (static_cast<int64_t>(p[0]) << 8) | p[1];
    if (length < 2 || length > stop - p) return false;
    p += length;
    if (marker >= 0xC0 && marker <= 0xC3) frame = true;
    if (marker == 0xDA) {
      if (!frame) return false;
      break;
    }
  }
  while (p < stop) {
    const void* ff = memchr(p, 0xFF, static_cast<size_t>(stop - p));
    if (!ff) return true;
    p = static_cast<const unsigned char*>(ff) + 1;
    if (p >= stop) return true;
    if (*p == 0x00 || (*p >= 0xD0 && *p <= 0xD7)) {
      ++p;  // a stuffed byte, a restart
    } else if (*p != 0xFF) {
      return *p == 0xD9 && stop - (p + 1) <= kTileTailBytes;
    }
  }
  return true;
}

// Whether a lossless-JPEG DNG's strip or tiles can be its picture, judged
// from their markers (LosslessJpegPieceSound); true for every other layout.
// A few milliseconds for the largest file: data that cannot be a picture is
// refused before anything is unpacked, and before any picture is refused as
// too large.
bool RawDataLooksSound(LibRaw* decoder, const unsigned char* data, int64_t size) {
  const unpacker_data_t& unpacker = decoder->get_internal_data_pointer()->unpacker_data;
  if (!decoder->imgdata.idata.dng_version || unpacker.tiff_compress != kLosslessJpegCompression) {
    return true;
  }
  bool sound = true;
  ForEachDngPiece(decoder, data, size, [&](int64_t begin, int64_t end) {
    sound = sound && end <= size && LosslessJpegPieceSound(data, begin, end);
  });
  return sound;
}

int64_t BytesRead(const std::vector<std::pair<int64_t, int64_t>>& runs) {
  int64_t total = 0;
  for (const auto& run : runs) total += run.second - run.first;
  return total;
}

// Unpacks the raw data, and answers whether all of it was decoded: no
// error on the way, no data error, and the decoder read what the picture
// takes (a decoder that gives up on data it cannot read leaves the rest of
// the picture as whatever its allocation held).
int Unpack(RawDecoder* decoder, const unsigned char* data, int64_t size) {
  decoder->data_errors = 0;
  decoder->memory_error = false;
  decoder->used_own = false;
  const bool lossless = decoder->own_reader && decoder->raw->UseOwnLosslessReader(data, size);
  if (!lossless && decoder->own_passes) decoder->raw->UseOwnFlatReader(data, size);
  decoder->raw->set_own_passes(decoder->own_passes);
  decoder->runs.Start(decoder->stream->tell());
  int rc = decoder->raw->unpack();
  decoder->runs.Stop(decoder->stream->tell());
  decoder->raw->RestoreLoader();
  if (rc != LIBRAW_SUCCESS) return rc;
  if (decoder->data_errors || decoder->raw->error_count() || decoder->memory_error ||
      decoder->raw->last_loader() == OwnLibRaw::Loader::kOwnDamaged) {
    return kErrorBadData;
  }
  // The own reader decoded every piece to its end, or the own pass read
  // every row of flat data.
  if (decoder->raw->last_loader() == OwnLibRaw::Loader::kOwnDecoded) {
    decoder->used_own = true;
    return LIBRAW_SUCCESS;
  }
  if (decoder->raw->last_loader() == OwnLibRaw::Loader::kOwnFlat) return LIBRAW_SUCCESS;
  const std::vector<std::pair<int64_t, int64_t>> runs = decoder->runs.Merged();
  if (BytesRead(runs) < std::max(NeededBytes(decoder->raw), FlatDngBytes(decoder->raw)) ||
      !EveryTileRead(decoder->raw, data, size, runs)) {
    return kErrorNotWritten;
  }
  return LIBRAW_SUCCESS;
}

}  // namespace

void InitRawDecode(void** handle) {
  if (!handle) return;
  RawDecoder* decoder = new RawDecoder;
  decoder->raw = new OwnLibRaw;
  decoder->raw->set_dataerror_handler(&OnDataError, decoder);
  decoder->raw->set_memerror_handler(&OnMemoryError, decoder);
  *handle = decoder;
}

int RawDecodeHead(void* handle, const unsigned char* data, int size) {
  RawDecoder* decoder = FromHandle(handle);
  if (!decoder || !decoder->raw) return kErrorNoHandle;
  Reset(decoder);
  if (!data || size <= 0) return kErrorBadArguments;
  KeepToThisThread();
  decoder->stream.reset(new TrackedStream(data, static_cast<size_t>(size), &decoder->runs));
  int rc = decoder->raw->open_datastream(decoder->stream.get());
  if (rc != LIBRAW_SUCCESS) {
    Recycle(decoder);
    return rc;
  }
  decoder->opened = true;
  const libraw_image_sizes_t& sizes = decoder->raw->imgdata.sizes;
  // Data that cannot be in the file first: a picture that cannot be there
  // is damaged, whatever size it claims.
  if (!RawDataFits(decoder->raw, data, size)) {
    Reset(decoder);
    return kErrorNoData;
  }
  // A picture no decode takes is looked at before it is called too large:
  // data that cannot be a picture is damaged.
  const bool too_large =
      TooLarge(sizes.width, sizes.height) || TooLarge(sizes.raw_width, sizes.raw_height);
  if ((too_large || static_cast<int64_t>(sizes.width) * sizes.height >
                        image_codec::GetDecodeLimits().max_pixels) &&
      !RawDataLooksSound(decoder->raw, data, size)) {
    Reset(decoder);
    return kErrorBadData;
  }
  if (too_large) {
    Reset(decoder);
    return kErrorTooLarge;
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
  OwnLibRaw* raw = decoder->raw;
  libraw_output_params_t& params = raw->imgdata.params;
  params.user_flip = 0;  // the caller applies the orientation
  params.output_bps = 8;
  params.use_camera_wb = 1;
  params.max_raw_memory_mb = kMaxRawMemoryMb;
  // Half the size (each 2x2 cell of the mosaic one pixel) where that still
  // covers what the caller needs, or where the whole picture would take
  // more memory than a decode may: a quarter of the memory and the work.
  const libraw_image_sizes_t& sizes = raw->imgdata.sizes;
  const bool half_covers = decoder->need_width > 0 && decoder->need_height > 0 &&
                           sizes.width / 2 >= decoder->need_width &&
                           sizes.height / 2 >= decoder->need_height;
  params.half_size = half_covers || DecodeBytes(raw, false) > kRawMaxDecodeBytes;
  if (!RawDataLooksSound(raw, data, size)) {
    Reset(decoder);
    return kErrorBadData;
  }
  if (DecodeBytes(raw, params.half_size) > kRawMaxDecodeBytes) {
    Reset(decoder);
    return kErrorTooLarge;
  }
  KeepToThisThread();
  rc = Unpack(decoder, data, size);
  if (rc == LIBRAW_SUCCESS) rc = raw->dcraw_process();
  if (rc == LIBRAW_SUCCESS &&
      (decoder->data_errors || raw->error_count() || decoder->memory_error ||
       (raw->imgdata.process_warnings & kNotDecodedWarnings))) {
    rc = kErrorBadData;
  }
  // Each stage goes before the next is made: the raw data once the
  // working image holds the picture, the working image once the output
  // does.
  raw->FreeRawData();
  if (rc == LIBRAW_SUCCESS) {
    int error = 0;
    decoder->image = raw->dcraw_make_mem_image(&error);
    rc = decoder->image ? error : (error ? error : kErrorBadOutput);
  }
  Recycle(decoder);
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
  if (!decoder || !decoder->opened || !decoder->stream) return;
  if (!decoder->thumb_tried) {
    decoder->thumb_tried = true;
    KeepToThisThread();
    const libraw_thumbnail_t& thumb = decoder->raw->imgdata.thumbnail;
    decoder->thumb_ok = decoder->raw->unpack_thumb() == LIBRAW_SUCCESS &&
                        thumb.tformat == LIBRAW_THUMBNAIL_JPEG && thumb.thumb &&
                        thumb.tlength > 0 && thumb.tlength <= 0x7fffffffu;
  }
  if (!decoder->thumb_ok) return;
  data = reinterpret_cast<unsigned char*>(decoder->raw->imgdata.thumbnail.thumb);
  size = static_cast<int>(decoder->raw->imgdata.thumbnail.tlength);
}

void GetRawOutputRows(void* handle, int first_row, int rows, void* pixels, int rowStride) {
  RawDecoder* decoder = FromHandle(handle);
  if (!decoder || !decoder->image || !pixels) return;
  const libraw_processed_image_t* image = decoder->image;
  const int width = image->width;
  const int colors = image->colors;
  if (rowStride < 0 || static_cast<int64_t>(rowStride) < static_cast<int64_t>(width) * 4) return;
  if (first_row < 0 || rows < 0 || first_row > image->height || rows > image->height - first_row) {
    return;
  }
  const unsigned char* src =
      image->data + static_cast<size_t>(first_row) * static_cast<size_t>(width) * colors;
  for (int y = 0; y < rows; ++y) {
    uint32_t* row = reinterpret_cast<uint32_t*>(static_cast<unsigned char*>(pixels) +
                                                static_cast<size_t>(y) * rowStride);
    // A loop for each kind of pixel, with no choice a pixel.
    if (colors == 3) {
      // Four bytes read at once, the next pixel's first among them: its
      // three, highest first, are the pixel. The row's last pixel alone,
      // which may end the output.
      int x = 0;
      for (; x + 1 < width; ++x, src += 3) {
        uint32_t bytes;
        memcpy(&bytes, src, sizeof(bytes));
        row[x] = 0xFF000000u | __builtin_bswap32(bytes) >> 8;
      }
      if (x < width) {
        row[x] = 0xFF000000u | uint32_t(src[0]) << 16 | uint32_t(src[1]) << 8 | src[2];
        src += 3;
      }
    } else {
      for (int x = 0; x < width; ++x, src += colors) {
        const uint32_t v = src[0];
        row[x] = 0xFF000000u | v << 16 | v << 8 | v;
      }
    }
  }
}

void GetRawOutput(void* handle, void* pixels, int rowStride) {
  RawDecoder* decoder = FromHandle(handle);
  if (!decoder || !decoder->image) return;
  GetRawOutputRows(handle, 0, decoder->image->height, pixels, rowStride);
}

bool RawDecodeTooLarge(const unsigned char* data, int size) {
  void* handle = nullptr;
  InitRawDecode(&handle);
  RawDecoder* decoder = FromHandle(handle);
  const bool too_large = RawDecodeHead(handle, data, size) == 0 &&
                         DecodeBytes(decoder->raw, true) > kRawMaxDecodeBytes &&
                         RawDataLooksSound(decoder->raw, data, size);
  CloseRawDecode(handle);
  return too_large;
}

bool RawHeaderFailsOnData(const unsigned char* data, int size) {
  void* handle = nullptr;
  InitRawDecode(&handle);
  const bool fails = RawDecodeFailedOnData(RawDecodeHead(handle, data, size));
  CloseRawDecode(handle);
  return fails;
}

bool RawDecodeFailedOnData(int rc) {
  switch (rc) {
    case kErrorNoData:
    case kErrorBadData:
    case kErrorNotWritten:
    case LIBRAW_DATA_ERROR:
    case LIBRAW_IO_ERROR: return true;
    default: return false;
  }
}

void SetRawOwnPasses(void* handle, bool use) {
  RawDecoder* decoder = FromHandle(handle);
  if (decoder) decoder->own_passes = use;
}

void SetRawOwnLosslessReader(void* handle, bool use) {
  RawDecoder* decoder = FromHandle(handle);
  if (decoder) decoder->own_reader = use;
}

bool RawDecodeUsedOwnReader(void* handle) {
  RawDecoder* decoder = FromHandle(handle);
  return decoder && decoder->used_own;
}

void CloseRawDecode(void* handle) {
  RawDecoder* decoder = FromHandle(handle);
  if (!decoder) return;
  Reset(decoder);
  delete decoder->raw;
  delete decoder;
}
