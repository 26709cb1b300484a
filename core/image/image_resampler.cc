#include "core/image/image_resampler.h"

#include <math.h>

#include <string.h>

#include <algorithm>

namespace {

// A pixel's four channels, added and multiplied as one.
typedef float Float4 __attribute__((vector_size(16)));
typedef int32 Int4 __attribute__((vector_size(16)));

// The window's columns across: each the sum of its |kTaps| taps (or |taps|
// when kTaps is 0) over the source pixels from its first on, added in
// order. |channels| start at the source's channel |first|. A zero tap adds
// nothing: a sum of non-negative terms plus zero is itself.
template <int32 kTaps>
void SumTaps(const float* __restrict channels, size_t first, const int32* __restrict first_source,
             const float* __restrict weights, int32 taps, int32 width, float* __restrict out) {
  if (kTaps) taps = kTaps;
  for (int32 x = 0; x < width; ++x, out += 4, weights += static_cast<size_t>(taps) * 4) {
    Float4 sum = {0.f, 0.f, 0.f, 0.f};
    const float* src = channels + (static_cast<size_t>(first_source[x]) * 4 - first);
    for (int32 t = 0; t < taps; ++t) {
      Float4 pixel;
      Float4 weight;
      memcpy(&pixel, src + t * 4, sizeof(pixel));
      memcpy(&weight, weights + t * 4, sizeof(weight));
      sum += weight * pixel;
    }
    memcpy(out, &sum, sizeof(sum));
  }
}

typedef void (*TapSum)(const float*, size_t, const int32*, const float*, int32, int32, float*);

TapSum TapSumFor(int32 taps) {
  static const TapSum kUnrolled[] = {&SumTaps<0>, &SumTaps<1>, &SumTaps<2>,
                                     &SumTaps<3>, &SumTaps<4>, &SumTaps<5>,
                                     &SumTaps<6>, &SumTaps<7>, &SumTaps<8>};
  return taps < 9 ? kUnrolled[taps] : &SumTaps<0>;
}

}  // namespace

RowResampler::RowResampler(int32 src_width, int32 src_height, int32 dst_width, int32 dst_height,
                           Sink sink)
    : RowResampler(src_width, src_height, dst_width, dst_height, 0, dst_width, 0, dst_height,
                   std::move(sink)) {}

RowResampler::RowResampler(int32 src_width, int32 src_height, int32 dst_width, int32 dst_height,
                           int32 x0, int32 x1, int32 y0, int32 y1, Sink sink)
    : valid_(src_width > 0 && src_height > 0 && dst_width > 0 && dst_height > 0 &&
             dst_width <= src_width && dst_height <= src_height && 0 <= x0 && x0 < x1 &&
             x1 <= dst_width && 0 <= y0 && y0 < y1 && y1 <= dst_height),
      src_width_(src_width),
      src_height_(src_height),
      dst_width_(dst_width),
      dst_height_(dst_height),
      x0_(x0),
      y0_(y0),
      y1_(y1),
      window_width_(x1 - x0),
      sink_(std::move(sink)),
      next_source_(0),
      next_output_(0),
      scale_y_(valid_ ? static_cast<double>(src_height) / dst_height : 1.0) {
  if (!valid_) return;
  // Output pixel x covers the source span [x * s, (x + 1) * s); each source
  // pixel weighs the part of it that lies in the span, divided by s.
  const double s = static_cast<double>(src_width) / dst_width;
  first_source_.resize(window_width_);
  tap_start_.resize(window_width_ + 1);
  for (int32 x = 0; x < window_width_; ++x) {
    const double a = (x0 + x) * s;
    const double b = std::min<double>((x0 + x + 1) * s, src_width);
    int32 first = static_cast<int32>(floor(a));
    int32 last = std::min<int32>(static_cast<int32>(ceil(b)) - 1, src_width - 1);
    first_source_[x] = first;
    tap_start_[x] = static_cast<int32>(weights_.size());
    for (int32 i = first; i <= last; ++i) {
      double overlap = std::min<double>(b, i + 1) - std::max<double>(a, i);
      weights_.push_back(static_cast<float>(std::max(0.0, overlap) / s));
    }
  }
  tap_start_[window_width_] = static_cast<int32>(weights_.size());
  // The source pixels the window's taps reach.
  const int32 last_source = first_source_[window_width_ - 1] +
                            (tap_start_[window_width_] - tap_start_[window_width_ - 1]);
  taps_ = 0;
  for (int32 x = 0; x < window_width_; ++x)
    taps_ = std::max(taps_, tap_start_[x + 1] - tap_start_[x]);
  lane_weights_.assign(static_cast<size_t>(window_width_) * taps_ * 4, 0.f);
  for (int32 x = 0; x < window_width_; ++x) {
    for (int32 t = tap_start_[x]; t < tap_start_[x + 1]; ++t) {
      float* lanes = &lane_weights_[(static_cast<size_t>(x) * taps_ + t - tap_start_[x]) * 4];
      std::fill(lanes, lanes + 4, weights_[t]);
    }
  }
  source_reach_ = static_cast<size_t>(last_source - first_source_[0]) * 4;
  source_.assign(source_reach_ + static_cast<size_t>(taps_) * 4, 0.f);
  row_.assign(static_cast<size_t>(window_width_) * 4, 0.f);
  acc_[0].assign(row_.size(), 0.f);
  acc_[1].assign(row_.size(), 0.f);
  out_.resize(window_width_);
}

RowResampler::~RowResampler() = default;

void RowResampler::Emit(int slot) {
  std::vector<float>& acc = acc_[slot];
  // Each channel rounded and clipped to a byte, the four at once.
  const Float4 zero = {0.f, 0.f, 0.f, 0.f};
  const Float4 white = {255.f, 255.f, 255.f, 255.f};
  for (int32 x = 0; x < window_width_; ++x) {
    Float4 v;
    memcpy(&v, &acc[static_cast<size_t>(x) * 4], sizeof(v));
    v += 0.5f;
    v = v > zero ? v : zero;
    v = v < white ? v : white;
    const Int4 channel = __builtin_convertvector(v, Int4);
    out_[x] = static_cast<uint32>(channel[0]) | static_cast<uint32>(channel[1]) << 8 |
              static_cast<uint32>(channel[2]) << 16 | static_cast<uint32>(channel[3]) << 24;
  }
  std::fill(acc.begin(), acc.end(), 0.f);
}

bool RowResampler::AddRow(const uint32* row) {
  if (!valid_ || !row || next_source_ >= src_height_) return false;
  const double top = next_source_;
  const double bottom = next_source_ + 1.0;
  ++next_source_;
  const bool last_row = next_source_ == src_height_;
  // Source row i covers [i, i + 1) and adds to the (at most two) output
  // rows whose spans it overlaps; only those of the window count.
  const bool needed = bottom > y0_ * scale_y_ && top < y1_ * scale_y_;
  if (needed) AddAcross(row, top, bottom);
  // Output rows whose span ends within this source row are complete.
  while (next_output_ < dst_height_ &&
         (last_row || (next_output_ + 1) * scale_y_ <= bottom + 1e-9)) {
    const int32 y = next_output_++;
    if (y < y0_ || y >= y1_) continue;
    Emit(y & 1);
    if (!sink_(out_.data(), y)) {
      next_output_ = dst_height_;
      valid_ = false;
      return false;
    }
  }
  return true;
}

void RowResampler::AddAcross(const uint32* row, double top, double bottom) {
  // Across: the source row into the window's pixels of four float channels.
  // The row's channels first become floats, from the first source pixel the
  // window uses to its last, in one pass (channel c of a pixel is its byte c
  // on this little-endian target); each tap then adds four of them at once,
  // in the same order as one channel at a time.
  static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "channels are read as bytes");
  const size_t first = static_cast<size_t>(first_source_[0]) * 4;
  const uint8* __restrict const bytes = reinterpret_cast<const uint8*>(row) + first;
  float* __restrict const channels = source_.data();
  const size_t count = source_reach_;
  for (size_t i = 0; i < count; ++i) channels[i] = static_cast<float>(bytes[i]);
  TapSumFor(taps_)(channels, first, first_source_.data(), lane_weights_.data(), taps_,
                   window_width_, row_.data());

  for (int32 y = std::max(next_output_, y0_); y < y1_; ++y) {
    const double span_top = y * scale_y_;
    const double span_bottom = (y + 1) * scale_y_;
    if (span_top >= bottom) break;
    const double overlap = std::min(bottom, span_bottom) - std::max(top, span_top);
    if (overlap <= 0) continue;
    const float w = static_cast<float>(overlap / scale_y_);
    std::vector<float>& acc = acc_[y & 1];
    for (size_t i = 0; i < row_.size(); ++i) acc[i] += w * row_[i];
  }
}
