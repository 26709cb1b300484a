#ifndef BRINDLE_SHELL_FONT_WARMUP_H_
#define BRINDLE_SHELL_FONT_WARMUP_H_

#include <condition_variable>
#include <mutex>
#include <thread>

#include "base/basictypes.h"

// Reads the installed fonts on a thread of its own while thread 0 goes on
// starting the program: the font configuration and the list of fonts are the
// largest part of the work before the first window is painted, and none of it
// needs thread 0.
//
// Made before the QGuiApplication: it reads fontconfig's configuration at
// once (Qt reads none while its application is made). ApplicationReady()
// then lets it fill Qt's font database. Qt guards that database with a lock,
// so a thread 0 that asks for a font first waits for the filling under way
// instead of reading the fonts a second time, and every answer is the one it
// would be without this. Finish() (or the destructor) waits for the thread;
// it must be called before the application is destroyed.
class FontWarmup {
 public:
  FontWarmup();
  ~FontWarmup();

  void ApplicationReady();
  void Finish();

 private:
  enum class Step {
    kWaiting,   // for the application (the configuration read meanwhile)
    kFilling,   // Qt's database, told to
    kFinished,  // told to end before or after filling
  };

  void Run();

  std::mutex lock_;
  std::condition_variable changed_;
  Step step_ = Step::kWaiting;
  std::thread thread_;

  DISALLOW_COPY_AND_ASSIGN(FontWarmup);
};

#endif  // BRINDLE_SHELL_FONT_WARMUP_H_
