#include "core/PhotoExporter.h"

#include "core/ManagerRegistry.h"
#include "core/brindle_thread.h"
#include "core/proto/Protobuf.pb.h"

namespace Brindle {

PhotoExporter::PhotoExporter() : m_thread(nullptr) {}

PhotoExporter::~PhotoExporter() { ShutdownThread(); }

// static
PhotoExporter* PhotoExporter::GetInstance() {
  return ManagerRegistry::GetInstance()->GetPhotoExporter();
}

void PhotoExporter::Final() {
  // No export job runs yet.
}

void PhotoExporter::OnGetDownloadList(scoped_refptr<Protobuf::TaskList> tasks) {
  // Downloads are not resumed yet.
}

void PhotoExporter::ShutdownThread() {
  BrindleThread* thread = m_thread;
  m_thread = nullptr;
  delete thread;
}

}  // namespace Brindle
