#ifndef CORE_PHOTOEXPORTER_H_
#define CORE_PHOTOEXPORTER_H_

#include "base/basictypes.h"
#include "base/ref_counted.h"
#include "core/proto/message_ref.h"

class BrindleThread;
namespace Protobuf {
class TaskList;
}

namespace Brindle {

// The export (download) queue.
class PhotoExporter {
 public:
  PhotoExporter();
  ~PhotoExporter();

  static PhotoExporter* GetInstance();

  // UI thread, at shut-down: queues the final step on the Exporter thread.
  void Final();
  // The cached download tasks after log-in.
  void OnGetDownloadList(scoped_refptr<Protobuf::TaskList> tasks);
  // UI thread, at shut-down: stops (running what is queued) and deletes the
  // Exporter thread when there is one.
  void ShutdownThread();

 private:
  BrindleThread* m_thread;

  DISALLOW_COPY_AND_ASSIGN(PhotoExporter);
};

}  // namespace Brindle

#endif  // CORE_PHOTOEXPORTER_H_
