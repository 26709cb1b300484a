#ifndef BRINDLE_GUI_FRAME_TRANSFER_DIALOGS_H_
#define BRINDLE_GUI_FRAME_TRANSFER_DIALOGS_H_

#include <vector>

#include <QString>

#include "base/basictypes.h"
#include "brindle/gui/frame/page_context.h"
#include "core/runtime/unique_id.h"

class MainUIHub;

// The import's open dialog's filter list: description and patterns,
// NUL-separated; every file type the import takes, then JPEG and PNG, then
// camera RAW.
QString ImportFileFilter();

// The file and folder dialogs of an import or an export, run for the page
// or view that asks (the photo and album pages, the photo detail's
// download button), over the main window; what the user chooses goes to
// the import or export queue through the data door. A dialog is modal on
// the UI thread: each call returns once it is answered.
//
//   TransferDialogs(context.hub(), context.data()).ExportPhotos(photos);
//
// Made for one call and let go of; nothing is owned.
class TransferDialogs {
 public:
  // |hub|: the main window the dialogs belong to, the album shown now and
  // the user's messages. |data|: the models the names come from, the
  // settings that remember the export folder and the data proxy.
  TransferDialogs(MainUIHub* hub, const PageDataDoor& data) : hub_(hub), data_(data) {}

  // Lets the user choose image files and queues them for upload into the
  // album (the album shown now when |album| is unset or null); nothing
  // without an album or a file.
  void ImportPhotos(const UniqueID& album);
  // Asks for a folder (starting at the last one, "export_path") and exports
  // the album there, remembering the folder. Nothing for an unset or null
  // id, or when the user cancels.
  void ExportAlbum(const UniqueID& album);
  // No photo: the album shown now is exported as by ExportAlbum (without one
  // the user is told to pick an album). One photo: a save dialog starting
  // with the photo's name; the photo's extension is added to a chosen name
  // without it. Several: a folder, then every photo into it.
  void ExportPhotos(const std::vector<UniqueID>& photos);

 private:
  MainUIHub* const hub_;
  const PageDataDoor data_;

  DISALLOW_COPY_AND_ASSIGN(TransferDialogs);
};

#endif  // BRINDLE_GUI_FRAME_TRANSFER_DIALOGS_H_
