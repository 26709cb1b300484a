#ifndef CORE_TRANSFER_COLLECTION_IMPORTER_H_
#define CORE_TRANSFER_COLLECTION_IMPORTER_H_

#include <string>

#include "base/basictypes.h"
#include "base/ref_counted.h"
#include "core/net/reply_collector.h"
#include "core/proto/message_ref.h"
#include "core/runtime/unique_id.h"
#include "core/transfer/transfer_parts.h"

namespace Brindle {

// The album or event the photos of one import request (or of one run of
// restored uploads) go into: creates it in the cache at the first import and
// on the service before the first upload, and remembers when it is gone.
// Created and used on the Worker thread.
class CollectionImporter : public base::RefCountedThreadSafe<CollectionImporter>,
                           private ReplyCollector::Owner {
 public:
  // What the importer tells the import queue and asks of it (Worker
  // thread).
  class Host {
   public:
    // The collection is settled: it exists on the service (|created|: the
    // importer made it there now, |collection| is the service's record), or
    // it is gone (null |collection|, not created).
    virtual void OnCollectionComplected(const UniqueID& collection,
                                        const scoped_refptr<Protobuf::Collection>& message,
                                        bool created) = 0;
    // The collection could not be settled now: the queue tries again later.
    // |refused|: the service answered (an error status, or no collection);
    // otherwise the request never got an answer (the network is cut).
    virtual void OnUploadError(bool refused) = 0;
    // The same, told of |collection| (by default the queue hears
    // OnUploadError).
    virtual void OnCollectionNotSettled(const UniqueID& collection, bool refused) {
      OnUploadError(refused);
    }
    virtual void OnImportAlbum(const scoped_refptr<Protobuf::Collection>& collection) = 0;
    virtual void OnImportEvent(const scoped_refptr<Protobuf::Collection>& collection) = 0;
    // The photo of the collection that goes first in the queue, or unset.
    virtual UniqueID GetFaceCandidate(const UniqueID& collection) = 0;
    // The collection exists only locally until it is uploaded.
    virtual void AddNotUploadedId(const UniqueID& id) = 0;

   protected:
    virtual ~Host() {}
  };

  // |host| and the |parts| outlive the importer.
  CollectionImporter(Host* host, const TransferParts& parts, const UniqueID& collection_id,
                     const std::wstring& name, bool created_in_cache, bool is_event);

  const UniqueID& CollectionID() const { return m_collectionID; }
  bool created_in_cache() const { return m_createdInCache; }
  bool is_event() const { return m_isEvent; }
  // The collection must be settled on the service before its photos go up.
  bool needs_check() const { return m_needsCheck; }
  // The collection is gone (from the cache or the service).
  bool gone() const { return m_gone; }
  // The service refused the collection as one it no longer has: it leaves
  // the cache (its photos and their tasks stay) and the screens, as an
  // album a synchronisation found deleted does. Once.
  void MarkGone();
  // The photo that becomes the album's cover when it is uploaded first.
  const UniqueID& face_candidate() const { return m_faceCandidate; }

  // Creates the collection locally (at the first commit of an import);
  // |photo_id| becomes the face candidate.
  void CreateCollectionInCache(const UniqueID& photo_id);
  // Worker: settles the collection on the service; ends in the host's
  // OnCollectionComplected or OnUploadError.
  void EnsureCollection();

 private:
  friend class base::RefCountedThreadSafe<CollectionImporter>;
  ~CollectionImporter() override;

  // What the service may hold of the collection before it is asked to
  // create it (again).
  enum class AtService {
    kNotMade,    // no create of it is known to have taken effect
    kMaybeMade,  // a create went out and its reply was lost (or it timed
                 // out after sending): the service may have made it, and a
                 // second create could make it twice
  };
  // The request on its way.
  enum class Asking { kNothing, kCreate, kLookUp };

  void OnGetCollection(const scoped_refptr<Protobuf::Collection>& collection);
  // Creates the collection on the service; an album that may be made
  // already is looked up first (LookUpOnServer).
  void CreateCollectionOnServer();
  // Asks the service whether it holds the collection: an album among its
  // own albums, an event by its id.
  void LookUpOnServer();
  void OnCollectionCreated(const scoped_refptr<Protobuf::Collection>& reply);
  // ReplyCollector::Owner: the create request or the look-up ended.
  void OnReplyCompleted(ReplyCollector* reply) override;
  void OnLookUpCompleted(ReplyCollector* reply);
  // The event's answer: its photo list (made), a refusal as gone (not made),
  // or nothing that tells (asked again at the next try).
  void OnEventLookUpCompleted(ReplyCollector* reply);

  Host* const m_host;
  ImportCache* const m_cache;
  WSWrapper* const m_transport;
  EventNotification* const m_hub;
  UniqueID m_collectionID;
  std::wstring m_name;
  UniqueID m_faceCandidate;
  scoped_refptr<ReplyCollector> m_request;
  bool m_createdInCache;
  bool m_isEvent;
  bool m_needsCheck;
  bool m_gone;
  // A cache read or a create request is on its way.
  bool m_checking;
  AtService m_atService = AtService::kNotMade;
  Asking m_asking = Asking::kNothing;

  DISALLOW_COPY_AND_ASSIGN(CollectionImporter);
};

}  // namespace Brindle

#endif  // CORE_TRANSFER_COLLECTION_IMPORTER_H_
