#ifndef BRINDLE_SHELL_FONT_WARMUP_H_
#define BRINDLE_SHELL_FONT_WARMUP_H_

#include <thread>

#include "base/basictypes.h"

// Reads the installed fonts into Qt's font database on a thread of its own
// while thread 0 goes on starting the program: the fonts' configuration and
// list are the largest part of the work before the first window is painted,
// and none of it needs thread 0. Qt guards its font database with a lock, so
// a thread 0 that asks for a font first waits for the reading under way
// instead of reading the fonts a second time, and gets the same answers as
// without this.
//
// Made once the QGuiApplication exists and ended before it is destroyed (a
// local declared after the application); the end waits for the reading.
class FontWarmup {
 public:
  FontWarmup();
  ~FontWarmup();

 private:
  std::thread thread_;

  DISALLOW_COPY_AND_ASSIGN(FontWarmup);
};

#endif  // BRINDLE_SHELL_FONT_WARMUP_H_
