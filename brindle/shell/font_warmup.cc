#include "brindle/shell/font_warmup.h"

#include <fontconfig/fontconfig.h>
#include <pthread.h>

#include <QFontDatabase>
#include <QGuiApplication>

#include "base/logging.h"

FontWarmup::FontWarmup() : thread_([this] { Run(); }) {}

FontWarmup::~FontWarmup() { Finish(); }

void FontWarmup::ApplicationReady() {
  CHECK(QGuiApplication::instance());
  std::lock_guard<std::mutex> hold(lock_);
  if (step_ != Step::kWaiting) return;
  step_ = Step::kFilling;
  changed_.notify_all();
}

void FontWarmup::Finish() {
  {
    std::lock_guard<std::mutex> hold(lock_);
    step_ = Step::kFinished;
    changed_.notify_all();
  }
  if (thread_.joinable()) thread_.join();
}

void FontWarmup::Run() {
  pthread_setname_np(pthread_self(), "FontWarmup");
  // fontconfig keeps the configuration for the process; Qt's first font
  // use finds it read.
  FcInit();
  {
    std::unique_lock<std::mutex> hold(lock_);
    changed_.wait(hold, [this] { return step_ != Step::kWaiting; });
    if (step_ != Step::kFilling) return;
  }
  // Listing the families makes Qt read every installed font into its
  // database, which stays for the application's life. Finish() waits for
  // it, so the application outlives it.
  QFontDatabase::families();
}
