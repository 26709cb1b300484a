#ifndef BRINDLE_GUI_PHOTO_VIEW_THUMBNAIL_STRIP_GEOMETRY_H_
#define BRINDLE_GUI_PHOTO_VIEW_THUMBNAIL_STRIP_GEOMETRY_H_

// Where the thumbnail strip of the photo detail draws: a band of 15 slots,
// 47 pixels apart, centred in the strip. The band shows a run of the slide
// show's window from its first slot on: the current photo in slot 7 with
// seven before and after it, or, near an end of the album, the first or
// last fifteen photos with the current one where it falls among them, so
// that the band holds no empty slot while the album has photos to fill it.
namespace strip_geometry {

const int kSlotCount = 15;
const int kCurrentSlot = 7;
const int kSlotPitch = 47;
const int kThumbnailSize = 45;
const int kBandWidth = 711;
const int kThumbnailTop = 5;
const int kThumbnailBottom = 50;

// The band's left edge in a strip `width` wide (0 for a narrow strip).
int BandLeft(int width);
// The left edge of slot `slot` (0 to 14).
int SlotX(int band_left, int slot);
// How many thumbnails show before and after the current one (14 at most
// together) for a window of `count` ids whose current one is at `index`;
// the first of them stands in slot 0.
void VisibleRange(int index, int count, int* before, int* after);
// The window index of the thumbnail at (x, y), or -1.
int HitTest(int x, int y, int width, int index, int count);
// Where the navigation buttons go: the right edges of "previous" and "next"
// both end at the band's right end plus 70 pixels.
int PreviousButtonX(int band_left, int button_width);
int NextButtonX(int band_left, int button_width);
// A press on the band outside any thumbnail: -1 for the previous album, 1
// for the next one, 0 outside the band.
int AdjacentAlbumDirection(int x, int width);

}  // namespace strip_geometry

#endif  // BRINDLE_GUI_PHOTO_VIEW_THUMBNAIL_STRIP_GEOMETRY_H_
