/*
 * Feeds a ListCtrl page with two sections, uploads above exports, and keeps them in step with the
 * data layer. A reload starts in RequestTasks, gathers the two task lists and then the photo names
 * into each section's pending records, and ends in BuildList, which replaces the shown entries
 * once both sections are complete. Until then events are applied to the shown entries and also to
 * a pending list that has arrived, so that the new list is not out of date when it is built.
 * Finished tasks stay visible until a timer removes them in a batch, and a second timer gathers
 * progress repaints. After Detach the records live on with null tiles, so code that reaches for
 * the list, the host or a tile has to allow for null.
 */
#include "brindle/gui/app_view/task/task_list_data.h"

#include <algorithm>
#include <functional>

#include "base/logging.h"
#include "base/utf_string_conversions.h"
#include "brindle/data/data_layer.h"
#include "brindle/data/gui_data_manager.h"
#include "brindle/gui/app_view/task/task_view_item.h"
#include "brindle/gui/list/list_ctrl.h"
#include "brindle/gui/repeat_timer.h"
#include "brindle/gui/themes/ui_texts.h"
#include "core/proto/ClientExtend.pb.h"
#include "core/proto/Protobuf.pb.h"

namespace {

// Upload status events.
const int32 kUploadDone = 0;
const int32 kUploadRunning = 1;
const int32 kUploadFailed = 2;
// Export status events.
const int32 kExportQueued = 0;
const int32 kExportWaiting = 1;
const int32 kExportRunning = 2;
const int32 kExportSaved = 3;

// A null list gives no records, the same as an empty queue. An unknown status leaves the record's
// default in place, and the error code is read only along with ST_Error.
void FillRecords(const Protobuf::TaskList* tasks, std::vector<TaskRecord>* records) {
  records->clear();
  if (!tasks) return;
  records->resize(tasks->tasks_size());
  for (int i = 0; i < tasks->tasks_size(); ++i) {
    const Protobuf::Task& task = tasks->tasks(i);
    TaskRecord& record = (*records)[i];
    record.task_id = UniqueID::FromBytes(task.id());
    record.photo_id = UniqueID::FromBytes(task.photo());
    record.collection_id = UniqueID::FromBytes(task.collection_id());
    switch (task.status()) {
      case Protobuf::Task::ST_Wait:
        record.status = TaskRecord::kWaiting;
        break;
      case Protobuf::Task::ST_Error:
        record.status = TaskRecord::kError;
        record.error_code = task.error_code();
        break;
      // A task that is done but still in the queue is listed as running; there is no separate
      // finished state here.
      case Protobuf::Task::ST_Runing:
      case Protobuf::Task::ST_Done:
        record.status = TaskRecord::kRunning;
        break;
      default:
        break;
    }
  }
}

// Gives each record its photo's name: only the first record of a photo, or
// (`every`) all of them.
void AssignNames(const Protobuf::PhotoList* photos, bool every, std::vector<TaskRecord>* records) {
  if (!photos) return;
  // Maps a photo to the indexes of its records in list order, so each returned photo needs one
  // lookup. Records whose photo is not in the reply keep the name they had.
  std::unordered_map<UniqueID, std::vector<size_t>, UniqueIDHash> by_photo;
  for (size_t i = 0; i < records->size(); ++i) by_photo[(*records)[i].photo_id].push_back(i);
  for (const Protobuf::Photo& photo : photos->photos()) {
    auto found = by_photo.find(UniqueID::FromBytes(photo.id()));
    if (found == by_photo.end()) continue;
    const std::wstring name = UTF8ToWide(photo.name());
    for (size_t index : found->second) {
      (*records)[index].name = name;
      // If records 0 and 3 share a photo, only record 0 is named without `every`, and both are
      // with it.
      if (!every) break;
    }
  }
}

}  // namespace

// --- Section ---

TaskListData::Entry* TaskListData::Section::FindTask(const UniqueID& task_id) {
  // The pointer handed out leads into `shown` and holds until that entry is erased or the section
  // is cleared.
  auto found = by_task.find(task_id);
  return found == by_task.end() ? nullptr : &*found->second;
}

// Iterators are added to by_photo in the order of appending, so the front one is the oldest entry
// shown for the photo.
TaskListData::Entry* TaskListData::Section::FirstWithPhoto(const UniqueID& photo_id) {
  auto found = by_photo.find(photo_id);
  return found == by_photo.end() || found->second.empty() ? nullptr : &*found->second.front();
}

// Both indexes store iterators into `shown`, so EntryList has to keep iterators valid while other
// entries are inserted or erased. The tile may be null.
void TaskListData::Section::Append(const TaskRecord& record, TaskViewItem* tile) {
  Entry entry;
  entry.record = record;
  entry.tile = tile;
  EntryList::iterator it = shown.insert(shown.end(), entry);
  // Task ids are unique in a queue; should one repeat, the first keeps it.
  by_task.emplace(record.task_id, it);
  by_photo[record.photo_id].push_back(it);
}

// The iterator is taken by value: RemoveTasks passes the one stored in by_task, which is destroyed
// here before its last use. The entry itself goes last, because its record supplies the keys for
// both indexes.
void TaskListData::Section::Erase(EntryList::iterator entry) {
  auto task = by_task.find(entry->record.task_id);
  // With a repeated task id the index belongs to the first entry; erasing a later one must not
  // take that away.
  if (task != by_task.end() && task->second == entry) by_task.erase(task);
  auto photo = by_photo.find(entry->record.photo_id);
  if (photo != by_photo.end()) {
    std::vector<EntryList::iterator>& list = photo->second;
    list.erase(std::remove(list.begin(), list.end(), entry), list.end());
    // A photo's key goes with its last entry, so no empty vectors pile up in by_photo.
    if (list.empty()) by_photo.erase(photo);
  }
  shown.erase(entry);
}

// Forgets the tiles and the header without deleting them; BuildList empties the list control
// before it calls this.
void TaskListData::Section::ClearShown() {
  shown.clear();
  by_task.clear();
  by_photo.clear();
  header = nullptr;
}

// The result points into a vector, so it is good only until `pending` is next changed.
TaskRecord* TaskListData::Section::FindPendingTask(const UniqueID& task_id) {
  for (TaskRecord& record : pending) {
    if (record.task_id == task_id) return &record;
  }
  return nullptr;
}

TaskRecord* TaskListData::Section::FindPendingPhoto(const UniqueID& photo_id) {
  for (TaskRecord& record : pending) {
    if (record.photo_id == photo_id) return &record;
  }
  return nullptr;
}

// --- TaskListData ---

TaskListData::TaskListData(ListCtrl* list, TaskListHost* host,
                           std::unique_ptr<OneShotTimer> removal_timer,
                           std::unique_ptr<OneShotTimer> paint_timer)
    : list_(list),
      host_(host),
      thumbnail_key_(UniqueID::Generate()),
      removal_timer_(removal_timer ? std::move(removal_timer) : CreateQtOneShotTimer()),
      paint_timer_(paint_timer ? std::move(paint_timer) : CreateQtOneShotTimer()),
      load_factory_(this),
      weak_factory_(this) {
  // The casts choose which observer interface is registered, as this object is both kinds for the
  // data layer. The destructor must undo the same three registrations.
  GuiDataManager::GetInstance()->GetThumbCache()->AddObserver(this);
  DataLayer::Current()->AddObserver(static_cast<Brindle::DataEventObserver*>(this));
  DataLayer::Current()->AddObserver(static_cast<Brindle::OperationResultObserver*>(this));
}

TaskListData::~TaskListData() {
  GuiDataManager::GetInstance()->GetThumbCache()->RemoveObserver(this);
  DataLayer::Current()->RemoveObserver(static_cast<Brindle::DataEventObserver*>(this));
  DataLayer::Current()->RemoveObserver(static_cast<Brindle::OperationResultObserver*>(this));
}

// Cuts the ties to the page while the records stay. The paint timer is stopped because it works on
// tile pointers; the removal timer may still fire, and then it removes records alone.
void TaskListData::Detach() {
  list_ = nullptr;
  host_ = nullptr;
  dirty_tiles_.clear();
  paint_timer_->Disarm();
  for (Section* section : {&uploads_, &exports_}) {
    for (Entry& entry : section->shown) entry.tile = nullptr;
    section->header = nullptr;
  }
}

void TaskListData::RequestTasks() {
  // Drops the callbacks of an earlier request, so that a late reply cannot fill the pending
  // records of this one. It has to come before the new weak pointers are taken.
  load_factory_.InvalidateWeakPtrs();
  // Both sections are reset before either list is asked for, so BuildIfReady cannot pair a new
  // list with the flags of an old one. The shown entries stay until BuildList.
  for (Section* section : {&uploads_, &exports_}) {
    section->pending.clear();
    section->list_arrived = false;
    section->names_arrived = false;
  }
  DataLayer::Current()->GetAllUploadTasks(
      NewWeakCallback(load_factory_.GetWeakPtr(), &TaskListData::OnUploadTasks));
  DataLayer::Current()->GetAllExportTasks(
      NewWeakCallback(load_factory_.GetWeakPtr(), &TaskListData::OnExportTasks));
}

// BuildList clears the arrival flags, so the test at the end asks for a reload after a finished
// build too, not just while one is under way.
void TaskListData::StartAll() {
  DataLayer::Current()->ContinueUploads();
  DataLayer::Current()->ContinueExports();
  running_ = true;
  if (host_) host_->SetRunning(true);
  // A list asked for before the queues went on would show them stopped.
  if (!uploads_.names_arrived || !exports_.names_arrived) RequestTasks();
}

// The host hears of the stop at once; the reload then sets running_ again from what the upload
// reply reports.
void TaskListData::StopAll() {
  DataLayer::Current()->PauseUploads();
  DataLayer::Current()->PauseExports();
  running_ = false;
  if (host_) host_->SetRunning(false);
  RequestTasks();
}

void TaskListData::OnUploadTasks(const scoped_refptr<Protobuf::TaskList>& tasks, bool running) {
  // Held back until BuildList, so the page's state changes together with its list. The upload
  // reply alone decides it; the export reply's flag is not used.
  pending_running_ = running;
  FillRecords(tasks.get(), &uploads_.pending);
  // From here until the build, imports, finished uploads and upload errors are applied to the
  // pending records as well.
  uploads_.list_arrived = true;
  AskNames(&uploads_, true);
}

void TaskListData::OnExportTasks(scoped_refptr<Protobuf::TaskList> tasks, bool running) {
  FillRecords(tasks.get(), &exports_.pending);
  exports_.list_arrived = true;
  AskNames(&exports_, false);
}

void TaskListData::AskNames(Section* section, bool uploads) {
  // An empty section has no names to wait for and counts as complete. With three uploads and no
  // exports, the build waits for the upload names alone.
  if (section->pending.empty()) {
    section->names_arrived = true;
    BuildIfReady();
    return;
  }
  scoped_refptr<Protobuf::IdList> ids(new Protobuf::IdList);
  for (const TaskRecord& record : section->pending) ids->add_id(record.photo_id.ToBytes());
  DataLayer::Current()->GetPhotos(
      ids,
      uploads ? NewWeakCallback(load_factory_.GetWeakPtr(), &TaskListData::OnUploadNames)
              : NewWeakCallback(load_factory_.GetWeakPtr(), &TaskListData::OnExportNames),
      DataLayer::kMetadataPriority);
}

void TaskListData::OnUploadNames(scoped_refptr<Protobuf::PhotoList> photos) {
  AssignNames(photos.get(), false, &uploads_.pending);
  // Set even when the reply is null: the tiles then lack names, but the build is not held up.
  uploads_.names_arrived = true;
  BuildIfReady();
}

void TaskListData::OnExportNames(scoped_refptr<Protobuf::PhotoList> photos) {
  AssignNames(photos.get(), true, &exports_.pending);
  exports_.names_arrived = true;
  BuildIfReady();
}

// Called whenever a section completes, in whichever order the replies come; the later section
// triggers the build.
void TaskListData::BuildIfReady() {
  for (Section* section : {&uploads_, &exports_}) {
    if (!section->list_arrived || !section->names_arrived) return;
  }
  BuildList();
}

void TaskListData::BuildList() {
  if (!list_ || !host_) return;
  running_ = pending_running_;
  // The paint timer may still be armed. With the set emptied, it will not reach for tiles that the
  // list is about to drop.
  dirty_tiles_.clear();
  list_->DeleteAllItems();
  host_->SetRunning(running_);
  // Uploads must go in first, since AppendTask works out its insert positions from the upload
  // section being at the top.
  for (Section* section : {&uploads_, &exports_}) {
    const bool uploads = section == &uploads_;
    section->ClearShown();
    std::vector<TaskRecord> records;
    // Takes the records out of `pending`, leaving it empty for the next reload.
    records.swap(section->pending);
    // With list_arrived off, later events leave `pending` alone until another list comes in.
    section->list_arrived = false;
    section->names_arrived = false;
    // A section without tasks gets no header. AppendTask and RemoveTasks keep to this as tasks
    // come and go.
    if (records.empty()) continue;
    // The section's header and tiles go in with one call each.
    section->header = MakeHeader(uploads);
    list_->AddSeparator(section->header);
    std::vector<ListItem*> tiles;
    tiles.reserve(records.size());
    for (const TaskRecord& record : records) {
      TaskViewItem* tile = MakeTile(uploads, record);
      tiles.push_back(tile);
      section->Append(record, tile);
    }
    list_->AddItems(tiles);
  }
  // Stays set during later reloads, so new tasks still join the old list while its replacement is
  // being fetched.
  built_ = true;
  host_->ShowEmptyTip(uploads_.shown.empty() && exports_.shown.empty());
  host_->LayoutPage();
}

TaskSectionHeader* TaskListData::MakeHeader(bool uploads) {
  TaskSectionHeader* header = new TaskSectionHeader;
  header->SetText(UiText(uploads ? IDS_TASK_UPLOAD_SECTION : IDS_TASK_DOWNLOAD_SECTION));
  return header;
}

// Needs the host for the cancel strip, so callers check it first. The caller also puts the tile
// into the list.
TaskViewItem* TaskListData::MakeTile(bool uploads, const TaskRecord& record) {
  TaskViewItem* tile = new TaskViewItem(this, record.task_id, record.photo_id, uploads,
                                        host_->GetCancelStrip(), list_);
  // An export tile starts as waiting whatever its record says, and a later status or progress
  // event moves it on. An upload tile gets its record's status below.
  tile->SetState(TaskRecord::kWaiting);
  tile->SetName(QString::fromStdWString(record.name));
  if (uploads && record.status == TaskRecord::kError) {
    tile->SetErrorText(GetErrorText(record.error_code));
    tile->ShowActionButtons(true);
  }
  if (uploads) tile->SetState(record.status);
  return tile;
}

void TaskListData::AppendTask(Section* section, bool uploads, const TaskRecord& record) {
  TaskViewItem* tile = nullptr;
  if (list_ && host_) {
    tile = MakeTile(uploads, record);
    // The first task of an empty section brings the header along, as BuildList made none for it.
    if (section->shown.empty() && !section->header) {
      section->header = MakeHeader(uploads);
      if (uploads) {
        list_->InsertSeparator(section->header, 0);
      } else {
        list_->AddSeparator(section->header);
      }
    }
    // With the header at 0 and two uploads at 1 and 2, the new tile goes to 2 + 1 = 3, ahead of
    // any export header. This relies on the entry being appended to `shown` only afterwards.
    if (uploads) {
      // After the header and the uploads shown so far.
      list_->InsertItem(tile, static_cast<int>(section->shown.size()) + 1);
    } else {
      list_->AddItem(tile);
    }
  }
  section->Append(record, tile);
}

const TaskRecord* TaskListData::FindUpload(const UniqueID& task_id) const {
  // The cast only lets a const method use the lookup; the record is handed out as const.
  Entry* entry = const_cast<Section&>(uploads_).FindTask(task_id);
  return entry ? &entry->record : nullptr;
}

const TaskRecord* TaskListData::FindExport(const UniqueID& task_id) const {
  Entry* entry = const_cast<Section&>(exports_).FindTask(task_id);
  return entry ? &entry->record : nullptr;
}

// Null means either that the task is not shown or that its entry has no tile, as after Detach.
TaskViewItem* TaskListData::GetUploadTile(const UniqueID& task_id) const {
  Entry* entry = const_cast<Section&>(uploads_).FindTask(task_id);
  return entry ? entry->tile : nullptr;
}

TaskViewItem* TaskListData::GetExportTile(const UniqueID& task_id) const {
  Entry* entry = const_cast<Section&>(exports_).FindTask(task_id);
  return entry ? entry->tile : nullptr;
}

// static
QString TaskListData::GetErrorText(int error_code) {
  // The order is part of the meaning, since code n picks entry n - 1: code 1 is the file too
  // large, code 9 the missing photo. Codes such as 0 or 10 give a null string. New texts belong at
  // the end.
  static const UiTextId kTexts[] = {
      IDS_TASK_ERROR_FILE_TOO_LARGE, IDS_TASK_ERROR_CANNOT_OPEN_FILE,
      IDS_TASK_ERROR_UNSUPPORTED_TYPE, IDS_TASK_ERROR_FILE_GONE,
      IDS_TASK_ERROR_NETWORK, IDS_TASK_ERROR_SERVER,
      IDS_TASK_ERROR_ALBUM_GONE, IDS_TASK_ERROR_NO_FREE_SPACE,
      IDS_TASK_ERROR_PHOTO_GONE,
  };
  if (error_code < 1 || error_code > static_cast<int>(arraysize(kTexts))) return QString();
  return UiText(kTexts[error_code - 1]);
}

// static
int TaskListData::ProgressPercent(uint64 done, uint64 total) {
  // A zero total counts as complete, which also avoids dividing by zero. The division rounds down,
  // so 199 of 200 gives 99, and 100 appears only once everything is done.
  if (total == 0 || done >= total) return 100;
  // done < total: the percent is below 100, the product fits in 128 bits.
  return static_cast<int>(static_cast<unsigned __int128>(done) * 100 / total);
}

// --- Events ---

void TaskListData::OnPhotoImported(const UniqueID& album,
                                   const scoped_refptr<Protobuf::Photo>& photo) {
  if (!photo) return;
  TaskRecord record;
  record.task_id = UniqueID::FromBytes(photo->id());
  // An imported photo's id serves as its task id too.
  record.photo_id = record.task_id;
  record.name = UTF8ToWide(photo->name());
  // A reload whose list came before this import lists it too.
  if (uploads_.list_arrived && !uploads_.FindPendingPhoto(record.photo_id))
    uploads_.pending.push_back(record);
  // Before the first build there is no list to add to; the task then comes with the reload.
  if (!built_ || !list_ || !host_) return;
  // A photo already shown as an upload gets no second tile.
  if (uploads_.FirstWithPhoto(record.photo_id)) return;
  AppendTask(&uploads_, true, record);
  host_->ShowEmptyTip(false);
  host_->LayoutPage();
}

void TaskListData::OnUploadStatus(const UniqueID& photo, int32 status) {
  // Without this, a reload already under way would bring the finished upload back.
  if (status == kUploadDone && uploads_.list_arrived) {
    auto& pending = uploads_.pending;
    auto found = std::find_if(pending.begin(), pending.end(),
                              [&](const TaskRecord& r) { return r.photo_id == photo; });
    if (found != pending.end()) pending.erase(found);
  }
  Entry* entry = uploads_.FirstWithPhoto(photo);
  if (!entry) return;
  TaskViewItem* tile = entry->tile;
  switch (status) {
    case kUploadDone:
      if (tile) {
        tile->SetState(TaskRecord::kRunning);
        tile->SetProgress(100);
      }
      // The tile stays at 100 percent until the removal timer fires.
      PushDeletingTask(entry->record.task_id);
      break;
    case kUploadRunning:
      if (tile) {
        tile->SetState(TaskRecord::kRunning);
        tile->SetProgress(0);
      }
      break;
    case kUploadFailed:
      // The details follow with the upload error.
      if (tile) tile->SetState(TaskRecord::kWaiting);
      break;
    default:
      break;
  }
}

void TaskListData::OnUploadProgress(const UniqueID& photo, uint64 sent, uint64 total) {
  Entry* entry = uploads_.FirstWithPhoto(photo);
  if (!entry || !entry->tile) return;
  // Progress may arrive while the tile still shows waiting or an error; it is then taken as proof
  // that the upload runs.
  if (entry->tile->GetState() != TaskRecord::kRunning) entry->tile->SetState(TaskRecord::kRunning);
  // Only stores the value; the painting is left to the paint timer, so frequent progress events
  // stay cheap.
  entry->tile->StoreProgress(ProgressPercent(sent, total));
  MarkProgressDirty(entry->tile);
}

void TaskListData::OnDownloadProgress(const UniqueID& photo, uint64 received, uint64 total) {
  // The event names a photo, not a task. If two exports share the photo, the one shown first gets
  // the progress.
  Entry* entry = exports_.FirstWithPhoto(photo);
  if (!entry || !entry->tile) return;
  if (entry->tile->GetState() != TaskRecord::kRunning) entry->tile->SetState(TaskRecord::kRunning);
  entry->tile->StoreProgress(ProgressPercent(received, total));
  MarkProgressDirty(entry->tile);
}

void TaskListData::OnExportStatus(const UniqueID& task, const UniqueID& photo, int32 status) {
  if (exports_.list_arrived) {
    auto& pending = exports_.pending;
    // The list being loaded may hold the task already, so it is added only when missing.
    if (status == kExportQueued && !exports_.FindPendingTask(task)) {
      TaskRecord record;
      record.task_id = task;
      record.photo_id = photo;
      pending.push_back(record);
    } else if (status == kExportSaved) {
      pending.erase(std::remove_if(pending.begin(), pending.end(),
                                   [&](const TaskRecord& r) { return r.task_id == task; }),
                    pending.end());
    }
  }
  // Handled before the lookup below, because a newly queued task has no entry yet. A repeated
  // event for a shown task is ignored.
  if (status == kExportQueued) {
    if (!built_ || !list_ || !host_ || exports_.FindTask(task)) return;
    TaskRecord record;
    record.task_id = task;
    record.photo_id = photo;
    AppendTask(&exports_, false, record);
    host_->ShowEmptyTip(false);
    return;
  }
  Entry* entry = exports_.FindTask(task);
  if (!entry) return;
  TaskViewItem* tile = entry->tile;
  switch (status) {
    case kExportWaiting:
      if (tile) tile->SetState(TaskRecord::kWaiting);
      break;
    case kExportRunning:
      if (tile) {
        tile->SetState(TaskRecord::kRunning);
        tile->SetProgress(0);
      }
      break;
    case kExportSaved:
      if (tile) tile->SetProgress(100);
      PushDeletingTask(task);
      break;
    default:
      break;
  }
}

void TaskListData::OnPhotoUploadError(const UniqueID& photo, const FilePath& file, int32 code) {
  // A reload under way gets the error too, so that MakeTile shows its text and buttons on the new
  // tile.
  if (TaskRecord* pending = uploads_.FindPendingPhoto(photo)) {
    pending->status = TaskRecord::kError;
    pending->error_code = code;
  }
  Entry* entry = uploads_.FirstWithPhoto(photo);
  if (!entry) return;
  entry->record.status = TaskRecord::kError;
  entry->record.error_code = code;
  if (TaskViewItem* tile = entry->tile) {
    tile->SetErrorText(GetErrorText(code));
    tile->SetState(TaskRecord::kError);
    tile->ShowActionButtons(true);
  }
}

// --- Thumbnails ---

void TaskListData::AskThumbnail(const UniqueID& photo) {
  // A key that could not be made would mix with the unset album of others.
  if (!thumbnail_key_.IsValid()) return;
  // The key stands in for the album, and the answer carries it back. That lets
  // OnPhotoThumbnailReady tell this object's requests from those of others.
  GuiDataManager::GetInstance()->GetThumbCache()->GetPhotoThumbnail(thumbnail_key_, photo, false);
}

QImage TaskListData::PeekThumbnail(const UniqueID& photo) const {
  return GuiDataManager::GetInstance()->GetThumbCache()->PeekPhotoThumbnail(photo);
}

void TaskListData::OnPhotoThumbnailReady(const UniqueID& album, const UniqueID& photo,
                                         const QImage& thumbnail) {
  if (album != thumbnail_key_) return;
  RepaintThumbnail(photo);
}

void TaskListData::OnPhotoThumbnailRotated(const UniqueID& photo, const QImage& thumbnail,
                                           int32 degrees) {
  // The cache holds the turned thumbnail (or none): paint what it holds.
  RepaintThumbnail(photo);
}

void TaskListData::RepaintThumbnail(const UniqueID& photo) {
  if (!list_) return;
  // One photo can be in both sections and have several entries in each, so all its tiles are
  // updated.
  for (Section* section : {&uploads_, &exports_}) {
    auto found = section->by_photo.find(photo);
    if (found == section->by_photo.end()) continue;
    for (EntryList::iterator entry : found->second) {
      if (entry->tile) entry->tile->update();
    }
  }
}

// --- Commands ---

void TaskListData::CancelTask(TaskViewItem* tile) {
  if (!tile) return;
  Section* section = tile->is_upload() ? &uploads_ : &exports_;
  Entry* entry = section->FindTask(tile->task_id());
  // With a repeated task id the lookup finds the first entry, whose tile may be a different one;
  // nothing is cancelled then.
  if (!entry || entry->tile != tile) return;
  // A copy, because RemoveTasks erases the entry that holds the record.
  const TaskRecord record = entry->record;
  if (tile->is_upload()) {
    DataLayer::Current()->CancelPhoto(record.collection_id, record.photo_id);
    RemoveTasks({record.task_id}, {});
  } else {
    DataLayer::Current()->CancelExportPhoto(record.task_id);
    RemoveTasks({}, {record.task_id});
  }
  AfterRemoval();
}

// The entry keeps its place in the list and just goes back to waiting; upload events then move it
// on.
void TaskListData::RetryUpload(const UniqueID& task_id) {
  Entry* entry = uploads_.FindTask(task_id);
  if (!entry) return;
  DataLayer::Current()->RetryUploadPhoto(entry->record.collection_id, entry->record.photo_id);
  if (TaskViewItem* tile = entry->tile) {
    tile->SetState(TaskRecord::kWaiting);
    tile->ShowActionButtons(false);
    tile->update();
  }
}

void TaskListData::ClearUpload(const UniqueID& task_id) {
  Entry* entry = uploads_.FindTask(task_id);
  if (!entry) return;
  // Must come before RemoveTasks, after which `entry` no longer points to anything.
  DataLayer::Current()->CancelPhoto(entry->record.collection_id, entry->record.photo_id);
  RemoveTasks({task_id}, {});
  AfterRemoval();
}

// Updates the records and the list but does no layout; callers follow it with AfterRemoval, so a
// batch costs one layout. Ids that are not shown are skipped.
void TaskListData::RemoveTasks(const std::vector<UniqueID>& upload_ids,
                               const std::vector<UniqueID>& export_ids) {
  // Collects tiles and headers from both sections so that the list drops them in one call. After
  // Detach it stays empty, as the entries have no tiles.
  std::vector<ListItem*> doomed;
  auto remove_from = [&](Section* section, const std::vector<UniqueID>& ids) {
    if (ids.empty()) return;
    for (const UniqueID& id : ids) {
      auto found = section->by_task.find(id);
      if (found == section->by_task.end()) continue;
      if (TaskViewItem* tile = found->second->tile) {
        doomed.push_back(tile);
        // The paint timer must not find a tile that is about to leave the list.
        dirty_tiles_.erase(tile);
      }
      section->Erase(found->second);
    }
    // The header goes with the section's last entry; the next AppendTask makes a new one.
    if (section->shown.empty() && section->header) {
      doomed.push_back(section->header);
      section->header = nullptr;
    }
  };
  remove_from(&uploads_, upload_ids);
  remove_from(&exports_, export_ids);
  if (list_ && !doomed.empty()) list_->DeleteEntries(doomed);
  if (host_ && uploads_.shown.empty() && exports_.shown.empty()) host_->ShowEmptyTip(true);
}

void TaskListData::AfterRemoval() {
  if (!host_ || !list_) return;
  host_->LayoutPage();
  list_->update();
}

void TaskListData::PushDeletingTask(const UniqueID& task_id) {
  // Only the first id of a batch arms the timer. Ids that come while it runs join the batch and so
  // wait less than the full delay.
  deleting_.push_back(task_id);
  if (deleting_.size() == 1)
    removal_timer_->Arm(kRemovalDelayMs, [this] { OnRemovalDue(); });
}

void TaskListData::OnRemovalDue() {
  std::vector<UniqueID> upload_ids;
  std::vector<UniqueID> export_ids;
  // An id may have gone meanwhile, through a cancel or a reload; it is then in neither section and
  // is passed over.
  for (const UniqueID& id : deleting_) {
    if (uploads_.FindTask(id)) {
      upload_ids.push_back(id);
    } else if (exports_.FindTask(id)) {
      export_ids.push_back(id);
    }
  }
  // PushDeletingTask arms the timer when the size becomes 1, so the list has to be empty again for
  // the next batch.
  deleting_.clear();
  RemoveTasks(upload_ids, export_ids);
  AfterRemoval();
}

void TaskListData::MarkProgressDirty(TaskViewItem* tile) {
  // Being a set, it holds a tile once however many progress events arrive before the timer fires.
  dirty_tiles_.insert(tile);
  if (!paint_timer_->IsArmed()) paint_timer_->Arm(kProgressPaintMs, [this] { OnPaintDue(); });
}

void TaskListData::OnPaintDue() {
  std::unordered_set<TaskViewItem*> tiles;
  // Swapped out first, so a tile marked during the loop goes into the next batch and does not
  // disturb the iteration.
  tiles.swap(dirty_tiles_);
  for (TaskViewItem* tile : tiles) tile->RepaintProgress();
}
