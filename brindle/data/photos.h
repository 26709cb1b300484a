#ifndef BRINDLE_DATA_PHOTOS_H_
#define BRINDLE_DATA_PHOTOS_H_

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "base/basictypes.h"
#include "base/observer_list.h"
#include "base/retry_backoff.h"
#include "base/weak_ptr.h"
#include "brindle/data/data_module.h"
#include "brindle/data/gui_data_records.h"

class DataProxy;

// Told about the photo records.
class PhotosModelObserver {
 public:
  // A record arrived (the answer to a request).
  virtual void OnPhotoAdded(const PhotoRecord& record) {}
  // A held record was replaced by the data layer's change.
  virtual void OnPhotoUpdated(const UniqueID& photo) {}
  // Told before OnPhotoUpdated, while the old record is still held.
  virtual void OnPhotoOrientationChanged(const UniqueID& photo) {}
  // The photo's record could not be had after every try (the service
  // refused it, the network is down, the photo is gone). Asking for it
  // again starts new tries.
  virtual void OnPhotoNotFound(const UniqueID& photo) {}

 protected:
  virtual ~PhotosModelObserver() {}
};

// The photos module: one record per photo the pages asked about (name,
// size, EXIF orientation, its photo message). A photo it does not know is
// asked for through the data proxy, once while the answer is outstanding;
// its record arrives later and is told to the observers. An answer without
// the record (the data layer answers from the local cache and fetches the
// rest from the service meanwhile) is followed by a new ask after a growing
// pause, kRecordRetries times, all missing photos together; then the
// observers are told OnPhotoNotFound and the next ask starts anew. Records
// stay until their photo leaves every album or until Shutdown. UI thread
// only.
class PhotosModel : public DataModule {
 public:
  static constexpr int kRecordRetries = 4;

  PhotosModel();

  // The modules this one works with (not owned; the manager keeps them
  // as long as this one): given once by GuiDataManager before the first
  // Init, taken up again by every Init.
  void Connect(DataProxy* proxy);
  // Keeps the data proxy.
  bool Init() override;
  // Empties the records and the requests; forgets the proxy.
  void Shutdown() override;
  // Between Init and Shutdown: records kept now are dropped at Shutdown.
  bool running() const { return proxy_ != nullptr; }

  void AddObserver(PhotosModelObserver* observer);
  void RemoveObserver(PhotosModelObserver* observer);

  // The held record, or null; no request. Valid until the record is removed
  // or the model shut down (a replacement takes the same place).
  const PhotoRecord* FindPhoto(const UniqueID& photo) const;
  // True with a copy of a record that has its message; otherwise asks for
  // the photo and returns false.
  bool GetPhoto(const UniqueID& photo, PhotoRecord* out);
  // The EXIF orientation (1 for an unknown photo); true when known.
  bool GetPhotoOrientation(const UniqueID& photo, int32* orientation) const;
  // The photo's note: false when it has none, and for a photo not known yet
  // (which is then asked for).
  bool GetPhotoComment(const UniqueID& photo, std::wstring* comment);
  // Sends the note to the service, also for a photo whose record has not
  // arrived, and keeps it in the held record.
  void SetPhotoComment(const UniqueID& photo, const std::wstring& comment);
  // Turns the held orientation (the record's and its message's) by
  // |degrees| (a multiple of 90) and sends it; false for a photo not held.
  bool RotatePhoto(const UniqueID& photo, int32 degrees);
  // Asks for the photo unless an earlier request is still unanswered.
  void RequestPhoto(const UniqueID& photo);
  // True when a record was held.
  bool RemovePhoto(const UniqueID& photo);

  // The data proxy's photo answers.
  virtual void AddPhoto(const PhotoRecord& record);
  // The data proxy's photo-changed events: only held records change.
  virtual void UpdatePhoto(const PhotoRecord& record);
  // The data proxy's answer held no record of |photos|.
  virtual void OnPhotosNotFound(const std::vector<UniqueID>& photos);

  // Photos waiting for their next try, for tests.
  size_t waiting_retry_count() const { return missing_.size(); }

 protected:
  ~PhotosModel() override;

 private:
  // Changes a copy of the record's message (when it has one) and keeps it.
  static void ChangeMessage(PhotoRecord* record,
                            const std::function<void(Protobuf::Photo*)>& change);
  void AskMissingAgain();

  ObserverList<PhotosModelObserver> observers_;
  std::map<UniqueID, PhotoRecord> photos_;

  // Asked for and not answered.
  std::set<UniqueID> requested_;
  // Answered without a record: the tries failed so far; asked again
  // together when the pause of |missing_backoff_| is over.
  std::map<UniqueID, int> missing_;
  base::RetryBackoff missing_backoff_;
  bool missing_retry_posted_ = false;
  DataProxy* proxy_;

  base::WeakPtrFactory<PhotosModel> weak_factory_{this};
  // Given by Connect.
  DataProxy* connected_proxy_ = nullptr;
};

#endif  // BRINDLE_DATA_PHOTOS_H_
