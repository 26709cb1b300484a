// Opens the cache on a user folder whose photo.db is damaged and kills
// itself right after the step of setting it aside that it is given. It
// prints "told" when the user is told and "open" once the new cache is
// open, should it get that far.
//
//   disk_set_aside_child <user folder> <step: 0 = none>

#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "base/logging.h"
#include "core/cache/cache_manager.h"
#include "core/cache/photo_db_rescue.h"
#include "core/runtime/brindle_thread.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: disk_set_aside_child <user folder> <step>\n");
    return 2;
  }
  logging::SetLogToStderr(false);
  const FilePath folder(argv[1]);
  const int kill_at = atoi(argv[2]);
  BrindleThread db_thread(BrindleThread::DB);
  if (!db_thread.Start()) return 1;
  cache::CacheManager manager(folder, folder.Append("data"));
  manager.SetNoticeSink([](const scoped_refptr<cache::CacheNotice>&) {
    printf("told\n");
    fflush(stdout);
  });
  manager.SetSetAsideObserver([kill_at](cache::SetAsideStep step) {
    if (static_cast<int>(step) + 1 == kill_at) kill(getpid(), SIGKILL);
  });
  const bool stored = manager.Flush();
  printf(stored ? "open\n" : "closed\n");
  fflush(stdout);
  manager.Final();
  return 0;
}
