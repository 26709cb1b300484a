#ifndef BRINDLE_DATA_DAILY_UPDATE_MODEL_H_
#define BRINDLE_DATA_DAILY_UPDATE_MODEL_H_

#include <set>

#include "base/basictypes.h"
#include "base/observer_list.h"
#include "brindle/data/albums.h"
#include "brindle/data/data_module.h"
#include "core/account/notification.h"

class DataProxy;

// Told about the activity log.
class DailyUpdateObserver {
 public:
  // The log arrived, or something it names changed: read it again.
  virtual void OnUpdates(const scoped_refptr<PushNotificationList>& updates) = 0;
  // The contacts arrived: names in the log may read differently now.
  virtual void OnRefresh() = 0;

 protected:
  virtual ~DailyUpdateObserver() {}
};

// The daily-update module: the home page's activity log (the service's
// recent events), filtered so that each thing is told once: only the
// second log-in, the first share or revoke of each album, the first
// "added as contact" of each user. As an albums observer it tells its
// observers again when an album a kept share names comes, goes or changes.
class DailyUpdateModel : public DataModule, public AlbumsObserver {
 public:
  DailyUpdateModel();

  // The modules this one works with (not owned; the manager keeps them
  // as long as this one): given once by GuiDataManager before the first
  // Init, taken up again by every Init.
  void Connect(DataProxy* proxy, AlbumsModel* albums);
  // Registers with the albums module; nothing is asked or loaded.
  bool Init() override;
  // Unregisters; drops the log and the observer list.
  void Shutdown() override;

  void AddObserver(DailyUpdateObserver* observer);
  void RemoveObserver(DailyUpdateObserver* observer);

  // True (|updates| made to share the log, when given) once the log
  // arrived. Asks for it when |refresh| is set or when it is neither here
  // nor asked for.
  bool GetUpdates(scoped_refptr<PushNotificationList>* updates, bool refresh);
  // Filters |updates| in place, keeps it and tells the observers.
  virtual void OnUpdates(const scoped_refptr<PushNotificationList>& updates);
  // Tells the observers to read the log again.
  virtual void NotifyObservers();

  // AlbumsObserver.
  void OnAlbumsLoaded() override;
  void OnAlbumAdded(UniqueID album) override;
  void OnAlbumDeleted(const UniqueID& album) override;
  void OnAlbumChanged(const UniqueID& album) override;

 protected:
  ~DailyUpdateModel() override;

 private:
  // Whether to drop |notification| from the log; |logins| counts the
  // log-ins seen so far.
  bool Drop(const PushNotification& notification, int* logins);
  void TellUpdates();
  // Tells the observers again when a kept share names |album|.
  void OnSharedAlbumChanged(const UniqueID& album);

  ObserverList<DailyUpdateObserver> observers_;
  bool requested_;
  bool loaded_;
  scoped_refptr<PushNotificationList> updates_;
  std::set<UniqueID> revoked_albums_;
  std::set<UniqueID> shared_albums_;
  std::set<int64> contact_owners_;
  AlbumsModel* albums_;
  DataProxy* proxy_;
  // Given by Connect.
  DataProxy* connected_proxy_ = nullptr;
  AlbumsModel* connected_albums_ = nullptr;
};

#endif  // BRINDLE_DATA_DAILY_UPDATE_MODEL_H_
