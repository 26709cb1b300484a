/*
 * Stands in for the data layer in GUI tests: turns a call into a line of readable text and a
 * stored record, and does no real work behind it. An operation typically logs its arguments
 * through the ArgText overloads, then moves its callback and arguments into its own Calls list,
 * where they wait until the test answers or drops them. Answers travel as tasks on a message loop,
 * which is then run until idle, so they never arrive inside the call that asked. Synchronous calls
 * read public fields that the test sets beforehand. Observers and views are held as plain pointers
 * and must unregister before they die.
 */
#include "tests/gui_common/fake_data_layer.h"

#include <algorithm>

#include "base/string_number_conversions.h"
#include "base/utf_string_conversions.h"
#include "core/account/config_operation.h"

namespace gui_test {

std::string ArgText(const UniqueID& id) {
  // The low half is tested as a signed number, so a value with its top bit set counts as negative
  // and goes to the hex form. UniqueID(1000, 0) gives "1000"; any id with a nonzero high half
  // gives hex.
  if (id.high == 0 && id.low >= 0) return base::Int64ToString(id.low);
  return id.ToHexString();
}
std::string ArgText(const std::wstring& text) { return WideToUTF8(text); }
std::string ArgText(const std::string& text) { return text; }
std::string ArgText(const char* text) { return text; }
std::string ArgText(bool value) { return value ? "true" : "false"; }
std::string ArgText(const FilePath& path) { return path.value(); }

// A null list gives "null" and an empty one "[]", so a log comparison can tell the two apart.
std::string ArgText(const scoped_refptr<Protobuf::IdList>& ids) {
  if (!ids) return "null";
  std::string text = "[";
  // The comma goes in front of each entry but the first, which leaves none trailing: ids 7 and 8
  // give "[7,8]".
  for (int i = 0; i < ids->id_size(); ++i)
    text += (i ? "," : "") + ArgText(UniqueID::FromBytes(ids->id(i)));
  return text + "]";
}

std::string ArgText(const std::vector<UniqueID>& ids) {
  std::string text = "[";
  for (size_t i = 0; i < ids.size(); ++i) text += (i ? "," : "") + ArgText(ids[i]);
  return text + "]";
}

std::string ArgText(const scoped_refptr<DataLayer::FileList>& files) {
  if (!files) return "null";
  std::string text = "[";
  // Paths are joined as they are, without quotes or escapes, so an expected string in a test must
  // spell them exactly.
  for (size_t i = 0; i < files->data.size(); ++i) text += (i ? "," : "") + files->data[i].value();
  return text + "]";
}

std::string ArgText(const scoped_refptr<RefusedFileList>& files) {
  if (!files) return "null";
  std::string text = "[";
  for (size_t i = 0; i < files->data.size(); ++i) {
    text +=
        (i ? "," : "") + files->data[i].path.value() + ":" + std::to_string(files->data[i].reason);
  }
  return text + "]";
}

std::string ArgText(const google::protobuf::Message& message) {
  // name() is the message type's short name without its package, and ShortDebugString() keeps the
  // fields on one line. A message with no field set therefore gives the type name followed by
  // "{}".
  return message.GetDescriptor()->name() + "{" + message.ShortDebugString() + "}";
}

void RunCurrentLoopUntilIdle() {
  // A thread without a current MessageLoop is left alone: the call then does nothing.
  if (MessageLoop* loop = MessageLoop::current()) loop->RunAllPending();
}

bool FakeSettingsStore::GetValue(const char* key, int32* value) {
  // Counted before the lookup, so reads() includes reads that find nothing or find the other type.
  ++reads_;
  auto it = values_.find(key);
  // A missing key and a value of the other type both give false and leave *value untouched, so a
  // default the caller put there survives. A key last written as a wide string is a miss for this
  // int32 overload.
  if (it == values_.end() || !std::holds_alternative<int32>(it->second)) return false;
  *value = std::get<int32>(it->second);
  return true;
}

bool FakeSettingsStore::GetValue(const char* key, std::wstring* value) {
  ++reads_;
  auto it = values_.find(key);
  if (it == values_.end() || !std::holds_alternative<std::wstring>(it->second)) return false;
  *value = std::get<std::wstring>(it->second);
  return true;
}

// The two SetValue overloads share one map, so the last write decides the type as well as the
// value: writing 5 and then L"a" under one key makes the int32 read fail from then on.
void FakeSettingsStore::SetValue(const char* key, int32 value) { values_[key] = value; }

void FakeSettingsStore::SetValue(const char* key, const std::wstring& value) {
  values_[key] = value;
}

FakeDataLayer::FakeDataLayer()
    : system_settings_(new FakeSettingsStore), user_settings_(new FakeSettingsStore) {}

FakeDataLayer::~FakeDataLayer() {}

// Matches on the raw start of the entry, so "GetPhoto" also finds GetPhotos and GetPhotoThumbnail
// entries. Include the parenthesis, as in "GetPhoto(", to get one operation alone.
std::vector<std::string> FakeDataLayer::LogOf(const std::string& prefix) const {
  std::vector<std::string> found;
  for (const std::string& entry : log_) {
    if (entry.compare(0, prefix.size(), prefix) == 0) found.push_back(entry);
  }
  return found;
}

// The answer goes through the registered observer, not through the invite_friend record, so it
// works whether or not InviteFriendUI was called. True means that a matching observer was found
// when the answer was posted; if an earlier task on the loop removes it, nothing is delivered and
// the result is still true.
bool FakeDataLayer::AnswerInvite(Brindle::InviteID id, bool success, int code,
                                 const std::string& text) {
  for (Brindle::InviteObserver* observer : invite_observers_) {
    if (observer->GetInviteID() != id) continue;
    CallerLoop::Current().Post(FROM_HERE, [this, observer, success, code, text]() {
      // Still registered: a view that went away removed itself.
      if (std::find(invite_observers_.begin(), invite_observers_.end(), observer) !=
          invite_observers_.end())
        observer->OnInviteFriend(success, code, text);
    });
    RunCurrentLoopUntilIdle();
    // Leaving at once matters: the tasks just run may have added or removed observers, which would
    // invalidate the iteration over invite_observers_.
    return true;
  }
  return false;
}

// The callback here is a recorded argument, not the slot that Calls::Answer empties, so one
// request can be answered several times. An index past the end or a request made with a null
// callback gives false.
bool FakeDataLayer::AnswerFacePhoto(size_t i, bool success, const std::string& image) {
  if (i >= download_face_photo.size()) return false;
  int64 user_id = download_face_photo.arg<0>(i);
  scoped_refptr<FacePhotoCallback> callback = download_face_photo.arg<1>(i);
  if (!callback) return false;
  // Posted to the loop of the thread that answers, not to the one recorded with the request. The
  // captured reference keeps the callback alive until the task has run, even if the record is
  // cleared meanwhile.
  CallerLoop::Current().Post(FROM_HERE, [callback, user_id, success, image]() {
    callback->OnFacePhotoDownloaded(user_id, success, image);
  });
  RunCurrentLoopUntilIdle();
  return true;
}

bool FakeDataLayer::Start(const FilePath& data_folder) {
  Log("Start", data_folder);
  // nullptr makes an empty callback, for which Add creates no slot. The record then only holds
  // arguments: waiting() is false and Answer() returns false for it.
  start.Add(nullptr, data_folder);
  // Follows start_result on each call, so a Start set to fail also clears the flag left by an
  // earlier success.
  running_ = start_result;
  return start_result;
}

bool FakeDataLayer::NetworkDown() { return network_down; }

// Waits pile up side by side, since this list answers each call once and a new wait does not
// replace an older one. NetworkBack() runs them.
void FakeDataLayer::WaitForServiceAnswer(base::OnceClosure wake) {
  wait_for_service_answer.Add(std::move(wake));
}

Brindle::WaitReason FakeDataLayer::ServiceTrouble() { return trouble; }

int FakeDataLayer::NetworkBack() {
  // Both fields are reset before any closure runs, so a woken closure that asks NetworkDown() or
  // ServiceTrouble() already sees the good state.
  network_down = false;
  trouble = Brindle::WaitReason::kNone;
  int woken = 0;
  // A wait made by a woken closure waits for the next answer.
  const size_t waiting = wait_for_service_answer.size();
  // Answered records stay in the list and yield false, so they are not counted again. With three
  // waits of which the first was answered earlier, indexes 0 to 2 are tried and the result is 2.
  for (size_t i = 0; i < waiting; ++i) woken += wait_for_service_answer.Answer(i) ? 1 : 0;
  return woken;
}

// Waiting callbacks are neither dropped nor answered here, so a test can still deliver a late
// answer after Stop.
void FakeDataLayer::Stop() {
  Log("Stop");
  stop.Add(nullptr);
  running_ = false;
}

void FakeDataLayer::AddObserver(Brindle::DataEventObserver* observer) {
  // The fixed text tells the two overloads apart in the log: "AddObserver(data events)" here,
  // "AddObserver(operation results)" for the other list.
  Log("AddObserver", "data events");
  data_observers_.AddObserver(observer);
}

void FakeDataLayer::RemoveObserver(Brindle::DataEventObserver* observer) {
  Log("RemoveObserver", "data events");
  data_observers_.RemoveObserver(observer);
}

void FakeDataLayer::AddObserver(Brindle::OperationResultObserver* observer) {
  Log("AddObserver", "operation results");
  result_observers_.AddObserver(observer);
}

void FakeDataLayer::RemoveObserver(Brindle::OperationResultObserver* observer) {
  Log("RemoveObserver", "operation results");
  result_observers_.RemoveObserver(observer);
}

// Hands out the same two stores on every call, so values a test puts in through user_settings() or
// system_settings() are what the code under test reads, and its writes are visible to the test in
// turn.
scoped_refptr<SettingsStore> FakeDataLayer::CreateConfiguration(bool user) {
  Log("CreateConfiguration", user ? "user" : "system");
  create_configuration.Add(nullptr, user);
  return user ? scoped_refptr<SettingsStore>(user_settings_)
              : scoped_refptr<SettingsStore>(system_settings_);
}

void FakeDataLayer::Login(const std::wstring& version, const std::wstring& login_id,
                          const std::wstring& account_type, const std::wstring& password,
                          bool remember, LoginCallback callback) {
  // The password is not logged.
  Log("Login", version, login_id, account_type, remember);
  // The password is still kept in the record, as login.arg<3>(i), for tests that check it. Logging
  // in leaves the current_* fields alone; a test that needs an account sets them itself.
  login.Add(std::move(callback), version, login_id, account_type, password, remember);
}

void FakeDataLayer::LoginWithToken(const std::wstring& version, const std::wstring& login_id,
                                   const std::wstring& account_type, const std::string& token,
                                   bool remember, LoginCallback callback) {
  // The token is left out of the text as well; it can be read as login_with_token.arg<3>(i).
  Log("LoginWithToken", version, login_id, account_type, remember);
  login_with_token.Add(std::move(callback), version, login_id, account_type, token, remember);
}

void FakeDataLayer::GetLastAccount(LastAccountCallback callback) {
  Log("GetLastAccount");
  // This list is of the REPLACES kind: a second call deletes the first callback unrun. After two
  // calls Answer(0, ...) returns false and Answer(1, ...) delivers, though both records remain.
  get_last_account.Add(std::move(callback));
}

// Each output is optional: a null pointer skips that value.
void FakeDataLayer::GetCurrentAccount(int64* user_id, std::wstring* login_id,
                                      std::wstring* account_type) {
  Log("GetCurrentAccount");
  if (user_id) *user_id = current_user_id;
  if (login_id) *login_id = current_login_id;
  if (account_type) *account_type = current_account_type;
}

// Not logged, unlike GetCurrentAccount, so reading the id leaves no trace in log().
int64 FakeDataLayer::CurrentUserId() { return current_user_id; }

void FakeDataLayer::GetUserTasks(UserTasksCallback callback) {
  Log("GetUserTasks");
  get_user_tasks.Add(std::move(callback));
}

void FakeDataLayer::DownloadProfileUI(const std::wstring& login_id,
                                      const std::wstring& account_type, ProfileCallback callback) {
  Log("DownloadProfileUI", login_id, account_type);
  download_profile.Add(std::move(callback), login_id, account_type);
}

void FakeDataLayer::UploadProfileUI(const Protobuf::User& profile, ProfileCallback callback) {
  Log("UploadProfileUI", profile);
  // The message is copied into the record, so changes the caller makes to its profile afterwards
  // do not show up in upload_profile.
  upload_profile.Add(std::move(callback), profile);
}

void FakeDataLayer::GetSpaceInfoUI(int64 owner_id, SpaceInfoCallback callback) {
  Log("GetSpaceInfoUI", owner_id);
  get_space_info.Add(std::move(callback), owner_id);
}

// The account type comes before the login id here, the reverse of Login. All four are wide
// strings, so swapping them compiles; the record keeps this order, with the old password at arg<2>
// and the new one at arg<3>.
void FakeDataLayer::UpdatePasswordUI(const std::wstring& account_type, const std::wstring& login_id,
                                     const std::wstring& old_password,
                                     const std::wstring& new_password, CodeCallback callback) {
  // The passwords are not logged.
  Log("UpdatePasswordUI", account_type, login_id);
  update_password.Add(std::move(callback), account_type, login_id, old_password, new_password);
}

void FakeDataLayer::RequestVerifyCodeForEmailUI(const std::wstring& email, CodeCallback callback) {
  Log("RequestVerifyCodeForEmailUI", email);
  request_verify_code.Add(std::move(callback), email);
}

void FakeDataLayer::VerifyEmailUI(const std::wstring& account_type, const std::wstring& login_id,
                                  const std::wstring& email, const std::wstring& code,
                                  CodeCallback callback) {
  Log("VerifyEmailUI", account_type, login_id, email, code);
  verify_email.Add(std::move(callback), account_type, login_id, email, code);
}

void FakeDataLayer::UploadPhotoUI(const std::wstring& account_type, const std::wstring& login_id,
                                  const std::string& jpeg, CodeCallback callback) {
  // Only the byte count goes into the log, which keeps binary data out of it: a 3-byte string ends
  // the entry with "3)". The bytes themselves are upload_photo.arg<2>(i).
  Log("UploadPhotoUI", account_type, login_id, jpeg.size());
  upload_photo.Add(std::move(callback), account_type, login_id, jpeg);
}

void FakeDataLayer::DownloadPhotoUI(const std::wstring& account_type, const std::wstring& login_id,
                                    DownloadPhotoCallback callback) {
  Log("DownloadPhotoUI", account_type, login_id);
  download_photo.Add(std::move(callback), account_type, login_id);
}

void FakeDataLayer::SetHeadPortraitView(Brindle::HeadPortraitView* view) {
  Log("SetHeadPortraitView");
  head_portrait_view_ = view;
}

void FakeDataLayer::ResetHeadPortraitView(Brindle::HeadPortraitView* view) {
  Log("ResetHeadPortraitView");
  // Only the view that is set now can clear the pointer. If view A is replaced by view B and A
  // resets itself late, B stays in place.
  if (head_portrait_view_ == view) head_portrait_view_ = nullptr;
}

bool FakeDataLayer::AddInviteObserver(Brindle::InviteObserver* observer) {
  Log("AddInviteObserver");
  if (!observer) return false;
  // Duplicates are kept: an observer added twice needs two removals, because RemoveInviteObserver
  // erases one entry at a time.
  invite_observers_.push_back(observer);
  return true;
}

bool FakeDataLayer::RemoveInviteObserver(Brindle::InviteObserver* observer) {
  Log("RemoveInviteObserver");
  if (!observer) return false;
  auto it = std::find(invite_observers_.begin(), invite_observers_.end(), observer);
  // An observer that is not in the list is no error: the result is false for a null pointer alone.
  if (it != invite_observers_.end()) invite_observers_.erase(it);
  return true;
}

// The record has no callback to answer; the test replies with AnswerInvite(), which looks up an
// observer by the same id.
void FakeDataLayer::InviteFriendUI(Brindle::InviteID id) {
  Log("InviteFriendUI", id);
  invite_friend.Add(nullptr, id);
}

void FakeDataLayer::DownloadFacePhoto(int64 user_id, FacePhotoCallback* callback) {
  Log("DownloadFacePhoto", user_id);
  // The raw pointer is wrapped in a reference that lives as long as the record. Answering does not
  // release it; clearing download_face_photo or destroying the fake does.
  download_face_photo.Add(nullptr, user_id, scoped_refptr<FacePhotoCallback>(callback));
}

void FakeDataLayer::GetDailyUpdates(int32 count, int64 start_time, int64 end_time,
                                    DailyUpdatesCallback callback) {
  Log("GetDailyUpdates", count, start_time, end_time);
  // A new call deletes the callback of the earlier one unrun, so only the newest record can be
  // answered.
  get_daily_updates.Add(std::move(callback), count, start_time, end_time);
}

void FakeDataLayer::StartPushMessages(PushMessageCallback message_callback,
                                      PushFailureCallback failure_callback) {
  // Tested before the callback is moved away below. The log shows just whether a failure callback
  // was given.
  Log("StartPushMessages", static_cast<bool>(failure_callback));
  start_push_messages.Add(std::move(message_callback));
  // An entry is added only when there is a callback, so indexes in the two lists can differ: one
  // call without and one with a failure callback leave two entries in start_push_messages and one
  // in push_failures. A call without one also leaves an earlier failure callback waiting.
  if (failure_callback) push_failures.Add(std::move(failure_callback));
}

void FakeDataLayer::StopPushMessages() {
  Log("StopPushMessages");
  // Only recorded: the push callbacks stay in their lists, so a test can deliver a message that
  // arrives after the stop.
  stop_push_messages.Add(nullptr);
}

void FakeDataLayer::GetAllAlbums(AlbumListCallback callback) {
  Log("GetAllAlbums");
  get_all_albums.Add(std::move(callback));
}

void FakeDataLayer::GetAlbumPhotoList(const UniqueID& album, AlbumPhotoListCallback callback) {
  Log("GetAlbumPhotoList", album);
  get_album_photo_list.Add(std::move(callback), album);
}

// The id is returned at once while the callback waits for the test. Starting from the default,
// successive calls return 1000, 1001 and so on, so a test can know the id before the album is
// asked for.
UniqueID FakeDataLayer::CreateAlbum(const std::wstring& name, CreateAlbumCallback callback) {
  Log("CreateAlbum", name);
  create_album.Add(std::move(callback), name);
  // Copied before the counter moves on, since the caller must get the id from before the step.
  // Only the low half advances.
  UniqueID id = next_album_id;
  next_album_id = UniqueID(next_album_id.low + 1, next_album_id.high);
  return id;
}

void FakeDataLayer::RenameAlbum(const UniqueID& album, const std::wstring& name) {
  Log("RenameAlbum", album, name);
  rename_album.Add(nullptr, album, name);
}

void FakeDataLayer::DeleteAlbum(const UniqueID& album) {
  Log("DeleteAlbum", album);
  delete_album.Add(nullptr, album);
}

void FakeDataLayer::DenySharedAlbum(const UniqueID& album) {
  Log("DenySharedAlbum", album);
  deny_shared_album.Add(nullptr, album);
}

void FakeDataLayer::ChangeAlbumFaceID(const UniqueID& album, const UniqueID& photo) {
  Log("ChangeAlbumFaceID", album, photo);
  change_album_face_id.Add(nullptr, album, photo);
}

void FakeDataLayer::GetAlbumShareToList(const UniqueID& album, ShareToListCallback callback) {
  Log("GetAlbumShareToList", album);
  get_album_share_to_list.Add(std::move(callback), album);
}

void FakeDataLayer::ChangeAlbumShareToList(const UniqueID& album,
                                           const scoped_refptr<Protobuf::ShareToList>& list) {
  Log("ChangeAlbumShareToList", album, list);
  // The record shares the list object with the caller, while the log holds its text as of this
  // call. If the caller changes the list later, the record shows the change and the log does not.
  change_album_share_to_list.Add(nullptr, album, list);
}

void FakeDataLayer::GetSharedAlbumShareToListFromServer(const UniqueID& album,
                                                        const std::wstring& share_path) {
  Log("GetSharedAlbumShareToListFromServer", album, share_path);
  get_shared_album_share_to_list_from_server.Add(nullptr, album, share_path);
}

void FakeDataLayer::DeletePhotoFromAlbum(const UniqueID& album,
                                         const scoped_refptr<Protobuf::IdList>& photos) {
  Log("DeletePhotoFromAlbum", album, photos);
  delete_photo_from_album.Add(nullptr, album, photos);
}

void FakeDataLayer::MovePhotos(const UniqueID& from, const UniqueID& to,
                               const scoped_refptr<Protobuf::IdList>& photos,
                               MovePhotosCallback callback) {
  // Whether a callback came along must be read before the move below. A call without one is
  // recorded all the same, but Answer() returns false for it.
  Log("MovePhotos", from, to, photos, static_cast<bool>(callback));
  move_photos.Add(std::move(callback), from, to, photos);
}

Brindle::PhotoFetch FakeDataLayer::GetPhotos(const scoped_refptr<Protobuf::IdList>& ids,
                                             PhotosCallback callback, int priority) {
  Log("GetPhotos", ids, priority);
  get_photos.Add(std::move(callback), ids, priority);
  // A default-constructed PhotoFetch that is not connected to the record: the answer depends only
  // on what the test does with get_photos.
  return Brindle::PhotoFetch();
}

Brindle::PhotoFetch FakeDataLayer::GetPhoto(const UniqueID& photo, PhotosCallback callback,
                                            int priority) {
  Log("GetPhoto", photo, priority);
  get_photo.Add(std::move(callback), photo, priority);
  return Brindle::PhotoFetch();
}

Brindle::PhotoFetch FakeDataLayer::GetPhotoThumbnail(const UniqueID& photo,
                                                     PhotoDataCallback callback, int priority) {
  Log("GetPhotoThumbnail", photo, priority);
  get_photo_thumbnail.Add(std::move(callback), photo, priority);
  return Brindle::PhotoFetch();
}

namespace {

// One photo's part of a batch of thumbnails: its answer goes to the batch's
// callback; let go of unanswered, it answers its photo without bytes on the
// asking loop, as the data layer answers a thumbnail it cannot have.
class ThumbnailBatchPart {
 public:
  // Remembers the loop of the asking thread, so that the destructor can post there wherever the
  // part is let go of.
  ThumbnailBatchPart(std::shared_ptr<DataLayer::ThumbnailCallback> batch, const UniqueID& photo)
      : batch_(std::move(batch)), photo_(photo), caller_(CallerLoop::Current()) {}
  // Posts rather than runs the callback, since a part may die inside Calls::Drop(), Calls::Clear()
  // or the fake's own destruction. The task takes its own hold on the batch callback and refers to
  // neither the part nor the fake. Drop() does not run the loop, so a test must call
  // RunCurrentLoopUntilIdle() to see the empty answer.
  ~ThumbnailBatchPart() {
    if (ran_) return;
    caller_.Post(FROM_HERE, [batch = std::move(batch_), photo = photo_] {
      batch->Run(photo, scoped_refptr<base::RefCountedString>());
    });
  }
  void Run(const UniqueID& photo, const scoped_refptr<base::RefCountedString>& bytes) {
    // Set so that the destructor, which follows when the closure is deleted, does not answer the
    // photo a second time.
    ran_ = true;
    // Passes on the id the test answered with; photo_ is used only for the answer without bytes.
    batch_->Run(photo, bytes);
  }

 private:
  std::shared_ptr<DataLayer::ThumbnailCallback> batch_;
  const UniqueID photo_;
  CallerLoop caller_;
  bool ran_ = false;
};

}  // namespace

// Splits one request into separate records that share one callback. Asking for photos 1, 2 and 3
// gives one log entry, one entry in thumbnail_batches and three in get_photo_thumbnail, which the
// test can answer in any order.
Brindle::PhotoFetch FakeDataLayer::GetPhotoThumbnails(const std::vector<UniqueID>& photos,
                                                      ThumbnailCallback callback, int priority) {
  Log("GetPhotoThumbnails", photos, priority);
  thumbnail_batches.push_back(photos);
  // Shared because several parts need the one callback. With an empty photo list no part takes
  // hold of it, and it is deleted unrun on return.
  auto batch = std::make_shared<ThumbnailCallback>(std::move(callback));
  for (const UniqueID& photo : photos) {
    // The closure owns its part, which ties their lifetimes: deleting the closure unrun destroys
    // the part, and that is what triggers the answer without bytes.
    PhotoDataCallback part = [owned = std::make_unique<ThumbnailBatchPart>(batch, photo)](
                                 UniqueID id, scoped_refptr<base::RefCountedString> bytes) {
      owned->Run(id, bytes);
    };
    get_photo_thumbnail.Add(std::move(part), photo, priority);
  }
  return Brindle::PhotoFetch();
}

Brindle::PhotoFetch FakeDataLayer::GetPhotoDisplay(const UniqueID& photo,
                                                   PhotoDataCallback callback, int priority) {
  Log("GetPhotoDisplay", photo, priority);
  get_photo_display.Add(std::move(callback), photo, priority);
  return Brindle::PhotoFetch();
}

Brindle::PhotoFetch FakeDataLayer::GetPhotoOriginal(const UniqueID& photo,
                                                    PhotoDataCallback callback, int priority) {
  Log("GetPhotoOriginal", photo, priority);
  get_photo_original.Add(std::move(callback), photo, priority);
  return Brindle::PhotoFetch();
}

void FakeDataLayer::ChangePhotoMetadata(const scoped_refptr<Protobuf::Photo>& photo) {
  Log("ChangePhotoMetadata", photo);
  change_photo_metadata.Add(nullptr, photo);
}

// The result is whatever the test set, independent of the uploads and exports recorded here.
bool FakeDataLayer::HasTransferTasks() {
  Log("HasTransferTasks");
  has_transfer_tasks.Add(nullptr);
  return has_transfer_tasks_result;
}

void FakeDataLayer::StartSync() {
  Log("StartSync");
  start_sync.Add(nullptr);
}

// Has no Calls list, so log() is the only place where a test can see it.
void FakeDataLayer::RunWaitingSync() { Log("RunWaitingSync"); }

void FakeDataLayer::GetAllNewContacts(ContactListCallback callback) {
  Log("GetAllNewContacts");
  get_all_new_contacts.Add(std::move(callback));
}

void FakeDataLayer::AddNewContact(const scoped_refptr<Protobuf::Contact>& contact,
                                  ContactCallback callback) {
  // The callback is optional; the log notes its presence before it is moved into the record.
  Log("AddNewContact", contact, static_cast<bool>(callback));
  add_new_contact.Add(std::move(callback), contact);
}

void FakeDataLayer::ModifyNewContact(const scoped_refptr<Protobuf::Contact>& contact) {
  Log("ModifyNewContact", contact);
  modify_new_contact.Add(nullptr, contact);
}

void FakeDataLayer::DeleteNewContact(const scoped_refptr<Protobuf::Contact>& contact) {
  Log("DeleteNewContact", contact);
  delete_new_contact.Add(nullptr, contact);
}

void FakeDataLayer::SearchContacts(const std::string& keyword, AccountListCallback callback) {
  Log("SearchContacts", keyword);
  search_contacts.Add(std::move(callback), keyword);
}

// Files are neither opened nor queued. GetUploadInformation and GetAllUploadTasks report only what
// the test passes to Answer().
void FakeDataLayer::AppendPhoto(const UniqueID& album, const scoped_refptr<FileList>& files) {
  Log("AppendPhoto", album, files);
  append_photo.Add(nullptr, album, files);
}

void FakeDataLayer::GetUploadInformation(UploadInformationCallback callback) {
  Log("GetUploadInformation");
  get_upload_information.Add(std::move(callback));
}

void FakeDataLayer::GetAllUploadTasks(UploadTasksCallback callback) {
  Log("GetAllUploadTasks");
  get_all_upload_tasks.Add(std::move(callback));
}

void FakeDataLayer::CancelPhoto(const UniqueID& album, const UniqueID& photo) {
  Log("CancelPhoto", album, photo);
  cancel_photo.Add(nullptr, album, photo);
}

void FakeDataLayer::RetryUploadPhoto(const UniqueID& album, const UniqueID& photo) {
  Log("RetryUploadPhoto", album, photo);
  retry_upload_photo.Add(nullptr, album, photo);
}

void FakeDataLayer::PauseUploads() {
  Log("PauseUploads");
  // Pausing holds nothing back: answers and events a test sends afterwards are delivered as
  // before.
  pause_uploads.Add(nullptr);
}

void FakeDataLayer::ContinueUploads() {
  Log("ContinueUploads");
  continue_uploads.Add(nullptr);
}

void FakeDataLayer::ExportAlbum(const UniqueID& album, const FilePath& folder) {
  Log("ExportAlbum", album, folder);
  // Nothing is written to the folder; a test checks the album and path in the record.
  export_album.Add(nullptr, album, folder);
}

void FakeDataLayer::ExportPhotoToFile(const UniqueID& photo, const FilePath& file) {
  Log("ExportPhotoToFile", photo, file);
  export_photo_to_file.Add(nullptr, photo, file);
}

void FakeDataLayer::ExportPhotosToFolder(const scoped_refptr<Protobuf::IdList>& photos,
                                         const FilePath& folder) {
  Log("ExportPhotosToFolder", photos, folder);
  export_photos_to_folder.Add(nullptr, photos, folder);
}

void FakeDataLayer::GetExportInformation(ExportInformationCallback callback) {
  Log("GetExportInformation");
  get_export_information.Add(std::move(callback));
}

void FakeDataLayer::GetAllExportTasks(ExportTasksCallback callback) {
  Log("GetAllExportTasks");
  get_all_export_tasks.Add(std::move(callback));
}

void FakeDataLayer::CancelExportPhoto(const UniqueID& task) {
  Log("CancelExportPhoto", task);
  cancel_export_photo.Add(nullptr, task);
}

void FakeDataLayer::PauseExports() {
  Log("PauseExports");
  pause_exports.Add(nullptr);
}

void FakeDataLayer::ContinueExports() {
  Log("ContinueExports");
  continue_exports.Add(nullptr);
}

// Not logged, and read afresh on each call, so a test may change server_path at any point.
std::string FakeDataLayer::GetServerPath() { return server_path; }

}  // namespace gui_test
