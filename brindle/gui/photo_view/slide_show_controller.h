#ifndef BRINDLE_GUI_PHOTO_VIEW_SLIDE_SHOW_CONTROLLER_H_
#define BRINDLE_GUI_PHOTO_VIEW_SLIDE_SHOW_CONTROLLER_H_

#include <functional>
#include <vector>

#include "base/basictypes.h"
#include "base/observer_list.h"
#include "base/weak_ptr.h"
#include "brindle/gui/frame/main_ui_interfaces.h"
#include "core/runtime/unique_id.h"

class AlbumsModel;

// Told about the photo detail's current photo. Called synchronously, in the
// order the observers were added.
class SlideShowObserver {
 public:
  // Before the current photo changes; the ids are the new ones.
  virtual void OnSlideShowWillChange(const UniqueID& album, const UniqueID& photo) {}
  virtual void OnSlideShowChanged(const UniqueID& album, const UniqueID& photo) {}
  // `photo` left the window because the window was trimmed.
  virtual void OnPhotoDropped(const UniqueID& photo) {}
  // A photo was removed from the window.
  virtual void OnPhotoRemoved() {}

 protected:
  virtual ~SlideShowObserver() {}
};

// Which photo of which album the photo detail shows, and a window of the
// album's ids around it: up to 20 on each side when a photo is opened, topped
// up by 20 when the current photo comes within 7 of an end of the window
// (the far side is then trimmed to 20 ids beyond the current photo). UI
// thread only.
//
// The program's one is made by the shell's composition root over the albums
// model and handed to the photo detail's views in their page context; the
// views observe it through a weak pointer (they may outlive it in a test's
// tear-down).
class SlideShowController : public SlideShowInterface {
 public:
  // Up to `before_count` ids before `photo` and `after_count` after it, in
  // album order, appended to the vectors; nothing when the album does not
  // hold the photo or its list has not arrived.
  typedef std::function<void(const UniqueID& album, const UniqueID& photo,
                             std::vector<UniqueID>* before, std::vector<UniqueID>* after,
                             int before_count, int after_count)>
      NeighbourSource;

  static const int kLoadCount = 20;
  static const int kRefillDistance = 7;

  // A null source finds no neighbours.
  explicit SlideShowController(NeighbourSource source = NeighbourSource());
  // Neighbours from |albums| (not owned; it outlives the controller; may be
  // null, which finds none).
  explicit SlideShowController(AlbumsModel* albums);
  ~SlideShowController() override;

  base::WeakPtr<SlideShowController> GetWeakPtr() { return weak_factory_.GetWeakPtr(); }

  void AddObserver(SlideShowObserver* observer);
  void RemoveObserver(SlideShowObserver* observer);

  void SetCurrent(const UniqueID& album, const UniqueID& photo) override;
  // False when `index` is outside the window or is the current index.
  bool MoveTo(int index);
  // False when `photo` is not in the window or is the current photo.
  bool RemovePhoto(const UniqueID& photo);
  // Back to no album: ids all bits set, window empty, both "more" flags set
  // (the index stays).
  void Reset();

  bool IsAtFirst() const;
  bool IsAtLast() const;

  const UniqueID& album() const { return album_; }
  const UniqueID& photo() const { return photo_; }
  int index() const { return index_; }
  const std::vector<UniqueID>& window() const { return window_; }
  bool more_before() const { return more_before_; }
  bool more_after() const { return more_after_; }

 private:
  void GetNeighbours(const UniqueID& photo, std::vector<UniqueID>* before,
                     std::vector<UniqueID>* after, int before_count, int after_count);

  NeighbourSource source_;
  UniqueID album_;
  UniqueID photo_;
  int index_ = 0;
  std::vector<UniqueID> window_;
  bool more_before_ = true;
  bool more_after_ = true;
  ObserverList<SlideShowObserver> observers_;
  base::WeakPtrFactory<SlideShowController> weak_factory_{this};

  DISALLOW_COPY_AND_ASSIGN(SlideShowController);
};

#endif  // BRINDLE_GUI_PHOTO_VIEW_SLIDE_SHOW_CONTROLLER_H_
