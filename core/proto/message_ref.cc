#include "core/proto/message_ref.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <google/protobuf/descriptor.h>

#include "base/logging.h"

namespace Protobuf {

namespace {

// A lock held for a few instructions (a look-up in one shard's table): an
// atomic flag, and a thread that finds it held gives its core away until it
// is free. Cheaper than a mutex where, as here, it is almost never contended.
class ShardLock {
 public:
  void lock() {
    while (held_.exchange(true, std::memory_order_acquire)) {
      while (held_.load(std::memory_order_relaxed)) std::this_thread::yield();
    }
  }
  void unlock() { held_.store(false, std::memory_order_release); }

 private:
  std::atomic<bool> held_{false};
};

// The side table is split into shards so that holders of different messages
// on different threads rarely meet on the same lock. Each shard is a flat
// table (open addressing, linear probing, a removed entry's followers moved
// back into its place): taking a count allocates nothing, but when the
// table grows.
constexpr size_t kShardCount = 64;
constexpr size_t kFirstSlots = 64;

uint64_t Mix(const void* key) {
  uint64_t v = reinterpret_cast<uintptr_t>(key);
  v ^= v >> 33;
  v *= 0xFF51AFD7ED558CCDULL;
  v ^= v >> 33;
  v *= 0xC4CEB9FE1A85EC53ULL;
  v ^= v >> 33;
  return v;
}

class Shard {
 public:
  ShardLock lock;

  // The count of |key|, made (at 0) when missing.
  int32& At(const void* key, uint64_t hash) {
    if (2 * (used_ + 1) > slots_.size()) Grow();
    size_t i = Find(key, hash);
    if (!slots_[i].key) {
      slots_[i].key = key;
      slots_[i].count = 0;
      ++used_;
    }
    return slots_[i].count;
  }

  // The count of |key|; null when it has none.
  int32* Get(const void* key, uint64_t hash) {
    if (slots_.empty()) return nullptr;
    size_t i = Find(key, hash);
    return slots_[i].key ? &slots_[i].count : nullptr;
  }

  // Removes |key|, which is there.
  void Remove(const void* key, uint64_t hash) {
    const size_t mask = slots_.size() - 1;
    size_t hole = Find(key, hash);
    // Moves each follower of the run back into the hole when its home is
    // not between the hole and where it stands, so no look-up misses it.
    for (size_t i = (hole + 1) & mask; slots_[i].key; i = (i + 1) & mask) {
      const size_t home = Mix(slots_[i].key) & mask;
      if (((i - home) & mask) >= ((i - hole) & mask)) {
        slots_[hole] = slots_[i];
        hole = i;
      }
    }
    slots_[hole].key = nullptr;
    --used_;
  }

 private:
  struct Slot {
    const void* key = nullptr;
    int32 count = 0;
  };

  // The slot of |key|, or the empty slot where it would go.
  size_t Find(const void* key, uint64_t hash) const {
    const size_t mask = slots_.size() - 1;
    size_t i = hash & mask;
    while (slots_[i].key && slots_[i].key != key) i = (i + 1) & mask;
    return i;
  }

  void Grow() {
    std::vector<Slot> old(std::max(kFirstSlots, 2 * slots_.size()));
    old.swap(slots_);
    for (const Slot& slot : old) {
      if (slot.key) slots_[Find(slot.key, Mix(slot.key))] = slot;
    }
  }

  std::vector<Slot> slots_;
  size_t used_ = 0;
};

Shard& ShardFor(uint64_t hash) {
  // Never destroyed: messages may still be released by other static
  // destructors at exit.
  static Shard* shards = new Shard[kShardCount];
  return shards[hash >> 58];
}
static_assert(kShardCount == 64, "ShardFor takes the hash's top 6 bits");

}  // namespace

void AddRefMessage(const google::protobuf::MessageLite* message) {
  if (!message) return;
  const uint64_t hash = Mix(message);
  Shard& shard = ShardFor(hash);
  std::lock_guard<ShardLock> hold(shard.lock);
  ++shard.At(message, hash);
}

void ReleaseMessage(const google::protobuf::MessageLite* message) {
  if (!message) return;
  bool last = false;
  {
    const uint64_t hash = Mix(message);
    Shard& shard = ShardFor(hash);
    std::lock_guard<ShardLock> hold(shard.lock);
    int32* count = shard.Get(message, hash);
    CHECK(count) << "release of a message without a reference";
    if (!count) return;
    if (--*count == 0) {
      shard.Remove(message, hash);
      last = true;
    }
  }
  // Deleted outside the lock: the destructor may release other messages.
  if (last) delete message;
}

int32 GetMessageRefCount(const google::protobuf::MessageLite* message) {
  if (!message) return 0;
  const uint64_t hash = Mix(message);
  Shard& shard = ShardFor(hash);
  std::lock_guard<ShardLock> hold(shard.lock);
  const int32* count = shard.Get(message, hash);
  return count ? *count : 0;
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
