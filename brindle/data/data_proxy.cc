/*
 * Stands between the GUI's data modules and the data layer. Requests go down through data_layer_
 * with replies bound weakly to the proxy; replies and data events come back up, are turned into
 * the modules' own records and are handed to the module concerned, while counts and waiting states
 * go to the proxy's observers. Init takes up the pointers Connect left and Shutdown drops them, so
 * the methods test their pointer first and do little or nothing outside that span. Photo records
 * are asked for in batches, and each count has one query out at a time.
 */
#include "brindle/data/data_proxy.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "base/caller_loop.h"
#include "base/logging.h"
#include "base/utf_string_conversions.h"
#include "brindle/data/albums.h"
#include "brindle/data/daily_update_model.h"
#include "brindle/data/data_folder.h"
#include "brindle/data/new_contacts_model.h"
#include "brindle/data/newbie_task_model.h"
#include "brindle/data/notification_model.h"
#include "brindle/data/photos.h"
#include "brindle/data/push_message_model.h"
#include "brindle/data/space_info_model.h"
#include "brindle/data/thumb_cache.h"
#include "brindle/data/thumb_request.h"
#include "brindle/data/user_profile_model.h"

namespace {

const int64 kBytesPerMegabyte = 1048576;

// Keeps the order and any repeats; an empty vector gives an empty list, not null.
scoped_refptr<Protobuf::IdList> NewIdList(const std::vector<UniqueID>& ids) {
  scoped_refptr<Protobuf::IdList> list(new Protobuf::IdList);
  for (const UniqueID& id : ids) list->add_id(id.ToBytes());
  return list;
}

}  // namespace

// The answer to one batch of photo ids; knows which ids it asked for. Let
// go of without running (the data layer gave the ask up), it answers "none
// of them" on the asking loop, so that they may be asked again.
class DataProxy::PhotoBatchReply {
 public:
  // Must be built on the proxy's own loop, because that loop is remembered here for an answer from
  // the destructor.
  PhotoBatchReply(const base::WeakPtr<DataProxy>& proxy, std::vector<UniqueID> asked)
      : proxy_(proxy), asked_(std::move(asked)), caller_(CallerLoop::Current()) {}
  ~PhotoBatchReply() {
    if (ran_) return;
    // Possibly on another thread: the proxy is reached on its own loop.
    scoped_refptr<Protobuf::PhotoList> none(new Protobuf::PhotoList);
    // The empty list sends the ids through OnPhotos like a real answer: they leave photos_asked_
    // and are reported as not found. The weak pointer is only passed along here and is tested on
    // the proxy's loop.
    caller_.Post(FROM_HERE, base::BindWeak(proxy_, &DataProxy::OnPhotos, std::move(asked_), none));
  }
  void Run(const scoped_refptr<Protobuf::PhotoList>& list) {
    // Set before the proxy is called, and also when the proxy is gone, so the destructor does not
    // answer a second time.
    ran_ = true;
    if (DataProxy* proxy = proxy_.get()) proxy->OnPhotos(asked_, list);
  }

 private:
  base::WeakPtr<DataProxy> proxy_;
  std::vector<UniqueID> asked_;
  CallerLoop caller_;
  bool ran_ = false;
};

DataProxy::DataProxy()
    : data_layer_(nullptr),
      daily_updates_(nullptr),
      newbie_tasks_(nullptr),
      push_messages_(nullptr),
      albums_(nullptr),
      photos_(nullptr),
      user_profile_(nullptr),
      new_contacts_(nullptr),
      space_info_(nullptr),
      data_layer_started_(false),
      photo_send_posted_(false) {}

DataProxy::~DataProxy() {}

// Only stores the pointers; they come into use at the next Init.
void DataProxy::Connect(const Receivers& receivers) { connected_ = receivers; }

// False only when no layer was connected. A layer that fails to start is logged and Init still
// succeeds, so the modules are wired up either way.
bool DataProxy::Init() {
  DataLayer* layer = connected_.layer;
  if (!CHECKED(layer)) return false;
  // Remembered so that Shutdown stops the layer only if it did start.
  data_layer_started_ = layer->Start(GetDataFolder());
  if (!data_layer_started_) LOG(ERROR) << "the data layer did not start";

  notification_ = connected_.notification;
  thumbnails_ = connected_.thumbnails;
  user_profile_ = connected_.user_profile;
  new_contacts_ = connected_.new_contacts;
  space_info_ = connected_.space_info;
  daily_updates_ = connected_.daily_updates;
  newbie_tasks_ = connected_.newbie_tasks;
  push_messages_ = connected_.push_messages;
  albums_ = connected_.albums;
  photos_ = connected_.photos;
  data_layer_ = layer;

  // Registered last, when the receivers are in place, so an event finds its module. AddObserver is
  // overloaded, and the cast names the overload for data events.
  layer->AddObserver(static_cast<Brindle::DataEventObserver*>(this));
  return true;
}

// Undoes Init in an order that matters: events are cut off first, observers hear that nothing
// waits, then pointers and pending replies go, and the layer stops last. Without an Init, or when
// called twice, it does nothing.
void DataProxy::Shutdown() {
  DataLayer* layer = data_layer_;
  if (!layer) return;
  layer->RemoveObserver(static_cast<Brindle::DataEventObserver*>(this));
  // The queues go with the data layer: nothing waits any more.
  const bool before = transfers_waiting();
  uploads_waiting_ = exports_waiting_ = false;
  TellTransfersWaiting(before);

  data_layer_ = nullptr;
  daily_updates_ = nullptr;
  newbie_tasks_ = nullptr;
  push_messages_ = nullptr;
  albums_ = nullptr;
  photos_ = nullptr;
  user_profile_ = nullptr;
  new_contacts_ = nullptr;
  space_info_ = nullptr;
  notification_ = nullptr;
  thumbnails_ = nullptr;
  // Answers to requests made so far find nobody, also after a new Init.
  weak_factory_.InvalidateWeakPtrs();
  photos_to_send_.clear();
  photos_asked_.clear();
  // The posted send died with the weak pointers. Were this left true, RequestPhoto would believe a
  // send is still coming and never post another.
  photo_send_posted_ = false;
  // Queries still out will not be answered any more; a leftover in_flight would block every later
  // refresh.
  upload_count_ = CountQuery();
  download_count_ = CountQuery();

  // Replies that the layer destroys unrun while stopping find the weak pointers already cut, so
  // they cannot reach the proxy.
  if (data_layer_started_) layer->Stop();
  data_layer_started_ = false;
}

// --- Requests ---------------------------------------------------------------

void DataProxy::GetAllAlbums() {
  if (data_layer_) data_layer_->GetAllAlbums(base::BindWeak(weak(), &DataProxy::OnAllAlbums));
}

void DataProxy::GetAlbumPhotoList(const UniqueID& album) {
  if (data_layer_)
    data_layer_->GetAlbumPhotoList(album, base::BindWeak(weak(), &DataProxy::OnAlbumPhotoList));
}

// The id is returned at once, before the album exists on any screen; without a data layer a
// default id comes back.
UniqueID DataProxy::CreateAlbum(const std::wstring& name) {
  if (!data_layer_) return UniqueID();
  return data_layer_->CreateAlbum(name, base::BindWeak(weak(), &DataProxy::OnAlbumCreated));
}

void DataProxy::RenameAlbum(const UniqueID& album, const std::wstring& name) {
  if (data_layer_) data_layer_->RenameAlbum(album, name);
}

void DataProxy::DeleteAlbum(const UniqueID& album) {
  if (data_layer_) data_layer_->DeleteAlbum(album);
}

void DataProxy::DenySharedAlbum(const UniqueID& album) {
  if (data_layer_) data_layer_->DenySharedAlbum(album);
}

void DataProxy::ChangeAlbumFaceID(const UniqueID& album, const UniqueID& photo) {
  if (data_layer_) data_layer_->ChangeAlbumFaceID(album, photo);
}

void DataProxy::GetSharedAlbumShareToListFromServer(const UniqueID& album,
                                                    const std::wstring& share_path) {
  if (data_layer_) data_layer_->GetSharedAlbumShareToListFromServer(album, share_path);
}

// Takes the photos out of the albums module first, through the same handler the data events use,
// so the screens need not wait for the data layer. An empty list asks for nothing.
void DataProxy::DeletePhotosFromAlbum(const UniqueID& album, const std::vector<UniqueID>& photos) {
  if (photos.empty()) return;
  for (const UniqueID& photo : photos) OnAlbumPhotosRemoved(album, photo);
  if (data_layer_) data_layer_->DeletePhotoFromAlbum(album, NewIdList(photos));
}

void DataProxy::MovePhotos(const UniqueID& from, const UniqueID& to,
                           const scoped_refptr<Protobuf::IdList>& photos) {
  if (data_layer_) data_layer_->MovePhotos(from, to, photos, nullptr);
}

// Collects ids rather than asking at once. photos_to_send_ holds an id until the posted send runs,
// while photos_asked_ holds it until the whole answer is in; asking again in between is ignored.
void DataProxy::RequestPhoto(const UniqueID& photo) {
  if (!data_layer_) return;
  if (!photos_asked_.insert(photo).second) return;  // Asked and not answered yet.
  photos_to_send_.push_back(photo);
  // One posted send serves all the ids that gather before it runs.
  if (photo_send_posted_) return;
  photo_send_posted_ = true;
  // Everything asked in this turn of the loop goes out together.
  if (!CallerLoop::Current().Post(FROM_HERE, base::BindWeak(weak(), [](DataProxy* proxy) {
                                    proxy->SendPhotoRequests();
                                  }))) {
    // No loop took the task, so the queue goes out now; otherwise its ids would stay marked as
    // asked for good.
    SendPhotoRequests();
  }
}

void DataProxy::SendPhotoRequests() {
  // Cleared before anything is sent, so an id asked for during the sending posts a send of its
  // own.
  photo_send_posted_ = false;
  std::vector<UniqueID> queued;
  // The swap leaves an empty queue for new ids, and the loop below walks a vector nobody else
  // changes.
  queued.swap(photos_to_send_);
  if (!data_layer_) return;
  // If the limit were 100, 250 queued ids would go out as batches of 100, 100 and 50.
  for (size_t start = 0; start < queued.size(); start += kMaxPhotosPerRequest) {
    size_t end = std::min(queued.size(), start + kMaxPhotosPerRequest);
    std::vector<UniqueID> batch(queued.begin() + start, queued.begin() + end);
    // Must be built before the batch is moved into the reply below, which leaves the vector
    // without its ids.
    scoped_refptr<Protobuf::IdList> ids = NewIdList(batch);
    // The callback owns the reply object. Whether the layer runs the callback or destroys it
    // unrun, the batch is answered and its ids become free to be asked for again.
    data_layer_->GetPhotos(
        ids,
        [reply = std::make_unique<PhotoBatchReply>(weak(), std::move(batch))](
            scoped_refptr<Protobuf::PhotoList> list) { reply->Run(list); },
        DataLayer::kMetadataPriority);
  }
}

void DataProxy::RequestRecordOf(const UniqueID& photo) {
  // The record tells the thumbnail's orientation. One the photos module
  // holds is kept in step by the photo-change events: not read again for
  // every thumbnail.
  const PhotoRecord* record = photos_ ? photos_->FindPhoto(photo) : nullptr;
  // A record may be known without its photo message; that one lacks the orientation too and is
  // asked for.
  if (!record || !record->photo) RequestPhoto(photo);
}

// The record and the picture are two separate requests, and neither waits for the other.
void DataProxy::RequestThumbnail(const UniqueID& album, const UniqueID& photo) {
  RequestRecordOf(photo);
  SubmitThumbRequest(ThumbRequest::THUMBNAIL, album, photo,
                     base::BindWeak(weak(), &DataProxy::OnPhotoThumbnail));
}

// Joins neighbouring keys of one album into a single request, keeping the caller's order. Photos 1
// and 2 of album A, 3 of B and 4 of A become three requests: A with 1 and 2, B with 3, A with 4.
// Nothing is sorted, so the last key does not join the first two.
void DataProxy::RequestThumbnails(const std::vector<AlbumPhotoKey>& keys, int priority) {
  UniqueID album;
  std::vector<UniqueID> run;
  std::set<UniqueID> in_run;
  // Sends the open run and empties it; an empty run sends nothing. It reads album by reference, so
  // it must be called before album moves on to the next key.
  auto send = [&] {
    if (run.size() == 1) {
      SubmitThumbRequest(ThumbRequest::THUMBNAIL, album, run[0],
                         base::BindWeak(weak(), &DataProxy::OnPhotoThumbnail), priority);
    } else if (run.size() > 1 && data_layer_) {
      scoped_refptr<ThumbRequest> request(
          new ThumbRequest(album, run, base::BindWeak(weak(), &DataProxy::OnPhotoThumbnail)));
      request->set_priority(priority);
      request->Submit(data_layer_);
    }
    run.clear();
    in_run.clear();
  };
  for (const AlbumPhotoKey& key : keys) {
    RequestRecordOf(key.photo);
    // A repeated photo also closes the run, so that no request names a photo twice: 1, 2, 1 goes
    // out as 1 and 2, then 1 alone.
    if (!run.empty() && (key.album != album || in_run.count(key.photo))) send();
    album = key.album;
    run.push_back(key.photo);
    in_run.insert(key.photo);
  }
  // The last run is still open when the keys end.
  send();
}

// The caller's reply is wrapped in a call bound weakly to the proxy, so it is not run once
// Shutdown has cut the pointers. Without a data layer it is dropped unanswered.
void DataProxy::RequestDisplay(const UniqueID& photo, ThumbRequest::ReplyCallback reply) {
  SubmitThumbRequest(ThumbRequest::DISPLAY, UniqueID(), photo,
                     base::BindWeak(weak(), &DataProxy::OnPhotoDisplay, std::move(reply)));
}

void DataProxy::RequestOriginal(const UniqueID& photo, ThumbRequest::ReplyCallback reply) {
  SubmitThumbRequest(ThumbRequest::ORIGINAL, UniqueID(), photo,
                     base::BindWeak(weak(), &DataProxy::OnPhotoOriginal, std::move(reply)));
}

// Unlike RequestDisplay, this hands the callback to the request unwrapped, so the proxy's Shutdown
// does not cut it off; the caller must bind it weakly itself. Without a data layer it is still
// answered, from a posted task that keeps the request alive, and the returned fetch is a default
// one.
Brindle::PhotoFetch DataProxy::RequestLargerPicture(const UniqueID& photo, int priority,
                                                    ThumbRequest::ReplyCallback callback) {
  scoped_refptr<ThumbRequest> request(
      new ThumbRequest(ThumbRequest::DISPLAY, UniqueID(), photo, std::move(callback)));
  if (!data_layer_) {
    // Nobody to ask: answered without bytes on a later turn.
    CallerLoop::Current().Post(FROM_HERE, [request] { request->AnswerRest(); });
    return Brindle::PhotoFetch();
  }
  request->set_priority(priority);
  return request->Submit(data_layer_);
}

void DataProxy::SubmitThumbRequest(int type, const UniqueID& album, const UniqueID& photo,
                                   ThumbRequest::ReplyCallback reply, int priority) {
  if (!data_layer_) return;
  scoped_refptr<ThumbRequest> request(new ThumbRequest(type, album, photo, std::move(reply)));
  // A negative priority leaves the one the request was made with.
  if (priority >= 0) request->set_priority(priority);
  request->Submit(data_layer_);
}

namespace {

// A change of |photo|: its id; the caller sets the changed field.
scoped_refptr<Protobuf::Photo> PhotoChange(const UniqueID& photo) {
  scoped_refptr<Protobuf::Photo> change(new Protobuf::Photo);
  change->set_id(photo.ToBytes());
  return change;
}

}  // namespace

// Only sends the change. The photos module is not touched here; it takes changed photos from the
// OnPhotoChanged event.
void DataProxy::SetPhotoOrientation(const UniqueID& photo, int orientation) {
  if (!data_layer_) return;
  scoped_refptr<Protobuf::Photo> change = PhotoChange(photo);
  change->set_orientation(orientation);
  data_layer_->ChangePhotoMetadata(change);
}

void DataProxy::SetPhotoComment(const UniqueID& photo, const std::wstring& comment) {
  if (!data_layer_) return;
  scoped_refptr<Protobuf::Photo> change = PhotoChange(photo);
  change->set_comment(WideToUTF8(comment));
  data_layer_->ChangePhotoMetadata(change);
}

void DataProxy::AppendPhotos(const UniqueID& album, const std::vector<std::wstring>& files) {
  if (!data_layer_) return;
  scoped_refptr<FilePathList> paths(new FilePathList);
  for (const std::wstring& file : files) paths->data.push_back(FilePath::FromWStringHack(file));
  data_layer_->AppendPhoto(album, paths);
}

void DataProxy::ExportAlbum(const UniqueID& album, const std::wstring& folder) {
  if (data_layer_) data_layer_->ExportAlbum(album, FilePath::FromWStringHack(folder));
}

void DataProxy::ExportPhotoToFile(const UniqueID& photo, const std::wstring& file) {
  if (data_layer_) data_layer_->ExportPhotoToFile(photo, FilePath::FromWStringHack(file));
}

void DataProxy::ExportPhotosToFolder(const std::vector<UniqueID>& photos,
                                     const std::wstring& folder) {
  if (data_layer_)
    data_layer_->ExportPhotosToFolder(NewIdList(photos), FilePath::FromWStringHack(folder));
}

bool DataProxy::HasPendingTransfers() { return data_layer_ && data_layer_->HasTransferTasks(); }

void DataProxy::RefreshUploadCount() { RefreshCount(&upload_count_); }

void DataProxy::RefreshDownloadCount() { RefreshCount(&download_count_); }

// Keeps one query of a kind out at a time. Five refreshes during a query only set ask_again, so
// one further query follows, and it sees the newest state.
void DataProxy::RefreshCount(CountQuery* query) {
  if (!data_layer_) return;
  if (query->in_flight) {
    query->ask_again = true;
    return;
  }
  query->in_flight = true;
  query->ask_again = false;
  // The query is told apart by its address, so callers must pass one of the two members, not a
  // copy.
  if (query == &upload_count_) {
    data_layer_->GetUploadInformation(base::BindWeak(weak(), &DataProxy::OnUploadInformation));
  } else {
    data_layer_->GetExportInformation(base::BindWeak(weak(), &DataProxy::OnExportInformation));
  }
}

void DataProxy::OnCountAnswered(CountQuery* query) {
  // Must be cleared first, or the refresh below would see this finished query as still out and ask
  // for nothing.
  query->in_flight = false;
  // Asked again while this query was out: its answer may be stale already.
  if (query->ask_again) RefreshCount(query);
}

void DataProxy::DownloadProfile() {
  if (!data_layer_) return;
  int64 user_id = -1;
  std::wstring login_id;
  std::wstring account_type;
  data_layer_->GetCurrentAccount(&user_id, &login_id, &account_type);
  // The profile module learns the account before the download is asked for, so it need not wait
  // for the profile to know whose it is.
  if (user_profile_) user_profile_->SetAccount(account_type, login_id, user_id);
  data_layer_->DownloadProfileUI(login_id, account_type,
                                 base::BindWeak(weak(), &DataProxy::OnProfile));
}

// True means that the question was asked, not that an answer came. It needs a data layer and a
// user id already known to the profile module; lacking either, nothing is sent.
bool DataProxy::GetSpaceInfo() {
  int64 user_id = -1;
  if (!CHECKED(data_layer_ && user_profile_ && user_profile_->GetUserId(&user_id))) return false;
  data_layer_->GetSpaceInfoUI(user_id, base::BindWeak(weak(), &DataProxy::OnSpaceInfo));
  return true;
}

void DataProxy::GetAllNewContacts() {
  if (data_layer_)
    data_layer_->GetAllNewContacts(base::BindWeak(weak(), &DataProxy::OnNewContacts));
}

void DataProxy::RequestNewbieTasks() {
  if (data_layer_) data_layer_->GetUserTasks(base::BindWeak(weak(), &DataProxy::OnNewbieTasks));
}

void DataProxy::RequestDailyUpdates(int count, int64 start_time, int64 end_time) {
  if (data_layer_)
    data_layer_->GetDailyUpdates(count, start_time, end_time,
                                 base::BindWeak(weak(), &DataProxy::OnDailyUpdates));
}

// Answers true without a data layer as well, so the result does not tell whether polling began.
bool DataProxy::StartPushMessages() {
  if (data_layer_)
    data_layer_->StartPushMessages(base::BindWeak(weak(), &DataProxy::OnPushMessages), nullptr);
  return true;
}

bool DataProxy::StopPushMessages() {
  // After Shutdown the data layer has stopped the polling already.
  if (data_layer_) data_layer_->StopPushMessages();
  return true;
}

void DataProxy::StartSync() {
  if (data_layer_) data_layer_->StartSync();
}

void DataProxy::RunWaitingSync() {
  if (data_layer_) data_layer_->RunWaitingSync();
}

// --- Replies ----------------------------------------------------------------

void DataProxy::OnAllAlbums(scoped_refptr<Protobuf::CollectionList> albums) {
  // A null answer leaves the known albums alone, whereas an empty list is passed on and tells the
  // module that there are none.
  if (!albums_ || !albums) return;
  std::list<AlbumRecord> records;
  for (const Protobuf::Collection& album : albums->collection())
    records.push_back(AlbumRecordFromCollection(album));
  albums_->OnAllAlbums(records);
}

void DataProxy::OnAlbumPhotoList(UniqueID album, scoped_refptr<Protobuf::IdList> photos) {
  if (!albums_ || !photos) return;
  std::list<UniqueID> ids;
  for (const std::string& id : photos->id()) ids.push_back(UniqueID::FromBytes(id));
  albums_->OnAlbumPhotoList(album, ids);
}

void DataProxy::OnAlbumCreated(bool success, scoped_refptr<Protobuf::Collection> album) {
  // The new album reaches the albums module as the album-added event.
}

void DataProxy::OnPhotos(const std::vector<UniqueID>& asked,
                         const scoped_refptr<Protobuf::PhotoList>& list) {
  // A null list is a failed check here; a batch that was given up arrives as an empty list
  // instead.
  CHECK(list);
  AddPhotoRecords(asked, list, 0);
}

// Adds the records in parts, so that a long list does not hold up the UI loop. If the limit were
// 50, 120 photos would be added as 0 to 49, 50 to 99 and 100 to 119, each part posting the next
// with its start index. After the last part the asked ids are released and those without a photo
// are reported.
void DataProxy::AddPhotoRecords(const std::vector<UniqueID>& asked,
                                const scoped_refptr<Protobuf::PhotoList>& list, int start) {
  const int count = list ? list->photos_size() : 0;
  const int end = std::min(count, start + kMaxPhotosPerTurn);
  // The module may be shut down by an observer.
  for (int i = start; photos_ && i < end; ++i) {
    const Protobuf::Photo& photo = list->photos(i);
    PhotoRecord record(UniqueID::FromBytes(photo.id()), std::wstring());
    // The record gets its own copy of the message, independent of the answer's list.
    record.SetPhoto(scoped_refptr<Protobuf::Photo>(new Protobuf::Photo(photo)));
    photos_->AddPhoto(record);
  }
  if (photos_ && end < count) {
    // The ids stay asked until the last part is in: not asked again meanwhile.
    if (CallerLoop::Current().Post(
            FROM_HERE, base::BindWeak(weak(), &DataProxy::AddPhotoRecords, asked, list, end)))
      return;
    // No loop to come back on: the rest now.
    AddPhotoRecords(asked, list, end);
    return;
  }
  // Must come before OnPhotosNotFound: the photos module may ask again from inside that call, and
  // RequestPhoto would ignore ids still marked as asked.
  for (const UniqueID& id : asked) photos_asked_.erase(id);
  if (!photos_) return;
  // The data layer answers with what the local cache holds and fetches the
  // rest from the service into the cache without telling: the photos
  // module asks again for what is missing.
  std::set<UniqueID> answered;
  for (int i = 0; i < count; ++i) answered.insert(UniqueID::FromBytes(list->photos(i).id()));
  // Compared by id, not by count, since the answer may hold fewer photos than were asked for. An
  // empty answer makes every asked id missing.
  std::vector<UniqueID> missing;
  for (const UniqueID& id : asked) {
    if (!answered.count(id)) missing.push_back(id);
  }
  if (!missing.empty()) photos_->OnPhotosNotFound(missing);
}

void DataProxy::OnPhotoThumbnail(UniqueID album, UniqueID photo,
                                 scoped_refptr<base::RefCountedString> bytes) {
  if (thumbnails_) thumbnails_->DidGetPhotoThumbnail(album, photo, bytes);
}

void DataProxy::OnPhotoDisplay(const ThumbRequest::ReplyCallback& reply, UniqueID album,
                               UniqueID photo, scoped_refptr<base::RefCountedString> bytes) {
  reply.Run(album, photo, bytes);
}

void DataProxy::OnPhotoOriginal(const ThumbRequest::ReplyCallback& reply, UniqueID album,
                                UniqueID photo, scoped_refptr<base::RefCountedString> bytes) {
  reply.Run(album, photo, bytes);
}

void DataProxy::OnUploadInformation(const scoped_refptr<Brindle::UploadInformation>& information) {
  // The count is summed over the jobs: two jobs with 3 and 4 remaining give 7. Without information
  // it is 0.
  int count = 0;
  if (information) {
    for (const Brindle::UploadJobInformation& job : information->m_jobs) count += job.remaining;
  }
  FOR_EACH_OBSERVER(DataProxyObserver, observers_, OnUploadCount(count));
  // Comes after the observers, so a refresh one of them asks for is only noted and then goes out
  // from here as one query.
  OnCountAnswered(&upload_count_);
}

void DataProxy::OnExportInformation(scoped_refptr<Brindle::ExportInformation> information) {
  int count = 0;
  if (information) {
    for (const Brindle::ExportJobInformation& job : information->jobs) count += job.remaining;
  }
  FOR_EACH_OBSERVER(DataProxyObserver, observers_, OnDownloadCount(count));
  OnCountAnswered(&download_count_);
}

void DataProxy::OnProfile(bool success, scoped_refptr<Protobuf::User> user) {
  // A failed download leaves the profile as it was.
  if (success && user) ProfileChanged(*user);
}

void DataProxy::ProfileChanged(const Protobuf::User& user) {
  if (!user_profile_) return;
  // The last argument is true for "M" alone; any other gender text, an empty one included, gives
  // false.
  user_profile_->OnProfile(UTF8ToWide(user.nick_name()), UTF8ToWide(user.email()),
                           UTF8ToWide(user.mobile()), user.gender() == "M");
}

void DataProxy::OnSpaceInfo(bool success, scoped_refptr<Protobuf::SpaceInfo> info) {
  if (!space_info_ || !success || !info) return;
  // The total comes in megabytes and is widened before multiplying: 5120 gives 5368709120 bytes,
  // more than 32 bits hold. The used sizes below are added unscaled, as bytes.
  int64 total = static_cast<int64>(info->totalsize()) * kBytesPerMegabyte;
  int64 used = info->albumusedsize() + info->eventusedsize();
  space_info_->OnSpaceInfo(total, used);
}

void DataProxy::OnNewContacts(scoped_refptr<Protobuf::ContactList> contacts) {
  if (!new_contacts_ || !contacts) return;
  std::vector<NewContactRecord> records;
  records.reserve(contacts->contacts_size());
  for (const Protobuf::Contact& contact : contacts->contacts())
    records.push_back(NewContactRecordFromContact(contact));
  new_contacts_->OnNewContacts(records);
}

void DataProxy::OnNewbieTasks(scoped_refptr<Brindle::UserTaskNames> tasks) {
  if (newbie_tasks_ && tasks) newbie_tasks_->OnTasks(tasks->names);
}

void DataProxy::OnDailyUpdates(scoped_refptr<PushNotificationList> updates) {
  // A null list is passed on too, so the module can count its request as answered.
  if (daily_updates_) daily_updates_->OnUpdates(updates);
}

void DataProxy::OnPushMessages(scoped_refptr<PushNotificationList> messages) {
  if (push_messages_) push_messages_->OnPushMessages(messages);
}

// --- Data events ------------------------------------------------------------

void DataProxy::OnAlbumImported(const scoped_refptr<Protobuf::Collection>& album) {
  if (albums_ && album) albums_->OnAlbumImported(AlbumRecordFromCollection(*album));
}

void DataProxy::OnPhotoImported(const UniqueID& album,
                                const scoped_refptr<Protobuf::Photo>& photo) {
  RefreshUploadCount();
}

void DataProxy::OnAlbumAdded(const scoped_refptr<Protobuf::Collection>& album) {
  if (albums_ && album) albums_->OnAlbumAdded(AlbumRecordFromCollection(*album));
}

void DataProxy::OnAlbumDeleted(const UniqueID& album) {
  if (albums_) albums_->OnAlbumDeleted(album);
}

void DataProxy::OnAlbumChanged(const UniqueID& album,
                               const scoped_refptr<Protobuf::Collection>& data) {
  if (albums_ && data) albums_->OnAlbumChanged(album, AlbumRecordFromCollection(*data));
}

void DataProxy::OnAlbumPhotosAdded(const UniqueID& album, const UniqueID& photo) {
  if (albums_) albums_->OnAlbumPhotoAdded(album, photo);
}

void DataProxy::OnAlbumPhotosRemoved(const UniqueID& album, const UniqueID& photo) {
  if (albums_) albums_->OnAlbumPhotoRemoved(album, photo);
}

void DataProxy::OnPhotoChanged(const scoped_refptr<Protobuf::Photo>& photo) {
  if (photos_ && photo) photos_->UpdatePhoto(PhotoRecordFromPhoto(*photo));
}

void DataProxy::OnUploadStatus(const UniqueID& photo, int32 status) {
  switch (status) {
    case Brindle::UPLOAD_DONE:
    case Brindle::UPLOAD_CANCELLED: RefreshUploadCount(); break;
    // The event names no album, so the thumbnail is asked for, and later delivered, under a
    // default album id.
    case Brindle::UPLOADING: RequestThumbnail(UniqueID(), photo); break;
    default: break;
  }
}

// static
int DataProxy::UploadPercent(uint64 sent, uint64 total) {
  // Nothing to send reads as 0 percent, and this also keeps the division below from dividing by
  // zero.
  if (total == 0) return 0;
  if (sent >= total) return 100;
  // Multiplying in 128 bits keeps sent * 100 from overflowing, which 64 bits would do above
  // roughly 1.8e17 bytes. The result is rounded down: 199 of 200 gives 99, so 100 appears only
  // when everything is sent.
  return static_cast<int>(static_cast<unsigned __int128>(sent) * 100 / total);
}

void DataProxy::OnUploadProgress(const UniqueID& photo, uint64 sent, uint64 total) {
  if (notification_) notification_->NotifyUploadProgress(photo, UploadPercent(sent, total));
}

void DataProxy::OnImportCompleted(const scoped_refptr<Brindle::ImportReport>& report) {
  // The import notice of a photo comes before its upload is queued; only now
  // does the queue hold every photo of the request.
  RefreshUploadCount();
  if (!CHECKED(report.get())) return;
  // An import without refused files is not reported; its result shows in the refreshed count.
  if (report->m_failedCount <= 0) return;
  scoped_refptr<RefusedFileList> refused(new RefusedFileList);
  for (const auto& failure : report->m_failures)
    refused->data.push_back(RefusedFile{FilePath::FromWStringHack(failure.first), failure.second});
  if (notification_)
    notification_->NotifyImportReport(report->m_requestCount, report->m_importedCount, refused);
}

void DataProxy::OnAlbumSharedCount(const UniqueID& album, int32 count) {
  if (albums_) albums_->OnAlbumSharedCount(album, count);
}

void DataProxy::OnSyncStarted() {
  sync_waiting_ = false;
  if (albums_) albums_->OnSyncStarted();
}

void DataProxy::OnSyncCompleted() {
  sync_waiting_ = false;
  if (albums_) albums_->OnSyncCompleted();
}

void DataProxy::OnSyncWaiting(int64 delay_ms) {
  // Must be set before wait_reason is asked, which answers kNone for work that is not waiting.
  sync_waiting_ = true;
  if (albums_) albums_->OnSyncWaiting(wait_reason(Brindle::WaitingWork::kSync));
}

void DataProxy::OnUploadsWaiting(bool waiting) {
  // The old state has to be read before the flag changes, since TellTransfersWaiting compares the
  // two.
  const bool before = transfers_waiting();
  uploads_waiting_ = waiting;
  TellTransfersWaiting(before);
}

void DataProxy::OnExportsWaiting(bool waiting) {
  const bool before = transfers_waiting();
  exports_waiting_ = waiting;
  TellTransfersWaiting(before);
}

// Keeps the latest reason for each kind of work even while that work is not waiting, so that a
// wait beginning later can name it at once. A reason equal to the stored one is not told again.
void DataProxy::OnWaitReason(Brindle::WaitingWork work, Brindle::WaitReason reason) {
  Brindle::WaitReason& told = wait_reasons_[static_cast<int>(work)];
  if (told == reason) return;
  told = reason;
  // The album screens' waiting line names what the sync waits for now.
  if (work == Brindle::WaitingWork::kSync && sync_waiting_ && albums_)
    albums_->OnSyncWaiting(reason);
  FOR_EACH_OBSERVER(DataProxyObserver, observers_, OnWaitReason(work, reason));
}

// The stored reason counts only while the work waits: uploads with kNetwork on record still answer
// kNone once their waiting flag is off.
Brindle::WaitReason DataProxy::wait_reason(Brindle::WaitingWork work) const {
  bool waiting = false;
  switch (work) {
    case Brindle::WaitingWork::kSync: waiting = sync_waiting_; break;
    case Brindle::WaitingWork::kUploads: waiting = uploads_waiting_; break;
    case Brindle::WaitingWork::kExports: waiting = exports_waiting_; break;
  }
  return waiting ? wait_reasons_[static_cast<int>(work)] : Brindle::WaitReason::kNone;
}

// One reason for both directions, with the network outranking service errors: uploads held by
// kServiceErrors and exports by kNetwork give kNetwork.
Brindle::WaitReason DataProxy::transfers_wait_reason() const {
  const Brindle::WaitReason uploads = wait_reason(Brindle::WaitingWork::kUploads);
  const Brindle::WaitReason exports = wait_reason(Brindle::WaitingWork::kExports);
  if (uploads == Brindle::WaitReason::kNetwork || exports == Brindle::WaitReason::kNetwork)
    return Brindle::WaitReason::kNetwork;
  if (uploads == Brindle::WaitReason::kServiceErrors ||
      exports == Brindle::WaitReason::kServiceErrors)
    return Brindle::WaitReason::kServiceErrors;
  return Brindle::WaitReason::kNone;
}

// Observers hear only a change of the joint state; one flag changing while the answer stays the
// same is not told.
void DataProxy::TellTransfersWaiting(bool before) {
  const bool now = transfers_waiting();
  if (now == before) return;
  FOR_EACH_OBSERVER(DataProxyObserver, observers_, OnTransfersWaiting(now));
}

void DataProxy::OnExportStatus(const UniqueID& task, const UniqueID& photo, int32 status) {
  // Asked for at every status, whatever it says; RefreshCount folds a burst of them into few
  // queries.
  RefreshDownloadCount();
}

void DataProxy::OnContactList(const scoped_refptr<Protobuf::ContactList>& contacts) {
  // The notification module must hold the new list before the observers run, because the notice
  // carries no list and they have to read it from there.
  if (notification_) notification_->SetContactList(contacts);
  FOR_EACH_OBSERVER(DataProxyObserver, observers_, OnContactListArrived());
}

void DataProxy::OnCacheNotice(const scoped_refptr<cache::CacheNotice>& notice) {
  if (!notice) return;
  // These two kinds are acted on before the observers hear; the notice itself goes to them
  // whatever its kind.
  if (notice->kind == cache::CacheNotice::kDatabaseSetAside) StartSync();
  if (notice->kind == cache::CacheNotice::kCannotStore && albums_) albums_->OnCacheCannotStore();
  FOR_EACH_OBSERVER(DataProxyObserver, observers_, OnCacheNotice(notice));
}

void DataProxy::OnSharedAlbumShareToList(const scoped_refptr<Protobuf::ShareToList>& share_to) {
  if (albums_ && share_to) albums_->OnSharedAlbumShareToList(share_to);
}
