#ifndef CORE_IMAGE_IMAGE_RESAMPLER_H_
#define CORE_IMAGE_IMAGE_RESAMPLER_H_

#include <functional>
#include <vector>

#include "base/basictypes.h"

// Scales an image down by area averaging while its rows arrive, so that
// neither the source nor the result needs to be held whole: each output row
// is handed to the sink as soon as the source rows it covers have been
// added. Pixels are 32-bit 0xAARRGGBB; the four channels are averaged alike.
class RowResampler {
 public:
  // Answers false to stop.
  typedef std::function<bool(const uint32* row, int32 y)> Sink;

  // The output may not be larger than the source in either direction.
  // Only the output columns [x0, x1) and rows [y0, y1) are made (the whole
  // output when the window is left out); the source rows that add to none
  // of them cost nothing. The sink gets each row of the window from its
  // column x0 on, with its row number in the whole output.
  RowResampler(int32 src_width, int32 src_height, int32 dst_width, int32 dst_height, Sink sink);
  RowResampler(int32 src_width, int32 src_height, int32 dst_width, int32 dst_height, int32 x0,
               int32 x1, int32 y0, int32 y1, Sink sink);
  ~RowResampler();

  // True when the sizes can be resampled (all positive, no enlargement).
  bool valid() const { return valid_; }
  // Adds the next source row (src_width pixels). False when the resampler is
  // invalid, all rows were already added, or the sink stopped.
  bool AddRow(const uint32* row);
  // True once every output row went to the sink.
  bool done() const { return valid_ && next_output_ == dst_height_; }

 private:
  void Emit(int slot);
  // Adds source row |row|, spanning [top, bottom) down, to its output rows.
  void AddAcross(const uint32* row, double top, double bottom);

  bool valid_;
  int32 src_width_, src_height_, dst_width_, dst_height_;
  int32 x0_, y0_, y1_;  // the window: columns from x0_, rows [y0_, y1_)
  int32 window_width_;
  Sink sink_;
  // Horizontal taps: for window column x (output column x0_ + x), weights_[tap_start_[x] ..
  // tap_start_[x+1]) apply to source pixels from first_source_[x] on.
  std::vector<int32> first_source_;
  std::vector<int32> tap_start_;
  std::vector<float> weights_;
  // The same taps, taps_ for every column: the weights four lanes wide,
  // those past a column's own taps zero.
  int32 taps_;
  std::vector<float> lane_weights_;
  // The current source row's channels in the window's reach, then taps_
  // pixels of zeros that a column's zero taps may reach past its end.
  std::vector<float> source_;
  size_t source_reach_;        // the channels in the window's reach
  std::vector<float> row_;     // the current source row, scaled across
  std::vector<float> acc_[2];  // output rows being summed, by parity
  std::vector<uint32> out_;
  int32 next_source_;
  int32 next_output_;
  double scale_y_;  // source rows per output row

  DISALLOW_COPY_AND_ASSIGN(RowResampler);
};

#endif  // CORE_IMAGE_IMAGE_RESAMPLER_H_
