#ifndef CORE_COLLECTIONIMPORTER_H_
#define CORE_COLLECTIONIMPORTER_H_

#include <string>

#include "base/basictypes.h"
#include "base/ref_counted.h"
#include "core/Net/ws_client.h"
#include "core/proto/message_ref.h"
#include "core/unique_id.h"

namespace Brindle {

class CollectionImporter;

// The reply consumer of one create request of a collection importer.
class CollectionImporterDelegate final
    : public Transfer::WSResponseDelegate,
      public base::RefCountedThreadSafe<CollectionImporterDelegate> {
 public:
  explicit CollectionImporterDelegate(CollectionImporter* owner);

  void SetClient(Transfer::WSClient* client) { m_client = client; }
  // Forgets the owner: nothing more reaches it.
  void Detach() { m_owner = nullptr; }

  // Transfer::WSResponseDelegate
  void OnReceivedResponse(const Transfer::ResourceResponseInfo& info) override;
  void OnReceivedMessage(const std::string& name,
                         const scoped_refptr<google::protobuf::Message>& message) override;
  void OnReceivedSertor(const std::string& name, const std::string& content_type,
                        int32 length) override;
  void OnCompletedRequest(const net::URLRequestStatus& status, const std::string& security_info,
                          const base::Time& completion_time) override;
  void OnSSLCertificateError(Transfer::SSLErrorHandler* handler) override;

  int32 status_code() const { return m_statusCode; }
  bool got_collection() const { return m_gotCollection; }

 private:
  friend class base::RefCountedThreadSafe<CollectionImporterDelegate>;
  ~CollectionImporterDelegate();

  CollectionImporter* m_owner;
  scoped_refptr<Transfer::WSClient> m_client;
  int32 m_statusCode;
  bool m_gotCollection;  // a usable collection came with the reply

  DISALLOW_COPY_AND_ASSIGN(CollectionImporterDelegate);
};

// The album or event the photos of one import request (or of one run of
// restored uploads) go into: creates it in the cache at the first import and
// on the service before the first upload, and remembers when it is gone.
// Created on the Worker thread; CreateCollectionInCache runs on the Importer
// thread, everything else on the Worker thread.
class CollectionImporter : public base::RefCountedThreadSafe<CollectionImporter> {
 public:
  CollectionImporter(const UniqueID& collection_id, const std::wstring& name,
                     bool created_in_cache, bool is_event);

  const UniqueID& CollectionID() const { return m_collectionID; }

  // Importer thread: creates the collection locally; |photo_id| becomes the
  // face candidate.
  void CreateCollectionInCache(const UniqueID& photo_id);
  // Worker: settles the collection on the service; ends in
  // PhotoImporter::OnCollectionComplected or PhotoImporter::OnUploadError.
  void EnsureCollection();
  void OnGetCollection(const scoped_refptr<Protobuf::Collection>& collection);
  void CreateCollectionOnServer();
  void OnCollectionCreated(const scoped_refptr<Protobuf::Collection>& reply);
  void OnCompletedRequest(int32 status_code, CollectionImporterDelegate* delegate);

  UniqueID m_collectionID;
  std::wstring m_name;
  UniqueID m_faceCandidate;
  scoped_refptr<CollectionImporterDelegate> m_delegate;
  bool m_createdInCache;
  bool m_isEvent;
  bool m_needsCheck;
  bool m_gone;
  // A cache read or a create request is on its way.
  bool m_checking;

 private:
  friend class base::RefCountedThreadSafe<CollectionImporter>;
  ~CollectionImporter();

  DISALLOW_COPY_AND_ASSIGN(CollectionImporter);
};

}  // namespace Brindle

#endif  // CORE_COLLECTIONIMPORTER_H_
