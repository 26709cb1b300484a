#ifndef BRINDLE_GUI_ALBUMS_GRID_ITEMS_H_
#define BRINDLE_GUI_ALBUMS_GRID_ITEMS_H_

#include <string>

#include <QImage>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QString>

#include "base/basictypes.h"
#include "brindle/gui/controls/button_strip_view.h"
#include "brindle/gui/list/list_item.h"
#include "brindle/gui/paint_record.h"
#include "core/runtime/unique_id.h"

class AlbumRecord;
class BrindleThemeProvider;
class ImageTextfield;
class QLineEdit;

// The largest centred crop of a `bitmap` sized image with the aspect w : h:
// the scale is computed in floating point, the crop's sides truncated, its
// place centred with integer division. Album covers use 130 : 100.
QRect GetCenteredAspectRect(const QSize& bitmap, int w, int h);
QRect GetCenteredAspectRect(const QImage& bitmap, int w, int h);
// The largest centred square; empty when a side is 0. Photo thumbnails and
// task tiles use it.
QRect GetCenteredSquareRect(const QSize& bitmap);
QRect GetCenteredSquareRect(const QImage& bitmap);

// Where the grid items find their pictures. Items keep no copy of a bitmap:
// they ask at every paint (the thumbnail cache is the one holder of the
// pixels), so the source must answer without sending a request on each call.
class GridThumbnailSource {
 public:
  // The album's cover, or an empty image.
  virtual QImage GetAlbumCover(const UniqueID& album) = 0;
  // The photo's thumbnail, or an empty image.
  virtual QImage GetPhotoThumbnail(const UniqueID& album, const UniqueID& photo) = 0;
  // What a tile draws in a place of `pixels` device pixels: a picture made
  // for that size where the source has one (a screen denser than 1x), else
  // the cover or thumbnail.
  virtual QImage GetAlbumPicture(const UniqueID& album, const QSize& pixels) {
    return GetAlbumCover(album);
  }
  virtual QImage GetPhotoPicture(const UniqueID& album, const UniqueID& photo,
                                 const QSize& pixels) {
    return GetPhotoThumbnail(album, photo);
  }
  // Whether the photo's picture will not come: its tile shows the failure
  // mark in place of it.
  virtual bool PhotoPictureFailed(const UniqueID& album, const UniqueID& photo) { return false; }

 protected:
  virtual ~GridThumbnailSource() {}
};

// The places a grid item paints and lays out, for an item of `size`. The
// image area (and with it frame, badge, shade and hover bar) moves up 3
// pixels while the item is hot.
struct GridItemGeometry {
  QRect image;      // the picture
  QPoint frame;     // top-left corner of the frame image
  QRect shade;      // the dark strip under the hover bar (hot only)
  QRect hover_bar;  // the hover bar (hot only)
  QRect label;      // the name
  QRect editor;     // the rename editor (albums)
};
GridItemGeometry GetAlbumItemGeometry(const QSize& size, bool hot);
GridItemGeometry GetPhotoItemGeometry(const QSize& size, bool hot);
// Top-left corner of the shared badge of `badge` size: its top-right corner
// 4 pixels outside the image area's.
QPoint GetAlbumBadgePosition(const QRect& image, const QSize& badge);

// Lends the page's hover bar to a grid item while it is hot: the bar becomes
// the item's child (placed at `bounds`) and leaves it (setParent(nullptr),
// never deleted) when the item cools or goes.
class HoverBarLender {
 public:
  explicit HoverBarLender(ButtonStripView* bar);
  ~HoverBarLender();

  ButtonStripView* bar() const { return bar_; }
  bool IsHeldBy(const QWidget* item) const;
  void Lend(QWidget* item, const QRect& bounds);
  void TakeBack(QWidget* item);

 private:
  QPointer<ButtonStripView> bar_;

  DISALLOW_COPY_AND_ASSIGN(HoverBarLender);
};

// What the two tiles share: the lent hover bar, the picture source and the
// name (painted, no label widget; the tooltip holds it whole).
class GridItem : public ListItem {
  Q_OBJECT

 public:
  void SetName(const std::wstring& name);
  const std::wstring& name() const { return name_; }
  // The name cut to `width` pixels of the default font, "…" at the end;
  // worked out once per name and width.
  const QString& GetElidedName(int width) const;
  // The picture changed in the source: repaint (UpdateTile).
  void ThumbnailChanged();

 protected:
  // `theme` (not owned; outlives the item) gives the look.
  GridItem(BrindleThemeProvider& theme, ButtonStripView* hover_bar, GridThumbnailSource* source);
  ~GridItem() override;

  // The item's places now.
  virtual GridItemGeometry GetGeometry(bool hot) const = 0;
  void OnHotChanged(bool hot) override;
  // Paints the name, cut to the label's width, centred in `label`: laid out
  // once and kept until the name, the font or the label's size changes.
  void PaintName(QPainter* painter, const QRect& label, QRgb color);

  BrindleThemeProvider& theme_;
  HoverBarLender hover_bar_;
  GridThumbnailSource* source_;

 private:
  std::wstring name_;
  mutable QString elided_name_;
  mutable int elided_width_ = -1;
  KeptTextLayout name_layout_;

  DISALLOW_COPY_AND_ASSIGN(GridItem);
};

// An album's tile: its cover cut 130 : 100, the name, a badge for an own
// album shared with others, the page's hover bar while hot and an in-place
// name editor. The name is painted (no label widget), cut to the width; the
// tooltip holds it whole.
class AlbumGridItem : public GridItem {
  Q_OBJECT

 public:
  static constexpr int kMaxNameLength = 32;

  // `hover_bar`: the page's (not owned; may be null). `source`: where the
  // cover comes from (not owned; may be null: no cover).
  AlbumGridItem(BrindleThemeProvider& theme, ButtonStripView* hover_bar,
                GridThumbnailSource* source);
  ~AlbumGridItem() override;

  void SetAlbum(const AlbumRecord& record);
  const UniqueID& album_id() const { return album_id_; }
  bool shared_out() const { return shared_out_; }

  bool IsPointOnLabel(const QPoint& point) const;

  // Opens the name editor over the label: the whole name selected, at most
  // kMaxNameLength characters, with the keyboard focus. Nothing when open.
  void BeginRename();
  // Closes the editor (the label keeps its name; the page sets a new one).
  void EndRename();
  bool IsRenaming() const { return editor_ != nullptr; }
  // The editor's text field, or null.
  QLineEdit* GetEditorTextfield() const;
  ImageTextfield* editor() const { return editor_; }

  QSize sizeHint() const override;

 protected:
  GridItemGeometry GetGeometry(bool hot) const override;
  void OnHotChanged(bool hot) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void Layout();

  ImageTextfield* editor_ = nullptr;
  bool shared_out_ = false;
  UniqueID album_id_;

  DISALLOW_COPY_AND_ASSIGN(AlbumGridItem);
};

// A photo's tile: its thumbnail cut square, the name (lighter while
// selected) and the page's hover bar while hot. It paints in PaintTile, so
// a list may paint it without showing it.
class PhotoGridItem : public GridItem {
  Q_OBJECT

 public:
  PhotoGridItem(BrindleThemeProvider& theme, ButtonStripView* hover_bar,
                GridThumbnailSource* source);
  ~PhotoGridItem() override;

  void SetAlbumId(const UniqueID& album) { album_id_ = album; }
  void SetPhotoId(const UniqueID& photo) { photo_id_ = photo; }
  const UniqueID& album_id() const { return album_id_; }
  const UniqueID& photo_id() const { return photo_id_; }
  // Whether a paint now draws the photo's picture, or the failure mark in
  // place of one that will not come (for tests).
  bool HasPicture() const {
    return source_ && !source_->GetPhotoThumbnail(album_id_, photo_id_).isNull();
  }
  bool ShowsFailureMark() const;
  // The name's colour now.
  QRgb GetNameColor() const;

  // Every photo tile's size (its sizeHint).
  static QSize GetTileSize();
  QSize sizeHint() const override;
  void PaintTile(QPainter* painter) override;

 protected:
  GridItemGeometry GetGeometry(bool hot) const override;
  void OnSelectedChanged(bool selected) override;

 private:
  UniqueID album_id_;
  UniqueID photo_id_;

  DISALLOW_COPY_AND_ASSIGN(PhotoGridItem);
};

#endif  // BRINDLE_GUI_ALBUMS_GRID_ITEMS_H_
