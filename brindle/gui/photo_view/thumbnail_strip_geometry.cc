#include "brindle/gui/photo_view/thumbnail_strip_geometry.h"

#include <algorithm>

namespace strip_geometry {

namespace {

// The band and buttons are laid out as a 902 pixel wide block; the band
// starts 68 pixels into it.
const int kBlockWidth = 902;
const int kBandOffset = 68;

}  // namespace

int BandLeft(int width) {
  const int edge = (width - kBlockWidth) / 2;
  if (edge < -kBandOffset) return 0;
  return edge + kBandOffset;
}

int SlotX(int band_left, int slot) { return band_left + 4 + kSlotPitch * slot; }

void VisibleRange(int index, int count, int* before, int* after) {
  if (count <= 0 || index < 0 || index >= count) {
    *before = 0;
    *after = 0;
    return;
  }
  const int shown = std::min(count, kSlotCount);
  // The current photo in the middle slot where the window has photos on
  // both sides; pushed toward an end where it has not.
  const int first = std::clamp(index - kCurrentSlot, 0, count - shown);
  *before = index - first;
  *after = first + shown - 1 - index;
}

int HitTest(int x, int y, int width, int index, int count) {
  if (y < kThumbnailTop || y > kThumbnailBottom || count <= 0) return -1;
  // Truncation toward zero: the 46 pixels left of slot 0 count as slot 0.
  const int slot = (x - (BandLeft(width) + 4)) / kSlotPitch;
  int before = 0;
  int after = 0;
  VisibleRange(index, count, &before, &after);
  if (slot < 0 || slot > before + after) return -1;
  const int k = index - before + slot;
  if (k < 0 || k >= count) return -1;
  return k;
}

int PreviousButtonX(int band_left, int button_width) { return band_left + 781 - 2 * button_width; }

int NextButtonX(int band_left, int button_width) { return band_left + 781 - button_width; }

int AdjacentAlbumDirection(int x, int width) {
  const int edge = (width - kBlockWidth) / 2;
  if (x <= edge + kBandOffset || x >= edge + 779) return 0;
  return x < edge + 423 ? -1 : 1;
}

}  // namespace strip_geometry
