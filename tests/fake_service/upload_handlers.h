// Photo upload and album creation of the fake: "photo/metadata/<id>",
// "photo/thumbnail/<id>", "photo/display/<id>", "photo/original/<id>" (with
// the "original-parts" header) and POST "album" / "event".
//
//   fake::FakeService service;
//   fake::UploadService upload(&service);   // registers the handlers
//   ASSERT_TRUE(service.Start());
//   ... the client uploads ...
//   std::string original;
//   EXPECT_TRUE(upload.Original(photo_id_bytes, &original));   // deciphered
//   service.Stop();  // before |upload| goes
//
// The service keeps per-photo upload state (metadata, thumbnail, display
// copy, which parts of the original arrived, the photo's key), answers every
// metadata request with a "Protobuf.UploadStatus" that lists what it still
// lacks, and can be told to fail chosen requests.
//
// What is created and uploaded joins a PhotoWorld (the one the library and
// synchronisation handler sets share, or a world of the upload's own): a
// created album or event belongs to the requesting user, and a photo whose
// thumbnail, display copy and original are complete becomes a record in its
// album (changed now, so the next synchronisation fetches it) with its
// contents, which the image requests then serve.

#ifndef TESTS_FAKE_SERVICE_UPLOAD_HANDLERS_H_
#define TESTS_FAKE_SERVICE_UPLOAD_HANDLERS_H_

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "tests/fake_service/fake_service.h"
#include "tests/fake_service/sync_handlers.h"

namespace fake {

// The request kinds a fault can aim at.
enum class UploadRequest { kMetadata, kThumbnail, kDisplay, kOriginal, kAlbum, kEvent };

// What a fault does to the requests it hits.
struct UploadFault {
  enum Action {
    kStatus,  // answer |status| with |body| (text/plain)
    kDrop,    // announce a body and close the connection without it; the
              // request's data is not kept
    kStall,   // hold the connection open without answering (until the
              // client gives up or the service stops); the data is not kept
    kEmpty,   // answer 200 with no message
  };
  UploadRequest request = UploadRequest::kOriginal;
  Action action = kStatus;
  int status = 500;
  std::string body;
  int skip = 0;       // matching requests let through first
  int times = 1;      // matching requests hit afterwards (-1: all)
  int part = -1;      // kOriginal: only this part index (-1: any)
  std::string photo;  // only requests for this photo id (16 bytes; empty: any)
};

// What the service holds of one photo.
struct FakeUpload {
  std::string metadata;              // the last metadata received (serialised)
  int metadata_count = 0;            // metadata requests answered
  std::string key;                   // the photo's 16-byte key
  std::string thumbnail;             // enciphered, as received
  std::string display;               // enciphered, as received
  int part_size = 0;                 // the split the service chose
  int64_t total = -1;                // the enciphered original's length, once known
  std::map<int, std::string> parts;  // part index -> enciphered bytes
  // Part index -> SHA-256 of the enciphered bytes, when the originals are
  // digested rather than kept (|parts| then holds empty strings).
  std::map<int, std::string> part_sha256;
  std::map<int, int> part_sends;  // part index -> requests that carried it
  int thumbnail_sends = 0;
  int display_sends = 0;
};

class UploadService {
 public:
  // What becomes of the originals' parts: kept (the default: Original(),
  // the world's contents), or only counted and digested as they arrive
  // (benchmarks that send hundreds of megabytes: FakeUpload::part_sha256;
  // such a photo never joins the world and Original() answers false).
  enum class Originals { kKept, kDigested };

  explicit UploadService(FakeService* service, PhotoWorld* world = nullptr,
                         Originals originals = Originals::kKept);
  ~UploadService();
  UploadService(const UploadService&) = delete;
  UploadService& operator=(const UploadService&) = delete;

  // The part size the service answers (default 524288; 1000 or less makes
  // the client fall back to its own).
  void set_part_size(int part_size);
  // A key the service already holds for a photo (16 raw bytes): it wins
  // over the one the client proposes.
  void SetPhotoKey(const std::string& photo_id_bytes, const std::string& key);
  // Overrides the next metadata answer for a photo (the id is filled in).
  void SetNextStatus(const std::string& photo_id_bytes, const std::string& serialized_status);
  void AddFault(const UploadFault& fault);
  void ClearFaults();

  // Copies of the state.
  bool Upload(const std::string& photo_id_bytes, FakeUpload* upload) const;
  std::vector<std::string> PhotoIds() const;
  // True when the photo is complete (thumbnail, display copy, every part);
  // |original| gets the deciphered original.
  bool Complete(const std::string& photo_id_bytes) const;
  bool Original(const std::string& photo_id_bytes, std::string* original) const;
  bool Thumbnail(const std::string& photo_id_bytes, std::string* thumbnail) const;
  bool Display(const std::string& photo_id_bytes, std::string* display) const;
  // Albums and events created (id bytes -> name).
  std::map<std::string, std::string> Collections() const;
  int create_requests() const;
  // The most data requests (thumbnail, display copy, parts) that were being
  // handled at the same time. Each is held a few milliseconds when
  // set_hold_data_ms is set, so that overlapping requests meet.
  int max_concurrent_data_requests() const;
  void set_hold_data_ms(int ms);
  // Drops every photo's state (the service forgot them).
  void Forget();

  // Held requests: the next request of |kind| (for |photo| when not empty)
  // waits before it is handled until ReleaseHeld (or the service stops),
  // then is handled as usual. Tests use it to keep one upload mid-way.
  void HoldNext(UploadRequest kind, const std::string& photo = std::string());
  // Waits until |count| requests were held in all, at most |limit|.
  bool WaitForHeld(int count, std::chrono::milliseconds limit = std::chrono::seconds(60)) const;
  // Lets every held request go on and drops the holds not used yet.
  void ReleaseHeld();

 private:
  FakeResponse HandleMetadata(const FakeRequest& request);
  FakeResponse HandleThumbnail(const FakeRequest& request);
  FakeResponse HandleDisplay(const FakeRequest& request);
  FakeResponse HandleOriginal(const FakeRequest& request);
  FakeResponse HandleCreate(const FakeRequest& request, bool event);
  // Counts a data request as running while |handle| runs.
  FakeResponse Counted(const std::function<FakeResponse()>& handle);
  // A fault for this request, when one hits it (under mutex_).
  bool TakeFault(UploadRequest kind, int part, const std::string& photo, UploadFault* fault);
  FakeResponse FaultResponse(const UploadFault& fault) const;
  static std::string PhotoIdOf(const FakeRequest& request, const char* prefix);
  // Whether every part of a known total has arrived (under mutex_).
  bool OriginalComplete(const FakeUpload& upload) const;

  // Puts the photo into the world once it is complete (not under mutex_).
  void PublishIfComplete(const FakeRequest& request, const char* prefix);
  // Waits while a hold catches this request (not under mutex_).
  void WaitIfHeld(UploadRequest kind, const FakeRequest& request, const char* prefix);

  FakeService* service_;
  const Originals originals_;
  std::unique_ptr<PhotoWorld> own_world_;
  PhotoWorld* world_;
  mutable std::mutex mutex_;
  std::set<std::string> published_;
  int64_t publish_count_ = 0;
  int part_size_ = 524288;
  std::map<std::string, FakeUpload> uploads_;
  std::map<std::string, std::string> next_status_;
  std::vector<UploadFault> faults_;
  std::map<std::string, std::string> collections_;
  int create_requests_ = 0;
  int in_flight_ = 0;
  int max_in_flight_ = 0;
  int hold_data_ms_ = 0;
  // Held requests.
  struct Hold {
    UploadRequest kind;
    std::string photo;
  };
  std::vector<Hold> holds_;
  int held_count_ = 0;
  int releases_ = 0;  // ReleaseHeld calls
  mutable std::condition_variable held_changed_;
};

}  // namespace fake

#endif  // TESTS_FAKE_SERVICE_UPLOAD_HANDLERS_H_
