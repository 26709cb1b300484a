#include "core/image/jpeg_orientation.h"

#include <string.h>

#include <algorithm>

namespace jpeg_orientation {

namespace {

const char kExifPrefix[] = {'E', 'x', 'i', 'f', 0, 0};
const size_t kExifPrefixSize = sizeof(kExifPrefix);
const uint16 kOrientationTag = 0x0112;
const uint16 kShortType = 3;
const size_t kEntrySize = 12;
// A segment's length field counts itself and can say no more than this.
const size_t kMaxSegmentLength = 0xFFFF;

// The TIFF block of an EXIF segment, read and written in its byte order.
class Tiff {
 public:
  Tiff(unsigned char* data, size_t size) : data_(data), size_(size) {}

  // Reads the byte order and the magic number.
  bool ReadHeader() {
    if (size_ < 8) return false;
    if (data_[0] == 'I' && data_[1] == 'I') {
      big_endian_ = false;
    } else if (data_[0] == 'M' && data_[1] == 'M') {
      big_endian_ = true;
    } else {
      return false;
    }
    return Get16(2) == 42;
  }
  size_t size() const { return size_; }
  uint16 Get16(size_t at) const {
    return big_endian_ ? static_cast<uint16>(data_[at] << 8 | data_[at + 1])
                       : static_cast<uint16>(data_[at + 1] << 8 | data_[at]);
  }
  uint32 Get32(size_t at) const {
    return big_endian_ ? (static_cast<uint32>(Get16(at)) << 16) | Get16(at + 2)
                       : (static_cast<uint32>(Get16(at + 2)) << 16) | Get16(at);
  }
  static void Put16(bool big_endian, unsigned char* at, uint16 value) {
    at[big_endian ? 0 : 1] = static_cast<unsigned char>(value >> 8);
    at[big_endian ? 1 : 0] = static_cast<unsigned char>(value & 0xFF);
  }
  static void Put32(bool big_endian, unsigned char* at, uint32 value) {
    Put16(big_endian, at + (big_endian ? 0 : 2), static_cast<uint16>(value >> 16));
    Put16(big_endian, at + (big_endian ? 2 : 0), static_cast<uint16>(value & 0xFFFF));
  }
  bool big_endian() const { return big_endian_; }

 private:
  unsigned char* data_;
  size_t size_;
  bool big_endian_ = false;
};

// One orientation entry: tag, SHORT, one value, the value (padded).
void WriteOrientationEntry(bool big_endian, unsigned char* entry, int32 orientation) {
  Tiff::Put16(big_endian, entry, kOrientationTag);
  Tiff::Put16(big_endian, entry + 2, kShortType);
  Tiff::Put32(big_endian, entry + 4, 1);
  Tiff::Put16(big_endian, entry + 8, static_cast<uint16>(orientation));
  Tiff::Put16(big_endian, entry + 10, 0);
}

// Where the header segments of a JPEG lie.
struct Layout {
  // The first APP1 segment holding EXIF: where its length field starts and
  // the length it gives (0: none).
  size_t exif_length_at = 0;
  size_t exif_length = 0;
  // Where a new APP1 segment goes: after the SOI and the APP0 segments that
  // directly follow it.
  size_t insert_at = 2;
};

// Follows the segments from the SOI to the first EXIF segment, or to the
// start of the scan. False when they cannot be followed.
bool ReadLayout(const unsigned char* b, size_t n, Layout* layout) {
  size_t pos = 2;
  bool leading_app0 = true;
  for (;;) {
    if (pos >= n || b[pos] != 0xFF) return false;
    while (pos < n && b[pos] == 0xFF) ++pos;  // fill bytes
    if (pos >= n) return false;
    const unsigned char marker = b[pos++];
    if (marker == 0xD9 || marker == 0xDA) return true;  // EOI, SOS: no EXIF
    if ((marker >= 0xD0 && marker <= 0xD7) || marker == 0x01) {
      leading_app0 = false;  // standalone markers
      continue;
    }
    if (marker == 0x00 || marker == 0xD8) return false;
    if (n - pos < 2) return false;
    const size_t length = static_cast<size_t>(b[pos]) << 8 | b[pos + 1];
    if (length < 2 || n - pos < length) return false;
    if (marker == 0xE1 && length - 2 >= kExifPrefixSize &&
        memcmp(b + pos + 2, kExifPrefix, kExifPrefixSize) == 0) {
      layout->exif_length_at = pos;
      layout->exif_length = length;
      return true;
    }
    if (marker == 0xE0 && leading_app0) {
      layout->insert_at = pos + length;
    } else {
      leading_app0 = false;
    }
    pos += length;
  }
}

// The file with a new APP1 segment holding only the orientation.
void InsertExifSegment(const std::string& jpeg, size_t at, int32 orientation, std::string* out) {
  unsigned char segment[2 + 2 + kExifPrefixSize + 8 + 2 + kEntrySize + 4] = {0xFF, 0xE1};
  const size_t length = sizeof(segment) - 2;
  segment[2] = static_cast<unsigned char>(length >> 8);
  segment[3] = static_cast<unsigned char>(length & 0xFF);
  memcpy(segment + 4, kExifPrefix, kExifPrefixSize);
  unsigned char* tiff = segment + 4 + kExifPrefixSize;
  tiff[0] = 'M';
  tiff[1] = 'M';
  Tiff::Put16(true, tiff + 2, 42);
  Tiff::Put32(true, tiff + 4, 8);  // IFD0 right after the header
  Tiff::Put16(true, tiff + 8, 1);
  WriteOrientationEntry(true, tiff + 10, orientation);
  Tiff::Put32(true, tiff + 10 + kEntrySize, 0);  // no next IFD
  out->clear();
  out->reserve(jpeg.size() + sizeof(segment));
  out->append(jpeg, 0, at);
  out->append(reinterpret_cast<const char*>(segment), sizeof(segment));
  out->append(jpeg, at, std::string::npos);
}

}  // namespace

Result SetOrientation(const std::string& jpeg, int32 orientation, std::string* out) {
  if (orientation < 1 || orientation > 8) return kBadOrientation;
  const unsigned char* b = reinterpret_cast<const unsigned char*>(jpeg.data());
  const size_t n = jpeg.size();
  if (n < 4 || b[0] != 0xFF || b[1] != 0xD8) return kNotJpeg;
  Layout layout;
  if (!ReadLayout(b, n, &layout)) return kMalformed;
  if (layout.exif_length == 0) {
    if (orientation == 1) return kUnchanged;  // no tag reads as 1
    InsertExifSegment(jpeg, layout.insert_at, orientation, out);
    return kInserted;
  }

  // The TIFF block: the segment's body after the EXIF prefix.
  const size_t tiff_at = layout.exif_length_at + 2 + kExifPrefixSize;
  const size_t tiff_size = layout.exif_length - 2 - kExifPrefixSize;
  std::string copy = jpeg;
  unsigned char* data = reinterpret_cast<unsigned char*>(&copy[0]);
  Tiff tiff(data + tiff_at, tiff_size);
  if (!tiff.ReadHeader()) return kMalformed;
  const uint32 ifd0 = tiff.Get32(4);
  if (ifd0 < 8 || ifd0 > tiff_size || tiff_size - ifd0 < 2) return kMalformed;
  const size_t count = tiff.Get16(ifd0);
  const size_t entries_at = ifd0 + 2;
  if ((tiff_size - entries_at) / kEntrySize < count) return kMalformed;
  const size_t entries_end = entries_at + count * kEntrySize;

  for (size_t i = 0; i < count; ++i) {
    const size_t entry = entries_at + i * kEntrySize;
    if (tiff.Get16(entry) != kOrientationTag) continue;
    const uint32 values = tiff.Get32(entry + 4);
    // One or two SHORTs stand in the entry itself.
    if (tiff.Get16(entry + 2) == kShortType && values >= 1 && values <= 2 &&
        tiff.Get16(entry + 8) == orientation) {
      return kUnchanged;
    }
    // Any other form becomes one SHORT in place; a value it kept elsewhere
    // is left unused.
    WriteOrientationEntry(tiff.big_endian(), data + tiff_at + entry, orientation);
    out->swap(copy);
    return kReplaced;
  }
  if (orientation == 1) return kUnchanged;

  // IFD0 has no room for another entry where it stands: it is written anew
  // after the block, with the tag in tag order, and the header points to
  // it. Every other byte and offset of the block stays valid.
  const size_t aligned = tiff_size + (tiff_size & 1);
  const size_t new_ifd_size = 2 + (count + 1) * kEntrySize + 4;
  const size_t new_length = 2 + kExifPrefixSize + aligned + new_ifd_size;
  if (new_length > kMaxSegmentLength) return kNoRoom;

  const bool big_endian = tiff.big_endian();
  std::string ifd(aligned - tiff_size + new_ifd_size, '\0');
  unsigned char* w = reinterpret_cast<unsigned char*>(&ifd[aligned - tiff_size]);
  Tiff::Put16(big_endian, w, static_cast<uint16>(count + 1));
  unsigned char* entry_out = w + 2;
  bool placed = false;
  for (size_t i = 0; i < count; ++i) {
    const size_t entry = entries_at + i * kEntrySize;
    if (!placed && tiff.Get16(entry) > kOrientationTag) {
      WriteOrientationEntry(big_endian, entry_out, orientation);
      entry_out += kEntrySize;
      placed = true;
    }
    memcpy(entry_out, data + tiff_at + entry, kEntrySize);
    entry_out += kEntrySize;
  }
  if (!placed) {
    WriteOrientationEntry(big_endian, entry_out, orientation);
    entry_out += kEntrySize;
  }
  // The next IFD (the thumbnail's) as IFD0 named it; none when the old
  // IFD0 ended with the block.
  if (tiff_size - entries_end >= 4) memcpy(entry_out, data + tiff_at + entries_end, 4);

  Tiff::Put32(big_endian, data + tiff_at + 4, static_cast<uint32>(aligned));
  data[layout.exif_length_at] = static_cast<unsigned char>(new_length >> 8);
  data[layout.exif_length_at + 1] = static_cast<unsigned char>(new_length & 0xFF);
  copy.insert(tiff_at + tiff_size, ifd);
  out->swap(copy);
  return kAdded;
}

}  // namespace jpeg_orientation
