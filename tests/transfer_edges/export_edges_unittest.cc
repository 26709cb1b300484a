// Exports against a scripted photo library, at their edges: names from the
// service that no file system should see as they are, the queue after a
// stop and a start with nothing queued, and photos the user turned.

#include <algorithm>
#include <string>
#include <vector>

#include "core/image/photo_file_info.h"
#include "core/transfer/export_file_names.h"
#include "tests/export/export_test_util.h"
#include "tests/image/test_images.h"

namespace export_test {
namespace {

using Brindle::EXPORT_DOWNLOADING;
using Brindle::EXPORT_QUEUED;
using Brindle::EXPORT_SAVED;

const std::vector<int32> kSavedRun = {EXPORT_QUEUED, EXPORT_DOWNLOADING, EXPORT_SAVED};

std::vector<std::string> Sorted(std::vector<std::string> v) {
  std::sort(v.begin(), v.end());
  return v;
}

// No control character (C0, DEL, C1), no slash or backslash, not "", "."
// or "..", at most 255 bytes.
::testing::AssertionResult IsSafeName(const std::string& name) {
  if (name.empty() || name == "." || name == ".." || name.size() > 255)
    return ::testing::AssertionFailure() << "\"" << name << "\" (" << name.size() << " bytes)";
  for (size_t i = 0; i < name.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(name[i]);
    const bool c1 = c == 0xC2 && i + 1 < name.size() &&
                    static_cast<unsigned char>(name[i + 1]) >= 0x80 &&
                    static_cast<unsigned char>(name[i + 1]) <= 0x9F;
    if (c < 0x20 || c == 0x7F || c == '/' || c == '\\' || c1)
      return ::testing::AssertionFailure() << "byte " << i << " of \"" << name << "\"";
  }
  return ::testing::AssertionSuccess();
}

// The EXIF orientation the program's own reader finds in |bytes| (1 when
// the file says none), or -1 when it reads no picture.
int32 OrientationOf(const std::string& bytes) {
  PhotoFileInfo info;
  if (!ReadPhotoFileInfo(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                         &info) ||
      !info.photo) {
    return -1;
  }
  return info.photo->has_orientation() ? info.photo->orientation() : 1;
}

std::string Repeat(const std::string& part, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += part;
  return text;
}

// Names that used to reach the disk as they were (control characters), be
// cut short (a slash lost what stood before it), fail (past 255 bytes:
// ENAMETOOLONG, the photo silently not exported) or go loose.
TEST_F(ExportTest, HostilePhotoNamesAreWrittenAsSafeNames) {
  const std::string long_ascii = std::string(300, 'a') + ".jpg";
  const std::string long_wide = Repeat("照", 100) + ".jpg";  // 304 bytes
  struct Case {
    std::string name;
    std::string file;  // empty: the name made of the id
  } cases[] = {
      {"new\nline.jpg", "new_line.jpg"},
      {"carriage\rreturn.jpg", "carriage_return.jpg"},
      {"tab\tbed.jpg", "tab_bed.jpg"},
      {"esc\x1b[2Jape.jpg", "esc_[2Jape.jpg"},
      {"bell\x07.jpg", "bell_.jpg"},
      {"del\x7f.jpg", "del_.jpg"},
      {"c1\xC2\x9B.jpg", "c1_.jpg"},
      {"2013/summer/beach.jpg", "2013_summer_beach.jpg"},
      {"..\\..\\win.jpg", "_._.._win.jpg"},  // a leading "." would hide it
      {"bad\xFF.jpg", "bad_.jpg"},
      {"", ""},
      {".", ""},
      {"..", ""},
      {long_ascii, std::string(251, 'a') + ".jpg"},
      {long_wide, Repeat("照", 83) + ".jpg"},
      // Clashes, also of shortened names: numbered, and still short enough.
      {long_ascii, std::string(248, 'a') + "(1).jpg"},
      {"new\nline.jpg", "new_line(1).jpg"},
  };
  std::vector<UniqueID> ids;
  std::vector<std::string> expected;
  int n = 0;
  for (const Case& c : cases) {
    const UniqueID id(1000 + n, 0);
    source_.AddPhoto(id, c.name, JpegBytes(std::to_string(n)));
    ids.push_back(id);
    expected.push_back(c.file.empty() ? export_names::IdFileName(id) + ".jpg" : c.file);
    ++n;
  }
  exporter_->ExportPhotosToFolder(Ids(ids), out_);
  Drain();

  EXPECT_EQ(Sorted(expected), Sorted(Names(out_)));
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_TRUE(IsSafeName(expected[i]));
    EXPECT_EQ(JpegBytes(std::to_string(i)), Read(out_.Append(expected[i]))) << expected[i];
    EXPECT_EQ(kSavedRun, recorder_.StatusesOf(ids[i])) << expected[i];
  }
  // Nothing went anywhere but into the chosen folder.
  EXPECT_EQ(std::vector<std::string>{"导出 out"}, Names(temp_dir_));
  EXPECT_TRUE(recorder_.errors.empty());
}

TEST_F(ExportTest, HostileAlbumNamesGetAFolderOfTheirOwn) {
  const char kById[] = "";
  struct Case {
    std::string album_name;
    std::string folder;  // kById: the name made of the album's id
  } cases[] = {
      {"", kById},
      {".", kById},
      {"..", kById},
      {"/", "_"},
      {"2013/夏天", "2013_夏天"},
      {"a\\b", "a_b"},
      {"line\nbreak\ttab\x1b", "line_break_tab_"},
      {std::string(300, 'x'), std::string(255, 'x')},
      {Repeat("夏", 100), Repeat("夏", 85)},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(n);
    const UniqueID album(700 + n, 5);
    const UniqueID photo(800 + n, 0);
    ++n;
    const FilePath chosen = out_.Append("case" + std::to_string(n));
    ASSERT_TRUE(file_util::CreateDirectory(chosen));
    source_.AddPhoto(photo, "p.jpg", JpegBytes(c.album_name));
    source_.AddAlbum(album, c.album_name, {photo});

    exporter_->ExportAlbum(album, chosen);
    Drain();

    const std::string folder = c.folder.empty() ? export_names::IdFileName(album) : c.folder;
    EXPECT_TRUE(IsSafeName(folder));
    // Never loose in the chosen folder: always one folder, the photo in it.
    EXPECT_EQ(std::vector<std::string>{folder}, Names(chosen));
    EXPECT_EQ(JpegBytes(c.album_name), Read(chosen.Append(folder).Append("p.jpg")));
    EXPECT_EQ(kSavedRun, recorder_.StatusesOf(photo));
  }
}

// 全部停止 then 全部开始 with nothing queued: the task page shows the queue
// running, so it runs, and an album exported later starts at once (it used
// to wait, every photo "等待...", until another stop and start).
TEST_F(ExportTest, AnExportAfterAStopAndStartRuns) {
  const UniqueID album(77, 1), p1(1, 10), p2(2, 10);
  source_.AddPhoto(p1, "one.jpg", JpegBytes("1"));
  source_.AddPhoto(p2, "two.jpg", JpegBytes("2"));
  source_.AddAlbum(album, "Album", {p1, p2});
  exporter_->Pause();
  Drain();
  EXPECT_FALSE(Query().running);
  exporter_->Continue();
  Drain();
  EXPECT_TRUE(Query().running);

  exporter_->ExportAlbum(album, out_);
  Drain();
  EXPECT_EQ(std::vector<std::string>{"Album"}, Names(out_));
  EXPECT_EQ(Sorted({"one.jpg", "two.jpg"}), Sorted(Names(out_.Append("Album"))));
  EXPECT_EQ(kSavedRun, recorder_.StatusesOf(p1));
  EXPECT_EQ(kSavedRun, recorder_.StatusesOf(p2));
  Snapshots s = Query();
  EXPECT_TRUE(s.running);
  EXPECT_TRUE(s.information->jobs.empty());

  // Paused with a job queued, the queue waits until the next start, as
  // the page then shows.
  const UniqueID p3(3, 10);
  source_.AddPhoto(p3, "three.jpg", JpegBytes("3"));
  exporter_->Pause();
  exporter_->ExportPhotosToFolder(Ids({p3}), out_);
  Drain();
  s = Query();
  EXPECT_FALSE(s.running);
  ASSERT_EQ(1, s.tasks->tasks_size());
  EXPECT_EQ(Protobuf::Task::ST_Wait, s.tasks->tasks(0).status());
  exporter_->Continue();
  Drain();
  EXPECT_EQ(JpegBytes("3"), Read(out_.Append("three.jpg")));
}

// A turn the user gave a photo is written into the exported JPEG as its
// EXIF orientation; every other photo is written byte for byte.
TEST_F(ExportTest, TurnedPhotosAreExportedWithTheirOrientation) {
  const std::string plain = image_test::MakeJpeg(64, 48);
  const std::string png = image_test::MakePng(16, 8);
  struct Case {
    const char* name;
    std::string bytes;
    int32 orientation;  // 0: the record says nothing
    bool record;
    int32 exported;  // -1: written exactly as fetched
  } cases[] = {
      {"right.jpg", plain, 6, true, 6},    {"left.jpg", plain, 8, true, 8},
      {"upright.jpg", plain, 1, true, -1}, {"unsaid.jpg", plain, 0, true, -1},
      {"picture.png", png, 6, true, -1},   {"unknown.jpg", plain, 3, false, -1},
  };
  std::vector<UniqueID> ids;
  for (size_t i = 0; i < arraysize(cases); ++i) {
    const Case& c = cases[i];
    const UniqueID id(50 + i, 0);
    if (c.record) {
      source_.AddPhoto(id, c.name, c.bytes);
      if (c.orientation) source_.SetOrientation(id, c.orientation);
    } else {
      source_.AddBytesOnly(id, c.bytes);
    }
    ids.push_back(id);
  }
  exporter_->ExportPhotosToFolder(Ids(ids), out_);
  // One photo into a chosen file too: the photo view's download.
  const FilePath chosen = out_.Append("chosen").Append("我的.jpg");
  ASSERT_TRUE(file_util::CreateDirectory(chosen.DirName()));
  exporter_->ExportPhotoToFile(ids[0], chosen);
  Drain();

  for (size_t i = 0; i < arraysize(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.name);
    const std::string file =
        c.record ? c.name
                 : export_names::IdFileName(ids[i]) + export_names::ExtensionForContent(c.bytes);
    const std::string written = Read(out_.Append(file));
    if (c.exported < 0) {
      EXPECT_EQ(c.bytes, written);
    } else {
      EXPECT_EQ(c.exported, OrientationOf(written));
      // Still the same picture.
      PhotoFileInfo info;
      ASSERT_TRUE(ReadPhotoFileInfo(reinterpret_cast<const unsigned char*>(written.data()),
                                    written.size(), &info));
      EXPECT_EQ(64, info.width);
      EXPECT_EQ(48, info.height);
    }
  }
  EXPECT_EQ(6, OrientationOf(Read(chosen)));
  EXPECT_EQ(7, recorder_.Count(EXPORT_SAVED));
}

}  // namespace
}  // namespace export_test
