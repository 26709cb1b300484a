#include "brindle/gui/photo_view/thumbnail_strip_geometry.h"

#include "gtest/gtest.h"

namespace strip_geometry {
namespace {

TEST(StripGeometryTest, BandLeft) {
  EXPECT_EQ(BandLeft(902), 68);
  EXPECT_EQ(BandLeft(1902), 568);
  EXPECT_EQ(BandLeft(767), 1);  // (767 - 902) / 2 = -67
  EXPECT_EQ(BandLeft(766), 0);  // -68 still counts
  EXPECT_EQ(BandLeft(765), 0);  // -68 after truncation
  EXPECT_EQ(BandLeft(700), 0);
  EXPECT_EQ(SlotX(68, 7), 68 + 4 + 47 * 7);
}

TEST(StripGeometryTest, HitTest) {
  // Strip 902 wide: slot 7 starts at 72 + 329 = 401; window of 41, index 20.
  const struct {
    int x, y, index, count, hit;
  } cases[] = {
      {401, 4, 20, 41, -1},
      {401, 5, 20, 41, 20},
      {401, 50, 20, 41, 20},
      {401, 51, 20, 41, -1},
      {448, 20, 20, 41, 21},
      {354, 20, 20, 41, 19},
      {72, 20, 20, 41, 13},  // slot 0
      {30, 20, 20, 41, 13},  // the 46 pixels left of slot 0 count as slot 0
      {25, 20, 20, 41, -1},  // beyond them
      // A window of one: its photo in the first slot, nothing after it.
      {72, 20, 0, 1, 0},
      {119, 20, 0, 1, -1},
      {401, 20, 0, 1, -1},
      {401, 20, 0, 0, -1},  // empty window
      // At the album's start and end the band is filled from its first slot:
      // the first photo in slot 0, the last one in slot 14.
      {72, 20, 0, 41, 0},
      {401, 20, 0, 41, 7},
      {730, 20, 0, 41, 14},
      {730, 20, 40, 41, 40},
      {72, 20, 40, 41, 26},
      {777, 20, 40, 41, -1},
      // A window of five: slots 0 to 4, whichever photo is current.
      {72, 20, 3, 5, 0},
      {260, 20, 3, 5, 4},
      {307, 20, 3, 5, -1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(HitTest(c.x, c.y, 902, c.index, c.count), c.hit)
        << c.x << "," << c.y << " index " << c.index << " of " << c.count;
  }
}

TEST(StripGeometryTest, VisibleRange) {
  int before = -1, after = -1;
  VisibleRange(0, 1, &before, &after);
  EXPECT_EQ(before, 0);
  EXPECT_EQ(after, 0);
  VisibleRange(20, 41, &before, &after);
  EXPECT_EQ(before, 7);
  EXPECT_EQ(after, 7);
  VisibleRange(3, 5, &before, &after);
  EXPECT_EQ(before, 3);
  EXPECT_EQ(after, 1);
  // Near an end of the album the band still shows fifteen photos: no empty
  // slots before the first photo or after the last.
  const struct {
    int index, count, before, after;
  } cases[] = {
      {0, 41, 0, 14},  {1, 41, 1, 13}, {6, 41, 6, 8},  {7, 41, 7, 7},
      {40, 41, 14, 0}, {35, 41, 9, 5}, {0, 15, 0, 14}, {14, 15, 14, 0},
      {2, 3, 2, 0},    {-1, 3, 0, 0},  {3, 3, 0, 0},
  };
  for (const auto& c : cases) {
    VisibleRange(c.index, c.count, &before, &after);
    EXPECT_EQ(before, c.before) << c.index << " of " << c.count;
    EXPECT_EQ(after, c.after) << c.index << " of " << c.count;
  }
}

TEST(StripGeometryTest, AdjacentAlbumAndButtons) {
  // e = 0 for a strip 902 wide: the band runs from 68 to 779, split at 423.
  EXPECT_EQ(AdjacentAlbumDirection(68, 902), 0);
  EXPECT_EQ(AdjacentAlbumDirection(69, 902), -1);
  EXPECT_EQ(AdjacentAlbumDirection(422, 902), -1);
  EXPECT_EQ(AdjacentAlbumDirection(423, 902), 1);
  EXPECT_EQ(AdjacentAlbumDirection(778, 902), 1);
  EXPECT_EQ(AdjacentAlbumDirection(779, 902), 0);
  EXPECT_EQ(PreviousButtonX(68, 20), 68 + 781 - 40);
  EXPECT_EQ(NextButtonX(68, 20), 68 + 781 - 20);
}

}  // namespace
}  // namespace strip_geometry
