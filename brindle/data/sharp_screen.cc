/*
 * Ties one view to the shared thumbnail cache: Show and Clear replace the tiles told under the
 * view's owner pointer, and Find reads back what the cache keeps.
 */
#include "brindle/data/sharp_screen.h"

#include "brindle/data/thumb_cache.h"

SharpScreen::SharpScreen(ThumbCache* cache, const void* owner, SharpTiles::Kind kind,
                         const QSize& place)
    : cache_(cache), owner_(owner), kind_(kind), place_(place) {}

SharpScreen::~SharpScreen() { Clear(); }

void SharpScreen::Show(const std::vector<UniqueID>& ids, qreal ratio) {
  // Rounded by the same function the cache uses, so IsStale compares equal sizes as equal.
  pixels_ = SharpTiles::DevicePixels(place_, ratio);
  if (cache_) cache_->SetSharpTiles(owner_, kind_, ids, place_, ratio);
}

void SharpScreen::Clear() {
  if (cache_) cache_->SetSharpTiles(owner_, kind_, {}, QSize(), 1.0);
}

QImage SharpScreen::Find(const UniqueID& id, const QSize& pixels) const {
  return cache_ ? cache_->PeekSharpPicture(kind_, id, pixels) : QImage();
}

bool SharpScreen::IsStale(const QSize& pixels) const {
  return !pixels_.isEmpty() && pixels != pixels_;
}
