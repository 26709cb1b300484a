#ifndef CORE_NET_SQLITE_PERSISTENT_COOKIE_STORE_H_
#define CORE_NET_SQLITE_PERSISTENT_COOKIE_STORE_H_

// Keeps the cookie engine's persistent cookies in the SQLite file "Cookies"
// (created owner-only: the cookies carry session secrets).
//
// Every database call runs on one thread: the one whose loop the store is
// given (or, by default, the thread that creates the store; in the program
// the network thread). Load may be called from another thread; it then waits
// for that thread. Changes are written in batches: 30 s after the first
// change of a batch, at once when the 512th change is queued, and whatever
// is left when the store is destroyed.

#include <memory>
#include <string>
#include <vector>

#include "base/basictypes.h"
#include "base/file_path.h"
#include "base/location.h"
#include "base/once_closure.h"
#include "base/ref_counted.h"
#include "core/net/cookie_monster.h"

namespace base {
class MessageLoopProxy;
}  // namespace base

namespace net {

class SQLitePersistentCookieStore : public CookieMonster::PersistentCookieStore {
 public:
  // Where the backend runs its database work and its delayed commits. The
  // program uses a message loop; tests use a runner whose clock they drive.
  class TaskRunner : public base::RefCountedThreadSafe<TaskRunner> {
   public:
    // Takes the closure; false (closure destroyed unrun) when it cannot run
    // any more.
    virtual bool PostDelayedTask(const tracked_objects::Location& from_here,
                                 base::OnceClosure closure, int64 delay_ms) = 0;
    virtual bool RunsTasksOnCurrentThread() = 0;

   protected:
    friend class base::RefCountedThreadSafe<TaskRunner>;
    virtual ~TaskRunner() {}
  };

  // A runner over a message loop.
  static scoped_refptr<TaskRunner> RunnerForLoop(scoped_refptr<base::MessageLoopProxy> loop);

  static constexpr int kCurrentVersionNumber = 4;
  static constexpr int kCompatibleVersionNumber = 3;
  static constexpr int64 kCommitIntervalMs = 30 * 1000;
  static constexpr size_t kCommitAfterBatchSize = 512;

  // Database work on the loop of the creating thread. Touches no file.
  explicit SQLitePersistentCookieStore(const FilePath& path);
  // Database work on |runner|.
  SQLitePersistentCookieStore(const FilePath& path, scoped_refptr<TaskRunner> runner);

  // CookieMonster::PersistentCookieStore.
  bool Load(std::vector<std::unique_ptr<CookieMonster::CanonicalCookie>>* cookies) override;
  void AddCookie(const CookieMonster::CanonicalCookie& cc) override;
  void TouchCookie(const CookieMonster::CanonicalCookie& cc) override;
  void RemoveCookie(const CookieMonster::CanonicalCookie& cc) override;

  // Database times: microseconds since 1601-01-01 00:00:00 UTC.
  static int64 ToDatabaseTime(const base::Time& time);
  static base::Time FromDatabaseTime(int64 value);

  class Backend;

 private:
  ~SQLitePersistentCookieStore() override;

  scoped_refptr<Backend> backend_;

  DISALLOW_COPY_AND_ASSIGN(SQLitePersistentCookieStore);
};

}  // namespace net

#endif  // CORE_NET_SQLITE_PERSISTENT_COOKIE_STORE_H_
