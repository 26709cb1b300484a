// Wire messages the GUI tests hand to the fake data layer. Ids are
// UniqueID(n, 0), which the call log prints as n.

#ifndef TESTS_GUI_COMMON_WIRE_MESSAGES_H_
#define TESTS_GUI_COMMON_WIRE_MESSAGES_H_

#include <initializer_list>
#include <vector>

#include "base/basictypes.h"
#include "base/ref_counted.h"
#include "core/proto/message_ref.h"

namespace gui_test {

// Photo n: "p<n>.jpg", 4000 x 3000.
scoped_refptr<Protobuf::Photo> Photo(int64 n, int orientation = 1);
scoped_refptr<Protobuf::PhotoList> PhotoList(std::initializer_list<int64> ns);
scoped_refptr<Protobuf::IdList> IdList(const std::vector<int64>& ns);

// One of the user's contacts: the contact's user id, login and nickname.
struct ContactSpec {
  int64 id;
  const char* login;
  const char* memo;
};
// The contacts of user `owner`, in order.
scoped_refptr<Protobuf::ContactList> ContactList(std::initializer_list<ContactSpec> specs,
                                                 int64 owner = 7);

}  // namespace gui_test

#endif  // TESTS_GUI_COMMON_WIRE_MESSAGES_H_
