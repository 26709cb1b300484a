#include "core/library/kept_changes.h"

#include <memory>
#include <string>
#include <utility>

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

// A send that waits for its change's row (SendOnceKept): it goes once both
// its turn came (PendingEdits) and the row is settled, stored or not.
class KeptGate : public base::RefCountedThreadSafe<KeptGate> {
 public:
  explicit KeptGate(base::OnceClosure send) : send_(std::move(send)) {}

  // The send's turn came.
  void Pass() {
    if (state_ == State::kKeeping) {
      state_ = State::kDue;
    } else if (state_ == State::kSettled) {
      Send();
    }
  }
  // The row is stored, or it is known that it is not now.
  void Open() {
    if (state_ == State::kKeeping) {
      state_ = State::kSettled;
    } else if (state_ == State::kDue) {
      Send();
    }
  }

 private:
  friend class base::RefCountedThreadSafe<KeptGate>;
  enum class State {
    kKeeping,  // the row is on its way to the disk; the send's turn not come
    kDue,      // the send's turn came; the row is on its way
    kSettled,  // the row is settled; the send's turn not come
    kSent,
  };
  ~KeptGate() {}

  void Send() {
    state_ = State::kSent;
    base::OnceClosure send = std::move(send_);
    if (send) std::move(send).Run();
  }

  State state_ = State::kKeeping;
  base::OnceClosure send_;
};

// Opens its gate on the gate's loop when the cache answers, and also when
// the answer is destroyed unrun (the cache went, or its thread stopped), so
// that no change waits for a row forever.
class GateOpener {
 public:
  GateOpener(scoped_refptr<KeptGate> gate, CallerLoop loop)
      : gate_(std::move(gate)), loop_(std::move(loop)) {}
  ~GateOpener() {
    if (!gate_) return;
    if (loop_.BelongsToCurrentThread()) {
      gate_->Open();
    } else {
      scoped_refptr<KeptGate> gate = std::move(gate_);
      loop_.Post(FROM_HERE, [gate] { gate->Open(); });
    }
  }

 private:
  scoped_refptr<KeptGate> gate_;
  CallerLoop loop_;
  DISALLOW_COPY_AND_ASSIGN(GateOpener);
};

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

base::OnceClosure SendOnceKept(KeptChangeKind kind, const google::protobuf::MessageLite& change,
                               UniqueID* id, base::OnceClosure send) {
  // Kept before (sent again at a start): stored already.
  if (id->IsValid()) return send;
  *id = UniqueID::Generate();
  std::string bytes;
  change.SerializePartialToString(&bytes);
  scoped_refptr<KeptGate> gate(new KeptGate(std::move(send)));
  auto opener = std::make_shared<GateOpener>(gate, CallerLoop::Current());
  cache::CacheManager::GetInstance()->KeepChange(
      *id, static_cast<int32>(kind), bytes, [opener, id = *id](bool stored) mutable {
        if (!stored)
          LOG(WARNING) << "Change " << id
                       << " cannot be kept over an exit now; it goes all the same";
        opener.reset();  // the gate opens here
      });
  return [gate] { gate->Pass(); };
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
