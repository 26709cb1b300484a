#include "core/image_resampler.h"

#include <math.h>

#include <algorithm>

RowResampler::RowResampler(int32 src_width, int32 src_height, int32 dst_width, int32 dst_height,
                           Sink sink)
    : valid_(src_width > 0 && src_height > 0 && dst_width > 0 && dst_height > 0 &&
             dst_width <= src_width && dst_height <= src_height),
      src_width_(src_width),
      src_height_(src_height),
      dst_width_(dst_width),
      dst_height_(dst_height),
      sink_(std::move(sink)),
      next_source_(0),
      next_output_(0),
      scale_y_(valid_ ? static_cast<double>(src_height) / dst_height : 1.0) {
  if (!valid_) return;
  // Output pixel x covers the source span [x * s, (x + 1) * s); each source
  // pixel weighs the part of it that lies in the span, divided by s.
  const double s = static_cast<double>(src_width) / dst_width;
  first_source_.resize(dst_width);
  tap_start_.resize(dst_width + 1);
  for (int32 x = 0; x < dst_width; ++x) {
    const double a = x * s;
    const double b = std::min<double>((x + 1) * s, src_width);
    int32 first = static_cast<int32>(floor(a));
    int32 last = std::min<int32>(static_cast<int32>(ceil(b)) - 1, src_width - 1);
    first_source_[x] = first;
    tap_start_[x] = static_cast<int32>(weights_.size());
    for (int32 i = first; i <= last; ++i) {
      double overlap = std::min<double>(b, i + 1) - std::max<double>(a, i);
      weights_.push_back(static_cast<float>(std::max(0.0, overlap) / s));
    }
  }
  tap_start_[dst_width] = static_cast<int32>(weights_.size());
  row_.assign(static_cast<size_t>(dst_width) * 4, 0.f);
  acc_[0].assign(row_.size(), 0.f);
  acc_[1].assign(row_.size(), 0.f);
  out_.resize(dst_width);
}

RowResampler::~RowResampler() = default;

void RowResampler::Emit(int slot) {
  std::vector<float>& acc = acc_[slot];
  for (int32 x = 0; x < dst_width_; ++x) {
    uint32 pixel = 0;
    for (int c = 0; c < 4; ++c) {
      float v = acc[x * 4 + c] + 0.5f;
      uint32 channel = v <= 0.f ? 0u : v >= 255.f ? 255u : static_cast<uint32>(v);
      pixel |= channel << (8 * c);
    }
    out_[x] = pixel;
  }
  std::fill(acc.begin(), acc.end(), 0.f);
}

bool RowResampler::AddRow(const uint32* row) {
  if (!valid_ || !row || next_source_ >= src_height_) return false;
  // Across: the source row into dst_width pixels of four float channels.
  for (int32 x = 0; x < dst_width_; ++x) {
    float sum[4] = {0.f, 0.f, 0.f, 0.f};
    const uint32* src = row + first_source_[x];
    for (int32 t = tap_start_[x]; t < tap_start_[x + 1]; ++t, ++src) {
      const float w = weights_[t];
      const uint32 p = *src;
      sum[0] += w * static_cast<float>(p & 0xFF);
      sum[1] += w * static_cast<float>((p >> 8) & 0xFF);
      sum[2] += w * static_cast<float>((p >> 16) & 0xFF);
      sum[3] += w * static_cast<float>(p >> 24);
    }
    float* out = &row_[x * 4];
    out[0] = sum[0];
    out[1] = sum[1];
    out[2] = sum[2];
    out[3] = sum[3];
  }

  // Down: source row i covers [i, i + 1); it adds to the (at most two)
  // output rows whose spans it overlaps, weighted by the overlap.
  const double top = next_source_;
  const double bottom = next_source_ + 1.0;
  ++next_source_;
  const bool last_row = next_source_ == src_height_;
  for (int32 y = next_output_; y < dst_height_; ++y) {
    const double span_top = y * scale_y_;
    const double span_bottom = (y + 1) * scale_y_;
    if (span_top >= bottom) break;
    const double overlap = std::min(bottom, span_bottom) - std::max(top, span_top);
    if (overlap <= 0) continue;
    const float w = static_cast<float>(overlap / scale_y_);
    std::vector<float>& acc = acc_[y & 1];
    for (size_t i = 0; i < row_.size(); ++i) acc[i] += w * row_[i];
  }
  // Output rows whose span ends within this source row are complete.
  while (next_output_ < dst_height_ &&
         (last_row || (next_output_ + 1) * scale_y_ <= bottom + 1e-9)) {
    Emit(next_output_ & 1);
    if (!sink_(out_.data(), next_output_)) {
      next_output_ = dst_height_;
      valid_ = false;
      return false;
    }
    ++next_output_;
  }
  return true;
}
