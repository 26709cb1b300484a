// A data layer for GUI tests: records every call with its arguments, keeps
// every callback until the test answers it (in any order, late or never),
// raises any data event and fakes the two settings stores.
//
//   FakeDataLayer fake;                       // installed by the fixtures
//   proxy->GetAllAlbums();
//   ASSERT_EQ(1u, fake.get_all_albums.size());
//   fake.get_all_albums.Answer(0, albums);    // delivered on the asking loop
//   fake.Raise(&Brindle::DataEventObserver::OnAlbumDeleted, album_id);
//   EXPECT_EQ("GetAllAlbums()", fake.log().back());
//
// Answers and events are posted to the loop that asked, as the data layer
// posts them, and that loop then runs until idle, so a test sees their
// effects when Answer or Raise returns. UI thread only.

#ifndef TESTS_GUI_COMMON_FAKE_DATA_LAYER_H_
#define TESTS_GUI_COMMON_FAKE_DATA_LAYER_H_

#include <deque>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "base/caller_loop.h"
#include "base/message_loop.h"
#include "base/observer_list.h"
#include "base/once_callback.h"
#include "base/once_closure.h"
#include "base/repeating_callback.h"
#include "brindle/data/data_layer.h"
#include "brindle/data/gui_data_records.h"

namespace gui_test {

// The text of one argument in the call log: ids below 2^63 with a zero high
// half as decimal numbers, others as hex; id lists as "[1,2]"; wide strings
// in UTF-8; messages in their short debug form.
std::string ArgText(const UniqueID& id);
std::string ArgText(const std::wstring& text);
std::string ArgText(const std::string& text);
std::string ArgText(const char* text);
std::string ArgText(bool value);
std::string ArgText(const FilePath& path);
std::string ArgText(const scoped_refptr<Protobuf::IdList>& ids);
std::string ArgText(const std::vector<UniqueID>& ids);
std::string ArgText(const scoped_refptr<DataLayer::FileList>& files);
// "[path:reason,...]".
std::string ArgText(const scoped_refptr<RefusedFileList>& files);
std::string ArgText(const google::protobuf::Message& message);
template <class T, class = std::enable_if_t<std::is_arithmetic_v<T> || std::is_enum_v<T> > >
std::string ArgText(T value) {
  return std::to_string(static_cast<long long>(value));
}
template <class M, class = std::enable_if_t<std::is_base_of_v<google::protobuf::Message, M> > >
std::string ArgText(const scoped_refptr<M>& message) {
  return message ? ArgText(static_cast<const google::protobuf::Message&>(*message)) : "null";
}

// Runs what was posted to the calling thread's loop.
void RunCurrentLoopUntilIdle();

template <class Callback>
struct IsOnceCallback : std::false_type {};
template <class Signature>
struct IsOnceCallback<base::OnceCallback<Signature> > : std::true_type {};
template <class Callback>
struct IsRepeatingCallback : std::false_type {};
template <class Signature>
struct IsRepeatingCallback<base::RepeatingCallback<Signature> > : std::true_type {};

// The calls of one operation, oldest first. |Callback| is the operation's
// callback type (base::OnceClosure for operations without one); a
// base::OnceCallback is answered once, whatever the kind, and a
// base::RepeatingCallback as the kind says.
template <class Callback, class... Args>
class Calls {
  static_assert(IsOnceCallback<Callback>::value || IsRepeatingCallback<Callback>::value,
                "a call's callback is a OnceCallback or a RepeatingCallback");

 public:
  // How the data layer treats the operation's callbacks.
  enum Kind {
    ONE_ANSWER,     // each call is answered once
    REPLACES,       // a new callback deletes the one still waiting, unrun
    REPLACES_KEPT,  // the same, and the kept callback takes every answer
  };

  explicit Calls(Kind kind = ONE_ANSWER) : kind_(kind) {}

  size_t size() const { return calls_.size(); }
  bool empty() const { return calls_.empty(); }
  const std::tuple<Args...>& args(size_t i) const { return calls_.at(i).args; }
  template <size_t N>
  const auto& arg(size_t i) const {
    return std::get<N>(calls_.at(i).args);
  }
  // Whether call |i| still holds its callback (not answered, replaced or
  // dropped yet).
  bool waiting(size_t i) const { return calls_.at(i).slot && calls_.at(i).slot->callback; }
  // Calls still holding their callback.
  size_t waiting_count() const {
    size_t count = 0;
    for (size_t i = 0; i < calls_.size(); ++i) count += waiting(i) ? 1 : 0;
    return count;
  }

  // Answers call |i| on the loop that made it, then runs that loop until
  // idle. False (nothing answered) when the call holds no callback.
  template <class... Results>
  bool Answer(size_t i, Results&&... results) {
    Call& call = calls_.at(i);
    if (!call.slot || !call.slot->callback) return false;
    if constexpr (IsOnceCallback<Callback>::value) {
      std::unique_ptr<Callback> callback = std::move(call.slot->callback);
      call.caller.Answer(FROM_HERE, std::move(*callback), std::forward<Results>(results)...);
    } else if (kind_ == REPLACES_KEPT) {
      std::weak_ptr<Slot> slot = call.slot;
      auto values = std::make_tuple(std::decay_t<Results>(std::forward<Results>(results))...);
      call.caller.Post(FROM_HERE, [slot, values]() {
        std::shared_ptr<Slot> kept = slot.lock();
        if (!kept || !kept->callback) return;
        std::apply([&kept](const auto&... xs) { kept->callback->Run(xs...); }, values);
      });
    } else {
      auto values = std::make_tuple(std::decay_t<Results>(std::forward<Results>(results))...);
      call.caller.Post(FROM_HERE, [callback = std::move(call.slot->callback), values]() {
        std::apply([&callback](const auto&... xs) { callback->Run(xs...); }, values);
      });
    }
    RunCurrentLoopUntilIdle();
    return true;
  }
  // Answers the newest call.
  template <class... Results>
  bool AnswerLast(Results&&... results) {
    return !calls_.empty() && Answer(calls_.size() - 1, std::forward<Results>(results)...);
  }
  // The data layer lets go of call |i|'s callback without running it.
  void Drop(size_t i) {
    if (calls_.at(i).slot) calls_.at(i).slot->callback.reset();
  }
  // Forgets every call (waiting callbacks are deleted unrun).
  void Clear() { calls_.clear(); }

  // The fake records a call; an empty callback is none.
  void Add(Callback callback, Args... args) {
    if (callback && kind_ != ONE_ANSWER) {
      for (size_t i = 0; i < calls_.size(); ++i) Drop(i);
    }
    Call call{std::tuple<Args...>(std::move(args)...), CallerLoop::Current(), nullptr};
    if (callback) {
      call.slot = std::make_shared<Slot>();
      call.slot->callback = std::make_unique<Callback>(std::move(callback));
    }
    calls_.push_back(std::move(call));
  }

 private:
  struct Slot {
    std::unique_ptr<Callback> callback;
  };
  struct Call {
    std::tuple<Args...> args;
    CallerLoop caller;
    std::shared_ptr<Slot> slot;
  };

  const Kind kind_;
  std::deque<Call> calls_;
};

// The calls of an operation without an answer.
template <class... Args>
using Recorded = Calls<base::OnceClosure, Args...>;

// A settings store in memory.
class FakeSettingsStore : public SettingsStore {
 public:
  FakeSettingsStore() {}

  bool GetValue(const char* key, int32* value) override;
  bool GetValue(const char* key, std::wstring* value) override;
  void SetValue(const char* key, int32 value) override;
  void SetValue(const char* key, const std::wstring& value) override;

  bool Has(const std::string& key) const { return values_.count(key) != 0; }
  void Clear() { values_.clear(); }
  // How many GetValue calls were made (a real store's read waits for its
  // database).
  int reads() const { return reads_; }

 private:
  ~FakeSettingsStore() override {}

  int reads_ = 0;
  std::map<std::string, std::variant<int32, std::wstring> > values_;
};

class FakeDataLayer : public DataLayer {
 public:
  FakeDataLayer();
  ~FakeDataLayer() override;

  // Every call in order, as "Name(arg, arg)".
  const std::vector<std::string>& log() const { return log_; }
  void ClearLog() { log_.clear(); }
  // The log entries that start with |prefix|.
  std::vector<std::string> LogOf(const std::string& prefix) const;

  // Raises a data event or an operation result: posted to the calling loop
  // and run there for every observer, in the order they were added.
  template <class... Params, class... Values>
  void Raise(void (Brindle::DataEventObserver::*event)(Params...), Values&&... values) {
    RaiseOn(&data_observers_, event, std::forward<Values>(values)...);
  }
  template <class... Params, class... Values>
  void Raise(void (Brindle::OperationResultObserver::*event)(Params...), Values&&... values) {
    RaiseOn(&result_observers_, event, std::forward<Values>(values)...);
  }
  bool HasObserver(Brindle::DataEventObserver* observer) const {
    return data_observers_.HasObserver(observer);
  }
  bool HasObserver(Brindle::OperationResultObserver* observer) const {
    return result_observers_.HasObserver(observer);
  }

  // The first invitation observer whose id is |id| gets the answer (on the
  // calling loop, which then runs until idle); false when none matches.
  bool AnswerInvite(Brindle::InviteID id, bool success, int code, const std::string& text);
  // Answers face-photo request |i|.
  bool AnswerFacePhoto(size_t i, bool success, const std::string& image);

  FakeSettingsStore* system_settings() { return system_settings_.get(); }
  FakeSettingsStore* user_settings() { return user_settings_.get(); }

  // What the synchronous calls answer.
  bool start_result = true;
  bool has_transfer_tasks_result = false;
  int64 current_user_id = -1;
  std::wstring current_login_id;
  std::wstring current_account_type;
  // The id CreateAlbum answers with; the next call gets the one after.
  UniqueID next_album_id = UniqueID(1000, 0);
  // What GetServerPath answers (the data layer's default root).
  std::string server_path = "photo.brindle.cn/brindle/";
  // What NetworkDown answers.
  bool network_down = false;
  // What ServiceTrouble answers.
  Brindle::WaitReason trouble = Brindle::WaitReason::kNone;
  // The service's next good answer (the network back, its errors over):
  // NetworkDown answers false, ServiceTrouble kNone, and every waiting
  // WaitForServiceAnswer runs (on its loop, which then runs until idle).
  // Answers how many ran.
  int NetworkBack();

  // State the calls leave.
  bool running() const { return running_; }
  Brindle::HeadPortraitView* head_portrait_view() const { return head_portrait_view_; }
  const std::vector<Brindle::InviteObserver*>& invite_observers() const {
    return invite_observers_;
  }

  DATA_LAYER_OVERRIDES

  // --- The calls, one list per operation ---
  // (NetworkDown, ServiceTrouble and WaitForServiceAnswer are kept out of the log: they
  // come with failures, whose log the tests read as it was.)
  Calls<base::OnceClosure> wait_for_service_answer;
  Recorded<FilePath> start;
  Recorded<> stop;
  Recorded<bool> create_configuration;
  Calls<LoginCallback, std::wstring, std::wstring, std::wstring, std::wstring, bool> login;
  Calls<LoginCallback, std::wstring, std::wstring, std::wstring, std::string, bool>
      login_with_token;
  Calls<LastAccountCallback> get_last_account{Calls<LastAccountCallback>::REPLACES};
  Calls<UserTasksCallback> get_user_tasks;
  Calls<ProfileCallback, std::wstring, std::wstring> download_profile{
      Calls<ProfileCallback, std::wstring, std::wstring>::REPLACES};
  Calls<ProfileCallback, Protobuf::User> upload_profile{
      Calls<ProfileCallback, Protobuf::User>::REPLACES};
  Calls<SpaceInfoCallback, int64> get_space_info{Calls<SpaceInfoCallback, int64>::REPLACES};
  Calls<CodeCallback, std::wstring, std::wstring, std::wstring, std::wstring> update_password{
      Calls<CodeCallback, std::wstring, std::wstring, std::wstring, std::wstring>::REPLACES};
  Calls<CodeCallback, std::wstring> request_verify_code{
      Calls<CodeCallback, std::wstring>::REPLACES};
  Calls<CodeCallback, std::wstring, std::wstring, std::wstring, std::wstring> verify_email{
      Calls<CodeCallback, std::wstring, std::wstring, std::wstring, std::wstring>::REPLACES};
  Calls<CodeCallback, std::wstring, std::wstring, std::string> upload_photo{
      Calls<CodeCallback, std::wstring, std::wstring, std::string>::REPLACES};
  Calls<DownloadPhotoCallback, std::wstring, std::wstring> download_photo{
      Calls<DownloadPhotoCallback, std::wstring, std::wstring>::REPLACES};
  Recorded<Brindle::InviteID> invite_friend;
  Recorded<int64, scoped_refptr<FacePhotoCallback> > download_face_photo;
  Calls<DailyUpdatesCallback, int32, int64, int64> get_daily_updates{
      Calls<DailyUpdatesCallback, int32, int64, int64>::REPLACES_KEPT};
  Calls<PushMessageCallback> start_push_messages{Calls<PushMessageCallback>::REPLACES_KEPT};
  Calls<PushFailureCallback> push_failures{Calls<PushFailureCallback>::REPLACES_KEPT};
  Recorded<> stop_push_messages;
  Calls<AlbumListCallback> get_all_albums;
  Calls<AlbumPhotoListCallback, UniqueID> get_album_photo_list;
  Calls<CreateAlbumCallback, std::wstring> create_album;
  Recorded<UniqueID, std::wstring> rename_album;
  Recorded<UniqueID> delete_album;
  Recorded<UniqueID> deny_shared_album;
  Recorded<UniqueID, UniqueID> change_album_face_id;
  Calls<ShareToListCallback, UniqueID> get_album_share_to_list;
  Recorded<UniqueID, scoped_refptr<Protobuf::ShareToList> > change_album_share_to_list;
  Recorded<UniqueID, std::wstring> get_shared_album_share_to_list_from_server;
  Recorded<UniqueID, scoped_refptr<Protobuf::IdList> > delete_photo_from_album;
  Calls<MovePhotosCallback, UniqueID, UniqueID, scoped_refptr<Protobuf::IdList> > move_photos;
  Calls<PhotosCallback, scoped_refptr<Protobuf::IdList>, int> get_photos;
  Calls<PhotosCallback, UniqueID, int> get_photo;
  Calls<PhotoDataCallback, UniqueID, int> get_photo_thumbnail;
  // GetPhotoThumbnails is recorded as one log entry and in
  // thumbnail_batches, and each photo as an ask of its own in
  // get_photo_thumbnail: answered on its own, or let go of on its own (that
  // photo is then answered without bytes). The batch's callback goes when
  // every photo's ask is gone.
  std::vector<std::vector<UniqueID> > thumbnail_batches;
  Calls<PhotoDataCallback, UniqueID, int> get_photo_display;
  Calls<PhotoDataCallback, UniqueID, int> get_photo_original;
  Recorded<scoped_refptr<Protobuf::Photo> > change_photo_metadata;
  Recorded<> has_transfer_tasks;
  Recorded<> start_sync;
  Calls<ContactListCallback> get_all_new_contacts;
  Calls<ContactCallback, scoped_refptr<Protobuf::Contact> > add_new_contact;
  Recorded<scoped_refptr<Protobuf::Contact> > modify_new_contact;
  Recorded<scoped_refptr<Protobuf::Contact> > delete_new_contact;
  Calls<AccountListCallback, std::string> search_contacts;
  Recorded<UniqueID, scoped_refptr<FileList> > append_photo;
  Calls<UploadInformationCallback> get_upload_information;
  Calls<UploadTasksCallback> get_all_upload_tasks;
  Recorded<UniqueID, UniqueID> cancel_photo;
  Recorded<UniqueID, UniqueID> retry_upload_photo;
  Recorded<> pause_uploads;
  Recorded<> continue_uploads;
  Recorded<UniqueID, FilePath> export_album;
  Recorded<UniqueID, FilePath> export_photo_to_file;
  Recorded<scoped_refptr<Protobuf::IdList>, FilePath> export_photos_to_folder;
  Calls<ExportInformationCallback> get_export_information;
  Calls<ExportTasksCallback> get_all_export_tasks;
  Recorded<UniqueID> cancel_export_photo;
  Recorded<> pause_exports;
  Recorded<> continue_exports;

 private:
  template <class... Parts>
  void Log(const char* name, const Parts&... parts) {
    std::string entry = std::string(name) + "(";
    bool first = true;
    ((entry += (first ? "" : ", ") + ArgText(parts), first = false), ...);
    log_.push_back(entry + ")");
  }

  template <class Observer, class... Params, class... Values>
  void RaiseOn(ObserverList<Observer>* observers, void (Observer::*event)(Params...),
               Values&&... values) {
    auto args = std::make_tuple(std::decay_t<Values>(std::forward<Values>(values))...);
    CallerLoop::Current().Post(FROM_HERE, [observers, event, args]() {
      typename ObserverList<Observer>::Iterator it(*observers);
      while (Observer* observer = it.GetNext())
        std::apply([observer, event](const auto&... xs) { (observer->*event)(xs...); }, args);
    });
    RunCurrentLoopUntilIdle();
  }

  std::vector<std::string> log_;
  ObserverList<Brindle::DataEventObserver> data_observers_;
  ObserverList<Brindle::OperationResultObserver> result_observers_;
  std::vector<Brindle::InviteObserver*> invite_observers_;
  scoped_refptr<FakeSettingsStore> system_settings_;
  scoped_refptr<FakeSettingsStore> user_settings_;
  Brindle::HeadPortraitView* head_portrait_view_ = nullptr;
  bool running_ = false;

  DISALLOW_COPY_AND_ASSIGN(FakeDataLayer);
};

}  // namespace gui_test

#endif  // TESTS_GUI_COMMON_FAKE_DATA_LAYER_H_
