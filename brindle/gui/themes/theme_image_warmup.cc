/*
 * Decodes theme images ahead of need on one background thread and hands each over at most once.
 * Take() moves a finished image out, waits for one being decoded, or claims a waiting one so that
 * the worker skips it. One lock guards these states.
 */
#include "brindle/gui/themes/theme_image_warmup.h"

#include <pthread.h>

#include "brindle/gui/themes/brindle_theme_provider.h"

ThemeImageWarmup::ThemeImageWarmup(const std::vector<ThemeImage>& images) {
  for (const ThemeImage& image : images) {
    // Ids 3, 0, 3 queue 3 once.
    if (image.is_none() || states_.count(image.id)) continue;
    order_.push_back(image.id);
    states_[image.id] = State::kWaiting;
  }
  // Started last: the worker reads order_ without the lock, so the list must be complete.
  thread_ = std::thread([this] { Run(); });
}

ThemeImageWarmup::~ThemeImageWarmup() { Finish(); }

bool ThemeImageWarmup::Take(int id, QImage* image) {
  std::unique_lock<std::mutex> hold(lock_);
  auto it = states_.find(id);
  if (it == states_.end()) return false;
  changed_.wait(hold, [&] { return it->second != State::kDecoding; });
  if (it->second != State::kDecoded) {
    // Not reached (or stopped before it): the caller is quicker.
    it->second = State::kGone;
    return false;
  }
  it->second = State::kGone;
  auto made = decoded_.find(id);
  *image = std::move(made->second);
  decoded_.erase(made);
  return true;
}

void ThemeImageWarmup::Finish() {
  {
    std::lock_guard<std::mutex> hold(lock_);
    finishing_ = true;
  }
  // Joined with the lock released, since the worker needs it to store the image in hand; later ids
  // stay undecoded.
  if (thread_.joinable()) thread_.join();
}

int ThemeImageWarmup::decoded_count() {
  std::lock_guard<std::mutex> hold(lock_);
  return decoded_count_;
}

void ThemeImageWarmup::WaitForDecodingForTesting() {
  std::unique_lock<std::mutex> hold(lock_);
  changed_.wait(hold, [this] { return ended_; });
}

void ThemeImageWarmup::Run() {
  pthread_setname_np(pthread_self(), "ThemeImages");
  DecodeAll();
  std::lock_guard<std::mutex> hold(lock_);
  ended_ = true;
  changed_.notify_all();
}

void ThemeImageWarmup::DecodeAll() {
  for (int id : order_) {
    {
      std::lock_guard<std::mutex> hold(lock_);
      if (finishing_) return;
      if (states_[id] != State::kWaiting) continue;
      states_[id] = State::kDecoding;
    }
    // Decoded outside the lock, so that Take() for another id need not wait.
    QImage image = BrindleThemeProvider::DecodeImage(id);
    std::lock_guard<std::mutex> hold(lock_);
    decoded_[id] = std::move(image);
    states_[id] = State::kDecoded;
    ++decoded_count_;
    changed_.notify_all();
  }
}
