// What a user sees of an album's photo page in the whole program, for the
// fault stretches and the whole-program benchmark: the page shown, whether
// every tile on screen has its picture, and the album's row in the left
// panel to click.

#ifndef TESTS_GUI_E2E_PHOTO_SCREEN_H_
#define TESTS_GUI_E2E_PHOTO_SCREEN_H_

#include <cstddef>

#include <QPoint>

#include "core/unique_id.h"

class PhotoListPage;
class TreeView;

namespace e2e {

// The photo page shown in the main window, else null.
PhotoListPage* ShownPhotoPage();

// Whether |album|'s page is shown with its |count| photos laid out and
// every tile on screen has its thumbnail.
bool ScreenFilled(const UniqueID& album, size_t count);

// The album's row in "我的相册" of the left panel: the tree and the point
// to click; false while the row is not there or not on screen.
bool FindOwnAlbumRow(const UniqueID& album, TreeView** tree, QPoint* point);

}  // namespace e2e

#endif  // TESTS_GUI_E2E_PHOTO_SCREEN_H_
