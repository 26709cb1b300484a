#ifndef CORE_IMAGE_EXIF_PARSER_H_
#define CORE_IMAGE_EXIF_PARSER_H_

#include <stddef.h>

#include <set>
#include <string>
#include <vector>

#include "base/basictypes.h"

namespace Exif {

// TIFF field types.
enum ExifType {
  EXIF_TYPE_BYTE = 1,
  EXIF_TYPE_ASCII = 2,
  EXIF_TYPE_SHORT = 3,
  EXIF_TYPE_LONG = 4,
  EXIF_TYPE_RATIONAL = 5,
  EXIF_TYPE_UNDEFINED = 7,
  EXIF_TYPE_SLONG = 9,
  EXIF_TYPE_SRATIONAL = 10,
  // Not a TIFF type: an entry that refers to sub-IFDs.
  EXIF_TYPE_IFD_LIST = 0xFFFF,
};

// Tags the reader looks at.
enum ExifTag {
  EXIF_TAG_MAKE = 271,
  EXIF_TAG_MODEL = 272,
  EXIF_TAG_ORIENTATION = 274,
  EXIF_TAG_SUB_IFDS = 330,
  EXIF_TAG_THUMBNAIL_OFFSET = 513,
  EXIF_TAG_THUMBNAIL_LENGTH = 514,
  EXIF_TAG_EXPOSURE_TIME = 33434,
  EXIF_TAG_FNUMBER = 33437,
  EXIF_TAG_EXIF_IFD = 34665,
  EXIF_TAG_EXPOSURE_PROGRAM = 34850,
  EXIF_TAG_GPS_IFD = 34853,
  EXIF_TAG_ISO_SPEED = 34855,
  EXIF_TAG_DATE_TIME_ORIGINAL = 36867,
  EXIF_TAG_EXPOSURE_BIAS = 37380,
  EXIF_TAG_METERING_MODE = 37383,
  EXIF_TAG_FLASH = 37385,
  EXIF_TAG_FOCAL_LENGTH = 37386,
  EXIF_TAG_INTEROPERABILITY_IFD = 40965,
  EXIF_TAG_WHITE_BALANCE = 41987,
  EXIF_TAG_FOCAL_LENGTH_35MM = 41989,
  EXIF_TAG_GPS_LATITUDE_REF = 1,
  EXIF_TAG_GPS_LATITUDE = 2,
  EXIF_TAG_GPS_LONGITUDE_REF = 3,
  EXIF_TAG_GPS_LONGITUDE = 4,
};

struct ExifIfd;

// One IFD entry with its values in the machine's byte order.
struct ExifEntry {
  ExifEntry();
  ~ExifEntry();

  // Number of values held (count for BYTE, ASCII, UNDEFINED, SHORT, LONG and
  // SLONG; count pairs for RATIONAL and SRATIONAL).
  uint16 GetShort(size_t index) const;
  uint32 GetLong(size_t index) const;
  int32 GetSLong(size_t index) const { return static_cast<int32>(GetLong(index)); }
  // The pair |index| of a RATIONAL or SRATIONAL value.
  uint32 GetNumerator(size_t index) const { return GetLong(2 * index); }
  uint32 GetDenominator(size_t index) const { return GetLong(2 * index + 1); }
  // True when the entry holds at least |n| values of its type.
  bool HasValues(size_t n) const;

  uint16 tag;
  uint16 type;
  uint32 count;
  // BYTE, ASCII, UNDEFINED: the bytes; SHORT: count uint16; LONG, SLONG:
  // count uint32; RATIONAL, SRATIONAL: 2 x count uint32 (numerator first).
  std::string data;
  // EXIF_TYPE_IFD_LIST: one owned IFD per offset that was read; offsets
  // outside the block, read before, or past the caps are left out.
  std::vector<ExifIfd*> ifds;

 private:
  DISALLOW_COPY_AND_ASSIGN(ExifEntry);
};

// One IFD: its entries in file order and the next IFD of the chain. Owns
// both.
struct ExifIfd {
  ExifIfd();
  ~ExifIfd();

  std::vector<ExifEntry*> entries;
  ExifIfd* next;

 private:
  DISALLOW_COPY_AND_ASSIGN(ExifIfd);
};

// Frees |ifd|, its entries with their sub-IFDs and the rest of the chain.
void DeleteExifIfd(ExifIfd* ifd);

// The first entry of |ifd| (not of the chain) with |tag|, or null.
const ExifEntry* FindExifEntry(const ExifIfd* ifd, uint16 tag);

// Walks the TIFF structure of an EXIF block. Every offset and count comes
// from the data and is checked against its size; IFDs already visited are
// not read again and sub-IFDs nest at most kMaxDepth deep, so a block that
// refers to itself ends. The work stays linear in the block's size: at most
// kMaxIfds IFDs and kMaxEntries entries are read, and the values kept out of
// line add up to at most the block's size (in a well-formed block each byte
// belongs to one value). What was wrong with a block is logged once.
class ExifParser {
 public:
  static constexpr int kMaxDepth = 4;
  static constexpr int kMaxIfds = 64;
  static constexpr int kMaxEntries = 2048;

  // Keeps the pointer; the bytes must outlive the parser.
  ExifParser(size_t size, const unsigned char* buffer);
  ~ExifParser();

  // Reads the header and the chain of IFDs. False only for a header that is
  // no TIFF header; the chain may be empty.
  bool Parse();

  // Takes the chain read by Parse (the caller frees it with DeleteExifIfd).
  ExifIfd* ReleaseEntries();
  const ExifIfd* entries() const { return m_entries; }

  // Searches |ifd| (and through its first SubIFDs entry, deeper) for the
  // thumbnail tags 513 and 514; true when both were found and the thumbnail
  // lies within the data.
  bool FindThumbnail(const ExifIfd* ifd, size_t* offset, size_t* length) const;

 private:
  // What a block did wrong, counted while it is parsed and logged at the end.
  struct Faults {
    int offsets_outside = 0;     // IFD offsets outside the block
    int revisits = 0;            // IFD offsets already read
    int too_deep = 0;            // sub-IFDs below kMaxDepth
    int ifds_over_cap = 0;       // IFDs past kMaxIfds
    int entries_over_cap = 0;    // entries past kMaxEntries
    int values_outside = 0;      // values that do not lie within the block
    int values_over_budget = 0;  // values past the block's size in total
    int unknown_types = 0;
  };

  ExifIfd* ParseIfd(size_t offset, int depth, uint32* next_offset);
  ExifEntry* ParseEntry(size_t offset, int depth);
  bool ReadEntryData(size_t value_offset, size_t len, std::string* out);
  void LogFaults() const;
  uint16 ReadUInt16(size_t offset) const;
  uint32 ReadUInt32(size_t offset) const;
  void SwapUInt16Array(std::string* data) const;
  void SwapUInt32Array(std::string* data) const;
  bool FindThumbnailAt(const ExifIfd* ifd, int depth, size_t* offset, size_t* length) const;

  const unsigned char* m_buffer;
  size_t m_size;
  bool m_bigEndian;
  ExifIfd* m_entries;
  std::set<size_t> m_visited;
  int m_ifdCount;
  int m_entryCount;
  uint64 m_valueBytes;  // bytes of the values read out of line so far
  Faults m_faults;

  DISALLOW_COPY_AND_ASSIGN(ExifParser);
};

}  // namespace Exif

#endif  // CORE_IMAGE_EXIF_PARSER_H_
