// Photo-library services of the fake: albums (create, change, delete,
// decline), their photos (delete, move), share lists, photo records,
// thumbnails, display copies and originals (image packages whose data is
// enciphered with a key of each photo), contacts and the user search.
//
// Albums, photo records, contents and contacts live in a PhotoWorld: one
// shared with the synchronisation and upload handler sets (the same world
// for every request), or, without one, a world of the library's own. Albums
// are found by id in whichever user's world holds them; new ones go to the
// requesting user.
//
//   fake::FakeService service;
//   fake::LibraryService library(&service);   // registers the handlers
//   library.AddPhoto(album, photo);
//   ASSERT_TRUE(service.Start());
//   ...
//   service.Stop();  // before |library| goes
//
// Message bodies and message replies travel enciphered under the transfer
// key of the request's user (FakeService::KeyOf).

#ifndef TESTS_FAKE_SERVICE_LIBRARY_HANDLERS_H_
#define TESTS_FAKE_SERVICE_LIBRARY_HANDLERS_H_

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "tests/fake_service/fake_service.h"
#include "tests/fake_service/sync_handlers.h"

namespace fake {

// A user the search can find.
struct FakeUser {
  std::string login_id;
  std::string account_type;
  int64_t user_id = 0;
  std::string nick_name;
};

class LibraryService {
 public:
  explicit LibraryService(FakeService* service, PhotoWorld* world = nullptr);
  ~LibraryService();  // releases held requests
  LibraryService(const LibraryService&) = delete;
  LibraryService& operator=(const LibraryService&) = delete;

  // State. |album| and photo ids are 16-byte wire forms. Albums added here
  // belong to user 0 unless set_owner says otherwise.
  void set_owner(int64_t owner) { owner_ = owner; }
  void AddAlbum(const std::string& album, const std::string& name,
                const std::string& shared_path = std::string());
  bool HasAlbum(const std::string& album) const;
  std::string AlbumName(const std::string& album) const;
  std::string AlbumFace(const std::string& album) const;
  void AddPhoto(const std::string& album, const FakePhoto& photo);
  std::vector<std::string> AlbumPhotos(const std::string& album) const;
  // Login ids of the album's share list, in order.
  std::vector<std::string> ShareList(const std::string& album) const;
  void SetShareList(const std::string& album,
                    const std::vector<std::pair<std::string, std::string> >& users);
  void AddUser(const FakeUser& user);
  // Contacts, keyed by (owner id, contact id).
  size_t contact_count() const;
  bool HasContact(int64_t owner, int64_t contact) const;
  std::string ContactMemo(int64_t owner, int64_t contact) const;
  void AddContact(int64_t owner, int64_t contact, const std::string& memo);

  // Told after a share list changed through "album/sharers/adding" (|added|)
  // or ".../deleting": the album's owner, the album as it is then, and one
  // target. Called outside every lock; set before Start.
  using ShareListener = std::function<void(int64_t owner, const FakeCollection& album,
                                           const Protobuf::User& target, bool added)>;
  void set_share_listener(ShareListener listener) { share_listener_ = std::move(listener); }

  // Fault injection.
  // The next request of |method| |path| (exact relative path) is answered
  // with |status| and a short text, changing nothing.
  void FailNext(const std::string& method, const std::string& path, int status);
  // A 200 create reply without the album message.
  void set_create_without_reply(bool on);
  // Value of the "removed_size" header of photo deletions; unset: the
  // header is left out.
  void set_removed_size(const std::string& value);
  void clear_removed_size();
  // Thumbnail packages put the key list after the data sectors.
  void set_thumbnail_keys_last(bool on);
  // Display and original replies as plain bodies (no package, no key).
  void set_plain_images(bool on);
  // Original replies stop in the middle of the data sector and hold the
  // connection until the service stops.
  void set_break_original(bool on);

  // Requests of |path| (a prefix of the relative path) wait until released.
  void HoldRequests(const std::string& path_prefix);
  void ReleaseRequests();
  int waiting_requests() const;
  bool WaitForWaitingRequests(int count, std::chrono::milliseconds limit) const;

 private:
  FakeResponse Dispatch(const std::string& method, const FakeRequest& request);
  FakeResponse HandleCreateAlbum(const FakeRequest& request);
  FakeResponse HandleChangeAlbum(const FakeRequest& request);
  FakeResponse HandleDeleteAlbum(const FakeRequest& request);
  FakeResponse HandleDeclineAlbum(const FakeRequest& request);
  FakeResponse HandleDeletePhotos(const FakeRequest& request);
  FakeResponse HandleMovePhotos(const FakeRequest& request);
  FakeResponse HandleSharers(const FakeRequest& request, bool add);
  FakeResponse HandleGetSharers(const FakeRequest& request);
  FakeResponse HandleMetadata(const FakeRequest& request);
  FakeResponse HandleUpdatePhoto(const FakeRequest& request);
  FakeResponse HandleThumbnails(const FakeRequest& request);
  FakeResponse HandleImage(const FakeRequest& request, bool original);
  FakeResponse HandleAddContact(const FakeRequest& request);
  FakeResponse HandleModifyContact(const FakeRequest& request);
  FakeResponse HandleDeleteContact(const FakeRequest& request);
  FakeResponse HandleSearchUsers(const FakeRequest& request);
  // Under mutex_: the data as it goes on the wire, and its key text.
  std::string WireData(const FakePhoto& photo, const std::string& plain) const;

  FakeService* service_;
  std::unique_ptr<PhotoWorld> own_world_;
  PhotoWorld* world_;
  int64_t owner_ = 0;
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  bool closing_ = false;
  int active_calls_ = 0;

  std::vector<FakeUser> users_;
  ShareListener share_listener_;
  std::map<std::string, std::deque<int> > failures_;  // "METHOD path"
  bool create_without_reply_ = false;
  bool has_removed_size_ = false;
  std::string removed_size_;
  bool thumbnail_keys_last_ = false;
  bool plain_images_ = false;
  bool break_original_ = false;
  std::string hold_prefix_;
  uint64_t release_generation_ = 0;
  int waiting_ = 0;
};

}  // namespace fake

#endif  // TESTS_FAKE_SERVICE_LIBRARY_HANDLERS_H_
