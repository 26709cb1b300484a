#ifndef TESTS_IMAGE_TEST_IMAGES_H_
#define TESTS_IMAGE_TEST_IMAGES_H_

// Test images made at run time: JPEGs and PNGs of a given size, TIFF/EXIF
// blocks built field by field (well-formed or deliberately broken), JPEGs
// with APP1 segments, and small DNG files that the RAW decoder opens.

#include <stdint.h>

#include <string>
#include <utility>
#include <vector>

namespace image_test {

// A JPEG of width x height with a colour gradient.
std::string MakeJpeg(int width, int height, int quality = 90);
// A CMYK JPEG (with the Adobe marker, so inverted values) of one colour.
std::string MakeCmykJpeg(int width, int height, const unsigned char cmyk[4]);
// A gray JPEG of width x height (a diagonal ramp), baseline or progressive,
// Huffman- or arithmetic-coded.
std::string MakeGrayJpeg(int width, int height, bool progressive, bool arithmetic = false);
// A gray JPEG of width x height of one level: its scans after the first
// take a few bytes whatever the size.
std::string MakeFlatGrayJpeg(int width, int height, bool progressive);
// A PNG of width x height (RGBA, opaque) with a colour gradient.
std::string MakePng(int width, int height);

// A colour JPEG as cameras and phones write them: a gradient under a fine
// grain, so that every scan of a progressive file carries data.
struct PhotoJpegSpec {
  int width = 0;
  int height = 0;
  bool progressive = false;
  bool subsampled = true;  // 4:2:0, else 4:4:4
  bool arithmetic = false;
  // From this row on one flat colour (-1: none): an arithmetic coder's data
  // may then end before the last row.
  int flat_from = -1;
  // Every other band of this many rows one flat colour (0: none): its
  // blocks hold no AC coefficients where those of the grain hold many.
  int flat_bands = 0;
  int quality = 90;
};
std::string MakePhotoJpeg(const PhotoJpegSpec& spec);

// A PNG of bands of colour that change every few rows (small however large
// the picture), of any colour type (PNG_COLOR_TYPE_...) and bit depth it
// allows; |transparency| adds a tRNS chunk (a palette with translucent
// entries, or a transparent gray or RGB colour that the bands use).
struct BandPngSpec {
  int width = 0;
  int height = 0;
  int color_type = 2;  // RGB
  int bit_depth = 8;
  bool interlaced = false;
  bool transparency = false;
};
std::string MakeBandPng(const BandPngSpec& spec);

// Inserts an APP1 segment holding |payload| right after the JPEG's SOI.
// |length_override| >= 0 writes that value as the segment length instead.
std::string InsertApp1(const std::string& jpeg, const std::string& payload,
                       int length_override = -1);
// "Exif\0\0" followed by |tiff|.
std::string ExifPayload(const std::string& tiff);

// Builds TIFF structures. IFDs are referred to by index; the first IFD of
// the chain is the one SetFirst names (0 by default).
class TiffBuilder {
 public:
  explicit TiffBuilder(bool big_endian, uint16_t magic = 42);

  int AddIfd();
  void SetFirst(int ifd) { first_ = ifd; }
  // The IFD that follows |ifd| in its chain (-1: none; may point back).
  void SetNext(int ifd, int next) { ifds_[ifd].next = next; }

  void AddBytes(int ifd, uint16_t tag, uint16_t type, const std::string& bytes);
  void AddAscii(int ifd, uint16_t tag, const std::string& text_with_terminator);
  void AddShorts(int ifd, uint16_t tag, const std::vector<uint16_t>& values);
  void AddLongs(int ifd, uint16_t tag, const std::vector<uint32_t>& values, uint16_t type = 4);
  void AddRationals(int ifd, uint16_t tag, const std::vector<std::pair<uint32_t, uint32_t>>& values,
                    uint16_t type = 5);
  // A LONG entry whose value is the offset of IFD |child|.
  void AddSubIfd(int ifd, uint16_t tag, int child);
  // A LONG entry whose value is the offset of |blob| (AddBlob).
  void AddBlobOffset(int ifd, uint16_t tag, int blob);
  int AddBlob(const std::string& bytes);
  // An entry written exactly as given: tag, type, count and the raw 4-byte
  // value field (in the builder's byte order).
  void AddRawEntry(int ifd, uint16_t tag, uint16_t type, uint32_t count, uint32_t value_field);

  std::string Build() const;

 private:
  struct Field {
    uint16_t tag = 0;
    uint16_t type = 0;
    uint32_t count = 0;
    std::string data;  // encoded values
    int sub_ifd = -1;
    int blob = -1;
    bool raw = false;
    uint32_t raw_value = 0;
  };
  struct Ifd {
    std::vector<Field> fields;
    int next = -1;
  };

  std::string U16(uint16_t v) const;
  std::string U32(uint32_t v) const;

  bool big_endian_;
  uint16_t magic_;
  int first_ = 0;
  std::vector<Ifd> ifds_;
  std::vector<std::string> blobs_;
};

// The tags that make IFD |ifd| a DNG's RGGB mosaic of an unnamed camera:
// the colour filter, the DNG version and camera name, |white_level|, an
// identity colour matrix and a neutral white balance (tags 33421 to 50778,
// the last ones of the IFD).
void AddDngMosaicTags(TiffBuilder* tiff, int ifd, uint32_t white_level);

// A small DNG: a width x height 16-bit RGGB mosaic with |orientation| (EXIF
// value, 0 for none) and, when |preview_jpeg| is not empty, that JPEG as its
// embedded preview. A |claimed_width| x |claimed_height| above 0 goes into
// the header instead of the mosaic's own size (a file too short for it).
std::string MakeDng(int width, int height, int orientation, const std::string& preview_jpeg,
                    int claimed_width = 0, int claimed_height = 0);

}  // namespace image_test

#endif  // TESTS_IMAGE_TEST_IMAGES_H_
