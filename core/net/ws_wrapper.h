#ifndef CORE_NET_WS_WRAPPER_H_
#define CORE_NET_WS_WRAPPER_H_

#include <string>

#include "base/basictypes.h"
#include "base/lock.h"
#include "base/ref_counted.h"
#include "core/net/resource_loader_bridge.h"
#include "core/net/ws_client.h"
#include "core/runtime/unique_id.h"

class TransferEncryptor;

namespace google {
namespace protobuf {
class Message;
}  // namespace protobuf
}  // namespace google

namespace Protobuf {
class Account;
class Collection;
class CollectionPhotoList;
class Contact;
class IdList;
class Photo;
class ShareToList;
class User;
}  // namespace Protobuf

// Escapes a query value: "%" first, then "&", "/", "?", "#", "+", ":" and
// "=". Nothing else changes; the URL layer percent-encodes what is left that
// may not stand in a URL (blanks, controls, non-ASCII bytes, quotes, ...).
std::string EscapeQueryValue(const std::string& utf8_text);

// The request factory of the web-service protocol: one builder per REST
// operation. Each builder makes the request description (method, URL under
// the service root, header lines, load flags), attaches the body and returns
// a new client that the caller starts with its reply delegate.
//
// The factory also holds the http and https service roots and the transfer
// key of the signed-in user, which every client shares unless its operation
// travels without one (log-in, password change, picture and part uploads).
//
// Photo data, pictures and files travel as bulk transfers (a low-speed limit
// of their own, see net::TransferKind); display copies, originals and
// thumbnail packages have a cap of what their reply may deliver.
//
// Builders run on any thread (the Worker thread as a rule) and never block
// for long: the roots and the key are read under a lock.
class WSWrapper {
 public:
  typedef scoped_refptr<Transfer::WSClient> ClientRef;

  WSWrapper();
  ~WSWrapper();

  // The data layer's factory (its owner's, core/context/data_layer_owner.h);
  // null without one.
  static WSWrapper* GetInstance();

  // The two roots: "http://" and "https://" followed by the service root
  // path, which ends with "/".
  void SetBaseURL(const std::string& http_root, const std::string& https_root);
  std::string http_root() const;
  std::string https_root() const;

  // The initialisation vector of the transfer keys made from now on
  // (16 bytes; kDefaultTransferIV unless set).
  void SetTransferIV(const std::string& iv);

  // Installs the transfer key of the signed-in user from its Base64 text.
  // Returns false, and keeps the current key, when the text is not standard
  // Base64 of exactly 16 bytes. Clients built earlier keep their key.
  bool SetTransferKey(const std::string& base64_key);
  // The current key (null before the first log-in).
  scoped_refptr<TransferEncryptor> transfer_key() const;

  // A client for |info| that shares the current transfer key.
  ClientRef CreateClient(const Transfer::ResourceLoaderBridge::RequestInfo& info);

  // Account and profile.
  ClientRef Login(const std::wstring& version, Protobuf::Account* account);
  ClientRef UpdateUserProfile(Protobuf::User* user);
  ClientRef GetUserInfo(const std::wstring& login_name, const std::wstring& type);
  ClientRef UploadHeadPortrait(const std::string& picture, const std::wstring& login_id,
                               const std::wstring& source_type);
  ClientRef GetHeadPortrait(int64 user_id);
  ClientRef GetSpaceInfo(int64 owner_id);
  ClientRef ModifyPassword(const std::wstring& login_id, const std::wstring& source_type,
                           const std::wstring& old_password, const std::wstring& new_password);
  ClientRef VerifyEmail(const std::wstring& login_id, const std::wstring& source_type,
                        const std::wstring& email, const std::wstring& code);
  ClientRef SendMail(const std::wstring& email);
  ClientRef GetTgsToken();

  // Albums, events and photos. |path| is the share path of a shared album
  // (empty for the user's own).
  ClientRef GetEventPhotoIds(const UniqueID& event, const std::string& path);
  ClientRef GetAlbums();
  ClientRef GetAlbumPhotos(const UniqueID& album, const std::string& path);
  ClientRef GetExternalAlbums();
  ClientRef GetAlbumSharers(const UniqueID& album);
  ClientRef GetSharedAlbumSharers(const UniqueID& album, const std::wstring& share_path);
  ClientRef GetChangedPhotos(int64 since);
  ClientRef GetChangedExternalPhotos(int64 since);
  ClientRef GetPhotoMetadata(Protobuf::IdList* ids, const std::string& path);
  ClientRef UpdatePhoto(Protobuf::Photo* photo);
  ClientRef GetThumbnails(Protobuf::IdList* ids, const std::string& path);
  ClientRef GetPhotoDisplay(const UniqueID& photo, const std::string& path);
  ClientRef GetPhotoOriginal(const UniqueID& photo, const std::string& path);
  ClientRef CreateEvent(Protobuf::Collection* collection);
  ClientRef CreateAlbum(Protobuf::Collection* collection);
  ClientRef ChangeAlbum(Protobuf::Collection* collection);
  ClientRef DeleteAlbum(const UniqueID& album);
  ClientRef DeclineAlbums(google::protobuf::Message* message);
  ClientRef DeleteAlbumPhotos(Protobuf::CollectionPhotoList* list);
  ClientRef MoveAlbumPhotos(const UniqueID& from, const UniqueID& to, Protobuf::IdList* ids);

  // Uploads.
  ClientRef UploadPhotoMetadata(Protobuf::Photo* photo);
  ClientRef UploadPhotoThumbnail(const std::string* thumbnail, const UniqueID& photo);
  ClientRef UploadPhotoDisplay(const std::string* display, const UniqueID& photo);
  // The header "original-parts" lists |first|, |third|, |second| and
  // |fourth| in that order (part index, part count, part size, total size
  // when called as (index, size, count, total)).
  ClientRef UploadPhotoOriginalPart(const std::string& content_type, const UniqueID& photo,
                                    int32 first, int32 second, int32 third, int32 fourth,
                                    std::string part);
  // The same three, sending the bytes from the block that holds them
  // (|length| bytes from |offset| for a part) instead of a copy.
  ClientRef UploadPhotoThumbnail(scoped_refptr<base::RefCountedString> thumbnail,
                                 const UniqueID& photo);
  ClientRef UploadPhotoDisplay(scoped_refptr<base::RefCountedString> display,
                               const UniqueID& photo);
  ClientRef UploadPhotoOriginalPart(const std::string& content_type, const UniqueID& photo,
                                    int32 first, int32 second, int32 third, int32 fourth,
                                    scoped_refptr<base::RefCountedString> original, uint64 offset,
                                    uint64 length);

  // Sharing, contacts and users.
  ClientRef AddAlbumSharers(Protobuf::ShareToList* list);
  ClientRef DeleteAlbumSharers(Protobuf::ShareToList* list);
  ClientRef SearchUsers(const std::string& keyword);
  ClientRef AddContact(const Protobuf::Contact& contact);
  ClientRef DeleteContact(const Protobuf::Contact& contact);
  ClientRef ModifyContact(const Protobuf::Contact& contact);
  ClientRef GetContacts(const Protobuf::Contact& contact);

  // Home page, tasks, updates.
  ClientRef GetHomeLog(int32 count, uint64 start_time, uint64 end_time);
  ClientRef GetUserTasks();
  ClientRef GetUserRss();
  ClientRef CheckUpdate(const std::string& version);
  // |url| is a whole URL from the service; only http and https are
  // fetched (any other gives a client whose request fails at start).
  ClientRef DownloadUrl(const std::string& url);

  // Whether the service answers at all: GET of the https root, without a
  // key; its answer is short (the root is no resource). Any answer below
  // 500 says it does (a network that only lets plain http through does not
  // count).
  ClientRef ProbeService();

 private:
  enum Root { HTTP_ROOT, HTTPS_ROOT };
  enum Key { WITH_KEY, NO_KEY };

  // Builds a request under a root: URL = root + |path_and_query|.
  ClientRef Build(const char* method, Root root, const std::string& path_and_query,
                  const std::string& headers, int load_flags, Key key,
                  net::TransferKind kind = net::MESSAGE_TRANSFER);
  ClientRef BuildUrl(const char* method, const std::string& url, const std::string& headers,
                     int load_flags, Key key, net::TransferKind kind = net::MESSAGE_TRANSFER);

  mutable base::Lock m_lock;
  scoped_refptr<TransferEncryptor> m_transferKey;  // under m_lock
  std::string m_httpsRoot;                         // under m_lock
  std::string m_httpRoot;                          // under m_lock
  std::string m_transferIV;                        // under m_lock

  DISALLOW_COPY_AND_ASSIGN(WSWrapper);
};

#endif  // CORE_NET_WS_WRAPPER_H_
