// Exports through the signed-in data layer against the loopback fake
// service: a folder to export into, and one album whose photos are on the
// service and, as a synchronisation leaves them, in the cache (records only,
// not their copies). Link brindle_fake_service and tests/image/test_images.cc.

#ifndef TESTS_EXPORT_EXPORT_WORLD_TEST_H_
#define TESTS_EXPORT_EXPORT_WORLD_TEST_H_

#include <openssl/evp.h>

#include <string>

#include "tests/image/test_images.h"
#include "tests/library/library_test_util.h"

namespace library_test {

// The MD5 digest a photo record carries of its original.
inline std::string Md5Of(const std::string& bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_md5(), nullptr);
  return std::string(reinterpret_cast<const char*>(digest), length);
}

class ExportWorldTest : public LibraryTest {
 protected:
  static const int64 kAlbum = 1;

  void SetUp() override {
    LibraryTest::SetUp();
    out_ = temp_dir_.Append("导出");
    ASSERT_TRUE(file_util::CreateDirectory(out_));
    CacheAlbum(kAlbum, "Album", -1, 0, "shared/1");
    library_->AddAlbum(IdBytes(kAlbum), "Album", "shared/1");
  }

  // Photo |n| of the album, named "p<n>.jpg", with |original| (its record
  // carrying the original's size and digest when |digest|).
  fake::FakePhoto AddPhoto(int64 n, const std::string& original, bool digest = false) {
    fake::FakePhoto photo;
    photo.id = IdBytes(n);
    photo.name = "p" + std::to_string(n) + ".jpg";
    photo.thumbnail = image_test::MakeJpeg(20, 16);
    photo.display = image_test::MakeJpeg(160, 120);
    photo.original = original;
    photo.key = std::string(15, 'k') + static_cast<char>('A' + n % 26);
    library_->AddPhoto(IdBytes(kAlbum), photo);
    scoped_refptr<Protobuf::Photo> record(new Protobuf::Photo);
    record->set_id(photo.id);
    record->set_name(photo.name);
    record->set_shared_path("shared/1");
    if (digest) {
      record->set_md5(Md5Of(original));
      record->set_photo_size(static_cast<int64>(original.size()));
    }
    cache()->UpdatePhoto(record);
    cache()->AppendPhotoToCollection(Id(kAlbum), Id(n), nullptr);
    Settle();
    return photo;
  }

  // Requests of photo |n| whose path starts with |prefix| ("photo/oringal/").
  size_t Requests(const std::string& prefix, int64 n) {
    return service_.RequestsFor(prefix + Id(n).ToHexString()).size();
  }

  // Whether the folder holds |photo|'s original, byte for byte, under its
  // name.
  ::testing::AssertionResult Exported(const fake::FakePhoto& photo) {
    std::string written;
    if (!file_util::ReadFileToString(out_.Append(photo.name), &written))
      return ::testing::AssertionFailure() << photo.name << " is not there";
    if (written != photo.original)
      return ::testing::AssertionFailure() << photo.name << " holds " << written.size()
                                           << " bytes, not the photo's " << photo.original.size();
    return ::testing::AssertionSuccess();
  }

  FilePath out_;
};

}  // namespace library_test

#endif  // TESTS_EXPORT_EXPORT_WORLD_TEST_H_
