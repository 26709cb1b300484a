// Exports the photos of export_kill_photos.h the way the program does (the
// export queue over the user's photo cache; the photos come from memory)
// and stops at a chosen step: it prints "stopped" and waits there until
// the test kills it.
//
//   disk_export_child <user folder> <export folder> <folder|album> <step> <n>
//
// Steps, each counted from 0 over the whole export:
//   fetch    the n-th original is asked for
//   written  the n-th written file's bytes are on the disk, beside its name
//   named    the n-th written file has its name
//   done     the n-th saved photo's row is asked to go (n from 1)

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>

#include "base/at_exit.h"
#include "base/logging.h"
#include "base/message_loop.h"
#include "core/cache/cache_manager.h"
#include "core/proto/Protobuf.pb.h"
#include "core/runtime/brindle_thread.h"
#include "core/runtime/event_notification.h"
#include "core/transfer/export_file_names.h"
#include "core/transfer/photo_export_job.h"
#include "core/transfer/photo_exporter.h"
#include "tests/disk/export_kill_photos.h"

namespace {

using Brindle::PhotoExportSource;

std::string g_step;
int g_at = 0;

// The chosen step is reached: said, and held until the kill.
void Stop() {
  printf("stopped\n");
  fflush(stdout);
  for (;;) pause();
}

// Counts the step |step|; stops at the chosen one.
void Reached(const char* step, std::atomic<int>* count) {
  const int n = (*count)++;
  if (g_step == step && n == g_at) Stop();
}

class AnsweredFetch : public PhotoExportSource::Fetch {
 public:
  void Cancel() override {}
};

// The photos from memory, the rows through the user's photo cache.
class ChildSource : public PhotoExportSource {
 public:
  explicit ChildSource(cache::CacheManager* cache) : cache_(cache) {
    for (const export_kill::KillPhoto& photo : export_kill::Photos()) photos_[photo.id] = photo;
  }

  void GetPhoto(const UniqueID& photo_id, PhotoCallback callback, int) override {
    scoped_refptr<Protobuf::PhotoList> list(new Protobuf::PhotoList);
    auto it = photos_.find(photo_id);
    if (it != photos_.end()) {
      Protobuf::Photo* photo = list->add_photos();
      photo->set_id(photo_id.ToBytes());
      if (!it->second.name.empty()) photo->set_name(it->second.name);
    }
    MessageLoop::current()->PostTask(FROM_HERE, std::move(callback).Bind(list));
  }

  std::unique_ptr<PhotoExportSource::Fetch> GetPhotoOriginal(const UniqueID& photo_id,
                                                             OriginalCallback callback,
                                                             int) override {
    Reached("fetch", &fetches_);
    scoped_refptr<base::RefCountedString> bytes(
        new base::RefCountedString(photos_[photo_id].bytes));
    MessageLoop::current()->PostTask(
        FROM_HERE, std::move(callback).Bind(photo_id, bytes, FetchEnd::kAnswered));
    return std::unique_ptr<PhotoExportSource::Fetch>(new AnsweredFetch);
  }

  void GetCollection(const UniqueID& id,
                     cache::CacheManager::CollectionCallback callback) override {
    scoped_refptr<Protobuf::Collection> album(new Protobuf::Collection);
    album->set_id(id.ToBytes());
    album->set_name(export_kill::kAlbumName);
    MessageLoop::current()->PostTask(FROM_HERE, std::move(callback).Bind(album));
  }

  void GetCollectionPhotoList(const UniqueID& id,
                              cache::CacheManager::CollectionPhotoListCallback callback) override {
    scoped_refptr<Protobuf::IdList> ids(new Protobuf::IdList);
    for (const export_kill::KillPhoto& photo : export_kill::Photos())
      ids->add_id(photo.id.ToBytes());
    MessageLoop::current()->PostTask(FROM_HERE, std::move(callback).Bind(id, ids));
  }

  void AppendDownload(const scoped_refptr<Protobuf::TaskList>& tasks) override {
    cache_->AppendDownload(tasks);
  }

  void DeleteDownloadPhoto(const UniqueID& task_id) override {
    cache_->DeleteDownloadPhoto(task_id);
    Reached("done", &deletes_);
  }

  bool StoreDownloads() override { return cache_->Flush(); }

 private:
  cache::CacheManager* cache_;
  std::map<UniqueID, export_kill::KillPhoto> photos_;
  std::atomic<int> fetches_{0};
  std::atomic<int> deletes_{1};
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 6) {
    fprintf(stderr,
            "usage: disk_export_child <user folder> <export folder> <folder|album> <step> <n>\n");
    return 2;
  }
  logging::SetLogToStderr(false);
  base::AtExitManager exit_manager;
  const FilePath user(argv[1]);
  const FilePath out(argv[2]);
  const bool album = strcmp(argv[3], "album") == 0;
  g_step = argv[4];
  g_at = atoi(argv[5]);

  BrindleThread db_thread(BrindleThread::DB);
  if (!db_thread.Start()) return 1;
  cache::CacheManager cache(user, user.Append("data"));
  ChildSource source(&cache);
  static std::atomic<int> written{0};
  static std::atomic<int> named{0};
  export_names::SetWriteStepObserverForTesting([](export_names::WriteStep step, const FilePath&) {
    if (step == export_names::WriteStep::kFileSynced) Reached("written", &written);
    if (step == export_names::WriteStep::kRenamed) Reached("named", &named);
  });
  Brindle::TransferParts parts;
  parts.export_source = &source;
  Brindle::EventNotification hub;
  parts.hub = &hub;
  Brindle::PhotoExporter exporter(parts);
  if (album) {
    exporter.ExportAlbum(export_kill::kAlbum, out);
  } else {
    scoped_refptr<Protobuf::IdList> ids(new Protobuf::IdList);
    for (const export_kill::KillPhoto& photo : export_kill::Photos())
      ids->add_id(photo.id.ToBytes());
    exporter.ExportPhotosToFolder(ids, out);
  }
  for (;;) pause();
}
