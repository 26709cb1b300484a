/*
 * Turns a call such as "get this photo" into a WSClient that is ready to start but not yet
 * started. A request method writes the path, query and header text; Build puts the service root in
 * front, and BuildUrl fills the request info and makes the client with or without the transfer
 * key. Uploads then attach their body, and large downloads set a reply cap, before the client goes
 * back to the caller, who starts it. The roots, IV and key are shared between threads under one
 * lock and are read as a request is built, so later changes don't reach existing clients. Set the
 * roots before building requests, and the IV before the key.
 */
#include "core/net/ws_wrapper.h"

#include <algorithm>
#include <utility>

#include "base/base64.h"
#include "base/logging.h"
#include "base/string_number_conversions.h"
#include "base/utf_string_conversions.h"
#include "core/image/import_file_size.h"
#include "core/net/gurl.h"
#include "core/net/load_flags.h"
#include "core/net/transfer_encryptor.h"
#include "core/proto/message_ref.h"
#include "core/runtime/instance_slot.h"

namespace {

// Header texts; the first line is always an Accept line.
const char kAcceptHeader[] = "Accept: image/package,application/vnd.google.protobuf,*/*";
// The leading newline lets this text be appended straight to an Accept line: the header text holds
// one header per line, with no newline at the end.
const char kProtobufContentType[] = "\nContent-Type:application/vnd.google.protobuf";
const char kJpegContentType[] = "\nContent-Type:image/jpeg";
const char kAcceptText[] = "Accept: text/plain";

// The header texts differ in what they accept and in whether they name a body type. A request that
// uploads a message or picture needs the matching Content-Type line; the text with the plain-text
// Accept line is for replies that are not packages or messages.
std::string HeadersA() { return kAcceptHeader; }
std::string HeadersAP() { return std::string(kAcceptHeader) + kProtobufContentType; }
std::string HeadersAJ() { return std::string(kAcceptHeader) + kJpegContentType; }
std::string HeadersT() { return kAcceptText; }

// "esc": wide text as UTF-8, escaped for a query value.
std::string Esc(const std::wstring& text) { return EscapeQueryValue(WideToUTF8(text)); }

// Takes int64 so that ids and times keep their full range; a negative value keeps its minus sign.
std::string Dec(int64 value) { return base::Int64ToString(value); }

// Asks for upload progress, which the client can pass on to its delegate. Requests built with 0
// don't ask for it.
const int kUploadFlags = net::LOAD_ENABLE_UPLOAD_PROGRESS;
// A photo's upload messages, pictures and parts: the service keeps each
// photo's upload state, so one that arrives twice changes nothing, and one
// lost on a dead connection may go again.
const int kPhotoUploadFlags = kUploadFlags | net::LOAD_SAFE_TO_REPEAT;

// What a display copy or an original may be on the wire: the largest file
// an import reads, enciphered, with its key sector and the package around
// it, plus a margin.
constexpr int64 kMaxPhotoReplyBytes = Brindle::kMaxImportFileSize + 8 * 1024 * 1024;
// One photo's share of a thumbnail package (its thumbnail and its key).
constexpr int64 kMaxThumbnailReplyBytes = 1024 * 1024;

}  // namespace

// Escapes eight ASCII characters that have a meaning in a URL and leaves other bytes as they are.
// Bytes of multi-byte UTF-8 characters lie above the ASCII range, so they can't match a case by
// accident. Example: "a/b=50%" becomes "a%2Fb%3D50%25".
std::string EscapeQueryValue(const std::string& text) {
  std::string out;
  // A lower bound: an escaped character takes three bytes instead of one, so the string may still
  // grow.
  out.reserve(text.size());
  // One pass gives the same result as the replacements in turn ("%" first,
  // so that no escape is escaped again).
  for (char c : text) {
    switch (c) {
      // Text that is already escaped is escaped again ("%2F" becomes "%252F"), so pass the plain
      // value, and pass it once.
      case '%': out += "%25"; break;
      case '&': out += "%26"; break;
      case '/': out += "%2F"; break;
      case '?': out += "%3F"; break;
      case '#': out += "%23"; break;
      case '+': out += "%2B"; break;
      case ':': out += "%3A"; break;
      case '=': out += "%3D"; break;
      default: out += c; break;
    }
  }
  return out;
}

// static
WSWrapper* WSWrapper::GetInstance() { return InstanceSlot<WSWrapper>::Get(); }

// The IV is copied by its length, so a zero byte inside it would not cut it short. The transfer
// key starts out null, and until SetTransferKey succeeds a WITH_KEY client sends and reads its
// bodies unchanged.
WSWrapper::WSWrapper() : m_transferIV(kDefaultTransferIV, kTransferIVSize) {}

WSWrapper::~WSWrapper() {}

// Build joins root and path with nothing between them, so a root has to bring its own final slash:
// "service/" and "albums" give "service/albums". Clients built earlier keep their URL.
void WSWrapper::SetBaseURL(const std::string& http_root, const std::string& https_root) {
  base::AutoLock lock(m_lock);
  m_httpRoot = http_root;
  m_httpsRoot = https_root;
}

// Returns a copy made under the lock; a reference could be read while SetBaseURL replaces the
// string on another thread.
std::string WSWrapper::http_root() const {
  base::AutoLock lock(m_lock);
  return m_httpRoot;
}

std::string WSWrapper::https_root() const {
  base::AutoLock lock(m_lock);
  return m_httpsRoot;
}

// Takes effect with the next SetTransferKey. A key already in place was built with the former IV
// and is not rebuilt here.
void WSWrapper::SetTransferIV(const std::string& iv) {
  base::AutoLock lock(m_lock);
  m_transferIV = iv;
}

// Decodes and tries out the new key before it touches the shared one: on any failure the result is
// false and the former key stays in use. Clients already built hold their own reference to the key
// they were given, so a change of key doesn't disturb requests under way.
bool WSWrapper::SetTransferKey(const std::string& base64_key) {
  std::string raw_key;
  if (!base::Base64Decode(base64_key, &raw_key)) {
    LOG(ERROR) << "the key is not Base64";
    return false;
  }
  // Base64 that decodes well may still have the wrong length. Sixteen key bytes correspond to 24
  // Base64 characters, padding included.
  if (raw_key.size() != kTransferKeySize) {
    LOG(ERROR) << "the key is not 16 bytes";
    return false;
  }
  std::string iv;
  {
    // Held for the copy alone, so that threads building requests don't wait while the cipher is
    // set up.
    base::AutoLock lock(m_lock);
    iv = m_transferIV;
  }
  scoped_refptr<TransferEncryptor> key(new TransferEncryptor(iv));
  bool ok = key->InitWithRawKey(raw_key);
  // Nothing of the key text stays behind in this frame.
  std::fill(raw_key.begin(), raw_key.end(), '\0');
  // Tested after the wipe, so that the decoded key is overwritten whether or not the cipher took
  // it.
  if (!ok) {
    LOG(ERROR) << "the key was refused";
    return false;
  }
  // The key is published once it is fully set up: another thread sees the former key or the
  // finished new one, not something in between.
  base::AutoLock lock(m_lock);
  m_transferKey = key;
  return true;
}

// Hands out a counted reference, so the key outlives a SetTransferKey that replaces it while the
// caller still works with it.
scoped_refptr<TransferEncryptor> WSWrapper::transfer_key() const {
  base::AutoLock lock(m_lock);
  return m_transferKey;
}

WSWrapper::ClientRef WSWrapper::CreateClient(
    const Transfer::ResourceLoaderBridge::RequestInfo& info) {
  // This local reference keeps the key alive until the client has taken its own. A bare pointer to
  // the member's key could be left dangling if another thread replaced the key in between.
  scoped_refptr<TransferEncryptor> key = transfer_key();
  return ClientRef(new Transfer::WSClient(info, key.get()));
}

// The last step for every request built here. It takes a complete URL, so DownloadUrl can use it
// without a service root.
WSWrapper::ClientRef WSWrapper::BuildUrl(const char* method, const std::string& url,
                                         const std::string& headers, int load_flags, Key key,
                                         net::TransferKind kind) {
  Transfer::ResourceLoaderBridge::RequestInfo info;
  info.method = method;
  info.url = GURL(url);
  info.headers = headers;
  info.load_flags = load_flags;
  info.transfer_kind = kind;
  // The key is chosen now, not at Start: a client built before SetTransferKey goes on without the
  // new key. NO_KEY passes null even when a key is set, which leaves both the sent body and the
  // reply untouched.
  if (key == WITH_KEY) return CreateClient(info);
  return ClientRef(new Transfer::WSClient(info, nullptr));
}

WSWrapper::ClientRef WSWrapper::Build(const char* method, Root root,
                                      const std::string& path_and_query, const std::string& headers,
                                      int load_flags, Key key, net::TransferKind kind) {
  // Each root getter takes the lock itself, so this must not be called with the lock held.
  std::string url = root == HTTPS_ROOT ? https_root() : http_root();
  url += path_and_query;
  return BuildUrl(method, url, headers, load_flags, key, kind);
}

// Account and profile --------------------------------------------------------

WSWrapper::ClientRef WSWrapper::Login(const std::wstring& version, Protobuf::Account* account) {
  // Goes to the HTTPS root with NO_KEY, so logging in works before any transfer key has been set.
  ClientRef client =
      Build("PUT", HTTPS_ROOT, "login?version=" + WideToUTF8(version), HeadersAP(), 0, NO_KEY);
  // The client keeps a counted reference, not a copy: the message must not change once the request
  // has started, because it is read on the network thread.
  client->SetUploadMessage(account);
  return client;
}

WSWrapper::ClientRef WSWrapper::UpdateUserProfile(Protobuf::User* user) {
  ClientRef client = Build("PUT", HTTP_ROOT, "updateUserProfile", HeadersAP(), 0, WITH_KEY);
  client->SetUploadMessage(user);
  return client;
}

WSWrapper::ClientRef WSWrapper::GetUserInfo(const std::wstring& login_name,
                                            const std::wstring& type) {
  return Build("GET", HTTP_ROOT, "userinfo?loginname=" + Esc(login_name) + "&type=" + Esc(type),
               HeadersAP(), 0, WITH_KEY);
}

WSWrapper::ClientRef WSWrapper::UploadHeadPortrait(const std::string& picture,
                                                   const std::wstring& login_id,
                                                   const std::wstring& source_type) {
  ClientRef client =
      Build("PUT", HTTP_ROOT,
            "uploadHeadPortrait?loginId=" + Esc(login_id) + "&sourceType=" + Esc(source_type),
            HeadersAP(), 0, WITH_KEY, net::BULK_TRANSFER);
  // The picture is copied into the client. Unlike the photo pictures further down, it is sent
  // under the transfer key.
  client->SetUploadData(picture);
  return client;
}

WSWrapper::ClientRef WSWrapper::GetHeadPortrait(int64 user_id) {
  std::string path = "getHeadPortrait";
  // Id 0 stands for "no id given" and leaves the query out: 7 asks for "getHeadPortrait?userId=7",
  // 0 for plain "getHeadPortrait".
  if (user_id != 0) path += "?userId=" + Dec(user_id);
  return Build("GET", HTTP_ROOT, path, HeadersAP(), 0, WITH_KEY, net::BULK_TRANSFER);
}

WSWrapper::ClientRef WSWrapper::GetSpaceInfo(int64 owner_id) {
  return Build("GET", HTTP_ROOT, "users/default/spaceinfo?ownerId=" + Dec(owner_id), HeadersAP(), 0,
               WITH_KEY);
}

WSWrapper::ClientRef WSWrapper::ModifyPassword(const std::wstring& login_id,
                                               const std::wstring& source_type,
                                               const std::wstring& old_password,
                                               const std::wstring& new_password) {
  // Both passwords travel in the query, which the transfer key doesn't cover because it works on
  // bodies; the HTTPS root is what covers them. Escaping matters here: an "&" in a password would
  // otherwise end the value early.
  return Build("PUT", HTTPS_ROOT,
               "modifyPassword?loginId=" + Esc(login_id) + "&sourceType=" + Esc(source_type) +
                   "&oldPassword=" + Esc(old_password) + "&newPassword=" + Esc(new_password),
               HeadersAP(), 0, NO_KEY);
}

WSWrapper::ClientRef WSWrapper::VerifyEmail(const std::wstring& login_id,
                                            const std::wstring& source_type,
                                            const std::wstring& email, const std::wstring& code) {
  return Build("POST", HTTP_ROOT,
               "emailVerification?loginId=" + Esc(login_id) + "&sourceType=" + Esc(source_type) +
                   "&email=" + Esc(email) + "&verifyCode=" + Esc(code),
               HeadersAP(), 0, WITH_KEY);
}

WSWrapper::ClientRef WSWrapper::SendMail(const std::wstring& email) {
  return Build("POST", HTTP_ROOT, "sendmail?email=" + Esc(email), HeadersAP(), 0, WITH_KEY);
}

WSWrapper::ClientRef WSWrapper::GetTgsToken() {
  return Build("POST", HTTP_ROOT, "token/tgs", HeadersAP(), 0, WITH_KEY);
}

// Albums, events and photos --------------------------------------------------
// Share paths are escaped like every other query value, so that a path
// holding "&", "#" or "=" can't add or cut query values.

WSWrapper::ClientRef WSWrapper::GetEventPhotoIds(const UniqueID& event, const std::string& path) {
  // The id is written as hex digits, which need no escaping in a path. The share path is text from
  // outside and does.
  return Build("GET", HTTP_ROOT,
               "event/photoIds/" + event.ToHexString() + "?path=" + EscapeQueryValue(path),
               HeadersA(), 0, WITH_KEY);
}

WSWrapper::ClientRef WSWrapper::GetAlbums() {
  return Build("GET", HTTP_ROOT, "albums", HeadersA(), 0, WITH_KEY);
}

WSWrapper::ClientRef WSWrapper::GetAlbumPhotos(const UniqueID& album, const std::string& path) {
  return Build("GET", HTTP_ROOT,
               "album/photos/" + album.ToHexString() + "?path=" + EscapeQueryValue(path),
               HeadersA(), 0, WITH_KEY);
}

WSWrapper::ClientRef WSWrapper::GetExternalAlbums() {
  // The same path as GetAlbums; the query value alone asks for the external albums.
  return Build("GET", HTTP_ROOT, "albums?isExternal=1", HeadersA(), 0, WITH_KEY);
}

WSWrapper::ClientRef WSWrapper::GetAlbumSharers(const UniqueID& album) {
  return Build("GET", HTTP_ROOT, "album/sharers/" + album.ToHexString(), HeadersA(), 0, WITH_KEY);
}

// Differs from GetAlbumSharers in the share path it adds. That path is wide text here, so it goes
// through Esc, which converts it to UTF-8 before escaping.
WSWrapper::ClientRef WSWrapper::GetSharedAlbumSharers(const UniqueID& album,
                                                      const std::wstring& share_path) {
  return Build("GET", HTTP_ROOT,
               "album/sharers/" + album.ToHexString() + "?path=" + Esc(share_path), HeadersA(), 0,
               WITH_KEY);
}

WSWrapper::ClientRef WSWrapper::GetChangedPhotos(int64 since) {
  // The number goes out as the caller gave it, with no conversion, so its unit and starting point
  // must be those the service counts in.
  return Build("GET", HTTP_ROOT, "photos/?sincedate=" + Dec(since), HeadersA(), 0, WITH_KEY);
}

WSWrapper::ClientRef WSWrapper::GetChangedExternalPhotos(int64 since) {
  return Build("GET", HTTP_ROOT, "photos/?isExternal=1&sincedate=" + Dec(since), HeadersA(), 0,
               WITH_KEY);
}

WSWrapper::ClientRef WSWrapper::GetPhotoMetadata(Protobuf::IdList* ids, const std::string& path) {
  // A read sent as PUT, because the list of ids travels in a body; the share path stays in the
  // query.
  ClientRef client = Build("PUT", HTTP_ROOT, "photo/metadata?path=" + EscapeQueryValue(path),
                           HeadersAP(), kUploadFlags, WITH_KEY);
  client->SetUploadMessage(ids);
  return client;
}

WSWrapper::ClientRef WSWrapper::UpdatePhoto(Protobuf::Photo* photo) {
  ClientRef client = Build("PUT", HTTP_ROOT, "photo", HeadersAP(), kUploadFlags, WITH_KEY);
  client->SetUploadMessage(photo);
  return client;
}

WSWrapper::ClientRef WSWrapper::GetThumbnails(Protobuf::IdList* ids, const std::string& path) {
  ClientRef client = Build("PUT", HTTP_ROOT, "thumbnails?path=" + EscapeQueryValue(path),
                           HeadersAP(), kUploadFlags, WITH_KEY, net::BULK_TRANSFER);
  client->SetUploadMessage(ids);
  // A null list counts as no ids, and the cap below is then reckoned for one photo.
  const int64 count = ids ? ids->id_size() : 0;
  // The cap grows with the number of photos asked for: 1 MiB for the package header plus 1 MiB per
  // photo. Three ids allow 4 MiB, an empty list 2 MiB, and 100 ids 101 MiB, which the client's
  // default of 64 MiB would have cut off.
  client->SetMaxReplyBytes(Transfer::WSClient::kMaxPackageHeaderBytes +
                           std::max<int64>(1, count) * kMaxThumbnailReplyBytes);
  return client;
}

// "dispay" and "oringal" are the service's own spelling of these paths.
WSWrapper::ClientRef WSWrapper::GetPhotoDisplay(const UniqueID& photo, const std::string& path) {
  ClientRef client = Build(
      "GET", HTTP_ROOT, "photo/dispay/" + photo.ToHexString() + "?path=" + EscapeQueryValue(path),
      HeadersA(), 0, WITH_KEY, net::BULK_TRANSFER);
  // Replaces the client's default cap of 64 MiB, so that the limit follows the largest file an
  // import reads. It bounds what the reply delivers in total; what the client keeps in memory has
  // its own limits.
  client->SetMaxReplyBytes(kMaxPhotoReplyBytes);
  return client;
}

WSWrapper::ClientRef WSWrapper::GetPhotoOriginal(const UniqueID& photo, const std::string& path) {
  ClientRef client = Build(
      "GET", HTTP_ROOT, "photo/oringal/" + photo.ToHexString() + "?path=" + EscapeQueryValue(path),
      HeadersA(), 0, WITH_KEY, net::BULK_TRANSFER);
  // The same cap as for a display copy; a reply that goes past it ends with
  // ERR_RESPONSE_BODY_TOO_BIG.
  client->SetMaxReplyBytes(kMaxPhotoReplyBytes);
  return client;
}

WSWrapper::ClientRef WSWrapper::CreateEvent(Protobuf::Collection* collection) {
  ClientRef client = Build("POST", HTTP_ROOT, "event", HeadersAP(), 0, WITH_KEY);
  client->SetUploadMessage(collection);
  return client;
}

WSWrapper::ClientRef WSWrapper::CreateAlbum(Protobuf::Collection* collection) {
  ClientRef client = Build("POST", HTTP_ROOT, "album", HeadersAP(), 0, WITH_KEY);
  client->SetUploadMessage(collection);
  return client;
}

WSWrapper::ClientRef WSWrapper::ChangeAlbum(Protobuf::Collection* collection) {
  // CreateAlbum uses the same path, so the method is what tells a change (PUT) from a new album
  // (POST).
  ClientRef client = Build("PUT", HTTP_ROOT, "album", HeadersAP(), 0, WITH_KEY);
  client->SetUploadMessage(collection);
  return client;
}

WSWrapper::ClientRef WSWrapper::DeleteAlbum(const UniqueID& album) {
  return Build("DELETE", HTTP_ROOT, "album/" + album.ToHexString(), HeadersA(), 0, WITH_KEY);
}

// Accepts any message type, so the compiler can't catch a wrong one; the caller must pass the
// message this path expects.
WSWrapper::ClientRef WSWrapper::DeclineAlbums(google::protobuf::Message* message) {
  ClientRef client = Build("PUT", HTTP_ROOT, "albums/declining", HeadersAP(), 0, WITH_KEY);
  client->SetUploadMessage(message);
  return client;
}

WSWrapper::ClientRef WSWrapper::DeleteAlbumPhotos(Protobuf::CollectionPhotoList* list) {
  // Sent as PUT to a path of its own instead of DELETE, since the album and photo list goes in the
  // body.
  ClientRef client = Build("PUT", HTTP_ROOT, "album/photos/deleting", HeadersAP(), 0, WITH_KEY);
  client->SetUploadMessage(list);
  return client;
}

WSWrapper::ClientRef WSWrapper::MoveAlbumPhotos(const UniqueID& from, const UniqueID& to,
                                                Protobuf::IdList* ids) {
  // The two albums go in the query and the photos in the body. Both albums have the same type, so
  // swapped arguments compile and would move the photos the wrong way.
  ClientRef client =
      Build("PUT", HTTP_ROOT,
            "album/photos/moving?from=" + from.ToHexString() + "&to=" + to.ToHexString(),
            HeadersAP(), 0, WITH_KEY);
  client->SetUploadMessage(ids);
  return client;
}

// Uploads --------------------------------------------------------------------

WSWrapper::ClientRef WSWrapper::UploadPhotoMetadata(Protobuf::Photo* photo) {
  CHECK(photo);
  std::string id_hex;
  // The message holds the id as raw bytes, and the path needs hex, two digits per byte: the bytes
  // 0A FF become "0AFF".
  if (photo) id_hex = base::HexEncode(photo->id().data(), photo->id().size());
  ClientRef client = Build("POST", HTTP_ROOT, "photo/metadata/" + id_hex, HeadersAP(),
                           kPhotoUploadFlags, WITH_KEY);
  if (photo) client->SetUploadMessage(photo);
  return client;
}

// Sends the picture bytes exactly as handed in: with NO_KEY the client does not encipher them. The
// overload that takes a counted block makes the same request without copying the picture.
WSWrapper::ClientRef WSWrapper::UploadPhotoThumbnail(const std::string* thumbnail,
                                                     const UniqueID& photo) {
  // The pointer is tested before the size, so a null picture stops at the check and is not read.
  CHECK(thumbnail && thumbnail->size());
  ClientRef client = Build("POST", HTTP_ROOT, "photo/thumbnail/" + photo.ToHexString(), HeadersAJ(),
                           kPhotoUploadFlags, NO_KEY, net::BULK_TRANSFER);
  // Copied, so the caller may free or change the string as soon as this returns.
  if (thumbnail) client->SetUploadData(*thumbnail);
  return client;
}

WSWrapper::ClientRef WSWrapper::UploadPhotoDisplay(const std::string* display,
                                                   const UniqueID& photo) {
  CHECK(display && display->size());
  // Uploads use "photo/display/", while GetPhotoDisplay reads from the service's other spelling;
  // the two paths are not interchangeable.
  ClientRef client = Build("POST", HTTP_ROOT, "photo/display/" + photo.ToHexString(), HeadersAJ(),
                           kPhotoUploadFlags, NO_KEY, net::BULK_TRANSFER);
  if (display) client->SetUploadData(*display);
  return client;
}

namespace {

// The head of an original's part: the third number goes before the second,
// that is the service's order.
std::string OriginalPartHeaders(const std::string& headers, const std::string& content_type,
                                int32 first, int32 second, int32 third, int32 fourth) {
  // With 1, 2, 3 and 4 as the numbers the last line reads "original-parts:1|3|2|4". |content_type|
  // goes in as it stands and must not hold a newline, which would begin another header.
  return headers + "\nContent-Type:" + content_type +
         "\noriginal-parts:" + base::IntToString(first) + "|" + base::IntToString(third) + "|" +
         base::IntToString(second) + "|" + base::IntToString(fourth);
}

}  // namespace

WSWrapper::ClientRef WSWrapper::UploadPhotoOriginalPart(const std::string& content_type,
                                                        const UniqueID& photo, int32 first,
                                                        int32 second, int32 third, int32 fourth,
                                                        std::string dataPart) {
  CHECK(dataPart.size());
  ClientRef client =
      Build("POST", HTTP_ROOT, "photo/original/" + photo.ToHexString(),
            OriginalPartHeaders(HeadersA(), content_type, first, second, third, fourth),
            kPhotoUploadFlags, NO_KEY, net::BULK_TRANSFER);
  // Moved, not copied, since a part can be large. The size check above has to come first, because
  // |dataPart| no longer holds the bytes afterwards.
  client->SetUploadData(std::move(dataPart));
  return client;
}

WSWrapper::ClientRef WSWrapper::UploadPhotoThumbnail(
    scoped_refptr<base::RefCountedString> thumbnail, const UniqueID& photo) {
  CHECK(thumbnail && thumbnail->size());
  ClientRef client = Build("POST", HTTP_ROOT, "photo/thumbnail/" + photo.ToHexString(), HeadersAJ(),
                           kPhotoUploadFlags, NO_KEY, net::BULK_TRANSFER);
  // Passes the whole block by reference. As the client has no key, the bytes are sent from the
  // block itself, so nobody may change it while the request holds it.
  if (thumbnail) client->SetUploadBytes(thumbnail, 0, thumbnail->size());
  return client;
}

WSWrapper::ClientRef WSWrapper::UploadPhotoDisplay(scoped_refptr<base::RefCountedString> display,
                                                   const UniqueID& photo) {
  CHECK(display && display->size());
  ClientRef client = Build("POST", HTTP_ROOT, "photo/display/" + photo.ToHexString(), HeadersAJ(),
                           kPhotoUploadFlags, NO_KEY, net::BULK_TRANSFER);
  if (display) client->SetUploadBytes(display, 0, display->size());
  return client;
}

// Sends one range of an original that is already in memory. Several parts can share the block:
// each client holds a reference and its own range. A 10-byte original in parts of 4 would go as
// offsets 0, 4 and 8 with lengths 4, 4 and 2.
WSWrapper::ClientRef WSWrapper::UploadPhotoOriginalPart(
    const std::string& content_type, const UniqueID& photo, int32 first, int32 second, int32 third,
    int32 fourth, scoped_refptr<base::RefCountedString> original, uint64 offset, uint64 length) {
  // An empty part is refused, and so is an offset equal to the size, since no byte begins there.
  CHECK(original && length > 0 && offset < original->size());
  ClientRef client =
      Build("POST", HTTP_ROOT, "photo/original/" + photo.ToHexString(),
            OriginalPartHeaders(HeadersA(), content_type, first, second, third, fourth),
            kPhotoUploadFlags, NO_KEY, net::BULK_TRANSFER);
  // Gives this call's reference to the client; |original| must not be used after this line.
  client->SetUploadBytes(std::move(original), offset, length);
  return client;
}

// Sharing, contacts and users ------------------------------------------------

WSWrapper::ClientRef WSWrapper::AddAlbumSharers(Protobuf::ShareToList* list) {
  ClientRef client = Build("PUT", HTTP_ROOT, "album/sharers/adding", HeadersAP(), 0, WITH_KEY);
  client->SetUploadMessage(list);
  return client;
}

WSWrapper::ClientRef WSWrapper::DeleteAlbumSharers(Protobuf::ShareToList* list) {
  ClientRef client = Build("PUT", HTTP_ROOT, "album/sharers/deleting", HeadersAP(), 0, WITH_KEY);
  client->SetUploadMessage(list);
  return client;
}

WSWrapper::ClientRef WSWrapper::SearchUsers(const std::string& keyword) {
  // The keyword is expected as UTF-8 already, so it is escaped without the conversion that Esc
  // makes for wide text.
  return Build("GET", HTTP_ROOT, "users?keyword=" + EscapeQueryValue(keyword), HeadersA(), 0,
               WITH_KEY);
}

WSWrapper::ClientRef WSWrapper::AddContact(const Protobuf::Contact& contact) {
  // The contact's fields go in the query and no body is set. The owner is sent as "userId" here,
  // but as "ownerId" when contacts are deleted or listed, so the query names can't be shared
  // between these requests.
  return Build("POST", HTTP_ROOT,
               "users/default/contacts?userId=" + Dec(contact.ownerid()) + "&contactId=" +
                   Dec(contact.contractid()) + "&contactName=" + EscapeQueryValue(contact.memo()),
               HeadersA(), 0, WITH_KEY);
}

WSWrapper::ClientRef WSWrapper::DeleteContact(const Protobuf::Contact& contact) {
  // Owner and contact id together pick the entry; the other fields of |contact| are not looked at.
  return Build("DELETE", HTTP_ROOT,
               "users/default/contacts?ownerId=" + Dec(contact.ownerid()) +
                   "&contactId=" + Dec(contact.contractid()),
               HeadersA(), 0, WITH_KEY);
}

WSWrapper::ClientRef WSWrapper::ModifyContact(const Protobuf::Contact& contact) {
  ClientRef client = Build("PUT", HTTP_ROOT, "users/default/contacts", HeadersAP(), 0, WITH_KEY);
  // The caller's contact is only lent for the call: the body is a copy.
  Protobuf::Contact* body = new Protobuf::Contact(contact);
  // The client's counted reference keeps the copy alive and frees it with the last release, so
  // there is no delete here.
  client->SetUploadMessage(body);
  return client;
}

WSWrapper::ClientRef WSWrapper::GetContacts(const Protobuf::Contact& contact) {
  // Lists the contacts of an owner: |contact| serves as a carrier for the owner id, and its other
  // fields may be unset.
  return Build("GET", HTTP_ROOT, "users/default/contacts?ownerId=" + Dec(contact.ownerid()),
               HeadersA(), 0, WITH_KEY);
}

// Home page, tasks, updates --------------------------------------------------

WSWrapper::ClientRef WSWrapper::GetHomeLog(int32 count, uint64 start_time, uint64 end_time) {
  // The times are unsigned 64-bit values and are written as such; going through Dec would turn
  // very large ones negative.
  return Build("GET", HTTP_ROOT,
               "homelog/getByTime?count=" + base::IntToString(count) + "&startTime=" +
                   base::Uint64ToString(start_time) + "&endTime=" + base::Uint64ToString(end_time),
               HeadersT(), 0, WITH_KEY);
}

WSWrapper::ClientRef WSWrapper::GetUserTasks() {
  return Build("GET", HTTP_ROOT, "users/default/task", HeadersT(), 0, WITH_KEY);
}

WSWrapper::ClientRef WSWrapper::GetUserRss() {
  return Build("GET", HTTP_ROOT, "userrss/test", HeadersT(), 0, WITH_KEY);
}

WSWrapper::ClientRef WSWrapper::CheckUpdate(const std::string& version) {
  return Build("GET", HTTP_ROOT, "update?version=" + version, HeadersT(), 0, WITH_KEY);
}

WSWrapper::ClientRef WSWrapper::ProbeService() {
  // An empty path asks for the bare HTTPS root. No key is involved, so the service can be probed
  // before one is set, and the request has its own transfer kind.
  return Build("GET", HTTPS_ROOT, std::string(), HeadersT(), 0, NO_KEY, net::PROBE_TRANSFER);
}

// Fetches a complete URL without either service root. No cap is set here, so the client's default
// of 64 MiB applies. The client gets the transfer key, but a raw reply is deciphered only if the
// caller turns on SetDecryptRawData.
WSWrapper::ClientRef WSWrapper::DownloadUrl(const std::string& url) {
  GURL parsed(url);
  if (!parsed.is_valid() || !parsed.SchemeIsHTTPOrHTTPS()) {
    // A URL from the service that is not http or https is never fetched:
    // the client gets an empty URL, and its request fails at start.
    LOG(ERROR) << "refused a URL that is not http or https";
    // Returns a client and not null, so callers can handle a refused URL like any other failed
    // request.
    return BuildUrl("GET", std::string(), HeadersA(), 0, WITH_KEY, net::BULK_TRANSFER);
  }
  return BuildUrl("GET", url, HeadersA(), 0, WITH_KEY, net::BULK_TRANSFER);
}
