#include "core/image/image_resampler.h"

#include <math.h>
#include <stdlib.h>

#include <algorithm>
#include <vector>

#include <QImage>

#include "gtest/gtest.h"

namespace {

typedef std::vector<uint32> Rows;  // row-major pixels

// Resamples |src| (w x h) to dw x dh through the row interface.
Rows Resample(const Rows& src, int w, int h, int dw, int dh, std::vector<int>* order = nullptr) {
  Rows out(static_cast<size_t>(dw) * dh, 0xDEADBEEFu);
  RowResampler resampler(w, h, dw, dh, [&](const uint32* row, int32 y) {
    if (order) order->push_back(y);
    std::copy(row, row + dw, out.begin() + static_cast<size_t>(y) * dw);
    return true;
  });
  EXPECT_TRUE(resampler.valid());
  for (int y = 0; y < h; ++y) EXPECT_TRUE(resampler.AddRow(&src[static_cast<size_t>(y) * w]));
  EXPECT_TRUE(resampler.done());
  EXPECT_FALSE(resampler.AddRow(&src[0]));  // every row was added
  return out;
}

TEST(RowResamplerTest, IdentityKeepsPixels) {
  Rows src;
  for (int i = 0; i < 15; ++i) src.push_back(0xFF000000u | (i * 0x10305u));
  EXPECT_EQ(src, Resample(src, 5, 3, 5, 3));
}

TEST(RowResamplerTest, HalvingAveragesBlocks) {
  // 4 x 2 -> 2 x 1: each output pixel is the mean of a 2 x 2 block.
  const Rows src = {0xFF000000u, 0xFF0000FFu, 0xFF00FF00u, 0xFF00FF00u,
                    0xFFFF0000u, 0xFF0000FFu, 0xFF00FF00u, 0xFF000000u};
  Rows out = Resample(src, 4, 2, 2, 1);
  ASSERT_EQ(2u, out.size());
  EXPECT_EQ(0xFF400080u, out[0]);  // r 255/4, g 0, b 510/4
  EXPECT_EQ(0xFF00BF00u, out[1]);  // g 765/4
}

TEST(RowResamplerTest, UnevenRatiosKeepAConstantColourAndEmitEveryRowOnce) {
  struct Case {
    int w, h, dw, dh;
  } cases[] = {{7, 5, 3, 2},   {1500, 1000, 1366, 910}, {1000, 1000, 130, 130},
               {13, 11, 1, 1}, {9, 17, 9, 4},           {5, 1, 2, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " -> " << c.dw << "x" << c.dh);
    Rows src(static_cast<size_t>(c.w) * c.h, 0xFF336699u);
    std::vector<int> order;
    Rows out = Resample(src, c.w, c.h, c.dw, c.dh, &order);
    ASSERT_EQ(static_cast<size_t>(c.dh), order.size());
    for (int y = 0; y < c.dh; ++y) EXPECT_EQ(y, order[y]);
    for (uint32 p : out) ASSERT_EQ(0xFF336699u, p);
  }
}

// Noise: every channel of every pixel unlike its neighbours.
Rows NoisePixels(int w, int h) {
  Rows src(static_cast<size_t>(w) * h);
  uint32 seed = 12345;
  for (uint32& p : src) {
    seed = seed * 1664525u + 1013904223u;
    p = seed;
  }
  return src;
}

uint32 RotateChannels(uint32 p) { return p << 8 | p >> 24; }

// The four channels are averaged alike and apart: moving each pixel's
// channels one place moves the result's the same way, bit for bit; and a
// window of the output is that part of the whole output, bit for bit.
TEST(RowResamplerTest, ChannelsAndWindowsAreResampledAlike) {
  struct Case {
    int w, h, dw, dh;
    int x0, x1, y0, y1;
  } cases[] = {{37, 23, 11, 7, 3, 9, 2, 6},
               {300, 200, 173, 115, 1, 172, 0, 115},
               {64, 64, 64, 64, 5, 6, 63, 64},
               {97, 13, 5, 13, 2, 5, 0, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " -> " << c.dw << "x" << c.dh);
    const Rows src = NoisePixels(c.w, c.h);
    Rows rotated_src(src.size());
    std::transform(src.begin(), src.end(), rotated_src.begin(), RotateChannels);
    const Rows out = Resample(src, c.w, c.h, c.dw, c.dh);
    Rows rotated_out = Resample(rotated_src, c.w, c.h, c.dw, c.dh);
    for (size_t i = 0; i < out.size(); ++i) ASSERT_EQ(RotateChannels(out[i]), rotated_out[i]) << i;

    const int window_width = c.x1 - c.x0;
    int rows = 0;
    RowResampler window(
        c.w, c.h, c.dw, c.dh, c.x0, c.x1, c.y0, c.y1, [&](const uint32* row, int32 y) {
          ++rows;
          EXPECT_TRUE(y >= c.y0 && y < c.y1) << y;
          for (int x = 0; x < window_width; ++x) {
            EXPECT_EQ(out[static_cast<size_t>(y) * c.dw + c.x0 + x], row[x]) << x << ", " << y;
          }
          return true;
        });
    for (int y = 0; y < c.h; ++y) window.AddRow(&src[static_cast<size_t>(y) * c.w]);
    EXPECT_EQ(c.y1 - c.y0, rows);
  }
}

TEST(RowResamplerTest, RefusesEnlargementAndEmptySizes) {
  const int sizes[][4] = {{4, 4, 5, 4}, {4, 4, 4, 5}, {0, 4, 1, 1}, {4, 4, 0, 1}, {4, -1, 1, 1}};
  uint32 row[8] = {};
  for (const auto& s : sizes) {
    RowResampler resampler(s[0], s[1], s[2], s[3], [](const uint32*, int32) { return true; });
    EXPECT_FALSE(resampler.valid());
    EXPECT_FALSE(resampler.AddRow(row));
    EXPECT_FALSE(resampler.done());
  }
}

TEST(RowResamplerTest, SinkCanStop) {
  Rows src(16, 0xFF000000u);
  int calls = 0;
  RowResampler resampler(4, 4, 4, 4, [&](const uint32*, int32) { return ++calls < 2; });
  EXPECT_TRUE(resampler.AddRow(&src[0]));
  EXPECT_FALSE(resampler.AddRow(&src[4]));
  EXPECT_FALSE(resampler.AddRow(&src[8]));
  EXPECT_EQ(2, calls);
  EXPECT_FALSE(resampler.done());
}

// Area averaging summed the plain way, tap by tap: each output pixel's
// taps across added in order over each source row, the rows added down in
// order, then rounded; the same float arithmetic, so the same bytes.
Rows AveragedTapByTap(const Rows& src, int w, int h, int dw, int dh) {
  const double sx = static_cast<double>(w) / dw;
  const double sy = static_cast<double>(h) / dh;
  std::vector<float> acc(static_cast<size_t>(dw) * dh * 4, 0.f);
  for (int i = 0; i < h; ++i) {
    std::vector<float> across(static_cast<size_t>(dw) * 4, 0.f);
    for (int x = 0; x < dw; ++x) {
      const double a = x * sx;
      const double b = std::min<double>((x + 1) * sx, w);
      const int last = std::min(static_cast<int>(ceil(b)) - 1, w - 1);
      for (int j = static_cast<int>(floor(a)); j <= last; ++j) {
        const float weight = static_cast<float>(
            std::max(0.0, std::min<double>(b, j + 1) - std::max<double>(a, j)) / sx);
        for (int c = 0; c < 4; ++c) {
          across[x * 4 + c] +=
              weight * static_cast<float>(src[static_cast<size_t>(i) * w + j] >> (8 * c) & 0xFF);
        }
      }
    }
    for (int y = 0; y < dh; ++y) {
      const double overlap = std::min<double>(i + 1, (y + 1) * sy) - std::max<double>(i, y * sy);
      if (overlap <= 0) continue;
      const float weight = static_cast<float>(overlap / sy);
      for (size_t k = 0; k < across.size(); ++k)
        acc[static_cast<size_t>(y) * dw * 4 + k] += weight * across[k];
    }
  }
  Rows out(static_cast<size_t>(dw) * dh);
  for (size_t p = 0; p < out.size(); ++p) {
    uint32 pixel = 0;
    for (int c = 0; c < 4; ++c) {
      const float v = acc[p * 4 + c] + 0.5f;
      pixel |= (v <= 0.f ? 0u : v >= 255.f ? 255u : static_cast<uint32>(v)) << (8 * c);
    }
    out[p] = pixel;
  }
  return out;
}

// Every count of taps a column takes (one to eight, each in its own loop,
// and more, as a thumbnail's), in even and uneven ratios, gives the bytes of
// the plain sums, to the last column and the last row.
TEST(RowResamplerTest, GivesTheBytesOfTapByTapSums) {
  struct Case {
    int w, h, dw, dh;
  } cases[] = {{50, 9, 50, 9},    {51, 7, 37, 5},    {100, 10, 50, 5},   {97, 31, 40, 13},
               {130, 40, 41, 17}, {201, 9, 50, 4},   {255, 8, 50, 3},    {301, 33, 43, 11},
               {700, 20, 99, 3},  {3500, 6, 200, 1}, {3500, 5, 1366, 2}, {9, 300, 2, 17}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " -> " << c.dw << "x" << c.dh);
    const Rows src = NoisePixels(c.w, c.h);
    const Rows ours = Resample(src, c.w, c.h, c.dw, c.dh);
    const Rows plain = AveragedTapByTap(src, c.w, c.h, c.dw, c.dh);
    for (size_t i = 0; i < ours.size(); ++i) ASSERT_EQ(plain[i], ours[i]) << i;
  }
}

// Close to Qt's smooth scaling of the same picture.
TEST(RowResamplerTest, AgreesWithSmoothScaling) {
  const int w = 600, h = 400, dw = 173, dh = 115;
  QImage image(w, h, QImage::Format_RGB32);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      image.setPixel(x, y, qRgb(x * 255 / w, y * 255 / h, (x * y) % 256 < 128 ? 40 : 200));
    }
  }
  Rows src(static_cast<size_t>(w) * h);
  for (int y = 0; y < h; ++y) {
    const uint32* line = reinterpret_cast<const uint32*>(image.constScanLine(y));
    std::copy(line, line + w, src.begin() + static_cast<size_t>(y) * w);
  }
  Rows ours = Resample(src, w, h, dw, dh);
  QImage qt = image.scaled(dw, dh, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  double total = 0;
  int worst = 0;
  for (int y = 0; y < dh; ++y) {
    for (int x = 0; x < dw; ++x) {
      QRgb a = ours[static_cast<size_t>(y) * dw + x];
      QRgb b = qt.pixel(x, y);
      int d = abs(qRed(a) - qRed(b)) + abs(qGreen(a) - qGreen(b)) + abs(qBlue(a) - qBlue(b));
      total += d;
      worst = std::max(worst, d);
    }
  }
  EXPECT_LT(total / (dw * dh), 3.0);
  EXPECT_LT(worst, 12);
}

}  // namespace
