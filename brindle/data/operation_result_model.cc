/*
 * Turns the data layer's separate error callbacks into one observer call that carries a failure
 * kind and an id. Init registers this object with the data layer and Shutdown takes it off again;
 * in between, the callbacks pick a kind and end in Tell. A failed album deletion first looks up
 * the album's type to choose the kind, and a failed photo deletion first has the album's photos
 * asked for again.
 */
#include "brindle/data/operation_result_model.h"

#include "brindle/data/albums.h"
#include "brindle/data/data_layer.h"

OperationResultModel::OperationResultModel() : observing_(false), albums_(nullptr) {}

OperationResultModel::~OperationResultModel() {}

void OperationResultModel::Connect(DataLayer* layer, AlbumsModel* albums) {
  layer_ = layer;
  connected_albums_ = albums;
}

bool OperationResultModel::Init() {
  // The flag keeps a repeated Init from registering twice; without a layer it stays false, and a
  // later Init can still register.
  if (!observing_ && layer_) {
    layer_->AddObserver(this);
    observing_ = true;
  }
  albums_ = connected_albums_;
  return true;
}

void OperationResultModel::Shutdown() {
  // Removal has to reach the layer that Init registered with, so Connect must not change layer_
  // while observing_ is set.
  if (observing_) layer_->RemoveObserver(this);
  observing_ = false;
  albums_ = nullptr;
}

void OperationResultModel::AddObserver(OperationResultModelObserver* observer) {
  observers_.AddObserver(observer);
}

void OperationResultModel::RemoveObserver(OperationResultModelObserver* observer) {
  observers_.RemoveObserver(observer);
}

void OperationResultModel::Tell(OperationFailure failure, const UniqueID& id) {
  FOR_EACH_OBSERVER(OperationResultModelObserver, observers_, OnOperationFailed(failure, id));
}

void OperationResultModel::OnCreateAlbumError(const scoped_refptr<Protobuf::Collection>& album) {
  // A null message is still reported, with a default-constructed id.
  Tell(OperationFailure::kCreateAlbum, album ? UniqueID::FromBytes(album->id()) : UniqueID());
}

void OperationResultModel::OnDeleteAlbumError(const UniqueID& album) {
  const AlbumRecord* record = albums_ ? albums_->FindAlbum(album) : nullptr;
  // Only a held record of type LINKED_IN counts as a declined share; an album with no record here,
  // or a call while albums_ is null, is told as kDeleteAlbum.
  const bool shared_with_user = record && record->type == Protobuf::LINKED_IN;
  Tell(shared_with_user ? OperationFailure::kRefuseShare : OperationFailure::kDeleteAlbum, album);
}

void OperationResultModel::OnDeletePhotosError(const UniqueID& album,
                                               const scoped_refptr<Protobuf::IdList>& photos) {
  // The photos left the albums module when the deletion was asked for; the
  // album's list as the cache holds it (with them) comes back.
  if (albums_) albums_->AskAlbumPhotosAgain(album);
  Tell(OperationFailure::kDeletePhotos, album);
}

void OperationResultModel::OnChangeAlbumError(const UniqueID& album) {
  Tell(OperationFailure::kChangeAlbum, album);
}

void OperationResultModel::OnPhotosMoved(const UniqueID& from, const UniqueID& to,
                                         const scoped_refptr<Protobuf::IdList>& photos) {
  // The observers get |from| as the id; |to| and the photo list are not passed on.
  Tell(OperationFailure::kMovePhotos, from);
}

void OperationResultModel::OnShareAlbumError(const UniqueID& album) {
  Tell(OperationFailure::kShareAlbum, album);
}

void OperationResultModel::OnChangePhotoError(const UniqueID& photo) {
  Tell(OperationFailure::kChangePhoto, photo);
}

void OperationResultModel::OnAddContactError(const scoped_refptr<Protobuf::Contact>& contact) {
  Tell(OperationFailure::kAddContact, UniqueID());
}

void OperationResultModel::OnModifyContactError(const scoped_refptr<Protobuf::Contact>& sent,
                                                const scoped_refptr<Protobuf::Contact>& stored) {
  // Neither message is passed on: the observers learn only that a contact change failed, not which
  // contact it was.
  Tell(OperationFailure::kChangeContact, UniqueID());
}

void OperationResultModel::OnDeleteContactError(const scoped_refptr<Protobuf::Contact>& contact) {
  Tell(OperationFailure::kDeleteContact, UniqueID());
}
