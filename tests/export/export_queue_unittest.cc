// The export queue and its jobs against a scripted photo library.

#include <algorithm>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "base/logging.h"
#include "core/transfer/export_file_names.h"
#include "export_test_util.h"

namespace export_test {
namespace {

using Brindle::EXPORT_DOWNLOADING;
using Brindle::EXPORT_FAILED;
using Brindle::EXPORT_QUEUED;
using Brindle::EXPORT_SAVED;

// Runs exports through the exporter and checks what they leave behind: files on disk, rows added
// to and deleted from the scripted source, notices, and what a query reports. A test registers
// photos and albums with source_, calls exporter_ and normally drains the pending work before it
// looks at results. With originals held, a fetch stays open until the test releases it, so the
// queue can be examined or disturbed between request and answer. The lists in source_ and
// recorder_ keep growing during a test, so tests that loop over cases compare with earlier sizes
// or look at the last entry.
const std::vector<int32> kSavedRun = {EXPORT_QUEUED, EXPORT_DOWNLOADING, EXPORT_SAVED};

// Takes the vector by value, so a braced list can be passed and a caller's own vector keeps its
// order. The order is by bytes: "a(1).jpg" sorts before "a.jpg" because '(' (0x28) is below '.'
// (0x2E).
std::vector<std::string> Sorted(std::vector<std::string> v) {
  std::sort(v.begin(), v.end());
  return v;
}

// Both photos carry the name of a file that already lies in the folder. The number counts up until
// a name is free: p1 finds a.jpg taken and becomes a(1).jpg, p2 finds that taken as well and
// becomes a(2).jpg. The file that was there first must keep its bytes.
TEST_F(ExportTest, PhotosIntoAFolderGetNumberedNamesOnClashes) {
  WriteFile(out_.Append("a.jpg"), "already there");
  const UniqueID p1(11, 7), p2(12, 7);
  source_.AddPhoto(p1, "a.jpg", JpegBytes("1"));
  source_.AddPhoto(p2, "a.jpg", JpegBytes("2"));

  exporter_->ExportPhotosToFolder(Ids({p1, p2}), out_);
  Drain();

  EXPECT_EQ(Sorted({"a.jpg", "a(1).jpg", "a(2).jpg"}), Names(out_));
  EXPECT_EQ("already there", Read(out_.Append("a.jpg")));
  EXPECT_EQ(JpegBytes("1"), Read(out_.Append("a(1).jpg")));
  EXPECT_EQ(JpegBytes("2"), Read(out_.Append("a(2).jpg")));

  // The rows recorded for the job: one write holding both tasks.
  auto lists = source_.appended();
  ASSERT_EQ(1u, lists.size());
  ASSERT_EQ(2, lists[0]->tasks_size());
  for (int i = 0; i < 2; ++i) {
    const Protobuf::Task& t = lists[0]->tasks(i);
    EXPECT_TRUE(UniqueID::FromBytes(t.id()).IsValid());
    EXPECT_EQ((i == 0 ? p1 : p2).ToBytes(), t.photo());
    EXPECT_EQ(UniqueID::Unset().ToBytes(), t.collection_id());
    EXPECT_EQ(Protobuf::TASK_DOWNLOAD, t.type());
    EXPECT_EQ(out_.value(), t.param());
    EXPECT_FALSE(t.has_error_code());
  }
  // The task ids are made during the export, so the test can only ask for them afterwards. They
  // then tie the rows, the deletions and the notices to one another.
  const std::vector<UniqueID> tasks = TaskIds();
  EXPECT_NE(tasks[0], tasks[1]);
  // Both rows are removed once their photos are written.
  EXPECT_EQ(tasks, source_.deleted());

  EXPECT_EQ(kSavedRun, recorder_.StatusesOf(p1));
  EXPECT_EQ(kSavedRun, recorder_.StatusesOf(p2));
  for (const Notice& n : recorder_.notices) EXPECT_EQ(n.photo == p1 ? tasks[0] : tasks[1], n.task);
  // The next photo's fetch starts before the previous one is announced saved.
  ASSERT_EQ(6u, recorder_.notices.size());
  // Six notices are two runs of three. Slots 0 to 2 hold both QUEUED notices and p1's DOWNLOADING,
  // so finding p2's DOWNLOADING in slot 3 leaves p1's SAVED for slot 4 or 5.
  EXPECT_EQ(p2, recorder_.notices[3].photo);
  EXPECT_EQ(EXPORT_DOWNLOADING, recorder_.notices[3].status);

  for (int priority : source_.priorities()) EXPECT_EQ(4, priority);
  Snapshots s = Query();
  EXPECT_TRUE(s.information->jobs.empty());
  EXPECT_EQ(0, s.tasks->tasks_size());
  // Running means not paused; it stays true when no job is left.
  EXPECT_TRUE(s.running);
}

TEST_F(ExportTest, AlbumsGoIntoASubFolderNamedAfterTheAlbum) {
  // A name that names nothing still gets a folder of its own, named by the
  // album's id.
  const char kById[] = "(by id)";
  // In the first row '/', ':' and '!' each become '_', which turns "a/b:c!" into "a_b_c_". Letters
  // outside ASCII are kept, while ".", ".." and the empty name fall back to the album's id.
  struct Case {
    std::string album_name;
    bool album_stored;
    const char* sub_folder;  // null: straight into the chosen folder
  } cases[] = {
      {"a/b:c!", true, "a_b_c_"}, {"旅行", true, "旅行"},   {"..", true, kById}, {".", true, kById},
      {"", true, kById},          {"gone", false, nullptr},  // no album row: the folder name stays
                                                             // empty
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.album_name);
    // The ids are taken before n is raised, the folder name after: the first case has album 500,
    // photo 600 and folder "case1". From then on n equals the number of exports made, which the
    // count of appended lists relies on.
    const UniqueID album(500 + n, 9);
    const UniqueID photo(600 + n, 0);
    ++n;
    FilePath chosen = out_.Append("case" + std::to_string(n));
    ASSERT_TRUE(file_util::CreateDirectory(chosen));
    source_.AddPhoto(photo, "x.jpg", JpegBytes(c.album_name));
    source_.AddAlbum(album, c.album_name, {photo}, c.album_stored);

    // The count runs on across cases, so only the difference tells something. An album without a
    // row trips exactly one check, and the export still goes through.
    const int checks = logging::GetCheckFailureCount();
    exporter_->ExportAlbum(album, chosen);
    Drain();
    EXPECT_EQ(c.album_stored ? 0 : 1, logging::GetCheckFailureCount() - checks);

    // This compares addresses, not text: kById is a marker for "use the id name", which can't
    // stand in the table because the album's id is only made in the loop.
    const std::string sub_folder =
        !c.sub_folder ? std::string()
                      : (c.sub_folder == kById ? export_names::IdFileName(album) : c.sub_folder);
    FilePath target = c.sub_folder ? chosen.Append(sub_folder) : chosen;
    EXPECT_EQ(JpegBytes(c.album_name), Read(target.Append("x.jpg")));
    if (c.sub_folder) {
      EXPECT_EQ(std::vector<std::string>{sub_folder}, Names(chosen));
    }
    auto lists = source_.appended();
    ASSERT_EQ(static_cast<size_t>(n), lists.size());
    ASSERT_EQ(1, lists.back()->tasks_size());
    // The row stores the finished path, sub folder included, so a task read back later does not
    // depend on the album's name.
    EXPECT_EQ(target.value(), lists.back()->tasks(0).param());
    EXPECT_EQ(album.ToBytes(), lists.back()->tasks(0).collection_id());
    EXPECT_EQ(kSavedRun, recorder_.StatusesOf(photo));
  }
}

TEST_F(ExportTest, NamesFromTheServiceNeverLeaveTheFolder) {
  // Names without usable text come from the id: 123456 with a zero second half is written in
  // decimal, otherwise both halves appear as hex bytes, lowest first, so 0x0102030405060708 begins
  // "08070605". The extension then follows the content: .jpg or .png, and none for the 30 'r'
  // bytes. A name that is kept gets no extension added, as "_etc_passwd" shows. In
  // "../../evil.jpg" the slashes and the leading dot become '_', giving "_._.._evil.jpg".
  struct Case {
    UniqueID id;
    // False means the source knows the bytes but has no photo record, so there is no name to use
    // and the file is called after the id.
    bool record;
    // A std::string so that it can hold a zero byte. The last row passes the length 11 because
    // construction from a plain literal would stop after "n"; the zero byte and both slashes each
    // turn into '_'.
    std::string name;
    std::string bytes;
    std::string file;
  } cases[] = {
      {UniqueID(123456, 0), true, "", JpegBytes("a"), "123456.jpg"},
      {UniqueID(77, 0), false, "", PngBytes("b"), "77.png"},
      {UniqueID(0x0102030405060708LL, 0x090A0B0C0D0E0F10LL), true, "", JpegBytes("c"),
       "0807060504030201100F0E0D0C0B0A09.jpg"},
      {UniqueID(5, 0), true, "", std::string(30, 'r'), "5"},
      // Folder parts become part of the one name: nothing before a slash
      // is lost, and nothing is written outside the folder.
      {UniqueID(6, 0), true, "../../evil.jpg", JpegBytes("e"), "_._.._evil.jpg"},
      {UniqueID(7, 0), true, "C:\\dir\\c.jpg", JpegBytes("f"), "C:_dir_c.jpg"},
      {UniqueID(8, 0), true, "sub/dir/z.jpg", JpegBytes("g"), "sub_dir_z.jpg"},
      {UniqueID(9, 0), true, "..", JpegBytes("h"), "9.jpg"},
      {UniqueID(10, 0), true, "/etc/passwd", JpegBytes("i"), "_etc_passwd"},
      {UniqueID(12, 0), true, std::string("n\0/../x.jpg", 11), JpegBytes("j"), "n__.._x.jpg"},
  };
  std::vector<UniqueID> ids;
  std::vector<std::string> expected;
  for (const Case& c : cases) {
    if (c.record)
      source_.AddPhoto(c.id, c.name, c.bytes);
    else
      source_.AddBytesOnly(c.id, c.bytes);
    ids.push_back(c.id);
    expected.push_back(c.file);
  }
  // A folder that does not exist yet is made (in the folder it lies in).
  FilePath folder = out_.Append("new");
  exporter_->ExportPhotosToFolder(Ids(ids), folder);
  Drain();

  EXPECT_EQ(Sorted(expected), Names(folder));
  for (const Case& c : cases) EXPECT_EQ(c.bytes, Read(folder.Append(c.file))) << c.file;
  // From the new folder, "../../" leads to temp_dir_, so a file that escaped by that name would
  // show up here beside the output folder. The next line does the same for one level up.
  EXPECT_EQ(std::vector<std::string>{"导出 out"}, Names(temp_dir_));
  EXPECT_EQ(std::vector<std::string>{"new"}, Names(out_));
  EXPECT_EQ(static_cast<int>(ids.size()), recorder_.Count(EXPORT_SAVED));
}

// Here the chosen path decides everything: the name in the photo's record is ignored, and so is
// its .png ending. An existing file is replaced instead of getting a numbered neighbour, which is
// the opposite of an export into a folder.
TEST_F(ExportTest, OnePhotoIntoAChosenFile) {
  const UniqueID photo(31, 3);
  source_.AddPhoto(photo, "ignored/name.png", JpegBytes("file"));
  FilePath chosen = out_.Append("我的照片.jpg");
  WriteFile(chosen, std::string(5000, 'o'));  // the user agreed to replace it

  exporter_->ExportPhotoToFile(photo, chosen);
  Drain();

  // Equality covers the length too, so old 'o' bytes left behind the new content would fail the
  // test.
  EXPECT_EQ(JpegBytes("file"), Read(chosen));
  EXPECT_EQ(std::vector<std::string>{"我的照片.jpg"}, Names(out_));
  auto lists = source_.appended();
  ASSERT_EQ(1u, lists.size());
  ASSERT_EQ(1, lists[0]->tasks_size());
  EXPECT_EQ(Protobuf::TASK_DOWNLOADTOFILE, lists[0]->tasks(0).type());
  // For this task type the parameter is the full path of the file, whereas TASK_DOWNLOAD stores
  // the folder.
  EXPECT_EQ(chosen.value(), lists[0]->tasks(0).param());
  EXPECT_EQ(photo.ToBytes(), lists[0]->tasks(0).photo());
  EXPECT_EQ(UniqueID::Unset().ToBytes(), lists[0]->tasks(0).collection_id());
  EXPECT_EQ(TaskIds(), source_.deleted());
  EXPECT_EQ(kSavedRun, recorder_.StatusesOf(photo));
}

// Each case exports a bad photo followed by a good one and stops twice, once after each answer. A
// failure must leave the row for a later attempt, and only a cancel by the user removes it.
TEST_F(ExportTest, APhotoThatWasNotWrittenKeepsItsRowAndShowsWhy) {
  struct Case {
    const char* what;
    std::string bytes;    // empty: the fetch brings nothing
    bool folder_blocked;  // a file stands where the folder must go
    Brindle::ExportErrorCode code;
  } cases[] = {
      {"failed fetch", "", false, Brindle::EXPORT_ERROR_DOWNLOAD},
      {"folder cannot be made", JpegBytes("x"), true, Brindle::EXPORT_ERROR_SAVE},
  };
  const std::vector<int32> kFailedRun = {EXPORT_QUEUED, EXPORT_DOWNLOADING, EXPORT_FAILED};
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ++n;
    const UniqueID bad(100 + n, 1), good(200 + n, 1);
    source_.AddPhoto(bad, "bad.jpg", c.bytes);
    source_.AddPhoto(good, "good.jpg", JpegBytes("good"));
    FilePath folder = out_.Append("f" + std::to_string(n));
    if (c.folder_blocked) WriteFile(folder, "a file");
    // Holding the answers lets the test look at the job while the bad photo has failed and the
    // good one is still being fetched.
    source_.set_hold_originals(true);
    // Deletions and errors from the first case are still in the lists during the second, so later
    // checks are made relative to these sizes.
    const size_t deleted_before = source_.deleted().size();
    const size_t errors_before = recorder_.errors.size();

    // When blocked, the target is a folder inside a plain file, which can't be created. The fetch
    // itself succeeds, so the failure has to be reported as one of saving and not of downloading.
    exporter_->ExportPhotosToFolder(Ids({bad, good}),
                                    c.folder_blocked ? folder.Append("sub") : folder);
    Drain();
    // Each case appends one list, so index n - 1 picks the ids of the current job.
    const std::vector<UniqueID> tasks = TaskIds(n - 1);
    OnExporter([&] { EXPECT_TRUE(source_.ReleaseOriginal(bad)); });
    Drain();

    // Not announced saved, its row kept, the reason told; the job goes on
    // with the next photo.
    EXPECT_EQ(kFailedRun, recorder_.StatusesOf(bad));
    ASSERT_EQ(errors_before + 1, recorder_.errors.size());
    EXPECT_EQ(tasks[0], recorder_.errors.back().task);
    EXPECT_EQ(bad, recorder_.errors.back().photo);
    EXPECT_EQ(c.code, recorder_.errors.back().status);
    EXPECT_EQ(deleted_before, source_.deleted().size());
    Snapshots s = Query();
    ASSERT_EQ(2, s.tasks->tasks_size());
    EXPECT_EQ(tasks[0], UniqueID::FromBytes(s.tasks->tasks(0).id()));
    EXPECT_EQ(Protobuf::Task::ST_Error, s.tasks->tasks(0).status());
    EXPECT_EQ(c.code, s.tasks->tasks(0).error_code());
    EXPECT_EQ(Protobuf::Task::ST_Runing, s.tasks->tasks(1).status());
    ASSERT_EQ(1u, s.information->jobs.size());
    EXPECT_EQ(2, s.information->jobs[0].total);
    // A failed photo still counts as remaining: one failed plus one in progress makes 2. Only a
    // saved or cancelled photo lowers the number.
    EXPECT_EQ(2, s.information->jobs[0].remaining);

    OnExporter([&] { EXPECT_TRUE(source_.ReleaseOriginal(good)); });
    Drain();
    if (c.folder_blocked) {
      // The same folder: the next photo cannot be written either.
      EXPECT_EQ(kFailedRun, recorder_.StatusesOf(good));
      EXPECT_EQ(deleted_before, source_.deleted().size());
      EXPECT_EQ("a file", Read(folder));
    } else {
      EXPECT_EQ(kSavedRun, recorder_.StatusesOf(good));
      ASSERT_EQ(deleted_before + 1, source_.deleted().size());
      EXPECT_EQ(tasks[1], source_.deleted().back());
      // The failed photo leaves no empty or partial file behind.
      EXPECT_EQ(std::vector<std::string>{"good.jpg"}, Names(folder));
    }
    // The job has visited every photo and leaves the queue; the photos not
    // written are still listed (and their rows stay for the next log-in)
    // until they are cancelled.
    s = Query();
    EXPECT_TRUE(s.information->jobs.empty());
    const int failed = c.folder_blocked ? 2 : 1;
    ASSERT_EQ(failed, s.tasks->tasks_size());
    for (int i = 0; i < failed; ++i) {
      EXPECT_EQ(tasks[i], UniqueID::FromBytes(s.tasks->tasks(i).id()));
      EXPECT_EQ(Protobuf::Task::ST_Error, s.tasks->tasks(i).status());
    }
    const size_t deleted_now = source_.deleted().size();
    // Cancelling has to work although the job is no longer in the queue. Each cancel deletes one
    // row, so the blocked case adds two deletions and the failed fetch adds one.
    for (int i = 0; i < failed; ++i) exporter_->CancelExportPhoto(tasks[i]);
    Drain();
    EXPECT_EQ(0, Query().tasks->tasks_size());
    ASSERT_EQ(deleted_now + failed, source_.deleted().size());
    EXPECT_EQ(tasks[0], source_.deleted()[deleted_now]);
  }
}

// The originals are held, so both cancels hit a photo whose fetch is still open. A cancelled photo
// must give up its row at once, and its answer, when it does come, must neither write a file nor
// disturb the photo now being fetched.
TEST_F(ExportTest, CancellingTheCurrentPhotoMovesOnAndTheLastEndsTheJob) {
  const UniqueID p1(1, 5), p2(2, 5), p3(3, 5);
  AddThreePhotos(p1, p2, p3);
  source_.set_hold_originals(true);
  exporter_->ExportPhotosToFolder(Ids({p1, p2}), out_);
  Drain();
  const std::vector<UniqueID> tasks = TaskIds();
  EXPECT_EQ(std::vector<UniqueID>{p1}, source_.original_requests());

  exporter_->CancelExportPhoto(tasks[0]);
  Drain();
  // The fetch of p2 starts because of the cancel alone; p1's answer has not been released yet.
  EXPECT_EQ((std::vector<UniqueID>{p1, p2}), source_.original_requests());
  EXPECT_EQ(std::vector<UniqueID>{tasks[0]}, source_.deleted());
  // The cancelled photo's answer arrives late and is dropped.
  OnExporter([&] { EXPECT_TRUE(source_.ReleaseOriginal(p1)); });
  Drain();
  Snapshots s = Query();
  ASSERT_EQ(1, s.tasks->tasks_size());
  EXPECT_EQ(tasks[1], UniqueID::FromBytes(s.tasks->tasks(0).id()));
  ASSERT_EQ(1u, s.information->jobs.size());
  // The cancelled photo leaves the total as well as the remaining count: both go from 2 to 1.
  EXPECT_EQ(1, s.information->jobs[0].total);
  EXPECT_EQ(1, s.information->jobs[0].remaining);

  exporter_->CancelExportPhoto(tasks[1]);
  Drain();
  EXPECT_TRUE(Query().information->jobs.empty());
  EXPECT_EQ(tasks, source_.deleted());
  OnExporter([&] { EXPECT_TRUE(source_.ReleaseOriginal(p2)); });
  Drain();
  EXPECT_TRUE(Names(out_).empty());
  EXPECT_EQ(0, recorder_.Count(EXPORT_SAVED));

  // The queue is idle again: a new export starts at once.
  exporter_->ExportPhotosToFolder(Ids({p3}), out_);
  Drain();
  // A third request shows that cancelling the last photo ended the job properly. If the queue
  // still took itself for busy, p3 would wait forever behind a job that no longer exists.
  EXPECT_EQ((std::vector<UniqueID>{p1, p2, p3}), source_.original_requests());
}

// A saved photo has already left the remaining count, so cancelling its task may only lower the
// total. Counting it twice would show 1 remaining here while p2 and p3 are both still to come.
TEST_F(ExportTest, CancellingASavedTaskKeepsTheRemainingCount) {
  const UniqueID p1(1, 6), p2(2, 6), p3(3, 6);
  AddThreePhotos(p1, p2, p3);
  source_.set_hold_originals(true);
  exporter_->ExportPhotosToFolder(Ids({p1, p2, p3}), out_);
  Drain();
  const std::vector<UniqueID> tasks = TaskIds();
  OnExporter([&] { EXPECT_TRUE(source_.ReleaseOriginal(p1)); });
  Drain();
  Snapshots before = Query();
  ASSERT_EQ(1u, before.information->jobs.size());
  EXPECT_EQ(3, before.information->jobs[0].total);
  EXPECT_EQ(2, before.information->jobs[0].remaining);
  EXPECT_EQ(2, before.tasks->tasks_size());  // the saved one is not listed

  // A task id no job holds changes nothing.
  exporter_->CancelExportPhoto(UniqueID(424242, 42));
  Drain();
  // This one deletion dates from when p1 was saved, not from the cancel of the unknown id.
  EXPECT_EQ(std::vector<UniqueID>{tasks[0]}, source_.deleted());

  exporter_->CancelExportPhoto(tasks[0]);
  Drain();
  Snapshots after = Query();
  ASSERT_EQ(1u, after.information->jobs.size());
  // Before the cancel the job had total 3 and remaining 2; afterwards it has 2 and 2.
  EXPECT_EQ(2, after.information->jobs[0].total);
  EXPECT_EQ(2, after.information->jobs[0].remaining);
  EXPECT_EQ(2, after.tasks->tasks_size());
  EXPECT_EQ(JpegBytes("1"), Read(out_.Append("one.jpg")));  // a written file stays
  // The fetch of p2 was left alone: it was neither repeated nor skipped on to p3.
  EXPECT_EQ((std::vector<UniqueID>{p1, p2}), source_.original_requests());
}

// Pausing with p1 saved and p2 in flight gives up the open fetch but keeps both unfinished tasks.
// Continue resumes at p2, not at the start of the job and not at p3.
TEST_F(ExportTest, PauseCancelsTheFetchAndContinueFetchesItAgain) {
  const UniqueID p1(1, 8), p2(2, 8), p3(3, 8);
  AddThreePhotos(p1, p2, p3);
  source_.set_hold_originals(true);
  exporter_->ExportPhotosToFolder(Ids({p1, p2, p3}), out_);
  Drain();
  OnExporter([&] { EXPECT_TRUE(source_.ReleaseOriginal(p1)); });
  Drain();

  exporter_->Pause();
  Drain();
  EXPECT_EQ(1, source_.cancel_count());
  // The cancel took the held request with it, so nothing is left to release until Continue asks
  // again.
  EXPECT_EQ(0u, source_.held_count());
  Snapshots paused = Query();
  EXPECT_FALSE(paused.running);
  EXPECT_EQ(2, paused.tasks->tasks_size());

  exporter_->Continue();
  Drain();
  // p2 appears twice because its first fetch was thrown away; p1 is not fetched again.
  EXPECT_EQ((std::vector<UniqueID>{p1, p2, p2}), source_.original_requests());
  OnExporter([&] { EXPECT_TRUE(source_.ReleaseOriginal(p2)); });
  Drain();
  // p3 can be released only now, since its fetch starts once p2 has been answered.
  OnExporter([&] { EXPECT_TRUE(source_.ReleaseOriginal(p3)); });
  Drain();
  EXPECT_EQ(Sorted({"one.jpg", "two.jpg", "three.jpg"}), Names(out_));
  EXPECT_EQ(3, recorder_.Count(EXPORT_SAVED));
  EXPECT_TRUE(Query().running);
}

// An answer that slips through after Pause must be ignored: no file, no SAVED notice, and the row
// stays. Otherwise Continue would find the photo already done or write it a second time.
TEST_F(ExportTest, AStoppedJobWritesNothing) {
  const UniqueID photo(1, 9);
  source_.AddPhoto(photo, "one.jpg", JpegBytes("1"));
  source_.set_hold_originals(true);
  // The original was already on its way when the fetch was cancelled.
  source_.set_answer_after_cancel(true);
  exporter_->ExportPhotosToFolder(Ids({photo}), out_);
  Drain();
  exporter_->Pause();
  Drain();
  OnExporter([&] { EXPECT_TRUE(source_.ReleaseOriginal(photo)); });
  Drain();
  EXPECT_TRUE(Names(out_).empty());
  EXPECT_EQ(0, recorder_.Count(EXPORT_SAVED));
  EXPECT_TRUE(source_.deleted().empty());

  exporter_->Continue();
  Drain();
  // The release succeeds again because Continue made a fresh request; the first one was used up by
  // the late answer.
  OnExporter([&] { EXPECT_TRUE(source_.ReleaseOriginal(photo)); });
  Drain();
  EXPECT_EQ(std::vector<std::string>{"one.jpg"}, Names(out_));
  EXPECT_EQ(1, recorder_.Count(EXPORT_SAVED));
}

// Jobs run one after another in the order they were asked for. Both are listed from the start, but
// p3 is not requested until p1 and p2 of the first album have been answered.
TEST_F(ExportTest, TheSecondAlbumWaitsForTheFirst) {
  const UniqueID a(1000, 1), b(2000, 1);
  const UniqueID p1(1, 11), p2(2, 11), p3(3, 11);
  AddThreePhotos(p1, p2, p3);
  source_.AddAlbum(a, "A", {p1, p2});
  source_.AddAlbum(b, "B", {p3});
  source_.set_hold_originals(true);
  exporter_->ExportAlbum(a, out_);
  exporter_->ExportAlbum(b, out_);
  Drain();
  EXPECT_EQ(std::vector<UniqueID>{p1}, source_.original_requests());
  Snapshots s = Query();
  ASSERT_EQ(2u, s.information->jobs.size());
  EXPECT_EQ(a, s.information->jobs[0].collectionID);
  EXPECT_EQ(2, s.information->jobs[0].total);
  EXPECT_EQ(b, s.information->jobs[1].collectionID);
  EXPECT_EQ(1, s.information->jobs[1].remaining);
  // The task list spans all jobs: two photos from the first album and one from the second.
  EXPECT_EQ(3, s.tasks->tasks_size());

  OnExporter([&] { EXPECT_TRUE(source_.ReleaseOriginal(p1)); });
  Drain();
  EXPECT_EQ((std::vector<UniqueID>{p1, p2}), source_.original_requests());
  OnExporter([&] { EXPECT_TRUE(source_.ReleaseOriginal(p2)); });
  Drain();
  EXPECT_EQ((std::vector<UniqueID>{p1, p2, p3}), source_.original_requests());
  OnExporter([&] { EXPECT_TRUE(source_.ReleaseOriginal(p3)); });
  Drain();
  EXPECT_EQ(Sorted({"one.jpg", "two.jpg"}), Names(out_.Append("A")));
  EXPECT_EQ(std::vector<std::string>{"three.jpg"}, Names(out_.Append("B")));
}

// Listing an album's photos is a step of its own that can finish during a pause. The list then
// still becomes a job with recorded rows, but no original is requested until Continue; losing it
// would drop the export without a word.
TEST_F(ExportTest, AnAlbumListArrivingWhilePausedIsExportedOnContinue) {
  const UniqueID album(3000, 1), photo(1, 12);
  source_.AddPhoto(photo, "one.jpg", JpegBytes("1"));
  source_.AddAlbum(album, "Album", {photo});
  source_.set_hold_album_lists(true);
  exporter_->ExportAlbum(album, out_);
  exporter_->Pause();
  Drain();
  OnExporter([&] { source_.ReleaseAlbumLists(); });
  Drain();
  EXPECT_TRUE(source_.original_requests().empty());
  ASSERT_EQ(1u, source_.appended().size());  // the rows are recorded all the same
  Snapshots s = Query();
  ASSERT_EQ(1u, s.information->jobs.size());
  EXPECT_EQ(1, s.information->jobs[0].total);

  exporter_->Continue();
  Drain();
  EXPECT_EQ(JpegBytes("1"), Read(out_.Append("Album").Append("one.jpg")));
}

// Rows from an earlier session come back as one job that waits until it is started. The two rows
// differ in kind, one for a folder and one for a single file, so each task has to be carried out
// by its own type and path.
TEST_F(ExportTest, UnfinishedExportsAreRestoredAfterLogIn) {
  const UniqueID p1(1, 13), p2(2, 13), p3(3, 13);
  AddThreePhotos(p1, p2, p3);
  const UniqueID t1(71, 1), t2(72, 1);
  scoped_refptr<Protobuf::TaskList> cached(new Protobuf::TaskList);
  Protobuf::Task* task = cached->add_tasks();
  task->set_id(t1.ToBytes());
  task->set_photo(p1.ToBytes());
  task->set_collection_id(UniqueID(900, 1).ToBytes());
  task->set_type(Protobuf::TASK_DOWNLOAD);
  task->set_param(out_.Append("restored").value());
  task = cached->add_tasks();
  task->set_id(t2.ToBytes());
  task->set_photo(p2.ToBytes());
  task->set_collection_id(UniqueID::Unset().ToBytes());
  task->set_type(Protobuf::TASK_DOWNLOADTOFILE);
  task->set_param(out_.Append("single.jpg").value());

  exporter_->OnGetDownloadList(cached);
  EXPECT_TRUE(exporter_->GetHasExportPhotos());
  // A request made meanwhile queues behind the restored job.
  exporter_->ExportPhotosToFolder(Ids({p3}), out_);
  Drain();
  EXPECT_TRUE(source_.original_requests().empty());
  Snapshots waiting = Query();
  ASSERT_EQ(2u, waiting.information->jobs.size());
  // The restored job has no collection of its own, although its first task names one, because it
  // can mix tasks from several exports.
  EXPECT_TRUE(waiting.information->jobs[0].collectionID.IsUnset());
  EXPECT_EQ(2, waiting.information->jobs[0].total);
  EXPECT_EQ(3, waiting.tasks->tasks_size());
  EXPECT_TRUE(waiting.running);

  exporter_->StartLoadedJobsForTesting();
  Drain();
  EXPECT_EQ((std::vector<UniqueID>{p1, p2, p3}), source_.original_requests());
  EXPECT_EQ(JpegBytes("1"), Read(out_.Append("restored").Append("one.jpg")));
  EXPECT_EQ(JpegBytes("2"), Read(out_.Append("single.jpg")));
  EXPECT_EQ(JpegBytes("3"), Read(out_.Append("three.jpg")));
  std::vector<UniqueID> deleted = source_.deleted();
  // Only the first two ids are known beforehand; the third belongs to p3, whose task was made by
  // this exporter.
  ASSERT_EQ(3u, deleted.size());
  EXPECT_EQ(t1, deleted[0]);
  EXPECT_EQ(t2, deleted[1]);
  // Restored tasks are not announced as new.
  EXPECT_EQ((std::vector<int32>{EXPORT_DOWNLOADING, EXPORT_SAVED}), recorder_.StatusesOf(p1));
  EXPECT_EQ(kSavedRun, recorder_.StatusesOf(p3));
  EXPECT_FALSE(exporter_->GetHasExportPhotos());
}

// A missing list, an empty list, Final and a query all find nothing to do, and none of them may
// start a thread for it. The query therefore calls back directly on the calling thread.
TEST_F(ExportTest, QueriesWithoutAnExporterThreadMakeNone) {
  exporter_->OnGetDownloadList(scoped_refptr<Protobuf::TaskList>());
  exporter_->OnGetDownloadList(scoped_refptr<Protobuf::TaskList>(new Protobuf::TaskList));
  exporter_->Final();
  Snapshots s;
  exporter_->GetExportInformation(std::bind_front(&Snapshots::OnInformation, &s));
  // Answered before returning.
  EXPECT_EQ(1, s.information_calls);
  ASSERT_TRUE(s.information);
  EXPECT_TRUE(s.information->jobs.empty());
  EXPECT_FALSE(exporter_->HasThread());
}

// Final ends the session, not the exports: the open fetch is cancelled and the jobs disappear from
// the queue, but no row is deleted, so the photos can be restored later.
TEST_F(ExportTest, FinalDropsTheJobsAndKeepsTheirRows) {
  const UniqueID p1(1, 14), p2(2, 14);
  source_.AddPhoto(p1, "one.jpg", JpegBytes("1"));
  source_.AddPhoto(p2, "two.jpg", JpegBytes("2"));
  source_.set_hold_originals(true);
  exporter_->ExportPhotosToFolder(Ids({p1, p2}), out_);
  Drain();
  exporter_->Final();
  Drain();
  EXPECT_EQ(1, source_.cancel_count());
  EXPECT_FALSE(exporter_->GetHasExportPhotos());
  EXPECT_TRUE(source_.deleted().empty());
  EXPECT_TRUE(Query().information->jobs.empty());
}

// Eight threads race to be the first caller that needs the exporter thread. All must get an
// answer, and no check may fail on the way.
TEST_F(ExportTest, TheExporterThreadIsMadeOnceFromManyThreads) {
  const int checks = logging::GetCheckFailureCount();
  std::vector<std::thread> threads;
  // Starts at -1 so that a missing answer can't pass for "no". Each thread writes only its own
  // int, which needs no lock; the packed bits of a vector<bool> would share memory.
  std::vector<int> answers(8, -1);
  for (int i = 0; i < 8; ++i)
    threads.emplace_back(
        [this, i, &answers] { answers[i] = exporter_->GetHasExportPhotos() ? 1 : 0; });
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(std::vector<int>(8, 0), answers);
  EXPECT_TRUE(exporter_->HasThread());
  EXPECT_EQ(checks, logging::GetCheckFailureCount());
  // Asked on the Exporter thread itself it answers without waiting.
  bool has = true;
  // Posting the question to its own thread and waiting for it would hang here. The variable starts
  // as true, so the false below must come from the call.
  OnExporter([&] { has = exporter_->GetHasExportPhotos(); });
  EXPECT_FALSE(has);
}

}  // namespace
}  // namespace export_test
