#ifndef CORE_IMAGE_EXIF_READER_H_
#define CORE_IMAGE_EXIF_READER_H_

#include <stddef.h>

#include <string>

#include "base/basictypes.h"
#include "base/file_path.h"
#include "core/image/exif_parser.h"
#include "core/image/image_type.h"

struct jpeg_decompress_struct;

namespace Exif {

// Reads an image file's size, its EXIF entries and its embedded thumbnail.
// One reader per image type; a reader may be used for several reads, each
// starting afresh.
class ExifReader {
 public:
  ExifReader();
  virtual ~ExifReader();

  // Reads from memory; the bytes need to live only during the call.
  virtual bool Read(const unsigned char* data, size_t length, bool want_thumbnail) = 0;
  // Reads from a file.
  virtual bool ReadFile(const FilePath& path, bool want_thumbnail) = 0;

  // IFD0 and the chain after it (JPEG), or null.
  const ExifIfd* entries() const { return m_entries; }
  // The RAW information block (kRawInfoSize bytes), or null.
  const unsigned char* raw_info() const { return m_rawInfo; }
  bool want_thumbnail() const { return m_wantThumbnail; }
  const std::string& thumbnail() const { return m_thumbnail; }
  int32 width() const { return m_width; }
  int32 height() const { return m_height; }

  // Takes over |entries| (freeing the ones held before).
  void SetEntries(ExifIfd* entries);
  void SetThumbnail(const unsigned char* data, size_t length);

 protected:
  // Forgets everything a previous read found.
  void Clear();

  ExifIfd* m_entries;
  unsigned char* m_rawInfo;
  bool m_wantThumbnail;
  std::string m_thumbnail;
  int32 m_width;
  int32 m_height;

 private:
  DISALLOW_COPY_AND_ASSIGN(ExifReader);
};

// JPEG: the header (size) and the EXIF block of its APP1 segment.
class JpegExif : public ExifReader {
 public:
  JpegExif();
  ~JpegExif() override;
  bool Read(const unsigned char* data, size_t length, bool want_thumbnail) override;
  bool ReadFile(const FilePath& path, bool want_thumbnail) override;

  // libjpeg's processor of APP1 segments: an EXIF block is parsed into the
  // reader being read. Answers false (libjpeg's FALSE) when the data ended.
  static int OnExifMarker(jpeg_decompress_struct* cinfo);
};

// PNG: the size only, after checking that the stream is complete (every
// row of the image is in it).
class PngExif : public ExifReader {
 public:
  PngExif();
  ~PngExif() override;
  bool Read(const unsigned char* data, size_t length, bool want_thumbnail) override;
  // Not supported: answers false.
  bool ReadFile(const FilePath& path, bool want_thumbnail) override;
};

// Camera RAW: size, information block and embedded preview from the RAW
// decoder.
class RawExif : public ExifReader {
 public:
  RawExif();
  ~RawExif() override;
  bool Read(const unsigned char* data, size_t length, bool want_thumbnail) override;
  bool ReadFile(const FilePath& path, bool want_thumbnail) override;
};

// A new reader for |type| (JPEG, PNG, RAW), or null for any other type.
ExifReader* CreateExifReader(ImageType type);

// Parses a TIFF block (the EXIF block without its "Exif\0\0" prefix) into
// |reader|'s entries and, when the reader wants one, its thumbnail: both come
// from this block (a thumbnail kept before is dropped). Of a JPEG with
// several EXIF segments, the first that parses is taken.
bool ParseExifBlock(const unsigned char* tiff, size_t length, ExifReader* reader);

// The start of an EXIF APP1 segment.
const size_t EXIF_PREFIX_SIZE = 6;
// True when |buffer| (an APP1 segment's contents) holds an EXIF block: the
// "Exif" prefix and room for a TIFF header. Any shorter segment is not one.
bool IsExifSegment(const unsigned char* buffer, size_t size);

// Largest image, in pixels, that the readers and decoders accept (2^29 - 1).
const int64 kMaxImagePixels = 536870911LL;

}  // namespace Exif

#endif  // CORE_IMAGE_EXIF_READER_H_
