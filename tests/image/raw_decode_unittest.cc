/*
 * Tests the handle-based RAW decoder: a handle is opened, given a file's bytes for either its head
 * or a full decode, and then queried for size, information block, preview and pixels. The head
 * alone yields everything except pixels, which need RawDecode first. Queries after a failure, or
 * on a null handle, must answer with zeros or leave the caller's memory alone, so the tests fill
 * their outputs with marker values beforehand. Orientation is only reported as a code and is not
 * applied to the pixels. The last test runs the DecodeRawImage wrapper on several threads.
 */
#include "core/image/raw_decode.h"

#include <stdint.h>
#include <string.h>

#include <string>
#include <thread>
#include <vector>

#include "core/image/image_copies.h"
#include "gtest/gtest.h"
#include "tests/image/test_images.h"

namespace {

// Points into |s| without copying, so the string must stay alive and unchanged while the pointer
// is in use.
const unsigned char* Bytes(const std::string& s) {
  return reinterpret_cast<const unsigned char*>(s.data());
}

// Opens a handle and closes it when the test's scope ends.
class Decoder {
 public:
  Decoder() { InitRawDecode(&handle_); }
  // Runs also when an ASSERT leaves the test early. A handle that was never opened is null, which
  // CloseRawDecode accepts.
  ~Decoder() { CloseRawDecode(handle_); }
  // Lends the handle; the Decoder still closes it, so callers must not.
  void* get() const { return handle_; }

 private:
  void* handle_ = nullptr;
};

// Returns the orientation code, the first of three 32-bit values in the block; the width and
// height follow it.
int32_t InfoCode(void* handle) {
  unsigned char info[kRawInfoSize];
  // Filled with a non-zero byte so that the check below proves GetRawInfo clears the rest of the
  // block and does not merely skip it.
  memset(info, 0xCC, sizeof(info));
  GetRawInfo(handle, info, kRawInfoSize);
  int32_t values[3];
  // Copied out because the byte array need not be aligned for int32_t.
  memcpy(values, info, sizeof(values));
  for (int i = 12; i < kRawInfoSize; ++i) EXPECT_EQ(0, info[i]) << i;
  return values[0];
}

TEST(RawDecodeTest, HeadGivesSizeInfoAndPreview) {
  const std::string preview = image_test::MakeJpeg(32, 24);
  const std::string dng = image_test::MakeDng(64, 48, 6, preview);
  Decoder decoder;
  ASSERT_TRUE(decoder.get());
  ASSERT_EQ(0, RawDecodeHead(decoder.get(), Bytes(dng), static_cast<int>(dng.size())));
  int width = 0, height = 0, format = -1, other = -1;
  GetRawDecPara(decoder.get(), &width, &height, &format, &other);
  EXPECT_EQ(64, width);
  EXPECT_EQ(48, height);
  // Format 0 means that only the head was read; after RawDecode the same call gives
  // kRawFormatArgb32.
  EXPECT_EQ(0, format);  // no pixels yet
  EXPECT_EQ(0, other);
  // Each output is optional, so a caller may ask for just some of them.
  GetRawDecPara(decoder.get(), nullptr, nullptr, nullptr, nullptr);

  unsigned char info[kRawInfoSize];
  GetRawInfo(decoder.get(), info, kRawInfoSize);
  int32_t values[3];
  memcpy(values, info, sizeof(values));
  EXPECT_EQ(6, values[0]);
  EXPECT_EQ(64, values[1]);
  EXPECT_EQ(48, values[2]);

  unsigned char* thumb = nullptr;
  int thumb_size = 0;
  // The pointer and the size are passed by reference and filled in. The bytes stay with the
  // decoder, so the test does not free them.
  GetThumbnail(decoder.get(), thumb, thumb_size);
  ASSERT_TRUE(thumb);
  EXPECT_TRUE(preview == std::string(reinterpret_cast<char*>(thumb), thumb_size));
  // Asked again, the same bytes.
  unsigned char* again = nullptr;
  GetThumbnail(decoder.get(), again, thumb_size);
  EXPECT_EQ(thumb, again);
}

TEST(RawDecodeTest, NoPreview) {
  const std::string dng = image_test::MakeDng(64, 48, 0, std::string());
  Decoder decoder;
  ASSERT_EQ(0, RawDecodeHead(decoder.get(), Bytes(dng), static_cast<int>(dng.size())));
  // Neither start value is a valid answer, so the checks show that a missing preview actively sets
  // both outputs to null and 0.
  unsigned char* thumb = reinterpret_cast<unsigned char*>(1);
  int thumb_size = -1;
  GetThumbnail(decoder.get(), thumb, thumb_size);
  EXPECT_FALSE(thumb);
  EXPECT_EQ(0, thumb_size);
  EXPECT_EQ(0, InfoCode(decoder.get()));  // no orientation: code 0 (EXIF 1)
}

// EXIF orientation in the file -> the code in the information block. The
// codes index 1, 2, 3, 4, 5, 8, 6, 7.
TEST(RawDecodeTest, OrientationCodes) {
  // Indexed by EXIF orientation, so element 0 is a filler. It inverts the list above: EXIF 8
  // stands at position 5 of that list, counted from 0, so orientation 8 gives code 5, while 6 and
  // 7 keep their own numbers.
  const int32_t expected_code[9] = {0, 0, 1, 2, 3, 4, 6, 7, 5};
  for (int orientation = 1; orientation <= 8; ++orientation) {
    const std::string dng = image_test::MakeDng(64, 48, orientation, std::string());
    Decoder decoder;
    ASSERT_EQ(0, RawDecodeHead(decoder.get(), Bytes(dng), static_cast<int>(dng.size())));
    EXPECT_EQ(expected_code[orientation], InfoCode(decoder.get())) << orientation;
  }
}

TEST(RawDecodeTest, DecodeWritesOpaqueRowsAtTheStride) {
  const std::string dng = image_test::MakeDng(64, 48, 6, std::string());
  Decoder decoder;
  ASSERT_EQ(0, RawDecode(decoder.get(), Bytes(dng), static_cast<int>(dng.size())));
  int width = 0, height = 0, format = 0, other = 0;
  GetRawDecPara(decoder.get(), &width, &height, &format, &other);
  EXPECT_EQ(64, width);  // not rotated for orientation 6
  EXPECT_EQ(48, height);
  EXPECT_EQ(kRawFormatArgb32, format);
  EXPECT_EQ(6, InfoCode(decoder.get()));

  // The stride counts bytes: 64 * 4 + 16 = 272, or 68 pixels a row, of which the last four are
  // padding. The buffer's fill value has a top byte of 0x12, so a pixel that was skipped fails the
  // opaque alpha check.
  const int stride = width * 4 + 16;
  std::vector<uint32_t> pixels(static_cast<size_t>(stride / 4) * height, 0x12345678u);
  GetRawOutput(decoder.get(), pixels.data(), stride);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      ASSERT_EQ(0xFF000000u, pixels[y * (stride / 4) + x] & 0xFF000000u) << x << "," << y;
    }
    for (int x = width; x < stride / 4; ++x) {
      ASSERT_EQ(0x12345678u, pixels[y * (stride / 4) + x]);  // padding untouched
    }
  }
  // A stride shorter than a row writes nothing.
  std::vector<uint32_t> narrow(static_cast<size_t>(width) * height, 7u);
  // At 252 bytes the stride is one pixel short of the 256 a row needs.
  GetRawOutput(decoder.get(), narrow.data(), width * 4 - 4);
  EXPECT_EQ(7u, narrow[0]);
}

// The last case is a well-formed DNG that is refused for its size alone, so success needs more
// than a readable file.
TEST(RawDecodeTest, FailuresAnswerNonZeroAndLeaveNothingOpen) {
  struct Case {
    const char* name;
    std::string data;
  } cases[] = {
      {"text", std::string(5000, 't')},
      {"cut DNG", image_test::MakeDng(64, 48, 1, std::string()).substr(0, 200)},
      {"JPEG", image_test::MakeJpeg(64, 48)},
      {"DNG too small to be a photo", image_test::MakeDng(16, 8, 1, std::string())},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Decoder decoder;
    EXPECT_NE(0, RawDecodeHead(decoder.get(), Bytes(c.data), static_cast<int>(c.data.size())));
    // Runs on the handle whose head read has just failed, so an earlier failure must not turn into
    // a success here.
    EXPECT_NE(0, RawDecode(decoder.get(), Bytes(c.data), static_cast<int>(c.data.size())));
    int width = -1, height = -1, format = -1;
    GetRawDecPara(decoder.get(), &width, &height, &format, nullptr);
    EXPECT_EQ(0, width);
    EXPECT_EQ(0, format);
    unsigned char* thumb = nullptr;
    int size = 0;
    GetThumbnail(decoder.get(), thumb, size);
    EXPECT_FALSE(thumb);
    // The marker must survive, since there are no decoded pixels to write.
    uint32_t pixel = 5;
    GetRawOutput(decoder.get(), &pixel, 4);
    EXPECT_EQ(5u, pixel);
    EXPECT_TRUE(DecodeRawImage(Bytes(c.data), c.data.size()).isNull());
  }
  Decoder decoder;
  // A null buffer is refused even with a positive size, and so are real bytes with a size of zero
  // or below.
  EXPECT_NE(0, RawDecodeHead(decoder.get(), nullptr, 100));
  EXPECT_NE(0, RawDecode(decoder.get(), Bytes(cases[0].data), 0));
  EXPECT_NE(0, RawDecode(decoder.get(), Bytes(cases[0].data), -5));
}

// Calls that return a status answer non-zero, and those that fill outputs write zeros. The last
// three calls have nothing to check: they only have to return.
TEST(RawDecodeTest, NullHandleIsHarmless) {
  EXPECT_NE(0, RawDecodeHead(nullptr, nullptr, 0));
  EXPECT_NE(0, RawDecode(nullptr, nullptr, 0));
  int width = 3;
  GetRawDecPara(nullptr, &width, nullptr, nullptr, nullptr);
  EXPECT_EQ(0, width);
  unsigned char info[kRawInfoSize];
  memset(info, 1, sizeof(info));
  GetRawInfo(nullptr, info, kRawInfoSize);
  EXPECT_EQ(0, info[0]);
  unsigned char* thumb = nullptr;
  int size = 1;
  GetThumbnail(nullptr, thumb, size);
  EXPECT_EQ(0, size);
  GetRawOutput(nullptr, nullptr, 0);
  CloseRawDecode(nullptr);
  InitRawDecode(nullptr);
}

// Each call has its own handle, so decoding on several threads at once gives
// the same pixels as decoding alone.
TEST(RawDecodeTest, DecodeRawImageOnSeveralThreads) {
  const std::string dng = image_test::MakeDng(96, 64, 3, image_test::MakeJpeg(40, 30));
  const QImage alone = DecodeRawImage(Bytes(dng), dng.size());
  ASSERT_FALSE(alone.isNull());
  // Sized before the threads start, so each writes its own element and the vector never
  // reallocates under them.
  std::vector<QImage> results(4);
  std::vector<std::thread> threads;
  for (int i = 0; i < 4; ++i) {
    // The index is captured by value because the loop goes on changing |i|; the rest is shared by
    // reference and outlives the threads, which are joined below.
    threads.emplace_back([&, i] { results[i] = DecodeRawImage(Bytes(dng), dng.size()); });
  }
  // All threads must be joined before the results are read.
  for (std::thread& t : threads) t.join();
  for (const QImage& image : results) EXPECT_TRUE(image == alone);
}

}  // namespace
