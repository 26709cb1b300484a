/*
 * Works out where an album or photo tile puts its picture, frame, badge, hover bar and name, and
 * paints the tile from those places. Painting, hit testing and child placement share the same
 * geometry functions, so a change there moves them together. Tiles hold no picture: a paint asks
 * the source for one, crops it centrally and draws it. One hover bar belongs to the page and
 * passes between tiles by reparenting, so a tile must give it back before its own child widgets
 * are destroyed. An album tile also hosts the rename editor, which replaces the painted name while
 * open.
 */
#include "brindle/gui/albums/grid_items.h"

#include <algorithm>

#include <QFontMetrics>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>

#include "brindle/data/gui_data_records.h"
#include "brindle/gui/controls/button_strip_view.h"
#include "brindle/gui/controls/image_textfield.h"
#include "brindle/gui/paint_record.h"
#include "brindle/gui/paint_utils.h"
#include "brindle/gui/photo_paint.h"
#include "brindle/gui/themes/brindle_theme_provider.h"
#include "brindle/gui/themes/page_styles.h"
#include "brindle/gui/themes/theme_colors.h"
#include "brindle/gui/themes/theme_constants.h"

namespace {

const QImage& Image(BrindleThemeProvider& theme, const ThemeImage& image) {
  return *theme.GetImage(image);
}

}  // namespace

QRect GetCenteredAspectRect(const QSize& bitmap, int w, int h) {
  const int width = bitmap.width();
  const int height = bitmap.height();
  // Keeps the divisions below from a zero divisor; a null image, whose size is 0 by 0, also ends
  // here with an empty crop.
  if (w <= 0 || h <= 0 || width <= 0 || height <= 0) return QRect();
  // The side that runs out first sets the scale, so the crop never leaves the bitmap. A 300 by 200
  // bitmap at 130 : 100 gives min(2.0, 2.31) = 2.0, hence a crop of 260 by 200 at (20, 0).
  const double scale = std::min(static_cast<double>(height) / h, static_cast<double>(width) / w);
  const int crop_width = static_cast<int>(w * scale);
  const int crop_height = static_cast<int>(h * scale);
  return QRect((width - crop_width) / 2, (height - crop_height) / 2, crop_width, crop_height);
}

QRect GetCenteredAspectRect(const QImage& bitmap, int w, int h) {
  return GetCenteredAspectRect(bitmap.size(), w, h);
}

QRect GetCenteredSquareRect(const QSize& bitmap) {
  const int width = bitmap.width();
  const int height = bitmap.height();
  if (std::min(width, height) <= 0) return QRect(0, 0, 0, 0);
  // The shorter side becomes the square's side and the surplus is split on the longer one: 300 by
  // 200 gives a 200 square at (50, 0), 200 by 301 one at (0, 50), the odd pixel staying at the
  // bottom.
  if (height < width) return QRect((width - height) / 2, 0, height, height);
  return QRect(0, (height - width) / 2, width, width);
}

QRect GetCenteredSquareRect(const QImage& bitmap) { return GetCenteredSquareRect(bitmap.size()); }

GridItemGeometry GetAlbumItemGeometry(const QSize& size, bool hot) {
  const AlbumTileStyle& s = kAlbumTileStyle;
  GridItemGeometry geometry;
  // The cover's place comes from the style alone; the tile's size only affects the name and the
  // editor.
  geometry.image = QRect(s.image_x, s.image_y, s.image_width, s.image_height);
  if (hot) geometry.image.translate(0, -s.hot_raise);
  const QRect& r = geometry.image;
  // Frame and shade are taken from the image after the raise, so they follow it when the tile
  // turns hot.
  geometry.frame = QPoint(r.x() - s.frame_outset, r.y() - s.frame_outset);
  geometry.shade =
      QRect(r.x(), r.y() + r.height() - s.hover_bar_height, r.width(), s.hover_bar_height);
  // Already includes the raise whatever `hot` says, since the bar is only shown on a hot tile;
  // there it covers exactly the same rectangle as the shade.
  geometry.hover_bar =
      QRect(s.image_x, s.image_y - s.hot_raise + s.image_height - s.hover_bar_height, s.image_width,
            s.hover_bar_height);
  // Name and editor are measured up from the tile's bottom edge and ignore `hot`, so the text
  // stays still while the cover rises.
  geometry.label = QRect(s.image_x, size.height() - s.label_bottom, size.width() - 2 * s.image_x,
                         s.label_height);
  geometry.editor = QRect(s.image_x, size.height() - s.editor_bottom, size.width() - 2 * s.image_x,
                          s.label_height);
  return geometry;
}

GridItemGeometry GetPhotoItemGeometry(const QSize& size, bool hot) {
  const PhotoTileStyle& s = kPhotoTileStyle;
  GridItemGeometry geometry;
  // The picture fills what the insets and the caption leave. With an inset of 5 and a caption of
  // 20, a 130 by 145 tile gets a 120 by 120 picture that ends at 125, where the caption starts.
  geometry.image = QRect(s.inset, s.inset, size.width() - 2 * s.inset,
                         size.height() - s.inset - s.caption_height);
  if (hot) geometry.image.translate(0, -s.hot_raise);
  const QRect& r = geometry.image;
  geometry.frame = QPoint(r.x() - s.frame_outset, r.y() - s.frame_outset);
  geometry.shade =
      QRect(r.x(), r.y() + r.height() - s.hover_bar_height, r.width(), s.hover_bar_height);
  // Along the bottom of the risen picture.
  geometry.hover_bar =
      QRect(s.inset, size.height() - s.caption_height - s.hot_raise - s.hover_bar_height,
            size.width() - 2 * s.inset, s.hover_bar_height);
  geometry.label = QRect(s.inset, size.height() - s.caption_height, size.width() - 2 * s.inset,
                         s.caption_height);
  return geometry;
}

QPoint GetAlbumBadgePosition(const QRect& image, const QSize& badge) {
  const int outset = kAlbumTileStyle.badge_outset;
  // The caller passes the image already raised, so the badge rises too. With an image at x 10, 130
  // wide, a badge 20 wide and an outset of 4, x is 124 and the badge ends at 144, 4 past the
  // image.
  return QPoint(image.x() + image.width() - badge.width() + outset, image.y() - outset);
}

// HoverBarLender ---------------------------------------------------------------

HoverBarLender::HoverBarLender(ButtonStripView* bar) : bar_(bar) {}

// Does not detach the bar, because the lender does not record which item it serves; the item has
// to call TakeBack itself.
HoverBarLender::~HoverBarLender() {}

// The bar's parent is the only record of who holds it, so lenders of different items agree without
// knowing each other. The QPointer turns null if the bar is destroyed first, and then nobody holds
// it.
bool HoverBarLender::IsHeldBy(const QWidget* item) const {
  return bar_ && bar_->parentWidget() == item;
}

void HoverBarLender::Lend(QWidget* item, const QRect& bounds) {
  if (!bar_) return;
  // Takes the bar straight from another item if that one still has it. Qt hides a widget when its
  // parent changes, which is why show() must follow; raise() then puts it above the item's other
  // children.
  if (bar_->parentWidget() != item) bar_->setParent(item);
  bar_->setGeometry(bounds);
  bar_->show();
  bar_->raise();
}

void HoverBarLender::TakeBack(QWidget* item) {
  // The bar may have moved on to another item already; a late call from the former holder must not
  // pull it away from there.
  if (!IsHeldBy(item)) return;
  // Without a parent the bar would count as a window of its own, so it is hidden before it is
  // detached.
  bar_->hide();
  bar_->setParent(nullptr);
}

// GridItem ---------------------------------------------------------------------

GridItem::GridItem(BrindleThemeProvider& theme, ButtonStripView* hover_bar,
                   GridThumbnailSource* source)
    : theme_(theme), hover_bar_(hover_bar), source_(source) {}

// Must happen here, before the QWidget destructor deletes the children: the bar is owned by the
// page and would otherwise be deleted along with the tile.
GridItem::~GridItem() { hover_bar_.TakeBack(this); }

void GridItem::SetName(const std::wstring& name) {
  name_ = name;
  elided_name_.clear();
  // Marks the kept cut as stale; the width alone is compared, so a new name at the same width
  // would otherwise still show the old text.
  elided_width_ = -1;
  setToolTip(QString::fromStdWString(name));
  UpdateTile();
}

const QString& GridItem::GetElidedName(int width) const {
  // Only the last width is kept, so alternating between two widths would cut the name anew on each
  // call.
  if (width != elided_width_) {
    const QFont& font = theme_.GetDefaultFont();
    elided_name_ =
        QFontMetrics(font).elidedText(QString::fromStdWString(name_), Qt::ElideRight, width);
    elided_width_ = width;
  }
  return elided_name_;
}

void GridItem::PaintName(QPainter* painter, const QRect& label, QRgb color) {
  // A repaint that leaves the label untouched skips cutting and laying out the name.
  if (!PaintReaches(painter, label)) return;
  painter->setFont(theme_.GetDefaultFont());
  painter->setPen(QColor::fromRgba(color));
  name_layout_.Paint(painter, label, Qt::AlignCenter | Qt::TextSingleLine,
                     GetElidedName(label.width()));
}

void GridItem::ThumbnailChanged() { UpdateTile(); }

void GridItem::OnHotChanged(bool hot) {
  // Asks for the hot geometry explicitly, as the bar belongs on the raised picture. When the tile
  // cools, TakeBack does nothing if another tile has already borrowed the bar.
  if (hot)
    hover_bar_.Lend(this, GetGeometry(true).hover_bar);
  else
    hover_bar_.TakeBack(this);
  UpdateTile();
}

// AlbumGridItem ----------------------------------------------------------------

AlbumGridItem::AlbumGridItem(BrindleThemeProvider& theme, ButtonStripView* hover_bar,
                             GridThumbnailSource* source)
    : GridItem(theme, hover_bar, source) {}

AlbumGridItem::~AlbumGridItem() {}

GridItemGeometry AlbumGridItem::GetGeometry(bool hot) const {
  return GetAlbumItemGeometry(size(), hot);
}

void AlbumGridItem::SetAlbum(const AlbumRecord& record) {
  album_id_ = record.id;
  shared_out_ = record.type == Protobuf::LINKED_OUT;
  // Comes last because it also requests the repaint, by which time the id and the badge flag are
  // those of the new record.
  SetName(record.name);
}

bool AlbumGridItem::IsPointOnLabel(const QPoint& point) const {
  return GetAlbumItemGeometry(size(), IsHot()).label.contains(point);
}

void AlbumGridItem::BeginRename() {
  if (editor_) return;
  editor_ = new ImageTextfield(theme_, Image(theme_, kAlbumNameEditor),
                               ImageTextfield::STYLE_DEFAULT, this);
  // The name being edited keeps the face of the name it replaces.
  editor_->SetFieldFont(theme_.GetDefaultFont());
  editor_->setFocusPolicy(Qt::StrongFocus);
  editor_->SetMaxLength(kMaxNameLength);
  editor_->SetText(QString::fromStdWString(name()));
  editor_->SelectAll();
  // Needs editor_ to be set, as Layout places the editor only then, and runs before show() so that
  // the editor first appears over the label.
  Layout();
  editor_->show();
  if (editor_->field()) editor_->field()->setFocus();
}

void AlbumGridItem::EndRename() {
  if (!editor_) return;
  // The editor may be the one whose key event ends the rename: detach it now,
  // free it when that event is done.
  ImageTextfield* editor = editor_;
  // Cleared before hide(), which can move the focus and so run other handlers: they find the
  // rename over, and a nested EndRename returns at once.
  editor_ = nullptr;
  editor->hide();
  editor->setParent(nullptr);
  editor->deleteLater();
  // With editor_ null, paintEvent draws the name again.
  update();
}

QLineEdit* AlbumGridItem::GetEditorTextfield() const {
  return editor_ ? editor_->line_edit() : nullptr;
}

QSize AlbumGridItem::sizeHint() const {
  return QSize(kAlbumTileStyle.width, kAlbumTileStyle.height);
}

void AlbumGridItem::OnHotChanged(bool hot) {
  // The base class lends or takes back the bar first; Layout then places it only if this tile
  // holds it.
  GridItem::OnHotChanged(hot);
  Layout();
}

void AlbumGridItem::resizeEvent(QResizeEvent* event) {
  ListItem::resizeEvent(event);
  Layout();
}

void AlbumGridItem::Layout() {
  const GridItemGeometry geometry = GetAlbumItemGeometry(size(), IsHot());
  if (editor_) editor_->setGeometry(geometry.editor);
  // Being hot is not enough, since the bar may be gone or with another tile. IsHeldBy also ensures
  // that bar() is not null before it is used.
  if (IsHot() && hover_bar_.IsHeldBy(this)) hover_bar_.bar()->setGeometry(geometry.hover_bar);
}

void AlbumGridItem::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  const bool selected = IsSelected();
  const GridItemGeometry geometry = GetAlbumItemGeometry(size(), IsHot());
  const QRect& r = geometry.image;
  // Painted from back to front: selection, cover, shade, frame, badge, name. The frame has to
  // follow the cover to lie over its edges.
  if (selected) DrawThemePixmap(theme_, &painter, QPoint(0, 0), kAlbumItemSelected);
  // The crop is in the pixels of whatever picture comes back, so a sharper one of another size
  // still fills the same place.
  const QImage cover =
      source_ ? source_->GetAlbumPicture(album_id_, DevicePixels(&painter, r.size())) : QImage();
  if (!cover.isNull())
    DrawPhoto(&painter, cover, GetCenteredAspectRect(cover, r.width(), r.height()), r);
  else
    DrawThemePixmap(theme_, &painter, r.topLeft(), kAlbumNoCover);
  // The tile paints only the shade; the bar is a child widget, which Qt draws after its parent and
  // so on top of it. Without a bar there is nothing to shade for.
  if (IsHot() && hover_bar_.bar())
    painter.fillRect(geometry.shade, QColor::fromRgba(kAlbumItemHoverShade));
  DrawThemePixmap(theme_, &painter, geometry.frame,
                  selected ? kAlbumItemFrameSelected : kAlbumItemFrame);
  if (shared_out_) {
    const QImage& badge = Image(theme_, selected ? kAlbumSharedBadgeSelected : kAlbumSharedBadge);
    if (!badge.isNull())
      DrawThemeImage(theme_, &painter, GetAlbumBadgePosition(r, badge.size()), badge);
  }
  // The editor has its own vertical offset, so a name painted under it could show around its
  // edges.
  if (!editor_) PaintName(&painter, geometry.label, kAlbumItemNameColor);
}

// PhotoGridItem ----------------------------------------------------------------

PhotoGridItem::PhotoGridItem(BrindleThemeProvider& theme, ButtonStripView* hover_bar,
                             GridThumbnailSource* source)
    : GridItem(theme, hover_bar, source) {}

PhotoGridItem::~PhotoGridItem() {}

GridItemGeometry PhotoGridItem::GetGeometry(bool hot) const {
  return GetPhotoItemGeometry(size(), hot);
}

QRgb PhotoGridItem::GetNameColor() const {
  return IsSelected() ? kPhotoItemNameSelectedColor : kPhotoItemNameColor;
}

QSize PhotoGridItem::GetTileSize() { return QSize(kPhotoTileStyle.width, kPhotoTileStyle.height); }

QSize PhotoGridItem::sizeHint() const { return GetTileSize(); }

// Selection changes the background, the frame and the name's colour, all of them painted, so a
// repaint is enough.
void PhotoGridItem::OnSelectedChanged(bool selected) { UpdateTile(); }

bool PhotoGridItem::ShowsFailureMark() const {
  // Follows the rule of PaintTile: a picture that is there wins over a reported failure.
  return source_ && !HasPicture() && source_->PhotoPictureFailed(album_id_, photo_id_);
}

void PhotoGridItem::PaintTile(QPainter* painter) {
  const bool selected = IsSelected();
  const GridItemGeometry geometry = GetPhotoItemGeometry(size(), IsHot());
  const QRect& r = geometry.image;
  // Draws with the caller's painter in the tile's own coordinates, with (0, 0) as its top-left
  // corner, so the caller must have moved the origin there.
  if (selected) DrawThemePixmap(theme_, painter, QPoint(0, 0), kPhotoItemSelected);
  // A repaint of another part of the tile (a scroll brings its caption into
  // view) asks the source for nothing.
  if (source_ && PaintReaches(painter, r)) {
    const QImage thumbnail =
        source_->GetPhotoPicture(album_id_, photo_id_, DevicePixels(painter, r.size()));
    // A null thumbnail measures 0 by 0, so the crop passed on is empty.
    DrawPhoto(painter, thumbnail, GetCenteredSquareRect(thumbnail), r);
    if (thumbnail.isNull() && source_->PhotoPictureFailed(album_id_, photo_id_)) {
      // The picture will not come: the error mark in the middle of its place.
      const QSize mark = Image(theme_, kTaskErrorIcon).size();
      // Half of the spare room goes on each side: in a place 120 wide starting at 5, a mark 20
      // wide is drawn at 55.
      DrawThemePixmap(theme_, painter,
                      QPoint(r.left() + (r.width() - mark.width()) / 2,
                             r.top() + (r.height() - mark.height()) / 2),
                      kTaskErrorIcon);
    }
  }
  if (IsHot() && hover_bar_.bar())
    painter->fillRect(geometry.shade, QColor::fromRgba(kPhotoItemHoverShade));
  DrawThemePixmap(theme_, painter, geometry.frame,
                  selected ? kPhotoItemFrameSelected : kPhotoItemFrame);
  PaintName(painter, geometry.label, GetNameColor());
}
