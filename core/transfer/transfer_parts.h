#ifndef CORE_TRANSFER_TRANSFER_PARTS_H_
#define CORE_TRANSFER_TRANSFER_PARTS_H_

#include <functional>

#include "core/image/image_copies.h"
#include "core/runtime/event_notification.h"

class WSWrapper;

namespace Brindle {

class ImportCache;
class PhotoExportSource;

// The parts the import and upload queue, the export queue and their jobs
// use, handed in by whoever makes the queues (the composition, or a test)
// and passed on to each job and collection importer they make. Nothing in
// this folder looks them up.
struct TransferParts {
  // What the imports ask of the photo cache and the provider; null: there
  // is none (nothing is written, nothing found).
  ImportCache* cache = nullptr;
  // What the exports fetch and record through; null: nothing is exported.
  PhotoExportSource* export_source = nullptr;
  // The request builders of the service.
  WSWrapper* transport = nullptr;
  // The event hub the GUI hears through (notices are posted to the UI
  // thread); null: nobody is told.
  EventNotification* hub = nullptr;
  // The sizes of the copies an import makes, asked afresh for each import
  // (they follow the settings); null: the default sizes.
  std::function<ImageCopySizes()> copy_sizes;

  ImageCopySizes CopySizes() const { return copy_sizes ? copy_sizes() : ImageCopySizes(); }
};

}  // namespace Brindle

#endif  // CORE_TRANSFER_TRANSFER_PARTS_H_
