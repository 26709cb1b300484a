#ifndef BRINDLE_DATA_SHARP_SCREEN_H_
#define BRINDLE_DATA_SHARP_SCREEN_H_

// One view's part in the sharper tile pictures of the thumbnail cache (see
// SharpTiles): the tiles of one kind it shows now and the density it shows
// them at, told to the cache, and what its tiles draw.
//
//   SharpScreen sharp(cache, this, SharpTiles::Kind::kPhoto, QSize(130, 130));
//   sharp.Show(photos_on_screen, devicePixelRatioF());   // at each scroll
//   sharp.Clear();                                       // hidden
//   QImage picture = sharp.Find(photo, pixels);  // null: draw the thumbnail
//   if (sharp.IsStale(pixels)) ...tell the tiles on screen again
//
// A view shows its tiles only while it is visible: a hidden view, or one
// going, shows none (Clear; the destructor does it too). UI thread only.

#include <vector>

#include <QImage>
#include <QSize>

#include "base/basictypes.h"
#include "brindle/data/sharp_tiles.h"
#include "core/runtime/unique_id.h"

class ThumbCache;

class SharpScreen {
 public:
  // Tiles of |kind| whose picture's place is |place| logical pixels, shown
  // by |owner| (only compared); |cache| (not owned) outlives this.
  SharpScreen(ThumbCache* cache, const void* owner, SharpTiles::Kind kind, const QSize& place);
  ~SharpScreen();

  // The tiles shown now, in screen order, on a screen of |ratio| device
  // pixels a pixel; an empty list when none shows.
  void Show(const std::vector<UniqueID>& ids, qreal ratio);
  // Shows none (the view hid or goes).
  void Clear();

  // The sharper picture of the tile of |id| for a place of |pixels| device
  // pixels, or null (draw the thumbnail or cover). Asks for nothing.
  QImage Find(const UniqueID& id, const QSize& pixels) const;
  // Whether a tile painted into |pixels| device pixels was painted at
  // another density than the cache was last told (the window moved to
  // another screen): the view tells its tiles on screen again.
  bool IsStale(const QSize& pixels) const;

  const QSize& place() const { return place_; }

 private:
  ThumbCache* const cache_;
  const void* const owner_;
  const SharpTiles::Kind kind_;
  const QSize place_;
  // The place in device pixels the cache was last told (empty: none).
  QSize pixels_;

  DISALLOW_COPY_AND_ASSIGN(SharpScreen);
};

#endif  // BRINDLE_DATA_SHARP_SCREEN_H_
