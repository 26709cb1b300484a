/*
 * Picks one display name for a person from a chain of lookups, and builds the chain the window
 * uses. WindowPersonNames wraps the hub and two models in callbacks, and PersonName calls them in
 * turn until one gives a non-empty name.
 */
#include "brindle/gui/frame/person_names.h"

#include <string>
#include <vector>

#include "brindle/data/albums.h"
#include "brindle/data/new_contacts_model.h"
#include "brindle/gui/frame/main_ui_hub.h"
#include "brindle/gui/frame/page_context.h"

QString PersonName(const PersonNameSources& sources, int64 user_id, const UniqueID& album,
                   const QString& text) {
  // An id of -1 means no known user, so the sources are skipped and text is returned. Otherwise an
  // unset source counts as an empty answer: if contact gives nothing and sharer gives "Ann",
  // new_contact is not asked.
  if (user_id != -1) {
    QString name;
    if (sources.contact) name = sources.contact(user_id);
    if (name.isEmpty() && sources.sharer) name = sources.sharer(user_id, album);
    if (name.isEmpty() && sources.new_contact) name = sources.new_contact(user_id);
    if (!name.isEmpty()) return name;
  }
  return text;
}

// The callbacks hold raw pointers to the hub and models, which must outlive the returned sources;
// data itself is not captured.
PersonNameSources WindowPersonNames(MainUIHub* hub, const PageDataDoor& data) {
  PersonNameSources sources;
  sources.contact = [hub](int64 user_id) {
    return hub ? QString::fromStdWString(hub->GetContactName(user_id)) : QString();
  };
  AlbumsModel* albums = data.albums();
  sources.sharer = [albums](int64 user_id, const UniqueID& album) {
    if (!albums) return QString();
    const AlbumRecord* record = album.IsValid() ? albums->FindAlbum(album) : nullptr;
    if (record && record->ownerId == user_id && !record->sharedFrom.empty())
      return QString::fromStdWString(record->sharedFrom);
    std::vector<UniqueID> shared;
    albums->FilterAlbumIds(&shared, true);
    // Reached when the given album is invalid, unknown, another person's or has no sharer name;
    // the first listed album of this owner with a name wins.
    for (const UniqueID& id : shared) {
      record = albums->FindAlbum(id);
      if (record && record->ownerId == user_id && !record->sharedFrom.empty())
        return QString::fromStdWString(record->sharedFrom);
    }
    return QString();
  };
  NewContactsModel* contacts = data.new_contacts();
  sources.new_contact = [contacts](int64 user_id) {
    const NewContactRecord* record = contacts ? contacts->FindNewContact(user_id) : nullptr;
    return record ? QString::fromStdWString(record->GetDisplayName()) : QString();
  };
  return sources;
}
