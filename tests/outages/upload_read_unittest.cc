// A file read for its upload in one pass (read, digested and enciphered
// piece by piece) gives what the steps one after another give: the same
// bytes, digest and cipher at every size around the pieces' edges, and the
// same refusals. And a message enciphered in pieces of any size is the
// message enciphered whole.

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "base/file_path.h"
#include "base/file_util.h"
#include "core/net/transfer_encryptor.h"
#include "core/transfer/import_file.h"
#include "gtest/gtest.h"

namespace {

// 131072 bytes, which is 8192 whole cipher blocks of 16, so a size one byte off this edge is also
// one byte off a block's edge.
const size_t kPiece = 128 * 1024;

// The same size and seed give the same bytes on every run, since the standard fixes the sequence
// of mt19937; a failing size fails again with the same data. Each char keeps the low byte of one
// random number.
std::string Noise(size_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(random());
  return bytes;
}

// A folder of its own, removed with everything in it.
class TempFolder {
 public:
  // EXPECT rather than ASSERT, since ASSERT returns from its function and cannot be used in a
  // constructor; a failure here is recorded and the test goes on.
  TempFolder() { EXPECT_TRUE(file_util::CreateNewTempDirectory("upload_read", &path_)); }
  ~TempFolder() { file_util::Delete(path_, true); }
  const FilePath& path() const { return path_; }

 private:
  FilePath path_;
};

// The raw keys passed in are 16 characters long. A key that fails to set up marks the test failed
// but is still returned, as ASSERT cannot stand in a function that returns a value.
scoped_refptr<TransferEncryptor> Key(const std::string& raw) {
  scoped_refptr<TransferEncryptor> key(new TransferEncryptor);
  EXPECT_TRUE(key->InitWithRawKey(raw));
  return key;
}

TEST(UploadReadTest, OnePassGivesWhatTheStepsGive) {
  TempFolder dir;
  const scoped_refptr<TransferEncryptor> key = Key("0123456789abcdef");
  const scoped_refptr<TransferEncryptor> keyless(new TransferEncryptor);
  // 15, 16 and 17 lie around one cipher block, the next three around one piece. The last, 393221
  // bytes, is three full pieces and a tail of 5 bytes, less than a block.
  const size_t sizes[] = {1, 15, 16, 17, kPiece - 1, kPiece, kPiece + 1, 3 * kPiece + 5};
  for (size_t size : sizes) {
    SCOPED_TRACE(size);
    const FilePath path = dir.path().Append("photo" + std::to_string(size) + ".jpg");
    const std::string bytes = Noise(size, static_cast<unsigned>(size));
    ASSERT_EQ(static_cast<int>(size),
              file_util::WriteFile(path, bytes.data(), static_cast<int>(size)));

    std::string contents, cipher;
    int64 size_read = 0, time_ns = 0;
    // The separate steps, read whole and then encipher whole, give the cipher, size and time that
    // the single pass is held to below.
    ASSERT_EQ(0, Brindle::ReadImportFile(path, &contents, &size_read, &time_ns));
    ASSERT_TRUE(key->Encrypt(contents, &cipher));

    Brindle::UploadRead read;
    ASSERT_EQ(0, Brindle::ReadImportFileForUpload(path, key.get(), &read));
    // Compared inside EXPECT_TRUE, so that a mismatch does not print up to 393221 raw bytes, as
    // EXPECT_EQ would.
    EXPECT_TRUE(read.contents == bytes);
    EXPECT_EQ(Brindle::Md5Digest(bytes), read.md5);
    EXPECT_TRUE(read.cipher == cipher);
    EXPECT_EQ(size_read, read.size);
    EXPECT_EQ(time_ns, read.time_ns);

    // Without a key (none, or one without its bytes) nothing is enciphered.
    for (const TransferEncryptor* none : {static_cast<const TransferEncryptor*>(nullptr),
                                          static_cast<const TransferEncryptor*>(keyless.get())}) {
      // A new result for each keyless pass: an empty cipher then cannot be confused with one left
      // from the pass with a key.
      Brindle::UploadRead plain;
      ASSERT_EQ(0, Brindle::ReadImportFileForUpload(path, none, &plain));
      EXPECT_TRUE(plain.contents == bytes);
      EXPECT_EQ(Brindle::Md5Digest(bytes), plain.md5);
      EXPECT_TRUE(plain.cipher.empty());
    }
  }
}

TEST(UploadReadTest, RefusedForWhatTheFileIs) {
  TempFolder dir;
  const scoped_refptr<TransferEncryptor> key = Key("fedcba9876543210");
  const FilePath empty = dir.path().Append("empty.jpg");
  ASSERT_EQ(0, file_util::WriteFile(empty, "", 0));
  const FilePath folder = dir.path().Append("folder.jpg");
  // The folder bears a photo's extension, so the refusal has to come from what the path is, not
  // from its name.
  ASSERT_TRUE(file_util::CreateDirectory(folder));
  struct Case {
    const char* name;
    FilePath path;
    int32 code;
  } cases[] = {
      {"nothing there", dir.path().Append("gone.jpg"), error_code::FILE_NOT_FOUND},
      {"an empty file", empty, error_code::FILE_EMPTY},
      {"a folder", folder, error_code::NOT_REGULAR_FILE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string contents;
    int64 size = 0, time_ns = 0;
    EXPECT_EQ(c.code, Brindle::ReadImportFile(c.path, &contents, &size, &time_ns));
    Brindle::UploadRead read;
    EXPECT_EQ(c.code, Brindle::ReadImportFileForUpload(c.path, key.get(), &read));
    EXPECT_TRUE(read.contents.empty());
    EXPECT_TRUE(read.cipher.empty());
    EXPECT_TRUE(read.md5.empty());
  }
}

TEST(UploadReadTest, MessageEncipheredInPiecesIsTheMessageEncipheredWhole) {
  const scoped_refptr<TransferEncryptor> key = Key("0011223344556677");
  const std::string message = Noise(100000 + 7, 3);
  std::string whole;
  ASSERT_TRUE(key->Encrypt(message, &whole));
  // Padding always adds 1 to 16 bytes: 100007 bytes are 6250 full blocks and 7 bytes over, so the
  // cipher has 100016.
  ASSERT_EQ(message.size() / 16 * 16 + 16, whole.size());
  const size_t pieces[] = {1, 15, 16, 17, 4096, 16384, 16385, 65536, message.size()};
  for (size_t piece : pieces) {
    SCOPED_TRACE(piece);
    std::string out;
    TransferEncryptor::Stream stream(*key, &out);
    ASSERT_TRUE(stream.ok());
    // The last piece is cut to what remains: with pieces of 65536 the second has 34471 bytes.
    for (size_t at = 0; at < message.size(); at += piece)
      ASSERT_TRUE(stream.Update(message.data() + at, std::min(piece, message.size() - at)));
    ASSERT_TRUE(stream.Finish());
    EXPECT_TRUE(out == whole);
    std::string back;
    ASSERT_TRUE(key->Decrypt(out, &back));
    EXPECT_TRUE(back == message);
    // Nothing more after the end.
    EXPECT_FALSE(stream.Update("x", 1));
  }
  // Without a key no stream begins.
  const scoped_refptr<TransferEncryptor> keyless(new TransferEncryptor);
  std::string out;
  TransferEncryptor::Stream stream(*keyless, &out);
  EXPECT_FALSE(stream.ok());
  EXPECT_FALSE(stream.Update("x", 1));
}

}  // namespace
