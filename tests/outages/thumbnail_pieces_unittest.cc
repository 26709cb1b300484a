// Thumbnails the cache holds, asked as one batch: read together, they reach
// the asking loop as several tasks of a bounded count, so that no single
// task holds the UI for the whole batch; every one comes once, in the order
// asked, and a receiver gone between two pieces hears nothing more.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "base/message_loop.h"
#include "base/weak_ptr.h"
#include "core/library/photos_operation.h"
#include "tests/library/library_test_util.h"
#include "tests/outages/outage.h"

namespace library_test {
namespace {

// Counts the tasks the loop runs, so that each answer can say which task
// carried it; can end the receiver after the first task that delivered.
class TaskCounter : public MessageLoop::TaskObserver {
 public:
  explicit TaskCounter(MessageLoop* loop) : loop_(loop) { loop_->AddTaskObserver(this); }
  ~TaskCounter() override { loop_->RemoveTaskObserver(this); }

  void WillRunTask(const tracked_objects::Location&) override { ++task_; }
  void DidRunTask(const tracked_objects::Location&) override {
    if (delivered_in_task_ && after_first_delivery_) std::move(after_first_delivery_)();
    delivered_in_task_ = false;
  }

  int task() const { return task_; }
  void NoteDelivery() { delivered_in_task_ = true; }
  void AfterFirstDelivery(std::function<void()> run) { after_first_delivery_ = std::move(run); }

 private:
  MessageLoop* loop_;
  int task_ = 0;
  bool delivered_in_task_ = false;
  std::function<void()> after_first_delivery_;
};

// Receives the answers: the photo and the task it came in.
class Receiver {
 public:
  explicit Receiver(TaskCounter* counter) : counter_(counter) {}

  struct Answer {
    int64 photo;
    std::string bytes;
    int task;
  };

  void OnThumbnail(UniqueID photo, scoped_refptr<base::RefCountedString> bytes) {
    counter_->NoteDelivery();
    answers_->push_back({photo.low, bytes ? bytes->data() : std::string(), counter_->task()});
  }

  std::shared_ptr<std::vector<Answer> > answers() const { return answers_; }
  base::WeakPtr<Receiver> weak() { return weak_factory_.GetWeakPtr(); }

 private:
  TaskCounter* counter_;
  std::shared_ptr<std::vector<Answer> > answers_ = std::make_shared<std::vector<Answer> >();
  base::WeakPtrFactory<Receiver> weak_factory_{this};
};

class ThumbnailPiecesTest : public outage_test::DeadlinesOnRetryClock<LibraryTest> {
 protected:
  // |count| photos with their thumbnails in the cache, from |first| on.
  std::vector<int64> CacheThumbnails(int64 first, size_t count) {
    std::vector<int64> ids;
    for (size_t i = 0; i < count; ++i) {
      const int64 n = first + static_cast<int64>(i);
      CachePhoto(-1, n);
      cache()->SetPhotoThumbnail(Id(n), new base::RefCountedString("thumb " + std::to_string(n)));
      ids.push_back(n);
    }
    // Read back, so that every write is stored before the batch is asked.
    EXPECT_EQ("thumb " + std::to_string(ids.back()), CachedThumbnail(ids.back()));
    return ids;
  }
};

TEST_F(ThumbnailPiecesTest, ABatchOfCachedThumbnailsComesInBoundedPiecesOnceEachInOrder) {
  const size_t bound = Brindle::PhotosOperation::kThumbnailsPerTask;
  struct Case {
    const char* name;
    size_t count;
  };
  const Case cases[] = {
      {"one", 1},
      {"exactly one piece", bound},
      {"one more than a piece", bound + 1},
      {"a page's batch", 20},
      {"a long batch", 5 * bound + 3},
  };
  int64 first = 1000;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<int64> ids = CacheThumbnails(first, c.count);
    first += 1000;
    TaskCounter counter(MessageLoop::current());
    Receiver receiver(&counter);
    auto answers = receiver.answers();
    provider()->GetPhotoThumbnails(IdList(ids),
                                   base::BindWeak(receiver.weak(), &Receiver::OnThumbnail));
    RunUntil([&] { return answers->size() >= ids.size(); });
    Settle();

    ASSERT_EQ(ids.size(), answers->size()) << "an answer missing or twice";
    std::map<int, size_t> per_task;
    for (size_t i = 0; i < ids.size(); ++i) {
      EXPECT_EQ(ids[i], (*answers)[i].photo) << "out of order at " << i;
      EXPECT_EQ("thumb " + std::to_string(ids[i]), (*answers)[i].bytes);
      ++per_task[(*answers)[i].task];
    }
    for (const auto& [task, n] : per_task) EXPECT_LE(n, bound) << "task " << task;
    EXPECT_EQ((c.count + bound - 1) / bound, per_task.size());
  }
}

TEST_F(ThumbnailPiecesTest, AReceiverGoneBetweenPiecesHearsNoMore) {
  const size_t bound = Brindle::PhotosOperation::kThumbnailsPerTask;
  const std::vector<int64> ids = CacheThumbnails(500, 3 * bound);
  TaskCounter counter(MessageLoop::current());
  auto receiver = std::make_unique<Receiver>(&counter);
  auto answers = receiver->answers();
  counter.AfterFirstDelivery([&] { receiver.reset(); });
  provider()->GetPhotoThumbnails(IdList(ids),
                                 base::BindWeak(receiver->weak(), &Receiver::OnThumbnail));
  RunUntil([&] { return !receiver; });
  Settle();

  ASSERT_EQ(bound, answers->size());
  for (size_t i = 0; i < bound; ++i) EXPECT_EQ(ids[i], (*answers)[i].photo);
}

}  // namespace
}  // namespace library_test
