/*
 * Sorts batches of push notifications into those observers can hear of at once and those that must
 * wait for album or contact data. OnPushMessages filters a batch, reports what is ready and puts
 * the rest in pending_; the album and contact callbacks run RescanPending, which takes out
 * whatever has become ready. Connect comes before Init, which copies the connected pointers into
 * the working ones, and started_ lets batches through from Start until Shutdown.
 */
#include "brindle/data/push_message_model.h"

#include "brindle/data/data_proxy.h"

PushMessageModel::PushMessageModel()
    : albums_(nullptr),
      new_contacts_(nullptr),
      proxy_(nullptr),
      started_(false),
      pending_(new PushNotificationList) {}

PushMessageModel::~PushMessageModel() {}

void PushMessageModel::Connect(AlbumsModel* albums, NewContactsModel* new_contacts,
                               DataProxy* proxy) {
  connected_albums_ = albums;
  connected_new_contacts_ = new_contacts;
  connected_proxy_ = proxy;
}

// Connect must have given both models, since they are used here without a null test; the proxy may
// be null, as its uses are guarded.
bool PushMessageModel::Init() {
  albums_ = connected_albums_;
  new_contacts_ = connected_new_contacts_;
  proxy_ = connected_proxy_;
  albums_->AddObserver(this);
  new_contacts_->AddObserver(this);
  return true;
}

void PushMessageModel::Shutdown() {
  if (started_) {
    // Cleared before the polling is stopped, so a batch delivered during that call is already
    // dropped by OnPushMessages.
    started_ = false;
    if (proxy_) proxy_->StopPushMessages();
  }
  if (albums_) albums_->RemoveObserver(this);
  if (new_contacts_) new_contacts_->RemoveObserver(this);
  albums_ = nullptr;
  new_contacts_ = nullptr;
  proxy_ = nullptr;
  pending_->list().clear();
}

void PushMessageModel::AddObserver(PushMessageObserver* observer) {
  observers_.AddObserver(observer);
}

void PushMessageModel::RemoveObserver(PushMessageObserver* observer) {
  observers_.RemoveObserver(observer);
}

void PushMessageModel::Start() {
  if (started_) return;
  started_ = true;
  if (proxy_) proxy_->StartPushMessages();
}

// static
bool PushMessageModel::IsWanted(const PushNotification& notification) {
  switch (notification.event) {
    case PUSH_EVENT_SHARE: {
      // The event code alone does not prove the subclass: on a mismatch the cast gives null and
      // the notification counts as unwanted.
      const SharedAlbumNotification* share =
          dynamic_cast<const SharedAlbumNotification*>(&notification);
      return share && share->album_id.IsValid();
    }
    case PUSH_EVENT_ADDED_AS_CONTACT: {
      const ContactNotification* contact = dynamic_cast<const ContactNotification*>(&notification);
      return contact && contact->owner_id != 0;
    }
    default: return false;
  }
}

bool PushMessageModel::IsReady(const PushNotification& notification) const {
  if (notification.event == PUSH_EVENT_SHARE) {
    const SharedAlbumNotification* share =
        dynamic_cast<const SharedAlbumNotification*>(&notification);
    return share && albums_ && albums_->FindAlbum(share->album_id);
  }
  if (notification.event == PUSH_EVENT_ADDED_AS_CONTACT) {
    const ContactNotification* contact = dynamic_cast<const ContactNotification*>(&notification);
    return contact && contact->owner_id != 0 && !contact->owner_login_id.empty();
  }
  return false;
}

void PushMessageModel::OnPushMessages(const scoped_refptr<PushNotificationList>& messages) {
  if (!started_ || !messages) return;
  // Reporting waits until the whole batch is sorted. With one ready share, one share of an unknown
  // album and one unwanted event, observers get a single OnNotificationsPending, then one
  // OnNotificationReady.
  std::vector<scoped_refptr<PushNotification> > ready;
  bool added_pending = false;
  for (const scoped_refptr<PushNotification>& notification : messages->list()) {
    if (!notification || !IsWanted(*notification)) continue;
    if (IsReady(*notification)) {
      ready.push_back(notification);
    } else {
      pending_->Add(notification);
      added_pending = true;
    }
  }
  if (added_pending) FOR_EACH_OBSERVER(PushMessageObserver, observers_, OnNotificationsPending());
  for (const scoped_refptr<PushNotification>& notification : ready) TellReady(notification);
}

void PushMessageModel::RescanPending() {
  // Take the ready ones out first: observers may make the models change.
  std::vector<scoped_refptr<PushNotification> > ready;
  PushNotificationList::List& list = pending_->list();
  for (auto it = list.begin(); it != list.end();) {
    // Entries are non-null, because OnPushMessages skips null ones before adding.
    if (IsReady(**it)) {
      ready.push_back(*it);
      it = list.erase(it);
    } else {
      ++it;
    }
  }
  // These references keep the erased notifications alive, and a rescan set off by an observer
  // cannot find them in the list again.
  for (const scoped_refptr<PushNotification>& notification : ready) TellReady(notification);
}

void PushMessageModel::TellReady(const scoped_refptr<PushNotification>& notification) {
  FOR_EACH_OBSERVER(PushMessageObserver, observers_, OnNotificationReady(notification));
}

void PushMessageModel::OnAlbumsLoaded() { RescanPending(); }

void PushMessageModel::OnAlbumAdded(UniqueID album) { RescanPending(); }

void PushMessageModel::OnAlbumChanged(const UniqueID& album) { RescanPending(); }

void PushMessageModel::OnNewContacts(const std::vector<NewContactRecord>* contacts) {
  RescanPending();
}
