// What the thumbnail cache tests share: the cache's work run on the test's
// own thread (at once, or held until the test lets it run), a module
// factory that gives the GUI data manager such a cache, and an observer that
// writes what the cache reports into a log.

#ifndef TESTS_THUMBNAILS_THUMB_TEST_SUPPORT_H_
#define TESTS_THUMBNAILS_THUMB_TEST_SUPPORT_H_

#include <deque>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "brindle/data/gui_data_manager.h"
#include "brindle/data/thumb_cache.h"
#include "brindle/data/thumb_workers.h"

namespace thumb_test {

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

// Gives the next GUI data manager a cache whose work goes to |queue| (null:
// the program's threads). Made before the test's first GetInstance.
class ThumbModules : public GuiDataManager::ModuleFactory {
 public:
  explicit ThumbModules(std::shared_ptr<WorkQueue> queue) : queue_(std::move(queue)) {
    GuiDataManager::SetModuleFactoryForTesting(this);
  }
  ~ThumbModules() override { GuiDataManager::SetModuleFactoryForTesting(nullptr); }

  ThumbCache* CreateThumbCache() override {
    if (!queue_) return new ThumbCache;
    std::shared_ptr<WorkQueue> queue = queue_;
    return new ThumbCache([queue]() { return std::make_unique<QueueWorkers>(queue); });
  }

 private:
  std::shared_ptr<WorkQueue> queue_;
};

// Writes every report as "thumb(album, photo, 130x130)", "cover(album)",
// "image(photo, WxH)", "failed(photo, display or original)",
// "rotated(photo, WxH or empty, degrees)", ids as the low half.
class ObserverLog : public ThumbCacheObserver {
 public:
  void OnAlbumThumbnailReady(const UniqueID& album) override {
    entries.push_back("cover(" + Text(album) + ")");
  }
  void OnPhotoThumbnailReady(const UniqueID& album, const UniqueID& photo,
                             const QImage& thumbnail) override {
    entries.push_back("thumb(" + Text(album) + ", " + Text(photo) + ", " + Size(thumbnail) + ")");
  }
  void OnPhotoImageReady(const UniqueID& photo, const QImage& image) override {
    entries.push_back("image(" + Text(photo) + ", " + Size(image) + ")");
    last_image = image;
  }
  void OnPhotoImageFailed(const UniqueID& photo, bool original) override {
    entries.push_back("failed(" + Text(photo) + ", " + (original ? "original" : "display") + ")");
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
  QImage last_image;
};

}  // namespace thumb_test

#endif  // TESTS_THUMBNAILS_THUMB_TEST_SUPPORT_H_
