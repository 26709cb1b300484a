// Crafted image files for the hostile-input tests, made at run time.

#ifndef TESTS_HOSTILE_HOSTILE_IMAGES_H_
#define TESTS_HOSTILE_HOSTILE_IMAGES_H_

#include <stddef.h>
#include <stdint.h>

#include <string>

namespace hostile_test {

// A big-endian TIFF block of about |size| bytes in which IFD0 lists L
// overlapping IFDs whose entries are shared, each an UNDEFINED value of
// nearly the block's size: a parser that follows every offset and copies
// every value does quadratic work on cubic memory.
std::string ExifFanOutBlock(size_t size);

// |jpeg| with its last scan repeated |times| more times before the EOI.
std::string RepeatLastScan(const std::string& jpeg, int times);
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

// A PNG of |bit_depth| bits (1, 2, 4, 8 or 16) a sample, gray or RGBA
// (|rgba|), of width x height whose image data holds only |stored_rows| rows
// of zeros (a complete deflate stream all the same). With every row stored,
// a decompression bomb: a 1-bit 23170 x 23170 picture takes 65 KB.
std::string MakeZeroPng(int width, int height, int stored_rows, bool interlaced = false,
                        int bit_depth = 8, bool rgba = false);

}  // namespace hostile_test

#endif  // TESTS_HOSTILE_HOSTILE_IMAGES_H_
