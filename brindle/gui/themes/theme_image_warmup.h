#ifndef BRINDLE_GUI_THEMES_THEME_IMAGE_WARMUP_H_
#define BRINDLE_GUI_THEMES_THEME_IMAGE_WARMUP_H_

#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include <QImage>

#include "base/basictypes.h"
#include "brindle/gui/themes/theme_image.h"

// Decodes chosen theme images (the 1x drawings) on a thread of its own, in
// the order given, so that the UI thread finds them made when it first asks
// the theme provider for them. Made once the application exists: the
// decoding uses Qt's image readers, and a thread that touches Qt's objects
// before the application's own thread does would be taken for the main one.
//
// Take() hands an image over once: one decoded is moved out; one being
// decoded is waited for; one the thread has not reached yet is struck from
// its list and left to the caller, which decodes it itself, so no image is
// ever decoded twice and the UI thread never waits for an image it could
// decode at once. An image handed over is the one the provider would decode
// itself: the same resource, read the same way.
//
// Finish() (or the destructor) lets the image under way end, skips the rest
// and waits for the thread; it must be called before the application is
// destroyed. Take() after Finish() still hands over what was decoded.
class ThemeImageWarmup {
 public:
  explicit ThemeImageWarmup(const std::vector<ThemeImage>& images);
  ~ThemeImageWarmup();

  // True when |id| is answered here: |*image| is then the decoded image
  // (null when the resource has none). False: the caller decodes it.
  bool Take(int id, QImage* image);
  void Finish();

  // How many images the thread decoded (tests).
  int decoded_count();
  // Waits until the thread has gone through its list (tests).
  void WaitForDecodingForTesting();

 private:
  enum class State {
    kWaiting,   // in the list, not reached yet
    kDecoding,  // on the thread now
    kDecoded,   // made, not handed over yet
    kGone,      // handed over, or struck from the list by Take()
  };

  void Run();
  void DecodeAll();

  std::mutex lock_;
  std::condition_variable changed_;
  std::vector<int> order_;
  std::map<int, State> states_;
  std::map<int, QImage> decoded_;
  int decoded_count_ = 0;
  bool finishing_ = false;
  bool ended_ = false;
  std::thread thread_;

  DISALLOW_COPY_AND_ASSIGN(ThemeImageWarmup);
};

#endif  // BRINDLE_GUI_THEMES_THEME_IMAGE_WARMUP_H_
