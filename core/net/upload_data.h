#ifndef CORE_NET_UPLOAD_DATA_H_
#define CORE_NET_UPLOAD_DATA_H_

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "base/basictypes.h"
#include "base/file_path.h"
#include "base/ref_counted.h"
#include "base/time.h"

namespace net {

// A request body: an ordered list of byte blocks, ranges of shared byte
// blocks and file ranges. Files are read while the body is sent; a shared
// block is read where it is, never copied into the body, and nobody changes
// it while a body holds it.
class UploadData : public base::RefCountedThreadSafe<UploadData> {
 public:
  enum Type { TYPE_BYTES, TYPE_FILE, TYPE_SHARED_BYTES };

  struct Element {
    Type type = TYPE_BYTES;
    std::string bytes;
    FilePath file_path;
    uint64 file_range_offset = 0;
    uint64 file_range_length = 0;
    // When not null, the file must still carry this modification time
    // (compared to the second) or the upload fails.
    base::Time expected_file_modification_time;
    // TYPE_SHARED_BYTES: |shared_length| bytes of |shared| from
    // |shared_offset| (within the block).
    scoped_refptr<base::RefCountedString> shared;
    uint64 shared_offset = 0;
    uint64 shared_length = 0;
  };

  UploadData() = default;

  void AppendBytes(const char* bytes, int length) {
    Element e;
    e.type = TYPE_BYTES;
    if (length > 0) e.bytes.assign(bytes, static_cast<size_t>(length));
    elements_.push_back(std::move(e));
  }
  // Takes the bytes over (|bytes| is left empty).
  void AppendString(std::string* bytes) {
    Element e;
    e.type = TYPE_BYTES;
    e.bytes.swap(*bytes);
    elements_.push_back(std::move(e));
  }
  // |length| bytes of |bytes| from |offset|, cut to what the block holds;
  // the body keeps a reference instead of a copy.
  void AppendSharedBytes(scoped_refptr<base::RefCountedString> bytes, uint64 offset,
                         uint64 length) {
    Element e;
    e.type = TYPE_SHARED_BYTES;
    const uint64 size = bytes ? bytes->size() : 0;
    e.shared_offset = std::min(offset, size);
    e.shared_length = std::min(length, size - e.shared_offset);
    e.shared = std::move(bytes);
    elements_.push_back(std::move(e));
  }
  void AppendFileRange(const FilePath& path, uint64 offset, uint64 length,
                       const base::Time& expected_modification_time) {
    Element e;
    e.type = TYPE_FILE;
    e.file_path = path;
    e.file_range_offset = offset;
    e.file_range_length = length;
    e.expected_file_modification_time = expected_modification_time;
    elements_.push_back(std::move(e));
  }

  const std::vector<Element>& elements() const { return elements_; }

 private:
  friend class base::RefCountedThreadSafe<UploadData>;
  ~UploadData() = default;

  std::vector<Element> elements_;
};

}  // namespace net

#endif  // CORE_NET_UPLOAD_DATA_H_
