// What the GUI model tests share: the program's own modules over the fake
// data layer (with a thumbnail cache that records dropped covers), one
// observer of every model that writes what it hears into a log, and
// builders of the data layer's messages.

#ifndef TESTS_GUI_MODELS_MODELS_TEST_H_
#define TESTS_GUI_MODELS_MODELS_TEST_H_

#include <initializer_list>
#include <string>
#include <vector>

#include "brindle/data/albums.h"
#include "brindle/data/daily_update_model.h"
#include "brindle/data/data_proxy.h"
#include "brindle/data/gui_data_manager.h"
#include "brindle/data/new_contacts_model.h"
#include "brindle/data/newbie_task_model.h"
#include "brindle/data/notification_model.h"
#include "brindle/data/photos.h"
#include "brindle/data/push_message_model.h"
#include "brindle/data/space_info_model.h"
#include "brindle/data/thumb_cache.h"
#include "brindle/data/user_profile_model.h"
#include "tests/gui_common/gui_test.h"
#include "tests/gui_common/wire_messages.h"

namespace gui_test {

typedef std::vector<std::string> Lines;

inline UniqueID Id(int64 n) { return UniqueID(n, 0); }

// Messages of the data layer.
scoped_refptr<Protobuf::Collection> Collection(int64 n, const std::string& name,
                                               Protobuf::CollectionType type = Protobuf::NONE,
                                               int64 cover = 0);
scoped_refptr<Protobuf::CollectionList> CollectionList(
    std::initializer_list<scoped_refptr<Protobuf::Collection> > albums);
// Push and activity-log records.
scoped_refptr<PushNotification> Login();
scoped_refptr<PushNotification> Novice();
scoped_refptr<PushNotification> Share(const UniqueID& album, bool revoke = false);
scoped_refptr<PushNotification> AddedAsContact(int64 owner, const std::string& login);
scoped_refptr<PushNotificationList> NotificationList(
    std::initializer_list<scoped_refptr<PushNotification> > notifications);
// "share 5", "revoke 5", "login", "novice", "contact 7", one per record.
std::string NotificationText(const PushNotification& notification);
Lines NotificationTexts(const scoped_refptr<PushNotificationList>& list);

// Collects the checks that fail while it lives, as "albums.cc: Check
// failed: album. " (the source file's name, then the report).
class CheckLog {
 public:
  CheckLog();
  ~CheckLog();
  Lines Take();
};

// A thumbnail cache that records the covers it is asked to drop.
class CoverCache : public ThumbCache {
 public:
  bool RemoveAlbumThumbnail(const UniqueID& album) override;
  std::vector<UniqueID> dropped;
  // What RemoveAlbumThumbnail answers.
  bool had_cover = true;

 protected:
  ~CoverCache() override {}
};

// Listens to every model from construction to destruction and logs each
// call as "OnAlbumAdded(5)".
class ModelEvents : public AlbumsObserver,
                    public AlbumPhotosObserver,
                    public PhotosModelObserver,
                    public NotificationModelObserver,
                    public UserProfileObserver,
                    public NewContactsObserver,
                    public DailyUpdateObserver,
                    public NewbieTaskObserver,
                    public SpaceInfoObserver,
                    public PushMessageObserver {
 public:
  // |modules|: the modules listened to (not owned; they outlive this).
  explicit ModelEvents(GuiDataManager* modules);
  ~ModelEvents() override;

  const Lines& lines() const { return lines_; }
  // The lines since the last Take, emptied.
  Lines Take();
  void Clear() { lines_.clear(); }

  void OnAlbumsLoaded() override;
  void OnAlbumAdded(UniqueID album) override;
  void OnAlbumImported(UniqueID album) override;
  void OnAlbumDeleted(const UniqueID& album) override;
  void OnAlbumChanged(const UniqueID& album) override;
  void OnAlbumShareCountChanged(const UniqueID& album) override;
  void OnAlbumPhotosLoaded(UniqueID album, const std::list<UniqueID>* photos) override;
  void OnAlbumPhotoAdded(const UniqueID& album, const UniqueID& photo) override;
  void OnAlbumPhotoRemoved(const UniqueID& album, const UniqueID& photo) override;
  void OnPhotoRemovedEverywhere(const UniqueID& photo) override;
  void OnAlbumShareToChanged(const UniqueID& album) override;
  void OnPhotoAdded(const PhotoRecord& record) override;
  void OnPhotoUpdated(const UniqueID& photo) override;
  void OnPhotoOrientationChanged(const UniqueID& photo) override;
  void OnImportReport(int32 asked, int32 imported,
                      const scoped_refptr<RefusedFileList>& refused) override;
  void OnUploadProgress(const UniqueID& album, const UniqueID& photo, int32 percent) override;
  void OnAccount(const std::wstring& account_type, const std::wstring& login_id,
                 int64 user_id) override;
  void OnProfile(const std::wstring& display_name, const std::wstring& email,
                 const std::wstring& mobile, bool male) override;
  void OnNewContacts(const std::vector<NewContactRecord>* contacts) override;
  void OnUpdates(const scoped_refptr<PushNotificationList>& updates) override;
  void OnRefresh() override;
  void OnTasks(const std::vector<std::wstring>* tasks) override;
  void OnSpaceInfoChanged(int64 total, int64 used) override;
  void OnNotificationsPending() override;
  void OnNotificationReady(const scoped_refptr<PushNotification>& notification) override;

 private:
  template <class... Parts>
  void Add(const char* call, const Parts&... parts) {
    std::string line = std::string(call) + "(";
    bool first = true;
    ((line += (first ? "" : ", ") + ArgText(parts), first = false), ...);
    lines_.push_back(line + ")");
  }

  GuiDataManager* const modules_;
  Lines lines_;
};

// The program's modules over the fake data layer, initialised; the fake's
// log is empty when a test starts.
class ModelsTest : public FakeDataLayerTest {
 protected:
  class Factory : public GuiDataManager::ModuleFactory {
   public:
    ThumbCache* CreateThumbCache() override { return new CoverCache; }
  };

  void SetUp() override;
  void TearDown() override;

  GuiDataManager* manager() { return root()->modules(); }
  AlbumsModel* albums() { return manager()->GetAlbumsModel(); }
  PhotosModel* photos() { return manager()->GetPhotosModel(); }
  NotificationModel* notification() { return manager()->GetNotificationModel(); }
  UserProfileModel* profile() { return manager()->GetUserProfileModel(); }
  NewContactsModel* contacts() { return manager()->GetNewContactsModel(); }
  DailyUpdateModel* daily() { return manager()->GetDailyUpdateModel(); }
  NewbieTaskModel* tasks() { return manager()->GetNewbieTaskModel(); }
  SpaceInfoModel* space() { return manager()->GetSpaceInfoModel(); }
  PushMessageModel* push() { return manager()->GetPushMessageModel(); }
  CoverCache* covers() { return static_cast<CoverCache*>(manager()->GetThumbCache()); }

  // Asks for the album list and answers it with |albums|.
  void LoadAlbums(std::initializer_list<scoped_refptr<Protobuf::Collection> > albums);
  // Asks for the album's photo list and answers it with |photos|.
  void LoadPhotos(int64 album, const std::vector<int64>& photos);
  // Raises a data event.
  template <class... Params, class... Values>
  void Raise(void (Brindle::DataEventObserver::*event)(Params...), Values&&... values) {
    fake()->Raise(event, std::forward<Values>(values)...);
  }
  // The album's photo ids in the model, "" for an album not held.
  std::string PhotoIdsOf(int64 album);

 private:
  Factory factory_;
};

}  // namespace gui_test

#endif  // TESTS_GUI_MODELS_MODELS_TEST_H_
