/*
 * Reads from the live widgets what the main window's photo page shows, so that a test can poll it
 * and pick points to click. ScreenFilled builds on ScreenPhotos, and TileOf on VisibleTiles.
 * Nothing is kept between calls, so an answer holds only until the page next scrolls, lays out or
 * changes.
 */
#include "tests/gui_e2e/photo_screen.h"

#include <QRect>
#include <QString>
#include <QTest>
#include <QWidget>

#include "brindle/data/gui_data_manager.h"
#include "brindle/data/thumb_cache.h"
#include "brindle/gui/albums/grid_items.h"
#include "brindle/gui/albums/photo_list_page.h"
#include "brindle/gui/controls/scroll/extensive_scroll_view.h"
#include "brindle/gui/controls/tree/tree_view.h"
#include "brindle/gui/frame/left_view_album_item.h"
#include "brindle/gui/list/list_geometry.h"
#include "brindle/gui/list/list_layout.h"
#include "brindle/gui/photo_view/photo_overlay_view.h"
#include "brindle/gui/view_ids.h"
#include "brindle/gui/view_registry.h"
#include "brindle/shell/program_root.h"
#include "tests/gui_e2e/program_test.h"

namespace e2e {

PhotoListPage* ShownPhotoPage() { return VisibleChild<PhotoListPage>(); }

std::vector<UniqueID> ScreenPhotos(const UniqueID& album, size_t count) {
  std::vector<UniqueID> photos;
  PhotoListPage* page = ShownPhotoPage();
  if (!page || page->album_id() != album || page->photo_ids().size() != count) return photos;
  ScrollingListCtrl* list = page->list();
  // While a layout is pending the geometry may still describe the earlier entries, so the caller
  // gets an empty result and asks again.
  if (!list || list->layout_pending()) return photos;
  const ListGeometry& geometry = list->list_layout()->geometry();
  // The entry count must match too, because the loop below uses geometry indexes directly as
  // indexes into photo_ids().
  if (geometry.entry_count() != static_cast<int>(count)) return photos;
  QWidget* viewport = page->scroll_view()->viewport();
  // The viewport is mapped into list coordinates and clipped to the list. With the list scrolled
  // up by 500 pixels in a viewport 800 high, the band runs from 500 to 1299.
  const QRect shown = QRect(list->mapFrom(viewport, QPoint(0, 0)), viewport->size()) & list->rect();
  if (shown.isEmpty()) return photos;
  int first = 0;
  int last = 0;
  // QRect::bottom() is the last row inside the rectangle, so one is added to get an exclusive end:
  // 1299 becomes 1300. The entries come back half-open as well, with last left out.
  geometry.EntriesInBand(shown.top(), shown.bottom() + 1, &first, &last);
  for (int i = first; i < last; ++i) photos.push_back(page->photo_ids()[i]);
  return photos;
}

bool ScreenFilled(const UniqueID& album, size_t count) {
  const std::vector<UniqueID> photos = ScreenPhotos(album, count);
  // No photos means "not ready" rather than "nothing to wait for", so an album with a count of 0
  // is never reported as filled.
  if (photos.empty()) return false;
  ThumbCache* cache = root()->modules()->GetThumbCache();
  for (const UniqueID& photo : photos)
    if (cache->PeekPhotoThumbnail(photo).isNull()) return false;
  return true;
}

bool FindOwnAlbumRow(const UniqueID& album, TreeView** tree, QPoint* point) {
  LeftViewAlbumItem* mine = dynamic_cast<LeftViewAlbumItem*>(
      FindVisible(QStringLiteral("left.albums.%1").arg(ALBUM_LIST_MINE)));
  TreeViewItem* row = mine ? mine->FindAlbumRow(album) : nullptr;
  if (!row) return false;
  TreeView* view = mine->tree()->tree_view();
  // Finds the row by hit testing down the middle column in steps of two pixels. The first hit is
  // returned, so the point lies near the row's upper edge, in the tree view's coordinates. The
  // outputs are written only on success.
  for (int y = 0; y < view->height(); y += 2) {
    int part = 0;
    if (view->GetItemAt(QPoint(view->width() / 2, y), &part) == row) {
      *tree = view;
      *point = QPoint(view->width() / 2, y);
      return true;
    }
  }
  return false;
}

std::vector<PhotoGridItem*> VisibleTiles(PhotoListPage* page) {
  std::vector<PhotoGridItem*> tiles;
  QWidget* viewport = page->scroll_view()->viewport();
  const QRect view(viewport->mapToGlobal(QPoint(0, 0)), viewport->size());
  // The list paints its tiles (their widgets are hidden but for the hot
  // one): a tile of an entry now, in view, is seen.
  if (!page->list()->isVisible()) return tiles;
  for (PhotoGridItem* tile : page->list()->findChildren<PhotoGridItem*>()) {
    // A tile widget can be a child of the list without standing for a current entry; those have a
    // negative index and are skipped.
    if (page->list()->IndexOfItem(tile) < 0) continue;
    if (QRect(tile->mapToGlobal(QPoint(0, 0)), tile->size()).intersects(view))
      tiles.push_back(tile);
  }
  return tiles;
}

PhotoGridItem* TileOf(PhotoListPage* page, const UniqueID& photo) {
  for (PhotoGridItem* tile : VisibleTiles(page))
    if (tile->photo_id() == photo) return tile;
  return nullptr;
}

void DoubleClick(QWidget* widget) {
  const QPoint point = widget->rect().center();
  QTest::mouseMove(widget, point);
  QTest::mousePress(widget, Qt::LeftButton, Qt::NoModifier, point);
  QTest::mouseRelease(widget, Qt::LeftButton, Qt::NoModifier, point);
  QTest::mouseDClick(widget, Qt::LeftButton, Qt::NoModifier, point);
  QTest::mouseRelease(widget, Qt::LeftButton, Qt::NoModifier, point);
}

PhotoOverlayView* Overlay() {
  return qobject_cast<PhotoOverlayView*>(root()->views()->GetView(VIEW_ID_PHOTO_OVERLAY));
}

}  // namespace e2e
