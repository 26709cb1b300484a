#ifndef CORE_PHOTOIMPORTER_H_
#define CORE_PHOTOIMPORTER_H_

#include "base/basictypes.h"
#include "base/ref_counted.h"

class BrindleThread;

namespace Brindle {

// What an import run did; handed to the GUI through the event hub.
class ImportReport : public base::RefCountedThreadSafe<ImportReport> {
 public:
  ImportReport() {}

 private:
  friend class base::RefCountedThreadSafe<ImportReport>;
  ~ImportReport() {}
};

// The import (upload) queue.
class PhotoImporter {
 public:
  PhotoImporter();
  ~PhotoImporter();

  static PhotoImporter* GetInstance();

  // Worker thread, at log-in: loads the unfinished uploads from the cache.
  void LoadUploadList();
  // UI thread, at shut-down: cancels the upload jobs and waits for that.
  void Final();
  // UI thread, at shut-down after Final: stops and deletes the Importer
  // thread when there is one.
  void ShutdownThread();

 private:
  BrindleThread* m_thread;

  DISALLOW_COPY_AND_ASSIGN(PhotoImporter);
};

}  // namespace Brindle

#endif  // CORE_PHOTOIMPORTER_H_
