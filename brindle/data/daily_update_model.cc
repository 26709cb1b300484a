/*
 * Keeps the activity log thinned so that one matter is told once, and hands it to the home page's
 * observers. GetUpdates asks the proxy for the log; the answer enters through OnUpdates, which
 * filters the list in place and notes the albums its kept shares name. Later album events resend
 * that same list when it concerns such an album. Connect must come before Init, which uses the
 * albums module at once.
 */
#include "brindle/data/daily_update_model.h"

#include "brindle/data/data_proxy.h"

namespace {

// What the log asks for: the latest 100 events, of any time.
const int kUpdateCount = 100;

}  // namespace

DailyUpdateModel::DailyUpdateModel()
    : requested_(false), loaded_(false), albums_(nullptr), proxy_(nullptr) {}

DailyUpdateModel::~DailyUpdateModel() {}

void DailyUpdateModel::Connect(DataProxy* proxy, AlbumsModel* albums) {
  connected_proxy_ = proxy;
  connected_albums_ = albums;
}

// The flags are cleared here, so a log-in after a log-out asks for the log afresh.
bool DailyUpdateModel::Init() {
  requested_ = false;
  loaded_ = false;
  proxy_ = connected_proxy_;
  albums_ = connected_albums_;
  albums_->AddObserver(this);
  return true;
}

void DailyUpdateModel::Shutdown() {
  // The check lets Shutdown run without an Init, or twice.
  if (albums_) albums_->RemoveObserver(this);
  albums_ = nullptr;
  proxy_ = nullptr;
  updates_ = nullptr;
  revoked_albums_.clear();
  shared_albums_.clear();
  contact_owners_.clear();
  observers_.Clear();
}

void DailyUpdateModel::AddObserver(DailyUpdateObserver* observer) {
  observers_.AddObserver(observer);
}

void DailyUpdateModel::RemoveObserver(DailyUpdateObserver* observer) {
  observers_.RemoveObserver(observer);
}

bool DailyUpdateModel::GetUpdates(scoped_refptr<PushNotificationList>* updates, bool refresh) {
  if (loaded_ && updates) *updates = updates_;
  // A refresh asks even while an earlier request is out; without it, only the first call asks and
  // later ones wait for that answer.
  if (refresh || (!loaded_ && !requested_)) {
    requested_ = true;
    if (proxy_) proxy_->RequestDailyUpdates(kUpdateCount, 0, 0);
  }
  return loaded_;
}

void DailyUpdateModel::OnUpdates(const scoped_refptr<PushNotificationList>& updates) {
  requested_ = false;
  loaded_ = true;
  updates_ = updates;
  // The sets describe the kept list alone; ids left from the last log would make Drop refuse this
  // log's first entries.
  revoked_albums_.clear();
  shared_albums_.clear();
  contact_owners_.clear();
  // A null log counts as loaded, but observers are not told.
  if (!updates_) return;
  int logins = 0;
  PushNotificationList::List& list = updates_->list();
  for (auto it = list.begin(); it != list.end();) {
    if (!*it || Drop(**it, &logins))
      it = list.erase(it);
    else
      ++it;
  }
  TellUpdates();
}

bool DailyUpdateModel::Drop(const PushNotification& notification, int* logins) {
  switch (notification.event) {
    // With three log-ins the counter reads 1, 2, 3 and only the second is kept; a single log-in is
    // dropped.
    case PUSH_EVENT_LOGIN:
      // Only the second log-in of the list stays.
      return ++*logins != 2;
    case PUSH_EVENT_SHARE:
    case PUSH_EVENT_REVOKE: {
      const SharedAlbumNotification* share =
          dynamic_cast<const SharedAlbumNotification*>(&notification);
      // An entry of another type, or one without a valid album, cannot be matched to an album and
      // goes.
      if (!share || !share->album_id.IsValid()) return true;
      // The first share or revoke of an album stays.
      if (revoked_albums_.count(share->album_id) || shared_albums_.count(share->album_id))
        return true;
      if (notification.event == PUSH_EVENT_SHARE)
        shared_albums_.insert(share->album_id);
      else
        revoked_albums_.insert(share->album_id);
      return false;
    }
    case PUSH_EVENT_ADDED_AS_CONTACT: {
      const ContactNotification* contact = dynamic_cast<const ContactNotification*>(&notification);
      if (!contact || contact->owner_id == 0) return true;
      // The insert fails for an owner already seen, which makes the entry a repeat.
      return !contact_owners_.insert(contact->owner_id).second;
    }
    default: return false;
  }
}

void DailyUpdateModel::NotifyObservers() {
  FOR_EACH_OBSERVER(DailyUpdateObserver, observers_, OnRefresh());
}

void DailyUpdateModel::TellUpdates() {
  // Observers get the model's own reference; hold one while they run.
  scoped_refptr<PushNotificationList> updates(updates_);
  FOR_EACH_OBSERVER(DailyUpdateObserver, observers_, OnUpdates(updates));
}

void DailyUpdateModel::OnAlbumsLoaded() {
  if (updates_) TellUpdates();
}

void DailyUpdateModel::OnAlbumAdded(UniqueID album) { OnSharedAlbumChanged(album); }

void DailyUpdateModel::OnAlbumDeleted(const UniqueID& album) { OnSharedAlbumChanged(album); }

void DailyUpdateModel::OnAlbumChanged(const UniqueID& album) { OnSharedAlbumChanged(album); }

void DailyUpdateModel::OnSharedAlbumChanged(const UniqueID& album) {
  // Revoked albums are not looked up here, so a change to one resends nothing.
  if (updates_ && shared_albums_.count(album)) TellUpdates();
}
