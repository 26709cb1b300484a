#ifndef CORE_NET_WS_CLIENT_H_
#define CORE_NET_WS_CLIENT_H_

#include <atomic>
#include <deque>
#include <memory>
#include <string>

#include "base/basictypes.h"
#include "base/caller_loop.h"
#include "base/lock.h"
#include "base/message_loop.h"
#include "base/message_loop_proxy.h"
#include "base/ref_counted.h"
#include "base/time.h"
#include "core/net/resource_loader_bridge.h"
#include "core/net/resource_response_info.h"
#include "core/net/ssl_error_handler.h"
#include "core/net/url_request_status.h"
#include "core/proto/message_ref.h"

class ImagePackageParser;
class ImagePackageSource;
class TransferEncryptor;

namespace Transfer {

// What hears the replies of a WSClient, on the loop that started it. Every
// operation does nothing unless implemented. Implementations carry their
// own thread-safe count; the starter keeps the delegate alive until
// OnCompletedRequest (the client holds only a plain pointer). A delegate
// that goes away earlier calls Cancel and DetachDelegate on its client.
class WSResponseDelegate {
 public:
  virtual void OnUploadProgress(uint64 position, uint64 size) {}
  // The response head (before any body).
  virtual void OnReceivedResponse(const ResourceResponseInfo& info) {}
  // A protocol-buffer reply, or a message sector of an image package (then
  // |name| is the sector's name).
  virtual void OnReceivedMessage(const std::string& name,
                                 const scoped_refptr<google::protobuf::Message>& message) {}
  // A sector of an image package begins.
  virtual void OnReceivedSertor(const std::string& name, const std::string& content_type,
                                int32 length) {}
  // A raw sector of an image package is complete.
  virtual void OnRawdataCompleted(std::string name) {}
  // Raw reply bytes (a raw reply's body, or a piece of a raw sector).
  virtual void OnReceivedData(const char* data, int32 length) {}
  // The reply body could not be used.
  virtual void OnReceivedWrongData() {}
  // Always the last call.
  virtual void OnCompletedRequest(const net::URLRequestStatus& status,
                                  const std::string& security_info,
                                  const base::Time& completion_time) {}
  // The server's certificate was rejected; the request then fails.
  virtual void OnSSLCertificateError(SSLErrorHandler* handler) {}

 protected:
  ~WSResponseDelegate() {}
};

// One request to the web service: built by the request factory, started on
// any thread with a message loop, sent on the network thread, and answered
// on the starting loop, sorted by content type: image packages are cut into
// sectors, protocol-buffer replies ("protobuf-type") are deciphered under the
// transfer key and parsed, anything else is passed on raw.
//
// Every reply ends. What one reply may deliver in all has a cap
// (SetMaxReplyBytes; kMaxKeptReplyBytes unless set), and what it makes the
// client keep in memory has one too: a protocol-buffer body, a raw body the
// caller keeps, and a message sector of an image package at most
// kMaxKeptReplyBytes, a package header at most kMaxPackageHeaderBytes. A
// reply whose head or package header announces more fails there
// (ERR_RESPONSE_BODY_TOO_BIG); one that streams past a cap is wrong data,
// and the request is cancelled and completes with that error. An image
// package ends with its last sector: bytes the service sends after it are
// refused, and the request completes there with the whole package.
class WSClient : public ResourceLoaderBridge::Peer, public base::RefCountedThreadSafe<WSClient> {
 public:
  static constexpr int64 kMaxKeptReplyBytes = 64 * 1024 * 1024;
  static constexpr int64 kMaxPackageHeaderBytes = 1024 * 1024;

  // |transfer_key| may be null: bodies are then sent and read unchanged.
  WSClient(const ResourceLoaderBridge::RequestInfo& request_info, TransferEncryptor* transfer_key);

  // Bodies, appended in this order: package, message, raw bytes. Set before
  // Start and not changed afterwards (they are read on the network thread;
  // the raw bytes move into the request when it starts).
  void SetUploadMessage(google::protobuf::Message* message);
  void SetUploadPackage(ImagePackageSource* package);
  void SetUploadData(std::string data);
  // Raw bytes too: |length| bytes of |bytes| from |offset|, sent from the
  // block itself without a copy (unless the transfer key enciphers them),
  // instead of raw bytes set with SetUploadData. Nobody may change the
  // block while the request holds it.
  void SetUploadBytes(scoped_refptr<base::RefCountedString> bytes, uint64 offset, uint64 length);
  // 0 (highest) to 4 (idle); 3 unless set.
  void SetPriority(int32 priority);
  // Decipher a raw reply at completion / keep a raw reply in GetResponseData.
  void SetDecryptRawData(bool decrypt) { m_decryptRawData = decrypt; }
  void SetKeepRawData(bool keep) { m_keepRawData = keep; }
  // The most body bytes the reply may deliver in all (before Start).
  void SetMaxReplyBytes(int64 bytes) { m_maxReplyBytes = bytes; }
  int64 max_reply_bytes() const { return m_maxReplyBytes; }

  // Starts the request; replies come to |delegate| on the calling thread's
  // loop. False when the network thread can't be had (the delegate then
  // hears nothing).
  bool Start(WSResponseDelegate* delegate);
  // Any thread. No network event is forwarded afterwards; a cancelled
  // request may never deliver OnCompletedRequest.
  void Cancel();
  // On the owner loop: no later event reaches the delegate.
  void DetachDelegate();

  // The accumulated reply body (owner loop).
  const std::string& GetResponseData() const { return m_responseData; }
  // Decipher / encipher in place under the transfer key; false without a
  // key (|data| unchanged) or when the cipher fails.
  bool DecryptData(std::string* data);
  bool EncryptData(std::string* data);

  // What the request factory made.
  const ResourceLoaderBridge::RequestInfo& request_info() const { return m_requestInfo; }
  TransferEncryptor* transfer_key() const { return m_transferKey.get(); }
  google::protobuf::Message* upload_message() const { return m_uploadMessage.get(); }
  ImagePackageSource* upload_package() const { return m_uploadPackage.get(); }
  const std::string& upload_data() const { return m_uploadData; }

  // ResourceLoaderBridge::Peer (network thread).
  void OnUploadProgress(uint64 position, uint64 size) override;
  bool OnReceivedRedirect(const GURL& new_url, const ResourceResponseInfo& info,
                          bool* has_new_first_party_for_cookies,
                          GURL* new_first_party_for_cookies) override;
  void OnReceivedResponse(const ResourceResponseInfo& info) override;
  void OnDownloadedData(int len) override;
  void OnReceivedData(const char* data, int len) override;
  void OnReceivedCachedMetadata(const char* data, int len) override {}
  void OnCompletedRequest(const net::URLRequestStatus& status, const std::string& security_info,
                          const base::Time& completion_time) override;
  void OnSSLCertificateError(SSLErrorHandler* handler) override;
  void TakeRequestBody(scoped_refptr<net::UploadData> body) override;

 private:
  friend class base::RefCountedThreadSafe<WSClient>;
  ~WSClient() override;

  // Network thread.
  void StartOnIOThread();
  void CancelOnIOThread();
  void ReadDataOnIOThread();
  void FlushChunksOnIOThread();
  void FailOnIOThread(int error);
  void ReleaseIOReference();

  // Owner loop.
  void NotifyUploadProgress(uint64 position, uint64 size);
  void NotifyReceivedResponse(const ResourceResponseInfo& info);
  void NotifyReceiveData(const std::string& chunk);
  void DrainChunks();
  void NotifyCompletedRequest(const net::URLRequestStatus& status, const std::string& security_info,
                              const base::Time& completion_time);
  void NotifySSLCertificateError(scoped_refptr<SSLErrorHandler> handler);
  // Reads one piece of an image package; the request may end on the way.
  void WalkPackage(const char* data, size_t len);
  void HandlePackageStep(const char* piece, size_t consumed);
  // The package header arrived: false (and the request ends) when the
  // package it announces is larger than the reply's cap.
  bool CheckAnnouncedPackage();
  // The package is whole and bytes follow it: they are refused and the
  // request completes here.
  void EndAtPackageEnd();
  void SectorCompleted();
  void BuildReplyMessage();
  void DeliverFailedCompletion(int error);
  // Appends to m_responseData within its cap; past it the reply is wrong
  // data and the request ends (false).
  bool KeepReplyBytes(const char* data, size_t length);
  // The request ends with ERR_RESPONSE_BODY_TOO_BIG: |what| (|size| bytes)
  // is past its cap. |wrong_data| tells the delegate first.
  void FailTooBig(const char* what, int64 size, bool wrong_data);

  std::unique_ptr<ResourceLoaderBridge> m_loaderBridge;
  WSResponseDelegate* m_delegate;
  scoped_refptr<ImagePackageSource> m_uploadPackage;
  scoped_refptr<google::protobuf::Message> m_uploadMessage;
  std::string m_uploadData;
  scoped_refptr<base::RefCountedString> m_uploadBytes;
  uint64 m_uploadBytesOffset = 0;
  uint64 m_uploadBytesLength = 0;
  // The loop that called Start: every reply event runs there.
  CallerLoop m_ownerLoop;
  std::unique_ptr<ImagePackageParser> m_imagePackageParser;
  std::string m_responseData;
  std::string m_replyType;
  scoped_refptr<TransferEncryptor> m_transferKey;
  bool m_isProtobufReply;
  bool m_announceSector;
  bool m_decryptRawData;
  bool m_keepRawData;
  int64 m_maxReplyBytes = kMaxKeptReplyBytes;
  // Body bytes that reached the owner loop.
  int64 m_receivedBytes = 0;
  // Written by Cancel on any thread, read on the network thread.
  std::atomic<bool> m_didCancel;

  const ResourceLoaderBridge::RequestInfo m_requestInfo;
  scoped_refptr<base::MessageLoopProxy> m_ioProxy;
  std::atomic<bool> m_started;
  // Network thread: the URL the request is at now, whether the bridge was
  // started, and the reference that keeps the client alive while the
  // bridge may still call it.
  GURL m_currentUrl;
  bool m_bridgeStarted;
  bool m_hasBody;
  scoped_refptr<WSClient> m_ioReference;
  // The body sent, handed back as the request ended: freed with the
  // client, where its owner lets it go after the answer, never on the
  // network thread while the owner waits for that answer.
  scoped_refptr<net::UploadData> m_sentBody;
  // Chunks copied on the network thread and not yet taken by the owner
  // loop. The next chunk is asked for at once while fewer than
  // kReadWindow are on their way; otherwise the owner loop asks when it
  // takes one. Memory stays bounded and a slow owner slows the transfer.
  static constexpr int kReadWindow = 32;
  std::atomic<int> m_chunksInFlight;
  // Chunks handed from the network thread to the owner loop; one posted
  // DrainChunks takes all that have arrived by the time it runs.
  base::Lock m_chunkLock;
  std::deque<std::string> m_chunks;
  bool m_drainPosted = false;
  // Network thread: a chunk arrived during the current ReadData.
  bool m_deliveredInRead = false;

  DISALLOW_COPY_AND_ASSIGN(WSClient);
};

}  // namespace Transfer

#endif  // CORE_NET_WS_CLIENT_H_
