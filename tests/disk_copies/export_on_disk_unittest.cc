// Exports on disk: a restart after a kill and a stop and start never write
// a saved photo a second time; a failed photo is tried again by a start; a
// restored export whose folder is gone fails with that reason and makes no
// folder where the chosen one lay; a failed photo says why; and a written
// file is on the disk before it takes its name.

#include <errno.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/transfer/export_file_names.h"
#include "tests/export/export_test_util.h"

namespace export_test {
namespace {

using Brindle::EXPORT_DOWNLOADING;
using Brindle::EXPORT_FAILED;
using Brindle::EXPORT_QUEUED;
using Brindle::EXPORT_SAVED;
using Brindle::EXPORT_WAITING;

std::vector<std::string> Sorted(std::vector<std::string> names) {
  std::sort(names.begin(), names.end());
  return names;
}

uint64 InodeOf(const FilePath& path) {
  struct stat info;
  return ::stat(path.value().c_str(), &info) == 0 ? static_cast<uint64>(info.st_ino) : 0;
}

class ExportOnDiskTest : public ExportTest {
 protected:
  // The program is killed: its queue goes with it, the rows it had not
  // deleted yet (at worst all of them: the cache commits in batches) stay.
  // A new program reads them back after the log-in and starts them.
  void KillAndRestart(const scoped_refptr<Protobuf::TaskList>& rows) {
    exporter_->Final();
    Drain();
    exporter_.reset(new Brindle::PhotoExporter(export_test::ExportParts(&source_, event_hub())));
    exporter_->OnGetDownloadList(rows);
    exporter_->StartLoadedJobsForTesting();
    Drain();
    Drain();
  }

  int OriginalRequests(const UniqueID& photo) {
    int count = 0;
    for (const UniqueID& asked : source_.original_requests()) count += asked == photo;
    return count;
  }

  bool Deleted(const UniqueID& task) {
    std::vector<UniqueID> deleted = source_.deleted();
    return std::find(deleted.begin(), deleted.end(), task) != deleted.end();
  }
};

// Killed after 0 to 4 of 4 photos were saved, with none of their rows
// deleted in the cache: after the restart every photo is in the folder
// once, under the name its first write took, and every row goes.
TEST_F(ExportOnDiskTest, ARestartAfterAKillNeverWritesASavedPhotoAgain) {
  enum class Job { kFolder, kAlbum, kFile };
  struct Case {
    const char* what;
    Job job;
    int saved_before_kill;
  } cases[] = {
      {"folder, none saved", Job::kFolder, 0},  {"folder, one saved", Job::kFolder, 1},
      {"folder, three saved", Job::kFolder, 3}, {"folder, all saved", Job::kFolder, 4},
      {"album, two saved", Job::kAlbum, 2},     {"album, all saved", Job::kAlbum, 4},
      {"file, saved", Job::kFile, 1},           {"file, not saved", Job::kFile, 0},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ++n;
    std::vector<UniqueID> photos;
    std::vector<std::string> names = {"IMG_0001.JPG", "IMG_0002.JPG", "IMG_0001.JPG", "d.png"};
    for (int i = 0; i < 4; ++i) {
      photos.push_back(UniqueID(1000 * n + i, 21));
      source_.AddPhoto(
          photos.back(), names[i],
          i == 3 ? PngBytes(std::to_string(n)) : JpegBytes(std::to_string(10 * n + i)));
    }
    const FilePath chosen = out_.Append("run" + std::to_string(n));
    ASSERT_TRUE(file_util::CreateDirectory(chosen));
    // A file of the first photo's name was there before: the first write
    // went to IMG_0001(1).JPG.
    WriteFile(chosen.Append("IMG_0001.JPG"), "the user's own");
    const UniqueID album(900 + n, 21);
    FilePath folder = chosen;
    const size_t lists_before = source_.appended().size();
    source_.set_hold_originals(true);
    switch (c.job) {
      case Job::kFolder: exporter_->ExportPhotosToFolder(Ids(photos), chosen); break;
      case Job::kAlbum:
        source_.AddAlbum(album, "Trip", photos);
        exporter_->ExportAlbum(album, chosen);
        folder = chosen.Append("Trip");
        break;
      case Job::kFile:
        photos.resize(1);
        exporter_->ExportPhotoToFile(photos[0], chosen.Append("chosen.jpg"));
        break;
    }
    Drain();
    for (int i = 0; i < c.saved_before_kill; ++i) {
      OnExporter([&] { EXPECT_TRUE(source_.ReleaseOriginal(photos[i])); });
      Drain();
    }
    std::vector<std::string> first_run = Names(folder);
    const uint64 chosen_inode = InodeOf(chosen.Append("chosen.jpg"));
    ASSERT_EQ(lists_before + 1, source_.appended().size());
    scoped_refptr<Protobuf::TaskList> rows = source_.appended().back();
    source_.set_hold_originals(false);

    KillAndRestart(rows);

    std::vector<std::string> expected;
    if (c.job == Job::kFile) {
      expected = {"IMG_0001.JPG", "chosen.jpg"};
      EXPECT_EQ(JpegBytes(std::to_string(10 * n)), Read(chosen.Append("chosen.jpg")));
      // Saved before: left as it was, not written again.
      if (c.saved_before_kill) {
        EXPECT_EQ(chosen_inode, InodeOf(chosen.Append("chosen.jpg")));
      }
    } else {
      // In the chosen folder the user's file took the first photo's name;
      // in the album's own folder the first photo did.
      const bool in_album = c.job == Job::kAlbum;
      expected = {"IMG_0001.JPG", "IMG_0001(1).JPG", "IMG_0002.JPG", "d.png"};
      if (!in_album) expected.push_back("IMG_0001(2).JPG");
      EXPECT_EQ(JpegBytes(std::to_string(10 * n)),
                Read(folder.Append(in_album ? "IMG_0001.JPG" : "IMG_0001(1).JPG")));
      EXPECT_EQ(JpegBytes(std::to_string(10 * n + 2)),
                Read(folder.Append(in_album ? "IMG_0001(1).JPG" : "IMG_0001(2).JPG")));
      EXPECT_EQ(PngBytes(std::to_string(n)), Read(folder.Append("d.png")));
      if (in_album) {
        EXPECT_EQ((std::vector<std::string>{"IMG_0001.JPG", "Trip"}), Sorted(Names(chosen)));
      }
    }
    EXPECT_EQ(Sorted(expected), Sorted(Names(folder))) << "after " << first_run.size();
    for (const Protobuf::Task& task : rows->tasks())
      EXPECT_TRUE(Deleted(UniqueID::FromBytes(task.id())));
    EXPECT_FALSE(exporter_->GetHasExportPhotos());
  }
}

// One photo failed; then 全部停止 and 全部开始 while a later one was on its
// way: the failed photo and the one on its way are fetched again, no photo
// saved before is fetched or written again.
TEST_F(ExportOnDiskTest, StopAndStartAfterAFailureFetchesAndWritesOnlyWhatIsNotSaved) {
  struct Case {
    const char* what;
    int failed;  // of photos 0..4; photo 4 is on its way at the stop
  } cases[] = {{"the first failed", 0}, {"a middle one failed", 2}, {"the one before", 3}};
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ++n;
    std::vector<UniqueID> photos;
    for (int i = 0; i < 5; ++i) {
      photos.push_back(UniqueID(100 * n + i, 22));
      source_.AddPhoto(photos.back(), "p" + std::to_string(i) + ".jpg",
                       i == c.failed ? "" : JpegBytes(std::to_string(10 * n + i)));
    }
    const FilePath folder = out_.Append("stop" + std::to_string(n));
    source_.set_hold_originals(true);
    exporter_->ExportPhotosToFolder(Ids(photos), folder);
    Drain();
    for (int i = 0; i < 4; ++i) {
      OnExporter([&] { EXPECT_TRUE(source_.ReleaseOriginal(photos[i])); });
      Drain();
    }
    EXPECT_EQ(EXPORT_FAILED, recorder_.StatusesOf(photos[c.failed]).back());

    exporter_->Pause();
    Drain();
    source_.AddPhoto(photos[c.failed], "p" + std::to_string(c.failed) + ".jpg", JpegBytes("again"));
    source_.set_hold_originals(false);
    exporter_->Continue();
    Drain();
    Drain();

    std::vector<std::string> expected;
    for (int i = 0; i < 5; ++i) {
      expected.push_back("p" + std::to_string(i) + ".jpg");
      const int asked = i == c.failed || i == 4 ? 2 : 1;
      EXPECT_EQ(asked, OriginalRequests(photos[i])) << i;
      EXPECT_EQ(EXPORT_SAVED, recorder_.StatusesOf(photos[i]).back()) << i;
    }
    EXPECT_EQ(Sorted(expected), Sorted(Names(folder)));
    EXPECT_EQ(JpegBytes("again"), Read(folder.Append("p" + std::to_string(c.failed) + ".jpg")));
    EXPECT_EQ(0, Query().tasks->tasks_size());
  }
}

// A photo that could not be exported is tried again by 全部开始, as a failed
// upload is: also while the queue runs, from a job that has ended as well
// as from the job still at work.
TEST_F(ExportOnDiskTest, AFailedPhotoIsTriedAgainByStartAll) {
  for (bool job_at_work : {false, true}) {
    SCOPED_TRACE(job_at_work ? "its job at work" : "its job ended");
    const UniqueID bad(1 + job_at_work, 23), later(3 + job_at_work, 23);
    source_.AddPhoto(bad, "bad.jpg", "");
    source_.AddPhoto(later, "later.jpg", JpegBytes("later"));
    const FilePath folder = out_.Append(job_at_work ? "at work" : "ended");
    source_.set_hold_originals(job_at_work);
    exporter_->ExportPhotosToFolder(
        Ids(job_at_work ? std::vector<UniqueID>{bad, later} : std::vector<UniqueID>{bad}), folder);
    Drain();
    if (job_at_work) {
      OnExporter([&] { EXPECT_TRUE(source_.ReleaseOriginal(bad)); });
      Drain();
    }
    EXPECT_EQ(EXPORT_FAILED, recorder_.StatusesOf(bad).back());
    EXPECT_TRUE(Query().running);

    source_.AddPhoto(bad, "bad.jpg", JpegBytes("bad"));
    exporter_->Continue();
    Drain();
    if (job_at_work) {
      source_.set_hold_originals(false);
      OnExporter([&] { EXPECT_TRUE(source_.ReleaseOriginal(later)); });
      Drain();
      Drain();
    }
    const std::vector<int32> statuses = recorder_.StatusesOf(bad);
    EXPECT_EQ((std::vector<int32>{EXPORT_QUEUED, EXPORT_DOWNLOADING, EXPORT_FAILED, EXPORT_WAITING,
                                  EXPORT_DOWNLOADING, EXPORT_SAVED}),
              statuses);
    EXPECT_EQ(JpegBytes("bad"), Read(folder.Append("bad.jpg")));
    EXPECT_EQ(0, Query().tasks->tasks_size());
  }
}

// A restored export whose folder is gone: the album's own folder is made
// again inside the chosen one, but a chosen folder that is gone (a drive
// not mounted leaves an empty mount point) is not made again, nor anything
// in it: the photo fails with that reason. A request of this run may make
// the chosen folder, never its missing parents.
TEST_F(ExportOnDiskTest, AnExportWhoseFolderIsGoneFailsWithItsReason) {
  const FilePath mount = out_.Append("media").Append("usb");
  ASSERT_TRUE(file_util::CreateDirectory(mount));  // the drive is not mounted
  struct Case {
    const char* what;
    bool restored;
    bool album;
    FilePath target;  // the task's folder
    bool saved;
    FilePath made;  // what the export may make
  } cases[] = {
      {"restored: chosen folder gone", true, false, mount.Append("Photos"), false, FilePath()},
      {"restored: album in a gone folder", true, true, mount.Append("Photos").Append("Trip"), false,
       FilePath()},
      {"restored: album folder gone", true, true, out_.Append("Trip"), true, out_.Append("Trip")},
      {"new request: chosen folder made", false, false, out_.Append("new"), true,
       out_.Append("new")},
      {"new request: missing parents", false, false, mount.Append("Photos").Append("2013"), false,
       FilePath()},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ++n;
    const UniqueID photo(n, 24);
    source_.AddPhoto(photo, "p.jpg", JpegBytes(std::to_string(n)));
    const size_t errors_before = recorder_.errors.size();
    if (c.restored) {
      scoped_refptr<Protobuf::TaskList> rows(new Protobuf::TaskList);
      Protobuf::Task* task = rows->add_tasks();
      task->set_id(UniqueID(50 + n, 24).ToBytes());
      task->set_photo(photo.ToBytes());
      task->set_collection_id(c.album ? UniqueID(70 + n, 24).ToBytes()
                                      : UniqueID::Unset().ToBytes());
      task->set_type(Protobuf::TASK_DOWNLOAD);
      task->set_param(c.target.value());
      exporter_->OnGetDownloadList(rows);
      exporter_->StartLoadedJobsForTesting();
    } else {
      exporter_->ExportPhotosToFolder(Ids({photo}), c.target);
    }
    Drain();
    if (c.saved) {
      EXPECT_EQ(EXPORT_SAVED, recorder_.StatusesOf(photo).back());
      EXPECT_EQ(JpegBytes(std::to_string(n)), Read(c.made.Append("p.jpg")));
    } else {
      EXPECT_EQ(EXPORT_FAILED, recorder_.StatusesOf(photo).back());
      ASSERT_EQ(errors_before + 1, recorder_.errors.size());
      EXPECT_EQ(Brindle::EXPORT_ERROR_FOLDER_GONE, recorder_.errors.back().status);
    }
    // Nothing made in the empty mount point.
    EXPECT_TRUE(Names(mount).empty());
    // The failed one waits for its folder: cancelled here, so that the next
    // case's start does not try it again.
    Snapshots s = Query();
    for (const Protobuf::Task& task : s.tasks->tasks())
      exporter_->CancelExportPhoto(UniqueID::FromBytes(task.id()));
    Drain();
  }
}

// Why a file could not be written, as a failed photo tells it.
TEST_F(ExportOnDiskTest, AFailedPhotoSaysWhy) {
  struct Errno {
    int error;
    Brindle::ExportErrorCode code;
  } errnos[] = {
      {ENOSPC, Brindle::EXPORT_ERROR_DISK_FULL},   {EDQUOT, Brindle::EXPORT_ERROR_DISK_FULL},
      {EFBIG, Brindle::EXPORT_ERROR_DISK_FULL},    {EROFS, Brindle::EXPORT_ERROR_READ_ONLY},
      {EACCES, Brindle::EXPORT_ERROR_READ_ONLY},   {EPERM, Brindle::EXPORT_ERROR_READ_ONLY},
      {ENOENT, Brindle::EXPORT_ERROR_FOLDER_GONE}, {EIO, Brindle::EXPORT_ERROR_SAVE},
  };
  for (const Errno& e : errnos) {
    EXPECT_EQ(e.code, Brindle::ExportErrorForWrite(e.error)) << e.error;
  }

  // On disk: files may grow to 10 bytes only, as on a full disk.
  const UniqueID photo(1, 25), file_photo(2, 25);
  source_.AddPhoto(photo, "big.jpg", JpegBytes("big"));
  source_.AddPhoto(file_photo, "big.jpg", JpegBytes("file"));
  source_.set_hold_originals(true);
  exporter_->ExportPhotosToFolder(Ids({photo}), out_);
  exporter_->ExportPhotoToFile(file_photo, out_.Append("chosen.jpg"));
  Drain();
  struct rlimit saved;
  ASSERT_EQ(0, ::getrlimit(RLIMIT_FSIZE, &saved));
  void (*saved_handler)(int) = ::signal(SIGXFSZ, SIG_IGN);
  struct rlimit limited = saved;
  limited.rlim_cur = 10;
  ASSERT_EQ(0, ::setrlimit(RLIMIT_FSIZE, &limited));
  OnExporter([&] { EXPECT_TRUE(source_.ReleaseOriginal(photo)); });
  OnExporter([&] { EXPECT_TRUE(source_.ReleaseOriginal(file_photo)); });
  ::setrlimit(RLIMIT_FSIZE, &saved);
  ::signal(SIGXFSZ, saved_handler);
  Drain();
  ASSERT_EQ(2u, recorder_.errors.size());
  EXPECT_EQ(Brindle::EXPORT_ERROR_DISK_FULL, recorder_.errors[0].status);
  EXPECT_EQ(Brindle::EXPORT_ERROR_DISK_FULL, recorder_.errors[1].status);
  EXPECT_TRUE(Names(out_).empty());
}

// A written file is flushed to the disk before it is renamed into place
// (over the user's chosen file, or under its new name), and its folder
// after: a power cut never leaves an empty or partial file under the name.
TEST_F(ExportOnDiskTest, AFileIsOnTheDiskBeforeItTakesItsName) {
  struct Step {
    export_names::WriteStep step;
    FilePath path;
  };
  std::vector<Step> steps;
  export_names::SetWriteStepObserverForTesting(
      [&](export_names::WriteStep step, const FilePath& path) {
        steps.push_back({step, path});
      });
  const FilePath chosen = out_.Append("chosen.jpg");
  WriteFile(chosen, "the old photo");
  struct Case {
    const char* what;
    std::function<bool()> write;
    FilePath target;
  } cases[] = {
      {"over the chosen file", [&] { return export_names::WriteChosenFile(chosen, "new"); },
       chosen},
      {"a new file in the folder",
       [&] { return export_names::WriteNewFileInFolder(out_, "n.jpg", "new", nullptr); },
       out_.Append("n.jpg")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    steps.clear();
    ASSERT_TRUE(c.write());
    ASSERT_EQ(3u, steps.size());
    EXPECT_EQ(export_names::WriteStep::kFileSynced, steps[0].step);
    EXPECT_EQ('.', steps[0].path.BaseName().value()[0]);  // the hidden file beside it
    EXPECT_EQ(out_.BaseName(), steps[0].path.DirName().BaseName());
    EXPECT_EQ(export_names::WriteStep::kRenamed, steps[1].step);
    EXPECT_EQ(c.target.BaseName(), steps[1].path.BaseName());
    EXPECT_EQ(export_names::WriteStep::kFolderSynced, steps[2].step);
    EXPECT_EQ("new", Read(c.target));
  }
  export_names::SetWriteStepObserverForTesting(nullptr);
}

}  // namespace
}  // namespace export_test
