/*
 * Lays pending edits over photo, album and contact lists, one function for each, leaving the list
 * passed in unchanged.
 */
#include "core/PendingEdits.h"

namespace Brindle {

scoped_refptr<Protobuf::PhotoList> PhotosAsShown(const PhotoEdits& edits,
                                                 const scoped_refptr<Protobuf::PhotoList>& list) {
  // A null list comes back null, and with nothing pending the caller gets the same object, not a
  // copy, so the result must be treated as read-only.
  if (!list || edits.pending_count() == 0) return list;
  // Overlay writes into the records, so it works on a copy that other holders of |list| never see.
  scoped_refptr<Protobuf::PhotoList> shown(new Protobuf::PhotoList(*list));
  for (Protobuf::Photo& photo : *shown->mutable_photos())
    edits.Overlay(UniqueID::FromBytes(photo.id()), &photo);
  return shown;
}

scoped_refptr<Protobuf::CollectionList> AlbumsAsShown(
    const AlbumEdits& edits, const scoped_refptr<Protobuf::CollectionList>& list) {
  if (!list || edits.pending_count() == 0) return list;
  scoped_refptr<Protobuf::CollectionList> shown(new Protobuf::CollectionList(*list));
  for (Protobuf::Collection& album : *shown->mutable_collection())
    edits.Overlay(UniqueID::FromBytes(album.id()), &album);
  return shown;
}

scoped_refptr<Protobuf::ContactList> ContactsAsShown(
    const ContactEdits& edits, const scoped_refptr<Protobuf::ContactList>& list) {
  if (!list || edits.pending_count() == 0) return list;
  scoped_refptr<Protobuf::ContactList> shown(new Protobuf::ContactList(*list));
  // Contacts are keyed by contractid as it stands, not by a UniqueID built from bytes.
  for (Protobuf::Contact& contact : *shown->mutable_contacts())
    edits.Overlay(contact.contractid(), &contact);
  return shown;
}

}  // namespace Brindle
