#include "brindle/shell/font_warmup.h"

#include <pthread.h>

#include <QFontDatabase>
#include <QGuiApplication>

#include "base/logging.h"

FontWarmup::FontWarmup() {
  if (!QGuiApplication::instance()) {
    CHECK(false);
    return;
  }
  thread_ = std::thread([] {
    pthread_setname_np(pthread_self(), "FontWarmup");
    // Listing the families makes Qt read the configuration and every
    // installed font; what it read stays for the process.
    QFontDatabase::families();
  });
}

FontWarmup::~FontWarmup() {
  if (thread_.joinable()) thread_.join();
}
