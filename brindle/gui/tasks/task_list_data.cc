/*
 * Fills the task page with two sections, uploads and downloads, and keeps their records in step
 * with the data layer's events. RequestTasks reads both queues, then the photo names; the answers
 * gather in each section's pending records, and BuildList swaps them in once both sections are
 * complete. Events that add, finish or fail a task also touch the pending records, so that a
 * reload under way does not lose them. The list asks for tiles through CreateItem, so a record may
 * have no tile. Failed downloads of an album export give up their own entries and are counted in
 * one summary entry.
 */
#include "brindle/gui/tasks/task_list_data.h"

#include <algorithm>
#include <functional>
#include <map>

#include "base/logging.h"
#include "base/utf_string_conversions.h"
#include "brindle/data/albums.h"
#include "brindle/data/data_layer.h"
#include "brindle/data/gui_data_records.h"
#include "brindle/data/photos.h"
#include "brindle/gui/list/list_ctrl.h"
#include "brindle/gui/repeat_timer.h"
#include "brindle/gui/tasks/task_view_item.h"
#include "brindle/gui/themes/ui_texts.h"
#include "core/proto/ClientExtend.pb.h"
#include "core/proto/Protobuf.pb.h"
#include "core/transfer/photo_export_job.h"
#include "core/transfer/upload_data.h"

namespace {

// The room of a tile in the list.
const QSize kTileSize(TaskViewItem::kWidth, TaskViewItem::kHeight);

// Upload status events.
const int32 kUploadDone = 0;
const int32 kUploadRunning = 1;
const int32 kUploadFailed = 2;
const int32 kUploadAlbumRefused = 4;
const int32 kUploadQueued = 5;
// Export status events.
const int32 kExportQueued = 0;
const int32 kExportWaiting = 1;
const int32 kExportRunning = 2;
const int32 kExportSaved = 3;
const int32 kExportFailed = 4;

// Replaces the records with those of a listed queue; a null list counts as an empty one. Finished
// tasks have no state of their own, so ST_Done shows as running, and a status outside the cases
// keeps the record's default. listed marks a record as coming from a queue's list, which
// OnExportError looks at before it asks for a reload.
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
    record.folder = task.param();
    record.listed = true;
    switch (task.status()) {
      case Protobuf::Task::ST_Wait: record.status = TaskRecord::kWaiting; break;
      case Protobuf::Task::ST_Error:
        record.status = TaskRecord::kError;
        record.error_code = task.error_code();
        break;
      case Protobuf::Task::ST_Runing:
      case Protobuf::Task::ST_Done: record.status = TaskRecord::kRunning; break;
      default: break;
    }
  }
}

// Gives each record its photo's name: only the first record of a photo, or
// (`every`) all of them.
void AssignNames(const Protobuf::PhotoList* photos, bool every, std::vector<TaskRecord>* records) {
  if (!photos) return;
  // Indexed by photo, since one photo may stand in several tasks and the names need not arrive in
  // the records' order.
  std::unordered_map<UniqueID, std::vector<size_t>, UniqueIDHash> by_photo;
  for (size_t i = 0; i < records->size(); ++i) by_photo[(*records)[i].photo_id].push_back(i);
  for (const Protobuf::Photo& photo : photos->photos()) {
    auto found = by_photo.find(UniqueID::FromBytes(photo.id()));
    if (found == by_photo.end()) continue;
    const std::wstring name = UTF8ToWide(photo.name());
    for (size_t index : found->second) {
      (*records)[index].name = name;
      if (!every) break;
    }
  }
}

// Keeps the records the names came with in the running photos model, unless
// it holds them already: the tiles' thumbnails are turned by their
// orientation.
void KeepPhotoRecords(const Protobuf::PhotoList* photos, PhotosModel* model) {
  if (!photos || !model || !model->running()) return;
  for (const Protobuf::Photo& photo : photos->photos()) {
    const UniqueID id = UniqueID::FromBytes(photo.id());
    if (id.IsValid() && !model->FindPhoto(id)) model->AddPhoto(PhotoRecordFromPhoto(photo));
  }
}

}  // namespace

// A refused album leaves the upload waiting, not failed, so its reason is shown as a waiting text;
// other waiting tasks get an empty one.
QString TaskRecord::WaitingText(bool upload) const {
  if (upload && status == kWaiting && album_refused) {
    return TaskListData::GetErrorText(error_code::SERVER_ERROR);
  }
  return QString();
}

void TaskRecord::SetPercent(int value) { percent = std::clamp(value, 0, 100); }

QString TaskRecord::SummaryText() const {
  if (!summary || status != kError) return QString();
  return UiText(IDS_TASK_EXPORT_SUMMARY).arg(summary_count);
}

// Upload and export codes are separate numberings, so the section decides which table reads
// error_code.
QString TaskRecord::ErrorText(bool upload) const {
  if (status != kError) return QString();
  return upload ? TaskListData::GetErrorText(error_code)
                : TaskListData::GetExportErrorText(error_code);
}

// --- Section ---

TaskListData::Entry* TaskListData::Section::FindTask(const UniqueID& task_id) {
  auto found = by_task.find(task_id);
  return found == by_task.end() ? nullptr : &*found->second;
}

// Upload events and the progress of both kinds name a photo, not a task, so the photo's first
// record takes them.
TaskListData::Entry* TaskListData::Section::FirstWithPhoto(const UniqueID& photo_id) {
  auto found = by_photo.find(photo_id);
  return found == by_photo.end() || found->second.empty() ? nullptr : &*found->second.front();
}

// order, by_task and by_photo hold iterators into shown, so shown has to be a container whose
// iterators outlive insertions and the removal of other entries. A photo's entries keep the order
// they were added in, which FirstWithPhoto relies on.
void TaskListData::Section::Append(const TaskRecord& record, TaskViewItem* tile) {
  Entry entry;
  entry.record = record;
  entry.tile = tile;
  EntryList::iterator it = shown.insert(shown.end(), entry);
  order.push_back(it);
  // Task ids are unique in a queue; should one repeat, the first keeps it.
  by_task.emplace(record.task_id, it);
  by_photo[record.photo_id].push_back(it);
}

// Leaves `order` to the caller.
void TaskListData::Section::Erase(EntryList::iterator entry) {
  auto task = by_task.find(entry->record.task_id);
  // A repeated task id belongs to the first entry that had it; erasing another entry must not take
  // the first one out of the index.
  if (task != by_task.end() && task->second == entry) by_task.erase(task);
  auto photo = by_photo.find(entry->record.photo_id);
  if (photo != by_photo.end()) {
    std::vector<EntryList::iterator>& list = photo->second;
    list.erase(std::remove(list.begin(), list.end(), entry), list.end());
    if (list.empty()) by_photo.erase(photo);
  }
  shown.erase(entry);
}

void TaskListData::Section::ClearShown() {
  shown.clear();
  order.clear();
  by_task.clear();
  by_photo.clear();
  header = nullptr;
}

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

TaskListData::TaskListData(const PageDataDoor& data, BrindleThemeProvider& theme, ListCtrl* list,
                           TaskListHost* host, std::unique_ptr<OneShotTimer> removal_timer,
                           std::unique_ptr<OneShotTimer> paint_timer)
    : data_(data),
      theme_(theme),
      list_(list),
      host_(host),
      thumbnail_key_(UniqueID::Generate()),
      sharp_(
          data.thumbnails(), this, SharpTiles::Kind::kPhoto,
          TaskViewItem::ThumbnailArea(QSize(TaskViewItem::kWidth, TaskViewItem::kHeight)).size()),
      removal_timer_(removal_timer ? std::move(removal_timer) : CreateQtOneShotTimer()),
      paint_timer_(paint_timer ? std::move(paint_timer) : CreateQtOneShotTimer()),
      load_factory_(this),
      weak_factory_(this) {
  if (list_) list_->SetItemFactory(this);
  data_.thumbnails()->AddObserver(this);
  // The layer takes two kinds of observer; the cast picks the overload, and the destructor has to
  // undo each one with the same cast.
  data_.layer()->AddObserver(static_cast<Brindle::DataEventObserver*>(this));
  data_.layer()->AddObserver(static_cast<Brindle::OperationResultObserver*>(this));
}

TaskListData::~TaskListData() {
  if (list_ && list_->item_factory() == this) list_->SetItemFactory(nullptr);
  data_.thumbnails()->RemoveObserver(this);
  data_.layer()->RemoveObserver(static_cast<Brindle::DataEventObserver*>(this));
  data_.layer()->RemoveObserver(static_cast<Brindle::OperationResultObserver*>(this));
}

// Cuts the ties to the page while the records go on following the events. The removal timer stays
// armed, so finished tasks still leave the records later, now without list indices because the
// headers are null. The pointers to tiles and headers are only dropped here, not deleted.
void TaskListData::Detach() {
  if (list_ && list_->item_factory() == this) list_->SetItemFactory(nullptr);
  sharp_.Clear();
  list_ = nullptr;
  host_ = nullptr;
  paint_timer_->Disarm();
  for (Section* section : {&uploads_, &exports_}) {
    for (Entry& entry : section->shown) entry.tile = nullptr;
    section->header = nullptr;
    section->dirty.clear();
  }
}

void TaskListData::RequestTasks() {
  // Answers to an earlier request are bound to these weak pointers; without this a late one would
  // fill the sections that are reset below.
  load_factory_.InvalidateWeakPtrs();
  for (Section* section : {&uploads_, &exports_}) {
    section->pending.clear();
    section->list_arrived = false;
    section->names_arrived = false;
  }
  data_.layer()->GetAllUploadTasks(
      base::BindWeak(load_factory_.GetWeakPtr(), &TaskListData::OnUploadTasks));
  data_.layer()->GetAllExportTasks(
      base::BindWeak(load_factory_.GetWeakPtr(), &TaskListData::OnExportTasks));
}

void TaskListData::StartAll() {
  // The failed uploads go back into the queue first, so that a paused queue
  // that continues now finds them there.
  std::vector<UniqueID> failed;
  // The ids are collected before the first retry, so this loop does not depend on what RetryUpload
  // and the calls it makes do to the entries.
  for (const Entry& entry : uploads_.shown) {
    if (entry.record.status == TaskRecord::kError) failed.push_back(entry.record.task_id);
  }
  for (const UniqueID& task_id : failed) RetryUpload(task_id);
  data_.layer()->ContinueUploads();
  data_.layer()->ContinueExports();
  running_ = true;
  if (host_) host_->SetRunning(true);
  // Waiting tiles read "stopped" only while the queues are.
  if (list_) list_->update();
  // A list asked for before the queues went on would show them stopped.
  if (!uploads_.names_arrived || !exports_.names_arrived) RequestTasks();
}

void TaskListData::StopAll() {
  data_.layer()->PauseUploads();
  data_.layer()->PauseExports();
  running_ = false;
  if (host_) host_->SetRunning(false);
  if (list_) list_->update();
  // The reload replaces the records and sets running_ anew from what both queues report, so the
  // pauses have to be ordered before it.
  RequestTasks();
}

void TaskListData::OnUploadTasks(const scoped_refptr<Protobuf::TaskList>& tasks, bool running) {
  uploads_.pending_running = running;
  FillRecords(tasks.get(), &uploads_.pending);
  uploads_.list_arrived = true;
  AskNames(&uploads_, true);
}

void TaskListData::OnExportTasks(scoped_refptr<Protobuf::TaskList> tasks, bool running) {
  exports_.pending_running = running;
  FillRecords(tasks.get(), &exports_.pending);
  // A listed download shows as waiting until its events say more; one that
  // failed keeps showing why.
  for (TaskRecord& record : exports_.pending) {
    if (record.status == TaskRecord::kError) continue;
    record.status = TaskRecord::kWaiting;
    record.error_code = 0;
  }
  exports_.list_arrived = true;
  AskNames(&exports_, false);
}

// Asks for the photos of the pending records; an empty section has nothing to ask for and counts
// as named at once. BuildIfReady needs both sections: with no uploads and three downloads, the
// uploads are ready straight away and the list is built when the downloads' names come.
void TaskListData::AskNames(Section* section, bool uploads) {
  if (section->pending.empty()) {
    section->names_arrived = true;
    BuildIfReady();
    return;
  }
  scoped_refptr<Protobuf::IdList> ids(new Protobuf::IdList);
  for (const TaskRecord& record : section->pending) ids->add_id(record.photo_id.ToBytes());
  data_.layer()->GetPhotos(
      ids,
      base::BindWeak(load_factory_.GetWeakPtr(),
                     uploads ? &TaskListData::OnUploadNames : &TaskListData::OnExportNames),
      DataLayer::kMetadataPriority);
}

void TaskListData::OnUploadNames(scoped_refptr<Protobuf::PhotoList> photos) {
  // Only the first record of a photo gets the name here, the same one that FirstWithPhoto answers;
  // the downloads name them all.
  AssignNames(photos.get(), false, &uploads_.pending);
  KeepPhotoRecords(photos.get(), data_.photos());
  uploads_.names_arrived = true;
  BuildIfReady();
}

void TaskListData::OnExportNames(scoped_refptr<Protobuf::PhotoList> photos) {
  AssignNames(photos.get(), true, &exports_.pending);
  KeepPhotoRecords(photos.get(), data_.photos());
  exports_.names_arrived = true;
  BuildIfReady();
}

// Returns while either section lacks its list or its names, so the page is not built from half an
// answer and both sections change together.
void TaskListData::BuildIfReady() {
  for (Section* section : {&uploads_, &exports_}) {
    if (!section->list_arrived || !section->names_arrived) return;
  }
  BuildList();
}

// Replaces the whole list with the pending records of both sections. Without a page it returns
// before taking them. The entries, headers, groups and dirty marks of the list shown so far all
// go, so a pointer to an entry or a group must not be kept across this call.
void TaskListData::BuildList() {
  if (!list_ || !host_) return;
  // The page shows the queues running only while both run: one left paused
  // offers 全部开始, which continues both.
  running_ = uploads_.pending_running && exports_.pending_running;
  list_->DeleteAllItems();
  for (Section* section : {&uploads_, &exports_}) {
    const bool uploads = section == &uploads_;
    section->ClearShown();
    section->dirty.clear();
    std::vector<TaskRecord> records;
    // Taking the records and lowering the two flags ends the reload: events from now on change
    // only the shown entries.
    records.swap(section->pending);
    section->list_arrived = false;
    section->names_arrived = false;
    if (!uploads) {
      // The failed downloads of album exports go into their summaries,
      // which follow the section's other tiles.
      groups_.clear();
      folded_.clear();
      relist_asked_ = false;
      std::vector<TaskRecord> kept;
      kept.reserve(records.size());
      // With five failed downloads of one album into one folder and two other tasks, kept ends up
      // with the two and one summary.
      for (const TaskRecord& record : records) {
        if (record.status == TaskRecord::kError && record.IsAlbumExport())
          FoldIntoGroup(GroupFor(record), record);
        else
          kept.push_back(record);
      }
      for (const ExportGroup& group : groups_) kept.push_back(SummaryRecord(group));
      records.swap(kept);
    }
    if (records.empty()) continue;
    // The section's header, then its records as lazy entries: tiles are
    // made only near the view.
    section->order.reserve(records.size());
    // The records go in before AddLazyItems, because CreateItem reads them from order when the
    // list asks.
    for (const TaskRecord& record : records) section->Append(record, nullptr);
    section->header = MakeHeader(uploads);
    list_->AddSeparator(section->header);
    list_->AddLazyItems(static_cast<int>(records.size()), kTileSize);
  }
  built_ = true;
  // Once the records are in: 全部开始 is offered for failed uploads too.
  host_->SetRunning(running_);
  host_->ShowEmptyTip(uploads_.shown.empty() && exports_.shown.empty());
  host_->TaskStatesChanged();
  host_->ShownTilesChanged();
  host_->LayoutPage();
}

TaskSectionHeader* TaskListData::MakeHeader(bool uploads) {
  TaskSectionHeader* header = new TaskSectionHeader(theme_);
  header->SetText(UiText(uploads ? IDS_TASK_UPLOAD_SECTION : IDS_TASK_DOWNLOAD_SECTION));
  return header;
}

TaskViewItem* TaskListData::MakeTile(bool uploads, const TaskRecord& record) {
  return new TaskViewItem(theme_, this, record, uploads, host_->GetCancelStrip(), list_);
}

// Adds one record at the end of its section and lets the list ask for its tile. A header that is
// still missing goes in first, at FirstIndex. Since order already counts the new record,
// FirstIndex plus its size lands behind the older entries: with a header at 0 and three older
// uploads, 0 + 4 puts the new one at index 4.
void TaskListData::AppendTask(Section* section, bool uploads, const TaskRecord& record) {
  const bool add_header = list_ && host_ && !section->header;
  // The record first: the list may ask for its tile at once.
  section->Append(record, nullptr);
  if (!list_ || !host_) return;
  if (add_header) {
    section->header = MakeHeader(uploads);
    list_->InsertSeparator(section->header, FirstIndex(section));
  }
  // After the header and the section's entries so far.
  list_->InsertLazyItems(FirstIndex(section) + static_cast<int>(section->order.size()), 1,
                         kTileSize);
  host_->TaskStatesChanged();
  host_->ShownTilesChanged();
}

// The list index of the section's header, or the place where it would go. Three uploads take
// indices 1 to 3 behind their header at 0, so the downloads' header is at 4; without an uploads
// header it is at 0.
int TaskListData::FirstIndex(const Section* section) const {
  if (section == &uploads_) return 0;
  return uploads_.header ? 1 + static_cast<int>(uploads_.order.size()) : 0;
}

// Answers the list's request for a lazy entry by its position. With three uploads and two
// downloads, index 6 gives offset 5 in the uploads, past their end, and 6 - 4 - 1 = 1 in the
// downloads, their second record. The downloads' header at index 4 gives offset 3 and then -1,
// matches nothing and is answered with null.
ListItem* TaskListData::CreateItem(int index) {
  if (!list_ || !host_) return nullptr;
  for (Section* section : {&uploads_, &exports_}) {
    if (!section->header) continue;
    const int offset = index - FirstIndex(section) - 1;
    if (offset < 0 || offset >= static_cast<int>(section->order.size())) continue;
    Entry& entry = *section->order[offset];
    // An entry has one tile at a time; events reach it through entry.tile, so a second one would
    // leave the first without updates.
    if (!CHECKED(!entry.tile)) return nullptr;
    TaskViewItem* tile = MakeTile(section == &uploads_, entry.record);
    entry.tile = tile;
    // Made near the visible part: the list shows it by painting it.
    if (list_->isVisible()) tile->AskThumbnail();
    return tile;
  }
  return nullptr;
}

// FindTask is not const but only looks up, so the cast changes nothing. The answer points into the
// entry and holds until the entry is removed or the list is built anew.
const TaskRecord* TaskListData::FindUpload(const UniqueID& task_id) const {
  Entry* entry = const_cast<Section&>(uploads_).FindTask(task_id);
  return entry ? &entry->record : nullptr;
}

const TaskRecord* TaskListData::FindExport(const UniqueID& task_id) const {
  Entry* entry = const_cast<Section&>(exports_).FindTask(task_id);
  return entry ? &entry->record : nullptr;
}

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
  static const UiTextId kTexts[] = {
      IDS_TASK_ERROR_FILE_TOO_LARGE,
      IDS_TASK_ERROR_CANNOT_OPEN_FILE,
      IDS_TASK_ERROR_UNSUPPORTED_TYPE,
      IDS_TASK_ERROR_FILE_GONE,
      IDS_TASK_ERROR_NETWORK,
      IDS_TASK_ERROR_SERVER,
      IDS_TASK_ERROR_ALBUM_GONE,
      IDS_TASK_ERROR_NO_FREE_SPACE,
      IDS_TASK_ERROR_PHOTO_GONE,
      // The finer reasons an upload shares with the import: its file was
      // imported again before it was sent (it had changed) and refused.
      IDS_IMPORT_REFUSED_NOT_FOUND,
      IDS_IMPORT_REFUSED_EMPTY,
      IDS_IMPORT_REFUSED_NOT_REGULAR,
      IDS_IMPORT_REFUSED_DAMAGED,
  };
  // Codes count from 1: 5 picks the fifth text, the network one, at index 4. Code 0, a negative
  // one or one above 13 has no text.
  if (error_code < 1 || error_code > static_cast<int>(arraysize(kTexts))) return QString();
  return UiText(kTexts[error_code - 1]);
}

// static
QString TaskListData::GetExportErrorText(int error_code) {
  switch (error_code) {
    case Brindle::EXPORT_ERROR_DOWNLOAD: return UiText(IDS_TASK_EXPORT_ERROR_DOWNLOAD);
    case Brindle::EXPORT_ERROR_SAVE: return UiText(IDS_TASK_EXPORT_ERROR_SAVE);
    case Brindle::EXPORT_ERROR_DISK_FULL: return UiText(IDS_TASK_EXPORT_ERROR_DISK_FULL);
    case Brindle::EXPORT_ERROR_READ_ONLY: return UiText(IDS_TASK_EXPORT_ERROR_READ_ONLY);
    case Brindle::EXPORT_ERROR_FOLDER_GONE: return UiText(IDS_TASK_EXPORT_ERROR_FOLDER_GONE);
    default: return QString();
  }
}

// static
int TaskListData::ProgressPercent(uint64 done, uint64 total) {
  // A total of 0 counts as finished. The division below rounds down, so 999 of 1000 bytes gives
  // 99, and 100 appears only when all of them are there.
  if (total == 0 || done >= total) return 100;
  // done < total: the percent is below 100, the product fits in 128 bits.
  return static_cast<int>(static_cast<unsigned __int128>(done) * 100 / total);
}

// --- Events ---

void TaskListData::OnPhotoImported(const UniqueID& album,
                                   const scoped_refptr<Protobuf::Photo>& photo) {
  if (!photo) return;
  TaskRecord record;
  // The notice brings no task id, so the photo's id serves as both; the removal of finished
  // uploads finds the entry by it.
  record.task_id = UniqueID::FromBytes(photo->id());
  record.photo_id = record.task_id;
  record.name = UTF8ToWide(photo->name());
  // A reload whose list came before this import lists it too.
  if (uploads_.list_arrived && !uploads_.FindPendingPhoto(record.photo_id))
    uploads_.pending.push_back(record);
  if (!built_ || !list_ || !host_) return;
  // The photo may be listed already; a second entry would not be reached by the upload events,
  // which go to the first.
  if (uploads_.FirstWithPhoto(record.photo_id)) return;
  AppendTask(&uploads_, true, record);
  host_->ShowEmptyTip(false);
  host_->LayoutPage();
}

void TaskListData::OnUploadStatus(const UniqueID& photo, int32 status) {
  // A reload under way may have listed this upload before it finished; left in pending it would
  // come back with the next build.
  if (status == kUploadDone && uploads_.list_arrived) {
    auto& pending = uploads_.pending;
    auto found = std::find_if(pending.begin(), pending.end(),
                              [&](const TaskRecord& r) { return r.photo_id == photo; });
    if (found != pending.end()) pending.erase(found);
  }
  Entry* entry = uploads_.FirstWithPhoto(photo);
  if (!entry) return;
  TaskRecord& record = entry->record;
  switch (status) {
    case kUploadDone:
      record.status = TaskRecord::kRunning;
      record.SetPercent(100);
      PushDeletingTask(record.task_id);
      break;
    case kUploadRunning:
      record.status = TaskRecord::kRunning;
      record.SetPercent(0);
      break;
    case kUploadFailed:
      // The details follow with the upload error.
      record.status = TaskRecord::kWaiting;
      break;
    case kUploadAlbumRefused:
    case kUploadQueued: record.status = TaskRecord::kWaiting; break;
    default: return;
  }
  // Set by one status and cleared by the other known ones, so the refusal text goes as soon as the
  // upload moves on; unknown statuses have returned above.
  record.album_refused = status == kUploadAlbumRefused;
  ShowOnTile(*entry);
}

void TaskListData::OnUploadProgress(const UniqueID& photo, uint64 sent, uint64 total) {
  if (Entry* entry = uploads_.FirstWithPhoto(photo))
    StoreProgress(&uploads_, entry, ProgressPercent(sent, total));
}

void TaskListData::OnDownloadProgress(const UniqueID& photo, uint64 received, uint64 total) {
  // A summary's progress is its photos' count, not one photo's bytes.
  Entry* entry = exports_.FirstWithPhoto(photo);
  if (entry && !entry->record.summary)
    StoreProgress(&exports_, entry, ProgressPercent(received, total));
}

// A change to running is shown at once; further progress is only stored in the tile and painted
// when the paint timer fires. The timer is armed once for a batch: ten notices within
// kProgressPaintMs, for one task or several, cost each tile one repaint. Without a tile only the
// record changes, and CreateItem hands it to the tile it makes later.
void TaskListData::StoreProgress(Section* section, Entry* entry, int percent) {
  TaskRecord& record = entry->record;
  if (record.status != TaskRecord::kRunning) {
    record.status = TaskRecord::kRunning;
    record.SetPercent(percent);
    ShowOnTile(*entry);
    return;
  }
  record.SetPercent(percent);
  if (!entry->tile) return;
  entry->tile->StoreProgress(record.percent);
  section->dirty.insert(record.task_id);
  if (!paint_timer_->IsArmed()) paint_timer_->Arm(kProgressPaintMs, [this] { OnPaintDue(); });
}

void TaskListData::ShowOnTile(const Entry& entry) {
  if (entry.tile) entry.tile->ShowRecord(entry.record);
  if (host_) host_->TaskStatesChanged();
}

void TaskListData::OnExportStatus(const UniqueID& task, const UniqueID& photo, int32 status) {
  if (exports_.list_arrived) {
    auto& pending = exports_.pending;
    // A download queued after the list was taken would be missing from the next build, and one
    // saved since then would return.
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
  // Folded downloads have no entry of their own, so this comes before the lookups in exports_; a
  // queued event for one would otherwise add a separate tile for it.
  if (OnFoldedExportStatus(task, status)) return;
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
  TaskRecord& record = entry->record;
  switch (status) {
    case kExportWaiting:
      // Tried again: no longer a failure for 全部开始 to try.
      record.status = TaskRecord::kWaiting;
      record.error_code = 0;
      ShowOnTile(*entry);
      if (host_) host_->SetRunning(running_);
      return;
    case kExportRunning:
      record.status = TaskRecord::kRunning;
      record.SetPercent(0);
      break;
    case kExportSaved:
      record.SetPercent(100);
      PushDeletingTask(task);
      break;
    case kExportFailed:
      // The reason follows with the export error.
      record.status = TaskRecord::kError;
      break;
    default: return;
  }
  ShowOnTile(*entry);
}

void TaskListData::OnExportError(const UniqueID& task, const UniqueID& photo, int32 code) {
  if (TaskRecord* pending = exports_.FindPendingTask(task)) {
    pending->status = TaskRecord::kError;
    pending->error_code = code;
  }
  if (OnFoldedExportError(task, code)) return;
  Entry* entry = exports_.FindTask(task);
  if (!entry || entry->record.summary) return;
  entry->record.status = TaskRecord::kError;
  entry->record.error_code = code;
  if (entry->record.IsAlbumExport()) {
    // Erases what entry points to, so entry must not be used after this call.
    FoldExport(entry->record);
  } else {
    ShowOnTile(*entry);
    // Announced by an event, its album is not known: the lists are read
    // again, once, and an album's failed downloads are folded then.
    if (!entry->record.listed && !relist_asked_ && built_) {
      // BuildList lowers the flag again, so several failures before the reload is done ask for it
      // once.
      relist_asked_ = true;
      RequestTasks();
    }
  }
  // 全部开始 now has a failed download to try again, also while running.
  if (host_) host_->SetRunning(running_);
}

// The failed status has left the record waiting; this notice brings the reason and turns it into
// an error. The pending and the shown record both take it, so the failure survives a reload under
// way.
void TaskListData::OnPhotoUploadError(const UniqueID& photo, const FilePath& file, int32 code) {
  if (TaskRecord* pending = uploads_.FindPendingPhoto(photo)) {
    pending->status = TaskRecord::kError;
    pending->error_code = code;
  }
  Entry* entry = uploads_.FirstWithPhoto(photo);
  if (!entry) return;
  entry->record.status = TaskRecord::kError;
  entry->record.error_code = code;
  ShowOnTile(*entry);
  // 全部开始 now has a failed upload to try again, also while running.
  if (host_) host_->SetRunning(running_);
}

bool TaskListData::HasFailedUploads() const {
  for (const Entry& entry : uploads_.shown) {
    if (entry.record.status == TaskRecord::kError) return true;
  }
  return false;
}

bool TaskListData::HasFailedExports() const {
  for (const Entry& entry : exports_.shown) {
    if (entry.record.status == TaskRecord::kError) return true;
  }
  return false;
}

bool TaskListData::HasFailedTasks() const { return HasFailedUploads() || HasFailedExports(); }

// A finished upload still counts here until it is taken out, since it keeps the running status.
bool TaskListData::HasUnfailedTasks() const {
  for (const Section* section : {&uploads_, &exports_}) {
    for (const Entry& entry : section->shown) {
      if (entry.record.status != TaskRecord::kError) return true;
    }
  }
  return false;
}

// --- Thumbnails ---

void TaskListData::AskThumbnail(const UniqueID& photo) {
  // A key that could not be made would mix with the unset album of others.
  if (!thumbnail_key_.IsValid()) return;
  // The object's own key takes the album's place, so that OnPhotoThumbnailReady can tell the
  // answers to these requests from thumbnails stored for real albums.
  data_.thumbnails()->GetPhotoThumbnail(thumbnail_key_, photo, false);
}

// Answers with the picture made for this size when there is one, else with the cache's thumbnail,
// which serves until OnSharpPictureReady repaints the tile. A stale size is reported to the host
// as a change of the shown tiles.
QImage TaskListData::PeekPicture(const UniqueID& photo, const QSize& pixels) {
  const QImage sharp = sharp_.Find(photo, pixels);
  if (!sharp.isNull()) return sharp;
  if (sharp_.IsStale(pixels) && host_) host_->ShownTilesChanged();
  return data_.thumbnails()->PeekPhotoThumbnail(photo);
}

void TaskListData::SetShownEntries(int first, int last, qreal ratio) {
  sharp_.Show(list_ ? TilePhotos(first, last) : std::vector<UniqueID>(), ratio);
}

// Collects the photos of the entries from first up to, but not including, last; headers have none.
// With three uploads, first 2 and last 6 give the second and third upload (indices 2 and 3) and
// the first download (index 5), leaving out the header at 4.
std::vector<UniqueID> TaskListData::TilePhotos(int first, int last) const {
  std::vector<UniqueID> photos;
  for (const Section* section : {&uploads_, &exports_}) {
    if (!section->header) continue;
    // The section's entries follow its header.
    const int begin = FirstIndex(section) + 1;
    const int end = begin + static_cast<int>(section->order.size());
    for (int index = std::max(first, begin); index < std::min(last, end); ++index)
      photos.push_back(section->order[index - begin]->record.photo_id);
  }
  return photos;
}

void TaskListData::OnSharpPictureReady(SharpTiles::Kind kind, const UniqueID& id) {
  if (kind == SharpTiles::Kind::kPhoto) RepaintThumbnail(id);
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
  for (Section* section : {&uploads_, &exports_}) {
    auto found = section->by_photo.find(photo);
    if (found == section->by_photo.end()) continue;
    for (EntryList::iterator entry : found->second) {
      if (entry->tile) entry->tile->UpdateTile();
    }
  }
}

// --- Commands ---

void TaskListData::CancelTask(TaskViewItem* tile) {
  if (!tile) return;
  Section* section = tile->is_upload() ? &uploads_ : &exports_;
  Entry* entry = section->FindTask(tile->task_id());
  // A tile that is no longer its entry's current one must not cancel the task shown in its place.
  if (!entry || entry->tile.data() != tile) return;
  const TaskRecord record = entry->record;
  if (record.summary) {
    ClearExportSummary(record.task_id);
    return;
  }
  if (tile->is_upload()) {
    data_.layer()->CancelPhoto(record.collection_id, record.photo_id);
    RemoveTasks({record.task_id}, {});
  } else {
    data_.layer()->CancelExportPhoto(record.task_id);
    RemoveTasks({}, {record.task_id});
  }
  AfterRemoval();
}

// The record turns to waiting at once, before an event says so. Its error_code stays but is not
// shown, as ErrorText looks at it only for a failed task.
void TaskListData::RetryUpload(const UniqueID& task_id) {
  Entry* entry = uploads_.FindTask(task_id);
  if (!entry) return;
  data_.layer()->RetryUploadPhoto(entry->record.collection_id, entry->record.photo_id);
  entry->record.status = TaskRecord::kWaiting;
  ShowOnTile(*entry);
  if (host_) host_->SetRunning(running_);
}

void TaskListData::ClearUpload(const UniqueID& task_id) {
  Entry* entry = uploads_.FindTask(task_id);
  if (!entry) return;
  data_.layer()->CancelPhoto(entry->record.collection_id, entry->record.photo_id);
  RemoveTasks({task_id}, {});
  AfterRemoval();
}

// Takes entries out of both sections before the list hears of it, so DeleteEntriesAt gets indices
// that all belong to the list as it stands. first_index moves on even for a section that loses
// nothing. With three uploads and two downloads, removing the second upload and the first download
// gives 0 + 1 + 1 = 2 and 4 + 1 + 0 = 5. Unknown and repeated ids are skipped.
void TaskListData::RemoveTasks(const std::vector<UniqueID>& upload_ids,
                               const std::vector<UniqueID>& export_ids) {
  // List indices as they stand before the removal.
  std::vector<int> doomed;
  int first_index = 0;
  auto remove_from = [&](Section* section, const std::vector<UniqueID>& ids) {
    const int first = first_index;
    first_index += (section->header ? 1 : 0) + static_cast<int>(section->order.size());
    size_t marked = 0;
    for (const UniqueID& id : ids) {
      auto found = section->by_task.find(id);
      if (found == section->by_task.end() || found->second->doomed) continue;
      found->second->doomed = true;
      ++marked;
    }
    if (!marked) return;
    // One pass: the survivors keep their order.
    size_t kept = 0;
    for (size_t k = 0; k < section->order.size(); ++k) {
      EntryList::iterator entry = section->order[k];
      if (!entry->doomed) {
        section->order[kept++] = entry;
        continue;
      }
      if (section->header) doomed.push_back(first + 1 + static_cast<int>(k));
      // Comes before Erase, which frees the record the id is read from.
      section->dirty.erase(entry->record.task_id);
      section->Erase(entry);
    }
    section->order.resize(kept);
    // The last entry takes the header with it; AppendTask makes a new one when the section fills
    // again.
    if (section->shown.empty() && section->header) {
      doomed.push_back(first);
      section->header = nullptr;
    }
  };
  remove_from(&uploads_, upload_ids);
  remove_from(&exports_, export_ids);
  if (list_ && !doomed.empty()) list_->DeleteEntriesAt(doomed);
  if (host_ && uploads_.shown.empty() && exports_.shown.empty()) host_->ShowEmptyTip(true);
  if (host_ && !doomed.empty()) {
    host_->TaskStatesChanged();
    host_->ShownTilesChanged();
  }
}

void TaskListData::AfterRemoval() {
  if (!host_ || !list_) return;
  host_->LayoutPage();
  list_->update();
}

// Arms the timer for the first id only; tasks that finish while it runs join the batch and leave
// with it, so a later one shows for less than kRemovalDelayMs.
void TaskListData::PushDeletingTask(const UniqueID& task_id) {
  deleting_.push_back(task_id);
  if (deleting_.size() == 1) removal_timer_->Arm(kRemovalDelayMs, [this] { OnRemovalDue(); });
}

void TaskListData::OnRemovalDue() {
  std::vector<UniqueID> upload_ids;
  std::vector<UniqueID> export_ids;
  for (const UniqueID& id : deleting_) {
    // Ids whose entry has gone since, by a cancel or a reload, match neither section and drop out.
    if (uploads_.FindTask(id)) {
      upload_ids.push_back(id);
    } else if (exports_.FindTask(id)) {
      export_ids.push_back(id);
    }
  }
  // Emptied so that the next finished task is the first again and arms the timer.
  deleting_.clear();
  RemoveTasks(upload_ids, export_ids);
  AfterRemoval();
}

void TaskListData::OnPaintDue() {
  for (Section* section : {&uploads_, &exports_}) {
    std::unordered_set<UniqueID, UniqueIDHash> dirty;
    // Swapped out first, so that marks set during the repaint belong to the next batch. The tile
    // is checked again below, as it may have gone since the mark was set.
    dirty.swap(section->dirty);
    for (const UniqueID& id : dirty) {
      Entry* entry = section->FindTask(id);
      if (entry && entry->tile) entry->tile->RepaintProgress();
    }
  }
}

// --- Album export summaries ---

TaskListData::ExportGroup* TaskListData::FindGroup(const UniqueID& summary_id) {
  for (ExportGroup& group : groups_) {
    if (group.summary_id == summary_id) return &group;
  }
  return nullptr;
}

TaskListData::ExportGroup* TaskListData::GroupOfTask(const UniqueID& task_id) {
  auto found = folded_.find(task_id);
  return found == folded_.end() ? nullptr : FindGroup(found->second);
}

// An album exported to two folders makes two groups. The answer points into groups_, so it holds
// only until a group is added or removed. The first download folded in lends the summary its
// photo, and the generated id serves as the summary's task id.
TaskListData::ExportGroup* TaskListData::GroupFor(const TaskRecord& record) {
  for (ExportGroup& group : groups_) {
    if (group.album == record.collection_id && group.folder == record.folder) return &group;
  }
  ExportGroup group;
  group.album = record.collection_id;
  group.folder = record.folder;
  group.summary_id = UniqueID::Generate();
  group.photo = record.photo_id;
  groups_.push_back(group);
  return &groups_.back();
}

void TaskListData::FoldIntoGroup(ExportGroup* group, const TaskRecord& record) {
  group->members.push_back(record);
  // folded_ leads from a task to its summary's id, not to the group itself, as groups move in
  // memory when others come or go.
  folded_[record.task_id] = group->summary_id;
}

// Works out the summary's state from its members: none left means finished, all failed means
// failed, and otherwise it is running if a member runs, else waiting. Progress counts photos: with
// 3 saved and 5 members left, 3 * 100 / 8 gives 37.
TaskRecord TaskListData::SummaryRecord(const ExportGroup& group) const {
  TaskRecord summary;
  summary.task_id = group.summary_id;
  summary.photo_id = group.photo;
  summary.collection_id = group.album;
  summary.folder = group.folder;
  summary.listed = true;
  summary.summary = true;
  // The album's name as the user knows it; the folder's, for an album not
  // (or no longer) listed.
  const AlbumRecord* album = data_.albums() ? data_.albums()->FindAlbum(group.album) : nullptr;
  if (album && !album->name.empty()) {
    summary.name = album->name;
  } else {
    // Takes the last part of the path: Pictures/Trip gives Trip, and a path without a slash is
    // used whole.
    const size_t slash = group.folder.find_last_of('/');
    summary.name =
        UTF8ToWide(slash == std::string::npos ? group.folder : group.folder.substr(slash + 1));
  }
  int failed = 0;
  bool running = false;
  std::map<int, int> reasons;
  for (const TaskRecord& member : group.members) {
    if (member.status == TaskRecord::kError) {
      ++failed;
      ++reasons[member.error_code];
    } else if (member.status == TaskRecord::kRunning) {
      running = true;
    }
  }
  summary.summary_count = failed;
  const int total = group.saved + static_cast<int>(group.members.size());
  if (group.members.empty()) {
    // Every photo saved at last: it leaves with the finished tasks.
    summary.status = TaskRecord::kRunning;
    summary.SetPercent(100);
  } else if (failed < static_cast<int>(group.members.size())) {
    // Tried again: its photos wait or run.
    summary.status = running ? TaskRecord::kRunning : TaskRecord::kWaiting;
    summary.SetPercent(total ? group.saved * 100 / total : 0);
  } else {
    summary.status = TaskRecord::kError;
    // The reason most of them failed for (the lowest code on a tie).
    int best = 0;
    // The map is walked from the lowest code up and an equal count does not replace the best: two
    // failures each with codes 1 and 3 give 1.
    for (const auto& reason : reasons) {
      if (reason.second > best) {
        best = reason.second;
        summary.error_code = reason.first;
      }
    }
  }
  return summary;
}

// record may live in the entry that RemoveTasks erases, so the group takes its copy first and
// record is not read afterwards. summary_id is copied too, as ShowSummary may remove the group.
void TaskListData::FoldExport(const TaskRecord& record) {
  ExportGroup* group = GroupFor(record);
  const UniqueID summary_id = group->summary_id;
  FoldIntoGroup(group, record);
  RemoveTasks({}, {record.task_id});
  ShowSummary(summary_id);
  AfterRemoval();
}

void TaskListData::ShowSummary(const UniqueID& id) {
  // Kept: the group holding |id| may go below.
  const UniqueID summary_id = id;
  ExportGroup* group = FindGroup(summary_id);
  if (!group) return;
  const TaskRecord summary = SummaryRecord(*group);
  if (group->members.empty()) {
    // A finished group goes at once, while its entry stays and shows 100 % until the removal timer
    // fires.
    groups_.erase(groups_.begin() + (group - groups_.data()));
    PushDeletingTask(summary_id);
  }
  // Updates the entry in place; the first failure of an export finds none yet and gets one at the
  // section's end.
  if (Entry* entry = exports_.FindTask(summary_id)) {
    entry->record = summary;
    ShowOnTile(*entry);
    return;
  }
  if (!built_ || !list_ || !host_) return;
  AppendTask(&exports_, false, summary);
  host_->ShowEmptyTip(false);
}

// Answers whether the event was for a folded download, in which case the caller goes no further. A
// queued or unknown status for one is taken without a change.
bool TaskListData::OnFoldedExportStatus(const UniqueID& task, int32 status) {
  ExportGroup* group = GroupOfTask(task);
  if (!group) return false;
  auto member = std::find_if(group->members.begin(), group->members.end(),
                             [&](const TaskRecord& r) { return r.task_id == task; });
  if (member == group->members.end()) return false;
  switch (status) {
    case kExportWaiting:
      member->status = TaskRecord::kWaiting;
      member->error_code = 0;
      break;
    case kExportRunning: member->status = TaskRecord::kRunning; break;
    case kExportSaved:
      // A saved photo leaves the members but stays in the total, so the share done grows: from 3
      // of 8 (37 %) to 4 of 8 (50 %).
      group->members.erase(member);
      ++group->saved;
      folded_.erase(task);
      break;
    case kExportFailed:
      // The reason follows with the export error.
      member->status = TaskRecord::kError;
      break;
    default: return true;
  }
  // The group may be gone after this call, so nothing below reads it.
  ShowSummary(group->summary_id);
  if (host_) host_->SetRunning(running_);
  return true;
}

bool TaskListData::OnFoldedExportError(const UniqueID& task, int32 code) {
  ExportGroup* group = GroupOfTask(task);
  if (!group) return false;
  for (TaskRecord& member : group->members) {
    if (member.task_id != task) continue;
    member.status = TaskRecord::kError;
    member.error_code = code;
    ShowSummary(group->summary_id);
    if (host_) host_->SetRunning(running_);
    return true;
  }
  return false;
}

void TaskListData::RetryExportSummary(const UniqueID& summary_id) {
  ExportGroup* group = FindGroup(summary_id);
  if (!group) return;
  // Failed members turn to waiting before the queue goes on, so an event that follows from it is
  // not overwritten here.
  for (TaskRecord& member : group->members) {
    if (member.status != TaskRecord::kError) continue;
    member.status = TaskRecord::kWaiting;
    member.error_code = 0;
  }
  // The queue has one way to try a failed download again: all of them.
  data_.layer()->ContinueExports();
  ShowSummary(summary_id);
  if (host_) host_->SetRunning(running_);
}

void TaskListData::ClearExportSummary(const UniqueID& summary_id) {
  ExportGroup* group = FindGroup(summary_id);
  if (!group) return;
  for (const TaskRecord& member : group->members) {
    data_.layer()->CancelExportPhoto(member.task_id);
    // A late waiting, running, saved or error event for the cancelled download then finds neither
    // a group nor an entry and leaves the page as it is.
    folded_.erase(member.task_id);
  }
  groups_.erase(groups_.begin() + (group - groups_.data()));
  RemoveTasks({}, {summary_id});
  AfterRemoval();
}

// Null for a download that is not folded, and also for one whose summary has no entry.
const TaskRecord* TaskListData::FindExportSummaryOf(const UniqueID& task_id) const {
  auto found = folded_.find(task_id);
  return found == folded_.end() ? nullptr : FindExport(found->second);
}
