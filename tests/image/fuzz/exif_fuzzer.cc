// libFuzzer target for the EXIF readers. The first byte chooses what the
// rest is: a TIFF block for the parser (with the thumbnail search and the
// photo mapping), a JPEG for the header reader, or a PNG for the size
// reader. Nothing may read outside the input, leak or loop.

#include <stddef.h>
#include <stdint.h>

#include <string>

#include "core/image/exif_parser.h"
#include "core/image/exif_reader.h"
#include "core/image/photo_file_info.h"
#include "tests/common/fuzz_support.h"

using fuzz::Check;

namespace {

// Touches every value of every entry, sub-IFDs included.
void Walk(const Exif::ExifIfd* ifd, int depth) {
  Check(depth <= Exif::ExifParser::kMaxDepth + 1);
  int chain = 0;
  for (; ifd; ifd = ifd->next) {
    Check(++chain < 100000);
    for (const Exif::ExifEntry* entry : ifd->entries) {
      for (size_t i = 0; i < 4; ++i) {
        (void)entry->GetShort(i);
        (void)entry->GetLong(i);
        (void)entry->GetNumerator(i);
      }
      for (const Exif::ExifIfd* sub : entry->ifds) {
        if (sub) Walk(sub, depth + 1);
      }
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::QuietLogging();
  if (size < 1) return 0;
  const uint8_t mode = data[0] % 3;
  // A copy of exactly the rest, so that ASan sees reads past it.
  std::string rest(reinterpret_cast<const char*>(data + 1), size - 1);
  const unsigned char* bytes = reinterpret_cast<const unsigned char*>(rest.data());
  if (mode == 0) {
    if (rest.empty()) return 0;
    Exif::ExifParser parser(rest.size(), bytes);
    if (!parser.Parse()) return 0;
    Walk(parser.entries(), 0);
    for (const Exif::ExifIfd* ifd = parser.entries(); ifd; ifd = ifd->next) {
      size_t offset = 0;
      size_t length = 0;
      if (parser.FindThumbnail(ifd, &offset, &length)) {
        Check(length > 0 && offset + length <= rest.size());
      }
    }
    PhotoFileInfo info;
    info.photo = new Protobuf::Photo;
    FillPhotoFromExif(&info, parser.entries());
  } else if (mode == 1) {
    Exif::JpegExif reader;
    if (reader.Read(bytes, rest.size(), true)) {
      Check(reader.width() >= 0 && reader.height() >= 0);
      Walk(reader.entries(), 0);
      Check(reader.thumbnail().size() <= rest.size());
    }
  } else {
    Exif::PngExif reader;
    if (reader.Read(bytes, rest.size(), true)) {
      Check(reader.width() > 0 && reader.height() > 0);
      Check(static_cast<int64_t>(reader.width()) * reader.height() <= Exif::kMaxImagePixels);
    }
  }
  return 0;
}
