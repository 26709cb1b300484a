#ifndef CORE_TRANSFER_PART_UPLOAD_STATUS_H_
#define CORE_TRANSFER_PART_UPLOAD_STATUS_H_

#include <string>

#include "base/basictypes.h"
#include "base/ref_counted.h"

// Splits a photo's original (the enciphered bytes during an upload) into
// parts of one size and keeps one status byte per part. Worker thread only.
class PartUploadStatus {
 public:
  enum Status { WAITING = 0, SENDING = 1, DONE = 2 };

  PartUploadStatus();
  ~PartUploadStatus();

  // Takes a reference to |data| and makes every part waiting. Without data,
  // with empty data or with a part size below 1 the status holds no parts.
  void Init(int32 partSize, base::RefCountedString* data);
  // Drops the data and every status (part size 0).
  void Clear();

  // Index outside 0..count-1: reported, nothing changes.
  void SetPartStatus(int32 index, uint8 status);
  // The status byte of a part (WAITING outside the range).
  uint8 GetPartStatus(int32 index) const;
  // Appends the part's bytes; false (nothing appended) outside the range.
  bool GetPartData(int32 index, std::string* out) const;
  // The part's length; 0 outside the range.
  int32 GetPartSize(int32 index) const;
  // True when every part is done (also for zero parts).
  bool IsComplete() const;

  int32 part_count() const { return static_cast<int32>(m_status.size()); }
  int32 part_size() const { return m_partSize; }
  base::RefCountedString* data() const { return m_data.get(); }

 private:
  bool InRange(int32 index) const;

  scoped_refptr<base::RefCountedString> m_data;
  std::string m_status;
  int32 m_partSize;

  DISALLOW_COPY_AND_ASSIGN(PartUploadStatus);
};

#endif  // CORE_TRANSFER_PART_UPLOAD_STATUS_H_
