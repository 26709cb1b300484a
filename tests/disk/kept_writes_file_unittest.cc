// The file that keeps the writes a full or read-only disk did not take over
// an exit: read within a bound, known by what it holds wherever its folder
// went, stored at once; one that cannot be read whole is set aside, never
// deleted, and what it held is stored or named; no part written before a
// kill stays behind.

#include <filesystem>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "base/file_path.h"
#include "core/cache/cache_manager.h"
#include "core/proto/Protobuf.pb.h"
#include "gtest/gtest.h"
#include "tests/disk/disk_cache_test.h"
#include "tests/disk/fault_vfs.h"

namespace disk_test {
namespace {

const UniqueID kAlbum(1, 10);
const int kImported = 5;

UniqueID PhotoId(int i) { return UniqueID(100 + i, 20); }
std::string PhotoName(int i) { return "k" + std::to_string(i) + ".jpg"; }

class KeptWritesFileTest : public FaultDiskCacheTest {
 protected:
  // Five photos imported while the folder is read-only, the program closed:
  // their writes are in the file of kept writes.
  void KeepImports() {
    manager_->AppendCollection(NewAlbum(kAlbum, "相册", false), nullptr);
    ASSERT_TRUE(manager_->Flush());
    vfs_->Set(FaultVfs::kReadOnly);
    for (int i = 1; i <= kImported; ++i) {
      scoped_refptr<Protobuf::Photo> photo = NewPhoto(PhotoId(i), PhotoName(i));
      photo->set_comment(std::string(4096, 'n'));
      manager_->AppendPhoto(kAlbum, PhotoId(i), photo, FilePath("/p/" + PhotoName(i)), nullptr);
    }
    EXPECT_FALSE(manager_->Flush());
    Restart();
    vfs_->Set(FaultVfs::kNone);
    ASSERT_TRUE(fs::exists(kept()));
    EXPECT_TRUE(cache::CacheManager::TakeNotKeptAtExit().empty());
    ClearNotices();  // the imports that waited, told at once
  }

  fs::path kept() const { return user_ / cache::CacheManager::kKeptWritesName; }
};

std::string RandomBytes(size_t size) {
  std::mt19937 random(7);
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(random() & 0xff);
  return bytes;
}

void Overwrite(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

TEST_F(KeptWritesFileTest, AFileThatCannotBeReadWholeIsSetAsideAndWhatItHeldIsStoredOrNamed) {
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> damage;
    // Every photo is stored or named (else nothing of it can be read).
    bool names_what_it_held;
  } cases[] = {
      {"cut to half", [](const fs::path& p) { fs::resize_file(p, fs::file_size(p) / 2); }, true},
      {"cut in its first line", [](const fs::path& p) { fs::resize_file(p, 10); }, false},
      {"garbage", [](const fs::path& p) { Overwrite(p, RandomBytes(fs::file_size(p))); }, false},
      // Sparse: no room taken; read no further than the bound.
      {"larger than any the cache writes",
       [](const fs::path& p) { fs::resize_file(p, int64_t{1} << 30); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StartAfresh();
    KeepImports();
    c.damage(kept());
    const uintmax_t damaged_size = fs::file_size(kept());
    const std::string damaged = damaged_size < (1u << 20) ? ReadAll(kept()) : std::string();

    std::vector<UniqueID> uploads = UploadList();
    // Not deleted: kept beside, whole.
    EXPECT_FALSE(fs::exists(kept()));
    std::vector<fs::path> aside =
        FilesStartingWith(std::string(cache::CacheManager::kKeptWritesName) + ".damaged-");
    ASSERT_EQ(1u, aside.size());
    EXPECT_EQ(damaged_size, fs::file_size(aside[0]));
    if (!damaged.empty()) {
      EXPECT_EQ(damaged, ReadAll(aside[0]));
    }

    std::vector<scoped_refptr<cache::CacheNotice> > notices = Notices();
    ASSERT_EQ(1u, notices.size());
    const cache::CacheNotice& notice = *notices[0];
    EXPECT_EQ(cache::CacheNotice::kWritesNotKept, notice.kind);
    EXPECT_FALSE(notice.readable);
    EXPECT_EQ(aside[0].string(), notice.set_aside.value());
    if (c.names_what_it_held) {
      // Each photo either stored (and uploaded) or named: none both, none
      // neither.
      std::set<std::string> named(notice.not_kept.photos.begin(), notice.not_kept.photos.end());
      EXPECT_EQ(notice.not_kept.photos.size(), named.size());
      for (int i = 1; i <= kImported; ++i) {
        const bool stored = std::find(uploads.begin(), uploads.end(), PhotoId(i)) != uploads.end();
        EXPECT_NE(stored, named.count(PhotoName(i)) == 1) << PhotoName(i);
      }
    } else {
      EXPECT_TRUE(uploads.empty());
    }
    // Told once, and the cache works on.
    Restart();
    UploadList();
    EXPECT_EQ(1u, Notices().size());
  }
}

// The data folder moved whole (another path, the same files): the kept
// writes are stored at the next start and the uploads are there at once; a
// part of a save that a kill cut short is removed.
TEST_F(KeptWritesFileTest, AMovedFolderKeepsItsWritesAndNoPartOfASaveStays) {
  KeepImports();
  DeleteManager();
  const fs::path moved = dir_ / "moved" / "42";
  fs::create_directories(moved.parent_path());
  fs::rename(user_, moved);
  user_ = moved;
  Overwrite(user_ / (std::string(cache::CacheManager::kKeptWritesName) + ".part"), "cut short");
  NewManager();
  std::vector<UniqueID> expected;
  for (int i = 1; i <= kImported; ++i) expected.push_back(PhotoId(i));
  std::vector<UniqueID> uploads = UploadList();
  std::sort(uploads.begin(), uploads.end());
  EXPECT_EQ(expected, uploads);
  EXPECT_TRUE(FilesStartingWith(cache::CacheManager::kKeptWritesName).empty());
  EXPECT_TRUE(Notices().empty());
}

}  // namespace
}  // namespace disk_test
