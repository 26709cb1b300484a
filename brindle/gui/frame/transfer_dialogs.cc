/*
 * Runs the file and folder dialogs for importing and exporting photos and passes the answers on to
 * the album model or the data proxy. Each method settles what is meant, shows its dialog, stops on
 * an empty answer and only then starts the transfer. ExportPhotos without a selection turns into
 * ExportAlbum for the album shown now.
 */
#include "brindle/gui/frame/transfer_dialogs.h"

#include <string>
#include <utility>

#include <QFileInfo>
#include <QStringList>

#include "brindle/data/albums.h"
#include "brindle/data/configuration_model.h"
#include "brindle/data/data_proxy.h"
#include "brindle/data/gui_data_records.h"
#include "brindle/data/photos.h"
#include "brindle/gui/controls/file_dialog.h"
#include "brindle/gui/frame/main_ui_hub.h"
#include "brindle/gui/themes/ui_texts.h"
#include "core/transfer/export_file_names.h"

namespace {

// Read and written by ExportAlbum only; the folder chosen in ExportPhotos is not remembered.
const char kExportPathKey[] = "export_path";

// The JPEG and PNG patterns and the RAW patterns in one list; a new extension has to be added here
// as well as in its own list.
const wchar_t kImagePatterns[] =
    L"*.jpg;*.jpeg;*.png;*.nef;*.crw;*.cr2;*.mrw;*.raf;*.erf;*.3fr;*.dcr;*.raw;*.dng;*.pef;*.arw;*.sr2;"
    L"*.mef;*.orf;*.nrw;*.rw2;*.kdc;*.mos";
const wchar_t kJpegPngPatterns[] = L"*.jpg;*.jpeg;*.png;";
const wchar_t kRawPatterns[] =
    L"*.nef;*.crw;*.cr2;*.mrw;*.raf;*.erf;*.3fr;*.dcr;*.raw;*.dng;*.pef;*.arw;*.sr2;*.mef;*.orf;"
    L"*.nrw;*.rw2;*.kdc;*.mos";

}  // namespace

QString ImportFileFilter() {
  // A QString carries its length, so NULs can stand inside it. Each entry is description, NUL,
  // patterns, NUL; the extra NUL at the end makes a double one that closes the list.
  const QChar nul(0);
  QString filter;
  const std::pair<UiTextId, const wchar_t*> entries[] = {
      {IDS_IMPORT_FILTER_IMAGES, kImagePatterns},
      {IDS_IMPORT_FILTER_JPEG_PNG, kJpegPngPatterns},
      {IDS_IMPORT_FILTER_RAW, kRawPatterns},
  };
  for (const auto& entry : entries)
    filter += UiText(entry.first) + nul + QString::fromWCharArray(entry.second) + nul;
  return filter + nul;
}

void TransferDialogs::ExportAlbum(const UniqueID& album) {
  if (!album.IsValid()) return;
  QString name;
  // An album without a record is still exported; its name in the prompt is then empty.
  if (const AlbumRecord* record = data_.albums()->FindAlbum(album))
    name = UiText(IDS_QUOTED_NAME).arg(QString::fromStdWString(record->name));
  ConfigurationModel* settings = data_.configuration();
  std::wstring last_folder;
  settings->GetString(kExportPathKey, &last_folder);

  FolderChooser chooser(hub_->GetMainWindowHandle(), UiText(IDS_EXPORT_ALBUM_PROMPT).arg(name),
                        QString());
  chooser.SetInitialPath(QString::fromStdWString(last_folder));
  chooser.Show();
  const QString folder = chooser.GetPath();
  if (folder.isEmpty()) return;
  // Stored only after a choice, so cancelling keeps the earlier folder.
  settings->SetString(kExportPathKey, folder.toStdWString());
  data_.albums()->ExportAlbum(album, folder.toStdWString());
}

void TransferDialogs::ExportPhotos(const std::vector<UniqueID>& photos) {
  if (photos.empty()) {
    const UniqueID album = hub_->GetCurrentAlbumId();
    if (album.IsValid()) {
      ExportAlbum(album);
    } else {
      hub_->ShowMessage(UiText(IDS_EXPORT_NO_ALBUM_TITLE), UiText(IDS_EXPORT_NO_ALBUM_TEXT));
    }
    return;
  }
  if (photos.size() == 1) {
    const PhotoRecord* record = data_.photos()->FindPhoto(photos[0]);
    // Without the record there is no name or extension to start from.
    if (!record) return;
    // The name comes from the service: offer its file-name part only, made
    // safe as a file name (no control characters, not too long).
    const QString leaf = QFileInfo(QString::fromStdWString(record->GetName())).fileName();
    const QString name = QString::fromStdString(export_names::PhotoFileName(leaf.toStdString()));
    // Taken from the cleaned name, the same one the dialog offers.
    const QString suffix = QFileInfo(name).suffix();
    FileDialog dialog(hub_->GetMainWindowHandle(), QString(), false, false);
    dialog.set_default_name(name);
    dialog.Show();
    QString path = dialog.GetFirstPath();
    if (path.isEmpty()) return;
    // With the suffix "jpg", "sunset" becomes "sunset.jpg", "sunset.JPG" stays as it is, and
    // "sunset.png" becomes "sunset.png.jpg". The photo's own extension thus always ends the name.
    if (!suffix.isEmpty() && QFileInfo(path).suffix().compare(suffix, Qt::CaseInsensitive) != 0)
      path += QChar('.') + suffix;
    data_.proxy()->ExportPhotoToFile(photos[0], path.toStdWString());
    return;
  }
  FolderChooser chooser(hub_->GetMainWindowHandle(),
                        UiText(IDS_EXPORT_PHOTOS_PROMPT).arg(static_cast<int>(photos.size())),
                        UiText(IDS_EXPORT_PHOTOS_TEXT));
  chooser.Show();
  const QString folder = chooser.GetPath();
  if (!folder.isEmpty()) data_.proxy()->ExportPhotosToFolder(photos, folder.toStdWString());
}

void TransferDialogs::ImportPhotos(const UniqueID& album) {
  FileDialog dialog(hub_->GetMainWindowHandle(), ImportFileFilter(), true, true);
  dialog.Show();
  if (dialog.paths().isEmpty()) return;
  // Looked up after the dialog has closed, so without a valid |album| the files go to the album
  // shown at that moment. If there is none either, the choice is dropped.
  const UniqueID target = album.IsValid() ? album : hub_->GetCurrentAlbumId();
  if (!target.IsValid()) return;
  std::vector<std::wstring> files;
  for (const QString& path : dialog.paths()) files.push_back(path.toStdWString());
  data_.proxy()->AppendPhotos(target, files);
}
