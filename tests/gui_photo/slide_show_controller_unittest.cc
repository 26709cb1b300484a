/*
 * Tests the slide show controller's sliding window of photo ids without any GUI. A fake album
 * serves as the source of neighbours, and a recorder turns the observer calls into one string, so
 * that their order can be compared as well. The tests open a photo, move or remove photos, and
 * check the window, the index of the current photo and the flags for more photos on either side.
 * Opening asks for up to 20 neighbours each way, and a move close to an end fetches more there and
 * trims the other side.
 */
#include "brindle/gui/photo_view/slide_show_controller.h"

#include <sstream>
#include <string>
#include <vector>

#include "gtest/gtest.h"

namespace {

const UniqueID kAlbum(77, 0);

UniqueID Id(int n) { return UniqueID(n, 0); }

// An album of photos 1..count; `loaded` false: its list has not arrived.
class FakeAlbum {
 public:
  explicit FakeAlbum(int count, bool loaded = true) : count_(count), loaded_(loaded) {}

  // The function returned captures this, so the album must outlive each controller that uses it.
  // The tests ensure that by declaring the album first.
  SlideShowController::NeighbourSource Source() {
    return [this](const UniqueID& album, const UniqueID& photo, std::vector<UniqueID>* before,
                  std::vector<UniqueID>* after, int before_count, int after_count) {
      // An album without its list, an unknown album or a photo outside 1..count leaves both lists
      // untouched, which the caller sees as having no neighbours.
      if (!loaded_ || album != kAlbum) return;
      const int n = static_cast<int>(photo.low);
      if (n < 1 || n > count_) return;
      // Both lists come out in rising order and are cut at the album's ends. For photo 3 with 20
      // asked on each side, max(1, 3 - 20) = 1 gives 1 and 2 before it, and 4..23 after it.
      for (int k = std::max(1, n - before_count); k < n; ++k) before->push_back(Id(k));
      for (int k = n + 1; k <= std::min(count_, n + after_count); ++k) after->push_back(Id(k));
    };
  }

 private:
  int count_;
  bool loaded_;
};

class Recorder : public SlideShowObserver {
 public:
  void OnSlideShowWillChange(const UniqueID& album, const UniqueID& photo) override {
    log << "will(" << photo.low << ")";
  }
  void OnSlideShowChanged(const UniqueID& album, const UniqueID& photo) override {
    log << "changed(" << photo.low << ")";
  }
  void OnPhotoDropped(const UniqueID& photo) override { log << "dropped(" << photo.low << ")"; }
  void OnPhotoRemoved() override { log << "removed"; }

  // Returns the text and empties the log, so each check sees only the calls made since the last
  // one.
  std::string Take() {
    std::string text = log.str();
    log.str(std::string());
    return text;
  }

  std::ostringstream log;
};

// The window as "first..last" (photo numbers; the test albums are runs).
std::string Range(const SlideShowController& show) {
  const std::vector<UniqueID>& window = show.window();
  if (window.empty()) return "empty";
  // A gap, a repeat or a wrong order breaks the run, so a window that Range() prints as "30..70"
  // holds exactly those 41 photos.
  for (size_t k = 1; k < window.size(); ++k)
    if (window[k].low != window[k - 1].low + 1) return "not a run";
  return std::to_string(window.front().low) + ".." + std::to_string(window.back().low);
}

// Photo 50 of 100 opened, a recorder listening (its log emptied).
class OpenedAtFifty : public ::testing::Test {
 protected:
  OpenedAtFifty() : album_(100), show_(album_.Source()) {
    show_.AddObserver(&recorder_);
    // Leaves the window at 30..70 with photo 50 at index 20; the indexes used in the tests below
    // count from there.
    show_.SetCurrent(kAlbum, Id(50));
    recorder_.Take();
  }
  // The recorder is declared after the controller and so destroyed before it; it has to stop
  // listening first.
  ~OpenedAtFifty() override { show_.RemoveObserver(&recorder_); }

  FakeAlbum album_;
  SlideShowController show_;
  Recorder recorder_;
};

TEST(SlideShowControllerTest, OpeningTheThirdOfAHundred) {
  FakeAlbum album(100);
  SlideShowController show(album.Source());
  show.SetCurrent(kAlbum, Id(3));
  // Two photos before, the current one and 20 after. Fewer than 20 came in front, so that side is
  // known to be finished, while a full 20 behind leaves more to be expected.
  EXPECT_EQ(Range(show), "1..23");
  EXPECT_EQ(show.index(), 2);
  EXPECT_FALSE(show.more_before());
  EXPECT_TRUE(show.more_after());
  EXPECT_FALSE(show.IsAtFirst());
  EXPECT_FALSE(show.IsAtLast());
}

TEST(SlideShowControllerTest, FrontRefillTrimsTheFarSide) {
  FakeAlbum album(100);
  SlideShowController show(album.Source());
  Recorder recorder;
  show.AddObserver(&recorder);
  show.SetCurrent(kAlbum, Id(50));
  EXPECT_EQ(recorder.Take(), "will(50)changed(50)");
  EXPECT_EQ(Range(show), "30..70");
  EXPECT_EQ(show.index(), 20);
  EXPECT_TRUE(show.more_before());
  EXPECT_TRUE(show.more_after());

  // Index 7 is photo 30 + 7 = 37, with only 7 ids in front, so 20 more are fetched there and the
  // index becomes 7 + 20 = 27. The back is cut to 20 ids after photo 37, which drops 58..70.
  // Observers hear of the drops between the two change calls.
  ASSERT_TRUE(show.MoveTo(7));  // photo 37
  std::string dropped;
  for (int n = 58; n <= 70; ++n) dropped += "dropped(" + std::to_string(n) + ")";
  EXPECT_EQ(recorder.Take(), "will(37)" + dropped + "changed(37)");
  // Photos 10..29 came in front, 58..70 left: 27 ids before photo 37 and 20
  // after it.
  EXPECT_EQ(Range(show), "10..57");
  EXPECT_EQ(show.index(), 27);
  EXPECT_EQ(show.window()[show.index()], Id(37));
  EXPECT_EQ(show.photo(), Id(37));
  EXPECT_TRUE(show.more_before());
  EXPECT_TRUE(show.more_after());
  show.RemoveObserver(&recorder);
}

TEST_F(OpenedAtFifty, BackRefillTrimsTheFrontSide) {
  // The mirror case: 71..90 are added behind and the front is cut to 20 ids before photo 65. That
  // drops the 15 photos 30..44, so the index goes from 35 to 20.
  ASSERT_TRUE(show_.MoveTo(35));  // photo 65, 6 from the end
  std::string dropped;
  for (int n = 30; n <= 44; ++n) dropped += "dropped(" + std::to_string(n) + ")";
  EXPECT_EQ(recorder_.Take(), "will(65)" + dropped + "changed(65)");
  EXPECT_EQ(Range(show_), "45..90");
  EXPECT_EQ(show_.index(), 20);
  EXPECT_EQ(show_.window()[show_.index()], Id(65));
}

TEST_F(OpenedAtFifty, RefusedMovesTellNobody) {
  // The window has 41 entries, so 40 is the last valid index. Index 20 is refused for another
  // reason: it is the current photo.
  for (int index : {20, -1, 41, 1000}) EXPECT_FALSE(show_.MoveTo(index)) << index;
  EXPECT_EQ(recorder_.Take(), "");
  // Setting the same photo again changes nothing either.
  show_.SetCurrent(kAlbum, Id(50));
  EXPECT_EQ(recorder_.Take(), "");
}

TEST(SlideShowControllerTest, RemovingPhotos) {
  FakeAlbum album(10);
  SlideShowController show(album.Source());
  Recorder recorder;
  show.AddObserver(&recorder);
  show.SetCurrent(kAlbum, Id(5));
  recorder.Take();
  // A refused removal, of the current photo or of one not in the window, changes nothing and is
  // not reported.
  EXPECT_FALSE(show.RemovePhoto(Id(5)));  // the current one
  EXPECT_FALSE(show.RemovePhoto(Id(99)));
  EXPECT_EQ(recorder.Take(), "");
  EXPECT_EQ(show.index(), 4);
  EXPECT_TRUE(show.RemovePhoto(Id(2)));
  // Photo 2 stood before the current photo, so the index has to drop from 4 to 3 to stay on photo
  // 5. Removing photo 9 behind it leaves the index alone.
  EXPECT_EQ(show.index(), 3);
  EXPECT_EQ(show.window()[show.index()], Id(5));
  EXPECT_TRUE(show.RemovePhoto(Id(9)));
  EXPECT_EQ(show.index(), 3);
  EXPECT_EQ(recorder.Take(), "removedremoved");
  show.RemoveObserver(&recorder);
}

TEST(SlideShowControllerTest, AlbumWithoutItsList) {
  FakeAlbum album(100, false);
  SlideShowController show(album.Source());
  show.SetCurrent(kAlbum, Id(50));
  // The source gives nothing, so the opened photo is the whole window and counts as both first and
  // last.
  EXPECT_EQ(Range(show), "50..50");
  EXPECT_EQ(show.index(), 0);
  EXPECT_TRUE(show.IsAtFirst());
  EXPECT_TRUE(show.IsAtLast());
}

TEST(SlideShowControllerTest, FrontRefillWithNothingLeft) {
  FakeAlbum album(30);
  SlideShowController show(album.Source());
  // The full 20 arrive in front, so the controller cannot tell yet that photo 1 is the first.
  show.SetCurrent(kAlbum, Id(21));  // 20 before: more_before stays set
  EXPECT_TRUE(show.more_before());
  ASSERT_TRUE(show.MoveTo(5));
  // Photo 1 was the first: nothing came, so only the flag changed.
  EXPECT_FALSE(show.more_before());
  // Photo 6 now has 24 ids after it, but nothing is trimmed, because no ids were added in front.
  EXPECT_EQ(Range(show), "1..30");
  EXPECT_EQ(show.index(), 5);
}

TEST(SlideShowControllerTest, ResetAndTheInstance) {
  FakeAlbum album(10);
  base::WeakPtr<SlideShowController> gone;
  {
    // Each controller is its own: the one its owner made, held weakly by
    // the views it is handed to.
    SlideShowController first(album.Source());
    gone = first.GetWeakPtr();
    EXPECT_EQ(gone.get(), &first);
    SlideShowController second(album.Source());
    first.SetCurrent(kAlbum, Id(5));
    second.SetCurrent(kAlbum, Id(3));
    EXPECT_EQ(first.photo(), Id(5));
    EXPECT_EQ(Range(first), "1..10");
    // Two controllers share no state: resetting the second must leave the first on photo 5.
    second.Reset();
    EXPECT_EQ(first.photo(), Id(5));
    second.Reset();
    EXPECT_TRUE(second.album().IsUnset());
    EXPECT_TRUE(second.photo().IsUnset());
    EXPECT_TRUE(second.window().empty());
    // With photo 3 of 10 open both flags were off, as neither side had 20 photos; Reset() turns
    // them on again.
    EXPECT_TRUE(second.more_before() && second.more_after());
    EXPECT_TRUE(second.IsAtFirst());
    EXPECT_FALSE(second.IsAtLast());
  }
  // The controller was destroyed with its scope, and the weak pointer must now read null instead
  // of dangling.
  EXPECT_EQ(gone.get(), nullptr);
}

}  // namespace
