// The photos module asks again for records the data layer's answer did not
// hold (it answers from the local cache and fetches the rest from the
// service meanwhile): after a growing pause, all missing photos together,
// a few times; then the observers are told, and the next ask starts anew.

#include <set>
#include <string>
#include <vector>

#include "base/retry_backoff.h"
#include "brindle/data/gui_data_manager.h"
#include "brindle/data/photos.h"
#include "gtest/gtest.h"
#include "tests/gui_common/gui_test.h"
#include "tests/gui_common/wire_messages.h"

namespace {

UniqueID Id(int64 n) { return UniqueID(n, 0); }

class Recorder : public PhotosModelObserver {
 public:
  void OnPhotoAdded(const PhotoRecord& record) override {
    events.push_back("added " + std::to_string(record.id.low));
  }
  void OnPhotoUpdated(const UniqueID& photo) override {}
  void OnPhotoOrientationChanged(const UniqueID& photo) override {}
  void OnPhotoNotFound(const UniqueID& photo) override {
    events.push_back("not found " + std::to_string(photo.low));
  }
  std::vector<std::string> events;
};

class PhotosModelRetryTest : public gui_test::FakeDataLayerTest {
 protected:
  void SetUp() override {
    FakeDataLayerTest::SetUp();
    root()->modules()->InitModules();
    model()->AddObserver(&recorder_);
  }
  void TearDown() override {
    model()->RemoveObserver(&recorder_);
    root()->modules()->ShutdownModules();
    FakeDataLayerTest::TearDown();
  }

  PhotosModel* model() { return root()->modules()->GetPhotosModel(); }

  // The ids of the newest ask, as low halves.
  std::vector<int64> LastAsk() {
    std::vector<int64> ids;
    const scoped_refptr<Protobuf::IdList>& list =
        fake()->get_photos.arg<0>(fake()->get_photos.size() - 1);
    for (const std::string& id : list->id()) ids.push_back(UniqueID::FromBytes(id).low);
    return ids;
  }
  // Answers the newest ask with the records of |held| among its ids.
  void AnswerHolding(const std::set<int64>& held) {
    scoped_refptr<Protobuf::PhotoList> list(new Protobuf::PhotoList);
    for (int64 id : LastAsk()) {
      if (held.count(id)) *list->add_photos() = *gui_test::Photo(id);
    }
    ASSERT_TRUE(fake()->get_photos.AnswerLast(list));
  }
  void NextPause() {
    clock_.AdvanceToNext();
    RunPending();
  }

  base::ManualRetryClock clock_;
  Recorder recorder_;
};

TEST_F(PhotosModelRetryTest, MissingRecordsAreAskedAgainTogetherUntilTheyArrive) {
  PhotoRecord record;
  EXPECT_FALSE(model()->GetPhoto(Id(1), &record));
  EXPECT_FALSE(model()->GetPhoto(Id(2), &record));
  EXPECT_FALSE(model()->GetPhoto(Id(3), &record));
  RunPending();
  ASSERT_EQ(1u, fake()->get_photos.size());

  // Only photo 3 is in the local cache; 1 and 2 are being fetched.
  AnswerHolding({3});
  EXPECT_EQ(std::vector<std::string>{"added 3"}, recorder_.events);
  EXPECT_EQ(2u, model()->waiting_retry_count());
  ASSERT_EQ(1u, clock_.pending());
  RunPending();
  EXPECT_EQ(1u, fake()->get_photos.size()) << "nothing before the pause ends";

  NextPause();
  ASSERT_EQ(2u, fake()->get_photos.size());
  EXPECT_EQ((std::vector<int64>{1, 2}), LastAsk()) << "one ask for both";
  // Photo 1 has reached the cache; photo 2 still waits, a longer pause.
  AnswerHolding({1});
  EXPECT_EQ((std::vector<std::string>{"added 3", "added 1"}), recorder_.events);
  NextPause();
  EXPECT_EQ(std::vector<int64>{2}, LastAsk());
  AnswerHolding({2});
  EXPECT_TRUE(model()->GetPhoto(Id(2), &record));
  EXPECT_EQ(0u, model()->waiting_retry_count());
  EXPECT_EQ(0u, clock_.pending());
  const std::vector<int64> delays = clock_.requested_delays();
  ASSERT_EQ(2u, delays.size());
  EXPECT_LT(delays[0], delays[1]);
}

TEST_F(PhotosModelRetryTest, ARecordThatNeverComesIsGivenUpThenAskedAfresh) {
  PhotoRecord record;
  EXPECT_FALSE(model()->GetPhoto(Id(4), &record));
  RunPending();
  for (int round = 0; round < PhotosModel::kRecordRetries; ++round) {
    AnswerHolding({});
    EXPECT_TRUE(recorder_.events.empty()) << "round " << round;
    ASSERT_EQ(1u, clock_.pending());
    NextPause();
  }
  AnswerHolding({});
  EXPECT_EQ(std::vector<std::string>{"not found 4"}, recorder_.events);
  EXPECT_EQ(0u, clock_.pending());
  EXPECT_EQ(static_cast<size_t>(PhotosModel::kRecordRetries + 1), fake()->get_photos.size());
  // 1 s doubling, spread by a fifth.
  const std::vector<int64> delays = clock_.requested_delays();
  ASSERT_EQ(static_cast<size_t>(PhotosModel::kRecordRetries), delays.size());
  for (size_t k = 0; k < delays.size(); ++k) {
    const int64 base = 1000 << k;
    EXPECT_GE(delays[k], base * 8 / 10) << k;
    EXPECT_LE(delays[k], base * 12 / 10) << k;
  }

  // A later showing asks again, with fresh tries.
  EXPECT_FALSE(model()->GetPhoto(Id(4), &record));
  RunPending();
  EXPECT_EQ(static_cast<size_t>(PhotosModel::kRecordRetries + 2), fake()->get_photos.size());
  AnswerHolding({});
  EXPECT_EQ(1u, clock_.pending());
  EXPECT_EQ(1u, clock_.requested_delays().size() - delays.size());
  EXPECT_LE(clock_.requested_delays().back(), 1200);
}

}  // namespace
