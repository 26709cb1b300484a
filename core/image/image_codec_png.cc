// PNG decoding of ImageCodec.h: the chunk walk, and the rows decoded in one
// pass of the file's data and converted from its own samples.

#include <math.h>
#include <setjmp.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <memory>
#include <vector>

#include <png.h>
#include <zlib.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "base/logging.h"
#include "core/image/image_codec.h"
#include "core/image/image_codec_internal.h"
#include "core/image/inflate_stream.h"

namespace image_codec {

namespace {

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "0xAARRGGBB in memory is BGRA");

// The block sums of an interlaced picture are 32-bit: a block of at most
// this many pixels a side cannot overflow them.
const uint32 kMaxInterlacedFactor = 4096;

uint32 BigEndian32(const unsigned char* p) {
  return (static_cast<uint32>(p[0]) << 24) | (static_cast<uint32>(p[1]) << 16) |
         (static_cast<uint32>(p[2]) << 8) | p[3];
}

// Samples a pixel by colour type (0 gray, 2 RGB, 3 palette, 4 gray and
// alpha, 6 RGBA); 0 for a type PNG does not have.
int ChannelsOf(int color_type) {
  switch (color_type) {
    case PNG_COLOR_TYPE_GRAY:
    case PNG_COLOR_TYPE_PALETTE: return 1;
    case PNG_COLOR_TYPE_GRAY_ALPHA: return 2;
    case PNG_COLOR_TYPE_RGB: return 3;
    case PNG_COLOR_TYPE_RGB_ALPHA: return 4;
    default: return 0;
  }
}

bool ValidDepth(int color_type, int depth) {
  switch (color_type) {
    case PNG_COLOR_TYPE_GRAY:
      return depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16;
    case PNG_COLOR_TYPE_PALETTE: return depth == 1 || depth == 2 || depth == 4 || depth == 8;
    case PNG_COLOR_TYPE_RGB:
    case PNG_COLOR_TYPE_GRAY_ALPHA:
    case PNG_COLOR_TYPE_RGB_ALPHA: return depth == 8 || depth == 16;
    default: return false;
  }
}

// The bytes of a PNG's rows as stored, once inflated (a filter byte each).
uint64 PngDataBytes(uint64 width, uint64 height, uint64 bits_per_pixel) {
  return ((width * bits_per_pixel + 7) / 8 + 1) * height;
}

void PngErrorExit(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void PngQuietWarning(png_structp, png_const_charp) {}

// Text chunks say nothing about the pixels; they are skipped unread rather
// than inflated.
void SkipTextChunks(png_structp png) {
  static const png_byte kText[] = {'t', 'E',  'X', 't', '\0', 'z', 'T', 'X',
                                   't', '\0', 'i', 'T', 'X',  't', '\0'};
  png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, kText, 3);
}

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

// c * a / 255, rounded (exact for 8-bit values).
inline uint32 Premultiply(uint32 c, uint32 a) {
  const uint32 t = c * a + 128;
  return (t + (t >> 8)) >> 8;
}

inline uint32 Pack(uint32 a, uint32 r, uint32 g, uint32 b) {
  if (a == 255) return 0xFF000000u | (r << 16) | (g << 8) | b;
  if (a == 0) return 0;
  return (a << 24) | (Premultiply(r, a) << 16) | (Premultiply(g, a) << 8) | Premultiply(b, a);
}

struct FreeDeleter {
  void operator()(uint32* p) const { free(p); }
};

// The decoding of DecodePngRows. libpng inflates and unfilters (and packs
// samples of under 8 bits into bytes); the samples become premultiplied
// 0xAARRGGBB here, through tables for gray levels, gamma and the palette, or
// stay one gray byte a pixel for a gray picture without transparency. When
// the consumer needs less than the whole picture they are averaged in
// blocks of factor x factor pixels on their way. An interlaced picture comes
// as seven passes of scattered pixels: each goes straight into its block of
// a picture gathered at the reduced size, handed over once the last pass is
// in.
struct PngRowState {
  RowConsumer* consumer = nullptr;
  DecodeLimits limits;
  const char* refused = nullptr;
  DecodeFailure failure = DecodeFailure::kNone;
  bool interlaced = false;
  uint32 width = 0;
  uint32 height = 0;
  int color_type = 0;
  int depth = 0;
  bool wide = false;        // 16 bits a sample (else 8, low depths packed to bytes)
  uint32 in_channels = 1;   // samples a pixel in the file
  uint32 out_channels = 4;  // 1: a gray byte, else 0xAARRGGBB
  // tRNS of a gray or RGB picture: this colour, at the file's depth, is
  // transparent.
  bool transparent_colour = false;
  uint32 transparent[3] = {};
  uint8 gray_levels[256];    // a gray sample (low depths: its value) as 8 bits
  uint8 colour_levels[256];  // an 8-bit colour sample after gamma
  bool gamma = false;        // colour_levels is not the identity
  uint32 palette[256];
  uint64 rows = 0;           // rows the decoder delivered, of every pass
  uint64 expected_rows = 0;  // rows the image has, of every pass
  uint32 factor = 1;
  uint32 out_width = 0;
  uint32 out_height = 0;
  std::vector<uint32> row;  // converted pixels (4 channels)
  std::vector<uint8> gray;  // converted pixels (1 channel)
  // Per column of the picture and channel, the rows added since the last
  // output row.
  std::vector<uint32> column_sums;
  uint32 rows_in_sums = 0;
  uint32 rows_done = 0;     // rows of the picture through the averaging
  std::vector<uint32> out;  // one output row
  // An interlaced picture as it gathers, a row of the output at a time: at
  // factor 1 its pixels, else the sums of each block's channels. A row is
  // made when a pass first adds to it, so that data ending early costs
  // little.
  std::vector<std::unique_ptr<uint32[], FreeDeleter>> gathered;
  size_t gathered_row_values = 0;
};

// The gathered row |y| of the output, made (zero) when it is new; null when
// there is no memory for it.
uint32* GatheredRow(PngRowState* state, uint32 y) {
  std::unique_ptr<uint32[], FreeDeleter>& row = state->gathered[y];
  if (!row) row.reset(static_cast<uint32*>(calloc(state->gathered_row_values, sizeof(uint32))));
  return row.get();
}

void Refuse(png_structp png, PngRowState* state, const char* why, DecodeFailure failure) {
  state->refused = why;
  state->failure = failure;
  png_error(png, why);
}

// The block size: the largest that still gives the size needed, or the
// smallest that keeps within |max_pixels| (0: any).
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

// Gamma as libpng gives it for an sRGB screen: a file that states a gamma
// of its own (and no sRGB chunk) far from the screen's has its colour
// samples corrected; alpha never is.
bool MakeColourLevels(png_structp png, png_infop info, uint8* levels) {
  double exponent = 1.0;
  double file_gamma = 0;
  if (png_get_valid(png, info, PNG_INFO_gAMA) && !png_get_valid(png, info, PNG_INFO_sRGB) &&
      png_get_gAMA(png, info, &file_gamma) && file_gamma > 0.01 && file_gamma < 100) {
    const double product = file_gamma * 2.2;
    if (fabs(product - 1.0) > 0.05) exponent = 1.0 / product;
  }
  for (int v = 0; v < 256; ++v) {
    levels[v] = exponent == 1.0 ? static_cast<uint8>(v)
                                : static_cast<uint8>(lround(255.0 * pow(v / 255.0, exponent)));
  }
  return exponent != 1.0;
}

// The 8-bit value of a sample: its high byte.
inline uint32 High(const png_byte* sample) { return sample[0]; }
inline uint32 Full16(const png_byte* sample) { return (sample[0] << 8) | sample[1]; }

// RGBA pixels (8-bit samples, or the high bytes of 16-bit ones: |kWide|)
// into premultiplied 0xAARRGGBB four at a time, as Pack does one; answers
// how many were done.
template <bool kWide>
uint32 PremultiplyRgba(const png_byte* src, uint32 count, uint32* dst) {
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  const __m128i low_bytes = _mm_set1_epi16(0x00FF);
  const __m128i rounding = _mm_set1_epi16(128);
  // Alpha is multiplied by 255, which keeps it.
  const __m128i colour_lanes = _mm_set_epi16(0, -1, -1, -1, 0, -1, -1, -1);
  const __m128i alpha_lanes = _mm_set_epi16(255, 0, 0, 0, 255, 0, 0, 0);
  const __m128i* in = reinterpret_cast<const __m128i*>(src);
  uint32 x = 0;
  for (; x + 4 <= count; x += 4) {
    // Two pixels a register, a sample a 16-bit lane: R G B A R G B A. A
    // big-endian 16-bit sample's high byte is its lane's low byte.
    __m128i halves[2];
    if (kWide) {
      halves[0] = _mm_and_si128(_mm_loadu_si128(in++), low_bytes);
      halves[1] = _mm_and_si128(_mm_loadu_si128(in++), low_bytes);
    } else {
      const __m128i pixels = _mm_loadu_si128(in++);
      halves[0] = _mm_unpacklo_epi8(pixels, zero);
      halves[1] = _mm_unpackhi_epi8(pixels, zero);
    }
    for (__m128i& half : halves) {
      // R G B A into B G R A, and each pixel's alpha in its colour lanes.
      const __m128i bgra = _mm_shufflehi_epi16(_mm_shufflelo_epi16(half, 0xC6), 0xC6);
      __m128i alpha = _mm_shufflehi_epi16(_mm_shufflelo_epi16(half, 0xFF), 0xFF);
      alpha = _mm_or_si128(_mm_and_si128(alpha, colour_lanes), alpha_lanes);
      const __m128i t = _mm_add_epi16(_mm_mullo_epi16(bgra, alpha), rounding);
      half = _mm_srli_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), 8);
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + x), _mm_packus_epi16(halves[0], halves[1]));
  }
  return x;
#else
  return 0;
#endif
}

// |count| pixels of libpng's row bytes |src| into |state|'s row (or gray),
// with 16-bit samples (|kWide|) and a gamma table (|kGamma|) or without.
template <bool kWide, bool kGamma>
void ConvertSamples(PngRowState* state, const png_byte* src, uint32 count) {
  const int step = kWide ? 2 : 1;  // bytes a sample
  const uint8* gray = state->gray_levels;
  const uint8* levels = state->colour_levels;
  auto level = [levels](uint32 v) -> uint32 { return kGamma ? levels[v] : v; };
  uint32* dst = state->row.data();
  switch (state->color_type) {
    case PNG_COLOR_TYPE_PALETTE:
      for (uint32 x = 0; x < count; ++x) dst[x] = state->palette[src[x]];
      return;
    case PNG_COLOR_TYPE_GRAY:
      if (!state->transparent_colour) {
        uint8* out = state->gray.data();
        for (uint32 x = 0; x < count; ++x) out[x] = gray[src[x * step]];
        return;
      }
      for (uint32 x = 0; x < count; ++x, src += step) {
        const uint32 value = kWide ? Full16(src) : src[0];
        dst[x] = value == state->transparent[0] ? 0 : 0xFF000000u | gray[src[0]] * 0x010101u;
      }
      return;
    case PNG_COLOR_TYPE_GRAY_ALPHA:
      for (uint32 x = 0; x < count; ++x, src += 2 * step) {
        const uint32 g = gray[src[0]];
        dst[x] = Pack(High(src + step), g, g, g);
      }
      return;
    case PNG_COLOR_TYPE_RGB:
      if (!state->transparent_colour) {
        for (uint32 x = 0; x < count; ++x, src += 3 * step) {
          dst[x] =
              0xFF000000u | (level(src[0]) << 16) | (level(src[step]) << 8) | level(src[2 * step]);
        }
        return;
      }
      for (uint32 x = 0; x < count; ++x, src += 3 * step) {
        const bool clear = kWide ? Full16(src) == state->transparent[0] &&
                                       Full16(src + 2) == state->transparent[1] &&
                                       Full16(src + 4) == state->transparent[2]
                                 : src[0] == state->transparent[0] &&
                                       src[1] == state->transparent[1] &&
                                       src[2] == state->transparent[2];
        dst[x] = clear ? 0
                       : 0xFF000000u | (level(src[0]) << 16) | (level(src[step]) << 8) |
                             level(src[2 * step]);
      }
      return;
    default: {  // RGBA
      uint32 x = 0;
      if (!kGamma) x = PremultiplyRgba<kWide>(src, count, dst);
      for (src += x * 4 * step; x < count; ++x, src += 4 * step) {
        dst[x] = Pack(High(src + 3 * step), level(src[0]), level(src[step]), level(src[2 * step]));
      }
      return;
    }
  }
}

void ConvertRow(PngRowState* state, const png_byte* src, uint32 count) {
  if (state->wide) {
    if (state->gamma) {
      ConvertSamples<true, true>(state, src, count);
    } else {
      ConvertSamples<true, false>(state, src, count);
    }
  } else if (state->gamma) {
    ConvertSamples<false, true>(state, src, count);
  } else {
    ConvertSamples<false, false>(state, src, count);
  }
}

// The pixel of a block: its |count| pixels' sums of one channel (gray) or
// four, rounded.
template <typename Sum>
uint32 Average(const Sum* sum, uint32 channels, uint64 count) {
  if (channels == 1) {
    return 0xFF000000u | static_cast<uint32>((sum[0] + count / 2) / count) * 0x010101u;
  }
  uint32 pixel = 0;
  for (uint32 c = 0; c < 4; ++c) {
    pixel |= static_cast<uint32>((sum[c] + count / 2) / count) << (8 * c);
  }
  return pixel;
}

// Hands the averaged row over (the blocks of the column sums); false when
// the consumer stops.
bool EmitSums(PngRowState* state) {
  const uint32 f = state->factor;
  const uint32 channels = state->out_channels;
  const uint32* columns = state->column_sums.data();
  for (uint32 x = 0; x < state->out_width; ++x) {
    const uint32 first = x * f;
    const uint32 last = std::min(state->width, first + f);
    const uint64 count = static_cast<uint64>(last - first) * state->rows_in_sums;
    uint64 sum[4] = {};
    for (uint32 column = first; column < last; ++column) {
      for (uint32 c = 0; c < channels; ++c) sum[c] += columns[column * channels + c];
    }
    state->out[x] = Average(sum, channels, count);
  }
  std::fill(state->column_sums.begin(), state->column_sums.end(), 0);
  state->rows_in_sums = 0;
  return state->consumer->Row(state->out.data());
}

// Adds |count| bytes to their column sums (a loop the compiler vectorises).
void AddToColumns(const uint8* src, size_t count, uint32* sums) {
  for (size_t i = 0; i < count; ++i) sums[i] += src[i];
}

// A row of the picture, converted, into the averaging (or to the consumer);
// false when the consumer stops.
bool AddPictureRow(PngRowState* state) {
  ++state->rows_done;
  const uint32 f = state->factor;
  if (f == 1) {
    if (state->out_channels == 1) {
      const uint8* gray = state->gray.data();
      for (uint32 x = 0; x < state->width; ++x) state->row[x] = 0xFF000000u | gray[x] * 0x010101u;
    }
    return state->consumer->Row(state->row.data());
  }
  if (state->out_channels == 1) {
    AddToColumns(state->gray.data(), state->width, state->column_sums.data());
  } else {
    AddToColumns(reinterpret_cast<const uint8*>(state->row.data()),
                 static_cast<size_t>(state->width) * 4, state->column_sums.data());
  }
  ++state->rows_in_sums;
  if (state->rows_in_sums == f || state->rows_done == state->height) return EmitSums(state);
  return true;
}

// The converted pixels of one row of pass |pass| (its image row |y|) into
// the gathered picture; false when there is no memory for it.
bool GatherPassRow(PngRowState* state, uint32 y, int pass, uint32 count) {
  const uint32 f = state->factor;
  const uint32 start = PNG_PASS_START_COL(pass);
  const uint32 shift = PNG_PASS_COL_SHIFT(pass);
  if (f == 1) {
    uint32* line = GatheredRow(state, y);
    if (!line) return false;
    if (state->out_channels == 1) {
      const uint8* gray = state->gray.data();
      for (uint32 i = 0; i < count; ++i) {
        line[(i << shift) + start] = 0xFF000000u | gray[i] * 0x010101u;
      }
    } else {
      const uint32* row = state->row.data();
      for (uint32 i = 0; i < count; ++i) line[(i << shift) + start] = row[i];
    }
    return true;
  }
  const uint32 channels = state->out_channels;
  uint32* sum = GatheredRow(state, y / f);
  if (!sum) return false;
  // Block by block: the pass's pixels in each are summed, then added once.
  const uint32 spacing = 1u << shift;
  const uint8* gray = state->gray.data();
  const uint8* bytes = reinterpret_cast<const uint8*>(state->row.data());
  uint32 i = 0;
  for (uint32 block_end = f; i < count; block_end += f, sum += channels) {
    // The pixels before |block_end|: x = i * spacing + start.
    const uint32 end =
        block_end > start ? std::min<uint32>(count, (block_end - start + spacing - 1) >> shift) : 0;
    if (channels == 1) {
      uint32 total = 0;
      for (; i < end; ++i) total += gray[i];
      sum[0] += total;
      continue;
    }
    uint32 b = 0, g = 0, r = 0, a = 0;
#if defined(__SSE2__)
    if (i + 2 <= end) {
      // The block's pixels lie side by side in the pass's row: in 16-bit
      // lanes, two pixels a register, folded into 32-bit sums before the
      // lanes could overflow.
      const __m128i zero = _mm_setzero_si128();
      __m128i total = zero;  // B G R A
      while (i + 2 <= end) {
        __m128i lanes = zero;
        int steps = 0;
        for (; steps < 127 && i + 4 <= end; ++steps, i += 4) {
          const __m128i pixels = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 4 * i));
          lanes = _mm_add_epi16(lanes, _mm_unpacklo_epi8(pixels, zero));
          lanes = _mm_add_epi16(lanes, _mm_unpackhi_epi8(pixels, zero));
        }
        if (i + 2 <= end && i + 4 > end) {
          const __m128i pixels = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(bytes + 4 * i));
          lanes = _mm_add_epi16(lanes, _mm_unpacklo_epi8(pixels, zero));
          i += 2;
        }
        total = _mm_add_epi32(
            total, _mm_add_epi32(_mm_unpacklo_epi16(lanes, zero), _mm_unpackhi_epi16(lanes, zero)));
      }
      __m128i* block = reinterpret_cast<__m128i*>(sum);
      _mm_storeu_si128(block, _mm_add_epi32(_mm_loadu_si128(block), total));
    }
#endif
    for (; i < end; ++i) {
      b += bytes[4 * i];
      g += bytes[4 * i + 1];
      r += bytes[4 * i + 2];
      a += bytes[4 * i + 3];
    }
    sum[0] += b;
    sum[1] += g;
    sum[2] += r;
    sum[3] += a;
  }
  return true;
}

// Hands the gathered interlaced picture over, row by row; false when the
// consumer stops.
bool EmitGathered(PngRowState* state) {
  const uint32 f = state->factor;
  if (f == 1) {
    for (uint32 y = 0; y < state->height; ++y) {
      const uint32* row = GatheredRow(state, y);
      if (!row || !state->consumer->Row(row)) return false;
      state->gathered[y].reset();
    }
    return true;
  }
  const uint32 channels = state->out_channels;
  for (uint32 oy = 0; oy < state->out_height; ++oy) {
    const uint64 rows = std::min<uint64>(f, state->height - static_cast<uint64>(oy) * f);
    const uint32* line = GatheredRow(state, oy);
    if (!line) return false;
    for (uint32 x = 0; x < state->out_width; ++x) {
      const uint64 count = rows * std::min<uint64>(f, state->width - static_cast<uint64>(x) * f);
      state->out[x] = Average(line + static_cast<size_t>(x) * channels, channels, count);
    }
    if (!state->consumer->Row(state->out.data())) return false;
    state->gathered[oy].reset();
  }
  return true;
}

void OnPngInfo(png_structp png, png_infop info) {
  PngRowState* state = static_cast<PngRowState*>(png_get_progressive_ptr(png));
  const png_uint_32 width = png_get_image_width(png, info);
  const png_uint_32 height = png_get_image_height(png, info);
  const int depth = png_get_bit_depth(png, info);
  const int color_type = png_get_color_type(png, info);
  state->width = width;
  state->height = height;
  if (internal::TooManyPixels(width, height, state->limits)) {
    Refuse(png, state, "too many pixels", DecodeFailure::kTooManyPixels);
  }
  const int in_channels = ChannelsOf(color_type);
  if (in_channels == 0 || !ValidDepth(color_type, depth)) {
    Refuse(png, state, "an unknown pixel layout", DecodeFailure::kDamaged);
  }
  if (PngDataBytes(width, height, static_cast<uint64>(depth) * in_channels) >
      static_cast<uint64>(state->limits.max_png_data_bytes)) {
    Refuse(png, state, "too much image data", DecodeFailure::kTooManyPixels);
  }
  state->interlaced = png_get_interlace_type(png, info) != PNG_INTERLACE_NONE;
  state->expected_rows = PngRowsToDeliver(width, height, state->interlaced);
  state->color_type = color_type;
  state->depth = depth;
  state->wide = depth == 16;
  state->in_channels = static_cast<uint32>(in_channels);

  // Samples under 8 bits come one a byte; nothing else is transformed.
  if (depth < 8) png_set_packing(png);
  state->gamma = MakeColourLevels(png, info, state->colour_levels);
  const int top = depth == 16 ? 255 : (1 << depth) - 1;  // a gray table's index
  for (int v = 0; v < 256; ++v) {
    state->gray_levels[v] = state->colour_levels[std::min(v, top) * 255 / top];
  }
  png_bytep trans_alpha = nullptr;
  int num_trans = 0;
  png_color_16p trans_colour = nullptr;
  const bool has_trns = png_get_valid(png, info, PNG_INFO_tRNS) &&
                        png_get_tRNS(png, info, &trans_alpha, &num_trans, &trans_colour);
  if (color_type == PNG_COLOR_TYPE_PALETTE) {
    png_colorp colours = nullptr;
    int count = 0;
    if (!png_get_PLTE(png, info, &colours, &count)) count = 0;
    for (int i = 0; i < 256; ++i) {
      if (i >= count) {
        state->palette[i] = 0xFF000000u;
        continue;
      }
      const uint32 alpha = has_trns && trans_alpha && i < num_trans ? trans_alpha[i] : 255;
      state->palette[i] =
          Pack(alpha, state->colour_levels[colours[i].red], state->colour_levels[colours[i].green],
               state->colour_levels[colours[i].blue]);
    }
  } else if (has_trns && trans_colour &&
             (color_type == PNG_COLOR_TYPE_GRAY || color_type == PNG_COLOR_TYPE_RGB)) {
    state->transparent_colour = true;
    if (color_type == PNG_COLOR_TYPE_GRAY) {
      state->transparent[0] = trans_colour->gray;
    } else {
      state->transparent[0] = trans_colour->red;
      state->transparent[1] = trans_colour->green;
      state->transparent[2] = trans_colour->blue;
    }
  }
  state->out_channels = color_type == PNG_COLOR_TYPE_GRAY && !state->transparent_colour ? 1 : 4;
  png_read_update_info(png, info);
  const size_t sample_bytes = depth == 16 ? 2 : 1;
  if (png_get_rowbytes(png, info) != static_cast<size_t>(width) * in_channels * sample_bytes) {
    Refuse(png, state, "an unexpected pixel layout", DecodeFailure::kDamaged);
  }

  int32 need_width = static_cast<int32>(width);
  int32 need_height = static_cast<int32>(height);
  state->consumer->NeedSize(static_cast<int32>(width), static_cast<int32>(height), &need_width,
                            &need_height);
  int64 max_pixels = state->consumer->MaxPixels();
  if (state->interlaced) {
    // The gathered picture: 4 bytes a pixel, or a channel once averaged.
    const int64 gathered = std::max<int64>(1, state->limits.max_interlaced_png_pixels);
    max_pixels = max_pixels > 0 ? std::min(max_pixels, gathered) : gathered;
  }
  uint32 f = ChooseFactor(width, height, need_width, need_height, max_pixels);
  if (state->interlaced && f > 1) {
    auto values = [&](uint64 g) {
      return ((width + g - 1) / g) * ((height + g - 1) / g) * state->out_channels;
    };
    while (values(f) > static_cast<uint64>(max_pixels)) ++f;
    f = std::min(f, kMaxInterlacedFactor);
  }
  state->factor = f;
  state->out_width = (width + f - 1) / f;
  state->out_height = (height + f - 1) / f;
  state->row.resize(width);
  if (state->out_channels == 1) state->gray.resize(width);
  if (f > 1) {
    state->out.resize(state->out_width);
    if (!state->interlaced) {
      state->column_sums.assign(static_cast<size_t>(width) * state->out_channels, 0);
    }
  }
  if (state->interlaced) {
    state->gathered.resize(state->out_height);
    state->gathered_row_values =
        f == 1 ? width : static_cast<size_t>(state->out_width) * state->out_channels;
  }
  if (!state->consumer->Begin(static_cast<int32>(state->out_width),
                              static_cast<int32>(state->out_height))) {
    Refuse(png, state, "the rows have nowhere to go", DecodeFailure::kStopped);
  }
}

void OnPngRow(png_structp png, png_bytep new_row, png_uint_32 row_num, int pass) {
  PngRowState* state = static_cast<PngRowState*>(png_get_progressive_ptr(png));
  if (!new_row) return;
  ++state->rows;
  if (state->interlaced) {
    if (pass < 0 || pass > 6) {
      Refuse(png, state, "a pass past the seventh", DecodeFailure::kDamaged);
    }
    const uint32 y = PNG_ROW_FROM_PASS_ROW(row_num, pass);
    const uint32 count = PNG_PASS_COLS(state->width, pass);
    if (y >= state->height || count == 0) {
      Refuse(png, state, "a row past the picture", DecodeFailure::kDamaged);
    }
    ConvertRow(state, new_row, count);
    if (!GatherPassRow(state, y, pass, count)) {
      Refuse(png, state, "no memory to gather the picture", DecodeFailure::kUnsupported);
    }
    return;
  }
  if (row_num >= state->height) {
    Refuse(png, state, "a row past the picture", DecodeFailure::kDamaged);
  }
  ConvertRow(state, new_row, state->width);
  if (!AddPictureRow(state)) Refuse(png, state, "stopped", DecodeFailure::kStopped);
}

__attribute__((noinline)) bool GuardedPngProcess(png_structp png, png_infop info,
                                                 const unsigned char* data, size_t length) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_process_data(png, info, const_cast<png_bytep>(data), length);
  return true;
}

bool ValidChunkName(const unsigned char* type) {
  for (int i = 0; i < 4; ++i) {
    const unsigned char c = type[i];
    if (c < 'A' || c > 'z' || (c > 'Z' && c < 'a')) return false;
  }
  return true;
}

bool ChunkCrcMatches(const unsigned char* chunk, uint32 chunk_length) {
  const uLong crc = crc32(0, chunk + 4, chunk_length + 4);
  return static_cast<uint32>(crc) == BigEndian32(chunk + 8 + chunk_length);
}

// Whether the chunks from |pos| on, after the image data, are ones libpng
// takes. The first one's header was read as the image data's end: its name
// is not judged; a length past 31 bits is refused, a long one only warned
// of; a chunk is judged by its contents once it is whole. Image data met
// again begins the picture again, which libpng refuses.
bool TailReadable(const unsigned char* data, size_t length, size_t pos) {
  for (bool first = true; length - pos >= 8; first = false) {
    const unsigned char* chunk = data + pos;
    const uint32 chunk_length = BigEndian32(chunk);
    const unsigned char* type = chunk + 4;
    if (chunk_length > 0x7FFFFFFFu) return false;
    if (!first && !ValidChunkName(type)) return false;
    if (memcmp(type, "IDAT", 4) == 0) return false;
    // Cut off: what is missing comes after the picture.
    if (length - pos - 8 < static_cast<size_t>(chunk_length) + 4) return true;
    const bool critical = (type[0] & 0x20) == 0;
    if (critical && !ChunkCrcMatches(chunk, chunk_length)) return false;
    if (memcmp(type, "IEND", 4) == 0) return true;
    if (critical && memcmp(type, "PLTE", 4) != 0) return false;
    pos += 12 + static_cast<size_t>(chunk_length);
  }
  return true;
}

// Whether what follows a picture whose rows are all in is taken: the image
// data chunks whole (or cut off with the file), each with its CRC, then the
// chunks after them as TailReadable judges them. Whether the zlib stream
// reached its end is not asked: once the last row is in, its end and check
// add nothing to the picture.
bool AfterLastRowReadable(const unsigned char* data, size_t length) {
  size_t pos = 8;
  bool image_data = false;
  while (length - pos >= 8) {
    const unsigned char* chunk = data + pos;
    const uint32 chunk_length = BigEndian32(chunk);
    const bool is_image_data = memcmp(chunk + 4, "IDAT", 4) == 0;
    if (image_data && !is_image_data) return TailReadable(data, length, pos);
    if (chunk_length > 0x7FFFFFFFu) return false;
    if (length - pos - 8 < static_cast<size_t>(chunk_length) + 4) {
      return image_data || is_image_data;  // cut off with the file
    }
    if (is_image_data) {
      if (!ChunkCrcMatches(chunk, chunk_length)) return false;
      image_data = true;
    }
    pos += 12 + static_cast<size_t>(chunk_length);
  }
  return image_data;
}

// The rows of a PNG, inflated and unfiltered here rather than by libpng
// (which has read the chunks before the image data, and made |state|
// ready). An interlaced picture's seven passes come one after another, each
// a picture of its own (its first row unfiltered against zeros, a pass
// without pixels stored as nothing), and go into the gathered picture as
// libpng's rows do. The rules are the ones libpng reads by: the image data
// chunks' CRCs checked; the picture whole once its last row is in, whatever
// the stream does after it (libpng refuses a chunk that follows a stream
// without its end; here, as for a stream that simply stops, the rows
// decide), save what is refused in the chunks after it: a critical chunk
// that is damaged, unknown or a second header, image data again after other
// chunks, a chunk of a length or name no PNG has.
class PngImageData : public InflateStream::Source, public InflateStream::Sink {
 public:
  PngImageData(PngRowState* state, int depth, const unsigned char* data, size_t length,
               size_t first_chunk)
      : state_(state),
        depth_(depth),
        data_(data),
        length_(length),
        pos_(first_chunk),
        bits_per_pixel_(static_cast<uint32>(depth) * state->in_channels),
        filter_step_(std::max<uint32>(1, bits_per_pixel_ / 8)) {}

  // True when the picture is whole and nothing after it is refused.
  bool Read() {
    const uint64 widest = RowBytes(state_->width);
    if (widest > 0x7FFFFFFF) return false;
    rows_[0].assign(widest + 1, 0);
    rows_[1].assign(widest + 1, 0);
    if (depth_ < 8) unpacked_.resize(state_->width);
    pass_ = state_->interlaced ? -1 : 0;
    if (state_->interlaced) NextPass();
    SetPassGeometry();
    // However the stream ends after the last row (its end, its check, an
    // error, more data, or nothing), the picture is whole.
    InflateStream::Inflate(this, this);
    if (damaged_ || stopped_ || state_->rows < state_->expected_rows) return false;
    // The rest of the image data chunks are read (not inflated) for their
    // CRCs.
    const uint8* ignored_data;
    size_t ignored_size;
    while (Next(&ignored_data, &ignored_size)) {
    }
    if (damaged_) return false;
    if (!following_chunk_) return true;
    return TailReadable(data_, length_, pos_);
  }

  bool Next(const uint8** data, size_t* size) override {
    if (run_over_ || length_ - pos_ < 8) {
      run_over_ = true;
      return false;
    }
    const unsigned char* chunk = data_ + pos_;
    const uint32 chunk_length = BigEndian32(chunk);
    if (memcmp(chunk + 4, "IDAT", 4) != 0) {
      following_chunk_ = true;
      run_over_ = true;
      return false;
    }
    if (chunk_length > 0x7FFFFFFFu) return Damaged();
    const size_t body = pos_ + 8;
    if (length_ - body < static_cast<size_t>(chunk_length) + 4) {
      // Cut off: its data, as far as it goes, and nothing after it.
      *data = data_ + body;
      *size = std::min<size_t>(chunk_length, length_ - body);
      pos_ = length_;
      return true;
    }
    if (!ChunkCrcMatches(chunk, chunk_length)) return Damaged();
    *data = data_ + body;
    *size = chunk_length;
    pos_ = body + chunk_length + 4;
    return true;
  }

  bool Write(const uint8* data, size_t size) override {
    while (size > 0) {
      if (state_->rows >= state_->expected_rows) return false;
      const size_t stored = row_bytes_ + 1;  // a row with its filter byte
      uint8* row = rows_[current_].data();
      const uint8* stored_row = data;
      if (filled_ > 0 || size < stored) {
        // A row across two pieces is gathered first.
        const size_t n = std::min(size, stored - filled_);
        memcpy(row + filled_, data, n);
        filled_ += n;
        data += n;
        size -= n;
        if (filled_ < stored) break;
        filled_ = 0;
        stored_row = row;
      } else {
        data += stored;
        size -= stored;
      }
      if (!Unfilter(stored_row[0], stored_row + 1, row + 1, rows_[current_ ^ 1].data() + 1)) {
        return Damaged();
      }
      current_ ^= 1;
      ++state_->rows;
      const png_byte* samples = row + 1;
      if (depth_ < 8) samples = Unpack(samples);
      ConvertRow(state_, samples, pass_width_);
      if (!state_->interlaced) {
        if (!AddPictureRow(state_)) return Stop("stopped", DecodeFailure::kStopped);
        continue;
      }
      if (!GatherPassRow(state_, PNG_ROW_FROM_PASS_ROW(pass_row_, pass_), pass_, pass_width_)) {
        return Stop("no memory to gather the picture", DecodeFailure::kUnsupported);
      }
      if (++pass_row_ == pass_rows_) {
        // The next pass begins as a picture of its own.
        NextPass();
        SetPassGeometry();
        memset(rows_[current_ ^ 1].data(), 0, row_bytes_ + 1);
      }
    }
    return true;
  }

 private:
  bool Damaged() {
    damaged_ = true;
    run_over_ = true;
    return false;
  }

  bool Stop(const char* why, DecodeFailure failure) {
    state_->refused = why;
    state_->failure = failure;
    stopped_ = true;
    return false;
  }

  uint64 RowBytes(uint64 pixels) const { return (pixels * bits_per_pixel_ + 7) / 8; }

  // The next pass that has pixels (7: none is left).
  void NextPass() {
    for (++pass_; pass_ < 7; ++pass_) {
      if (PNG_PASS_COLS(state_->width, pass_) != 0 && PNG_PASS_ROWS(state_->height, pass_) != 0) {
        break;
      }
    }
  }

  // The width and rows of the current pass (the whole picture when it is
  // not interlaced).
  void SetPassGeometry() {
    pass_row_ = 0;
    if (!state_->interlaced) {
      pass_width_ = state_->width;
      pass_rows_ = state_->height;
    } else if (pass_ < 7) {
      pass_width_ = PNG_PASS_COLS(state_->width, pass_);
      pass_rows_ = PNG_PASS_ROWS(state_->height, pass_);
    } else {
      pass_width_ = 0;
      pass_rows_ = 0;
    }
    row_bytes_ = RowBytes(pass_width_);
  }

  // The row stored as |in| with |filter|, unfiltered into |out| (which may
  // be |in|) against the row before it, |previous|.
  bool Unfilter(uint8 filter, const uint8* in, uint8* out, const uint8* previous) const {
    const size_t n = row_bytes_;
    const size_t step = std::min<size_t>(filter_step_, n);
    switch (filter) {
      case 0:
        if (in != out) memcpy(out, in, n);
        return true;
      case 1:
        if (in != out) memcpy(out, in, step);
        for (size_t i = step; i < n; ++i) out[i] = static_cast<uint8>(in[i] + out[i - step]);
        return true;
      case 2:
        for (size_t i = 0; i < n; ++i) out[i] = static_cast<uint8>(in[i] + previous[i]);
        return true;
      case 3:
        for (size_t i = 0; i < step; ++i) out[i] = static_cast<uint8>(in[i] + (previous[i] >> 1));
        for (size_t i = step; i < n; ++i) {
          out[i] = static_cast<uint8>(in[i] + ((out[i - step] + previous[i]) >> 1));
        }
        return true;
      case 4:
        for (size_t i = 0; i < step; ++i) out[i] = static_cast<uint8>(in[i] + previous[i]);
        for (size_t i = step; i < n; ++i) {
          const int a = out[i - step];
          const int b = previous[i];
          const int c = previous[i - step];
          const int pa = abs(b - c);
          const int pb = abs(a - c);
          const int pc = abs(a + b - 2 * c);
          const int predicted = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
          out[i] = static_cast<uint8>(in[i] + predicted);
        }
        return true;
      default: return false;  // libpng: "bad adaptive filter value"
    }
  }

  // The row's samples under 8 bits, one a byte (as png_set_packing gives
  // them).
  const png_byte* Unpack(const uint8* packed) {
    const uint32 per_byte = 8 / depth_;
    const uint32 mask = (1u << depth_) - 1;
    for (uint32 x = 0; x < pass_width_; ++x) {
      const uint32 shift = 8 - depth_ * (x % per_byte + 1);
      unpacked_[x] = static_cast<uint8>((packed[x / per_byte] >> shift) & mask);
    }
    return unpacked_.data();
  }

  PngRowState* const state_;
  const int depth_;
  const unsigned char* const data_;
  const size_t length_;
  size_t pos_;  // the next chunk of the image data
  const uint32 bits_per_pixel_;
  const size_t filter_step_;
  // The pass being read (0 for a picture not interlaced), its width, its
  // rows, the next of them, and the bytes of one without its filter byte.
  int pass_ = 0;
  uint32 pass_width_ = 0;
  uint32 pass_rows_ = 0;
  uint32 pass_row_ = 0;
  uint64 row_bytes_ = 0;
  bool run_over_ = false;         // no more image data chunks
  bool following_chunk_ = false;  // another chunk's header follows them
  bool damaged_ = false;
  bool stopped_ = false;
  // The row being filled (filter byte first) and the one before it.
  std::vector<uint8> rows_[2];
  int current_ = 0;
  size_t filled_ = 0;
  std::vector<uint8> unpacked_;
};

// Where the first image data chunk's data begins in a PNG whose chunks up
// to it are whole (and whose header names a known interlace method); 0
// otherwise.
size_t FirstImageDataOffset(const unsigned char* data, size_t length) {
  if (length < 33 || data[28] > 1) return 0;
  size_t pos = 8;
  while (length - pos >= 8) {
    const uint32 chunk_length = BigEndian32(data + pos);
    if (memcmp(data + pos + 4, "IDAT", 4) == 0) return pos + 8;
    if (chunk_length > 0x7FFFFFFFu || length - pos < 12 + static_cast<uint64>(chunk_length)) {
      return 0;
    }
    pos += 12 + static_cast<size_t>(chunk_length);
  }
  return 0;
}

}  // namespace

namespace internal {

DecodeFailure CheckPngChunks(const unsigned char* data, size_t length, const DecodeLimits& limits,
                             uint32* width, uint32* height) {
  if (!data || length < 8 || png_sig_cmp(const_cast<png_bytep>(data), 0, 8) != 0) {
    return DecodeFailure::kUnsupported;
  }
  size_t pos = 8;
  bool header = false;
  bool image_data = false;
  while (true) {
    // Length, type, data, CRC. A chunk cut off before the image data is a
    // file cut off; after the first image data chunk, whether the rows are
    // all there is told by decoding them.
    if (length - pos < 12) return image_data ? DecodeFailure::kNone : DecodeFailure::kDamaged;
    const uint32 chunk_length = BigEndian32(data + pos);
    const unsigned char* type = data + pos + 4;
    if (chunk_length > 0x7FFFFFFFu || length - pos - 12 < chunk_length) {
      const bool image_data_begins = header && memcmp(type, "IDAT", 4) == 0;
      return image_data || image_data_begins ? DecodeFailure::kNone : DecodeFailure::kDamaged;
    }
    const unsigned char* body = data + pos + 8;
    if (!header) {
      if (memcmp(type, "IHDR", 4) != 0 || chunk_length != 13) return DecodeFailure::kDamaged;
      const uint32 w = BigEndian32(body);
      const uint32 h = BigEndian32(body + 4);
      const int depth = body[8];
      const int color_type = body[9];
      if (w == 0 || h == 0 || w > 0x7FFFFFFFu || h > 0x7FFFFFFFu ||
          !ValidDepth(color_type, depth) || body[10] != 0 || body[11] != 0 || body[12] > 1) {
        return DecodeFailure::kDamaged;
      }
      if (TooManyPixels(w, h, limits) ||
          PngDataBytes(w, h, static_cast<uint64>(depth) * ChannelsOf(color_type)) >
              static_cast<uint64>(limits.max_png_data_bytes)) {
        return DecodeFailure::kTooManyPixels;
      }
      *width = w;
      *height = h;
      header = true;
    } else if (memcmp(type, "IDAT", 4) == 0) {
      image_data = true;
    } else if (memcmp(type, "IEND", 4) == 0) {
      return image_data ? DecodeFailure::kNone : DecodeFailure::kDamaged;
    }
    pos += 12 + static_cast<size_t>(chunk_length);
  }
}

}  // namespace internal

bool CheckPngComplete(const unsigned char* data, size_t length, int32* width, int32* height) {
  uint32 w = 0;
  uint32 h = 0;
  if (internal::CheckPngChunks(data, length, GetDecodeLimits(), &w, &h) != DecodeFailure::kNone) {
    return false;
  }
  if (width) *width = static_cast<int32>(w);
  if (height) *height = static_cast<int32>(h);
  return true;
}

bool DecodePngRows(const unsigned char* data, size_t length, RowConsumer* consumer,
                   DecodeFailure* why) {
  return internal::DecodePngRowsWith(data, length, consumer, why, internal::PngInflater::kOwn);
}

namespace internal {

bool DecodePngRowsWith(const unsigned char* data, size_t length, RowConsumer* consumer,
                       DecodeFailure* why, PngInflater inflater, bool* inflated_here) {
  if (why) *why = DecodeFailure::kUnsupported;
  if (!data || length < 8 || !consumer || png_sig_cmp(const_cast<png_bytep>(data), 0, 8) != 0) {
    return false;
  }
  PngRowState state;
  state.consumer = consumer;
  // Set once libpng has begun the picture, while its rows are ours to read.
  bool rows_here = false;
  state.limits = GetDecodeLimits();
  png_structp png =
      png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, &PngErrorExit, &PngQuietWarning);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    return false;
  }
  SkipTextChunks(png);
  // Each chunk's CRC already covers the compressed bytes; the zlib stream's
  // own checksum would be a second pass over everything it inflates.
  png_set_option(png, PNG_IGNORE_ADLER32, PNG_OPTION_ON);
  png_set_progressive_read_fn(png, &state, &OnPngInfo, &OnPngRow, nullptr);
  // libpng reads the chunks up to the image data and begins the picture
  // (OnPngInfo); the picture's data is then read here, much faster than
  // libpng's zlib does it. Anything else libpng reads whole.
  const size_t image_data = inflater == PngInflater::kOwn ? FirstImageDataOffset(data, length) : 0;
  bool ok;
  if (image_data > 0) {
    ok = GuardedPngProcess(png, info, data, image_data);
    if (ok && state.width > 0) {
      rows_here = true;
    } else if (ok) {
      ok = GuardedPngProcess(png, info, data + image_data, length - image_data);
    }
  } else {
    ok = GuardedPngProcess(png, info, data, length);
  }
  png_destroy_read_struct(&png, &info, nullptr);
  if (inflated_here) *inflated_here = rows_here;
  if (!ok && !rows_here && !state.refused && state.width > 0 && state.rows >= state.expected_rows) {
    // libpng refuses a chunk that follows a zlib stream without its end
    // (its check, or its last block's end), though every row is in: what
    // follows the rows is judged here instead, as for our own inflater.
    ok = AfterLastRowReadable(data, length);
  }
  if (rows_here) {
    PngImageData rows(&state, state.depth, data, length, image_data - 8);
    ok = rows.Read();
  }
  // Whole once every row came; the end of the stream and the chunks after
  // it add nothing to the picture.
  const bool whole = ok && state.width > 0 && state.rows >= state.expected_rows;
  ok = whole;
  if (ok && state.interlaced) {
    // Every pass is in.
    ok = EmitGathered(&state);
    if (!ok) state.failure = DecodeFailure::kStopped;
  } else if (ok) {
    ok = state.rows_done == state.height;
  }
  DecodeFailure failure = state.failure;
  if (!ok && failure == DecodeFailure::kNone) failure = DecodeFailure::kDamaged;
  if (state.refused) {
    LOG(WARNING) << "PNG of " << state.width << "x" << state.height
                 << " refused: " << state.refused;
  } else if (!whole && state.width > 0) {
    LOG(WARNING) << "PNG of " << state.width << "x" << state.height
                 << " refused: its data ends after " << state.rows << " of " << state.expected_rows
                 << " rows";
  }
  if (why) *why = ok ? DecodeFailure::kNone : failure;
  return ok;
}

}  // namespace internal

}  // namespace image_codec
