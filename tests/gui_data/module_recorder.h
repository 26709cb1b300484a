// GUI data modules that record what reaches them, made by the GUI data
// manager through its module factory: every Init, Shutdown and hand-over of
// the data proxy lands in one log as "module.Call(args)".

#ifndef TESTS_GUI_DATA_MODULE_RECORDER_H_
#define TESTS_GUI_DATA_MODULE_RECORDER_H_

#include <atomic>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "brindle/data/albums.h"
#include "brindle/data/configuration_model.h"
#include "brindle/data/daily_update_model.h"
#include "brindle/data/data_proxy.h"
#include "brindle/data/gui_data_manager.h"
#include "brindle/data/new_contacts_model.h"
#include "brindle/data/newbie_task_model.h"
#include "brindle/data/notification_model.h"
#include "brindle/data/operation_result_model.h"
#include "brindle/data/photos.h"
#include "brindle/data/push_message_model.h"
#include "brindle/data/space_info_model.h"
#include "brindle/data/thumb_cache.h"
#include "brindle/data/user_profile_model.h"
#include "tests/gui_common/fake_data_layer.h"

namespace gui_test {

// The text of one record as it appears between the brackets of a log entry; ModuleLog picks these
// for the record types and ArgText for the rest.
std::string RecordText(const AlbumRecord& album);
std::string RecordText(const PhotoRecord& photo);
std::string RecordText(const NewContactRecord& contact);

// The call log that the modules of one factory write to together. Entries stand in the order of
// the calls, so a test can compare the order between modules and not just within one.
class ModuleLog {
 public:
  // Builds one entry from any number of arguments. Add("thumbnails", "Configure", 500, 50) starts
  // with "thumbnails.Configure(", appends "500", then ", 50", and closes to
  // "thumbnails.Configure(500, 50)"; with no arguments the brackets stay empty, as in
  // "proxy.Init()".
  template <class... Parts>
  void Add(const std::string& module, const char* call, const Parts&... parts) {
    std::string entry = module + "." + call + "(";
    // The fold below runs from left to right and clears this after the first argument, so each
    // later one gets a comma in front.
    bool first = true;
    ((entry += (first ? "" : ", ") + Text(parts), first = false), ...);
    entries_.push_back(entry + ")");
  }
  // Refers to the live list: later calls add to it and Clear empties it, so copy it to keep a
  // state.
  const std::vector<std::string>& entries() const { return entries_; }
  // Entries that begin with |prefix|.
  std::vector<std::string> Of(const std::string& prefix) const;
  void Clear() { entries_.clear(); }

 private:
  template <class T>
  static std::string Text(const T& value) {
    // Chosen at compile time, so ArgText is not instantiated for the record types and needs no
    // overload for them.
    if constexpr (std::is_same_v<T, AlbumRecord> || std::is_same_v<T, PhotoRecord> ||
                  std::is_same_v<T, NewContactRecord>)
      return RecordText(value);
    else
      return ArgText(value);
  }

  std::vector<std::string> entries_;
};

// A module that logs its Init, Shutdown and destruction under |name|.
template <class Module>
class Logged : public Module {
 public:
  // The arguments after the name go to the module's own constructor, such as the user flag of a
  // configuration model. The module is built before log_ and name_ are, so its constructor cannot
  // log.
  template <class... Args>
  Logged(std::shared_ptr<ModuleLog> log, std::string name, Args&&... args)
      : Module(std::forward<Args>(args)...), log_(std::move(log)), name_(std::move(name)) {}

  bool Init() override {
    // Logged before the module's own Init, so the entry is there even if that fails, and whatever
    // Init sets off in other modules is logged after it.
    log_->Add(name_, "Init");
    return Module::Init();
  }
  void Shutdown() override {
    // Comes before the module's own work for the same reason as in Init: the entries then follow
    // the order in which the shutdowns began.
    log_->Add(name_, "Shutdown");
    Module::Shutdown();
  }

 protected:
  // Runs ahead of the module's own destructor, while log_ and name_ are still alive. Being
  // protected, it keeps a plain Logged from being a local variable or being deleted by outside
  // code.
  ~Logged() override { log_->Add(name_, "Destroyed"); }

  // Shared, since a module may outlive the factory that made it and still has its "Destroyed"
  // entry to write.
  std::shared_ptr<ModuleLog> log_;
  std::string name_;
};

// Init and Shutdown still reach the real albums model through Logged, but the news below ends in
// the log. A test therefore sees what was delivered, while the model's own albums stay untouched
// by it.
class RecordingAlbums : public Logged<AlbumsModel> {
 public:
  explicit RecordingAlbums(std::shared_ptr<ModuleLog> log) : Logged(std::move(log), "albums") {}
  void OnAllAlbums(const std::list<AlbumRecord>& albums) override;
  void OnAlbumPhotoList(const UniqueID& album, const std::list<UniqueID>& photos) override;
  void OnAlbumAdded(const AlbumRecord& album) override { log_->Add(name_, "OnAlbumAdded", album); }
  void OnAlbumImported(const AlbumRecord& album) override {
    log_->Add(name_, "OnAlbumImported", album);
  }
  void OnAlbumChanged(const UniqueID& album, const AlbumRecord& record) override {
    // Logs the id the change was reported for as well as the record, so a test can see if the two
    // disagree.
    log_->Add(name_, "OnAlbumChanged", album, record);
  }
  void OnAlbumDeleted(const UniqueID& album) override { log_->Add(name_, "OnAlbumDeleted", album); }
  void OnAlbumPhotoAdded(const UniqueID& album, const UniqueID& photo) override {
    log_->Add(name_, "OnAlbumPhotoAdded", album, photo);
  }
  void OnAlbumPhotoRemoved(const UniqueID& album, const UniqueID& photo) override {
    log_->Add(name_, "OnAlbumPhotoRemoved", album, photo);
  }
  void OnAlbumSharedCount(const UniqueID& album, int count) override {
    log_->Add(name_, "OnAlbumSharedCount", album, count);
  }
  void OnSharedAlbumShareToList(const scoped_refptr<Protobuf::ShareToList>& list) override {
    // Of the list just its album id and its length are logged. The list is read without a check,
    // so it must not be null.
    log_->Add(name_, "OnSharedAlbumShareToList", UniqueID::FromBytes(list->id()),
              list->share_to_size());
  }
};

// Added and updated photos are logged in full and not passed on, so the real model does not come
// to hold them.
class RecordingPhotos : public Logged<PhotosModel> {
 public:
  explicit RecordingPhotos(std::shared_ptr<ModuleLog> log) : Logged(std::move(log), "photos") {}
  void AddPhoto(const PhotoRecord& record) override { log_->Add(name_, "AddPhoto", record); }
  void UpdatePhoto(const PhotoRecord& record) override { log_->Add(name_, "UpdatePhoto", record); }
  void OnPhotosNotFound(const std::vector<UniqueID>& photos) override;
};

// Takes the place of the thumbnail cache: replies are logged and their bytes kept in bytes_of,
// without being handed to the real cache.
class RecordingThumbCache : public Logged<ThumbCache> {
 public:
  explicit RecordingThumbCache(std::shared_ptr<ModuleLog> log)
      : Logged(std::move(log), "thumbnails") {}
  // The limits are logged but not passed on, so the real cache does not receive them.
  void Configure(int32 limit, int32 slack) override { log_->Add(name_, "Configure", limit, slack); }
  void DidGetPhotoThumbnail(const UniqueID& album, const UniqueID& photo,
                            const scoped_refptr<base::RefCountedString>& bytes) override;
  void DidGetPhotoRawImage(const UniqueID& album, const UniqueID& photo,
                           const scoped_refptr<base::RefCountedString>& bytes,
                           ImageCallback answer) override;
  // A display copy's or an original's reply as the cache makes it for an
  // ask: the bytes go to DidGetPhotoRawImage (recorded).
  ThumbRequest::ReplyCallback RawImageReply();
  // The bytes handed over last for each photo.
  std::map<UniqueID, std::string> bytes_of;
};

// Import reports and upload progress end in the log, while the contact list also goes on to the
// real model.
class RecordingNotification : public Logged<NotificationModel> {
 public:
  explicit RecordingNotification(std::shared_ptr<ModuleLog> log)
      : Logged(std::move(log), "notification") {}
  void NotifyImportReport(int32 asked, int32 imported,
                          const scoped_refptr<RefusedFileList>& refused) override {
    log_->Add(name_, "NotifyImportReport", asked, imported, refused);
  }
  void NotifyUploadProgress(const UniqueID& photo, int32 percent) override {
    log_->Add(name_, "NotifyUploadProgress", photo, percent);
  }
  void SetContactList(const scoped_refptr<Protobuf::ContactList>& contacts) override {
    // -1 stands for a null list, which keeps it apart from an empty one, logged as 0.
    log_->Add(name_, "SetContactList", contacts ? contacts->contacts_size() : -1);
    // Passed on after logging, so the model's own handling of contacts still takes place.
    NotificationModel::SetContactList(contacts);
  }
};

// The account is logged and handed on to the real model; the profile's details are logged and go
// no further.
class RecordingUserProfile : public Logged<UserProfileModel> {
 public:
  explicit RecordingUserProfile(std::shared_ptr<ModuleLog> log)
      : Logged(std::move(log), "profile") {}
  void SetAccount(const std::wstring& account_type, const std::wstring& login_id,
                  int64 user_id) override {
    log_->Add(name_, "SetAccount", account_type, login_id, user_id);
    // Without this call the model would not learn which account it belongs to.
    UserProfileModel::SetAccount(account_type, login_id, user_id);
  }
  void OnProfile(const std::wstring& nick_name, const std::wstring& email,
                 const std::wstring& mobile, bool male) override {
    log_->Add(name_, "OnProfile", nick_name, email, mobile, male);
  }
};

// Logs each delivery of contacts as one entry and keeps it from the real model.
class RecordingNewContacts : public Logged<NewContactsModel> {
 public:
  explicit RecordingNewContacts(std::shared_ptr<ModuleLog> log)
      : Logged(std::move(log), "contacts") {}
  void OnNewContacts(const std::vector<NewContactRecord>& contacts) override;
};

// Logs each delivery of tasks as one entry and keeps it from the real model.
class RecordingNewbieTasks : public Logged<NewbieTaskModel> {
 public:
  explicit RecordingNewbieTasks(std::shared_ptr<ModuleLog> log) : Logged(std::move(log), "tasks") {}
  void OnTasks(const std::vector<std::wstring>& tasks) override;
};

// Both the updates and the call to notify are caught here, so neither reaches the real model.
class RecordingDailyUpdates : public Logged<DailyUpdateModel> {
 public:
  explicit RecordingDailyUpdates(std::shared_ptr<ModuleLog> log)
      : Logged(std::move(log), "daily") {}
  void OnUpdates(const scoped_refptr<PushNotificationList>& updates) override {
    // A null list is logged as -1 and an empty one as 0. The cast keeps the whole expression an
    // int; next to an unsigned size the -1 would turn into a huge number.
    log_->Add(name_, "OnUpdates", updates ? static_cast<int>(updates->size()) : -1);
  }
  // Replaces the model's own notification, so its observers hear nothing through this call and the
  // log is the one trace of it.
  void NotifyObservers() override { log_->Add(name_, "NotifyObservers"); }
};

// Logs the total first and the used space second; the real model gets neither.
class RecordingSpaceInfo : public Logged<SpaceInfoModel> {
 public:
  explicit RecordingSpaceInfo(std::shared_ptr<ModuleLog> log) : Logged(std::move(log), "space") {}
  void OnSpaceInfo(int64 total, int64 used) override {
    log_->Add(name_, "OnSpaceInfo", total, used);
  }
};

class RecordingPushMessages : public Logged<PushMessageModel> {
 public:
  explicit RecordingPushMessages(std::shared_ptr<ModuleLog> log) : Logged(std::move(log), "push") {}
  // As with the daily updates, -1 means a null list and 0 an empty one.
  void OnPushMessages(const scoped_refptr<PushNotificationList>& messages) override {
    log_->Add(name_, "OnPushMessages", messages ? static_cast<int>(messages->size()) : -1);
  }
};

// Makes the recording modules (the data proxy is the program's own, logged)
// for the managers it is handed to (a test root's, through its options'
// module factory). The log outlives it as long as a module holds it.
class RecordingModules : public GuiDataManager::ModuleFactory {
 public:
  // One log for everything this factory makes: modules of two managers that share a factory write
  // into the same list under the same names.
  ModuleLog& log() { return *log_; }

  // Like the other Create methods it returns a bare pointer and keeps no reference, so the
  // module's lifetime is in the caller's hands.
  NotificationModel* CreateNotificationModel() override {
    return Made("notification", new RecordingNotification(log_));
  }
  AlbumsModel* CreateAlbumsModel() override { return Made("albums", new RecordingAlbums(log_)); }
  PhotosModel* CreatePhotosModel() override { return Made("photos", new RecordingPhotos(log_)); }
  ThumbCache* CreateThumbCache() override {
    return Made("thumbnails", new RecordingThumbCache(log_));
  }
  DataProxy* CreateDataProxy() override {
    ++managers_made;
    // The real proxy with logging around it: its Init and Shutdown do their work, so its calls
    // still reach the data layer of its manager.
    return Made("proxy", new Logged<DataProxy>(log_, "proxy"));
  }
  OperationResultModel* CreateOperationResultModel() override {
    // No recording class here either; the real model runs, and just its creation, Init, Shutdown
    // and end are logged.
    return Made("results", new Logged<OperationResultModel>(log_, "results"));
  }
  DailyUpdateModel* CreateDailyUpdateModel() override {
    return Made("daily", new RecordingDailyUpdates(log_));
  }
  NewbieTaskModel* CreateNewbieTaskModel() override {
    return Made("tasks", new RecordingNewbieTasks(log_));
  }
  UserProfileModel* CreateUserProfileModel() override {
    return Made("profile", new RecordingUserProfile(log_));
  }
  NewContactsModel* CreateNewContactsModel() override {
    return Made("contacts", new RecordingNewContacts(log_));
  }
  SpaceInfoModel* CreateSpaceInfoModel() override {
    return Made("space", new RecordingSpaceInfo(log_));
  }
  PushMessageModel* CreatePushMessageModel() override {
    return Made("push", new RecordingPushMessages(log_));
  }
  ConfigurationModel* CreateConfigurationModel(bool user) override {
    // Two models of one class are told apart by this name: true gives "user_config.create()",
    // false "system_config.create()". The flag itself goes on to the model's constructor.
    const char* name = user ? "user_config" : "system_config";
    return Made(name, new Logged<ConfigurationModel>(log_, name, user));
  }

  // Managers made (one proxy each).
  std::atomic<int> managers_made{0};

 private:
  // The module is built as the argument, before this body runs, so "create" is logged once its
  // constructor has finished. The concrete type is kept here and turns into the base type in the
  // Create method's return.
  template <class M>
  M* Made(const char* name, M* module) {
    log_->Add(name, "create");
    return module;
  }

  // Made together with the factory and not replaced later, so each module receives a share of the
  // same log.
  std::shared_ptr<ModuleLog> log_ = std::make_shared<ModuleLog>();
};

}  // namespace gui_test

#endif  // TESTS_GUI_DATA_MODULE_RECORDER_H_
