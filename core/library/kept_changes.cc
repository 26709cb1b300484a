#include "core/library/kept_changes.h"

#include <memory>
#include <string>
#include <utility>

#include "base/caller_loop.h"
#include "base/logging.h"
#include "base/ref_counted.h"
#include "core/cache/cache_manager.h"
#include "core/proto/Protobuf.pb.h"

namespace Brindle {

namespace {

// A send that waits for its change's row (SendOnceKept): it goes once both
// its turn came (PendingEdits) and the row is settled, stored or not.
class KeptGate : public base::RefCountedThreadSafe<KeptGate> {
 public:
  explicit KeptGate(base::OnceClosure send) : send_(std::move(send)) {}

  // The send's turn came.
  void Pass() {
    if (state_ == State::kKeeping) {
      state_ = State::kDue;
    } else if (state_ == State::kSettled) {
      Send();
    }
  }
  // The row is stored, or it is known that it is not now.
  void Open() {
    if (state_ == State::kKeeping) {
      state_ = State::kSettled;
    } else if (state_ == State::kDue) {
      Send();
    }
  }

 private:
  friend class base::RefCountedThreadSafe<KeptGate>;
  enum class State {
    kKeeping,  // the row is on its way to the disk; the send's turn not come
    kDue,      // the send's turn came; the row is on its way
    kSettled,  // the row is settled; the send's turn not come
    kSent,
  };
  ~KeptGate() {}

  void Send() {
    state_ = State::kSent;
    base::OnceClosure send = std::move(send_);
    if (send) std::move(send).Run();
  }

  State state_ = State::kKeeping;
  base::OnceClosure send_;
};

// Opens its gate on the gate's loop when the cache answers, and also when
// the answer is destroyed unrun (the cache went, or its thread stopped), so
// that no change waits for a row forever.
class GateOpener {
 public:
  GateOpener(scoped_refptr<KeptGate> gate, CallerLoop loop)
      : gate_(std::move(gate)), loop_(std::move(loop)) {}
  ~GateOpener() {
    if (!gate_) return;
    if (loop_.BelongsToCurrentThread()) {
      gate_->Open();
    } else {
      scoped_refptr<KeptGate> gate = std::move(gate_);
      loop_.Post(FROM_HERE, [gate] { gate->Open(); });
    }
  }

 private:
  scoped_refptr<KeptGate> gate_;
  CallerLoop loop_;
  DISALLOW_COPY_AND_ASSIGN(GateOpener);
};

}  // namespace

void KeepChange(cache::CacheManager* cache, KeptChangeKind kind,
                const google::protobuf::MessageLite& change, UniqueID* id) {
  if (id->IsValid()) return;
  *id = UniqueID::Generate();
  std::string bytes;
  change.SerializePartialToString(&bytes);
  cache->KeepChange(*id, static_cast<int32>(kind), bytes);
}

base::OnceClosure SendOnceKept(cache::CacheManager* cache, KeptChangeKind kind,
                               const google::protobuf::MessageLite& change, UniqueID* id,
                               base::OnceClosure send) {
  // Kept before (sent again at a start): stored already.
  if (id->IsValid()) return send;
  *id = UniqueID::Generate();
  std::string bytes;
  change.SerializePartialToString(&bytes);
  scoped_refptr<KeptGate> gate(new KeptGate(std::move(send)));
  auto opener = std::make_shared<GateOpener>(gate, CallerLoop::Current());
  cache->KeepChange(*id, static_cast<int32>(kind), bytes, [opener, id = *id](bool stored) mutable {
    if (!stored)
      LOG(WARNING) << "Change " << id << " cannot be kept over an exit now; it goes all the same";
    opener.reset();  // the gate opens here
  });
  return [gate] { gate->Pass(); };
}

void ForgetKeptChange(cache::CacheManager* cache, UniqueID* id) {
  if (!id->IsValid()) return;
  cache->ForgetChange(*id);
  *id = UniqueID::Unset();
}

}  // namespace Brindle
