#ifndef BRINDLE_GUI_TASKS_TASK_LIST_DATA_H_
#define BRINDLE_GUI_TASKS_TASK_LIST_DATA_H_

#include <cstddef>
#include <list>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <QPointer>
#include <QString>

#include "base/basictypes.h"
#include "base/ref_counted.h"
#include "base/weak_ptr.h"
#include "brindle/data/sharp_screen.h"
#include "brindle/data/thumb_cache.h"
#include "brindle/gui/frame/page_context.h"
#include "brindle/gui/list/list_ctrl.h"
#include "brindle/gui/repeat_timer.h"
#include "core/runtime/event_notification.h"
#include "core/runtime/unique_id.h"

class ButtonStripView;
class BrindleThemeProvider;
class TaskSectionHeader;
class TaskViewItem;

namespace Protobuf {
class PhotoList;
class TaskList;
}  // namespace Protobuf

// One upload or download of the task list, holding everything its tile
// shows: a tile is made from its record whenever it is needed and may be
// dropped at any time.
struct TaskRecord {
  enum Status { kWaiting = 0, kRunning = 1, kError = 2 };

  // The key by which a row is found for removal, retry and clearing: the
  // photo's id for an upload added from an import event, the export task's
  // own id for a download.
  UniqueID task_id;
  // The key of progress, status and thumbnail events.
  UniqueID photo_id;
  // The upload's album as the upload queue reports it; unset otherwise.
  UniqueID collection_id;
  std::wstring name;
  int status = kWaiting;
  // Done, 0..100 (see SetPercent).
  int percent = 0;
  // An importer error code; meaningful in the error state.
  int error_code = 0;
  // Waiting: the service refuses to make the upload's album for now.
  bool album_refused = false;
  // A download's folder (its task's parameter: an album export's own
  // folder inside the one chosen).
  std::string folder;
  // Read from the queue's task list, so that a download's album is known
  // (one announced by an event carries no album until the list is read).
  bool listed = false;
  // The summary of an album export's failed downloads (one tile for them
  // all): `summary_count` photos failed, the most for `error_code`; `name`
  // is the album's, `photo_id` one of the photos, `task_id` the summary's
  // own id.
  bool summary = false;
  int summary_count = 0;

  // Stores the percent clamped to 0..100.
  void SetPercent(int value);
  // Whether its tile offers 重试 and 清除: a failed upload, or the summary
  // of an album export's failed downloads.
  bool OffersRetry(bool upload) const { return (upload || summary) && status == kError; }
  // A download of an album's export whose album is known.
  bool IsAlbumExport() const { return listed && !summary && collection_id.IsValid(); }
  // What a failed summary says over its picture: how many photos failed
  // (empty otherwise).
  QString SummaryText() const;
  // What its tile says of a failure (empty unless it failed).
  QString ErrorText(bool upload) const;
  // Why a waiting upload waits, when the service refuses to make its album
  // (empty otherwise: the plain waiting text).
  QString WaitingText(bool upload) const;
};

struct UniqueIDHash {
  size_t operator()(const UniqueID& id) const {
    return std::hash<int64>()(id.low) ^ (std::hash<int64>()(id.high) * 31);
  }
};

// What the task list asks of the page that shows it.
class TaskListHost {
 public:
  // Enables 全部开始 (not running) or 全部停止 (running).
  virtual void SetRunning(bool running) = 0;
  // Shows or removes the empty-list placeholder.
  virtual void ShowEmptyTip(bool show) = 0;
  // Lays the page out again.
  virtual void LayoutPage() = 0;
  // The one cancel strip the hovered tile shows (owned by the page).
  virtual ButtonStripView* GetCancelStrip() = 0;
  // A task was listed, changed its state or left the list.
  virtual void TaskStatesChanged() {}
  // The tiles on screen may have changed (tasks were listed or left the
  // list, or a tile was painted at another density than the model was
  // told): the page tells SetShownEntries again, once the list is laid out.
  virtual void ShownTilesChanged() {}

 protected:
  virtual ~TaskListHost() {}
};

// The model of the task page: one record per unfinished upload and per
// unfinished download to a folder, filled from the import and export queues
// and kept current from the data layer's events, and the tiles of the page's
// list control under two section headers ("上传进度", "下载进度").
//
// The tiles are lazy entries of the list: the model is the list's item
// factory and makes a tile from its record when the list wants it near the
// view; the list paints them (see TaskViewItem) and drops those far from
// it. Every event changes the record and, when it has one, the tile.
// Records and tiles are found by task id (and
// by photo id for the events that carry only a photo), through hashes; only
// the factory and a removal turn list indices into records and back, from
// the sections' own order. A reload (RequestTasks) fills its lists aside and
// swaps them in together with the rebuilt list, so events in between reach
// the records on show.
//
// Finished tasks leave ten seconds after the first of them finished, all
// together, in one pass over the list.
//
// The failed downloads of an album's export (the album and folder known
// from the queue's list) are folded into one summary tile per export: the
// album's name, the reason, how many, one 重试 and one 清除; the downloads
// of photos picked one by one keep a tile each. A download that fails
// before its album is known has the list read again. After 重试 the
// summary follows its photos (waiting, running, the saved ones leaving it)
// and shows their failures again, still folded.
//
// Thumbnails: a tile asks for its photo's thumbnail when it is made near
// the visible part of a shown list (or first painted), under the model's
// own key (a fresh id, the album half of each request), and paints it from
// the thumbnail cache, keeping no copy; the model repaints the tiles of a
// photo when the cache reports it under that key.
//
// On a screen denser than 1x the thumbnails are blown up: the page tells
// the model which entries are on screen (SetShownEntries, none while it is
// hidden), the thumbnail cache makes sharper pictures of those tiles'
// photos (SharpTiles) and the tiles paint them once they are ready
// (PeekPicture). Nothing of it at 1x.
//
// UI thread only. The page owns the model; answers reach it through weak
// callbacks, so a model gone with its page is never called.
class TaskListData : public Brindle::DataEventObserver,
                     public Brindle::OperationResultObserver,
                     public ThumbCacheObserver,
                     public ListItemFactory {
 public:
  // How long a finished task stays on the list.
  static const int kRemovalDelayMs = 10000;
  // How often at most a tile repaints for progress.
  static const int kProgressPaintMs = 250;

  // `data` is the page's door to data and `theme` the tiles' look (not
  // owned; outlives the model). `list` and `host` must outlive the model or
  // be cleared with Detach. The model is the list's item factory until then.
  // Null timers mean Qt timers.
  TaskListData(const PageDataDoor& data, BrindleThemeProvider& theme, ListCtrl* list,
               TaskListHost* host, std::unique_ptr<OneShotTimer> removal_timer = nullptr,
               std::unique_ptr<OneShotTimer> paint_timer = nullptr);
  virtual ~TaskListData();

  // The page is going: no tile or page is touched any more.
  void Detach();

  // Asks the import and export queues for their task lists; the list is
  // (re)built when both and their photo names are in.
  void RequestTasks();
  // Continues both queues and tries every failed upload again.
  void StartAll();
  // Pauses both queues, then lists them afresh.
  void StopAll();
  // The cancel button of the hovered tile.
  void CancelTask(TaskViewItem* tile);
  // The 重试 and 清除 buttons of a failed upload.
  void RetryUpload(const UniqueID& task_id);
  void ClearUpload(const UniqueID& task_id);
  // The 重试 and 清除 buttons of an album export's summary: its photos are
  // tried again (the queue tries every failed download again), or cancelled
  // and the summary goes.
  void RetryExportSummary(const UniqueID& summary_id);
  void ClearExportSummary(const UniqueID& summary_id);
  // The summary a download is folded into (null when it has a tile of its
  // own or is not listed).
  const TaskRecord* FindExportSummaryOf(const UniqueID& task_id) const;
  size_t export_summary_count() const { return groups_.size(); }

  // The text of an importer error code; empty for an unknown code.
  static QString GetErrorText(int error_code);
  // The text of an export error code (Brindle::ExportErrorCode); empty for
  // an unknown code.
  static QString GetExportErrorText(int error_code);
  // Bytes done as a percent of the total: 100 for a total of 0, at most 100.
  static int ProgressPercent(uint64 done, uint64 total);

  bool running() const { return running_; }
  // Whether a shown upload failed (全部开始 tries it again).
  bool HasFailedUploads() const;
  // Whether a shown download failed (全部开始 tries it again too).
  bool HasFailedExports() const;
  // Whether a shown upload or download failed, and whether one has not
  // (it waits or runs).
  bool HasFailedTasks() const;
  bool HasUnfailedTasks() const;
  // Whether the tiles were built at least once.
  bool built() const { return built_; }
  size_t upload_count() const { return uploads_.shown.size(); }
  size_t export_count() const { return exports_.shown.size(); }
  // The shown upload / download with that task id, or null.
  const TaskRecord* FindUpload(const UniqueID& task_id) const;
  const TaskRecord* FindExport(const UniqueID& task_id) const;
  TaskViewItem* GetUploadTile(const UniqueID& task_id) const;
  TaskViewItem* GetExportTile(const UniqueID& task_id) const;
  size_t pending_removals() const { return deleting_.size(); }

  // The album half of the model's thumbnail requests.
  const UniqueID& thumbnail_key() const { return thumbnail_key_; }
  // Asks the cache for the photo's thumbnail (nothing when it is held).
  void AskThumbnail(const UniqueID& photo);
  // What a tile of the photo draws into a thumbnail area of |pixels|
  // device pixels: its sharper picture when the cache has one, else its
  // thumbnail as the cache holds it now, or an empty image; asks for
  // nothing. For painting at once: keep no copy.
  QImage PeekPicture(const UniqueID& photo, const QSize& pixels);

  // The list's entries [first, last) are on screen (none when first is not
  // below last: the page is hidden), on a screen of |ratio| device pixels a
  // pixel: at a ratio above 1 their tiles' photos get sharper pictures.
  void SetShownEntries(int first, int last, qreal ratio);
  // The photos of the tiles among the list's entries [first, last), in list
  // order (the headers have none).
  std::vector<UniqueID> TilePhotos(int first, int last) const;

  // DataEventObserver.
  void OnPhotoImported(const UniqueID& album, const scoped_refptr<Protobuf::Photo>& photo) override;
  void OnUploadStatus(const UniqueID& photo, int32 status) override;
  void OnUploadProgress(const UniqueID& photo, uint64 sent, uint64 total) override;
  void OnExportStatus(const UniqueID& task, const UniqueID& photo, int32 status) override;
  void OnDownloadProgress(const UniqueID& photo, uint64 received, uint64 total) override;
  // OperationResultObserver.
  void OnPhotoUploadError(const UniqueID& photo, const FilePath& file, int32 code) override;
  void OnExportError(const UniqueID& task, const UniqueID& photo, int32 code) override;
  // ThumbCacheObserver.
  void OnPhotoThumbnailReady(const UniqueID& album, const UniqueID& photo,
                             const QImage& thumbnail) override;
  void OnPhotoThumbnailRotated(const UniqueID& photo, const QImage& thumbnail,
                               int32 degrees) override;
  void OnSharpPictureReady(SharpTiles::Kind kind, const UniqueID& id) override;
  // ListItemFactory: the tile of the list entry at `index`, made from its
  // record (null for a header or an index that names no record).
  ListItem* CreateItem(int index) override;
  // The list paints the tiles: paging shows no widget per tile.
  bool PaintsItems() const override { return true; }

 private:
  struct Entry {
    TaskRecord record;
    // The record's tile while it has one (cleared when the tile goes).
    QPointer<TaskViewItem> tile;
    // Marked for the removal under way.
    bool doomed = false;
  };
  typedef std::list<Entry> EntryList;

  // One side of the list: the uploads or the downloads.
  struct Section {
    // What is shown, in list order, with hashes by task id and by photo id
    // (the photo's entries in list order: events reach the first).
    EntryList shown;
    // The entries in list order: entry k is the list's entry
    // first_index + 1 + k, after the header.
    std::vector<EntryList::iterator> order;
    std::unordered_map<UniqueID, EntryList::iterator, UniqueIDHash> by_task;
    std::unordered_map<UniqueID, std::vector<EntryList::iterator>, UniqueIDHash> by_photo;
    TaskSectionHeader* header = nullptr;
    // Task ids whose progress awaits painting.
    std::unordered_set<UniqueID, UniqueIDHash> dirty;

    // The list of the load under way: its task list arrived / its names.
    std::vector<TaskRecord> pending;
    bool list_arrived = false;
    bool names_arrived = false;
    // Whether the section's queue said it runs, with its list.
    bool pending_running = false;

    Entry* FindTask(const UniqueID& task_id);
    Entry* FirstWithPhoto(const UniqueID& photo_id);
    void Append(const TaskRecord& record, TaskViewItem* tile);
    void Erase(EntryList::iterator entry);
    void ClearShown();
    // The pending record with that task id (or first with that photo).
    TaskRecord* FindPendingTask(const UniqueID& task_id);
    TaskRecord* FindPendingPhoto(const UniqueID& photo_id);
  };

  // The failed downloads of one album's export, folded into one summary.
  struct ExportGroup {
    UniqueID album;
    std::string folder;
    UniqueID summary_id;
    // The photo whose thumbnail the summary shows.
    UniqueID photo;
    // The downloads folded in, failed or (after 重试) tried again.
    std::vector<TaskRecord> members;
    // Those saved since the group was made.
    int saved = 0;
  };
  ExportGroup* FindGroup(const UniqueID& summary_id);
  ExportGroup* GroupOfTask(const UniqueID& task_id);
  // The group of the record's album and folder, made when there is none.
  ExportGroup* GroupFor(const TaskRecord& record);
  void FoldIntoGroup(ExportGroup* group, const TaskRecord& record);
  TaskRecord SummaryRecord(const ExportGroup& group) const;
  // Takes a failed album download's tile into its summary.
  void FoldExport(const TaskRecord& record);
  // Shows the group's summary anew (adding its tile when it has none); an
  // empty group's summary leaves with the finished tasks.
  void ShowSummary(const UniqueID& summary_id);
  // A status or failure of a folded download; false when the task is not
  // folded.
  bool OnFoldedExportStatus(const UniqueID& task, int32 status);
  bool OnFoldedExportError(const UniqueID& task, int32 code);

  // Task list replies and the photo names.
  void OnUploadTasks(const scoped_refptr<Protobuf::TaskList>& tasks, bool running);
  void OnExportTasks(scoped_refptr<Protobuf::TaskList> tasks, bool running);
  void OnUploadNames(scoped_refptr<Protobuf::PhotoList> photos);
  void OnExportNames(scoped_refptr<Protobuf::PhotoList> photos);
  void AskNames(Section* section, bool uploads);
  void BuildIfReady();
  void BuildList();

  TaskSectionHeader* MakeHeader(bool uploads);
  // A record's tile, made with the list as its parent (not added to it).
  TaskViewItem* MakeTile(bool uploads, const TaskRecord& record);
  // Appends a record and its lazy entry (after the section's last one).
  void AppendTask(Section* section, bool uploads, const TaskRecord& record);
  // The list index of the section's header (its entries follow).
  int FirstIndex(const Section* section) const;
  // Removes the records with these task ids and their list entries in one
  // pass over the list; a section left empty loses its header.
  void RemoveTasks(const std::vector<UniqueID>& upload_ids,
                   const std::vector<UniqueID>& export_ids);
  void AfterRemoval();
  void PushDeletingTask(const UniqueID& task_id);
  void OnRemovalDue();
  // Shows the entry's record on its tile, if it has one.
  // Shows the record on its tile, when it has one, and tells the host.
  void ShowOnTile(const Entry& entry);
  // Stores a progress percent in the entry's record (and on its tile,
  // repainted with the next paint turn).
  void StoreProgress(Section* section, Entry* entry, int percent);
  void OnPaintDue();
  // Repaints the tiles that show the photo's thumbnail.
  void RepaintThumbnail(const UniqueID& photo);

  const PageDataDoor data_;
  BrindleThemeProvider& theme_;
  ListCtrl* list_;
  TaskListHost* host_;
  const UniqueID thumbnail_key_;
  // The tiles on screen whose photos the cache sharpens.
  SharpScreen sharp_;
  std::unique_ptr<OneShotTimer> removal_timer_;
  std::unique_ptr<OneShotTimer> paint_timer_;
  std::list<UniqueID> deleting_;
  Section uploads_;
  Section exports_;
  // The album exports' summaries, in the order they were made, and the
  // summary each folded download belongs to.
  std::vector<ExportGroup> groups_;
  std::unordered_map<UniqueID, UniqueID, UniqueIDHash> folded_;
  // The lists were asked for again to learn a failed download's album.
  bool relist_asked_ = false;
  bool running_ = false;
  bool built_ = false;

  // Answers of the load under way; a new load drops those of the old.
  base::WeakPtrFactory<TaskListData> load_factory_;
  base::WeakPtrFactory<TaskListData> weak_factory_;

  DISALLOW_COPY_AND_ASSIGN(TaskListData);
};

#endif  // BRINDLE_GUI_TASKS_TASK_LIST_DATA_H_
