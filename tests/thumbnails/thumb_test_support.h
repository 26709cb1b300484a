// What the thumbnail cache tests share: the cache's work run on the test's
// own thread (at once, or held until the test lets it run), a module
// factory that gives the GUI data manager such a cache, an observer that
// writes what the cache reports into a log, and a picture whose orientation
// can be read back.

#ifndef TESTS_THUMBNAILS_THUMB_TEST_SUPPORT_H_
#define TESTS_THUMBNAILS_THUMB_TEST_SUPPORT_H_

#include <cstdlib>
#include <deque>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "brindle/data/gui_data_manager.h"
#include "brindle/data/thumb_cache.h"
#include "brindle/data/thumb_workers.h"
#include "core/image/image_codec.h"

namespace thumb_test {

inline const QRgb kTopLeft = qRgb(220, 30, 30);
inline const QRgb kTopRight = qRgb(30, 200, 30);
inline const QRgb kBottomLeft = qRgb(30, 30, 220);
inline const QRgb kBottomRight = qRgb(230, 230, 40);

// A picture with four coloured quarters: its orientation can be read back.
inline QImage Quarters(int width, int height) {
  QImage image(width, height, QImage::Format_RGB32);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      bool right = x >= width / 2, bottom = y >= height / 2;
      image.setPixel(
          x, y, bottom ? (right ? kBottomRight : kBottomLeft) : (right ? kTopRight : kTopLeft));
    }
  }
  return image;
}

// Quarters(width, height) as a JPEG.
inline std::string QuartersJpeg(int width, int height) {
  std::string out;
  image_codec::EncodeJpeg(Quarters(width, height), 95, &out);
  return out;
}

inline bool Near(QRgb a, QRgb b) {
  return std::abs(qRed(a) - qRed(b)) < 24 && std::abs(qGreen(a) - qGreen(b)) < 24 &&
         std::abs(qBlue(a) - qBlue(b)) < 24;
}

// The colours at the centres of an image's quarters, as a short text: the
// picture as made reads "RGBY" (top left, top right, bottom left, bottom
// right).
inline std::string QuarterText(const QImage& image) {
  auto name = [](QRgb c) {
    if (Near(c, kTopLeft)) return "R";
    if (Near(c, kTopRight)) return "G";
    if (Near(c, kBottomLeft)) return "B";
    if (Near(c, kBottomRight)) return "Y";
    return "?";
  };
  if (image.isNull()) return "empty";
  const int w = image.width(), h = image.height();
  return std::string(name(image.pixel(w / 4, h / 4))) + name(image.pixel(3 * w / 4, h / 4)) +
         name(image.pixel(w / 4, 3 * h / 4)) + name(image.pixel(3 * w / 4, 3 * h / 4));
}

// The work the cache posts, run where it is posted: at once, or, while
// |hold| is set, kept in posting order until RunHeld or RunNext.
class WorkQueue {
 public:
  struct Item {
    bool image;      // display copy or original
    UniqueID photo;  // thumbnail work's photo
    base::OnceClosure work;
  };

  void Add(Item item) {
    ++posted_;
    if (hold) {
      held_.push_back(std::move(item));
      return;
    }
    std::move(item.work).Run();
  }
  // Runs the held work, oldest first (work it posts runs or is held as
  // |hold| says).
  void RunHeld() {
    std::deque<Item> items;
    items.swap(held_);
    for (Item& item : items) std::move(item.work).Run();
  }
  // Runs the oldest held item; false when none is held.
  bool RunNext() {
    if (held_.empty()) return false;
    Item item = std::move(held_.front());
    held_.pop_front();
    std::move(item.work).Run();
    return true;
  }
  size_t held() const { return held_.size(); }
  int posted() const { return posted_; }

  bool hold = false;

 private:
  std::deque<Item> held_;
  int posted_ = 0;
};

class QueueWorkers : public ThumbWorkers {
 public:
  explicit QueueWorkers(std::shared_ptr<WorkQueue> queue) : queue_(std::move(queue)) {}
  bool PostPhotoWork(const tracked_objects::Location&, const UniqueID& photo,
                     base::OnceClosure work) override {
    queue_->Add(WorkQueue::Item{false, photo, std::move(work)});
    return true;
  }
  bool PostImageWork(const tracked_objects::Location&, base::OnceClosure work) override {
    queue_->Add(WorkQueue::Item{true, UniqueID(), std::move(work)});
    return true;
  }

 private:
  std::shared_ptr<WorkQueue> queue_;
};

// Gives a GUI data manager (a test root's, through its options' module
// factory) a cache whose work goes to |queue| (null: the program's threads).
class ThumbModules : public GuiDataManager::ModuleFactory {
 public:
  explicit ThumbModules(std::shared_ptr<WorkQueue> queue) : queue_(std::move(queue)) {}

  ThumbCache* CreateThumbCache() override {
    if (!queue_) return new ThumbCache;
    std::shared_ptr<WorkQueue> queue = queue_;
    return new ThumbCache([queue]() { return std::make_unique<QueueWorkers>(queue); });
  }

 private:
  std::shared_ptr<WorkQueue> queue_;
};

// Writes every report as "thumb(album, photo, 130x130)", "cover(album)",
// "rotated(photo, WxH or empty, degrees)", and every answer to the asks
// made with ImageAnswer as "image(photo, WxH)" or "failed(photo, display or
// original)", ids as the low half.
class ObserverLog : public ThumbCacheObserver {
 public:
  void OnAlbumThumbnailReady(const UniqueID& album) override {
    entries.push_back("cover(" + Text(album) + ")");
  }
  void OnPhotoThumbnailReady(const UniqueID& album, const UniqueID& photo,
                             const QImage& thumbnail) override {
    entries.push_back("thumb(" + Text(album) + ", " + Text(photo) + ", " + Size(thumbnail) + ")");
    last_thumbnail = thumbnail;
  }
  // The answer to an ask of a display copy (|original| false) or an
  // original: an image, or a failure of that kind.
  ThumbCache::ImageCallback ImageAnswer(bool original) {
    return [this, original](const UniqueID& photo, const QImage& image) {
      if (image.isNull()) {
        entries.push_back("failed(" + Text(photo) + ", " + (original ? "original" : "display") +
                          ")");
        return;
      }
      entries.push_back("image(" + Text(photo) + ", " + Size(image) + ")");
      last_image = image;
    };
  }
  void OnPhotoThumbnailRotated(const UniqueID& photo, const QImage& thumbnail,
                               int32 degrees) override {
    entries.push_back("rotated(" + Text(photo) + ", " + Size(thumbnail) + ", " +
                      std::to_string(degrees) + ")");
  }

  std::string Joined() const {
    std::string text;
    for (const std::string& entry : entries) text += (text.empty() ? "" : "; ") + entry;
    return text;
  }
  void Clear() { entries.clear(); }

  static std::string Text(const UniqueID& id) { return std::to_string(id.low); }
  static std::string Size(const QImage& image) {
    return image.isNull() ? "empty"
                          : std::to_string(image.width()) + "x" + std::to_string(image.height());
  }

  std::vector<std::string> entries;
  QImage last_thumbnail;
  QImage last_image;
};

}  // namespace thumb_test

#endif  // TESTS_THUMBNAILS_THUMB_TEST_SUPPORT_H_
