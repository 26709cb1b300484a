#include "core/PhotoImporter.h"

#include "core/ManagerRegistry.h"
#include "core/brindle_thread.h"

namespace Brindle {

PhotoImporter::PhotoImporter() : m_thread(nullptr) {}

PhotoImporter::~PhotoImporter() { ShutdownThread(); }

// static
PhotoImporter* PhotoImporter::GetInstance() {
  return ManagerRegistry::GetInstance()->GetPhotoImporter();
}

void PhotoImporter::LoadUploadList() {
  // No uploads are kept yet.
}

void PhotoImporter::Final() {
  // No upload job runs yet.
}

void PhotoImporter::ShutdownThread() {
  BrindleThread* thread = m_thread;
  m_thread = nullptr;
  delete thread;
}

}  // namespace Brindle
