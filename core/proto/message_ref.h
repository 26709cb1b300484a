#ifndef CORE_PROTO_MESSAGE_REF_H_
#define CORE_PROTO_MESSAGE_REF_H_

// The message runtime of the wire messages. Include this header (rather than
// the generated ones alone) wherever messages are held by scoped_refptr.
//
// Reference counting: generated message classes cannot carry a count of
// their own, so the count lives in a process-wide side table keyed by the
// message's address. scoped_refptr<Protobuf::Photo> and
// scoped_refptr<google::protobuf::Message> share the same count for the same
// object. A new, copied or parsed message has count 0; the first holder
// brings it to 1, and the Release that brings it back to 0 deletes the
// message, on whichever thread that happens. Assignment and CopyFrom never
// touch the count, and the count never travels on the wire.
//
// Never hand a sub-message, an element of a repeated field or a default
// instance to a scoped_refptr: they belong to their parent or to the library.
//
// Serialisation rule: always serialise with SerializePartial* (or the helpers
// below). The packaged protobuf library aborts the process when the checking
// Serialize* variants meet a missing required field.

#include <cstddef>
#include <string>
#include <type_traits>

#include <google/protobuf/message.h>
#include <google/protobuf/message_lite.h>

#include "base/basictypes.h"
#include "base/ref_counted.h"
#include "core/proto/ClientExtend.pb.h"
#include "core/proto/Protobuf.pb.h"

namespace Protobuf {

// Adds one reference to |message| (atomic with respect to every other
// AddRefMessage / ReleaseMessage call).
void AddRefMessage(const google::protobuf::MessageLite* message);

// Drops one reference; deletes |message| when it was the last. A release of
// a message that holds no reference is reported as a failed check and
// otherwise ignored.
void ReleaseMessage(const google::protobuf::MessageLite* message);

// The number of references currently held on |message| (0 when none).
int32 GetMessageRefCount(const google::protobuf::MessageLite* message);

// A new, empty message of the type with the full name |type_name|
// ("Protobuf.Collection"), made through the generated descriptor pool and
// message factory. Count 0; the caller owns it until a holder takes it.
// Unknown names give null.
google::protobuf::Message* NewMessageByTypeName(const std::string& type_name);

// The same, already held.
scoped_refptr<google::protobuf::Message> CreateMessageByTypeName(const std::string& type_name);

// Serialises without the required-field check. Returns false only when the
// library cannot encode the message (for example beyond 2 GB).
bool SerializeMessage(const google::protobuf::MessageLite& message, std::string* output);
std::string SerializeMessageAsString(const google::protobuf::MessageLite& message);

// Clears |message|, reads |data| and requires every required field
// (ParseFromString semantics): replies and stored blobs.
bool ParseMessage(google::protobuf::MessageLite* message, const std::string& data);
bool ParseMessage(google::protobuf::MessageLite* message, const void* data, size_t size);

// Clears |message| and reads |data| without the required-field check.
bool ParseMessagePartial(google::protobuf::MessageLite* message, const void* data, size_t size);

// Removes every extension declared by ClientExtend.proto (local paths, source
// folder, not-upload flags, shared count, id2) from |message| and, recursively,
// from every sub-message and every element of its repeated message fields.
// The transport calls it on each reply right after parsing, so the service can
// never name a local file that the client would later read and upload. Null
// is accepted and ignored.
void ClearClientExtensions(google::protobuf::Message* message);

// Undoes a change in |current| field by field: every field that |change|
// sets (but the one numbered |key_field|, the record's id) and that
// |current| still holds with the change's value gets |previous|'s value
// back, or is cleared when |previous| (which may be null) lacks it. A field
// that has changed again since is left as it is. True when a field was put
// back. The three are messages of one type.
bool RevertChangedFields(const google::protobuf::Message& change,
                         const google::protobuf::Message* previous,
                         google::protobuf::Message* current, int key_field);

}  // namespace Protobuf

namespace base {

// scoped_refptr support for every protocol-buffer message type.
template <class T>
struct RefCountTraits<T, std::enable_if_t<std::is_base_of_v<google::protobuf::MessageLite, T>>> {
  static void AddRef(T* p) { Protobuf::AddRefMessage(p); }
  static void Release(T* p) { Protobuf::ReleaseMessage(p); }
};

}  // namespace base

#endif  // CORE_PROTO_MESSAGE_REF_H_
