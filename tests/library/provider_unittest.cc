// The photo provider's own duties: answers on the caller's loop whatever
// thread calls, new album ids, and the transfer question.

#include <gtest/gtest.h>

#include "base/thread.h"
#include "tests/library/library_test_util.h"

namespace library_test {
namespace {

class ProviderTest : public LibraryTest {};

// The getter is called from a thread other than the test's own, and its answer must run on that
// thread's loop.
TEST_F(ProviderTest, PhotoGettersAnswerOnTheLoopOfTheCallingThread) {
  CachePhoto(-1, 61);
  // The bytes stored here are the ones the callback must hand back below.
  cache()->SetPhotoThumbnail(Id(61), new base::RefCountedString("t61"));

  base::Thread caller("Exporter-like");
  ASSERT_TRUE(caller.Start());
  base::WaitableEvent done(true, false);
  MessageLoop* answered_on = nullptr;
  std::string bytes;
  caller.message_loop()->PostTask(FROM_HERE, [&]() {
    provider()->GetPhotoThumbnail(
        Id(61), [&](const UniqueID&, const scoped_refptr<base::RefCountedString>& data) {
          answered_on = MessageLoop::current();
          bytes = data->data();
          done.Signal();
        });
  });
  // Blocks the test thread without running its loop, so an answer that needed this loop would
  // never come. The signal also puts the caller thread's writes to |answered_on| and |bytes|
  // before the reads below.
  done.Wait();
  EXPECT_EQ(caller.message_loop(), answered_on);
  EXPECT_EQ("t61", bytes);
  caller.Stop();
}

TEST_F(ProviderTest, NewAlbumIdsAreValidAndDistinct) {
  UniqueID first = provider()->CreateAlbum(L"a", nullptr);
  UniqueID second = provider()->CreateAlbum(L"b", nullptr);
  EXPECT_TRUE(first.IsValid());
  EXPECT_TRUE(second.IsValid());
  EXPECT_NE(first, second);
  // The ids are returned by the calls themselves, while the albums may show up in the library
  // later, hence the wait.
  RunUntil(
      [&] { return library_->HasAlbum(first.ToBytes()) && library_->HasAlbum(second.ToBytes()); });
}

TEST_F(ProviderTest, NoTransferTasksWhenNothingQueued) {
  EXPECT_FALSE(provider()->HasTransferTasks());
}

}  // namespace
}  // namespace library_test
