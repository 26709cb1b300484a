/*
 * Lays the user's unanswered changes over lists of photos, albums and contacts, so that a list
 * shows what the user last set. One template serves the three public functions, which differ in
 * the accessor and key function they hand it. The list passed in is never written to.
 */
#include "core/library/pending_edits.h"

namespace Brindle {

namespace {

// |list| with the pending changes laid over each record of its repeated
// field |records|, each found by |key_of|.
template <class List, class Records, class Edits, class KeyOf>
scoped_refptr<List> ListAsShown(const Edits& edits, const scoped_refptr<List>& list,
                                Records* (List::*records)(), KeyOf key_of) {
  // With nothing pending or settling the caller gets its own list back, not a copy, so the result
  // may be shared and must not be changed.
  if (!list || !edits.overlays_any()) return list;
  scoped_refptr<List> shown(new List(*list));
  for (auto& record : *((*shown).*records)()) edits.Overlay(key_of(record), &record);
  return shown;
}

UniqueID IdOf(const Protobuf::Photo& photo) { return UniqueID::FromBytes(photo.id()); }
UniqueID IdOfAlbum(const Protobuf::Collection& album) { return UniqueID::FromBytes(album.id()); }
// The key must be the one the change was queued under, or Overlay finds nothing.
int64 IdOfContact(const Protobuf::Contact& contact) { return contact.contractid(); }

}  // namespace

scoped_refptr<Protobuf::PhotoList> PhotosAsShown(const PhotoEdits& edits,
                                                 const scoped_refptr<Protobuf::PhotoList>& list) {
  return ListAsShown(edits, list, &Protobuf::PhotoList::mutable_photos, IdOf);
}

scoped_refptr<Protobuf::CollectionList> AlbumsAsShown(
    const AlbumEdits& edits, const scoped_refptr<Protobuf::CollectionList>& list) {
  return ListAsShown(edits, list, &Protobuf::CollectionList::mutable_collection, IdOfAlbum);
}

scoped_refptr<Protobuf::ContactList> ContactsAsShown(
    const ContactEdits& edits, const scoped_refptr<Protobuf::ContactList>& list) {
  return ListAsShown(edits, list, &Protobuf::ContactList::mutable_contacts, IdOfContact);
}

}  // namespace Brindle
