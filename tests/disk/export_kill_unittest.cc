// An export killed at any step is on the disk: the next start of the same
// user reads its rows back, writes every photo not yet written once, leaves
// those written before as they are, and clears what the kill left half
// written. The export runs in a child process that stops at the chosen
// step and is killed there (kill -9); the restart runs here.

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/cache/cache_manager.h"
#include "core/transfer/export_file_names.h"
#include "tests/common/crash_child.h"
#include "tests/disk/export_kill_photos.h"
#include "tests/export/export_test_util.h"

namespace export_test {
namespace {

uint64 InodeOf(const FilePath& path) {
  struct stat info;
  return ::stat(path.value().c_str(), &info) == 0 ? static_cast<uint64>(info.st_ino) : 0;
}

class ExportKillTest : public ExportTest {
 protected:
  void SetUp() override {
    ExportTest::SetUp();
    for (const export_kill::KillPhoto& photo : export_kill::Photos())
      source_.AddPhoto(photo.id, photo.name, photo.bytes);
  }

  // The download rows the user's cache holds.
  scoped_refptr<Protobuf::TaskList> Rows(cache::CacheManager* cache) {
    scoped_refptr<Protobuf::TaskList> rows;
    cache->GetDownloadList([&rows](scoped_refptr<Protobuf::TaskList> list) { rows = list; });
    RunUntil([&rows]() { return rows.get() != nullptr; });
    return rows;
  }
};

TEST_F(ExportKillTest, AKilledExportGoesOnAtTheNextStartAndWritesEachPhotoOnce) {
  struct Case {
    const char* job;  // "folder" or "album"
    const char* step;
    int at;
  } cases[] = {
      {"folder", "fetch", 0},    // asked for, nothing written
      {"folder", "written", 0},  // the first photo beside its name
      {"folder", "named", 0},    // the first photo under its name
      {"folder", "fetch", 5},    // four written, the fifth on its way
      {"folder", "written", 8},  // the second of one name, half written
      {"folder", "named", 8},    // ... under its numbered name
      {"folder", "named", 12},   // the one named by its id
      {"folder", "done", 20},    // all written, their rows not yet gone
      {"album", "fetch", 0},     // its folder not yet made
      {"album", "written", 3},  {"album", "named", 11}, {"album", "done", 20},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.job) + " " + c.step + " " + std::to_string(c.at));
    const bool album = std::string(c.job) == "album";
    const FilePath user = temp_dir_.Append("user" + std::to_string(++n));
    const FilePath chosen = temp_dir_.Append("out" + std::to_string(n));
    ASSERT_TRUE(file_util::CreateDirectory(user.Append("data")));
    ASSERT_TRUE(file_util::CreateDirectory(chosen));
    const FilePath folder = album ? chosen.Append(export_kill::kAlbumName) : chosen;

    int fd = -1;
    const pid_t pid = crash_test::StartChild(
        {DISK_EXPORT_CHILD_PATH, user.value(), chosen.value(), c.job, c.step, std::to_string(c.at)},
        &fd);
    ASSERT_GT(pid, 0);
    std::string said;
    char ch;
    while (read(fd, &ch, 1) == 1 && ch != '\n') said.push_back(ch);
    ASSERT_EQ("stopped", said);
    crash_test::KillAndDrain(pid, fd, 0);

    // What the killed run left, as the next start finds it.
    std::map<std::string, uint64> before;
    bool part_left = false;
    for (const std::string& name : Names(folder)) {
      before[name] = InodeOf(folder.Append(name));
      part_left = part_left || name.find(".part") != std::string::npos;
    }
    if (std::string(c.step) == "written") {
      EXPECT_TRUE(part_left);
    }

    // The next start of the same user.
    std::unique_ptr<BrindleThread> db_thread(new BrindleThread(BrindleThread::DB));
    ASSERT_TRUE(db_thread->Start());
    std::unique_ptr<cache::CacheManager> cache(new cache::CacheManager(user, user.Append("data")));
    scoped_refptr<Protobuf::TaskList> rows = Rows(cache.get());
    exporter_.reset(new Brindle::PhotoExporter(export_test::ExportParts(&source_, event_hub())));
    exporter_->OnGetDownloadList(rows);
    exporter_->StartLoadedJobsForTesting();
    Drain();
    Drain();

    // Every photo once, under the name its first write took; those written
    // before the kill left as they were; nothing half written left.
    std::vector<std::string> expected;
    for (const export_kill::KillPhoto& photo : export_kill::Photos()) {
      const std::string& name = photo.file_name;
      expected.push_back(name);
      EXPECT_TRUE(photo.bytes == Read(folder.Append(name))) << name;
      if (before.count(name)) {
        EXPECT_EQ(before[name], InodeOf(folder.Append(name))) << name;
      }
    }
    std::vector<std::string> names = Names(folder);
    std::sort(names.begin(), names.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(expected, names);
    if (album) {
      EXPECT_EQ(std::vector<std::string>{export_kill::kAlbumName}, Names(chosen));
    }

    // The task: nothing failed, nothing left queued, and once the rows of
    // the saved photos are gone the cache holds none.
    EXPECT_EQ(0, recorder_.Count(Brindle::EXPORT_FAILED));
    EXPECT_FALSE(exporter_->GetHasExportPhotos());
    std::set<UniqueID> deleted;
    for (const UniqueID& task : source_.deleted()) deleted.insert(task);
    for (const Protobuf::Task& row : rows->tasks())
      EXPECT_TRUE(deleted.count(UniqueID::FromBytes(row.id())));
    for (const UniqueID& task : deleted) cache->DeleteDownloadPhoto(task);
    EXPECT_TRUE(cache->Flush());
    EXPECT_EQ(0, Rows(cache.get())->tasks_size());
    cache->Final();
    // As the program ends: the thread first, then the cache.
    db_thread.reset();
    cache.reset();
  }
}

}  // namespace
}  // namespace export_test
