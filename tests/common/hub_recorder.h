// What the GUI hears from the event hub, in order: one recorder for the
// suites that run the data layer against the fake service.

#ifndef TESTS_COMMON_HUB_RECORDER_H_
#define TESTS_COMMON_HUB_RECORDER_H_

#include <algorithm>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "base/file_path.h"
#include "core/proto/Protobuf.pb.h"
#include "core/proto/message_ref.h"
#include "core/runtime/event_notification.h"
#include "core/runtime/unique_id.h"
#include "core/transfer/photo_importer.h"

namespace data_layer_test {

// One import or upload notice, as the GUI heard it.
struct Heard {
  // Each value is set by one callback, through Add. Upload and import errors go into the same
  // sequence as the successes, so a test can check how they interleave.
  enum Kind {
    PHOTO_IMPORTED,
    IMPORT_ERROR,
    IMPORT_COMPLETED,
    ALBUM_IMPORTED,
    UPLOAD_STATUS,
    UPLOAD_PROGRESS,
    UPLOAD_ERROR,
    PHOTOS_ADDED,
  };
  // The fields below keep these defaults unless the callback for the kind fills them in, so a zero
  // or null may only mean that the notice doesn't carry that field.
  Kind kind = PHOTO_IMPORTED;
  UniqueID photo;
  UniqueID collection;
  int32 value = 0;  // code, status
  // Filled for UPLOAD_PROGRESS only; download progress goes to HubRecorder::progress instead.
  uint64 sent = 0, total = 0;
  // Filled for the two error kinds, IMPORT_ERROR and UPLOAD_ERROR.
  FilePath file;
  // Filled for IMPORT_COMPLETED, null for every other kind.
  scoped_refptr<Brindle::ImportReport> report;
  scoped_refptr<Protobuf::Photo> record;  // of an imported photo
};

// Implements both observer interfaces of the hub and turns each call into plain data that a test
// reads afterwards. Most calls append a line to |events|; some also keep the object they were
// given, so a test can look beyond the text. There is no lock, so the callbacks and the test's
// reads must not run at the same time.
class HubRecorder : public Brindle::DataEventObserver, public Brindle::OperationResultObserver {
 public:
  // "added <id>", "photos+ <album> <photo>", "changed <id> <name>",
  // "sync error", ... Export statuses, download progress and the import
  // and upload notices are kept apart, not listed here.
  std::vector<std::string> events;
  std::vector<scoped_refptr<Protobuf::Collection> > added_albums;
  // One entry for each "changed" line in |events|, in the same order; an entry is null when the
  // hub passed no data.
  std::vector<scoped_refptr<Protobuf::Collection> > changed_albums;
  std::vector<scoped_refptr<Protobuf::Photo> > changed_photos;
  // May hold null entries, which keep it in step with the "create error" lines.
  std::vector<scoped_refptr<Protobuf::Collection> > create_errors;
  std::vector<scoped_refptr<Protobuf::ShareToList> > share_lists;
  // The last count told for each album; an earlier one is overwritten.
  std::map<UniqueID, int> shared_counts;
  std::vector<int32> original_errors;
  // Pairs of received and total bytes for downloads. The photo isn't kept, so reports for several
  // photos end up in one sequence.
  std::vector<std::pair<uint64, uint64> > progress;
  scoped_refptr<Protobuf::ContactList> last_contacts;
  // The export statuses heard per photo, in order.
  std::map<UniqueID, std::vector<int32> > export_statuses;
  // |errors| counts failed synchronisations only. The failures of single operations appear as text
  // in |events| or as notices in |heard|.
  int started = 0, completed = 0, errors = 0, contact_lists = 0, photo_changes = 0;
  // The synchronisation's waits to start again, and the pause of the last;
  // the upload / export queues' waits for a retry as last told.
  std::vector<int64> sync_waits;
  bool uploads_waiting = false, exports_waiting = false;
  // What the sync, the uploads and the exports were last told to wait for.
  std::map<Brindle::WaitingWork, Brindle::WaitReason> wait_reasons;
  // Has no line in |events|, which is why HeardNothing tests it by itself.
  int contacts_added = 0;
  // The import and upload notices (and the album-photo additions), in order.
  std::vector<Heard> heard;

  // Counts the events that begin with |prefix|. A short prefix can take in more than one sort:
  // "change" matches "changed ...", "change error ..." and "change photo error ...", while
  // "changed " matches the first alone. An event shorter than the prefix doesn't match, and an
  // empty prefix counts them all.
  int Count(const std::string& prefix) const {
    int n = 0;
    for (const std::string& e : events) n += e.compare(0, prefix.size(), prefix) == 0;
    return n;
  }
  // Export statuses equal to |status|, over all photos.
  int ExportCount(int32 status) const {
    // With statuses {1, 2} heard for one photo and {2} for another, ExportCount(2) is 2 and
    // ExportCount() is 3.
    int n = 0;
    for (const auto& entry : export_statuses)
      n += static_cast<int>(std::count(entry.second.begin(), entry.second.end(), status));
    return n;
  }

  // Export statuses heard, over all photos.
  int ExportCount() const {
    int n = 0;
    for (const auto& entry : export_statuses) n += static_cast<int>(entry.second.size());
    return n;
  }

  // Whether the hub has said nothing at all since the start or Clear.
  bool HeardNothing() const {
    // The counters of started, completed and failed synchronisations, contact lists and photo
    // changes need no test here: each goes up together with a line in |events|.
    return events.empty() && heard.empty() && export_statuses.empty() && progress.empty() &&
           contacts_added == 0;
  }

  // Forgets everything heard so far.
  void Clear() {
    // Only the records are dropped. |observed_| stays as it is, so a recorder that is listening
    // goes on listening and a test can clear between two steps.
    events.clear();
    added_albums.clear();
    changed_albums.clear();
    changed_photos.clear();
    create_errors.clear();
    share_lists.clear();
    shared_counts.clear();
    original_errors.clear();
    progress.clear();
    last_contacts = nullptr;
    export_statuses.clear();
    started = completed = errors = contact_lists = photo_changes = contacts_added = 0;
    sync_waits.clear();
    uploads_waiting = exports_waiting = false;
    wait_reasons.clear();
    heard.clear();
  }

  int Count(Heard::Kind kind) const {
    int n = 0;
    for (const Heard& h : heard) n += h.kind == kind;
    return n;
  }
  // The kind has to be tested too: |value| holds an error code in other notices and is 0 where
  // nothing set it, so a search for status 0 would otherwise match unrelated entries.
  int CountStatus(int32 status) const {
    int n = 0;
    for (const Heard& h : heard) n += h.kind == Heard::UPLOAD_STATUS && h.value == status;
    return n;
  }
  // Returns copies in the order heard, so the result stays usable when |heard| grows or is
  // cleared.
  std::vector<Heard> Of(Heard::Kind kind) const {
    std::vector<Heard> out;
    for (const Heard& h : heard) {
      if (h.kind == kind) out.push_back(h);
    }
    return out;
  }

  // DataEventObserver.
  void OnAlbumAdded(const scoped_refptr<Protobuf::Collection>& album) override {
    events.push_back("added " + UniqueID::FromBytes(album->id()).ToHexString());
    added_albums.push_back(album);
  }
  void OnAlbumDeleted(const UniqueID& album) override {
    events.push_back("deleted " + album.ToHexString());
  }
  void OnAlbumChanged(const UniqueID& album,
                      const scoped_refptr<Protobuf::Collection>& data) override {
    // Missing data is written as "(null)" and the null is still stored, so line and entry stay
    // paired.
    events.push_back("changed " + album.ToHexString() + " " + (data ? data->name() : "(null)"));
    changed_albums.push_back(data);
  }
  void OnAlbumPhotosAdded(const UniqueID& album, const UniqueID& photo) override {
    // Recorded twice, as a line here and as a notice in |heard|, which shows its place among the
    // import and upload notices. A removal gets the line only.
    events.push_back("photos+ " + album.ToHexString() + " " + photo.ToHexString());
    Heard& h = Add(Heard::PHOTOS_ADDED);
    h.collection = album;
    h.photo = photo;
  }
  void OnAlbumPhotosRemoved(const UniqueID& album, const UniqueID& photo) override {
    events.push_back("photos- " + album.ToHexString() + " " + photo.ToHexString());
  }
  void OnPhotoChanged(const scoped_refptr<Protobuf::Photo>& photo) override {
    events.push_back("photo " + UniqueID::FromBytes(photo->id()).ToHexString());
    changed_photos.push_back(photo);
    ++photo_changes;
  }
  void OnSyncStarted() override {
    events.push_back("started");
    ++started;
  }
  void OnSyncCompleted() override {
    events.push_back("completed");
    ++completed;
  }
  // Every pause is kept, so the size of the list is the number of waits; the two queues below keep
  // just their latest state.
  void OnSyncWaiting(int64 delay_ms) override { sync_waits.push_back(delay_ms); }
  void OnUploadsWaiting(bool waiting) override { uploads_waiting = waiting; }
  void OnExportsWaiting(bool waiting) override { exports_waiting = waiting; }
  void OnWaitReason(Brindle::WaitingWork work, Brindle::WaitReason reason) override {
    wait_reasons[work] = reason;
  }
  Brindle::WaitReason WaitReasonOf(Brindle::WaitingWork work) const {
    auto it = wait_reasons.find(work);
    // Looked up with find, since operator[] would insert an entry and can't be used in a const
    // method. Work never mentioned, or forgotten by Clear, reads as kNone.
    return it == wait_reasons.end() ? Brindle::WaitReason::kNone : it->second;
  }
  void OnSyncError() override {
    events.push_back("sync error");
    ++errors;
  }
  void OnAlbumSharedCount(const UniqueID& album, int32 count) override {
    // The line leaves the count out; it is found in |shared_counts|.
    events.push_back("shared " + album.ToHexString());
    shared_counts[album] = count;
  }
  void OnContactList(const scoped_refptr<Protobuf::ContactList>& contacts) override {
    events.push_back("contacts");
    ++contact_lists;
    last_contacts = contacts;
  }
  void OnDownloadProgress(const UniqueID& photo, uint64 received, uint64 total) override {
    progress.emplace_back(received, total);
  }
  void OnSharedAlbumShareToList(const scoped_refptr<Protobuf::ShareToList>& list) override {
    events.push_back("share list");
    share_lists.push_back(list);
  }
  void OnExportStatus(const UniqueID& task, const UniqueID& photo, int32 status) override {
    // The first status for a photo creates its list. |task| isn't kept, so statuses from two tasks
    // for the same photo share one list.
    export_statuses[photo].push_back(status);
  }

  void OnPhotoImported(const UniqueID& album,
                       const scoped_refptr<Protobuf::Photo>& photo) override {
    Heard& h = Add(Heard::PHOTO_IMPORTED);
    h.collection = album;
    h.photo = UniqueID::FromBytes(photo->id());
    h.record = photo;
  }
  void OnImportCompleted(const scoped_refptr<Brindle::ImportReport>& report) override {
    Add(Heard::IMPORT_COMPLETED).report = report;
  }
  void OnAlbumImported(const scoped_refptr<Protobuf::Collection>& album) override {
    Add(Heard::ALBUM_IMPORTED).collection = UniqueID::FromBytes(album->id());
  }
  void OnUploadStatus(const UniqueID& photo, int32 status) override {
    Heard& h = Add(Heard::UPLOAD_STATUS);
    h.photo = photo;
    h.value = status;
  }
  void OnUploadProgress(const UniqueID& photo, uint64 sent, uint64 total) override {
    Heard& h = Add(Heard::UPLOAD_PROGRESS);
    h.photo = photo;
    h.sent = sent;
    h.total = total;
  }

  // OperationResultObserver.
  void OnPhotoImportError(const FilePath& file, int32 code) override {
    Heard& h = Add(Heard::IMPORT_ERROR);
    h.file = file;
    h.value = code;
  }
  void OnPhotoUploadError(const UniqueID& photo, const FilePath& file, int32 code) override {
    Heard& h = Add(Heard::UPLOAD_ERROR);
    h.photo = photo;
    h.file = file;
    h.value = code;
  }
  void OnCreateAlbumError(const scoped_refptr<Protobuf::Collection>& album) override {
    events.push_back("create error " + (album ? UniqueID::FromBytes(album->id()).ToHexString()
                                              : std::string("(null)")));
    create_errors.push_back(album);
  }
  void OnDeleteAlbumError(const UniqueID& album) override {
    events.push_back("delete error " + album.ToHexString());
  }
  void OnDeletePhotosError(const UniqueID& album,
                           const scoped_refptr<Protobuf::IdList>& photos) override {
    // Joins the ids with commas, as in "delete photos error <album> <id1>,<id2>". A null or empty
    // list leaves nothing after the space that follows the album.
    std::string ids;
    for (int i = 0; photos && i < photos->id_size(); ++i)
      ids += (i ? "," : "") + UniqueID::FromBytes(photos->id(i)).ToHexString();
    events.push_back("delete photos error " + album.ToHexString() + " " + ids);
  }
  void OnChangeAlbumError(const UniqueID& album) override {
    events.push_back("change error " + album.ToHexString());
  }
  void OnPhotosMoved(const UniqueID& from, const UniqueID& to,
                     const scoped_refptr<Protobuf::IdList>& photos) override {
    // The albums and photos aren't kept, so a test can count these calls but not tell them apart.
    events.push_back("move error");
  }
  void OnContactAdded(const scoped_refptr<Protobuf::User>& user) override { ++contacts_added; }
  void OnShareAlbumError(const UniqueID& album) override {
    events.push_back("share error " + album.ToHexString());
  }
  void OnChangePhotoError(const UniqueID& photo) override {
    events.push_back("change photo error " + photo.ToHexString());
  }
  // Contacts by their contact id; an edit with the stored nickname.
  void OnAddContactError(const scoped_refptr<Protobuf::Contact>& contact) override {
    // A null contact is written as id 0.
    events.push_back("add contact error " + std::to_string(contact ? contact->contractid() : 0));
  }
  void OnModifyContactError(const scoped_refptr<Protobuf::Contact>& sent,
                            const scoped_refptr<Protobuf::Contact>& stored) override {
    // The id comes from the edit that was sent, the name from the stored contact: sent id 5 with
    // stored memo "Al" gives "modify contact error 5 Al". A null |stored| gives "(none)".
    events.push_back("modify contact error " + std::to_string(sent ? sent->contractid() : 0) + " " +
                     (stored ? stored->memo() : std::string("(none)")));
  }
  void OnDeleteContactError(const scoped_refptr<Protobuf::Contact>& contact) override {
    events.push_back("delete contact error " + std::to_string(contact ? contact->contractid() : 0));
  }
  void OnGetPhotoOriginalError(const UniqueID& photo, int32 code) override {
    events.push_back("original error " + photo.ToHexString() + " " + std::to_string(code));
    original_errors.push_back(code);
  }

  // Records a new notice, filled in by the caller.
  Heard& Add(Heard::Kind kind) {
    // The returned reference points into |heard| and may dangle after the next Add, when the
    // vector can reallocate; callers fill the notice in at once.
    heard.emplace_back();
    heard.back().kind = kind;
    return heard.back();
  }

  // Observes the program's hub, or |hub|, until Stop.
  void Start() { StartOn(Brindle::EventNotification::GetInstance()); }
  // Just one hub is remembered, so call Stop before starting on another. The hub must still exist
  // when Stop runs, because Stop calls it through this pointer.
  void StartOn(Brindle::EventNotification* hub) {
    observed_ = hub;
    // A bare |this| converts equally well to either base, so the casts state which interface is
    // being registered. Both are needed to receive the full set of notices.
    hub->AddObserver(static_cast<Brindle::DataEventObserver*>(this));
    hub->AddObserver(static_cast<Brindle::OperationResultObserver*>(this));
  }
  void Stop() {
    // Makes Stop harmless when called twice or without a Start.
    if (!observed_) return;
    // The same casts as in StartOn, so that the hub is given the same pointers it was registered
    // with.
    observed_->RemoveObserver(static_cast<Brindle::DataEventObserver*>(this));
    observed_->RemoveObserver(static_cast<Brindle::OperationResultObserver*>(this));
    observed_ = nullptr;
  }

 private:
  // Null while the recorder isn't observing.
  Brindle::EventNotification* observed_ = nullptr;
};

}  // namespace data_layer_test

#endif  // TESTS_COMMON_HUB_RECORDER_H_
