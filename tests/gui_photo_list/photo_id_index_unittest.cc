// The photo page's pure parts: the id index, the menus, the toolbar states,
// the count text and the order of the thumbnails around the screen.
#include "brindle/gui/albums/photo_id_index.h"

#include <string>
#include <vector>

#include "brindle/data/gui_data_records.h"
#include "brindle/gui/albums/photo_list_page.h"
#include "gtest/gtest.h"

namespace {

// The number becomes the low half, which Lows reads back.
UniqueID Id(int64 n) { return UniqueID(n, 0); }

std::vector<int64> Lows(const PhotoIdIndex& index) {
  std::vector<int64> lows;
  for (const UniqueID& id : index.ids()) lows.push_back(id.low);
  return lows;
}

TEST(PhotoIdIndex, PlacesFollowRemovalsAndAppends) {
  PhotoIdIndex index;
  // The second 5 is dropped and takes no place, so 7 stands at 2, not 3.
  index.Assign({Id(5), Id(6), Id(5), Id(7), Id(8)});
  EXPECT_EQ((std::vector<int64>{5, 6, 7, 8}), Lows(index));
  EXPECT_EQ(2, index.IndexOf(Id(7)));
  EXPECT_EQ(-1, index.IndexOf(Id(9)));

  // Remove returns the place the id had, or -1 if it was not held; the ids behind it move down by
  // one.
  EXPECT_EQ(1, index.Remove(Id(6)));
  EXPECT_EQ(-1, index.Remove(Id(6)));
  EXPECT_EQ(1, index.IndexOf(Id(7)));
  EXPECT_EQ(2, index.IndexOf(Id(8)));

  EXPECT_TRUE(index.Append(Id(6)));
  EXPECT_FALSE(index.Append(Id(7)));
  EXPECT_EQ((std::vector<int64>{5, 7, 8, 6}), Lows(index));
  // Checks that the list and the lookup agree in both directions after the changes.
  for (int i = 0; i < index.size(); ++i) EXPECT_EQ(i, index.IndexOf(index.at(i)));

  EXPECT_EQ(0, index.Remove(Id(5)));
  EXPECT_EQ(2, index.IndexOf(Id(6)));
  // Assign replaces everything: an id from the earlier list must not keep its old place.
  index.Assign({Id(1)});
  EXPECT_EQ(-1, index.IndexOf(Id(6)));
  EXPECT_EQ(0, index.IndexOf(Id(1)));
}

// The commands' fixed numbers.
std::vector<int> Numbers(const std::vector<PhotoMenuCommand>& commands) {
  return std::vector<int>(commands.begin(), commands.end());
}

// The first flag means an album shared with the user, the second a menu opened on a photo. The
// order matters, as it is the order of the menu's entries.
TEST(PhotoListRules, MenusByAlbumAndPlace) {
  EXPECT_EQ((std::vector<int>{220, 222, 223, 225}), Numbers(GetPhotoMenuCommands(false, true)));
  EXPECT_EQ((std::vector<int>{226, 229}), Numbers(GetPhotoMenuCommands(false, false)));
  EXPECT_EQ((std::vector<int>{220, 222}), Numbers(GetPhotoMenuCommands(true, true)));
  EXPECT_EQ((std::vector<int>{227, 229}), Numbers(GetPhotoMenuCommands(true, false)));
}

// Download follows the selection in every row. For remove, the other-album flag outranks the
// shared one: with nothing selected, a shared album gives true, but one that is also an other
// album gives false. The remove_now value decides only in the last two rows, where it is returned
// unchanged.
TEST(PhotoListRules, ToolbarStatesBySelection) {
  struct Case {
    int selected;
    bool shared, other, remove_now;
    bool download, remove;
  } cases[] = {
      // Own album: both follow the selection.
      {0, false, false, true, false, false},
      {2, false, false, false, true, true},
      // A friend's album: refusing the share needs no selection.
      {0, true, false, false, false, true},
      {1, true, false, true, true, true},
      // One of the other albums: no selection disables it; a selection
      // keeps what it was.
      {0, true, true, true, false, false},
      {1, true, true, false, true, false},
      {1, true, true, true, true, true},
  };
  for (const Case& c : cases) {
    // Names the failing row, since the expectations below share their line numbers across all
    // rows.
    SCOPED_TRACE(testing::Message() << c.selected << " shared " << c.shared << " other " << c.other
                                    << " now " << c.remove_now);
    const PhotoButtonStates states =
        GetPhotoButtonStates(c.selected, c.shared, c.other, c.remove_now);
    EXPECT_EQ(c.download, states.download);
    EXPECT_EQ(c.remove, states.remove);
  }
}

// The share part needs the shared flag, no other-album flag and a record; a null record must not
// be read for its shareCount.
TEST(PhotoListRules, CountText) {
  AlbumRecord record;
  record.shareCount = 4;
  EXPECT_EQ(" (3张)", GetPhotoCountText(3, false, false, &record).toStdString());
  EXPECT_EQ(" (3张，分享给4人)", GetPhotoCountText(3, true, false, &record).toStdString());
  EXPECT_EQ(" (3张)", GetPhotoCountText(3, true, true, &record).toStdString());
  // The model no longer knows the album.
  EXPECT_EQ(" (0张)", GetPhotoCountText(0, true, false, nullptr).toStdString());
}

// The screen holds first up to but not including last, and reach limits each side separately. For
// 4 to 6 with a reach of 2, places 4 and 5 are on screen; the result alternates outwards, the
// later side first: 6, 3, 7, 2. Places below 0 or from count on are left out, so a screen showing
// the whole list gives nothing.
TEST(PhotoListRules, PlacesAroundTheScreenNearestFirst) {
  struct Case {
    int first, last, count, reach;
    std::vector<int> places;
  } cases[] = {
      {0, 4, 10, 3, {4, 5, 6}},  {4, 6, 10, 2, {6, 3, 7, 2}},
      {6, 10, 10, 3, {5, 4, 3}}, {0, 3, 3, 5, {}},
      {0, 0, 0, 4, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.first << ".." << c.last << " of " << c.count);
    EXPECT_EQ(c.places, GetPlacesAround(c.first, c.last, c.count, c.reach));
  }
}

}  // namespace
