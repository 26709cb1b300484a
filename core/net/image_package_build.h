#ifndef CORE_NET_IMAGE_PACKAGE_BUILD_H_
#define CORE_NET_IMAGE_PACKAGE_BUILD_H_

// Writing an image package ("image/package"): a serialised
// Protobuf::PackageHeader followed by the bytes of each sector, in the
// header's order, with no separator. The header's byte length travels in the
// HTTP header "Package-header-length".

#include <memory>
#include <string>
#include <vector>

#include "base/basictypes.h"
#include "base/file_path.h"
#include "base/ref_counted.h"
#include "base/time.h"

namespace Protobuf {
class PackageHeader;
class PackageSector;
}  // namespace Protobuf

namespace Transfer {

// Where a package is written: a request's upload body.
class ImagePackageBuildDelegate {
 public:
  virtual void AppendBytes(const char* data, int length) = 0;
  // The first |length| bytes of the file, which must still have
  // |expected_modification_time| when it is read.
  virtual void AppendFileRange(const FilePath& path, int length,
                               const base::Time& expected_modification_time) = 0;

 protected:
  virtual ~ImagePackageBuildDelegate() {}
};

}  // namespace Transfer

// What goes into an upload package: the header with one sector per source
// and the sources, in body order. Filled by its producer, then handed to a
// client, which builds it once on the network thread.
class ImagePackageSource : public base::RefCountedThreadSafe<ImagePackageSource> {
 public:
  struct SourceItem {
    enum Kind { BYTES = 0, FILE_RANGE = 1 };
    int kind = BYTES;
    std::string bytes;
    FilePath path;
    int32 length = 0;
    base::Time expected_modification_time;
  };

  ImagePackageSource();

  // Adds a sector of bytes; the sector's length is set to the bytes' size.
  // False (nothing added) for more than 2^31-1 bytes.
  bool AppendBytes(const Protobuf::PackageSector& sector, const std::string& bytes);
  // Adds a sector made of the first |length| bytes of a file.
  bool AppendFileRange(const Protobuf::PackageSector& sector, const FilePath& path, int32 length,
                       const base::Time& expected_modification_time);

  // The header (package id and sector count are set by the build).
  Protobuf::PackageHeader* mutable_header() { return m_mainHead.get(); }
  const Protobuf::PackageHeader& header() const { return *m_mainHead; }
  std::vector<SourceItem>* mutable_sources() { return &m_sourceInfo; }
  const std::vector<SourceItem>& sources() const { return m_sourceInfo; }

  // Byte length of the serialised header, known after a successful build.
  uint32 header_length() const { return m_headerLength; }

 private:
  friend class base::RefCountedThreadSafe<ImagePackageSource>;
  friend class ImagePackageBuild;
  ~ImagePackageSource();

  std::unique_ptr<Protobuf::PackageHeader> m_mainHead;
  std::vector<SourceItem> m_sourceInfo;
  uint32 m_headerLength;

  DISALLOW_COPY_AND_ASSIGN(ImagePackageSource);
};

class ImagePackageBuild {
 public:
  // Writes the whole package into |sink|. Refuses (false, nothing written)
  // a source whose header does not list exactly one sector per source, whose
  // sector lengths differ from their sources, or whose header does not
  // serialise.
  static bool Build(ImagePackageSource* source, Transfer::ImagePackageBuildDelegate* sink);

 private:
  DISALLOW_IMPLICIT_CONSTRUCTORS(ImagePackageBuild);
};

#endif  // CORE_NET_IMAGE_PACKAGE_BUILD_H_
