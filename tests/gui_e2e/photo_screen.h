// What a user sees of an album's photo page in the whole program, for the
// day's and the fault stretches and the whole-program benchmark: the page
// shown, whether every tile on screen has its picture, the album's row in
// the left panel to click, the tiles in view, and the photo detail.

#ifndef TESTS_GUI_E2E_PHOTO_SCREEN_H_
#define TESTS_GUI_E2E_PHOTO_SCREEN_H_

#include <cstddef>
#include <vector>

#include <QPoint>

#include "core/runtime/unique_id.h"

class ImageDisplayView;
class PhotoGridItem;
class PhotoListPage;
class PhotoOverlayView;
class QWidget;
class TreeView;

namespace e2e {

// The photo page shown in the main window, else null.
PhotoListPage* ShownPhotoPage();

// Whether |album|'s page is shown with its |count| photos laid out and
// every tile on screen has its thumbnail.
bool ScreenFilled(const UniqueID& album, size_t count);

// The photos of the tiles on screen, in screen order, once |album|'s page is
// shown with its |count| photos laid out; else none.
std::vector<UniqueID> ScreenPhotos(const UniqueID& album, size_t count);

// The album's row in "我的相册" of the left panel: the tree and the point
// to click; false while the row is not there or not on screen.
bool FindOwnAlbumRow(const UniqueID& album, TreeView** tree, QPoint* point);

// The tiles of |page| inside its viewport now; the one of |photo|, else null.
std::vector<PhotoGridItem*> VisibleTiles(PhotoListPage* page);
PhotoGridItem* TileOf(PhotoListPage* page, const UniqueID& photo);

// A double click as the window system delivers it: press, release, the
// second press as a double click, release.
void DoubleClick(QWidget* widget);

// The photo detail's overlay, null before the main window made it.
PhotoOverlayView* Overlay();

}  // namespace e2e

#endif  // TESTS_GUI_E2E_PHOTO_SCREEN_H_
