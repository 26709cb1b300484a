#ifndef CORE_NET_IMAGE_PACKAGE_PARSER_H_
#define CORE_NET_IMAGE_PACKAGE_PARSER_H_

#include <memory>
#include <string>

#include "base/basictypes.h"

namespace Protobuf {
class PackageHeader;
class PackageSector;
}  // namespace Protobuf

namespace ImagePackage {

enum Status {
  STA_NONE = 0,
  STA_ERROR = 1,  // the header did not parse; the reader stops
  STA_HEAD_BEGIN = 2,
  STA_HEAD_LENGTH = 3,
  STA_HEAD_READING = 4,      // collecting header bytes
  STA_SERTOR_BEGIN = 5,      // the current sector begins
  STA_SERTOR_READING = 6,    // inside the current sector
  STA_SERTOR_COMPLETED = 7,  // the current sector's last byte was consumed
  STA_PACKAGE_END = 8,       // every sector of the header's list was read; the reader stops
};

}  // namespace ImagePackage

// Reads an image-package body incrementally as it arrives. Only the header is
// buffered; sector bytes are counted, not copied: the caller takes them from
// the piece it passed in.
//
// The caller feeds each piece of body in a loop:
//
//   size_t done = 0;
//   do {
//     size_t n = parser.Parse(data + done, size - done);
//     ... act on parser.status(), the n bytes at data + done ...
//     done += n;
//   } while (done < size && !parser.IsEnded());
//
// A call may consume 0 bytes while it moves between sectors (a sector begins,
// a sector completes, an empty sector); it always changes the state then,
// except in STA_ERROR and STA_PACKAGE_END, where the caller must stop. Once
// the last sector of the header's list is complete the next call moves to
// STA_PACKAGE_END, which stays: the package is whole. Bytes offered from that
// call on belong to no sector: they are refused (nothing consumed), counted in
// surplus_bytes() and logged once; the caller drops them and reads no more
// of the body. When the body has ended, IsComplete() tells whether the whole
// package arrived; while HasPendingEmptySectors() is true, Parse(nullptr, 0)
// announces the empty sectors that follow the last byte.
class ImagePackageParser {
 public:
  // |header_length| comes from "Package-header-length"; a negative one puts
  // the parser in STA_ERROR at once.
  explicit ImagePackageParser(int32 header_length);
  ~ImagePackageParser();

  // Consumes some of |count| bytes at |data| (which may be null when count
  // is 0) and returns how many. Never reads outside [data, data + count).
  size_t Parse(const char* data, size_t count);

  ImagePackage::Status status() const { return m_status; }
  int32 header_length() const { return m_headerLength; }
  // Null until the header is complete and parsed.
  const Protobuf::PackageHeader* header() const { return m_header.get(); }
  int sector_count() const;

  // The sector being read; its accessors answer empty / 0 when there is no
  // current sector (before the header, or at the package's end).
  int32 current_sector_index() const { return m_sectorIndex; }
  const Protobuf::PackageSector* current_sector() const;
  std::string sector_name() const;
  std::string sector_content_type() const;
  std::string sector_class_name() const;
  int32 sector_length() const;
  // Bytes of the header, or of the current sector, consumed so far.
  int32 position() const { return m_position; }

  // The header parsed and every sector of its list read to the end.
  bool IsComplete() const;
  // Only empty sectors are left after the last byte read.
  bool HasPendingEmptySectors() const;
  // The reader stops: the package is whole (STA_PACKAGE_END) or broken
  // (STA_ERROR).
  bool IsEnded() const {
    return m_status == ImagePackage::STA_PACKAGE_END || m_status == ImagePackage::STA_ERROR;
  }
  // Bytes were offered after the package's end.
  bool IsSurplus() const { return m_surplus > 0; }
  // Bytes offered after the package's end (refused).
  int64 surplus_bytes() const { return m_surplus; }

 private:
  size_t ReadHeader(const char* data, size_t count);
  size_t ReadSector(size_t count);
  // The sector at m_sectorIndex begins, or the package ends past the list.
  void EnterSector();
  // |count| bytes offered after the package's end: counted, logged once.
  void RefuseSurplus(size_t count);

  ImagePackage::Status m_status;
  int32 m_headerLength;
  std::unique_ptr<Protobuf::PackageHeader> m_header;
  int32 m_sectorIndex;
  int32 m_position;
  // The last sector with bytes, -1 when none has any.
  int m_lastNonEmptySector;
  std::string m_headerBuffer;
  int64 m_surplus;

  DISALLOW_COPY_AND_ASSIGN(ImagePackageParser);
};

#endif  // CORE_NET_IMAGE_PACKAGE_PARSER_H_
