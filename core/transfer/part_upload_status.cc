/*
 * Cuts a byte buffer into parts by arithmetic, copying bytes only when GetPartData is called. Init
 * makes one status character per part, so the length of m_status is the part count that indexes
 * are checked against. The buffer must keep its size while held, since the last part's length is
 * worked out from it.
 */
#include "core/transfer/part_upload_status.h"

#include "base/logging.h"

PartUploadStatus::PartUploadStatus() : m_partSize(0) {}

PartUploadStatus::~PartUploadStatus() { Clear(); }

void PartUploadStatus::Init(int32 partSize, base::RefCountedString* data) {
  CHECK(data && data->size() && partSize > 0);
  m_data = data;
  m_partSize = partSize;
  m_status.clear();
  if (!data || !data->size() || partSize <= 0) return;  // no parts: nothing to cut
  size_t size = data->size();
  size_t part = static_cast<size_t>(partSize);
  // Rounded up: 10 bytes in parts of 4 give 2 + 1 = 3 parts, 8 bytes give 2.
  size_t count = size / part + (size % part ? 1 : 0);
  m_status.assign(count, static_cast<char>(WAITING));
}

void PartUploadStatus::Clear() {
  m_data = nullptr;
  m_status.clear();
  m_partSize = 0;
}

bool PartUploadStatus::InRange(int32 index) const {
  return index >= 0 && static_cast<size_t>(index) < m_status.size();
}

void PartUploadStatus::SetPartStatus(int32 index, uint8 status) {
  if (!InRange(index)) {
    CHECK(false);
    return;
  }
  m_status[index] = static_cast<char>(status);
}

uint8 PartUploadStatus::GetPartStatus(int32 index) const {
  if (!InRange(index)) return WAITING;
  return static_cast<uint8>(m_status[index]);
}

bool PartUploadStatus::GetPartData(int32 index, std::string* out) const {
  if (!InRange(index) || !m_data.get() || !out) {
    CHECK(false);
    return false;
  }
  // Widened before multiplying, so that a 64-bit size_t holds offsets past the int32 range.
  size_t start = static_cast<size_t>(index) * static_cast<size_t>(m_partSize);
  out->append(m_data->data(), start, static_cast<size_t>(GetPartSize(index)));
  return true;
}

int32 PartUploadStatus::GetPartSize(int32 index) const {
  if (!InRange(index) || !m_data.get()) {
    CHECK(false);
    return 0;
  }
  if (static_cast<size_t>(index) + 1 < m_status.size()) return m_partSize;
  // Only the last part can be shorter: of 10 bytes in parts of 4, part 2 starts at 8 and has 2.
  size_t start = static_cast<size_t>(index) * static_cast<size_t>(m_partSize);
  return static_cast<int32>(m_data->size() - start);
}

bool PartUploadStatus::IsComplete() const {
  for (char status : m_status) {
    // A part still in SENDING counts as unfinished.
    if (status != static_cast<char>(DONE)) return false;
  }
  return true;
}
