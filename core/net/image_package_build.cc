/*
 * Collects the sectors of an upload package and writes them out as one stream. Each append adds
 * one sector to the header and one item to the source list, so the same index finds both, and
 * Build relies on that pairing. Build finishes its checks and serialises the header before it
 * first calls the sink.
 */
#include "core/net/image_package_build.h"

#include <limits>

#include "base/logging.h"
#include "core/proto/Protobuf.pb.h"

ImagePackageSource::ImagePackageSource()
    : m_mainHead(new Protobuf::PackageHeader), m_headerLength(0) {}

// Defined here because deleting m_mainHead needs the full PackageHeader type, which the class's
// header only declares.
ImagePackageSource::~ImagePackageSource() {}

bool ImagePackageSource::AppendBytes(const Protobuf::PackageSector& sector,
                                     const std::string& bytes) {
  if (bytes.size() > static_cast<size_t>(std::numeric_limits<int32>::max())) return false;
  Protobuf::PackageSector* added = m_mainHead->add_sector_list();
  added->CopyFrom(sector);
  // Must follow CopyFrom, which would overwrite it with the length in the caller's sector.
  added->set_length(static_cast<int32>(bytes.size()));
  SourceItem item;
  item.kind = SourceItem::BYTES;
  item.bytes = bytes;
  m_sourceInfo.push_back(std::move(item));
  return true;
}

// Only records the range: the file is not opened here, and the expected time is passed to the sink
// by Build.
bool ImagePackageSource::AppendFileRange(const Protobuf::PackageSector& sector,
                                         const FilePath& path, int32 length,
                                         const base::Time& expected_modification_time) {
  if (length < 0) return false;
  Protobuf::PackageSector* added = m_mainHead->add_sector_list();
  added->CopyFrom(sector);
  added->set_length(length);
  SourceItem item;
  item.kind = SourceItem::FILE_RANGE;
  item.path = path;
  item.length = length;
  item.expected_modification_time = expected_modification_time;
  m_sourceInfo.push_back(std::move(item));
  return true;
}

// static
bool ImagePackageBuild::Build(ImagePackageSource* source,
                              Transfer::ImagePackageBuildDelegate* sink) {
  CHECK(source && sink);
  if (!source || !sink) return false;
  Protobuf::PackageHeader* head = source->m_mainHead.get();
  const std::vector<ImagePackageSource::SourceItem>& items = source->m_sourceInfo;
  // The mutable accessors let a producer change either list alone, so the pairing is checked
  // again.
  CHECK(head->sector_list_size() == static_cast<int>(items.size()));
  if (head->sector_list_size() != static_cast<int>(items.size())) return false;

  // A sector length that differs from its source would shift every later
  // sector: the reader could not cut the body.
  for (size_t i = 0; i < items.size(); ++i) {
    const ImagePackageSource::SourceItem& item = items[i];
    // Compared as int64: cut to 32 bits, a source of 2^32 + 5 bytes would pass for a sector of 5.
    int64 actual = item.kind == ImagePackageSource::SourceItem::BYTES
                       ? static_cast<int64>(item.bytes.size())
                       : static_cast<int64>(item.length);
    // A negative length matched by the same negative value in the header would pass the comparison
    // below.
    if (item.kind != ImagePackageSource::SourceItem::BYTES && item.length < 0) {
      LOG(ERROR) << "Package source " << i << " has a negative length.";
      return false;
    }
    if (actual != head->sector_list(static_cast<int>(i)).length()) {
      LOG(ERROR) << "Package sector " << i << " says "
                 << head->sector_list(static_cast<int>(i)).length() << " bytes, its source has "
                 << actual << ".";
      return false;
    }
  }

  // Both fields must be set before serialising, as they are part of the bytes that m_headerLength
  // counts.
  head->set_package_id("1");
  head->set_number_sectors(static_cast<int32>(items.size()));

  std::string serialized;
  // The partial call does not check required fields, so IsInitialized is what refuses a header
  // that lacks one.
  if (!head->SerializePartialToString(&serialized) || !head->IsInitialized()) {
    LOG(ERROR) << "Package header does not serialise: " << head->InitializationErrorString();
    return false;
  }
  if (serialized.size() > static_cast<size_t>(std::numeric_limits<int32>::max())) return false;

  source->m_headerLength = static_cast<uint32>(serialized.size());
  if (!serialized.empty())
    sink->AppendBytes(serialized.data(), static_cast<int>(serialized.size()));
  // With a header of 40 bytes and sectors of 10 and 5, the second sector starts at byte 50.
  for (const ImagePackageSource::SourceItem& item : items) {
    if (item.kind == ImagePackageSource::SourceItem::BYTES) {
      if (!item.bytes.empty())
        sink->AppendBytes(item.bytes.data(), static_cast<int>(item.bytes.size()));
    } else {
      // Passed on even when the length is 0, unlike empty bytes.
      sink->AppendFileRange(item.path, item.length, item.expected_modification_time);
    }
  }
  return true;
}
