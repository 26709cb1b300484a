// The streaming JPEG encoder, and the copies made through it, ended at every
// point of a picture: whatever was written is freed once, and only once
// (the sanitizer of the test tree reports a double free or a leak).

#include <stdint.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/ref_counted.h"
#include "core/image/image_codec.h"
#include "core/image/image_copies.h"
#include "core/transfer/upload_data.h"
#include "tests/image/test_images.h"

namespace {

using image_codec::DecodeFailure;

// A row of grain: a few of them fill the encoder's first buffer.
void GrainRow(int y, std::vector<uint32_t>* row) {
  for (size_t x = 0; x < row->size(); ++x) {
    uint32_t h = static_cast<uint32_t>(x) * 0x9E3779B1u ^ static_cast<uint32_t>(y) * 0x85EBCA77u;
    h ^= h >> 13;
    (*row)[x] = 0xFF000000u | (h & 0x00FFFFFFu);
  }
}

TEST(JpegRowEncoderLifetimeTest, EndedAtAnyPointFreesWhatItWrote) {
  const int width = 2000;
  const int height = 1500;
  struct Case {
    const char* name;
    int rows;  // written; -1: never started
    bool finish;
    bool row_past_the_end;
    bool encoded;  // Finish gives a picture
  } cases[] = {
      {"never started", -1, false, false, false},
      {"started, no row", 0, false, false, false},
      {"within its first rows", 8, false, false, false},
      {"a quarter", 375, false, false, false},
      {"all but the last row", height - 1, false, false, false},
      {"every row, not finished", height, false, false, false},
      {"a row past the picture", height, false, true, false},
      {"finished with rows missing", height / 2, true, false, false},
      {"finished", height, true, false, true},
  };
  std::vector<uint32_t> row(width);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string output;
    {
      image_codec::JpegRowEncoder encoder;
      if (c.rows >= 0) {
        ASSERT_TRUE(encoder.Start(width, height, 85));
      }
      for (int y = 0; y < c.rows; ++y) {
        GrainRow(y, &row);
        ASSERT_TRUE(encoder.WriteRow(row.data()));
      }
      if (c.row_past_the_end) {
        EXPECT_FALSE(encoder.WriteRow(row.data()));
      }
      if (c.finish) {
        EXPECT_EQ(c.encoded, encoder.Finish(&output));
      }
    }
    if (!c.encoded) {
      EXPECT_TRUE(output.empty());
      continue;
    }
    QImage decoded;
    int32 decoded_width = 0;
    int32 decoded_height = 0;
    ASSERT_TRUE(image_codec::DecodeJpeg(reinterpret_cast<const unsigned char*>(output.data()),
                                        output.size(), image_codec::DecodeSizeHint(), &decoded,
                                        &decoded_width, &decoded_height));
    EXPECT_EQ(width, decoded_width);
    EXPECT_EQ(height, decoded_height);
  }
}

// Pictures whose data ends early, below, at and above the display size: the
// decoding fails after rows went into the display copy's encoder (or before
// the first), no copy is made, and the reason is that the file is damaged.
TEST(CutOffCopiesTest, ADecodingThatFailsHalfWayMakesNoCopies) {
  struct Kind {
    const char* name;
    std::string (*make)(int width, int height);
  } kinds[] = {
      {"baseline JPEG",
       [](int w, int h) { return image_test::MakePhotoJpeg({.width = w, .height = h}); }},
      {"progressive JPEG",
       [](int w, int h) {
         return image_test::MakePhotoJpeg({.width = w, .height = h, .progressive = true});
       }},
      {"arithmetic-coded JPEG",
       [](int w, int h) {
         return image_test::MakePhotoJpeg({.width = w, .height = h, .arithmetic = true});
       }},
      {"PNG", [](int w, int h) { return image_test::MakePng(w, h); }},
      {"interlaced PNG",
       [](int w, int h) {
         return image_test::MakeBandPng({.width = w, .height = h, .interlaced = true});
       }},
  };
  const std::pair<int, int> sizes[] = {{800, 600}, {1366, 1024}, {2400, 1600}};
  const double cuts[] = {0.4, 0.9};
  for (const Kind& kind : kinds) {
    for (const auto& size : sizes) {
      const std::string whole = kind.make(size.first, size.second);
      for (double cut : cuts) {
        SCOPED_TRACE(testing::Message()
                     << kind.name << " " << size.first << "x" << size.second << " cut at " << cut);
        scoped_refptr<UploadData> data = new UploadData;
        data->m_original = new base::RefCountedString(
            whole.substr(0, static_cast<size_t>(static_cast<double>(whole.size()) * cut)));
        DecodeFailure why = DecodeFailure::kNone;
        CreateThumbnailAndDisplay(data.get(), false, ImageCopySizes(), &why);
        EXPECT_FALSE(data->m_thumbnail);
        EXPECT_FALSE(data->m_display);
        EXPECT_EQ(DecodeFailure::kDamaged, why);
      }
      SCOPED_TRACE(testing::Message() << kind.name << " " << size.first << "x" << size.second);
      scoped_refptr<UploadData> data = new UploadData;
      data->m_original = new base::RefCountedString(whole);
      DecodeFailure why = DecodeFailure::kDamaged;
      CreateThumbnailAndDisplay(data.get(), false, ImageCopySizes(), &why);
      EXPECT_TRUE(data->m_thumbnail);
      EXPECT_TRUE(data->m_display);
      EXPECT_EQ(DecodeFailure::kNone, why);
    }
  }
}

}  // namespace
