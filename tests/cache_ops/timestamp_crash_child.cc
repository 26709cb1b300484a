// Stores rounds of photo rows through the cache, each followed by the
// synchronisation timestamp that covers it (the round's number), commits
// every third round and prints the last committed round, until it is killed.
// The crash test kills it at random points and checks that the timestamp in
// the file never runs ahead of the rows it covers.
//
//   timestamp_crash_child <folder> <rows per round>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/logging.h"
#include "base/waitable_event.h"
#include "cache_test_util.h"
#include "core/cache/cache_manager.h"
#include "core/runtime/brindle_thread.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: timestamp_crash_child <folder> <rows per round>\n");
    return 2;
  }
  logging::SetLogToStderr(false);
  FilePath folder(argv[1]);
  int rows = atoi(argv[2]);
  BrindleThread db_thread(BrindleThread::DB);
  if (!db_thread.Start()) return 1;
  cache::CacheManager manager(folder, folder.Append("data"));

  for (int64 round = 1;; ++round) {
    BrindleThread::PostTask(BrindleThread::DB, FROM_HERE, [&manager, round, rows] {
      if (!manager.EnsureDB()) return;
      for (int i = 0; i < rows; ++i) {
        manager.PushTask(cache_test::NewPhotoWrite(&manager, UniqueID(i, round),
                                                   std::string(100, 't'), "REPLACE"));
      }
    });
    manager.SetPhotoTimestamp(round);
    if (round % 3 != 0) continue;
    base::WaitableEvent done(true, false);
    bool committed = false;
    BrindleThread::PostTask(BrindleThread::DB, FROM_HERE, [&] {
      if (manager.EnsureDB()) {
        manager.RunTasks();
        committed = manager.queued_task_count() == 0;
      }
      done.Signal();
    });
    done.Wait();
    if (!committed) return 1;
    printf("%lld\n", static_cast<long long>(round));
    fflush(stdout);
  }
}
