// Copies the cache kept on disk and found damaged at the next start (cut
// short, filled with garbage or zeros): never served, deleted, so that they
// are fetched again; sound ones are served as they are. The user's own
// file an import came from is never served once it is no longer the photo,
// and never deleted.

#include <openssl/evp.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/cache/cached_copies.h"
#include "core/cache/file_repository.h"
#include "tests/cache_ops/collections_photos_fixture.h"
#include "tests/image/test_images.h"

namespace collections_photos_test {
namespace {

using cache::CacheManager;

const UniqueID kAlbum(31, 3);

std::string Md5(const std::string& bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_md5(), nullptr);
  return std::string(reinterpret_cast<const char*>(digest), length);
}

// The damage a copy can meet on disk.
enum class Damage { kNone, kCutToHalf, kGarbage, kZeros };

std::string Damaged(const std::string& bytes, Damage damage) {
  switch (damage) {
    case Damage::kNone: return bytes;
    case Damage::kCutToHalf: return bytes.substr(0, bytes.size() / 2);
    case Damage::kGarbage: {
      std::string garbage(bytes.size(), '\0');
      uint32 state = 12345;
      for (char& c : garbage) {
        state = state * 1103515245u + 12345u;
        c = static_cast<char>(state >> 24);
      }
      return garbage;
    }
    case Damage::kZeros: return std::string(bytes.size(), '\0');
  }
  return bytes;
}

std::string Hex(const std::string& bytes) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string hex;
  for (unsigned char c : bytes) {
    hex.push_back(kDigits[c >> 4]);
    hex.push_back(kDigits[c & 0xF]);
  }
  return hex;
}

class CachedCopiesTest : public CollectionsPhotosTest {
 protected:
  fs::path RepositoryFile(char kind, const UniqueID& id) {
    return dir_ / "data" / cache::FileRepository::GetFileId(id, kind);
  }
  void Overwrite(const fs::path& path, const std::string& contents) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << contents;
  }
  // The program ends and starts again on the same folder.
  void Restart() {
    Commit();
    NewManager();
    OnDB([&] { ASSERT_TRUE(manager_->EnsureDB()); });
  }
  int64 ThumbnailRows(const UniqueID& id) {
    return QueryInt("SELECT COUNT(*) FROM Thumbnail" + Where(id));
  }
  std::vector<ImageAnswer> ReadThumbnail(const UniqueID& id) {
    std::vector<ImageAnswer> answers;
    manager_->GetPhotoThumbnails(
        IdListOf({id}),
        MakeCallback<const UniqueID&, const scoped_refptr<base::RefCountedString>&,
                     const std::string&>([&](const UniqueID& pid,
                                             const scoped_refptr<base::RefCountedString>& b,
                                             const std::string& path) {
          answers.push_back({pid, b.get() != nullptr, b ? b->data() : std::string(), path});
        }));
    Settle();
    return answers;
  }
};

// Each kind of copy, each kind of damage, found at the next start: the
// damaged copy is not served but answered missing with the share path (so
// the photo operations fetch it again), and it is gone from the disk; an
// undamaged one is served.
TEST_F(CachedCopiesTest, DamagedCopiesAreNotServedAndAreDroppedToBeFetchedAgain) {
  enum class Kind { kDisplay, kOriginalWithDigest, kOriginalWithoutDigest, kThumbnail };
  struct Case {
    const char* what;
    Kind kind;
    Damage damage;
  } cases[] = {
      {"sound display copy", Kind::kDisplay, Damage::kNone},
      {"display copy cut short", Kind::kDisplay, Damage::kCutToHalf},
      {"display copy of garbage", Kind::kDisplay, Damage::kGarbage},
      {"display copy of zeros", Kind::kDisplay, Damage::kZeros},
      {"sound original", Kind::kOriginalWithDigest, Damage::kNone},
      {"original cut short", Kind::kOriginalWithDigest, Damage::kCutToHalf},
      {"original of garbage", Kind::kOriginalWithDigest, Damage::kGarbage},
      {"original of zeros", Kind::kOriginalWithDigest, Damage::kZeros},
      {"sound original, no digest", Kind::kOriginalWithoutDigest, Damage::kNone},
      {"original cut short, no digest", Kind::kOriginalWithoutDigest, Damage::kCutToHalf},
      {"original of zeros, no digest", Kind::kOriginalWithoutDigest, Damage::kZeros},
      {"sound thumbnail", Kind::kThumbnail, Damage::kNone},
      {"thumbnail cut short", Kind::kThumbnail, Damage::kCutToHalf},
      {"thumbnail of garbage", Kind::kThumbnail, Damage::kGarbage},
      {"thumbnail of zeros", Kind::kThumbnail, Damage::kZeros},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const UniqueID photo(500 + ++n, 3);
    const std::string share_path = "/share/" + std::to_string(n);
    const std::string bytes = image_test::MakeJpeg(c.kind == Kind::kThumbnail ? 40 : 320, 240);
    scoped_refptr<Protobuf::Photo> record = NewPhoto(photo, "p.jpg", share_path);
    if (c.kind == Kind::kOriginalWithDigest) {
      record->set_md5(Md5(bytes));
      record->set_photo_size(static_cast<int64>(bytes.size()));
    }
    StorePhotoIn(kAlbum, record);
    switch (c.kind) {
      case Kind::kDisplay: manager_->SetPhotoDisplay(photo, Bytes(bytes)); break;
      case Kind::kOriginalWithDigest:
      case Kind::kOriginalWithoutDigest: manager_->SetPhotoOriginal(photo, Bytes(bytes)); break;
      case Kind::kThumbnail: manager_->SetPhotoThumbnail(photo, Bytes(bytes)); break;
    }
    Commit();

    const std::string on_disk = Damaged(bytes, c.damage);
    const bool thumbnail = c.kind == Kind::kThumbnail;
    const char kind = c.kind == Kind::kDisplay ? 'D' : 'O';
    if (thumbnail) {
      Exec("UPDATE Thumbnail SET Thumbnail=X'" + Hex(on_disk) + "'" + Where(photo));
    } else {
      ASSERT_TRUE(fs::exists(RepositoryFile(kind, photo)));
      Overwrite(RepositoryFile(kind, photo), on_disk);
    }
    Restart();

    std::vector<ImageAnswer> answers =
        thumbnail ? ReadThumbnail(photo)
                  : ReadImage(c.kind == Kind::kDisplay ? &CacheManager::GetPhotoDisplayOnly
                                                       : &CacheManager::GetPhotoOriginal,
                              photo);
    ASSERT_EQ(1u, answers.size());
    if (c.damage == Damage::kNone) {
      EXPECT_TRUE(answers[0].has_bytes);
      EXPECT_TRUE(answers[0].bytes == bytes);
      EXPECT_EQ("", answers[0].share_path);
    } else {
      EXPECT_FALSE(answers[0].has_bytes);
      EXPECT_EQ(share_path, answers[0].share_path);
    }
    Commit();
    const bool kept = c.damage == Damage::kNone;
    if (thumbnail) {
      EXPECT_EQ(kept ? 1 : 0, ThumbnailRows(photo));
    } else {
      EXPECT_EQ(kept, fs::exists(RepositoryFile(kind, photo)));
    }

    // A copy fetched again is stored and served.
    if (!kept && !thumbnail) {
      if (kind == 'D')
        manager_->SetPhotoDisplay(photo, Bytes(bytes));
      else
        manager_->SetPhotoOriginal(photo, Bytes(bytes));
      Restart();
      answers = ReadImage(
          kind == 'D' ? &CacheManager::GetPhotoDisplayOnly : &CacheManager::GetPhotoOriginal,
          photo);
      ASSERT_EQ(1u, answers.size());
      EXPECT_TRUE(answers[0].bytes == bytes);
    }
  }
}

// The file an import came from, changed since: it is no longer the photo,
// so it is not served (the photo operations fetch the service's copy), and
// it is the user's: it stays as the user left it.
TEST_F(CachedCopiesTest, ALocalOriginalChangedSinceTheImportIsNotServedNorDeleted) {
  const UniqueID photo(601, 3);
  const std::string imported = image_test::MakeJpeg(64, 48);
  const std::string local = WriteLocalFile("local.jpg", imported);
  scoped_refptr<Protobuf::Photo> record = NewPhoto(photo, "local.jpg", "/share/local");
  record->set_md5(Md5(imported));
  record->set_photo_size(static_cast<int64>(imported.size()));
  manager_->AppendPhoto(kAlbum, photo, record, FilePath(local), nullptr);
  Restart();

  std::vector<ImageAnswer> answers = ReadImage(&CacheManager::GetPhotoOriginal, photo);
  ASSERT_EQ(1u, answers.size());
  EXPECT_TRUE(answers[0].bytes == imported);

  struct Case {
    const char* what;
    std::string contents;
  } cases[] = {
      {"cut short", imported.substr(0, imported.size() / 2)},
      {"edited, same size", Damaged(imported, Damage::kGarbage)},
      {"another picture", image_test::MakeJpeg(80, 60)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteLocalFile("local.jpg", c.contents);
    for (auto read : {&CacheManager::GetPhotoOriginal, &CacheManager::GetPhotoDisplay}) {
      answers = ReadImage(read, photo);
      ASSERT_EQ(1u, answers.size());
      EXPECT_FALSE(answers[0].has_bytes);
      EXPECT_EQ("/share/local", answers[0].share_path);
    }
    std::string left;
    std::ifstream in(local, std::ios::binary);
    left.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    EXPECT_TRUE(left == c.contents);
  }
}

// Bytes that are not the original the record describes are never cached
// as its original.
TEST_F(CachedCopiesTest, AnOriginalUnlikeItsRecordIsNotCached) {
  const UniqueID photo(701, 3);
  const std::string original = image_test::MakeJpeg(64, 48);
  scoped_refptr<Protobuf::Photo> record = NewPhoto(photo, "p.jpg", "/share/p");
  record->set_md5(Md5(original));
  record->set_photo_size(static_cast<int64>(original.size()));
  StorePhotoIn(kAlbum, record);

  manager_->SetPhotoOriginal(photo, Bytes(original.substr(0, original.size() - 1)));
  Settle();
  EXPECT_FALSE(fs::exists(RepositoryFile('O', photo)));
  std::vector<ImageAnswer> answers = ReadImage(&CacheManager::GetPhotoOriginal, photo);
  ASSERT_EQ(1u, answers.size());
  EXPECT_FALSE(answers[0].has_bytes);

  manager_->SetPhotoOriginal(photo, Bytes(original));
  answers = ReadImage(&CacheManager::GetPhotoOriginal, photo);
  ASSERT_EQ(1u, answers.size());
  EXPECT_TRUE(answers[0].bytes == original);
}

// What a copy must be to be served, by kind, record and bytes.
TEST(CopyCheckTest, WhatASoundCopyIs) {
  const std::string jpeg = image_test::MakeJpeg(48, 32);
  const std::string png = image_test::MakePng(48, 32);
  const std::string raw = std::string("II*\0", 4) + std::string(400, 'r');
  Protobuf::Photo digest;
  digest.set_md5(Md5(jpeg));
  Protobuf::Photo size;
  size.set_photo_size(static_cast<int64>(jpeg.size()));
  Protobuf::Photo none;
  using cache::CopyKind;
  struct Case {
    const char* what;
    CopyKind kind;
    std::string bytes;
    const Protobuf::Photo* record;
    bool sound;
  } cases[] = {
      {"jpeg thumbnail", CopyKind::kThumbnail, jpeg, nullptr, true},
      {"png display copy", CopyKind::kDisplay, png, nullptr, true},
      // A PNG is judged by its rows: one cut in them is no copy, one whose
      // rows are whole is, whatever is missing after them.
      {"png cut in its rows", CopyKind::kDisplay, png.substr(0, png.size() / 2), nullptr, false},
      {"png without its end chunk", CopyKind::kDisplay, png.substr(0, png.size() - 12), nullptr,
       true},
      {"jpeg cut short", CopyKind::kThumbnail, jpeg.substr(0, jpeg.size() * 2 / 3), nullptr, false},
      {"empty", CopyKind::kThumbnail, "", nullptr, false},
      {"raw is no display copy", CopyKind::kDisplay, raw, nullptr, false},
      {"original by digest", CopyKind::kOriginal, jpeg, &digest, true},
      {"original unlike its digest", CopyKind::kOriginal, png, &digest, false},
      {"original by size", CopyKind::kOriginal, jpeg, &size, true},
      {"original of another size", CopyKind::kOriginal, jpeg + "x", &size, false},
      {"raw original without digest", CopyKind::kOriginal, raw, &none, true},
      {"jpeg original without digest, cut", CopyKind::kOriginal, jpeg.substr(0, 100), &none, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.sound, cache::IsSoundCopy(c.kind, c.bytes, c.record)) << c.what;
}

}  // namespace
}  // namespace collections_photos_test
