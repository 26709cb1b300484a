#ifndef BRINDLE_DATA_PUSH_MESSAGE_MODEL_H_
#define BRINDLE_DATA_PUSH_MESSAGE_MODEL_H_

#include <vector>

#include "base/observer_list.h"
#include "brindle/data/albums.h"
#include "brindle/data/data_module.h"
#include "brindle/data/new_contacts_model.h"
#include "core/account/notification.h"

class DataProxy;

// Told about push notifications the message bar can show.
class PushMessageObserver {
 public:
  // A batch left notifications waiting (for an album not known yet, say).
  virtual void OnNotificationsPending() {}
  virtual void OnNotificationReady(const scoped_refptr<PushNotification>& notification) {}

 protected:
  virtual ~PushMessageObserver() {}
};

// The push-message module: of the notifications the data layer polls for,
// the shares of albums (shown once the albums module knows the album) and
// the "added as contact" ones (shown once they name the sender). The others
// are ignored; wanted ones that cannot be shown yet wait, oldest first, and
// are looked at again whenever the albums or the contacts change.
class PushMessageModel : public DataModule, public AlbumsObserver, public NewContactsObserver {
 public:
  PushMessageModel();

  // The modules this one works with (not owned; the manager keeps them
  // as long as this one): given once by GuiDataManager before the first
  // Init, taken up again by every Init.
  void Connect(AlbumsModel* albums, NewContactsModel* new_contacts, DataProxy* proxy);
  // Observes the albums and new-contacts modules; not started.
  bool Init() override;
  // Stops the polling when started, stops observing, drops what waits.
  void Shutdown() override;

  void AddObserver(PushMessageObserver* observer);
  void RemoveObserver(PushMessageObserver* observer);

  // Starts the polling, once.
  void Start();
  // A batch of the polling; dropped unless started.
  virtual void OnPushMessages(const scoped_refptr<PushNotificationList>& messages);

  // AlbumsObserver.
  void OnAlbumsLoaded() override;
  void OnAlbumAdded(UniqueID album) override;
  void OnAlbumChanged(const UniqueID& album) override;

  // NewContactsObserver.
  void OnNewContacts(const std::vector<NewContactRecord>* contacts) override;

 protected:
  ~PushMessageModel() override;

 private:
  // A share of a valid album, or an "added as contact" naming its sender's
  // user id.
  static bool IsWanted(const PushNotification& notification);
  bool IsReady(const PushNotification& notification) const;
  // Shows what waits and is ready now; the rest keeps its place.
  void RescanPending();
  void TellReady(const scoped_refptr<PushNotification>& notification);

  ObserverList<PushMessageObserver> observers_;
  AlbumsModel* albums_;
  NewContactsModel* new_contacts_;
  DataProxy* proxy_;
  bool started_;
  scoped_refptr<PushNotificationList> pending_;
  // Given by Connect.
  AlbumsModel* connected_albums_ = nullptr;
  NewContactsModel* connected_new_contacts_ = nullptr;
  DataProxy* connected_proxy_ = nullptr;
};

#endif  // BRINDLE_DATA_PUSH_MESSAGE_MODEL_H_
