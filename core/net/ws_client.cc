/*
 * Carries one HTTP request from the loop that called Start to the network thread and brings its
 * reply back to a delegate on that first loop. The body is set before Start; StartOnIOThread then
 * serialises and enciphers it and hands it to the bridge. Reply chunks gather in m_chunks under
 * m_chunkLock, and one posted DrainChunks moves them to the owner loop, where they go to the
 * package parser, the kept buffer or straight to the delegate. m_chunksInFlight holds reading back
 * when the owner loop falls behind. Posted tasks and m_ioReference keep the client alive while
 * either thread still needs it.
 */
#include "core/net/ws_client.h"

#include <strings.h>

#include <algorithm>
#include <utility>

#include "base/logging.h"
#include "base/once_closure.h"
#include "base/string_number_conversions.h"
#include "core/net/image_package_build.h"
#include "core/net/image_package_parser.h"
#include "core/net/io_thread.h"
#include "core/net/net_errors.h"
#include "core/net/transfer_encryptor.h"

namespace Transfer {

namespace {

const char kProtobufContentType[] = "application/vnd.google.protobuf";
const char kImagePackageContentType[] = "image/package";
// Used both ways: set on a package upload, and read from a reply to learn how many of its first
// bytes are the package's header.
const char kPackageHeaderLength[] = "Package-header-length";

bool EqualsIgnoreCase(const std::string& a, const char* b) { return strcasecmp(a.c_str(), b) == 0; }

// Writes an upload package into a request's body.
class ImagePackageBuildDelegateImp : public ImagePackageBuildDelegate {
 public:
  // The bridge is borrowed and must outlive this object, which StartOnIOThread keeps on its stack
  // just for the Build call.
  explicit ImagePackageBuildDelegateImp(ResourceLoaderBridge* loader_bridge)
      : m_loaderBridge(loader_bridge) {
    CHECK(m_loaderBridge);
  }
  void AppendBytes(const char* data, int length) override {
    if (m_loaderBridge) m_loaderBridge->AppendUploadBytes(data, length);
  }
  void AppendFileRange(const FilePath& path, int length,
                       const base::Time& expected_modification_time) override {
    // A negative length would turn into a huge range once cast to uint64, so it is skipped. The
    // range starts at the file's first byte.
    if (m_loaderBridge && length >= 0)
      m_loaderBridge->AppendUploadFileRange(path, 0, static_cast<uint64>(length),
                                            expected_modification_time);
  }

 private:
  ResourceLoaderBridge* m_loaderBridge;
};

}  // namespace

// The bridge is created here but started later, on the network thread. m_currentUrl begins as the
// request's URL and moves on with each redirect that is accepted.
WSClient::WSClient(const ResourceLoaderBridge::RequestInfo& request_info,
                   TransferEncryptor* transfer_key)
    : m_loaderBridge(ResourceLoaderBridge::Create(request_info)),
      m_delegate(nullptr),
      m_transferKey(transfer_key),
      m_isProtobufReply(false),
      m_announceSector(true),
      m_decryptRawData(false),
      m_keepRawData(false),
      m_didCancel(false),
      m_requestInfo(request_info),
      m_started(false),
      m_currentUrl(request_info.url),
      m_bridgeStarted(false),
      m_hasBody(false),
      m_chunksInFlight(0) {}

// A client may go only after Cancel or once its delegate is cleared, by DetachDelegate or by the
// final notification. Otherwise a delegate would still be waiting for an end that can't come.
WSClient::~WSClient() { CHECK(m_didCancel || !m_delegate); }

// Serialising happens later, on the network thread, so the caller must not change the message once
// Start was called.
void WSClient::SetUploadMessage(google::protobuf::Message* message) {
  CHECK(!m_delegate);
  m_uploadMessage = message;
}

// The package is built into the request on the network thread and released there right afterwards.
void WSClient::SetUploadPackage(ImagePackageSource* package) {
  CHECK(!m_delegate) << "在Start()之前，SetUploadPackage()";
  m_uploadPackage = package;
}

// An empty string counts as no body at all.
void WSClient::SetUploadData(std::string data) {
  CHECK(!m_delegate);
  m_uploadData = std::move(data);
}

void WSClient::SetUploadBytes(scoped_refptr<base::RefCountedString> bytes, uint64 offset,
                              uint64 length) {
  CHECK(!m_delegate);
  const uint64 size = bytes ? bytes->size() : 0;
  // The range is clamped to the block. With 10 bytes, offset 8 and length 100 leave 2 bytes;
  // offset 20 becomes 10 and leaves none, and then the block is dropped and the request has no
  // body from it. A null block counts as size 0.
  m_uploadBytesOffset = std::min(offset, size);
  m_uploadBytesLength = std::min(length, size - m_uploadBytesOffset);
  m_uploadBytes = m_uploadBytesLength > 0 ? std::move(bytes) : nullptr;
}

void WSClient::SetPriority(int32 priority) {
  if (CHECKED(m_loaderBridge)) m_loaderBridge->SetPriority(priority);
}

// Returns false when the request won't run, and the delegate then hears nothing. A client runs one
// request in its life: m_started stays set after the request ends, so a second Start is refused.
bool WSClient::Start(WSResponseDelegate* delegate) {
  CHECK(!m_delegate);
  if (m_delegate || m_started) return false;
  // Remembers the calling thread's loop, to which the later notifications are posted; without a
  // loop no reply could be delivered.
  m_ownerLoop = CallerLoop::Current();
  if (!m_ownerLoop) {
    LOG(ERROR) << "A request must be started on a thread with a message loop.";
    return false;
  }
  if (!EnsureIOThread()) {
    // Shut down already (or the thread could not start, logged there).
    LOG(WARNING) << "No network thread: the request is not sent.";
    return false;
  }
  m_ioProxy = GetIOThreadProxy();
  if (!m_ioProxy) return false;
  m_delegate = delegate;
  m_started = true;
  // The task holds a reference, so the client lives until StartOnIOThread has run even if the
  // caller lets go of it at once.
  if (!m_ioProxy->PostTask(FROM_HERE,
                           [self = scoped_refptr<WSClient>(this)] { self->StartOnIOThread(); })) {
    // The delegate will hear nothing.
    m_delegate = nullptr;
    return false;
  }
  return true;
}

void WSClient::Cancel() {
  // Set before the task is posted, so that the network thread stops forwarding without waiting for
  // the bridge to be cancelled. Notifications already posted to the owner loop still reach the
  // delegate; DetachDelegate is what silences those.
  m_didCancel = true;
  if (m_started)
    m_ioProxy->PostTask(FROM_HERE,
                        [self = scoped_refptr<WSClient>(this)] { self->CancelOnIOThread(); });
}

// Silences the client but leaves the transfer running; the next chunk that NotifyReceiveData sees
// without a delegate cancels it.
void WSClient::DetachDelegate() { m_delegate = nullptr; }

// Without a key it returns false and leaves the data alone. With a key the swap happens on failure
// too, so the caller has lost its input then and must not go on using the result.
bool WSClient::DecryptData(std::string* data) {
  if (!m_transferKey) return false;
  std::string plain;
  bool ok = m_transferKey->Decrypt(*data, &plain);
  data->swap(plain);
  return ok;
}

// Works in place like DecryptData. The callers drop the bytes when it fails, so a body that failed
// to encipher is never appended.
bool WSClient::EncryptData(std::string* data) {
  if (!m_transferKey) return false;
  std::string cipher;
  bool ok = m_transferKey->Encrypt(*data, &cipher);
  data->swap(cipher);
  return ok;
}

// ---------------------------------------------------------------------------
// Network thread

void WSClient::StartOnIOThread() {
  // The bridge may call us until it has reported the end of the request.
  m_ioReference = this;
  // Worked out before the body parts are consumed below, because OnReceivedRedirect asks for it
  // later, when these members are already empty.
  m_hasBody = m_uploadPackage || m_uploadMessage || !m_uploadData.empty() || m_uploadBytes;

  // The parts are appended in a fixed order: package, message, raw data, shared bytes. The first
  // one to fail clears this flag and the rest are skipped.
  bool body_ok = true;
  if (m_uploadPackage) {
    ImagePackageBuildDelegateImp sink(m_loaderBridge.get());
    if (ImagePackageBuild::Build(m_uploadPackage.get(), &sink)) {
      m_loaderBridge->AppendRequestHeader(std::string(kPackageHeaderLength) + ":" +
                                          base::Int64ToString(m_uploadPackage->header_length()));
    } else {
      LOG(ERROR) << "Upload package could not be built.";
      body_ok = false;
    }
    m_uploadPackage = nullptr;
  }
  // The message is serialised first and enciphered as a whole; without a transfer key the
  // serialised bytes go as they are.
  if (body_ok && m_uploadMessage) {
    std::string bytes;
    if (!Protobuf::SerializeMessage(*m_uploadMessage, &bytes)) {
      LOG(ERROR) << "Upload message could not be serialised.";
      body_ok = false;
    } else if (m_transferKey && !EncryptData(&bytes)) {
      LOG(ERROR) << "Encrypt error";
      body_ok = false;
    } else {
      m_loaderBridge->AppendUploadString(&bytes);
    }
  }
  if (body_ok && !m_uploadData.empty()) {
    // The raw body moves into the request (it is large for photo uploads).
    std::string bytes;
    bytes.swap(m_uploadData);
    if (m_transferKey && !EncryptData(&bytes)) {
      LOG(ERROR) << "Encrypt error";
      body_ok = false;
    } else {
      m_loaderBridge->AppendUploadString(&bytes);
    }
  }
  if (body_ok && m_uploadBytes) {
    scoped_refptr<base::RefCountedString> block;
    block.swap(m_uploadBytes);
    if (m_transferKey) {
      // Enciphered into bytes of its own.
      std::string bytes(block->data(), static_cast<size_t>(m_uploadBytesOffset),
                        static_cast<size_t>(m_uploadBytesLength));
      if (!EncryptData(&bytes)) {
        LOG(ERROR) << "Encrypt error";
        body_ok = false;
      } else {
        m_loaderBridge->AppendUploadString(&bytes);
      }
    } else {
      // With no key nothing has to change in the bytes, so the block itself is passed with its
      // range instead of a copy of that range.
      m_loaderBridge->AppendUploadSharedBytes(std::move(block), m_uploadBytesOffset,
                                              m_uploadBytesLength);
    }
  }
  if (!body_ok) {
    // A body that can't be made as it should be is never sent.
    FailOnIOThread(net::ERR_FAILED);
    return;
  }
  // A cancel that came before this task must be caught here, because CancelOnIOThread does nothing
  // for a bridge that has not started. One that comes after this check posts its task behind this
  // one and finds m_bridgeStarted set.
  if (m_didCancel) {
    ReleaseIOReference();
    return;
  }
  if (!m_loaderBridge->Start(this)) {
    FailOnIOThread(net::ERR_FAILED);
    return;
  }
  // Until this is set, CancelOnIOThread and ReadDataOnIOThread leave the bridge alone.
  m_bridgeStarted = true;
}

// Ends a request whose bridge did not start: the failure is posted as the completion, unless the
// client was cancelled, and the network thread's reference is given up.
void WSClient::FailOnIOThread(int error) {
  if (!m_didCancel) {
    m_ownerLoop.Post(FROM_HERE, [self = scoped_refptr<WSClient>(this),
                                 arg1 = net::URLRequestStatus(net::URLRequestStatus::FAILED, error),
                                 arg2 = std::string(), arg3 = base::Time()] {
      self->NotifyCompletedRequest(arg1, arg2, arg3);
    });
  }
  ReleaseIOReference();
}

void WSClient::ReleaseIOReference() {
  // Several paths end a request, so a second call finds the reference gone and does nothing.
  if (!m_ioReference) return;
  // Dropped from a task of its own, never inside a bridge callback.
  scoped_refptr<WSClient> reference;
  reference.swap(m_ioReference);
  MessageLoop* loop = MessageLoop::current();
  if (loop) loop->PostTask(FROM_HERE, [held = std::move(reference)] {});
}

void WSClient::CancelOnIOThread() {
  if (m_bridgeStarted) m_loaderBridge->Cancel();
}

void WSClient::ReadDataOnIOThread() {
  // ReadData may call OnReceivedData before it returns, which sets this flag and has then already
  // arranged the next read or a flush. If it stays false no data was ready, and the gathered
  // chunks must not wait for more.
  m_deliveredInRead = false;
  if (m_bridgeStarted) m_loaderBridge->ReadData();
  // Nothing more right now: hand over what has gathered.
  if (!m_deliveredInRead) FlushChunksOnIOThread();
}

void WSClient::FlushChunksOnIOThread() {
  bool post = false;
  {
    base::AutoLock lock(m_chunkLock);
    // At most one drain is queued at a time. It takes whatever is in m_chunks when it runs, so
    // chunks added after the post travel with it and need no task of their own.
    if (!m_chunks.empty() && !m_drainPosted) post = m_drainPosted = true;
  }
  if (post && !m_ownerLoop.Post(FROM_HERE,
                                [self = scoped_refptr<WSClient>(this)] { self->DrainChunks(); })) {
    // The owner loop is gone: nobody takes the body, so stop the transfer
    // (from a task: we may be inside a bridge callback).
    m_didCancel = true;
    MessageLoop::current()->PostTask(
        FROM_HERE, [self = scoped_refptr<WSClient>(this)] { self->CancelOnIOThread(); });
  }
}

void WSClient::OnUploadProgress(uint64 position, uint64 size) {
  if (m_didCancel) return;
  m_ownerLoop.Post(FROM_HERE, [self = scoped_refptr<WSClient>(this), position, size] {
    self->NotifyUploadProgress(position, size);
  });
}

bool WSClient::OnReceivedRedirect(const GURL& new_url, const ResourceResponseInfo& info,
                                  bool* has_new_first_party_for_cookies,
                                  GURL* new_first_party_for_cookies) {
  // Redirects are followed only where they can't leak or downgrade:
  // http(s) targets only, never from https to http, and a request that
  // carries a body or changes data (PUT, POST, DELETE) stays on its origin.
  if (!new_url.is_valid() || !new_url.SchemeIsHTTPOrHTTPS()) {
    LOG(WARNING) << "Redirect to a non-http(s) URL refused.";
    return false;
  }
  if (m_currentUrl.SchemeIsSecure() && !new_url.SchemeIsSecure()) {
    LOG(WARNING) << "Redirect from https to http refused: " << new_url.SpecForLogging();
    return false;
  }
  const std::string& method = m_requestInfo.method;
  // Whatever is not GET or HEAD counts as changing data, even with an empty body. The method is
  // the one the request was made with.
  bool changes_data = !(EqualsIgnoreCase(method, "GET") || EqualsIgnoreCase(method, "HEAD"));
  bool has_body = m_hasBody || changes_data;
  if (has_body && !m_currentUrl.IsSameOriginWith(new_url)) {
    LOG(WARNING) << "Cross-origin redirect of a " << method
                 << " request refused: " << new_url.SpecForLogging();
    return false;
  }
  // The next redirect is judged against this hop and not the first URL: after http to https, a
  // further step back to http is refused.
  m_currentUrl = new_url;
  return true;
}

void WSClient::OnReceivedResponse(const ResourceResponseInfo& info) {
  if (m_didCancel) return;
  m_ownerLoop.Post(FROM_HERE, [self = scoped_refptr<WSClient>(this), info] {
    self->NotifyReceivedResponse(info);
  });
}

// The body is taken through OnReceivedData alone, so a bridge that reports data this way breaks
// the contract.
void WSClient::OnDownloadedData(int len) { CHECK(false) << "Not support"; }

void WSClient::OnReceivedData(const char* data, int len) {
  if (m_didCancel) return;
  // Copied here, so the bridge's buffer is free again at once; the owner
  // loop hands this copy to the delegate. Chunks that arrive back to back
  // travel to the owner loop together: they are handed over when the data
  // pauses, when half the window has gathered, or when the window is full.
  size_t gathered = 0;
  {
    base::AutoLock lock(m_chunkLock);
    m_chunks.emplace_back(data, static_cast<size_t>(len));
    gathered = m_chunks.size();
  }
  // Tells ReadDataOnIOThread, which may be the caller further up the stack, that it need not
  // flush.
  m_deliveredInRead = true;
  if (gathered >= kReadWindow / 2) FlushChunksOnIOThread();
  // The count includes this chunk. If the window were 8, the first seven unclaimed chunks would
  // each ask for another read and the eighth would not; reading then rests until NotifyReceiveData
  // takes the count from 8 to 7.
  if (m_chunksInFlight.fetch_add(1) + 1 < kReadWindow) {
    // Not from inside the bridge's callback: from a task of our own.
    MessageLoop::current()->PostTask(
        FROM_HERE, [self = scoped_refptr<WSClient>(this)] { self->ReadDataOnIOThread(); });
  } else {
    FlushChunksOnIOThread();
  }
}

void WSClient::OnCompletedRequest(const net::URLRequestStatus& status,
                                  const std::string& security_info,
                                  const base::Time& completion_time) {
  // Flushed before the completion is posted, so that the drain stands ahead of it in the owner
  // loop's queue and the delegate gets the last bytes before the end.
  FlushChunksOnIOThread();
  if (!m_didCancel) {
    m_ownerLoop.Post(
        FROM_HERE, [self = scoped_refptr<WSClient>(this), status, security_info, completion_time] {
          self->NotifyCompletedRequest(status, security_info, completion_time);
        });
  }
  ReleaseIOReference();
}

void WSClient::TakeRequestBody(scoped_refptr<net::UploadData> body) {
  m_sentBody = std::move(body);
}

void WSClient::OnSSLCertificateError(SSLErrorHandler* handler) {
  if (m_didCancel) return;
  // The task holds a reference to the handler, which keeps it alive until the delegate has been
  // called.
  m_ownerLoop.Post(FROM_HERE, [self = scoped_refptr<WSClient>(this),
                               arg = scoped_refptr<SSLErrorHandler>(handler)] {
    self->NotifySSLCertificateError(arg);
  });
}

// ---------------------------------------------------------------------------
// Owner loop

void WSClient::NotifyUploadProgress(uint64 position, uint64 size) {
  if (m_delegate) m_delegate->OnUploadProgress(position, size);
}

void WSClient::NotifySSLCertificateError(scoped_refptr<SSLErrorHandler> handler) {
  if (m_delegate) m_delegate->OnSSLCertificateError(handler.get());
}

void WSClient::NotifyReceivedResponse(const ResourceResponseInfo& info) {
  std::string header_length;
  int length = 0;
  // A reply counts as a package only if its type says so and its header length is present and a
  // number. Otherwise its bytes go to the delegate as raw data.
  const bool package = EqualsIgnoreCase(info.mime_type, kImagePackageContentType) && info.headers &&
                       info.headers->GetNormalizedHeader(kPackageHeaderLength, &header_length) &&
                       base::StringToInt(header_length, &length);
  const bool protobuf = !package && EqualsIgnoreCase(info.mime_type, kProtobufContentType);
  // A reply announced past its cap ends here; so does one whose package
  // header alone would pass what is kept in memory.
  if (package && length > kMaxPackageHeaderBytes) {
    // Passes false because the delegate has not been given a response yet, so there is no data to
    // call wrong; it hears just the failed completion.
    FailTooBig("package header", length, false);
    return;
  }
  // A reply gathered whole in memory gets the smaller of the two caps. A package does not by
  // itself, since its message sectors are checked against the kept cap one by one.
  const int64 cap =
      protobuf || m_keepRawData ? std::min(m_maxReplyBytes, kMaxKeptReplyBytes) : m_maxReplyBytes;
  // Checks only what the reply announces; NotifyReceiveData counts the bytes that really arrive.
  if (info.content_length > cap) {
    FailTooBig("reply", info.content_length, false);
    return;
  }
  if (m_delegate) m_delegate->OnReceivedResponse(info);
  if (package) {
    m_imagePackageParser = std::make_unique<ImagePackageParser>(length);
    return;
  }
  if (protobuf) {
    // The whole body is one message, so it is gathered in m_responseData and parsed at completion.
    // Its type comes from a header, while in a package each sector names its own.
    m_isProtobufReply = true;
    m_replyType.clear();
    if (info.headers) info.headers->GetNormalizedHeader("protobuf-type", &m_replyType);
  }
}

void WSClient::DrainChunks() {
  std::deque<std::string> chunks;
  {
    base::AutoLock lock(m_chunkLock);
    // The queue is emptied under the lock but delivered outside it, so the network thread can add
    // chunks while the delegate works. Clearing m_drainPosted in the same locked step makes the
    // next chunk's flush post a new drain, and none is left behind.
    chunks.swap(m_chunks);
    m_drainPosted = false;
  }
  // Goes on even when the delegate is lost midway, because each chunk must still be taken off
  // m_chunksInFlight.
  for (const std::string& chunk : chunks) NotifyReceiveData(chunk);
}

// The subtraction gives the count before it, which equals the window only when the network thread
// has stopped reading. So just the chunk that reopens a full window posts a read, and the others
// don't start a second chain of reads.
void WSClient::NotifyReceiveData(const std::string& copy) {
  // The chunk is taken: when the network thread waits for that, ask for more.
  if (m_chunksInFlight.fetch_sub(1) == kReadWindow)
    m_ioProxy->PostTask(FROM_HERE,
                        [self = scoped_refptr<WSClient>(this)] { self->ReadDataOnIOThread(); });
  if (!m_delegate) {
    // Nobody listens any more: stop the transfer instead of stalling it.
    Cancel();
    return;
  }
  const int len = static_cast<int>(copy.size());
  m_receivedBytes += static_cast<int64>(copy.size());
  if (m_receivedBytes > m_maxReplyBytes) {
    FailTooBig("reply", m_receivedBytes, true);
    return;
  }
  if (m_isProtobufReply) {
    KeepReplyBytes(copy.data(), copy.size());
    return;
  }
  // Kept raw data is also forwarded below. A false result means the request has already ended and
  // the delegate is gone.
  if (m_keepRawData && !KeepReplyBytes(copy.data(), copy.size())) return;
  if (m_imagePackageParser) {
    WalkPackage(copy.data(), copy.size());
  } else {
    m_delegate->OnReceivedData(copy.data(), len);
  }
}

// Feeds one chunk to the parser step by step, since a chunk may hold the end of one sector and the
// start of the next. Each Parse tells how many bytes it used, and its status tells what they were.
// The loop tests m_delegate again because a step can end the request.
void WSClient::WalkPackage(const char* data, size_t len) {
  ImagePackageParser* parser = m_imagePackageParser.get();
  size_t done = 0;
  while (m_delegate) {
    const bool had_header = parser->header() != nullptr;
    size_t consumed = parser->Parse(data + done, len - done);
    if (parser->status() == ImagePackage::STA_ERROR) {
      m_delegate->OnReceivedWrongData();
      Cancel();
      // A cancelled client forwards no completion; the delegate still hears
      // that the request is over.
      DeliverFailedCompletion(net::ERR_INVALID_RESPONSE);
      return;
    }
    // The header goes from missing to present once, so the announced sizes are checked at that
    // moment, before this step's bytes are handled.
    if (!had_header && parser->header() && !CheckAnnouncedPackage()) return;
    HandlePackageStep(data + done, consumed);
    done += consumed;
    if (parser->status() == ImagePackage::STA_PACKAGE_END) {
      // The parser refused what follows and said so once.
      if (done < len) EndAtPackageEnd();
      return;
    }
    // Empty sectors that follow the chunk's last byte are left for the next chunk, or for
    // NotifyCompletedRequest when there is none.
    if (done >= len) return;
  }
}

bool WSClient::CheckAnnouncedPackage() {
  const ImagePackageParser* parser = m_imagePackageParser.get();
  // Adds the header and the sectors it lists: a header of 200 bytes with sectors of 1000 and 5000
  // makes 6200. This way a package that is too large ends before its sectors are taken in.
  int64 total = parser->header_length();
  for (int i = 0; i < parser->sector_count(); ++i)
    total += parser->header()->sector_list(i).length();
  if (total <= m_maxReplyBytes) return true;
  FailTooBig("package", total, true);
  return false;
}

void WSClient::EndAtPackageEnd() {
  // The transfer stops and the delegate hears the whole package as the reply.
  Cancel();
  // The default status is success. The completion clears m_delegate, so one that the network
  // thread had already posted finds nobody to tell.
  NotifyCompletedRequest(net::URLRequestStatus(), std::string(), base::Time::Now());
}

void WSClient::HandlePackageStep(const char* piece, size_t consumed) {
  ImagePackageParser* parser = m_imagePackageParser.get();
  switch (parser->status()) {
    case ImagePackage::STA_SERTOR_BEGIN:
      // m_replyType also serves as the mark of a message sector: when filled, the bytes are kept
      // and parsed; when empty, they are passed on raw.
      if (EqualsIgnoreCase(parser->sector_content_type(), kProtobufContentType))
        m_replyType = parser->sector_class_name();
      else
        m_replyType.clear();
      // A message sector is kept whole: one announced past the cap ends here.
      if (!m_replyType.empty() && parser->sector_length() > kMaxKeptReplyBytes) {
        FailTooBig("message sector", parser->sector_length(), true);
      }
      break;
    // A sector's last bytes can arrive with the completed status, so both states deliver their
    // piece first and only then is the sector closed.
    case ImagePackage::STA_SERTOR_READING:
    case ImagePackage::STA_SERTOR_COMPLETED:
      // The sector is announced with its first piece, even an empty one, and then not again until
      // SectorCompleted sets the flag for the next.
      if (m_announceSector) {
        m_announceSector = false;
        if (m_delegate)
          m_delegate->OnReceivedSertor(parser->sector_name(), parser->sector_content_type(),
                                       parser->sector_length());
      }
      if (!m_replyType.empty()) {
        if (!KeepReplyBytes(piece, consumed)) break;
      } else if (consumed > 0 && m_delegate) {
        // A raw sector is streamed piece by piece and never gathered, so its size is bound by the
        // reply's cap alone.
        m_delegate->OnReceivedData(piece, static_cast<int32>(consumed));
      }
      if (parser->status() == ImagePackage::STA_SERTOR_COMPLETED) SectorCompleted();
      break;
    default: break;
  }
}

// Closes a sector: a kept one is turned into a message and its buffer emptied, so that the next
// message starts from nothing; for a raw one the delegate is told that its last piece came.
void WSClient::SectorCompleted() {
  CHECK(ImagePackage::STA_SERTOR_COMPLETED == m_imagePackageParser->status());
  m_announceSector = true;
  if (!m_delegate) return;
  if (!m_replyType.empty()) {
    BuildReplyMessage();
    m_responseData.clear();
  } else {
    m_delegate->OnRawdataCompleted(m_imagePackageParser->sector_name());
  }
}

// Deciphers, creates, parses and cleans the gathered bytes, in that order. A failed step reports
// wrong data and no message, but does not end the request: later sectors and the completion still
// follow.
void WSClient::BuildReplyMessage() {
  if (!m_delegate) return;
  // An empty body stays an empty message; anything else must decipher.
  if (m_transferKey && !m_responseData.empty() && !DecryptData(&m_responseData)) {
    LOG(ERROR) << "Decrypt error";
    m_delegate->OnReceivedWrongData();
    return;
  }
  scoped_refptr<google::protobuf::Message> message = Protobuf::CreateMessageByTypeName(m_replyType);
  if (!message) {
    // The service named a type this client does not know.
    LOG(WARNING) << "A reply of " << m_requestInfo.url.SpecForLogging()
                 << " carries a message of the unknown type " << m_replyType;
    m_delegate->OnReceivedWrongData();
    return;
  }
  if (!Protobuf::ParseMessage(message.get(), m_responseData)) {
    m_delegate->OnReceivedWrongData();
    return;
  }
  // The service can't name local files through the client-only fields.
  Protobuf::ClearClientExtensions(message.get());
  // Within a package the sector's name tells the delegate which message this is; a bare reply has
  // no such name and uses its type.
  std::string name = m_imagePackageParser ? m_imagePackageParser->sector_name() : m_replyType;
  m_delegate->OnReceivedMessage(name, message);
}

void WSClient::DeliverFailedCompletion(int error) {
  if (!m_delegate) return;
  WSResponseDelegate* delegate = m_delegate;
  // Cleared before the call, so that whatever the delegate does in it, such as calling Cancel,
  // can't bring it a second completion.
  m_delegate = nullptr;
  delegate->OnCompletedRequest(net::URLRequestStatus(net::URLRequestStatus::FAILED, error),
                               std::string(), base::Time());
}

// The cap is tested against the total before appending, so the buffer never grows past it. On
// false the request has already been ended here, and the caller must stop handling the piece.
bool WSClient::KeepReplyBytes(const char* data, size_t length) {
  if (static_cast<int64>(m_responseData.size() + length) > kMaxKeptReplyBytes) {
    FailTooBig("reply", static_cast<int64>(m_responseData.size() + length), true);
    return false;
  }
  m_responseData.append(data, length);
  return true;
}

void WSClient::FailTooBig(const char* what, int64 size, bool wrong_data) {
  LOG(WARNING) << "The " << what << " of " << m_requestInfo.url.SpecForLogging() << " (" << size
               << " bytes) is past its cap; the request ends.";
  // Swapping with a temporary gives the memory back at once, whereas clear() may keep the
  // capacity.
  std::string().swap(m_responseData);
  // Callers pass true once body bytes have begun to arrive. The delegate may detach itself in this
  // call, which is why DeliverFailedCompletion tests it again.
  if (wrong_data && m_delegate) m_delegate->OnReceivedWrongData();
  Cancel();
  // A cancelled client forwards no completion; the delegate still hears
  // that the request is over.
  DeliverFailedCompletion(net::ERR_RESPONSE_BODY_TOO_BIG);
}

void WSClient::NotifyCompletedRequest(const net::URLRequestStatus& status,
                                      const std::string& security_info,
                                      const base::Time& completion_time) {
  // The delegate is gone when the client ended the request itself or was detached, and a late
  // completion then stops here.
  if (!m_delegate) return;
  if (m_imagePackageParser) {
    // Empty sectors after the last byte still begin and complete.
    while (m_delegate && m_imagePackageParser->HasPendingEmptySectors()) {
      // Parsing no bytes moves the parser on past sectors of length 0, and the step after it
      // announces and completes them just like sectors with data.
      m_imagePackageParser->Parse(nullptr, 0);
      HandlePackageStep(nullptr, 0);
    }
    // Only a transfer that succeeded is reported as cut short; a failed one already tells its
    // reason in the status.
    if (m_delegate && status.is_success() && !m_imagePackageParser->IsComplete()) {
      LOG(ERROR) << "The image package ended early.";
      m_delegate->OnReceivedWrongData();
    }
  }
  if (m_delegate && m_isProtobufReply) {
    BuildReplyMessage();
    m_responseData.clear();
  } else if (m_delegate && m_decryptRawData && !m_responseData.empty()) {
    // Kept raw data is deciphered in one go at the end; the pieces that went to OnReceivedData
    // earlier were passed on as received.
    if (!m_transferKey) {
      LOG(ERROR) << "decrypt data error.";
    } else if (!DecryptData(&m_responseData)) {
      LOG(ERROR) << "decrypt data error.";
      m_responseData.clear();
      m_delegate->OnReceivedWrongData();
    }
  }
  // Tested once more because the callbacks above may have detached the delegate.
  if (!m_delegate) return;
  WSResponseDelegate* delegate = m_delegate;
  delegate->OnCompletedRequest(status, security_info, completion_time);
  m_delegate = nullptr;
}

}  // namespace Transfer
