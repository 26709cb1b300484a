// The thumbnail cache's table and request queues on their own: trimming in
// one step past limit plus slack, least recently used first; lanes without
// duplicates and with recycled nodes; batches of one lane, newest first,
// sent whenever few are in flight.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

#include <QImage>

#include "brindle/data/thumb_queue.h"
#include "brindle/data/thumb_table.h"

namespace {

UniqueID Id(int64 n) { return UniqueID(n, 0); }

QImage Bitmap(int side) {
  QImage image(side, side, QImage::Format_RGB32);
  image.fill(0);
  return image;
}

// --- ThumbTable -----------------------------------------------------------------

struct TrimCase {
  const char* name;
  int stores;
  size_t held;
  int oldest_held;  // the smallest id still held
};

TEST(ThumbTable, TrimsOnlyPastLimitPlusSlackAndThenBackToTheLimit) {
  const TrimCase cases[] = {
      {"at 550 nothing goes", 550, 550, 0},
      {"the 551st store leaves 500, the 51 oldest gone", 551, 500, 51},
      {"then it grows again", 561, 510, 51},
      {"until 51 more trim it again", 602, 500, 102},
  };
  for (const TrimCase& c : cases) {
    ThumbTable table;
    table.set_limit(500);
    table.set_slack(50);
    for (int i = 0; i < c.stores; ++i) table.Put(Id(i), Bitmap(1));
    EXPECT_EQ(c.held, table.size()) << c.name;
    EXPECT_FALSE(c.oldest_held > 0 && table.Get(Id(c.oldest_held - 1), nullptr, false)) << c.name;
    EXPECT_TRUE(table.Get(Id(c.oldest_held), nullptr, false)) << c.name;
    EXPECT_TRUE(table.Get(Id(c.stores - 1), nullptr, false)) << c.name;
  }
}

TEST(ThumbTable, ARefreshedEntryGoesLastAndAPlainLookupDoesNotRefresh) {
  ThumbTable table;
  table.set_limit(500);
  table.set_slack(50);
  for (int i = 0; i < 550; ++i) table.Put(Id(i), Bitmap(1));
  QImage out;
  ASSERT_TRUE(table.Get(Id(0), &out, true));
  EXPECT_EQ(QSize(1, 1), out.size());
  ASSERT_TRUE(table.Get(Id(1), nullptr, false));
  table.Put(Id(1000), Bitmap(1));
  EXPECT_TRUE(table.Get(Id(0), nullptr, false));
  EXPECT_FALSE(table.Get(Id(1), nullptr, false));
  EXPECT_FALSE(table.Get(Id(51), nullptr, false));
  EXPECT_TRUE(table.Get(Id(52), nullptr, false));
}

TEST(ThumbTable, StoringAgainReplacesAndRenews) {
  ThumbTable table;
  table.set_limit(2);
  table.Put(Id(1), Bitmap(1));
  table.Put(Id(2), Bitmap(1));
  table.Put(Id(1), Bitmap(2));
  EXPECT_EQ(2u, table.size());
  table.Put(Id(3), Bitmap(1));
  QImage out;
  EXPECT_TRUE(table.Get(Id(1), &out, false));
  EXPECT_EQ(2, out.width());
  EXPECT_FALSE(table.Get(Id(2), nullptr, false));
}

TEST(ThumbTable, WithoutALimitNothingIsTrimmed) {
  ThumbTable table;
  for (int i = 0; i < 2000; ++i) table.Put(Id(i), Bitmap(1));
  EXPECT_EQ(2000u, table.size());
  EXPECT_TRUE(table.Remove(Id(5)));
  EXPECT_FALSE(table.Remove(Id(5)));
  table.Clear();
  EXPECT_EQ(0u, table.size());
  EXPECT_FALSE(table.Get(Id(6), nullptr, true));
}

TEST(ThumbTable, LoweringTheLimitTrimsOnTheNextTrim) {
  ThumbTable table;
  for (int i = 0; i < 100; ++i) table.Put(Id(i), Bitmap(1));
  table.set_limit(10);
  table.Trim();
  EXPECT_EQ(10u, table.size());
  EXPECT_TRUE(table.Get(Id(90), nullptr, false));
  EXPECT_FALSE(table.Get(Id(89), nullptr, false));
}

// --- RequestLane ----------------------------------------------------------------

TEST(RequestLane, KeepsOrderWithoutDuplicatesAndRecyclesUpToItsCap) {
  RequestLane<int> lane(3);
  EXPECT_TRUE(lane.PushBack(1));
  EXPECT_TRUE(lane.PushBack(2));
  EXPECT_TRUE(lane.PushBack(3));
  EXPECT_FALSE(lane.PushBack(1));  // keeps its place
  EXPECT_EQ((std::vector<int>{1, 2, 3}), lane.Keys());
  EXPECT_TRUE(lane.Remove(2));
  EXPECT_FALSE(lane.Remove(2));
  EXPECT_EQ(1u, lane.recycled_count());
  EXPECT_TRUE(lane.PushBack(4));  // takes the recycled node
  EXPECT_EQ(0u, lane.recycled_count());
  EXPECT_EQ((std::vector<int>{1, 3, 4}), lane.Keys());

  std::vector<int> taken;
  lane.TakeNewest(2, &taken);
  EXPECT_EQ((std::vector<int>{4, 3}), taken);
  EXPECT_EQ((std::vector<int>{1}), lane.Keys());
  EXPECT_FALSE(lane.Contains(4));

  for (int i = 10; i < 20; ++i) lane.PushBack(i);
  lane.Clear();
  EXPECT_TRUE(lane.empty());
  EXPECT_EQ(3u, lane.recycled_count());
  EXPECT_TRUE(lane.PushBack(10));
}

// --- ThumbQueue -----------------------------------------------------------------

// A queue whose sender takes batches of 20 and records them.
class QueueTest : public testing::Test {
 protected:
  QueueTest() {
    queue_.Configure(2, 500, 5, [this](int kind) {
      kinds_.push_back(kind);
      std::vector<int> batch = queue_.TakeBatch(20);
      if (!batch.empty()) batches_.push_back(batch);
    });
  }
  std::vector<int> Range(int from, int to_inclusive, int step) {
    std::vector<int> keys;
    for (int k = from; step > 0 ? k <= to_inclusive : k >= to_inclusive; k += step)
      keys.push_back(k);
    return keys;
  }

  ThumbQueue<int> queue_;
  std::vector<int> kinds_;
  std::vector<std::vector<int> > batches_;
};

TEST_F(QueueTest, FortyMissesSendSixThenTheTwentyNewest) {
  for (int k = 0; k < 40; ++k) queue_.Enqueue(k, false);
  ASSERT_EQ(6u, batches_.size());
  for (int k = 0; k < 6; ++k) EXPECT_EQ(std::vector<int>{k}, batches_[k]);
  EXPECT_EQ(6u, queue_.in_flight_count());
  EXPECT_EQ(34u, queue_.foreground().size());
  EXPECT_EQ(2, kinds_.front());

  queue_.Done(0);
  ASSERT_EQ(7u, batches_.size());
  EXPECT_EQ(Range(39, 20, -1), batches_[6]);
  EXPECT_EQ(25u, queue_.in_flight_count());
}

TEST_F(QueueTest, SameKeyTwiceIsQueuedOnceAndAKeyInFlightNotAgain) {
  for (int k = 0; k < 6; ++k) queue_.Enqueue(k, false);
  EXPECT_TRUE(queue_.Enqueue(100, false));
  EXPECT_FALSE(queue_.Enqueue(100, false));
  EXPECT_FALSE(queue_.Enqueue(100, true));
  EXPECT_EQ(1u, queue_.foreground().size());
  EXPECT_EQ(0u, queue_.background().size());
  EXPECT_FALSE(queue_.Enqueue(3, false));  // in flight
  EXPECT_FALSE(queue_.IsQueued(3));
}

TEST_F(QueueTest, ABackgroundKeyAskedInTheForegroundMovesToItsNewestEnd) {
  for (int k = 0; k < 6; ++k) queue_.Enqueue(k, false);
  queue_.Enqueue(10, false);
  queue_.Enqueue(20, true);
  queue_.Enqueue(11, false);
  EXPECT_TRUE(queue_.Enqueue(20, false));
  EXPECT_EQ((std::vector<int>{10, 11, 20}), queue_.foreground().Keys());
  EXPECT_TRUE(queue_.background().empty());
}

TEST_F(QueueTest, ABatchTakesOneLaneOnlyForegroundFirst) {
  for (int k = 0; k < 6; ++k) queue_.Enqueue(k, false);
  for (int k = 100; k < 130; ++k) queue_.Enqueue(k, true);
  for (int k = 200; k < 203; ++k) queue_.Enqueue(k, false);
  queue_.Done(0);
  ASSERT_EQ(7u, batches_.size());
  EXPECT_EQ((std::vector<int>{202, 201, 200}), batches_[6]);
  // The foreground lane is empty: the next batch, once 5 are in flight, is
  // the background's newest.
  queue_.Done(1);
  queue_.Done(2);
  EXPECT_EQ(7u, batches_.size());
  queue_.Done(3);
  ASSERT_EQ(8u, batches_.size());
  EXPECT_EQ(Range(129, 110, -1), batches_[7]);
}

TEST_F(QueueTest, DroppedKeysLeaveBothLanesAndClearEmptiesEverything) {
  for (int k = 0; k < 6; ++k) queue_.Enqueue(k, false);
  queue_.Place(7, false);
  queue_.Place(8, true);
  EXPECT_TRUE(queue_.Drop(7));
  EXPECT_TRUE(queue_.Drop(8));
  EXPECT_FALSE(queue_.Drop(3));  // in flight stays in flight
  EXPECT_TRUE(queue_.IsInFlight(3));
  queue_.Place(9, false);
  queue_.Clear();
  EXPECT_FALSE(queue_.IsQueued(9));
  EXPECT_EQ(0u, queue_.in_flight_count());
  // The first request after Clear goes out at once.
  queue_.Enqueue(3, false);
  EXPECT_EQ(std::vector<int>{3}, batches_.back());
}

TEST(ThumbQueue, BatchesGoOutUntilTheLowWaterMarkIsPassedAndCancelledKeysStayInFlight) {
  ThumbQueue<int> queue;
  std::vector<std::vector<int> > batches;
  queue.Configure(2, 50, 50, [&](int) {
    std::vector<int> batch = queue.TakeBatch(20);
    if (!batch.empty()) batches.push_back(batch);
  });
  for (int k = 0; k < 100; ++k) queue.Place(k, true);
  queue.SendIfLow();
  // 20, 40, then 60: past the mark, the rest waits.
  ASSERT_EQ(3u, batches.size());
  EXPECT_EQ(60u, queue.in_flight_count());
  EXPECT_EQ(40u, queue.waiting_count());

  // A cancelled key stays in flight until done; placed again, it is wanted
  // again and not queued twice. Only keys in flight can be cancelled.
  EXPECT_TRUE(queue.Cancel(99));
  EXPECT_TRUE(queue.Cancel(98));
  EXPECT_FALSE(queue.Cancel(0));
  EXPECT_TRUE(queue.IsCancelled(99));
  EXPECT_FALSE(queue.Place(98, false));
  EXPECT_FALSE(queue.IsCancelled(98));
  EXPECT_FALSE(queue.IsQueued(98));
  queue.Done(99);
  EXPECT_FALSE(queue.IsCancelled(99));
  EXPECT_FALSE(queue.IsInFlight(99));
  EXPECT_EQ(59u, queue.in_flight_count());
  // Down to the mark, the next batch goes: never more than a batch past it.
  for (int k = 90; k < 99; ++k) queue.Done(k);
  ASSERT_EQ(4u, batches.size());
  EXPECT_EQ(70u, queue.in_flight_count());
  queue.Cancel(97);
  queue.Clear();
  EXPECT_FALSE(queue.IsCancelled(97));
}

TEST(ThumbQueue, ABatchIsTakenWholeBeforeTheSenderRunsAgainFromInside) {
  // As the album queue does: each key is done as its request is made, which
  // may send the next batch from inside the current one.
  ThumbQueue<int> queue;
  std::vector<int> requested;
  std::function<void(int)> sender = [&](int) {
    std::vector<int> batch = queue.TakeBatch(20);
    for (int key : batch) {
      queue.Done(key);
      requested.push_back(key);
    }
  };
  queue.Configure(1, 50, 5, sender);
  for (int k = 0; k < 30; ++k) queue.Place(k, false);
  queue.SendIfLow();
  std::vector<int> sorted = requested;
  std::sort(sorted.begin(), sorted.end());
  std::vector<int> all;
  for (int k = 0; k < 30; ++k) all.push_back(k);
  EXPECT_EQ(all, sorted);
  EXPECT_EQ(0u, queue.in_flight_count());
}

}  // namespace
