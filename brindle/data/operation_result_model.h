#ifndef BRINDLE_DATA_OPERATION_RESULT_MODEL_H_
#define BRINDLE_DATA_OPERATION_RESULT_MODEL_H_

#include "base/observer_list.h"
#include "brindle/data/data_module.h"
#include "core/runtime/event_notification.h"
#include "core/runtime/unique_id.h"

class AlbumsModel;
class DataLayer;

// A change the user asked for that the service refused or that failed on
// the way.
enum class OperationFailure {
  kCreateAlbum,
  kDeleteAlbum,
  // Declining an album another user shares.
  kRefuseShare,
  // A rename, a cover or another change of an album.
  kChangeAlbum,
  kShareAlbum,
  kDeletePhotos,
  kMovePhotos,
  // A photo's note or turn.
  kChangePhoto,
  kAddContact,
  kChangeContact,
  kDeleteContact,
};

// Told of every failure, on the UI thread, once the data modules show what
// the service holds again (the data layer's events have put back what the
// GUI showed at once).
class OperationResultModelObserver {
 public:
  // |id|: the album or photo concerned; unset for contacts.
  virtual void OnOperationFailed(OperationFailure failure, const UniqueID& id) = 0;

 protected:
  virtual ~OperationResultModelObserver() {}
};

// Listens to the data layer's operation results from Init to Shutdown: a
// refused photo deletion has the album's photo list asked again (the photos
// left the albums module at once), and every failure is told to the
// observers (the workflow controller shows it; pages waiting for a result
// stop waiting).
class OperationResultModel : public DataModule, public Brindle::OperationResultObserver {
 public:
  OperationResultModel();

  // The data layer it hears and the modules it works with (not owned; the
  // manager keeps them as long as this one): given once by GuiDataManager
  // before the first Init, taken up again by every Init.
  void Connect(DataLayer* layer, AlbumsModel* albums);
  bool Init() override;
  void Shutdown() override;

  void AddObserver(OperationResultModelObserver* observer);
  void RemoveObserver(OperationResultModelObserver* observer);

  // Brindle::OperationResultObserver.
  void OnCreateAlbumError(const scoped_refptr<Protobuf::Collection>& album) override;
  void OnDeleteAlbumError(const UniqueID& album) override;
  void OnDeletePhotosError(const UniqueID& album,
                           const scoped_refptr<Protobuf::IdList>& photos) override;
  void OnChangeAlbumError(const UniqueID& album) override;
  void OnPhotosMoved(const UniqueID& from, const UniqueID& to,
                     const scoped_refptr<Protobuf::IdList>& photos) override;
  void OnShareAlbumError(const UniqueID& album) override;
  void OnChangePhotoError(const UniqueID& photo) override;
  void OnAddContactError(const scoped_refptr<Protobuf::Contact>& contact) override;
  void OnModifyContactError(const scoped_refptr<Protobuf::Contact>& sent,
                            const scoped_refptr<Protobuf::Contact>& stored) override;
  void OnDeleteContactError(const scoped_refptr<Protobuf::Contact>& contact) override;

 protected:
  ~OperationResultModel() override;

 private:
  void Tell(OperationFailure failure, const UniqueID& id);

  bool observing_;
  AlbumsModel* albums_;
  ObserverList<OperationResultModelObserver> observers_;
  // Given by Connect.
  DataLayer* layer_ = nullptr;
  AlbumsModel* connected_albums_ = nullptr;
};

#endif  // BRINDLE_DATA_OPERATION_RESULT_MODEL_H_
