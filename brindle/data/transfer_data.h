#ifndef BRINDLE_DATA_TRANSFER_DATA_H_
#define BRINDLE_DATA_TRANSFER_DATA_H_

// The data layer's transfer area: the import and upload queue and the
// export (download) queue.
// UI thread; callbacks are taken over as DataLayer (data_layer.h) describes.

#include <vector>

#include "base/file_path.h"
#include "base/ref_counted.h"
#include "core/proto/message_ref.h"
#include "core/runtime/unique_id.h"
#include "core/transfer/photo_exporter.h"
#include "core/transfer/photo_importer.h"

class TransferData {
 public:
  typedef Brindle::PhotoImporter::UploadInformationCallback UploadInformationCallback;
  typedef Brindle::PhotoImporter::TaskListCallback UploadTasksCallback;
  typedef Brindle::PhotoExporter::ExportInformationCallback ExportInformationCallback;
  typedef Brindle::PhotoExporter::ExportTasksCallback ExportTasksCallback;
  typedef base::RefCountedData<std::vector<FilePath> > FileList;

  virtual ~TransferData() {}

  // Blocks until the import and export queues have answered.
  virtual bool HasTransferTasks() = 0;

  // --- Import and upload queue ---
  virtual void AppendPhoto(const UniqueID& album, const scoped_refptr<FileList>& files) = 0;
  virtual void GetUploadInformation(UploadInformationCallback callback) = 0;
  virtual void GetAllUploadTasks(UploadTasksCallback callback) = 0;
  virtual void CancelPhoto(const UniqueID& album, const UniqueID& photo) = 0;
  virtual void RetryUploadPhoto(const UniqueID& album, const UniqueID& photo) = 0;
  virtual void PauseUploads() = 0;
  virtual void ContinueUploads() = 0;

  // --- Export (download) queue ---
  virtual void ExportAlbum(const UniqueID& album, const FilePath& folder) = 0;
  virtual void ExportPhotoToFile(const UniqueID& photo, const FilePath& file) = 0;
  virtual void ExportPhotosToFolder(const scoped_refptr<Protobuf::IdList>& photos,
                                    const FilePath& folder) = 0;
  virtual void GetExportInformation(ExportInformationCallback callback) = 0;
  virtual void GetAllExportTasks(ExportTasksCallback callback) = 0;
  // |task| is a download task's id.
  virtual void CancelExportPhoto(const UniqueID& task) = 0;
  virtual void PauseExports() = 0;
  virtual void ContinueExports() = 0;
};

// Declares every TransferData operation as an override, for a class that
// implements them all (the program's data layer and the tests' fake): an
// operation added to the class above is added here too, once for both.
#define TRANSFER_DATA_OVERRIDES                                                                    \
  bool HasTransferTasks() override;                                                                \
  void AppendPhoto(const UniqueID& album, const scoped_refptr<FileList>& files) override;          \
  void GetUploadInformation(UploadInformationCallback callback) override;                          \
  void GetAllUploadTasks(UploadTasksCallback callback) override;                                   \
  void CancelPhoto(const UniqueID& album, const UniqueID& photo) override;                         \
  void RetryUploadPhoto(const UniqueID& album, const UniqueID& photo) override;                    \
  void PauseUploads() override;                                                                    \
  void ContinueUploads() override;                                                                 \
  void ExportAlbum(const UniqueID& album, const FilePath& folder) override;                        \
  void ExportPhotoToFile(const UniqueID& photo, const FilePath& file) override;                    \
  void ExportPhotosToFolder(const scoped_refptr<Protobuf::IdList>& photos, const FilePath& folder) \
      override;                                                                                    \
  void GetExportInformation(ExportInformationCallback callback) override;                          \
  void GetAllExportTasks(ExportTasksCallback callback) override;                                   \
  void CancelExportPhoto(const UniqueID& task) override;                                           \
  void PauseExports() override;                                                                    \
  void ContinueExports() override;

#endif  // BRINDLE_DATA_TRANSFER_DATA_H_
