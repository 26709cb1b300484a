// Writes the crafted image files of the hostile-input tests at their full
// size, and runs one file through the import's image steps (file
// information, embedded thumbnail, thumbnail and display copy), so that
// /usr/bin/time -v can give the CPU time and peak memory of the import alone:
//
//   hostile_image_probe write CASE FILE
//   /usr/bin/time -v hostile_image_probe import FILE
//   /usr/bin/time -v hostile_image_probe decode FILE   (whole, as the photo view)
//
// Meaningful numbers need a Release tree without sanitizers.

#include <math.h>
#include <stdio.h>
#include <string.h>

#include <png.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "base/file_path.h"
#include "base/file_util.h"
#include "base/ref_counted.h"
#include "core/image/image_codec.h"
#include "core/image/image_copies.h"
#include "core/image/photo_file_info.h"
#include "core/transfer/import_file.h"
#include "core/transfer/photo_import_job.h"
#include "core/transfer/upload_data.h"
#include "tests/hostile/hostile_images.h"
#include "tests/image/test_images.h"

namespace {

using hostile_test::MakeStripDng;

std::string PhotoWithLargeExifThumbnail() {
  const std::string thumbnail = image_test::MakeJpeg(1000, 750, 75);
  image_test::TiffBuilder tiff(true);
  const int ifd0 = tiff.AddIfd();
  const int ifd1 = tiff.AddIfd();
  tiff.AddShorts(ifd0, 274, {1});
  tiff.SetNext(ifd0, ifd1);
  tiff.AddBlobOffset(ifd1, 513, tiff.AddBlob(thumbnail));
  tiff.AddLongs(ifd1, 514, {static_cast<uint32_t>(thumbnail.size())});
  return image_test::InsertApp1(image_test::MakeJpeg(1000, 750),
                                image_test::ExifPayload(tiff.Build()));
}

uint16_t Ramp(int x, int y) { return static_cast<uint16_t>(1000 + x / 4 + y / 8); }

// A ramp with two bits of noise, as a sensor's samples vary.
uint16_t NoisyRamp(int x, int y) {
  uint32_t h = static_cast<uint32_t>(x) * 73856093u ^ static_cast<uint32_t>(y) * 19349663u;
  h ^= h >> 13;
  h *= 0x5bd1e995u;
  h ^= h >> 15;
  return static_cast<uint16_t>(Ramp(x, y) + (h & 3));
}

// A lossless-JPEG DNG of width x height in tiles of |tile| x |tile|.
std::string TiledLosslessDng(int width, int height, int tile, int bits) {
  hostile_test::DngData dng;
  dng.width = width;
  dng.height = height;
  dng.bits = bits;
  dng.compression = 7;
  dng.tile_width = tile;
  dng.tile_length = tile;
  for (int ty = 0; ty < height; ty += tile) {
    for (int tx = 0; tx < width; tx += tile) {
      dng.tiles.push_back(hostile_test::LosslessJpeg(
          tile, tile, bits, [&](int x, int y) { return NoisyRamp(tx + x, ty + y); }));
    }
  }
  return hostile_test::MakeDngOver(dng);
}

std::string WithoutLastByte(const std::string& bytes) { return bytes.substr(0, bytes.size() - 1); }

// A DNG of |layout| whose raw data's last byte is missing.
std::string CutLayoutDng(hostile_test::DngLayout layout, int bits, double megapixels,
                         bool level = false) {
  size_t data_end = 0;
  const std::string dng = hostile_test::MakeLayoutDng(layout, bits, megapixels, level, &data_end);
  return dng.substr(0, data_end - 1);
}

std::string BaselineJpeg24mp() {
  return image_test::MakePhotoJpeg({.width = 6000, .height = 4000});
}

const std::string kEndChunk("\0\0\0\0IEND\xAE\x42\x60\x82", 12);

void AppendPng(png_structp png, png_bytep data, png_size_t length) {
  static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<char*>(data), length);
}
void FlushPng(png_structp) {}

// An RGB PNG as a photo is saved: smooth colours with a few levels of
// noise, libpng's default filters and compression, so that its image data
// is mostly literals and short matches.
std::string PhotoPng(int width, int height) {
  std::string out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_set_write_fn(png, &out, &AppendPng, &FlushPng);
  png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  std::vector<png_byte> row(static_cast<size_t>(width) * 3);
  uint32_t seed = 1;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      for (int c = 0; c < 3; ++c) {
        seed = seed * 1664525u + 1013904223u;
        const double level = 0.5 + 0.25 * sin(x * 0.003 * (c + 1) + y * 0.002) +
                             0.2 * cos((x + y) * 0.0007 * (c + 2));
        const int value = static_cast<int>(level * 255) + static_cast<int>((seed >> 24) % 7) - 3;
        row[static_cast<size_t>(x) * 3 + c] = static_cast<png_byte>(std::clamp(value, 0, 255));
      }
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return out;
}

const std::map<std::string, std::function<std::string()>>& Cases() {
  static const auto* cases = new std::map<std::string, std::function<std::string()>>{
      {"png-bomb", [] { return hostile_test::MakeZeroPng(23170, 23170, 23170, false, 1); }},
      {"png-tall", [] { return hostile_test::MakeZeroPng(131, 1000000, 1000000, false, 1); }},
      {"png-wide", [] { return hostile_test::MakeZeroPng(1000000, 536, 536, false, 1); }},
      // The most data a PNG may inflate to, and just over it.
      {"png-bilevel-199mp",
       [] { return hostile_test::MakeZeroPng(14100, 14100, 14100, false, 1); }},
      {"png-gray-100mp", [] { return hostile_test::MakeZeroPng(10000, 10000, 10000, false, 8); }},
      {"png-rgba-25mp", [] { return hostile_test::MakeZeroPng(5000, 5000, 5000, false, 8, true); }},
      {"png-rgba-26mp", [] { return hostile_test::MakeZeroPng(5100, 5100, 5100, false, 8, true); }},
      {"jpeg-scans",
       [] {
         // Six scans of its own and 94 more: 100.
         return hostile_test::RepeatLastScan(image_test::MakeFlatGrayJpeg(15000, 15000, true), 94);
       }},
      {"jpeg-scans-46mp",
       [] {
         // Within the coefficient memory limit: the scans' work stops it.
         return hostile_test::RepeatLastScan(image_test::MakeFlatGrayJpeg(6800, 6800, true), 94);
       }},
      {"jpeg-arithmetic",
       [] {
         return hostile_test::WithoutScanData(
             hostile_test::WithFrameSize(image_test::MakeGrayJpeg(16, 16, false, true), 23170,
                                         23170),
             true);
       }},
      {"jpeg-arithmetic-196mp",
       [] {
         // Within the pixel limit: the data ending early stops it.
         return hostile_test::WithoutScanData(
             hostile_test::WithFrameSize(image_test::MakeGrayJpeg(16, 16, false, true), 14000,
                                         14000),
             true);
       }},
      {"raw-hollow",
       [] {
         // 4 KB that claim a lossless-JPEG mosaic of 6000 x 4000.
         return hostile_test::WithDngCompression(
             image_test::MakeDng(40, 40, 0, std::string(), 6000, 4000), 7);
       }},
      {"raw-24mp", [] { return image_test::MakeDng(6000, 4000, 0, std::string()); }},
      // A mosaic of 49 MP, 8 bits a sample stored flat: a 49 MB file.
      {"raw-49mp-8bit",
       [] { return MakeStripDng(7000, 7000, 8, 1, hostile_test::Noise(49000000, 1)); }},
      // 12 MB of noise where a lossless JPEG of 6000 x 4000 should be.
      {"raw-ljpeg-noise",
       [] { return MakeStripDng(6000, 4000, 12, 7, hostile_test::Noise(12 << 20, 2)); }},
      // The headers of that lossless JPEG, then 8 MB of noise.
      {"raw-ljpeg-noise-after-headers",
       [] {
         return MakeStripDng(6000, 4000, 12, 7,
                             hostile_test::LosslessJpegOverNoise(6000, 4000, 12, 8 << 20, 3));
       }},
      // A sound lossless JPEG of 6000 x 4000 at 12 bits.
      {"raw-ljpeg-24mp",
       [] {
         return MakeStripDng(6000, 4000, 12, 7, hostile_test::LosslessJpeg(6000, 4000, 12, Ramp));
       }},
      // Four tiles, the last two noise.
      {"raw-ljpeg-tiles-noise",
       [] {
         hostile_test::DngData dng;
         dng.width = 6000;
         dng.height = 4000;
         dng.bits = 12;
         dng.compression = 7;
         dng.tile_width = 3000;
         dng.tile_length = 2000;
         for (int i = 0; i < 2; ++i)
           dng.tiles.push_back(hostile_test::LosslessJpeg(3000, 2000, 12, Ramp));
         for (int i = 0; i < 2; ++i)
           dng.tiles.push_back(hostile_test::Noise(dng.tiles[0].size(), 4 + i));
         return hostile_test::MakeDngOver(dng);
       }},
      // A 45 MP camera DNG: 14-bit lossless JPEG in tiles of 256 x 256.
      {"raw-ljpeg-tiles-45mp", [] { return TiledLosslessDng(8448, 5376, 256, 14); }},
      // Files one byte short: a 48 MP lossless-JPEG strip, 16 bits stored flat.
      {"raw-ljpeg-cut-48mp",
       [] {
         return WithoutLastByte(
             MakeStripDng(8496, 5664, 12, 7, hostile_test::LosslessJpeg(8496, 5664, 12, Ramp)));
       }},
      {"raw-flat16-cut-24mp",
       [] { return WithoutLastByte(image_test::MakeDng(6000, 4000, 0, std::string())); }},
      // Raw data one byte short, at each layout and depth.
      {"raw-cut-flat8-2mp", [] { return CutLayoutDng(hostile_test::DngLayout::kFlat, 8, 2); }},
      {"raw-cut-flat12-2mp", [] { return CutLayoutDng(hostile_test::DngLayout::kFlat, 12, 2); }},
      {"raw-cut-flat16-2mp", [] { return CutLayoutDng(hostile_test::DngLayout::kFlat, 16, 2); }},
      {"raw-cut-flat8-12mp", [] { return CutLayoutDng(hostile_test::DngLayout::kFlat, 8, 12); }},
      {"raw-cut-flat12-12mp", [] { return CutLayoutDng(hostile_test::DngLayout::kFlat, 12, 12); }},
      {"raw-cut-flat16-12mp", [] { return CutLayoutDng(hostile_test::DngLayout::kFlat, 16, 12); }},
      {"raw-cut-flat12-24mp", [] { return CutLayoutDng(hostile_test::DngLayout::kFlat, 12, 24); }},
      {"raw-cut-flat16-24mp", [] { return CutLayoutDng(hostile_test::DngLayout::kFlat, 16, 24); }},
      {"raw-cut-flat8-48mp",
       [] { return CutLayoutDng(hostile_test::DngLayout::kFlat, 8, 48, true); }},
      {"raw-cut-ljpeg12-12mp",
       [] { return CutLayoutDng(hostile_test::DngLayout::kLosslessStrip, 12, 12); }},
      {"raw-cut-ljpeg12-24mp",
       [] { return CutLayoutDng(hostile_test::DngLayout::kLosslessStrip, 12, 24); }},
      {"raw-cut-ljpeg16-24mp",
       [] { return CutLayoutDng(hostile_test::DngLayout::kLosslessStrip, 16, 24); }},
      {"raw-cut-tiles14-45mp",
       [] { return CutLayoutDng(hostile_test::DngLayout::kLosslessTiles, 14, 45); }},
      // Garbage: noise alone, and noise claiming a picture over the pixel
      // limit.
      {"raw-noise-6mb", [] { return hostile_test::Noise(6 << 20, 6); }},
      {"raw-noise-12mb", [] { return hostile_test::Noise(12 << 20, 7); }},
      {"raw-ljpeg-noise-240mp",
       [] { return MakeStripDng(20000, 12000, 12, 7, hostile_test::Noise(12 << 20, 8)); }},
      // 8 MB of noise claiming a lossless JPEG too large to decode (54 MP).
      {"raw-ljpeg-noise-54mp",
       [] { return MakeStripDng(8400, 6400, 12, 7, hostile_test::Noise(8 << 20, 5)); }},
      {"exif-thumbnail", [] { return PhotoWithLargeExifThumbnail(); }},
      // Pictures cameras and phones write, at the edges of what is imported.
      {"jpeg-progressive-24mp",
       [] {
         return image_test::MakePhotoJpeg({.width = 6000, .height = 4000, .progressive = true});
       }},
      {"jpeg-progressive-60mp",
       [] {
         return image_test::MakePhotoJpeg({.width = 9504, .height = 6336, .progressive = true});
       }},
      {"jpeg-progressive-444-45mp",
       [] {
         return image_test::MakePhotoJpeg(
             {.width = 8256, .height = 5504, .progressive = true, .subsampled = false});
       }},
      {"jpeg-baseline-444-168mp",
       [] {
         return image_test::MakePhotoJpeg(
             {.width = 30000, .height = 5600, .subsampled = false, .quality = 75});
       }},
      {"jpeg-arithmetic-flat-band",
       [] {
         return image_test::MakePhotoJpeg(
             {.width = 6000, .height = 4000, .arithmetic = true, .flat_from = 2000});
       }},
      {"jpeg-cut-24mp",
       [] {
         const std::string jpeg = image_test::MakePhotoJpeg({.width = 6000, .height = 4000});
         return jpeg.substr(0, jpeg.size() / 2);
       }},
      {"png-rgb-40mp",
       [] {
         return image_test::MakeBandPng(
             {.width = 7300, .height = 5500, .color_type = PNG_COLOR_TYPE_RGB, .bit_depth = 8});
       }},
      {"png-photo-24mp", [] { return PhotoPng(6000, 4000); }},
      // Whole picture data, its end missing: the end chunk, the zlib
      // stream's check (an end chunk after it).
      {"png-photo-24mp-no-iend",
       [] {
         const std::string png = PhotoPng(6000, 4000);
         return png.substr(0, png.size() - kEndChunk.size());
       }},
      {"png-photo-24mp-no-check",
       [] {
         return hostile_test::RecompressedPng(PhotoPng(6000, 4000), 0,
                                              hostile_test::ZlibEnd::kNoCheck, kEndChunk);
       }},
      {"png-interlaced-32mp-no-check",
       [] {
         return hostile_test::RecompressedPng(
             image_test::MakeBandPng({.width = 6400,
                                      .height = 5000,
                                      .color_type = PNG_COLOR_TYPE_RGB,
                                      .bit_depth = 8,
                                      .interlaced = true}),
             0, hostile_test::ZlibEnd::kNoCheck, kEndChunk);
       }},
      // A JPEG whole, without its end marker, with its end marker 1 % early,
      // and cut there.
      {"jpeg-baseline-24mp", [] { return BaselineJpeg24mp(); }},
      {"jpeg-24mp-no-eoi",
       [] {
         const std::string jpeg = BaselineJpeg24mp();
         return jpeg.substr(0, jpeg.size() - 2);
       }},
      {"jpeg-24mp-eoi-1pct-early",
       [] {
         const std::string jpeg = BaselineJpeg24mp();
         return jpeg.substr(0, jpeg.size() * 99 / 100) + "\xFF\xD9";
       }},
      {"jpeg-24mp-cut-1pct-early",
       [] {
         const std::string jpeg = BaselineJpeg24mp();
         return jpeg.substr(0, jpeg.size() * 99 / 100);
       }},
      {"png-rgb16-24mp",
       [] {
         return image_test::MakeBandPng(
             {.width = 6000, .height = 4000, .color_type = PNG_COLOR_TYPE_RGB, .bit_depth = 16});
       }},
      {"png-gray16-48mp", [] { return hostile_test::MakeZeroPng(6900, 6900, 6900, false, 16); }},
      {"png-palette-alpha-200mp",
       [] {
         return image_test::MakeBandPng({.width = 14142,
                                         .height = 14142,
                                         .color_type = PNG_COLOR_TYPE_PALETTE,
                                         .bit_depth = 2,
                                         .transparency = true});
       }},
      {"png-interlaced-32mp",
       [] {
         return image_test::MakeBandPng({.width = 6400,
                                         .height = 5000,
                                         .color_type = PNG_COLOR_TYPE_RGB,
                                         .bit_depth = 8,
                                         .interlaced = true});
       }},
      {"png-interlaced-200mp",
       [] {
         return image_test::MakeBandPng({.width = 14142,
                                         .height = 14142,
                                         .color_type = PNG_COLOR_TYPE_RGB_ALPHA,
                                         .bit_depth = 8,
                                         .interlaced = true});
       }},
      {"png-rgba-200mp",
       [] { return hostile_test::MakeZeroPng(14142, 14142, 14142, false, 8, true); }},
      // The most data a PNG within the pixel limit inflates to.
      {"png-rgba16-200mp",
       [] { return hostile_test::MakeZeroPng(14142, 14142, 14142, false, 16, true); }},
      // Seeds of the fuzz targets: decodings above the display size that
      // fail half-way, and an arithmetic-coded file that ends flat.
      {"fuzz-seed-jpeg-cut",
       [] {
         // Within the fuzzers' input length (16 KB).
         const std::string jpeg = image_test::MakeJpeg(2000, 1500, 10);
         return jpeg.substr(0, std::min<size_t>(jpeg.size() * 7 / 10, 15000));
       }},
      {"fuzz-seed-png-cut",
       [] {
         const std::string png = image_test::MakeBandPng(
             {.width = 2000, .height = 1500, .color_type = PNG_COLOR_TYPE_RGB, .bit_depth = 8});
         return png.substr(0, png.size() * 6 / 10);
       }},
      {"fuzz-seed-jpeg-arithmetic-flat",
       [] {
         return image_test::MakePhotoJpeg(
             {.width = 2000, .height = 1500, .arithmetic = true, .flat_from = 24, .quality = 50});
       }},
      {"png-cut-24mp",
       [] {
         const std::string png = image_test::MakeBandPng(
             {.width = 6000, .height = 4000, .color_type = PNG_COLOR_TYPE_RGB, .bit_depth = 8});
         return png.substr(0, png.size() / 2);
       }},
  };
  return *cases;
}

int Import(const char* path) {
  std::string bytes;
  // Read as the import reads a photo.
  if (!Brindle::ReadWholeFile(FilePath(path), &bytes)) {
    fprintf(stderr, "cannot read %s\n", path);
    return 2;
  }
  scoped_refptr<UploadData> data = new UploadData;
  data->m_original = base::RefCountedString::TakeString(&bytes);
  PhotoFileInfo info;
  const int32 code = Brindle::MakeImportCopies(data.get(), &info, ImageCopySizes());
  if (code) {
    printf("refused: import error %d\n", code);
    return 0;
  }
  printf("imported %dx%d: thumbnail %zu bytes%s, display copy %zu bytes\n", info.width, info.height,
         data->m_thumbnail->size(),
         data->m_thumbnail.get() == data->m_original.get() ? " (the file's own)" : "",
         data->m_display->size());
  return 0;
}

// Decodes a file whole, as the photo view does with an original.
int Decode(const char* path) {
  std::string bytes;
  if (!file_util::ReadFileToString(FilePath(path), &bytes)) {
    fprintf(stderr, "cannot read %s\n", path);
    return 2;
  }
  DecodedImage image;
  if (!DecodeImage(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), &image)) {
    printf("refused\n");
    return 0;
  }
  printf("decoded %dx%d as a bitmap of %dx%d\n", image.width, image.height, image.bitmap.width(),
         image.bitmap.height());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && strcmp(argv[1], "write") == 0) {
    auto it = Cases().find(argv[2]);
    if (it == Cases().end()) {
      fprintf(stderr, "no case %s\n", argv[2]);
      return 2;
    }
    const std::string bytes = it->second();
    if (file_util::WriteFile(FilePath(argv[3]), bytes.data(), static_cast<int>(bytes.size())) !=
        static_cast<int>(bytes.size())) {
      return 2;
    }
    printf("%s: %zu bytes\n", argv[2], bytes.size());
    return 0;
  }
  if (argc == 3 && strcmp(argv[1], "import") == 0) return Import(argv[2]);
  if (argc == 3 && strcmp(argv[1], "decode") == 0) return Decode(argv[2]);
  fprintf(stderr, "usage: %s write CASE FILE | import FILE | decode FILE\ncases:", argv[0]);
  for (const auto& c : Cases()) fprintf(stderr, " %s", c.first.c_str());
  fprintf(stderr, "\n");
  return 2;
}
