#include "core/library/kept_changes.h"

#include <string>

#include "base/logging.h"
#include "core/cache/cache_manager.h"
#include "core/library/albums_operation.h"
#include "core/library/events_operation.h"
#include "core/library/photos_operation.h"
#include "core/proto/Protobuf.pb.h"

namespace Brindle {

namespace {

template <class Message>
scoped_refptr<Message> Parse(const std::string& bytes) {
  scoped_refptr<Message> message(new Message);
  if (!message->ParseFromString(bytes)) return nullptr;
  return message;
}

// Sends |kept| again through its operation; false when its bytes are not
// a change of its kind.
bool SendAgain(const cache::CacheManager::KeptChange& kept) {
  const CallerLoop here = CallerLoop::Current();
  switch (static_cast<KeptChangeKind>(kept.kind)) {
    case KeptChangeKind::kPhoto: {
      scoped_refptr<Protobuf::Photo> photo = Parse<Protobuf::Photo>(kept.change);
      if (!photo || photo->id().size() != 16) return false;
      scoped_refptr<PhotosOperation> operation(new PhotosOperation);
      operation->SetLoop(here);
      operation->set_kept_id(kept.id);
      operation->ChangePhotoMetadata(photo);
      return true;
    }
    case KeptChangeKind::kAlbum:
    case KeptChangeKind::kCover: {
      scoped_refptr<Protobuf::Collection> album = Parse<Protobuf::Collection>(kept.change);
      if (!album || album->id().size() != 16) return false;
      scoped_refptr<AlbumsOperation> operation(new AlbumsOperation);
      operation->SetLoop(here);
      operation->set_kept_id(kept.id);
      if (static_cast<KeptChangeKind>(kept.kind) == KeptChangeKind::kAlbum) {
        operation->ChangeAlbum(album);
      } else {
        if (album->face_photoid().size() != 16) return false;
        operation->ChangeAlbumFaceID(UniqueID::FromBytes(album->id()),
                                     UniqueID::FromBytes(album->face_photoid()));
      }
      return true;
    }
    case KeptChangeKind::kContactName:
    case KeptChangeKind::kContactDelete: {
      scoped_refptr<Protobuf::Contact> contact = Parse<Protobuf::Contact>(kept.change);
      if (!contact) return false;
      scoped_refptr<EventsOperation> operation(new EventsOperation);
      operation->SetLoop(here);
      operation->set_kept_id(kept.id);
      if (static_cast<KeptChangeKind>(kept.kind) == KeptChangeKind::kContactName)
        operation->ModifyNewContact(contact);
      else
        operation->DeleteNewContact(contact);
      return true;
    }
  }
  return false;
}

void OnKeptChanges(const scoped_refptr<cache::CacheManager::KeptChangeList>& list) {
  if (!list) return;
  for (const cache::CacheManager::KeptChange& kept : list->data) {
    if (SendAgain(kept)) continue;
    LOG(ERROR) << "A kept change of kind " << kept.kind << " cannot be read; it is dropped";
    UniqueID id = kept.id;
    ForgetKeptChange(&id);
  }
}

}  // namespace

void KeepChange(KeptChangeKind kind, const google::protobuf::MessageLite& change, UniqueID* id) {
  if (id->IsValid()) return;
  *id = UniqueID::Generate();
  std::string bytes;
  change.SerializePartialToString(&bytes);
  cache::CacheManager::GetInstance()->KeepChange(*id, static_cast<int32>(kind), bytes);
}

void ForgetKeptChange(UniqueID* id) {
  if (!id->IsValid()) return;
  cache::CacheManager::GetInstance()->ForgetChange(*id);
  *id = UniqueID::Unset();
}

void SendKeptChanges() {
  cache::CacheManager::GetInstance()->GetKeptChanges(
      [](const scoped_refptr<cache::CacheManager::KeptChangeList>& list) { OnKeptChanges(list); });
}

}  // namespace Brindle
