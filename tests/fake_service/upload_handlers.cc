/*
 * Plays the server side of photo uploads and of album and event creation, keeping what arrives in
 * memory. A request passes a possible hold, then a check of its form, then the planned faults, and
 * only then changes the state. Metadata answers tell the client which parts are still lacking; the
 * data requests fill them in, and the one that completes a photo also puts it into the shared
 * world. One mutex guards the state; waiting, deciphering for the accessors and calls into the
 * world happen outside it.
 */
#include "tests/fake_service/upload_handlers.h"

#include <cstdlib>
#include <ctime>
#include <limits>

#include "core/proto/Protobuf.pb.h"
#include "tests/fake_service/handler_util.h"
#include "tests/fake_service/message_handlers.h"

namespace fake {

namespace {

const char kMetadataPath[] = "photo/metadata";
const char kThumbnailPath[] = "photo/thumbnail";
const char kDisplayPath[] = "photo/display";
const char kOriginalPath[] = "photo/original";

// Length after padding to 16-byte blocks, where at least one byte is always added: 15 gives 16,
// but 16 gives 32 and 0 gives 16.
int64_t CipherLength(int64_t plain) { return (plain / 16 + 1) * 16; }

// Rounds up, so a short last part counts: 1048577 bytes in parts of 524288 make 3. An unknown
// total (-1) or an unset part size gives 0, which callers must read as "not known", not as
// "nothing left to send".
int64_t PartCount(int64_t total, int part_size) {
  if (total <= 0 || part_size <= 0) return 0;
  return (total + part_size - 1) / part_size;
}

}  // namespace

UploadService::UploadService(FakeService* service, PhotoWorld* world, Originals originals)
    : service_(service),
      originals_(originals),
      own_world_(world ? nullptr : new PhotoWorld),
      world_(world) {
  // A world of its own is made just when the caller passed none; world_ then borrows it, so the
  // handlers need not tell the two cases apart.
  if (!world_) world_ = own_world_.get();
  service_->AddHandler("POST", kMetadataPath, [this](const FakeRequest& r) {
    WaitIfHeld(UploadRequest::kMetadata, r, kMetadataPath);
    return HandleMetadata(r);
  });
  service_->AddHandler("POST", kThumbnailPath, [this](const FakeRequest& r) {
    // The hold comes before Counted, so a held request is not in the concurrency figures.
    // Publishing comes after it, with mutex_ free again, yet before the response is returned: a
    // client that has the answer to its last piece finds the photo in the world.
    WaitIfHeld(UploadRequest::kThumbnail, r, kThumbnailPath);
    FakeResponse response = Counted([this, &r]() { return HandleThumbnail(r); });
    PublishIfComplete(r, kThumbnailPath);
    return response;
  });
  service_->AddHandler("POST", kDisplayPath, [this](const FakeRequest& r) {
    WaitIfHeld(UploadRequest::kDisplay, r, kDisplayPath);
    FakeResponse response = Counted([this, &r]() { return HandleDisplay(r); });
    PublishIfComplete(r, kDisplayPath);
    return response;
  });
  HandlerOptions original_options;
  // With digests the bodies are dropped on arrival and their SHA-256 is recorded instead, so there
  // is nothing to publish from the parts.
  original_options.discard_body = originals_ == Originals::kDigested;
  original_options.digest_body = originals_ == Originals::kDigested;
  service_->AddHandler(
      "POST", kOriginalPath,
      [this](const FakeRequest& r) {
        WaitIfHeld(UploadRequest::kOriginal, r, kOriginalPath);
        FakeResponse response = Counted([this, &r]() { return HandleOriginal(r); });
        if (originals_ == Originals::kKept) PublishIfComplete(r, kOriginalPath);
        return response;
      },
      original_options);
  service_->AddHandler("POST", "album", [this](const FakeRequest& r) {
    WaitIfHeld(UploadRequest::kAlbum, r, "album");
    return HandleCreate(r, false);
  });
  service_->AddHandler("POST", "event", [this](const FakeRequest& r) {
    WaitIfHeld(UploadRequest::kEvent, r, "event");
    return HandleCreate(r, true);
  });
}

UploadService::~UploadService() {
  // The handlers capture this, so they must not stay registered once the object is gone.
  for (const char* path :
       {kMetadataPath, kThumbnailPath, kDisplayPath, kOriginalPath, "album", "event"}) {
    service_->RemoveHandler("POST", path);
  }
}

// Holds mutex_ before and after |handle| but not during it: the handlers lock it themselves, and a
// std::mutex can't be locked twice by one thread. The sleep is outside the lock as well, or
// overlapping requests could never meet. If a second request enters while one sleeps, in_flight_
// reaches 2 and the maximum stays at 2 after both leave.
FakeResponse UploadService::Counted(const std::function<FakeResponse()>& handle) {
  int hold = 0;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    ++in_flight_;
    if (in_flight_ > max_in_flight_) max_in_flight_ = in_flight_;
    hold = hold_data_ms_;
  }
  if (hold > 0) service_->SleepUnlessStopped(std::chrono::milliseconds(hold));
  FakeResponse response = handle();
  std::lock_guard<std::mutex> lock(mutex_);
  --in_flight_;
  return response;
}

int UploadService::max_concurrent_data_requests() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return max_in_flight_;
}

void UploadService::set_hold_data_ms(int ms) {
  std::lock_guard<std::mutex> lock(mutex_);
  hold_data_ms_ = ms;
}

void UploadService::set_part_size(int part_size) {
  std::lock_guard<std::mutex> lock(mutex_);
  part_size_ = part_size;
}

// Makes the entry if there is none, so Upload and PhotoIds show the photo before any request came.
// HandleMetadata takes the client's key just when this one is empty.
void UploadService::SetPhotoKey(const std::string& id, const std::string& key) {
  std::lock_guard<std::mutex> lock(mutex_);
  uploads_[id].key = key;
}

void UploadService::SetNextStatus(const std::string& id, const std::string& serialized) {
  std::lock_guard<std::mutex> lock(mutex_);
  next_status_[id] = serialized;
}

void UploadService::AddFault(const UploadFault& fault) {
  std::lock_guard<std::mutex> lock(mutex_);
  faults_.push_back(fault);
}

void UploadService::ClearFaults() {
  std::lock_guard<std::mutex> lock(mutex_);
  faults_.clear();
}

bool UploadService::Upload(const std::string& id, FakeUpload* upload) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = uploads_.find(id);
  if (it == uploads_.end()) return false;
  *upload = it->second;
  return true;
}

std::vector<std::string> UploadService::PhotoIds() const {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<std::string> ids;
  for (const auto& entry : uploads_) ids.push_back(entry.first);
  return ids;
}

// Goes through the indexes rather than comparing sizes, so a gap is found wherever it is. An
// unknown total gives a count of 0 and so is not complete.
bool UploadService::OriginalComplete(const FakeUpload& upload) const {
  int64_t count = PartCount(upload.total, upload.part_size);
  if (count <= 0) return false;
  for (int64_t i = 0; i < count; ++i) {
    if (!upload.parts.count(static_cast<int>(i))) return false;
  }
  return true;
}

bool UploadService::Complete(const std::string& id) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = uploads_.find(id);
  if (it == uploads_.end()) return false;
  return !it->second.thumbnail.empty() && !it->second.display.empty() &&
         OriginalComplete(it->second);
}

bool UploadService::Original(const std::string& id, std::string* original) const {
  std::string cipher, key;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = uploads_.find(id);
    if (it == uploads_.end() || !OriginalComplete(it->second)) return false;
    // The map is ordered by part index, so the pieces join in the right order whatever order they
    // came in.
    for (const auto& part : it->second.parts) cipher += part.second;
    key = it->second.key;
    // Digested originals have all their indexes but empty strings, so the lengths differ and the
    // answer is false.
    if (static_cast<int64_t>(cipher.size()) != it->second.total) return false;
  }
  return service_->Decrypt(key, cipher, original);
}

bool UploadService::Thumbnail(const std::string& id, std::string* thumbnail) const {
  std::string cipher, key;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = uploads_.find(id);
    if (it == uploads_.end() || it->second.thumbnail.empty()) return false;
    cipher = it->second.thumbnail;
    key = it->second.key;
  }
  return service_->Decrypt(key, cipher, thumbnail);
}

bool UploadService::Display(const std::string& id, std::string* display) const {
  std::string cipher, key;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = uploads_.find(id);
    if (it == uploads_.end() || it->second.display.empty()) return false;
    cipher = it->second.display;
    key = it->second.key;
  }
  return service_->Decrypt(key, cipher, display);
}

std::map<std::string, std::string> UploadService::Collections() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return collections_;
}

int UploadService::create_requests() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return create_requests_;
}

void UploadService::HoldNext(UploadRequest kind, const std::string& photo) {
  std::lock_guard<std::mutex> lock(mutex_);
  holds_.push_back(Hold{kind, photo});
}

// The count is of requests held since the service was made and does not fall on a release. After
// one earlier hold was released, waiting for the next one needs a count of 2.
bool UploadService::WaitForHeld(int count, std::chrono::milliseconds limit) const {
  std::unique_lock<std::mutex> lock(mutex_);
  return held_changed_.wait_for(lock, limit, [this, count]() { return held_count_ >= count; });
}

void UploadService::ReleaseHeld() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Waiting requests compare this number with the one they noted, so the release reaches those
    // already caught and not the ones a later HoldNext catches.
    ++releases_;
    holds_.clear();
  }
  held_changed_.notify_all();
}

void UploadService::WaitIfHeld(UploadRequest kind, const FakeRequest& request, const char* prefix) {
  const std::string photo = PhotoIdOf(request, prefix);
  std::unique_lock<std::mutex> lock(mutex_);
  // Finds the oldest hold of this kind whose photo is empty or equal. Albums and events have no
  // photo id in their path, so a hold that names a photo never catches them.
  auto hold = holds_.begin();
  while (hold != holds_.end() &&
         (hold->kind != kind || (!hold->photo.empty() && hold->photo != photo))) {
    ++hold;
  }
  if (hold == holds_.end()) return;
  // Used up before the wait starts, so one hold catches one request and the next like it goes
  // through.
  holds_.erase(hold);
  ++held_count_;
  held_changed_.notify_all();
  // Checked again now and then: a stopping service ends the wait.
  const int releases = releases_;
  while (releases_ == releases && !service_->stopping()) {
    held_changed_.wait_for(lock, std::chrono::milliseconds(50));
  }
}

// Clearing published_ too lets the same photo be uploaded and published again. Collections,
// planned faults, holds and status overrides stay, and publish_count_ goes on rising.
void UploadService::Forget() {
  std::lock_guard<std::mutex> lock(mutex_);
  uploads_.clear();
  published_.clear();
}

// Expects the prefix, a slash and the hex form of exactly 16 bytes. Anything else gives an empty
// string, which the photo handlers answer with 404.
std::string UploadService::PhotoIdOf(const FakeRequest& request, const char* prefix) {
  std::string path = request.path;
  std::string start = std::string(prefix) + "/";
  if (path.compare(0, start.size(), start) != 0) return std::string();
  std::string bytes;
  if (!HexToBytes(path.substr(start.size()), &bytes) || bytes.size() != 16) return std::string();
  return bytes;
}

// Tries the faults in the order they were added and hands out the first that applies. With skip 2
// and times 1, two matching requests pass, the third is hit and the fault is gone.
bool UploadService::TakeFault(UploadRequest kind, int part, const std::string& photo,
                              UploadFault* fault) {
  for (auto it = faults_.begin(); it != faults_.end(); ++it) {
    if (it->request != kind) continue;
    if (!it->photo.empty() && it->photo != photo) continue;
    if (kind == UploadRequest::kOriginal && it->part >= 0 && it->part != part) continue;
    // A fault still skipping lets the search go on, so one request can use up a skip here and be
    // hit by a later fault.
    if (it->skip > 0) {
      --it->skip;
      continue;
    }
    *fault = *it;
    // The copy is made before this, as erase ends the iterator. A negative count is not lowered,
    // so such a fault stays until ClearFaults.
    if (it->times > 0 && --it->times == 0) faults_.erase(it);
    return true;
  }
  return false;
}

FakeResponse UploadService::FaultResponse(const UploadFault& fault) const {
  FakeResponse response;
  switch (fault.action) {
    case UploadFault::kStatus: return FakeResponse::Text(fault.status, fault.body);
    case UploadFault::kDrop:
      // The head promises a body that never comes: the client sees the
      // connection break.
      response = FakeResponse::Text(200, std::string());
      response.Header("Content-Length", "64");
      response.close = true;
      return response;
    case UploadFault::kStall:
      response = FakeResponse::Text(200, std::string(64, ' '));
      response.hang = true;
      response.hang_after = 0;
      return response;
    case UploadFault::kEmpty: return FakeResponse::Text(200, std::string());
  }
  return response;
}

FakeResponse UploadService::HandleMetadata(const FakeRequest& request) {
  const std::string user_key = service_->KeyOf(request);
  const std::string id = PhotoIdOf(request, kMetadataPath);
  if (id.empty()) return FakeResponse::Text(404, "bad photo id");
  Protobuf::Photo photo;
  if (!ParseRequestMessage(*service_, request, user_key, &photo)) {
    return FakeResponse::Text(400, "bad metadata");
  }
  Protobuf::UploadStatus status;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    UploadFault fault;
    // Faults are taken before uploads_[id], which would create the entry: a request that is hit
    // leaves no trace in the photo's state.
    if (TakeFault(UploadRequest::kMetadata, -1, id, &fault)) return FaultResponse(fault);
    FakeUpload& upload = uploads_[id];
    // Kept as received when the user has no key, else deciphered, since PublishIfComplete later
    // parses this text as the photo's record.
    upload.metadata = request.body;
    if (!user_key.empty()) service_->Decrypt(user_key, request.body, &upload.metadata);
    ++upload.metadata_count;
    // The first usable key stays for good: one set by SetPhotoKey or sent earlier is not replaced,
    // and a proposal that isn't 16 bytes is ignored.
    if (upload.key.empty()) {
      std::string key;
      if (Base64Decode(photo.encryptkey(), &key) && key.size() == 16) upload.key = key;
    }
    // Set once, from the plain size: 1000 bytes become 1008 enciphered. HandleOriginal may still
    // replace it with the total the client states.
    if (upload.total < 0 && photo.has_photo_size()) upload.total = CipherLength(photo.photo_size());
    const int answered_size = part_size_;
    // The split the parts are kept in: the service's, unless the client
    // falls back to its own.
    if (upload.part_size == 0) upload.part_size = part_size_ > 1000 ? part_size_ : 524288;

    status.set_id(id);
    status.set_thumbnailstauts(!upload.thumbnail.empty());
    status.set_displaystatus(!upload.display.empty());
    status.set_partsize(answered_size);
    int64_t count = PartCount(upload.total, upload.part_size);
    status.set_partcount(static_cast<int32_t>(count));
    status.set_encryptkey(Base64Encode(upload.key));
    bool complete = OriginalComplete(upload);
    status.set_originalcomplected(complete);
    if (!complete) {
      // With the length unknown the parts can't be counted, so one range from 0 to the largest
      // index marks everything as lacking.
      if (count <= 0) {
        status.add_originalstatus(0);
        status.add_originalstatus(std::numeric_limits<int32_t>::max());
      } else {
        // Lists the gaps as pairs of first and last index, both inclusive. With 5 parts of which 1
        // and 2 are here, the list is 0, 0, 3, 4.
        int64_t i = 0;
        while (i < count) {
          if (upload.parts.count(static_cast<int>(i))) {
            ++i;
            continue;
          }
          int64_t first = i;
          while (i < count && !upload.parts.count(static_cast<int>(i))) ++i;
          status.add_originalstatus(static_cast<int32_t>(first));
          status.add_originalstatus(static_cast<int32_t>(i - 1));
        }
      }
    }
    // Replaces the whole answer once, while the upload state above has been updated as usual. A
    // request hit by a fault returned earlier and leaves the override for the next one.
    auto next = next_status_.find(id);
    if (next != next_status_.end()) {
      status.Clear();
      status.ParsePartialFromString(next->second);
      status.set_id(id);
      next_status_.erase(next);
    }
  }
  return MessageResponse(*service_, status, user_key);
}

FakeResponse UploadService::HandleThumbnail(const FakeRequest& request) {
  const std::string id = PhotoIdOf(request, kThumbnailPath);
  if (id.empty()) return FakeResponse::Text(404, "bad photo id");
  std::lock_guard<std::mutex> lock(mutex_);
  UploadFault fault;
  if (TakeFault(UploadRequest::kThumbnail, -1, id, &fault)) return FaultResponse(fault);
  FakeUpload& upload = uploads_[id];
  // Counts just the sends that were kept, as a fault returns above. A repeated send replaces the
  // bytes.
  ++upload.thumbnail_sends;
  upload.thumbnail = request.body;
  return FakeResponse::Text(200, "0");
}

FakeResponse UploadService::HandleDisplay(const FakeRequest& request) {
  const std::string id = PhotoIdOf(request, kDisplayPath);
  if (id.empty()) return FakeResponse::Text(404, "bad photo id");
  std::lock_guard<std::mutex> lock(mutex_);
  UploadFault fault;
  if (TakeFault(UploadRequest::kDisplay, -1, id, &fault)) return FaultResponse(fault);
  FakeUpload& upload = uploads_[id];
  ++upload.display_sends;
  // Stored still enciphered. An empty body is accepted, but the photo then still counts as lacking
  // its display copy.
  upload.display = request.body;
  return FakeResponse::Text(200, "0");
}

FakeResponse UploadService::HandleOriginal(const FakeRequest& request) {
  const std::string id = PhotoIdOf(request, kOriginalPath);
  if (id.empty()) return FakeResponse::Text(404, "bad photo id");
  // "index|count|size|total"
  std::string header = request.Header("original-parts");
  // For example "2|3|524288|1200000" is the last of three parts. The first three fields must end
  // in a bar; the fourth may run to the end of the header.
  int64_t values[4];
  size_t start = 0;
  for (int i = 0; i < 4; ++i) {
    size_t bar = header.find('|', start);
    std::string field =
        header.substr(start, bar == std::string::npos ? std::string::npos : bar - start);
    if (!ParseInt64(field, &values[i]) || (i < 3 && bar == std::string::npos)) {
      return FakeResponse::Text(400, "bad original-parts");
    }
    start = bar + 1;
  }
  const int64_t index = values[0], count = values[1], size = values[2], total = values[3];
  // The count must agree with the size and total the client states, so a wrong split is refused
  // here. Requests that fail these checks use up no fault, as TakeFault comes later.
  if (size <= 0 || total <= 0 || count != PartCount(total, static_cast<int>(size)) || index < 0 ||
      index >= count) {
    return FakeResponse::Text(400, "bad original-parts");
  }
  // Every part but the last is full. For part 2 of 3 with a total of 1200000 that leaves 1200000 -
  // 2 * 524288 = 151424 bytes.
  const int64_t expected = index + 1 < count ? size : total - index * size;
  // The arrived length is checked in both modes; the kept body is compared only when bodies are
  // kept, as a digested one has been dropped.
  if (static_cast<int64_t>(request.body_size) != expected ||
      (originals_ == Originals::kKept && request.body.size() != request.body_size)) {
    return FakeResponse::Text(400, "bad part length");
  }
  std::lock_guard<std::mutex> lock(mutex_);
  UploadFault fault;
  if (TakeFault(UploadRequest::kOriginal, static_cast<int>(index), id, &fault)) {
    return FaultResponse(fault);
  }
  FakeUpload& upload = uploads_[id];
  // Parts cut at another size or from another total can't be joined with this one, so the old ones
  // go and the client must send them again. The send counts stay.
  if (upload.part_size != size || upload.total != total) {
    upload.parts.clear();
    upload.part_sha256.clear();
    upload.part_size = static_cast<int>(size);
    upload.total = total;
  }
  // The index is entered even when the body was discarded, because OriginalComplete looks at the
  // keys and not at the bytes.
  upload.parts[static_cast<int>(index)] = request.body;
  if (!request.body_sha256.empty())
    upload.part_sha256[static_cast<int>(index)] = request.body_sha256;
  ++upload.part_sends[static_cast<int>(index)];
  return FakeResponse::Text(200, "0");
}

FakeResponse UploadService::HandleCreate(const FakeRequest& request, bool event) {
  const std::string key = service_->KeyOf(request);
  Protobuf::Collection asked;
  if (!ParseRequestMessage(*service_, request, key, &asked) || asked.id().size() != 16) {
    return FakeResponse::Text(400, "bad collection");
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Counts well-formed requests before the faults are tried, so a failed attempt and its retry
    // make 2.
    ++create_requests_;
    UploadFault fault;
    if (TakeFault(event ? UploadRequest::kEvent : UploadRequest::kAlbum, -1, std::string(),
                  &fault)) {
      return FaultResponse(fault);
    }
    collections_[asked.id()] = asked.name();
  }
  Protobuf::Collection reply;
  reply.set_id(asked.id());
  reply.set_name(asked.name());
  reply.set_create_time(1700000000000LL);
  reply.set_last_modify(1700000000123LL);
  if (event) reply.set_type(Protobuf::EVENT);
  // The world's copy names its owner; the reply, copied from before that, does not.
  Protobuf::Collection stored = reply;
  stored.set_owner_id(service_->UserOf(request));
  if (event)
    world_->PutEvent(service_->UserOf(request), stored, {});
  else
    world_->PutAlbum(service_->UserOf(request), stored);
  return MessageResponse(*service_, reply, key);
}

// Works in two locked steps with the slow deciphering between them. Most calls return early, as a
// piece is still lacking or the photo is already published.
void UploadService::PublishIfComplete(const FakeRequest& request, const char* prefix) {
  const std::string id = PhotoIdOf(request, prefix);
  if (id.empty()) return;
  // Taken under the lock once the photo is complete: the record and the
  // enciphered contents, the original joined from its parts. Deciphered
  // outside the lock.
  std::string metadata, key, thumbnail, display, original;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (published_.count(id)) return;
    auto it = uploads_.find(id);
    if (it == uploads_.end()) return;
    const FakeUpload& upload = it->second;
    if (upload.thumbnail.empty() || upload.display.empty() || !OriginalComplete(upload)) return;
    original.reserve(static_cast<size_t>(upload.total));
    for (const auto& part : upload.parts) original += part.second;
    // Guards against parts that don't add up to the total. Digested originals stop here, their
    // parts being empty.
    if (static_cast<int64_t>(original.size()) != upload.total) return;
    metadata = upload.metadata;
    key = upload.key;
    thumbnail = upload.thumbnail;
    display = upload.display;
  }
  FakePhoto content;
  Protobuf::Photo record;
  // A failure leaves published_ untouched, so a later data request for the photo tries again.
  if (!service_->Decrypt(key, thumbnail, &content.thumbnail) ||
      !service_->Decrypt(key, display, &content.display) ||
      !service_->Decrypt(key, original, &content.original) ||
      !record.ParsePartialFromString(metadata))
    return;
  int64_t sequence;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Two requests can both pass the first check and decipher at the same time; the insert lets
    // just one of them go on.
    if (!published_.insert(id).second) return;
    // Added to the whole second in milliseconds below, so photos published within one second get
    // different change times: the third at second 1700000000 gets 1700000000003.
    sequence = ++publish_count_;
  }
  content.id = id;
  content.name = record.name();
  content.key = key;
  content.size = static_cast<int64_t>(content.original.size());
  // The contents go in before the record, so a client that learns of the photo finds its images
  // already there.
  world_->PutContent(std::move(content));
  record.set_id(id);
  // Changed now: later than anything a synchronisation has seen.
  record.set_lastmodify(static_cast<int64_t>(time(nullptr)) * 1000 + sequence);
  world_->PutPhoto(service_->UserOf(request), record, {record.collectionid()});
}

}  // namespace fake
