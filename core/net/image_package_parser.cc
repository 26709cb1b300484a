/*
 * Splits a package body that arrives in pieces of any size into its header and sectors, as a state
 * machine driven by Parse. Header bytes are buffered up to the given length and parsed; from then
 * on the sector lengths decide where each part ends. m_position counts within the header first,
 * then restarts for each sector. A call consumes bytes of at most one part, so the caller has to
 * look at the status after each call.
 */
#include "core/net/image_package_parser.h"

#include "base/logging.h"
#include "core/proto/Protobuf.pb.h"

using namespace ImagePackage;

ImagePackageParser::ImagePackageParser(int32 header_length)
    : m_status(header_length < 0 ? STA_ERROR : STA_NONE),
      m_headerLength(header_length),
      m_sectorIndex(0),
      m_position(0),
      m_lastNonEmptySector(-1),
      m_surplus(0) {
  if (header_length < 0) LOG(ERROR) << "Negative package header length " << header_length;
}

ImagePackageParser::~ImagePackageParser() {}

int ImagePackageParser::sector_count() const { return m_header ? m_header->sector_list_size() : 0; }

// The pointer belongs to m_header. At the package's end the index equals the sector count, which
// gives null.
const Protobuf::PackageSector* ImagePackageParser::current_sector() const {
  if (!m_header || m_sectorIndex < 0 || m_sectorIndex >= m_header->sector_list_size())
    return nullptr;
  return &m_header->sector_list(m_sectorIndex);
}

std::string ImagePackageParser::sector_name() const {
  const Protobuf::PackageSector* sector = current_sector();
  return sector ? sector->name() : std::string();
}

std::string ImagePackageParser::sector_content_type() const {
  const Protobuf::PackageSector* sector = current_sector();
  return sector ? sector->content_type() : std::string();
}

std::string ImagePackageParser::sector_class_name() const {
  const Protobuf::PackageSector* sector = current_sector();
  return sector ? sector->class_name() : std::string();
}

int32 ImagePackageParser::sector_length() const {
  const Protobuf::PackageSector* sector = current_sector();
  return sector ? sector->length() : 0;
}

bool ImagePackageParser::IsComplete() const {
  if (!m_header || m_status == STA_ERROR) return false;
  if (m_status == STA_PACKAGE_END) return true;
  int count = m_header->sector_list_size();
  // The last sector may be complete before another call has moved the state to STA_PACKAGE_END.
  if (m_sectorIndex == count - 1 && m_status == STA_SERTOR_COMPLETED) return true;
  return false;
}

bool ImagePackageParser::HasPendingEmptySectors() const {
  if (!m_header || m_status == STA_ERROR || IsComplete()) return false;
  int first = m_sectorIndex;
  if (m_status == STA_SERTOR_COMPLETED) {
    ++first;
  } else if (m_status == STA_SERTOR_READING && m_position < sector_length()) {
    // Otherwise, with lengths 5, 0, 0 and the first sector complete, first is 1 and the last
    // non-empty index 0: true. With 5, 0, 3 that index is 2: false.
    return false;  // inside a sector with bytes still to come
  }
  // Every sector from |first| on is empty.
  return first < m_header->sector_list_size() && first > m_lastNonEmptySector;
}

size_t ImagePackageParser::Parse(const char* data, size_t count) {
  if (!data) count = 0;
  switch (m_status) {
    case STA_NONE:
    case STA_HEAD_BEGIN:
    case STA_HEAD_LENGTH:
      // Falls through so that the first call already consumes header bytes.
      m_status = STA_HEAD_READING;
      m_position = 0;
      [[fallthrough]];
    case STA_HEAD_READING: return ReadHeader(data, count);
    case STA_SERTOR_BEGIN:
      m_status = STA_SERTOR_READING;
      m_position = 0;
      [[fallthrough]];
    case STA_SERTOR_READING: return ReadSector(count);
    // For sectors of 3 and 5 bytes and a piece of 8, successive calls return 3, 0 and 5. The 0 is
    // this step, which lets the caller see the next sector begin.
    case STA_SERTOR_COMPLETED:
      ++m_sectorIndex;
      EnterSector();
      if (m_status == STA_PACKAGE_END) RefuseSurplus(count);
      return 0;
    case STA_PACKAGE_END: RefuseSurplus(count); return 0;
    case STA_ERROR: return 0;
  }
  return 0;
}

void ImagePackageParser::RefuseSurplus(size_t count) {
  if (count == 0) return;
  if (m_surplus == 0) {
    LOG(WARNING) << "Bytes follow the last sector of a package of " << sector_count()
                 << " sectors; they are refused.";
  }
  m_surplus += static_cast<int64>(count);
}

void ImagePackageParser::EnterSector() {
  m_position = 0;
  // An empty sector list ends the package as soon as the header is parsed.
  m_status = m_sectorIndex < sector_count() ? STA_SERTOR_BEGIN : STA_PACKAGE_END;
}

size_t ImagePackageParser::ReadHeader(const char* data, size_t count) {
  // Never negative, since a negative header length starts in STA_ERROR. With a header of 10 bytes
  // and pieces of 4 and 20, the calls return 4 and then 6, leaving 14 bytes for the sectors.
  size_t missing = static_cast<size_t>(m_headerLength - m_position);
  if (count < missing) {
    m_headerBuffer.append(data, count);
    m_position += static_cast<int32>(count);
    return count;
  }
  if (missing) m_headerBuffer.append(data, missing);
  m_position = m_headerLength;

  // Parsed into a local so that header() stays null when the parse or the length check fails.
  std::unique_ptr<Protobuf::PackageHeader> header(new Protobuf::PackageHeader);
  bool ok = header->ParseFromString(m_headerBuffer);
  if (ok) {
    for (int i = 0; i < header->sector_list_size(); ++i) {
      // ReadSector casts the remaining length to size_t, where a negative one would become huge.
      if (header->sector_list(i).length() < 0) {
        LOG(ERROR) << "Package sector " << i << " has a negative length.";
        ok = false;
        break;
      }
      if (header->sector_list(i).length() > 0) m_lastNonEmptySector = i;
    }
  }
  // The header is all that was ever buffered; it is not needed any more.
  std::string().swap(m_headerBuffer);
  if (!ok) {
    LOG(ERROR) << "Package header of " << m_headerLength << " bytes does not parse.";
    m_status = STA_ERROR;
    return missing;
  }
  m_header = std::move(header);
  m_sectorIndex = 0;
  EnterSector();
  return missing;
}

size_t ImagePackageParser::ReadSector(size_t count) {
  const Protobuf::PackageSector* sector = current_sector();
  if (!sector) {
    // Only a sector of the list is ever entered.
    NOTREACHED();
    m_status = STA_PACKAGE_END;
    return 0;
  }
  size_t missing = static_cast<size_t>(sector->length() - m_position);
  // An empty sector has nothing missing, so it completes even when count is 0.
  if (count >= missing) {
    m_position = sector->length();
    m_status = STA_SERTOR_COMPLETED;
    return missing;
  }
  // Here count is below an int32 length, so the cast loses nothing.
  m_position += static_cast<int32>(count);
  return count;
}
