#ifndef CORE_IMAGE_LOSSLESS_JPEG_H_
#define CORE_IMAGE_LOSSLESS_JPEG_H_

// Lossless JPEG (the predictive process with Huffman coding, frame type SOF3)
// as cameras write it into raw files: one scan holding every component,
// each sampled once a pixel, 2 to 16 bits a sample, predictors 1 to 7, no
// point transform. Anything else is reported as not read here, so that a
// caller can hand it to a more general decoder.
//
// Data is read from memory and never past |size|; a stream whose coded
// data ends before the last sample, or holds a code no table has, or a
// sample outside the frame's precision, is damaged.

#include <stddef.h>
#include <stdint.h>

namespace lossless_jpeg {

enum class Outcome {
  kDecoded,
  kDamaged,      // the stream cannot be a whole picture
  kUnsupported,  // a sound stream of a kind not read here
};

struct Frame {
  int width = 0;       // samples a line, per component
  int height = 0;      // lines
  int components = 0;  // 1 to 4, interleaved sample by sample
  int precision = 0;   // bits a sample
  int predictor = 0;   // 1 to 7
};

// Reads the markers up to the start of the coded data.
Outcome ReadFrame(const uint8_t* data, size_t size, Frame* frame);

// Decodes the stream into |out|: line y of the picture, width * components
// samples, lands at out + y * stride, cut to its first |columns| samples and
// to the first |rows| lines (the rest is decoded and dropped, as a tile at
// the picture's edge is). |frame| gets the frame read, and |end| (when not
// null) the offset just past the last coded byte used.
Outcome Decode(const uint8_t* data, size_t size, uint16_t* out, size_t stride, int columns,
               int rows, Frame* frame, size_t* end);

}  // namespace lossless_jpeg

#endif  // CORE_IMAGE_LOSSLESS_JPEG_H_
