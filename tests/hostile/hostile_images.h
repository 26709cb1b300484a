// Crafted image files for the hostile-input tests, made at run time.

#ifndef TESTS_HOSTILE_HOSTILE_IMAGES_H_
#define TESTS_HOSTILE_HOSTILE_IMAGES_H_

#include <stddef.h>
#include <stdint.h>

#include <functional>
#include <string>
#include <vector>

namespace hostile_test {

// A big-endian TIFF block of about |size| bytes in which IFD0 lists L
// overlapping IFDs whose entries are shared, each an UNDEFINED value of
// nearly the block's size: a parser that follows every offset and copies
// every value does quadratic work on cubic memory.
std::string ExifFanOutBlock(size_t size);

// |jpeg| with its last scan repeated |times| more times before the EOI.
std::string RepeatLastScan(const std::string& jpeg, int times);
// |jpeg| with its scan |index| (from 0) repeated |times| more times right
// after it.
std::string RepeatScan(const std::string& jpeg, int index, int times);
// |jpeg| with the size in its frame header (baseline, progressive, or
// arithmetic-coded) replaced.
std::string WithFrameSize(const std::string& jpeg, int width, int height);
// |jpeg| with about |bytes| (to within 4) of comment segments after its SOI.
std::string PadWithComments(const std::string& jpeg, size_t bytes);

// |jpeg| cut right after its first scan header: no entropy-coded data, then
// an end marker or nothing.
std::string WithoutScanData(const std::string& jpeg, bool end_marker);

// |dng| (image_test::MakeDng) with its raw data's TIFF compression set to
// |compression| (7: lossless JPEG), its bytes left as they are.
std::string WithDngCompression(const std::string& dng, uint16_t compression);

// A DNG over raw data given as it is: a width x height RGGB mosaic of |bits|
// bits a sample whose TIFF compression is |compression| (1: stored flat, 7:
// lossless JPEG), in one strip or in tiles of tile_width x tile_length (the
// tiles in rows, left to right), with |preview| (a JPEG) as its embedded
// preview when given. The data need not be what the header says.
struct DngData {
  int width = 0;
  int height = 0;
  int bits = 16;
  uint16_t compression = 1;
  std::vector<std::string> tiles;  // one: a strip
  int tile_width = 0;
  int tile_length = 0;
  std::string preview;
  bool big_endian = false;              // the file's byte order
  std::vector<uint16_t> linearization;  // a LinearizationTable, when given
  uint16_t black_level = 0;             // a BlackLevel, when above 0
  // A colour matrix and a white balance far from neutral, in the stead of
  // the identity and the neutral one.
  bool tinted = false;
};
std::string MakeDngOver(const DngData& dng);
// The same with the data in one strip.
std::string MakeStripDng(int width, int height, int bits, uint16_t compression, std::string data,
                         std::string preview = std::string());

// A lossless JPEG (predictor 1, one component, |bits| bits) of width x height
// samples, each |sample(x, y)|: what a camera writes into a DNG's tile. A
// sample equal to the one before it takes a bit.
std::string LosslessJpeg(int width, int height, int bits,
                         const std::function<uint16_t(int, int)>& sample);
// A lossless JPEG of any layout cameras write: |components| (1 to 4)
// interleaved a sample each, |bits| (2 to 16) a sample, |predictor| 1 to 7.
// With |long_codes|, the odd components are coded with a second table
// whose codes run from 1 to 16 bits (the larger a difference, the longer
// its code); else every component with one table of codes of 1 and 6 bits.
struct LosslessJpegLayout {
  int width = 0;  // samples a line, per component
  int height = 0;
  int components = 1;
  int bits = 16;
  int predictor = 1;
  bool long_codes = false;
};
std::string EncodeLosslessJpeg(const LosslessJpegLayout& layout,
                               const std::function<uint16_t(int x, int y, int c)>& sample);
// The headers of a lossless JPEG of width x height samples (up to the scan's
// start) followed by |bytes| entropy-coded bytes of noise and the end marker.
std::string LosslessJpegOverNoise(int width, int height, int bits, size_t bytes, uint32_t seed);
// The same of one level all over (every difference 0: a bit a sample),
// made at once at any size; width x height a multiple of 8.
std::string LosslessJpegOfOneLevel(int width, int height, int bits);
// |size| bytes of noise.
std::string Noise(size_t size, uint32_t seed);

// A PNG of |bit_depth| bits (1, 2, 4, 8 or 16) a sample, gray or RGBA
// (|rgba|), of width x height whose image data holds only |stored_rows| rows
// of zeros (a complete deflate stream all the same). With every row stored,
// a decompression bomb: a 1-bit 23170 x 23170 picture takes 65 KB.
std::string MakeZeroPng(int width, int height, int stored_rows, bool interlaced = false,
                        int bit_depth = 8, bool rgba = false);

// An 8-bit RGB PNG of noise, width x height, one IDAT chunk: its data is
// spread evenly over the rows, so that a cut anywhere in it loses rows.
std::string NoisePng(int width, int height, bool interlaced, uint32_t seed);

// A DNG of |megapixels| (3:2) in |layout|: its raw data stored flat at
// |bits| a sample, a lossless JPEG in one strip, or lossless-JPEG tiles of
// 256 x 256; a ramp, or (|level|) one level all over, made at once at any
// size. The data comes last in the file; |data_end| gets where it ends
// (before the padding to an even size).
enum class DngLayout { kFlat, kLosslessStrip, kLosslessTiles };
std::string MakeLayoutDng(DngLayout layout, int bits, double megapixels, bool level,
                          size_t* data_end);

// One PNG chunk: length, |type|, |data| and its CRC (made wrong when
// |bad_crc|).
std::string PngChunk(const std::string& type, const std::string& data, bool bad_crc = false);

// How a PNG's zlib stream ends: whole, without its Adler-32, or without its
// last block (the stream flushed to a byte boundary and left there, so that
// every byte given so far can be inflated).
enum class ZlibEnd { kWhole, kNoCheck, kNoLastBlock };

// |png| with its image data inflated, its last |drop| bytes left out, and
// compressed again into one IDAT chunk whose stream ends as |end| says;
// |after| (chunks, or any bytes) follows in place of the chunks after the
// image data.
std::string RecompressedPng(const std::string& png, size_t drop, ZlibEnd end,
                            const std::string& after);

}  // namespace hostile_test

#endif  // TESTS_HOSTILE_HOSTILE_IMAGES_H_
