/*
 * Builds protobuf messages for tests from small integers. The same number gives the same id bytes
 * in a photo and in an id list, so a test can match one with the other.
 */
#include "tests/gui_common/wire_messages.h"

#include <string>

#include "core/runtime/unique_id.h"

namespace gui_test {

// The size is the same for each photo; n sets the id and the name, so 7 gives "p7.jpg".
scoped_refptr<Protobuf::Photo> Photo(int64 n, int orientation) {
  scoped_refptr<Protobuf::Photo> photo(new Protobuf::Photo);
  photo->set_id(UniqueID(n, 0).ToBytes());
  photo->set_name("p" + std::to_string(n) + ".jpg");
  photo->set_width(4000);
  photo->set_height(3000);
  photo->set_orientation(orientation);
  return photo;
}

scoped_refptr<Protobuf::PhotoList> PhotoList(std::initializer_list<int64> ns) {
  scoped_refptr<Protobuf::PhotoList> list(new Protobuf::PhotoList);
  // Copies the message into the list's own entry; the temporary photo is released after the
  // statement.
  for (int64 n : ns) *list->add_photos() = *Photo(n);
  return list;
}

scoped_refptr<Protobuf::IdList> IdList(const std::vector<int64>& ns) {
  scoped_refptr<Protobuf::IdList> list(new Protobuf::IdList);
  for (int64 n : ns) list->add_id(UniqueID(n, 0).ToBytes());
  return list;
}

scoped_refptr<Protobuf::ContactList> ContactList(std::initializer_list<ContactSpec> specs,
                                                 int64 owner) {
  scoped_refptr<Protobuf::ContactList> list(new Protobuf::ContactList);
  for (const ContactSpec& spec : specs) {
    // The list owns the entry; the pointer is only for filling it in.
    Protobuf::Contact* contact = list->add_contacts();
    contact->set_ownerid(owner);
    contact->set_contractid(spec.id);
    contact->set_loginid(spec.login);
    contact->set_memo(spec.memo);
  }
  return list;
}

}  // namespace gui_test
