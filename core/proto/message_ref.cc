#include "core/proto/message_ref.h"

#include <climits>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include <google/protobuf/descriptor.h>

#include "base/logging.h"

namespace Protobuf {

namespace {

// The side table is split into shards so that holders of different messages
// on different threads rarely meet on the same lock.
constexpr size_t kShardCount = 64;

struct Shard {
  std::mutex lock;
  std::unordered_map<const void*, int32> counts;
};

Shard& ShardFor(const void* key) {
  // Never destroyed: messages may still be released by other static
  // destructors at exit.
  static Shard* shards = new Shard[kShardCount];
  uint64_t v = reinterpret_cast<uintptr_t>(key);
  v ^= v >> 29;
  v *= 0x9E3779B97F4A7C15ULL;
  return shards[(v >> 40) % kShardCount];
}

}  // namespace

void AddRefMessage(const google::protobuf::MessageLite* message) {
  if (!message) return;
  Shard& shard = ShardFor(message);
  std::lock_guard<std::mutex> hold(shard.lock);
  ++shard.counts[message];
}

void ReleaseMessage(const google::protobuf::MessageLite* message) {
  if (!message) return;
  bool last = false;
  {
    Shard& shard = ShardFor(message);
    std::lock_guard<std::mutex> hold(shard.lock);
    auto it = shard.counts.find(message);
    bool referenced = it != shard.counts.end();
    CHECK(referenced) << "release of a message without a reference";
    if (!referenced) return;
    if (--it->second == 0) {
      shard.counts.erase(it);
      last = true;
    }
  }
  // Deleted outside the lock: the destructor may release other messages.
  if (last) delete message;
}

int32 GetMessageRefCount(const google::protobuf::MessageLite* message) {
  if (!message) return 0;
  Shard& shard = ShardFor(message);
  std::lock_guard<std::mutex> hold(shard.lock);
  auto it = shard.counts.find(message);
  return it == shard.counts.end() ? 0 : it->second;
}

google::protobuf::Message* NewMessageByTypeName(const std::string& type_name) {
  const google::protobuf::DescriptorPool* pool = google::protobuf::DescriptorPool::generated_pool();
  if (!pool) return nullptr;
  const google::protobuf::Descriptor* descriptor = pool->FindMessageTypeByName(type_name);
  if (!descriptor) return nullptr;
  google::protobuf::MessageFactory* factory = google::protobuf::MessageFactory::generated_factory();
  if (!factory) return nullptr;
  const google::protobuf::Message* prototype = factory->GetPrototype(descriptor);
  if (!prototype) return nullptr;
  return prototype->New();
}

scoped_refptr<google::protobuf::Message> CreateMessageByTypeName(const std::string& type_name) {
  return scoped_refptr<google::protobuf::Message>(NewMessageByTypeName(type_name));
}

bool SerializeMessage(const google::protobuf::MessageLite& message, std::string* output) {
  if (!output) return false;
  return message.SerializePartialToString(output);
}

std::string SerializeMessageAsString(const google::protobuf::MessageLite& message) {
  return message.SerializePartialAsString();
}

bool ParseMessage(google::protobuf::MessageLite* message, const std::string& data) {
  return ParseMessage(message, data.data(), data.size());
}

bool ParseMessage(google::protobuf::MessageLite* message, const void* data, size_t size) {
  if (!message) return false;
  if (size > static_cast<size_t>(INT_MAX) || (!data && size)) {
    message->Clear();
    return false;
  }
  return message->ParseFromArray(data, static_cast<int>(size));
}

bool ParseMessagePartial(google::protobuf::MessageLite* message, const void* data, size_t size) {
  if (!message) return false;
  if (size > static_cast<size_t>(INT_MAX) || (!data && size)) {
    message->Clear();
    return false;
  }
  return message->ParsePartialFromArray(data, static_cast<int>(size));
}

void ClearClientExtensions(google::protobuf::Message* message) {
  if (!message) return;
  const google::protobuf::FileDescriptor* client_file = Task::descriptor()->file();
  const google::protobuf::Reflection* reflection = message->GetReflection();
  std::vector<const google::protobuf::FieldDescriptor*> fields;
  reflection->ListFields(*message, &fields);
  for (const google::protobuf::FieldDescriptor* field : fields) {
    if (field->is_extension() && field->file() == client_file) {
      reflection->ClearField(message, field);
      continue;
    }
    if (field->cpp_type() != google::protobuf::FieldDescriptor::CPPTYPE_MESSAGE) continue;
    if (field->is_repeated()) {
      int count = reflection->FieldSize(*message, field);
      for (int i = 0; i < count; ++i)
        ClearClientExtensions(reflection->MutableRepeatedMessage(message, field, i));
    } else {
      ClearClientExtensions(reflection->MutableMessage(message, field));
    }
  }
}

namespace {

// |message| holding only |field| (as |message| holds it), serialised: two
// messages of one type hold a field alike when these bytes are equal.
std::string FieldBytes(const google::protobuf::Message& message,
                       const google::protobuf::FieldDescriptor* field) {
  std::unique_ptr<google::protobuf::Message> only(message.New());
  const google::protobuf::Reflection* reflection = message.GetReflection();
  if (field->is_repeated()) {
    if (reflection->FieldSize(message, field) == 0) return std::string();
  } else if (!reflection->HasField(message, field)) {
    return std::string();
  }
  only->CopyFrom(message);
  std::vector<const google::protobuf::FieldDescriptor*> fields;
  reflection->ListFields(*only, &fields);
  for (const google::protobuf::FieldDescriptor* other : fields) {
    if (other != field) reflection->ClearField(only.get(), other);
  }
  std::string bytes;
  only->SerializePartialToString(&bytes);
  // Set, even to its default value: never the same as unset.
  return "+" + bytes;
}

}  // namespace

bool RevertChangedFields(const google::protobuf::Message& change,
                         const google::protobuf::Message* previous,
                         google::protobuf::Message* current, int key_field) {
  if (!current || current->GetDescriptor() != change.GetDescriptor()) return false;
  if (previous && previous->GetDescriptor() != change.GetDescriptor()) return false;
  const google::protobuf::Reflection* reflection = current->GetReflection();
  std::vector<const google::protobuf::FieldDescriptor*> changed;
  change.GetReflection()->ListFields(change, &changed);
  bool reverted = false;
  for (const google::protobuf::FieldDescriptor* field : changed) {
    if (field->number() == key_field && !field->is_extension()) continue;
    const std::string wanted = FieldBytes(change, field);
    if (FieldBytes(*current, field) != wanted) continue;  // changed again since
    const std::string before = previous ? FieldBytes(*previous, field) : std::string();
    if (before == wanted) continue;
    reflection->ClearField(current, field);
    if (!before.empty()) {
      // Merging a copy that holds only this field sets it alone.
      std::unique_ptr<google::protobuf::Message> only(previous->New());
      only->ParsePartialFromString(before.substr(1));
      current->MergeFrom(*only);
    }
    reverted = true;
  }
  return reverted;
}

}  // namespace Protobuf
