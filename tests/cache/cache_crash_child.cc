// Queues photo writes through the cache in batches and prints the number of
// rows committed after each batch, until it is killed. The crash-safety test
// kills it at random points and checks the database it leaves behind.
//
//   cache_crash_child <folder> <batch size>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "base/logging.h"
#include "base/message_loop.h"
#include "base/waitable_event.h"
#include "cache_test_util.h"
#include "core/cache/cache_manager.h"
#include "core/cache/photo_db.h"
#include "core/runtime/brindle_thread.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: cache_crash_child <folder> <batch size>\n");
    return 2;
  }
  logging::SetLogToStderr(false);
  FilePath folder(argv[1]);
  int batch = atoi(argv[2]);
  BrindleThread db_thread(BrindleThread::DB);
  if (!db_thread.Start()) return 1;
  cache::CacheManager manager(folder, folder.Append("data"));

  for (int64 next = 0;;) {
    base::WaitableEvent done(true, false);
    int64 committed = -1;
    BrindleThread::PostTask(BrindleThread::DB, FROM_HERE, [&] {
      if (!manager.EnsureDB()) {
        done.Signal();
        return;
      }
      for (int i = 0; i < batch; ++i) {
        manager.PushTask(cache_test::NewPhotoWrite(&manager, UniqueID(next + i, 1),
                                                   std::string(200, 'p'), "REPLACE"));
      }
      manager.RunTasks();
      if (manager.queued_task_count() == 0) committed = next + batch;
      done.Signal();
    });
    done.Wait();
    if (committed < 0) return 1;
    next = committed;
    printf("%lld\n", static_cast<long long>(committed));
    fflush(stdout);
  }
}
