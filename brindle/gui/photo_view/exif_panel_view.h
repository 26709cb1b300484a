#ifndef BRINDLE_GUI_PHOTO_VIEW_EXIF_PANEL_VIEW_H_
#define BRINDLE_GUI_PHOTO_VIEW_EXIF_PANEL_VIEW_H_

#include <string>

#include <QWidget>

#include "base/basictypes.h"
#include "base/ref_counted.h"
#include "base/weak_ptr.h"
#include "brindle/data/photos.h"
#include "brindle/gui/controls/scroll/extensive_scroll_view.h"
#include "brindle/gui/frame/main_ui_interfaces.h"
#include "brindle/gui/frame/page_context.h"
#include "brindle/gui/photo_view/slide_show_controller.h"
#include "brindle/gui/view_registry.h"
#include "core/runtime/unique_id.h"

class QLabel;

// The EXIF panel of the photo detail (view id 40): the current photo's note
// and camera data as label and value rows in a scrolling column, rebuilt
// whenever the photo's record is shown again. Every text is plain text. The
// panel hears the slide show and the photos model itself: it shows the
// slide show's current photo, and a record arriving or changed (a refused
// note comes back this way) when it is the panel's photo.
class ExifPanelView : public ExtensiveScrollView,
                      public ExifPanelInterface,
                      public SlideShowObserver,
                      public PhotosModelObserver {
  Q_OBJECT

 public:
  // |context|: the slide show, the photos model and the theme's font.
  explicit ExifPanelView(const PageContext& context, QWidget* parent = nullptr);
  ~ExifPanelView() override;

  // ExifPanelInterface: shows the photo's record when the photos model has
  // it; else the panel is emptied (unless it shows that photo already) and
  // the record arrives through ShowPhotoInfo.
  void SetPhotoId(const UniqueID& photo) override;
  // Ignored unless it is the panel's photo and carries its message.
  void ShowPhotoInfo(const PhotoRecord& record);
  // A note saved for `photo`: shown at once.
  void SetComment(const UniqueID& photo, const std::wstring& comment);

  // SlideShowObserver: the current photo changed (SetPhotoId).
  void OnSlideShowChanged(const UniqueID& album, const UniqueID& photo) override;

  // PhotosModelObserver:
  void OnPhotoAdded(const PhotoRecord& record) override;
  void OnPhotoUpdated(const UniqueID& photo) override;

  const UniqueID& photo_id() const { return photo_; }
  // The shown texts, top to bottom, values whole even where the panel
  // shortens them (for tests).
  QStringList ShownTexts() const;

 private:
  QLabel* AddLabel(QWidget* contents, const QString& text, bool multi_line);
  // A value row's label: as wide as the panel, shortened to it.
  QLabel* AddValueLabel(QWidget* contents, const QString& text);
  void StyleLabel(QLabel* label, bool multi_line);

  const PageContext context_;
  // What the panel observes, held until it stops observing: the slide show
  // weakly (its owner may end first in a test's tear-down), the photos
  // model by reference.
  base::WeakPtr<SlideShowController> show_;
  scoped_refptr<PhotosModel> observed_photos_;
  UniqueID photo_;
  // The photo whose rows are shown (unset: none).
  UniqueID shown_;
  ScopedViewRegistration registration_;

  DISALLOW_COPY_AND_ASSIGN(ExifPanelView);
};

// The side panel holding the EXIF panel (view id 39): paints its frame.
class ExifSideView : public QWidget {
  Q_OBJECT

 public:
  explicit ExifSideView(const PageContext& context, QWidget* parent = nullptr);
  ~ExifSideView() override;

  ExifPanelView* panel() const { return panel_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  BrindleThemeProvider& theme_;
  ExifPanelView* panel_;
  ScopedViewRegistration registration_;

  DISALLOW_COPY_AND_ASSIGN(ExifSideView);
};

#endif  // BRINDLE_GUI_PHOTO_VIEW_EXIF_PANEL_VIEW_H_
