#ifndef CORE_NET_RESOURCE_LOADER_BRIDGE_H_
#define CORE_NET_RESOURCE_LOADER_BRIDGE_H_

#include <algorithm>
#include <string>

#include "base/basictypes.h"
#include "base/file_path.h"
#include "base/ref_counted.h"
#include "base/time.h"
#include "core/net/gurl.h"
#include "core/net/resource_response_info.h"
#include "core/net/upload_data.h"
#include "core/net/url_request_context.h"
#include "core/net/url_request_status.h"

namespace Transfer {

class SSLErrorHandler;

// The transport of one request on the network thread. Made on the client's
// thread from a RequestInfo; the body and extra header lines are appended
// before Start; Start, Cancel and ReadData run on the network thread, and
// every Peer callback is made there, synchronously.
//
// Flow control: after each OnReceivedData nothing more is read until the
// peer calls ReadData; the bytes stay valid until then.
class ResourceLoaderBridge {
 public:
  // What a request builder describes.
  struct RequestInfo {
    std::string method;  // "GET", "PUT", "POST", "DELETE"
    GURL url;
    GURL first_party_for_cookies;
    GURL referrer;
    std::string frame_origin;
    std::string main_frame_origin;
    // Header lines "Name: value" separated by "\n".
    std::string headers;
    std::string default_mime_type;
    // net::LOAD_* flags; LOAD_ENABLE_UPLOAD_PROGRESS (0x40) asks for
    // upload-progress reports.
    int load_flags = 0;
    // Sets the low-speed limit the transfer must keep.
    net::TransferKind transfer_kind = net::MESSAGE_TRANSFER;
    int requestor_pid = 0;
    int request_type = 0;
    int request_context = 0;
    int appcache_host_id = 0;
    int routing_id = 0;
    bool download_to_file = false;
    bool has_user_gesture = false;
  };

  // The receiver of a request's events (network thread).
  class Peer {
   public:
    virtual ~Peer() {}
    // Body bytes sent so far and the body's length.
    virtual void OnUploadProgress(uint64 position, uint64 size) = 0;
    // True follows the redirect (with *has_new_first_party_for_cookies set,
    // under *new_first_party_for_cookies); false cancels the request.
    virtual bool OnReceivedRedirect(const GURL& new_url, const ResourceResponseInfo& info,
                                    bool* has_new_first_party_for_cookies,
                                    GURL* new_first_party_for_cookies) = 0;
    virtual void OnReceivedResponse(const ResourceResponseInfo& info) = 0;
    // Never called: no request asks for its body in a file.
    virtual void OnDownloadedData(int len) = 0;
    // 1 to 16384 bytes; they stay untouched until ReadData.
    virtual void OnReceivedData(const char* data, int len) = 0;
    virtual void OnReceivedCachedMetadata(const char* data, int len) {}
    // Exactly once per started request, last.
    // The request's body, handed over as the request ends, just before
    // OnCompletedRequest: the network thread keeps no reference to it, so
    // it is freed where the peer lets it go, not on the thread every
    // transfer shares. Dropped there by default.
    virtual void TakeRequestBody(scoped_refptr<net::UploadData> body) {}
    virtual void OnCompletedRequest(const net::URLRequestStatus& status,
                                    const std::string& security_info,
                                    const base::Time& completion_time) = 0;
    virtual void OnSSLCertificateError(SSLErrorHandler* handler) = 0;
  };

  // The largest chunk handed to OnReceivedData.
  static constexpr int kReadBufferSize = 16384;

  virtual ~ResourceLoaderBridge() {}

  virtual void AppendUploadBytes(const char* data, int data_len) = 0;
  // |header_line| is "Name: value".
  virtual void AppendRequestHeader(const std::string& header_line) = 0;
  virtual void AppendUploadFileRange(const FilePath& file_path, uint64 offset, uint64 length,
                                     const base::Time& expected_modification_time) = 0;
  virtual bool Start(Peer* peer) = 0;
  virtual void Cancel() = 0;
  // 0 (highest) to 4 (idle); 3 unless set.
  virtual void SetPriority(int priority) = 0;
  virtual void ReadData() = 0;
  // Like AppendUploadBytes, taking the bytes over instead of copying them
  // (|data| is left empty). Before Start.
  virtual void AppendUploadString(std::string* data) {
    AppendUploadBytes(data->data(), static_cast<int>(data->size()));
    data->clear();
  }
  // |length| bytes of |bytes| from |offset|, sent from the block itself
  // (which nobody changes while the request holds it). Before Start.
  virtual void AppendUploadSharedBytes(scoped_refptr<base::RefCountedString> bytes, uint64 offset,
                                       uint64 length) {
    std::string copy;
    if (bytes && offset < bytes->size())
      copy.assign(bytes->data(), offset, std::min<uint64>(length, bytes->size() - offset));
    AppendUploadString(&copy);
  }

  // A new bridge for |request_info|; the caller owns it.
  static ResourceLoaderBridge* Create(const RequestInfo& request_info);

 protected:
  ResourceLoaderBridge() {}

 private:
  DISALLOW_COPY_AND_ASSIGN(ResourceLoaderBridge);
};

}  // namespace Transfer

#endif  // CORE_NET_RESOURCE_LOADER_BRIDGE_H_
