#ifndef BRINDLE_GUI_PHOTO_VIEW_PHOTO_OVERLAY_VIEW_H_
#define BRINDLE_GUI_PHOTO_VIEW_PHOTO_OVERLAY_VIEW_H_

#include <memory>

#include <QPointer>
#include <QRect>
#include <QWidget>

#include "base/basictypes.h"
#include "brindle/gui/controls/button_listener.h"
#include "brindle/gui/controls/scroll/extensive_scroll_bar.h"
#include "brindle/gui/frame/main_ui_interfaces.h"
#include "brindle/gui/frame/page_context.h"
#include "brindle/gui/photo_view/zoom_model.h"
#include "brindle/gui/view_registry.h"
#include "core/runtime/unique_id.h"

class BitmapButton;
class ExifSideView;
class ImageDisplayView;
class ThumbnailStripView;

// The photo detail's title bar (view id 35): "<whose> album - <album> -
// <photo>" and two ways back. The text is also its accessible name.
class PhotoTitleView : public QWidget, public ButtonListener {
  Q_OBJECT

 public:
  // |context|: the albums and photos named in the title, and the hub the
  // buttons return through.
  explicit PhotoTitleView(const PageContext& context, QWidget* parent = nullptr);
  ~PhotoTitleView() override;

  void SetIds(const UniqueID& photo, const UniqueID& album);
  void Clear();
  // The text the bar shows (empty without ids).
  QString TitleText() const;

  void ButtonPressed(QAbstractButton* sender) override;
  QSize sizeHint() const override { return QSize(0, 30); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  const PageContext context_;
  UniqueID album_;
  UniqueID photo_;
  bool has_ids_ = false;
  BitmapButton* back_button_;
  BitmapButton* close_button_;
  ScopedViewRegistration registration_;

  DISALLOW_COPY_AND_ASSIGN(PhotoTitleView);
};

// Keeps the toolbar's slider in step with the zoom model.
class ZoomSliderAdapter : public ZoomModelObserver {
 public:
  explicit ZoomSliderAdapter(RangeScrollBar* slider) : slider_(slider) {}

  void SetValue(int level) override;
  void SetRange(int minimum, int maximum);

 private:
  RangeScrollBar* slider_;

  DISALLOW_COPY_AND_ASSIGN(ZoomSliderAdapter);
};

// The toolbar over the bottom of the photo (view id 37): download, rotate,
// note, the zoom slider, best size and actual size.
class PhotoToolbarView : public QWidget, public ButtonListener, public RangeScrollBarListener {
  Q_OBJECT

 public:
  // `image`: the view the commands act on (its zoom model drives the slider).
  PhotoToolbarView(const PageContext& context, ImageDisplayView* image, QWidget* parent = nullptr);
  ~PhotoToolbarView() override;

  // Notes are taken in the user's own albums only.
  void SetAlbum(const UniqueID& album);

  BitmapButton* download_button() const { return download_; }
  BitmapButton* rotate_button() const { return rotate_; }
  BitmapButton* note_button() const { return note_; }
  BitmapButton* best_size_button() const { return best_size_; }
  BitmapButton* actual_size_button() const { return actual_size_; }
  RangeScrollBar* slider() const { return slider_; }

  void ButtonPressed(QAbstractButton* sender) override;
  void OnRangeValueChanged(RangeScrollBar* sender, int value) override;
  QSize sizeHint() const override { return QSize(0, 30); }
  void Layout();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  int LeftEdge() const;

  const PageContext context_;
  QPointer<ImageDisplayView> image_;
  BitmapButton* download_;
  BitmapButton* rotate_;
  BitmapButton* note_;
  RangeScrollBar* slider_;
  BitmapButton* best_size_;
  BitmapButton* actual_size_;
  ZoomSliderAdapter adapter_;
  UniqueID album_;
  ScopedViewRegistration registration_;

  DISALLOW_COPY_AND_ASSIGN(PhotoToolbarView);
};

// The photo, its toolbar and the EXIF side panel with its two tabs.
class PhotoPaneView : public QWidget, public ButtonListener {
  Q_OBJECT

 public:
  explicit PhotoPaneView(const PageContext& context, QWidget* parent = nullptr);
  ~PhotoPaneView() override;

  ImageDisplayView* image() const { return image_; }
  ExifSideView* exif() const { return exif_; }
  PhotoToolbarView* toolbar() const { return toolbar_; }
  BitmapButton* open_tab() const { return open_tab_; }
  BitmapButton* close_tab() const { return close_tab_; }

  void ButtonPressed(QAbstractButton* sender) override;
  void Layout();

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  ImageDisplayView* image_;
  ExifSideView* exif_;
  BitmapButton* close_tab_;
  BitmapButton* open_tab_;
  PhotoToolbarView* toolbar_;

  DISALLOW_COPY_AND_ASSIGN(PhotoPaneView);
};

// The photo detail over the whole main window (view id 31): title, photo
// pane and thumbnail strip. Created hidden by the main window; opened by the
// main-UI hub, which makes it visible and calls ShowOverlay.
class PhotoOverlayView : public QWidget, public PhotoOverlayInterface {
  Q_OBJECT

 public:
  // |context|: the hub, the theme and the data the title and toolbar show.
  explicit PhotoOverlayView(const PageContext& context, QWidget* parent = nullptr);
  ~PhotoOverlayView() override;

  // PhotoOverlayInterface:
  void ShowOverlay() override;
  void HideOverlay() override;
  void GetCurrentPhoto(UniqueID* album, UniqueID* photo) override;

  bool shown() const { return shown_; }
  PhotoTitleView* title() const { return title_; }
  PhotoPaneView* pane() const { return pane_; }
  ThumbnailStripView* strip() const { return strip_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void RestoreWindow();

  const PageContext context_;
  bool shown_ = false;
  PhotoTitleView* title_;
  PhotoPaneView* pane_;
  ThumbnailStripView* strip_;
  // The main window as it was before full screen.
  bool window_saved_ = false;
  Qt::WindowStates saved_state_;
  QRect saved_geometry_;
  ScopedViewRegistration registration_;

  DISALLOW_COPY_AND_ASSIGN(PhotoOverlayView);
};

#endif  // BRINDLE_GUI_PHOTO_VIEW_PHOTO_OVERLAY_VIEW_H_
