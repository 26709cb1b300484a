/*
 * Draws synthetic pictures and encodes them into strings of bytes, and assembles TIFF, EXIF and
 * DNG data field by field. Pixels come from the arguments and the position alone, so a call
 * repeated gives the same picture. The gray, CMYK and photo JPEGs share one row-by-row libjpeg
 * routine and differ in the lambda that fills a row, while the PNGs go through libpng. TiffBuilder
 * first collects fields and blobs, linked by index, and turns the links into file offsets when
 * Build runs. MakeDng sits on top of it, adding a mosaic and an optional preview.
 */
#include "tests/image/test_images.h"

#include <string.h>

#include <algorithm>
#include <vector>

#include <setjmp.h>
#include <stdio.h>
#include <stdlib.h>

#include <jpeglib.h>
#include <png.h>
#include <QImage>

#include "core/image/image_codec.h"

namespace image_test {

namespace {

// Red runs from 0 to 255 across and green from 0 to 255 down, while blue stays at 0x60. With a
// width of 5, column 2 gets red 2 * 255 / 4 = 127. A side of one pixel has no ramp: the check
// keeps the divisor from being zero.
QImage Gradient(int width, int height) {
  QImage image(width, height, QImage::Format_RGB32);
  for (int y = 0; y < height; ++y) {
    uint32_t* row = reinterpret_cast<uint32_t*>(image.scanLine(y));
    for (int x = 0; x < width; ++x) {
      uint32_t r = width > 1 ? x * 255 / (width - 1) : 0;
      uint32_t g = height > 1 ? y * 255 / (height - 1) : 0;
      row[x] = 0xFF000000u | (r << 16) | (g << 8) | 0x60;
    }
  }
  return image;
}

}  // namespace

std::string MakeJpeg(int width, int height, int quality) {
  std::string out;
  image_codec::EncodeJpeg(Gradient(width, height), quality, &out);
  return out;
}

namespace {

// Encodes rows of |components| bytes a pixel, |row(y, buffer)| filling each.
template <typename RowFn>
std::string EncodeRows(int width, int height, int components, J_COLOR_SPACE color_space,
                       int quality, bool progressive, bool arithmetic, RowFn row,
                       bool full_chroma = false) {
  jpeg_compress_struct cinfo;
  jpeg_error_mgr err;
  // The standard error manager ends the process on a fatal libjpeg error, so no error result comes
  // back to the callers. |err| has to live as long as |cinfo|, which keeps a pointer to it.
  cinfo.err = jpeg_std_error(&err);
  jpeg_create_compress(&cinfo);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  // libjpeg allocates and grows the buffer itself. |buffer| and |size| hold the finished file only
  // after jpeg_finish_compress, and the buffer is then the caller's to free.
  jpeg_mem_dest(&cinfo, &buffer, &size);
  cinfo.image_width = width;
  cinfo.image_height = height;
  cinfo.input_components = components;
  cinfo.in_color_space = color_space;
  // Picks the file's colour space and sampling from in_color_space, so that must be set first. It
  // also resets the other parameters, so quality, sampling, progression and arithmetic coding must
  // follow it.
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, quality, TRUE);
  // For RGB input the defaults give luma 2x2 sampling and each chroma component 1x1, which is
  // 4:2:0. Lowering component 0 to 1x1 makes all three equal, which is 4:4:4.
  if (full_chroma) {
    cinfo.comp_info[0].h_samp_factor = 1;
    cinfo.comp_info[0].v_samp_factor = 1;
  }
  if (progressive) jpeg_simple_progression(&cinfo);
  cinfo.arith_code = arithmetic ? TRUE : FALSE;
  jpeg_start_compress(&cinfo, TRUE);
  std::string line(static_cast<size_t>(width) * components, '\0');
  // jpeg_write_scanlines advances next_scanline, which ends the loop. |line| is reused without
  // being cleared, so |row| must write all of its bytes or pixels of the previous row remain.
  while (cinfo.next_scanline < cinfo.image_height) {
    row(static_cast<int>(cinfo.next_scanline), &line);
    JSAMPROW p = reinterpret_cast<JSAMPROW>(&line[0]);
    jpeg_write_scanlines(&cinfo, &p, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  std::string out(reinterpret_cast<char*>(buffer), size);
  free(buffer);
  return out;
}

}  // namespace

// The four bytes reach libjpeg exactly as given; nothing here inverts them.
std::string MakeCmykJpeg(int width, int height, const unsigned char cmyk[4]) {
  return EncodeRows(width, height, 4, JCS_CMYK, 95, false, false, [&](int, std::string* line) {
    for (int x = 0; x < width; ++x) memcpy(&(*line)[x * 4], cmyk, 4);
  });
}

// The ramp wraps at 256, which leaves a sharp edge along a diagonal: x = 200, y = 100 gives 300 &
// 0xFF = 44.
std::string MakeGrayJpeg(int width, int height, bool progressive, bool arithmetic) {
  return EncodeRows(width, height, 1, JCS_GRAYSCALE, 90, progressive, arithmetic,
                    [&](int y, std::string* line) {
                      for (int x = 0; x < width; ++x)
                        (*line)[x] = static_cast<char>((x + y) & 0xFF);
                    });
}

// 128 is the level JPEG subtracts from 8-bit samples before the transform, so all the coefficients
// are zero, the DC ones included.
std::string MakeFlatGrayJpeg(int width, int height, bool progressive) {
  return EncodeRows(width, height, 1, JCS_GRAYSCALE, 90, progressive, false,
                    [](int, std::string* line) { std::fill(line->begin(), line->end(), 128); });
}

std::string MakePhotoJpeg(const PhotoJpegSpec& spec) {
  const int width = spec.width;
  const int height = spec.height;
  return EncodeRows(
      width, height, 3, JCS_RGB, spec.quality, spec.progressive, spec.arithmetic,
      [&](int y, std::string* line) {
        unsigned char* p = reinterpret_cast<unsigned char*>(&(*line)[0]);
        // Rows that fall under either rule are filled whole and leave the lambda early. With
        // flat_bands = 16, rows 0 to 15 have grain, 16 to 31 are flat, 32 to 47 have grain again.
        if ((spec.flat_from >= 0 && y >= spec.flat_from) ||
            (spec.flat_bands > 0 && (y / spec.flat_bands) % 2 == 1)) {
          for (int x = 0; x < width; ++x, p += 3) {
            p[0] = 90;
            p[1] = 120;
            p[2] = 150;
          }
          return;
        }
        const unsigned g = height > 1 ? static_cast<unsigned>(y) * 255 / (height - 1) : 0;
        for (int x = 0; x < width; ++x, p += 3) {
          // A cheap hash of the place: grain of up to 24 levels.
          uint32_t h =
              static_cast<uint32_t>(x) * 0x9E3779B1u ^ static_cast<uint32_t>(y) * 0x85EBCA77u;
          // The shifts fold high bits into the low ones, which spreads the grain between
          // neighbouring pixels. Unsigned arithmetic makes the overflow of the multiplications
          // well defined.
          h ^= h >> 15;
          h *= 0x2C1B3C6Du;
          h ^= h >> 12;
          const unsigned grain = h % 24;
          // Ramps stop at 200 and grain at 23, so a channel reaches at most 223 and cannot wrap in
          // its byte. The same grain goes into all three channels, which varies brightness rather
          // than hue.
          p[0] = static_cast<unsigned char>(width > 1 ? x * 200 / (width - 1) + grain : grain);
          p[1] = static_cast<unsigned char>(g * 200 / 255 + grain);
          p[2] = static_cast<unsigned char>(96 + grain);
        }
      },
      !spec.subsampled);
}

namespace {

// libpng's write callback: the io pointer is the std::string that MakeBandPng registered, and it
// grows by each piece written.
void AppendToString(png_structp png, png_bytep data, png_size_t length) {
  static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<char*>(data), length);
}
// Given a null flush function, libpng would fall back on its own, which treats the io pointer as a
// FILE*. Here that pointer is a std::string.
void NoFlush(png_structp) {}

}  // namespace

std::string MakeBandPng(const BandPngSpec& spec) {
  const int width = spec.width;
  const int depth = spec.bit_depth;
  const int type = spec.color_type;
  std::string out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // libpng reports errors by jumping back here, for instance when png_set_IHDR rejects a bit depth
  // that the colour type does not allow. The caller then gets an empty string.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return std::string();
  }
  png_set_write_fn(png, &out, &AppendToString, &NoFlush);
  png_set_IHDR(png, info, width, spec.height, depth, type,
               spec.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  const int max = (1 << depth) - 1;
  // Four colours (and their alphas) the bands take in turn.
  const int levels[4][4] = {
      {30, 200, 90, 255}, {220, 40, 60, 128}, {10, 120, 250, 0}, {160, 160, 20, 200}};
  // Scales an 8-bit level to the bit depth, rounding down: 200 becomes 200 * 15 / 255 = 11 at
  // depth 4 and 51400 at depth 16. Band numbers repeat after four.
  auto level = [&](int band, int channel) { return levels[band & 3][channel] * max / 255; };
  if (type == PNG_COLOR_TYPE_PALETTE) {
    png_color palette[4];
    png_byte alphas[4];
    for (int i = 0; i < 4; ++i) {
      palette[i].red = static_cast<png_byte>(levels[i][0]);
      palette[i].green = static_cast<png_byte>(levels[i][1]);
      palette[i].blue = static_cast<png_byte>(levels[i][2]);
      alphas[i] = static_cast<png_byte>(levels[i][3]);
    }
    // Palette entries are 8-bit colours whatever the depth of the indices. A depth of 1 can
    // address two entries, so only two are written there.
    png_set_PLTE(png, info, palette, std::min(4, 1 << depth));
    if (spec.transparency) png_set_tRNS(png, info, alphas, std::min(4, 1 << depth), nullptr);
  } else if (spec.transparency && (type == PNG_COLOR_TYPE_GRAY || type == PNG_COLOR_TYPE_RGB)) {
    png_color_16 colour;
    memset(&colour, 0, sizeof(colour));
    // Without an alpha channel, tRNS names a single colour that is transparent where samples match
    // it exactly. It is band 2's colour, computed through the same level() as the pixels, so
    // rounding cannot make them differ.
    colour.gray = static_cast<png_uint_16>(level(2, 0));
    colour.red = static_cast<png_uint_16>(level(2, 0));
    colour.green = static_cast<png_uint_16>(level(2, 1));
    colour.blue = static_cast<png_uint_16>(level(2, 2));
    png_set_tRNS(png, info, nullptr, 0, &colour);
  }
  // Writes the header chunks, so the palette and transparency must be set before it: both belong
  // ahead of the image data.
  png_write_info(png, info);
  const int channels = png_get_channels(png, info);
  const size_t row_bytes = png_get_rowbytes(png, info);
  std::vector<png_byte> row(row_bytes);
  // The sample |value| of pixel |x| of |channel|, at the depth.
  auto put = [&](int x, int channel, int value) {
    const size_t sample = static_cast<size_t>(x) * channels + channel;
    if (depth == 16) {
      row[sample * 2] = static_cast<png_byte>(value >> 8);
      row[sample * 2 + 1] = static_cast<png_byte>(value & 0xFF);
    } else if (depth == 8) {
      row[sample] = static_cast<png_byte>(value);
    } else {
      const size_t bit = sample * depth;
      const int shift = 8 - depth - static_cast<int>(bit % 8);
      row[bit / 8] = static_cast<png_byte>(row[bit / 8] | (value << shift));
    }
  };
  // An interlaced picture takes seven passes. In each one libpng expects all the full-width rows
  // and picks the pixels that pass needs, so the loops below draw the whole picture again every
  // time.
  const int passes = spec.interlaced ? png_set_interlace_handling(png) : 1;
  for (int pass = 0; pass < passes; ++pass) {
    for (int y = 0; y < spec.height; ++y) {
      // put() ORs samples of less than 8 bits into the row, so bits of the previous row have to be
      // cleared first.
      std::fill(row.begin(), row.end(), 0);
      for (int x = 0; x < width; ++x) {
        // Bands 16 rows high, the colour shifted every 64 columns.
        const int band = y / 16 + x / 64;
        switch (type) {
          // The mask keeps the index inside the palette: at depth 1, bands 2 and 3 fall back to
          // entries 0 and 1.
          case PNG_COLOR_TYPE_PALETTE: put(x, 0, (band & 3) & max); break;
          case PNG_COLOR_TYPE_GRAY: put(x, 0, level(band, 0)); break;
          case PNG_COLOR_TYPE_GRAY_ALPHA:
            put(x, 0, level(band, 0));
            put(x, 1, level(band, 3));
            break;
          default:
            for (int c = 0; c < channels; ++c) put(x, c, level(band, c));
            break;
        }
      }
      png_write_row(png, row.data());
    }
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return out;
}

std::string MakePng(int width, int height) {
  QImage image = Gradient(width, height).convertToFormat(QImage::Format_ARGB32);
  png_image png;
  memset(&png, 0, sizeof(png));
  png.version = PNG_IMAGE_VERSION;
  png.width = width;
  png.height = height;
  // On a little-endian host an ARGB32 pixel lies in memory as blue, green, red, alpha, which is
  // what this format names.
  png.format = PNG_FORMAT_BGRA;
  png_alloc_size_t size = 0;
  // With no memory given, this call only finds the size needed. The second call writes into a
  // buffer of that size and sets |size| to the bytes used.
  if (!png_image_write_to_memory(&png, nullptr, &size, 0, image.constBits(), image.bytesPerLine(),
                                 nullptr)) {
    return std::string();
  }
  std::string out(size, '\0');
  if (!png_image_write_to_memory(&png, &out[0], &size, 0, image.constBits(), image.bytesPerLine(),
                                 nullptr)) {
    return std::string();
  }
  out.resize(size);
  return out;
}

// The length field counts its own two bytes but not the marker, so a 10-byte payload gives 12,
// stored as 00 0C. An override changes the field alone and the payload still goes in whole. |jpeg|
// needs at least its two SOI bytes, or substr throws.
std::string InsertApp1(const std::string& jpeg, const std::string& payload, int length_override) {
  int length = length_override >= 0 ? length_override : static_cast<int>(payload.size()) + 2;
  std::string segment = "\xFF\xE1";
  segment.push_back(static_cast<char>((length >> 8) & 0xFF));
  segment.push_back(static_cast<char>(length & 0xFF));
  segment += payload;
  return jpeg.substr(0, 2) + segment + jpeg.substr(2);
}

// The explicit length keeps the two zero bytes, at which a plain literal would end.
std::string ExifPayload(const std::string& tiff) { return std::string("Exif\0\0", 6) + tiff; }

TiffBuilder::TiffBuilder(bool big_endian, uint16_t magic)
    : big_endian_(big_endian), magic_(magic) {}

// The index returned is what the other methods take as |ifd|. IFDs are laid out in the order they
// were added, whatever the chain order.
int TiffBuilder::AddIfd() {
  ifds_.push_back(Ifd());
  return static_cast<int>(ifds_.size()) - 1;
}

std::string TiffBuilder::U16(uint16_t v) const {
  std::string s(2, '\0');
  if (big_endian_) {
    s[0] = static_cast<char>(v >> 8);
    s[1] = static_cast<char>(v);
  } else {
    s[0] = static_cast<char>(v);
    s[1] = static_cast<char>(v >> 8);
  }
  return s;
}

// For 0x01020304, big-endian shifts of 24, 16, 8, 0 give 01 02 03 04; little-endian shifts of 0,
// 8, 16, 24 give 04 03 02 01.
std::string TiffBuilder::U32(uint32_t v) const {
  std::string s(4, '\0');
  for (int i = 0; i < 4; ++i) {
    int shift = big_endian_ ? 24 - 8 * i : 8 * i;
    s[i] = static_cast<char>(v >> shift);
  }
  return s;
}

// The count is the number of bytes, so this suits types of one byte per value. The bytes are not
// reordered for the byte order.
void TiffBuilder::AddBytes(int ifd, uint16_t tag, uint16_t type, const std::string& bytes) {
  Field f;
  f.tag = tag;
  f.type = type;
  f.count = static_cast<uint32_t>(bytes.size());
  f.data = bytes;
  ifds_[ifd].fields.push_back(f);
}

// No terminator is added: |text| has to carry its own zero byte, which then counts in the field's
// length.
void TiffBuilder::AddAscii(int ifd, uint16_t tag, const std::string& text) {
  AddBytes(ifd, tag, 2, text);
}

void TiffBuilder::AddShorts(int ifd, uint16_t tag, const std::vector<uint16_t>& values) {
  Field f;
  f.tag = tag;
  f.type = 3;
  f.count = static_cast<uint32_t>(values.size());
  for (uint16_t v : values) f.data += U16(v);
  ifds_[ifd].fields.push_back(f);
}

void TiffBuilder::AddLongs(int ifd, uint16_t tag, const std::vector<uint32_t>& values,
                           uint16_t type) {
  Field f;
  f.tag = tag;
  f.type = type;
  f.count = static_cast<uint32_t>(values.size());
  for (uint32_t v : values) f.data += U32(v);
  ifds_[ifd].fields.push_back(f);
}

// The count is in pairs, each 8 bytes long, so any value at all is too big for the entry and goes
// out of line.
void TiffBuilder::AddRationals(int ifd, uint16_t tag,
                               const std::vector<std::pair<uint32_t, uint32_t>>& values,
                               uint16_t type) {
  Field f;
  f.tag = tag;
  f.type = type;
  f.count = static_cast<uint32_t>(values.size());
  for (const auto& v : values) f.data += U32(v.first) + U32(v.second);
  ifds_[ifd].fields.push_back(f);
}

// Keeps only the index; Build looks up the offset. |child| must be a valid index by then, and may
// name an IFD that is placed earlier in the file.
void TiffBuilder::AddSubIfd(int ifd, uint16_t tag, int child) {
  Field f;
  f.tag = tag;
  f.type = 4;
  f.count = 1;
  f.sub_ifd = child;
  ifds_[ifd].fields.push_back(f);
}

void TiffBuilder::AddBlobOffset(int ifd, uint16_t tag, int blob) {
  Field f;
  f.tag = tag;
  f.type = 4;
  f.count = 1;
  f.blob = blob;
  ifds_[ifd].fields.push_back(f);
}

int TiffBuilder::AddBlob(const std::string& bytes) {
  blobs_.push_back(bytes);
  return static_cast<int>(blobs_.size()) - 1;
}

// Build writes |value_field| without looking at it, so type, count and offset may contradict each
// other or point outside the file.
void TiffBuilder::AddRawEntry(int ifd, uint16_t tag, uint16_t type, uint32_t count,
                              uint32_t value_field) {
  Field f;
  f.tag = tag;
  f.type = type;
  f.count = count;
  f.raw = true;
  f.raw_value = value_field;
  ifds_[ifd].fields.push_back(f);
}

// Works in two passes: the first finds where everything will lie, the second writes it. Both must
// agree on sizes and padding, or the offsets point to the wrong bytes. Entries are written in the
// order added, so callers add tags in ascending order, as TIFF requires.
std::string TiffBuilder::Build() const {
  // Layout: header, then each IFD followed by its out-of-line values, then
  // the blobs.
  std::vector<uint32_t> ifd_offsets(ifds_.size());
  uint32_t pos = 8;
  for (size_t i = 0; i < ifds_.size(); ++i) {
    ifd_offsets[i] = pos;
    // An IFD is a 2-byte count, 12 bytes per entry and a 4-byte link. At 8 with two fields, one of
    // them holding 5 bytes, it ends at 8 + 2 + 24 + 4 = 38, and the value padded to 6 bytes puts
    // the next IFD at 44.
    pos += 2 + 12 * static_cast<uint32_t>(ifds_[i].fields.size()) + 4;
    for (const Field& f : ifds_[i].fields) {
      if (!f.raw && f.sub_ifd < 0 && f.blob < 0 && f.data.size() > 4) {
        pos += static_cast<uint32_t>((f.data.size() + 1) & ~size_t(1));
      }
    }
  }
  std::vector<uint32_t> blob_offsets(blobs_.size());
  for (size_t i = 0; i < blobs_.size(); ++i) {
    blob_offsets[i] = pos;
    pos += static_cast<uint32_t>((blobs_[i].size() + 1) & ~size_t(1));
  }

  std::string out = big_endian_ ? "MM" : "II";
  out += U16(magic_);
  out += U32(ifds_.empty() ? 0 : ifd_offsets[first_]);
  for (size_t i = 0; i < ifds_.size(); ++i) {
    const Ifd& ifd = ifds_[i];
    std::string extra;
    uint32_t extra_pos = ifd_offsets[i] + 2 + 12 * static_cast<uint32_t>(ifd.fields.size()) + 4;
    out += U16(static_cast<uint16_t>(ifd.fields.size()));
    for (const Field& f : ifd.fields) {
      out += U16(f.tag) + U16(f.type) + U32(f.count);
      if (f.raw) {
        out += U32(f.raw_value);
      } else if (f.sub_ifd >= 0) {
        out += U32(ifd_offsets[f.sub_ifd]);
      } else if (f.blob >= 0) {
        out += U32(blob_offsets[f.blob]);
      } else if (f.data.size() <= 4) {
        // Values of up to 4 bytes sit in the entry itself, at its start in either byte order, with
        // zeros after them.
        std::string v = f.data;
        v.resize(4, '\0');
        out += v;
      } else {
        out += U32(extra_pos + static_cast<uint32_t>(extra.size()));
        extra += f.data;
        // Padding after each value keeps the next one at an even offset and matches the rounding
        // in the first pass.
        if (extra.size() & 1) extra.push_back('\0');
      }
    }
    // Zero ends the chain. A link to an earlier IFD is written as it stands and makes a loop.
    out += U32(ifd.next >= 0 ? ifd_offsets[ifd.next] : 0);
    out += extra;
  }
  for (const std::string& blob : blobs_) {
    out += blob;
    if (blob.size() & 1) out.push_back('\0');
  }
  return out;
}

// The tags ascend, so an IFD stays sorted if its lower tags are added before this call.
void AddDngMosaicTags(TiffBuilder* tiff, int ifd, uint32_t white_level) {
  tiff->AddShorts(ifd, 33421, {2, 2});
  // The explicit length matters here: the pattern starts with a zero byte, so a plain literal
  // would be empty.
  tiff->AddBytes(ifd, 33422, 1, std::string("\0\1\1\2", 4));
  tiff->AddBytes(ifd, 50706, 1, std::string("\1\4\0\0", 4));
  tiff->AddAscii(ifd, 50708, std::string("Brindle Test DNG\0", 17));
  tiff->AddLongs(ifd, 50717, {white_level});
  tiff->AddRationals(ifd, 50721,
                     {{10000, 10000},
                      {0, 10000},
                      {0, 10000},
                      {0, 10000},
                      {10000, 10000},
                      {0, 10000},
                      {0, 10000},
                      {0, 10000},
                      {10000, 10000}},
                     10);
  tiff->AddRationals(ifd, 50728, {{1, 1}, {1, 1}, {1, 1}});
  tiff->AddShorts(ifd, 50778, {21});
}

std::string MakeDng(int width, int height, int orientation, const std::string& preview_jpeg,
                    int claimed_width, int claimed_height) {
  TiffBuilder tiff(false);
  int raw = tiff.AddIfd();
  // The mosaic: RGGB with a smooth pattern, 16 bits per sample.
  std::string pixels;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // Samples stay between 1000 and 5999. In a 10 x 10 mosaic, x = 5, y = 5 gives 1000 + 1500 +
      // 1000 = 3500.
      uint16_t v = static_cast<uint16_t>(1000 + (x * 3000) / width + (y * 2000) / height);
      // Blobs are copied as they are, so the low byte goes first by hand to match the
      // little-endian builder above.
      pixels.push_back(static_cast<char>(v & 0xFF));
      pixels.push_back(static_cast<char>(v >> 8));
    }
  }
  int strip = tiff.AddBlob(pixels);
  tiff.AddLongs(raw, 254, {0});
  tiff.AddLongs(raw, 256, {static_cast<uint32_t>(claimed_width > 0 ? claimed_width : width)});
  tiff.AddLongs(raw, 257, {static_cast<uint32_t>(claimed_height > 0 ? claimed_height : height)});
  tiff.AddShorts(raw, 258, {16});
  tiff.AddShorts(raw, 259, {1});
  tiff.AddShorts(raw, 262, {32803});
  tiff.AddAscii(raw, 271, std::string("Brindle\0", 8));
  tiff.AddAscii(raw, 272, std::string("Test DNG\0", 9));
  tiff.AddBlobOffset(raw, 273, strip);
  if (orientation) tiff.AddShorts(raw, 274, {static_cast<uint16_t>(orientation)});
  tiff.AddShorts(raw, 277, {1});
  tiff.AddLongs(raw, 278, {static_cast<uint32_t>(claimed_height > 0 ? claimed_height : height)});
  // The byte count stays that of the real pixels even when a larger size is claimed, so header and
  // data then disagree.
  tiff.AddLongs(raw, 279, {static_cast<uint32_t>(pixels.size())});
  tiff.AddShorts(raw, 284, {1});
  AddDngMosaicTags(&tiff, raw, 65535);
  if (!preview_jpeg.empty()) {
    int preview = tiff.AddIfd();
    int blob = tiff.AddBlob(preview_jpeg);
    tiff.AddLongs(preview, 254, {1});
    tiff.AddShorts(preview, 259, {6});
    tiff.AddBlobOffset(preview, 513, blob);
    tiff.AddLongs(preview, 514, {static_cast<uint32_t>(preview_jpeg.size())});
    // The preview is a second IFD in the main chain, reached from the raw one; without this link
    // it would be in the file with nothing pointing to it.
    tiff.SetNext(raw, preview);
  }
  return tiff.Build();
}

}  // namespace image_test
