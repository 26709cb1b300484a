/*
 * Turns a TIFF-structured EXIF block into an owned tree of IFDs and entries. Parse reads the
 * header, then follows the chain through ParseIfd, which calls ParseEntry for its entries; an
 * entry that points to sub-IFDs calls ParseIfd again one level deeper. The visited set, the
 * counters and the value budget are shared by the whole walk, so the limits hold for the block and
 * not per IFD. Damaged parts are left out and counted while the rest is kept. FindThumbnail works
 * on the finished tree but checks its result against the parser's buffer size.
 */
#include "core/image/exif_parser.h"

#include <string.h>

#include <string>
#include <utility>

#include "base/logging.h"

namespace Exif {

namespace {

bool IsSubIfdTag(uint16 tag) {
  return tag == EXIF_TAG_SUB_IFDS || tag == EXIF_TAG_EXIF_IFD || tag == EXIF_TAG_GPS_IFD ||
         tag == EXIF_TAG_INTEROPERABILITY_IFD;
}

// Bytes per value of a TIFF type; 0 for a type the reader does not keep.
uint64 UnitSize(uint16 type) {
  switch (type) {
    case EXIF_TYPE_BYTE:
    case EXIF_TYPE_ASCII:
    case EXIF_TYPE_UNDEFINED: return 1;
    case EXIF_TYPE_SHORT: return 2;
    case EXIF_TYPE_LONG:
    case EXIF_TYPE_SLONG: return 4;
    case EXIF_TYPE_RATIONAL:
    case EXIF_TYPE_SRATIONAL: return 8;
    // ParseEntry drops entries of such types. EXIF_TYPE_IFD_LIST lands here too, so a file cannot
    // supply that marker itself; only ParseEntry sets it.
    default: return 0;
  }
}

}  // namespace

ExifEntry::ExifEntry() : tag(0), type(0), count(0) {}

ExifEntry::~ExifEntry() {
  for (ExifIfd* ifd : ifds) DeleteExifIfd(ifd);
}

uint16 ExifEntry::GetShort(size_t index) const {
  // Dividing the size instead of multiplying the index keeps a huge index from wrapping. An index
  // out of range reads as 0, so callers that must tell a missing value from a zero ask HasValues
  // first.
  if (index >= data.size() / 2) return 0;
  uint16 value;
  // The string's bytes need not be aligned for the integer type, hence the copy.
  memcpy(&value, data.data() + index * 2, 2);
  return value;
}

uint32 ExifEntry::GetLong(size_t index) const {
  if (index >= data.size() / 4) return 0;
  uint32 value;
  memcpy(&value, data.data() + index * 4, 4);
  return value;
}

bool ExifEntry::HasValues(size_t n) const {
  // The list marker has no unit size, so it is answered from the sub-IFDs before the byte
  // arithmetic.
  if (type == EXIF_TYPE_IFD_LIST) return ifds.size() >= n;
  uint64 unit = UnitSize(type);
  if (unit == 0) return false;
  // Three RATIONAL values take 24 bytes, and 24 / 8 gives 3.
  return data.size() / unit >= n;
}

ExifIfd::ExifIfd() : next(nullptr) {}

ExifIfd::~ExifIfd() {
  for (ExifEntry* entry : entries) delete entry;
  // The chain is freed without recursion, however long it is.
  ExifIfd* rest = next;
  next = nullptr;
  while (rest) {
    ExifIfd* following = rest->next;
    // Cutting the link first makes the nested destructor see an empty chain, so it frees just its
    // own entries and their sub-IFDs.
    rest->next = nullptr;
    delete rest;
    rest = following;
  }
}

void DeleteExifIfd(ExifIfd* ifd) { delete ifd; }

const ExifEntry* FindExifEntry(const ExifIfd* ifd, uint16 tag) {
  if (!ifd) return nullptr;
  for (const ExifEntry* entry : ifd->entries) {
    if (entry->tag == tag) return entry;
  }
  return nullptr;
}

ExifParser::ExifParser(size_t size, const unsigned char* buffer)
    : m_buffer(buffer),
      m_size(size),
      m_bigEndian(false),
      m_entries(nullptr),
      m_ifdCount(0),
      m_entryCount(0),
      m_valueBytes(0) {
  CHECK(m_buffer && m_size);
}

ExifParser::~ExifParser() { DeleteExifIfd(m_entries); }

ExifIfd* ExifParser::ReleaseEntries() {
  ExifIfd* entries = m_entries;
  // Ownership moves to the caller; without this reset the destructor would free the chain a second
  // time.
  m_entries = nullptr;
  return entries;
}

// Does no bounds check, like ReadUInt32: callers prove first that the bytes lie within the buffer.
uint16 ExifParser::ReadUInt16(size_t offset) const {
  const unsigned char* p = m_buffer + offset;
  return m_bigEndian ? static_cast<uint16>((p[0] << 8) | p[1])
                     : static_cast<uint16>((p[1] << 8) | p[0]);
}

uint32 ExifParser::ReadUInt32(size_t offset) const {
  const unsigned char* p = m_buffer + offset;
  if (m_bigEndian) {
    return (static_cast<uint32>(p[0]) << 24) | (static_cast<uint32>(p[1]) << 16) |
           (static_cast<uint32>(p[2]) << 8) | p[3];
  }
  return (static_cast<uint32>(p[3]) << 24) | (static_cast<uint32>(p[2]) << 16) |
         (static_cast<uint32>(p[1]) << 8) | p[0];
}

// Converts in place from the block's byte order to the machine's. In an "MM" block the bytes 01 02
// become the number 0x0102, whatever the machine's own order.
void ExifParser::SwapUInt16Array(std::string* data) const {
  for (size_t i = 0; i + 2 <= data->size(); i += 2) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(data->data() + i);
    uint16 value = m_bigEndian ? static_cast<uint16>((p[0] << 8) | p[1])
                               : static_cast<uint16>((p[1] << 8) | p[0]);
    memcpy(&(*data)[i], &value, 2);
  }
}

void ExifParser::SwapUInt32Array(std::string* data) const {
  for (size_t i = 0; i + 4 <= data->size(); i += 4) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(data->data() + i);
    uint32 value;
    if (m_bigEndian) {
      value = (static_cast<uint32>(p[0]) << 24) | (static_cast<uint32>(p[1]) << 16) |
              (static_cast<uint32>(p[2]) << 8) | p[3];
    } else {
      value = (static_cast<uint32>(p[3]) << 24) | (static_cast<uint32>(p[2]) << 16) |
              (static_cast<uint32>(p[1]) << 8) | p[0];
    }
    memcpy(&(*data)[i], &value, 4);
  }
}

bool ExifParser::Parse() {
  // All state of an earlier run is dropped, so Parse can be called again; a chain not yet released
  // is freed here.
  DeleteExifIfd(m_entries);
  m_entries = nullptr;
  m_visited.clear();
  m_ifdCount = 0;
  m_entryCount = 0;
  m_valueBytes = 0;
  m_faults = Faults();
  if (!m_buffer || m_size < 8) return false;
  if (m_buffer[0] == 'M' && m_buffer[1] == 'M') {
    m_bigEndian = true;
  } else if (m_buffer[0] == 'I' && m_buffer[1] == 'I') {
    m_bigEndian = false;
  } else {
    return false;
  }
  uint16 magic = ReadUInt16(2);
  if (magic != 42 && magic != 20306) return false;

  // |tail| points at the link to fill next, so IFDs are appended in file order without a special
  // case for the first.
  ExifIfd** tail = &m_entries;
  uint64 offset = ReadUInt32(4);
  while (offset != 0) {
    // The offset is held in 64 bits, so adding 2 cannot wrap. A bad offset ends the chain, but the
    // IFDs read before it are kept and Parse still succeeds.
    if (offset + 2 > m_size) {
      ++m_faults.offsets_outside;
      break;
    }
    uint32 next = 0;
    ExifIfd* ifd = ParseIfd(static_cast<size_t>(offset), 0, &next);
    if (!ifd) break;
    *tail = ifd;
    tail = &ifd->next;
    offset = next;
  }
  LogFaults();
  return true;
}

void ExifParser::LogFaults() const {
  const Faults& f = m_faults;
  const std::pair<int, const char*> counts[] = {
      {f.offsets_outside, "IFD offsets outside the block"},
      {f.revisits, "IFD offsets read before"},
      {f.too_deep, "sub-IFDs nested too deep"},
      {f.ifds_over_cap, "IFDs past the cap"},
      {f.entries_over_cap, "entries past the cap"},
      {f.values_outside, "values outside the block"},
      {f.values_over_budget, "values past the block's size in total"},
  };
  std::string what;
  for (const auto& count : counts) {
    // Only faults that occurred are named, for example "2 IFD offsets read before, 1 values
    // outside the block"; a block without counted faults logs nothing.
    if (!count.first) continue;
    if (!what.empty()) what += ", ";
    what += std::to_string(count.first) + " " + count.second;
  }
  if (!what.empty()) {
    LOG(WARNING) << "Malformed EXIF block of " << m_size << " bytes, left out: " << what;
  }
}

ExifIfd* ExifParser::ParseIfd(size_t offset, int depth, uint32* next_offset) {
  *next_offset = 0;
  // The main chain has depth 0, so depths 0 to 4 are read and depth 5 is refused.
  if (depth > kMaxDepth) {
    ++m_faults.too_deep;
    return nullptr;
  }
  if (static_cast<uint64>(offset) + 2 > m_size) {
    ++m_faults.offsets_outside;
    return nullptr;
  }
  // An IFD already read (a chain or sub-IFD that points back) is not read again.
  if (m_visited.count(offset)) {
    ++m_faults.revisits;
    return nullptr;
  }
  if (m_ifdCount >= kMaxIfds) {
    ++m_faults.ifds_over_cap;
    return nullptr;
  }
  // Marked before the entries are read, so an entry that points back to its own IFD is caught as a
  // revisit.
  m_visited.insert(offset);
  uint64 count = ReadUInt16(offset);
  // An IFD is a 2-byte count, 12 bytes per entry and a 4-byte offset of the next IFD. With 3
  // entries at offset 8 it ends at 8 + 2 + 36 + 4 = 50. This one check covers the fixed-position
  // reads below and in ParseEntry.
  uint64 end = static_cast<uint64>(offset) + 2 + 12 * count + 4;
  if (end > m_size) {
    ++m_faults.offsets_outside;
    return nullptr;
  }
  ++m_ifdCount;

  ExifIfd* ifd = new ExifIfd;
  for (uint64 i = 0; i < count; ++i) {
    if (m_entryCount >= kMaxEntries) {
      // Entries left unread are counted together: stopping at index 7 of 10 adds 3. The offset of
      // the next IFD is still read afterwards.
      m_faults.entries_over_cap += static_cast<int>(count - i);
      break;
    }
    ++m_entryCount;
    ExifEntry* entry = ParseEntry(offset + 2 + 12 * static_cast<size_t>(i), depth);
    if (entry) ifd->entries.push_back(entry);
  }
  *next_offset = ReadUInt32(offset + 2 + 12 * static_cast<size_t>(count));
  return ifd;
}

bool ExifParser::ReadEntryData(size_t value_offset, size_t len, std::string* out) {
  // Up to 4 bytes sit in the value field itself, such as two SHORTs; anything longer, such as one
  // RATIONAL of 8 bytes, is reached through an offset stored there.
  if (len <= 4) {
    out->assign(reinterpret_cast<const char*>(m_buffer + value_offset), len);
    return true;
  }
  uint64 offset = ReadUInt32(value_offset);
  if (offset + len > m_size) {
    ++m_faults.values_outside;
    return false;
  }
  // Values that together pass the block's size overlap: a well-formed block
  // never needs them.
  if (m_valueBytes + len > m_size) {
    ++m_faults.values_over_budget;
    return false;
  }
  // Inline values do not count toward the budget, as they are part of the IFD already checked.
  m_valueBytes += len;
  out->assign(reinterpret_cast<const char*>(m_buffer + offset), len);
  return true;
}

ExifEntry* ExifParser::ParseEntry(size_t offset, int depth) {
  uint16 tag = ReadUInt16(offset);
  uint16 type = ReadUInt16(offset + 2);
  uint32 count = ReadUInt32(offset + 4);
  uint64 unit = UnitSize(type);
  if (unit == 0) return nullptr;
  // 64-bit: count x 8 does not wrap.
  uint64 len = unit * count;
  // Checked before the length is narrowed to size_t. It also bounds |count|, and with it the
  // memory reserved for sub-IFD offsets below.
  if (len > m_size) {
    ++m_faults.values_outside;
    return nullptr;
  }

  std::string data;
  if (!ReadEntryData(offset + 8, static_cast<size_t>(len), &data)) return nullptr;
  // Single-byte types need no swapping. RATIONAL values are swapped as two separate 32-bit words,
  // which keeps the numerator first.
  if (type == EXIF_TYPE_SHORT) {
    SwapUInt16Array(&data);
  } else if (unit >= 4) {
    SwapUInt32Array(&data);
  }

  ExifEntry* entry = new ExifEntry;
  entry->tag = tag;
  entry->type = type;
  entry->count = count;
  bool offsets = type == EXIF_TYPE_LONG || type == EXIF_TYPE_SLONG || type == EXIF_TYPE_SHORT;
  if (IsSubIfdTag(tag) && offsets) {
    entry->data = std::move(data);
    // The offsets are decoded into a list of their own while the entry still has its numeric type
    // and data; both are replaced before the sub-IFDs are read.
    std::vector<uint32> targets;
    targets.reserve(count);
    for (uint32 i = 0; i < count; ++i) {
      targets.push_back(type == EXIF_TYPE_SHORT ? entry->GetShort(i) : entry->GetLong(i));
    }
    entry->data.clear();
    entry->type = EXIF_TYPE_IFD_LIST;
    for (uint32 target : targets) {
      // A sub-IFD's own chain is not followed.
      uint32 next = 0;
      ExifIfd* sub = ParseIfd(target, depth + 1, &next);
      // Refused sub-IFDs are skipped, so |ifds| can be shorter than |count|, which keeps the
      // number given in the file.
      if (sub) entry->ifds.push_back(sub);
    }
    return entry;
  }
  entry->data = std::move(data);
  return entry;
}

bool ExifParser::FindThumbnail(const ExifIfd* ifd, size_t* offset, size_t* length) const {
  return FindThumbnailAt(ifd, 0, offset, length);
}

bool ExifParser::FindThumbnailAt(const ExifIfd* ifd, int depth, size_t* offset,
                                 size_t* length) const {
  if (!ifd || depth > kMaxDepth + 1) return false;
  bool have_offset = false;
  bool have_length = false;
  uint64 thumb_offset = 0;
  uint64 thumb_length = 0;
  for (const ExifEntry* entry : ifd->entries) {
    if (entry->type == EXIF_TYPE_IFD_LIST && entry->tag == EXIF_TAG_SUB_IFDS) {
      // Only the first sub-IFD of an entry is searched. A thumbnail found there wins over the tags
      // of this IFD, which are judged after the loop.
      if (!entry->ifds.empty() && FindThumbnailAt(entry->ifds[0], depth + 1, offset, length)) {
        return true;
      }
    } else if (entry->type == EXIF_TYPE_LONG && entry->HasValues(1)) {
      if (entry->tag == EXIF_TAG_THUMBNAIL_OFFSET) {
        thumb_offset = entry->GetLong(0);
        have_offset = true;
      } else if (entry->tag == EXIF_TAG_THUMBNAIL_LENGTH) {
        thumb_length = entry->GetLong(0);
        have_length = true;
      }
    }
  }
  if (!have_offset || !have_length || thumb_length == 0) return false;
  // Both numbers come from 32-bit values, so their 64-bit sum cannot wrap.
  if (thumb_offset + thumb_length > m_size) return false;
  *offset = static_cast<size_t>(thumb_offset);
  *length = static_cast<size_t>(thumb_length);
  return true;
}

}  // namespace Exif
